// Shared machinery of the control-file card readers (read_*.cpp in this
// directory): the record shapes of the cards, the keyword spelling warning,
// and the count and range checks that refuse a control file which does not
// fit the grid or the arrays it fills.
//
// Every check throws an InputError naming the file, the line of the record
// that holds the offending value, the card and the field, before anything of
// the run is written.
#pragma once

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "state/model_state.hpp"
#include "core/input_bounds.hpp"
#include "core/keywords.hpp"
#include "core/records.hpp"
#include "core/types.hpp"

namespace hs {

// Writes "hydrostrat: warning: FILE:LINE: field NAME: message" on standard
// error.  Used for input that is read as written but is probably not what its
// author meant; it never goes to hs.wrn.
void warn_input(const std::string& file, int line, const std::string& field,
                const std::string& message);

// The texts that a keyword field is tested against, each 8 characters,
// right-justified and upper case as the model compares them.
using KeywordTexts = std::initializer_list<std::string_view>;

// The words a keyword field accepts and what any other text is taken as.
// `texts` are the words the model tests for; `also` are words that name the
// field's default choice (it is what every text that is none of `texts`
// selects), so writing them draws no warning; `otherwise` says what that
// default is ("OFF", "Chezy coefficients").
struct KeywordChoices {
    std::vector<std::string_view> texts;
    std::vector<std::string_view> also = {};
    std::string_view otherwise = "";
};

// Warns, naming file, line and field, when `value` is not exactly one of the
// accepted words of `choices` and is not blank (a blank field selects the
// default): a word written almost right ("ON      ", "    mann") is not the
// keyword, and a word that is none of them ("     YES", "   SALTY") selects
// the default; the warning names the accepted words and says what the field
// is taken as.
void check_keyword_spelling(const std::string& file, int line, const std::string& field,
                            const Keyword& value, const KeywordChoices& choices);

// True when every branch of waterbody w has a slope of exactly 0: its layers
// then lie level at BOTTOM_ELEVATION and the thicknesses above it.  The
// waterbody and branch cards must have been read.
bool waterbody_is_level(const ModelState& s, Integer w);

// Keyword texts used by many cards.
inline constexpr std::string_view ON_TEXT = KEYWORD_ON;
inline constexpr std::string_view OFF_TEXT = KEYWORD_OFF;

// Where each entity of the layout cards was read, for the messages of checks
// made after the card.
struct ControlFileLines {
    std::vector<int> branch;     // line of the branch record of branch b (index b - 1)
    std::vector<int> waterbody;  // line of the waterbody record of waterbody w
    // Withdrawal-output segment list: line of entry j, and the time-series base name.
    std::vector<int> withdrawal_output_segment;
    int time_series_file = 0;
};

// Reads the cards of hs_con.npt that follow the dimension cards.
class CardReader {
public:
    CardReader(RecordFile& file, ModelState& s) : file_(file), s_(s) {}

    RecordFile& file() { return file_; }
    ModelState& state() { return s_; }
    const ModelState& state() const { return s_; }
    const Dimensions& dims() const { return s_.dims; }
    ControlFileLines lines;

    // Starts a card: names it for messages and skips its two header records.
    void card(const std::string& name, int headers = 2);
    // Reads the next data record.
    void record();

    // The labels (columns 1-8) are never read for values, but they tell when
    // a card took one record too many or too few and every later card is
    // read one record off: a header record that carries the label of the
    // card before it, or a record whose label is that of another card.  A
    // header record that reads like data draws a warning at once, and
    // label_hint() says it again for the message of an error at the current
    // record; a label alone, which a correct file may carry, is said only
    // for a record that cannot be read (`unreadable`) and holds nothing but
    // text, which is otherwise said to be perhaps a header read as data.
    std::string label_hint(bool unreadable) const;
    int line() const { return file_.line(); }

    // Fields of the current record (field n is columns 8n+1 .. 8n+8).
    // Each value read is noted with its line under its field name, for the
    // checks made after the control file is closed.
    Integer integer(int n, const std::string& field) const {
        s_.input_lines.note(field, line());
        return file_.integer(n, field);
    }
    Real real(int n, const std::string& field, int implied_decimals = 0) const {
        s_.input_lines.note(field, line());
        return file_.real(n, field, implied_decimals);
    }
    // An initial-condition code of field n: a uniform value from 0 to
    // `uniform_max`, -1 for the vertical profile file or below -1 for the
    // longitudinal one.  A code between -1 and 0 selects none of them and is
    // refused when the quantity is computed (`in_use`).
    Real initial_code(int n, const std::string& field, bool in_use, Real uniform_max) const;
    // A keyword field, checked against its accepted words (warning only).
    Keyword keyword_of(int n, const std::string& field, const KeywordChoices& choices) const;
    Keyword keyword(int n, const std::string& field, KeywordTexts texts) const {
        return keyword_of(n, field, KeywordChoices{std::vector<std::string_view>(texts)});
    }
    // A keyword field whose only tested text is "      ON"; "     OFF" and
    // every other text leave it off.
    Keyword on_switch(int n, const std::string& field) const {
        return keyword_of(n, field, KeywordChoices{{ON_TEXT}, {OFF_TEXT}, "OFF"});
    }

    // A list of `count` values, nine per record in fields 1-9, each record
    // with its label columns; at least one record even when the list is
    // empty.  read(i, n) reads entry i (1-based) from field n of the current
    // record.
    template <class Read>
    void list(Integer count, Read&& read) {
        record();
        for (Integer i = 1, n = 1; i <= count; ++i, ++n) {
            if (n > 9) {
                record();
                n = 1;
            }
            read(i, n);
        }
    }

    // One record per entity, in index order; a card with no entity still
    // occupies one (ignored) data record.  read(i) reads entity i from the
    // current record.
    template <class Read>
    void records(Integer count, Read&& read) {
        if (count <= 0) {
            record();
            return;
        }
        for (Integer i = 1; i <= count; ++i) {
            record();
            read(i);
        }
    }

    [[noreturn]] void fail(const std::string& field, const std::string& message) const {
        file_.fail(field, message);
    }
    // The same for a value read earlier on line `line` of the current card.
    [[noreturn]] void fail_at(int line, const std::string& field, const std::string& message) const;
    const std::string& file_name() const { return file_.name(); }

    // A count read from field n: refused when negative or above `capacity`
    // (`capacity_text` says what the capacity is, for the message).
    Integer count(int n, const std::string& field, Integer capacity,
                  const std::string& capacity_text) const;

    // Range checks of values already read from the current record.
    void require_layer(Integer k, const std::string& field) const;
    // A withdrawal zone's layer limit: a layer, or 0, which the zone takes as
    // the surface layer (top limit) or the layer below it (bottom limit).
    void require_layer_limit(Integer k, const std::string& field) const;
    void require_branch(Integer b, const std::string& field) const;
    // A computational segment of some branch (BRANCH_UPSTREAM_SEGMENT to
    // BRANCH_DOWNSTREAM_SEGMENT); the branch layout must be read and checked.
    void require_branch_segment(Integer i, const std::string& field) const;
    // A computational segment of one of waterbody w's branches.
    void require_waterbody_segment(Integer i, Integer w, const std::string& field) const;
    // A structure's downstream segment: 0 (none) or a branch segment.
    void require_optional_branch_segment(Integer i, const std::string& field) const {
        if (i != 0) require_branch_segment(i, field);
    }

    // The branch whose computational range holds segment i, 0 when none.
    Integer branch_of_segment(Integer i) const;

private:
    RecordFile& file_;
    ModelState& s_;

    // What the labels of the cards read so far say.
    struct LabelWatch {
        std::map<std::string, std::string> card_of_label;  // first card whose records carry a label
        std::map<std::string, std::set<std::string>> labels_of_card;
        std::string card;                                   // the card being read
        bool labels_are_data = false;                       // columns 1-8 hold names on this card
        bool first_record_read = false;
        std::string first_label;                            // label of the card's first record
        std::set<std::string> labels, previous_labels;      // of this card's and the card before's records
        std::string previous_card;
        std::set<std::string> shapes, previous_shapes;      // kinds of the fields of the records
        struct Header {
            int line;
            std::string label;
            std::string shape;     // kinds of its fields
            bool pending = false;  // reads like data, not yet placed
        };
        std::vector<Header> headers;                        // this card's header records
        std::string noticed;                                // the first line of data where a header should be
        std::string label_noticed;                          // the first label that reads like another card's
    };
    LabelWatch watch_;
    // Warns of the first line that shows the records going off: `like` says
    // what the line (by its label when `by_label`) reads like, `header`
    // whether it stands where a header record should.
    void notice_label(int line, const std::string& label, bool by_label, const std::string& like, bool header);
    // The card, other than the current one, whose records all carry `label`
    // (a card labelled by constituent or flux reads like no card); "" when
    // there is none, or the current card's records do not share one label.
    std::string card_labelled(const std::string& label) const;
};

// The cards of each group, in file order (one translation unit each).
void read_time_and_grid_cards(CardReader& r);      // time, grid, branch, waterbody, options
void read_structure_cards(CardReader& r);          // outlets, structures, withdrawals, tributaries
void read_output_cards(CardReader& r);             // printer, switches, schedules, locations
void read_constituent_cards(CardReader& r);        // constituent switches, names, initial values
void read_kinetic_coefficient_cards(CardReader& r);
void read_file_name_cards(CardReader& r);          // file names, then the name collision checks

}  // namespace hs

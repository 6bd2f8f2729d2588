#include "control/read_control_file.hpp"

#include <cctype>
#include <cstdio>
#include <iostream>

#include "state/grid_lookup.hpp"
#include "control/read_control_support.hpp"
#include "core/errors.hpp"

namespace hs {

namespace {

// The text without blanks, letters in upper case.
std::string squeezed_upper(std::string_view text) {
    std::string s;
    for (char ch : text)
        if (ch != ' ' && ch != '\t') s += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

void warn_input(const std::string& file, int line, const std::string& field,
                const std::string& message) {
    std::cerr << "hydrostrat: warning: " << file;
    if (line > 0) std::cerr << ":" << line;
    std::cerr << ": ";
    if (!field.empty()) std::cerr << "field " << field << ": ";
    std::cerr << message << "\n";
}

void check_keyword_spelling(const std::string& file, int line, const std::string& field,
                            const Keyword& value, const KeywordChoices& choices) {
    for (std::string_view text : choices.texts)
        if (value == text) return;
    for (std::string_view text : choices.also)
        if (value == text) return;
    const std::string written = squeezed_upper(value.view());
    if (written.empty()) return;
    const std::string taken =
        choices.otherwise.empty() ? std::string("the field's default") : std::string(choices.otherwise);
    for (std::string_view text : choices.texts) {
        if (written == squeezed_upper(text)) {
            warn_input(file, line, field,
                       "\"" + value.str() + "\" is not the keyword \"" + std::string(text) +
                           "\" (right-justified, upper case); it is taken as " + taken);
            return;
        }
    }
    // An accepted word of the default choice, written loosely, means what
    // it says.
    for (std::string_view text : choices.also)
        if (written == squeezed_upper(text)) return;
    std::string accepted;
    auto add = [&](std::string_view text) {
        if (!accepted.empty()) accepted += ", ";
        accepted += "\"" + std::string(text) + "\"";
    };
    for (std::string_view text : choices.texts) add(text);
    for (std::string_view text : choices.also) add(text);
    warn_input(file, line, field,
               "\"" + value.str() + "\" is none of the keywords of this field (" + accepted +
                   ", right-justified); it is taken as " + taken);
}

bool waterbody_is_level(const ModelState& s, Integer w) {
    for (Integer b = s.wbset.WATERBODY_FIRST_BRANCH(w); b <= s.wbset.WATERBODY_LAST_BRANCH(w); ++b)
        if (s.branch.BRANCH_SLOPE(b) != 0.0) return false;
    return true;
}

namespace {

// Columns 1-8 without their blanks at either end.
std::string label_of(const RecordFile& f) {
    std::string s = f.columns(1, 8);
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// The kinds of fields 1-9 of a record: 'n' a number, 'k' a switch word,
// '.' blank, 't' any other text; trailing blanks left out.
std::string field_shape(const std::string& record) {
    std::string shape;
    for (int n = 1; n <= 9; ++n) {
        const std::string f = record_field(record, n);
        Real v = 0;
        if (f.find_first_not_of(' ') == std::string::npos) shape += '.';
        else if (f == KEYWORD_ON || f == KEYWORD_OFF) shape += 'k';
        else if (parse_real_field(f, 0, v) == FieldStatus::ok) shape += 'n';
        else shape += 't';
    }
    while (!shape.empty() && shape.back() == '.') shape.pop_back();
    return shape;
}

// A record that holds at least one value and nothing but numbers and switch
// words reads like a data record, not like a title or column captions.
bool data_like(const std::string& shape) { return !shape.empty() && shape.find('t') == std::string::npos; }

}  // namespace

void CardReader::card(const std::string& name, int headers) {
    LabelWatch& w = watch_;
    if (!w.card.empty() && w.card != name) {
        w.previous_card = w.card;
        w.previous_labels = w.labels;
        w.previous_shapes = w.shapes;
    }
    if (w.card != name) {
        w.labels.clear();
        w.shapes.clear();
    }
    w.card = name;
    // The names of the constituents stand in columns 1-8.
    w.labels_are_data = name == "CONSTITUENT NAMES" || name == "DERIVED CONSTITUENTS";
    w.first_record_read = false;
    w.headers.clear();
    file_.set_card(name);
    for (int i = 0; i < headers; ++i) {
        file_.next();
        w.headers.push_back({file_.line(), label_of(file_), field_shape(file_.record())});
    }
}

void CardReader::record() {
    file_.next();
    LabelWatch& w = watch_;
    const std::string label = label_of(file_);
    const std::string shape = field_shape(file_.record());
    if (!w.first_record_read) {
        w.first_record_read = true;
        w.first_label = label;
        // A header record that reads like a record of the card before: its
        // label, unlike this card's first record's, is one of that card's,
        // or its fields are of the kinds of that card's records (numbers and
        // switches only).  A card left a record over.
        for (auto& h : w.headers) {
            if (data_like(h.shape) && w.previous_shapes.count(h.shape))
                notice_label(h.line, h.label, false, "reads like a data record", true);
            else if (!h.label.empty() && h.label != label && w.previous_labels.count(h.label))
                notice_label(h.line, h.label, true, "reads like card " + w.previous_card, true);
            else
                h.pending = data_like(h.shape);
        }
    } else {
        const std::string other = card_labelled(label);
        if (!other.empty())
            notice_label(file_.line(), label, true, "reads like card " + other, false);
        // A header record of the kinds of this card's own records: a record
        // of the card stands where its header should (a card before took
        // one record too many).
        for (auto& h : w.headers) {
            if (!h.pending || h.shape != shape) continue;
            h.pending = false;
            notice_label(h.line, h.label, false, "reads like a data record of card " + w.card, true);
        }
    }
    if (data_like(shape)) w.shapes.insert(shape);
    if (label.empty()) return;
    w.labels.insert(label);
    if (!w.labels_are_data) {
        w.card_of_label.emplace(label, w.card);
        w.labels_of_card[w.card].insert(label);
    }
}

std::string CardReader::card_labelled(const std::string& label) const {
    const LabelWatch& w = watch_;
    if (w.labels_are_data || label.empty() || label == w.first_label) return "";
    // This card's records so far share one label, and this one differs.
    if (w.labels.size() > 1 || (w.labels.size() == 1 && !w.labels.count(w.first_label))) return "";
    const auto it = w.card_of_label.find(label);
    if (it == w.card_of_label.end() || it->second == w.card) return "";
    const auto of = w.labels_of_card.find(it->second);
    if (of == w.labels_of_card.end() || of->second.size() != 1) return "";
    return it->second;
}

void CardReader::notice_label(int line, const std::string& label, bool by_label, const std::string& like,
                              bool header) {
    // A label alone proves nothing: a correct file may label its records
    // and title its cards as it likes ("SPILLWAY upstream ends" after the
    // spillway records).  It is kept, unsaid, for an error that shows the
    // records did go off; a line of data where a header should be is said
    // at once.
    std::string& kept = by_label ? watch_.label_noticed : watch_.noticed;
    if (!kept.empty()) return;  // the first one tells where the records went off
    const std::string subject = by_label ? "'s label \"" + label + "\"" : " (label \"" + label + "\")";
    const std::string where = header ? "yet the line stands where card " + watch_.card + " has a header record"
                                     : "yet the line stands among the records of card " + watch_.card;
    const std::string rest = " " + like + ", " + where + ": the record count of an earlier card may be off";
    kept = "line " + std::to_string(line) + subject + rest;
    if (!by_label) warn_input(file_.name(), line, "", "this line" + subject + rest + " (labels are not read for values)");
}

std::string CardReader::label_hint(bool unreadable) const {
    if (!watch_.noticed.empty()) return watch_.noticed;
    if (!unreadable) return "";
    // No number and no switch word on the line, but text: a title or
    // column captions read where a data record should stand.  A label seen
    // earlier where it did not belong may tell where the records went off.
    const std::string shape = field_shape(file_.record());
    if (shape.find('t') != std::string::npos && shape.find_first_of("nk") == std::string::npos)
        return watch_.label_noticed.empty()
                   ? "if this line is a title or column captions, the record count of this or an earlier card is off"
                   : watch_.label_noticed;
    return "";
}

void CardReader::fail_at(int line, const std::string& field, const std::string& message) const {
    throw InputError(file_.name(), line, file_.card(), field, message);
}

Keyword CardReader::keyword_of(int n, const std::string& field, const KeywordChoices& choices) const {
    s_.input_lines.note(field, line());
    const Keyword k = file_.keyword(n);
    check_keyword_spelling(file_.name(), file_.line(), field, k, choices);
    return k;
}

Integer CardReader::count(int n, const std::string& field, Integer capacity,
                          const std::string& capacity_text) const {
    const Integer v = integer(n, field);
    if (v < 0) fail(field, "a count cannot be negative (" + std::to_string(v) + ")");
    if (v > capacity)
        fail(field, "the count " + std::to_string(v) + " is larger than " + capacity_text + " (" +
                        std::to_string(capacity) + ")");
    return v;
}

void CardReader::require_layer(Integer k, const std::string& field) const {
    if (k < 1 || k > dims().NLAYERS)
        fail(field, "layer " + std::to_string(k) + " is outside the grid (layers 1 to " +
                        std::to_string(dims().NLAYERS) + ")");
}

Real CardReader::initial_code(int n, const std::string& field, bool in_use, Real uniform_max) const {
    const Real code = real(n, field);
    if (in_use && code > -1.0 && code < 0.0)
        fail(field, "the initial-condition code " + number_text(code) +
                        " is neither a uniform value (0 or more), nor -1 (the vertical profile file), "
                        "nor below -1 (the longitudinal profile file)");
    if (code > uniform_max)
        fail(field, "the uniform initial value " + number_text(code) + " is above " + number_text(uniform_max));
    return code;
}

void CardReader::require_layer_limit(Integer k, const std::string& field) const {
    if (k < 0 || k > dims().NLAYERS)
        fail(field, "layer limit " + std::to_string(k) + " is outside the grid (0, the surface, or layers 1 to " +
                        std::to_string(dims().NLAYERS) + ")");
}

void CardReader::require_branch(Integer b, const std::string& field) const {
    if (b < 1 || b > dims().NBRANCHES)
        fail(field, "branch " + std::to_string(b) + " does not exist (branches 1 to " +
                        std::to_string(dims().NBRANCHES) + ")");
}

Integer CardReader::branch_of_segment(Integer i) const { return branch_holding_segment(s_, i); }

void CardReader::require_branch_segment(Integer i, const std::string& field) const {
    if (branch_of_segment(i) == 0)
        fail(field, "segment " + std::to_string(i) +
                        " is not a computational segment of any branch");
}

void CardReader::require_waterbody_segment(Integer i, Integer w, const std::string& field) const {
    const Integer b = branch_of_segment(i);
    const auto& ws = s_.wbset;
    if (b == 0 || b < ws.WATERBODY_FIRST_BRANCH(w) || b > ws.WATERBODY_LAST_BRANCH(w))
        fail(field, "segment " + std::to_string(i) +
                        " is not a computational segment of a branch of waterbody " +
                        std::to_string(w));
}

void READ_CONTROL_CARDS(RecordFile& control, ModelState& s) {
    CardReader r(control, s);
    // The dimension records stand on fixed lines: three title headers, ten
    // title lines, then two headers before each record.
    s.input_lines.control_file = control.name();
    s.input_lines.case_dir = std::filesystem::path(control.path()).parent_path();
    if (s.input_lines.case_dir.empty()) s.input_lines.case_dir = ".";
    for (const char* field : {"NWATERBODIES", "NBRANCHES", "NSEGMENTS", "NLAYERS"}) s.input_lines.note_at(field, 1, 16);
    try {
        read_time_and_grid_cards(r);
        read_structure_cards(r);
        read_output_cards(r);
        read_constituent_cards(r);
        read_kinetic_coefficient_cards(r);
        read_file_name_cards(r);
    } catch (const InputError& e) {
        // A record that cannot be read, or the file's early end, after the
        // labels showed the records going off: say where.
        const bool at_record = e.file() == control.name() && (e.line() == control.line() || e.line() == control.line() + 1);
        const bool unreadable = e.message().rfind(field_status_text(FieldStatus::not_a_number), 0) == 0 ||
                                e.message().rfind(field_status_text(FieldStatus::decimal_point_in_integer), 0) == 0;
        const std::string hint = at_record ? r.label_hint(unreadable) : "";
        if (hint.empty()) throw;
        throw InputError(e.file(), e.line(), e.card(), e.field(), e.message() + " (" + hint + ")");
    }
    control.set_card("");
}

}  // namespace hs

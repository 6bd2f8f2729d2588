// One time-varying input file, read forward record by record.
//
// Three header lines, then records in increasing order of their day.  A
// record is its day (columns 1-8) followed by its values in 8-column fields:
// on one line (single-line records), or nine to a line with columns 1-8 of
// every further line a label (continued records).  A group record is several
// such records that share one day, read as one (the head concentration
// profiles, one per constituent).
//
// The file is checked as it is opened: every record up to the first one dated
// at or after the run's end day is read and must hold numbers within the
// ranges of their series (input_series.hpp), and the days must not go back, so that bad input stops the run during set-up, before any
// output is written.  Records that share a day are a jump: the later one
// holds from that day.  The scan keeps nothing; the records are then read
// again from the start as the model asks for them, with the same checks, and
// only the current one is held.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records.hpp"
#include "core/types.hpp"

namespace hs::boundary {

struct InputSeries;

struct RecordLayout {
    int values = 0;          // values after the day, per record
    bool continued = false;  // nine values to a line after the first
    int group = 1;           // records per group, each with its own day field
};

class BoundaryFile {
public:
    // Opens `case_dir / name` for reading; `unit` is the stream number it is
    // known by.  A missing file raises InputError.
    BoundaryFile(const std::filesystem::path& case_dir, const std::string& name, Integer unit,
                 RecordLayout layout, std::vector<std::string> value_names);
    BoundaryFile(const BoundaryFile&) = delete;
    BoundaryFile& operator=(const BoundaryFile&) = delete;

    // The day the run starts from (its start day, or the day of its restart
    // file) and how messages name it: the first record of the file must not
    // come after it, or the run would take that record's values for days the
    // file does not cover.  Set before load(); without it the first record
    // may come at any day.
    void set_start_day(Real jday, std::string what) {
        start_jday_ = jday;
        start_what_ = std::move(what);
    }

    // Skips the three header lines and checks the records that a run ending
    // on `end_jday` can reach: at least two, the first of them dated at or
    // before the start day (when set), the last at or after `end_jday`.
    void load(Real end_jday);

    // The next record: returns its day and points `values` at its values
    // (layout.values x layout.group of them, group by group).
    Real read(const Real*& values);

    // The series of each value of a record (layout.values of them, the same
    // for every record of a group; null for a value taken as it stands).  A
    // value outside its series' range is refused naming its line and field.
    // Set before load().
    void set_series(std::vector<const InputSeries*> series) { series_ = std::move(series); }

    // A test of whole records made while load() scans the file: the first
    // record for which `check` returns a text gives one warning, kept with
    // the file's name and that record's line (see warnings()); later records
    // are not tested again.  Set before load().
    using RecordCheck = std::function<std::optional<std::string>(const std::vector<Real>& values)>;
    void set_record_check(RecordCheck check) { record_check_ = std::move(check); }
    // A lower bound on a value that the case sets (a head elevation, and the
    // bottom of the grid under it): a value not above `minimum` is refused
    // naming its line and field, as "WHAT V UNIT does not lie above BELOW,
    // MINIMUM UNIT: CONSEQUENCE", with the digits that tell V and MINIMUM
    // apart.  Set before load().
    struct ValueMinimum {
        std::size_t value = 0;    // which value of the record
        Real minimum = 0.0;
        std::string unit;         // "m"
        std::string what;         // "the water-surface elevation of the upstream head"
        std::string below;        // "the bottom of the grid in segment 2"
        std::string consequence;  // "the column there would hold no water"
    };
    void set_minimum(ValueMinimum m) { minimum_ = std::move(m); }
    // "FILE:LINE: text" of the warnings found by the scan.
    const std::vector<std::string>& warnings() const { return warnings_; }

    const std::string& name() const { return file_.name(); }
    Integer unit() const { return unit_; }
    const RecordLayout& layout() const { return layout_; }
    int records_read() const { return cursor_; }

private:
    // Parses one record (or group) from the file; false at the end of the file.
    bool parse_one();
    std::string value_name(int k) const;

    RecordFile file_;
    Integer unit_;
    RecordLayout layout_;
    std::vector<std::string> value_names_;
    std::vector<Real> values_;     // values of the current record
    std::vector<int> value_lines_;  // line of each value of the current record
    Real last_day_ = 0.0;          // day of the record parsed last
    bool have_last_ = false;       // a record has been parsed since the start
    int cursor_ = 0;               // records handed out so far
    int last_day_line_ = 0;        // line of the day of the record parsed last
    Real end_jday_ = 0.0;
    std::optional<Real> start_jday_;
    std::string start_what_;
    std::vector<const InputSeries*> series_;
    RecordCheck record_check_;
    std::optional<ValueMinimum> minimum_;
    bool scanning_ = false;        // load() is checking the file
    std::vector<std::string> warnings_;
};

}  // namespace hs::boundary

/*
 * Reads one boundary input file record by record, each record being a day and its values, and
 * refuses input that breaks the layout, the value bounds or the day order. The load pass parses
 * far enough to prove that the records cover the run, then rewinds; afterwards each read call
 * hands out the next record. Both go through parse_one, which shares the value buffer and the last
 * day between them, so load has to come before the first read.
 */
#include "boundary/boundary_file.hpp"

#include <sstream>

#include "boundary/input_series.hpp"
#include "core/case_files.hpp"
#include "core/errors.hpp"
#include "core/number_format.hpp"

namespace hs::boundary {

namespace {

bool blank(const std::string& s) {
    for (char c : s)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// Ten significant digits keep days distinct in messages: the stream default of six would show
// 12345.678 as 12345.7.
std::string day_text(Real d) {
    std::ostringstream o;
    o.precision(10);
    o << d;
    return o.str();
}

}  // namespace

BoundaryFile::BoundaryFile(const std::filesystem::path& case_dir, const std::string& name,
                           Integer unit, RecordLayout layout, std::vector<std::string> value_names)
    : file_(case_display_name(case_dir, name), (case_dir / name).string()),
      unit_(unit),
      layout_(layout),
      value_names_(std::move(value_names)) {
    // A negative count would turn into a huge one when parse_one casts it to an unsigned size. A
    // group below 1 would skip the loop that reads the day.
    if (layout_.values < 0) layout_.values = 0;
    if (layout_.group < 1) layout_.group = 1;
}

// Numbers unnamed values from 1, so index 4 without a name becomes "value 5".
std::string BoundaryFile::value_name(int k) const {
    if (k < static_cast<int>(value_names_.size())) return value_names_[static_cast<std::size_t>(k)];
    return "value " + std::to_string(k + 1);
}

void BoundaryFile::load(Real end_jday) {
    end_jday_ = end_jday;
    file_.skip(3);
    scanning_ = true;
    int records = 0;
    // Reads at least two records, then stops at the first one dated on or after the end day. With
    // days 1, 60, 120, 180 and an end day of 100 it stops at 120, and the record of day 180 is not
    // checked here.
    while (records < 2 || last_day_ < end_jday_) {
        if (parse_one()) {
            if (++records == 1 && start_jday_ && last_day_ > *start_jday_)
                throw InputError(file_.name(), last_day_line_, "", "day",
                                 "the first record is dated day " + day_text(last_day_) + ", after day " +
                                     day_text(*start_jday_) + ", " + start_what_ +
                                     ": the file must begin at or before it, so that it covers the whole run");
            continue;
        }
        const int line = file_.line() + 1;
        if (records == 0)
            throw InputError(file_.name(), line, "", "", "the file holds no records after its three header lines");
        if (records == 1)
            throw InputError(file_.name(), line, "", "",
                             "the file holds only one record; at least two are needed");
        throw InputError(file_.name(), line, "", "",
                         "the file ends at day " + day_text(last_day_) +
                             ", before the run's end day " + day_text(end_jday_));
    }
    scanning_ = false;
    record_check_ = nullptr;  // its warning, if any, is kept; one per file
    // Back to the first record: the model reads the records as it needs them.
    file_.rewind();
    file_.skip(3);
    // The scan left the last day near the end of the run; without this reset the first record read
    // again would seem to go back in time.
    have_last_ = false;
    values_.clear();
}

// Returns false only at the end of the file, closing blank lines included; malformed records
// throw. Values of a group are stored one line after another, so 3 lines of 2 values give 6
// entries.
bool BoundaryFile::parse_one() {
    values_.clear();
    value_lines_.clear();
    if (!file_.try_next()) return false;
    if (blank(file_.record())) {
        // Blank lines may close the file; anywhere else they are a mistake.
        const int first_blank = file_.line();
        while (file_.try_next())
            if (!blank(file_.record()))
                throw InputError(file_.name(), first_blank, "", "",
                                 "a blank line stands where a record should begin");
        return false;
    }
    const std::size_t per_group = static_cast<std::size_t>(layout_.values);
    Real day = 0.0;
    int day_line = 0;
    for (int g = 0; g < layout_.group; ++g) {
        if (g > 0) file_.next();
        const Real d = file_.real(0, "day");
        if (g == 0) {
            day = d;
            day_line = file_.line();
        } else if (d != day) {
            file_.fail("day", "the records of one group must carry the same day (" + day_text(day) +
                                  " above, " + day_text(d) + " here)");
        }
        int field = 1;
        for (std::size_t k = 0; k < per_group; ++k) {
            // A line holds the day in field 0 and at most nine values. With 12 values, the tenth
            // is taken from field 1 of the next line, whose field 0 is not read.
            if (layout_.continued && field > 9) {
                file_.next();
                field = 1;
            }
            values_.push_back(file_.real(field, value_name(static_cast<int>(k))));
            value_lines_.push_back(file_.line());
            if (k < series_.size() && series_[k]) {
                if (auto message = out_of_range(*series_[k], values_.back()))
                    file_.fail(value_name(static_cast<int>(k)), *message);
            }
            // The negated comparison also rejects a value equal to the minimum, and NaN.
            if (minimum_ && k == minimum_->value && !(values_.back() > minimum_->minimum)) {
                const ValueMinimum& m = *minimum_;
                const int d = decimals_to_tell_apart(values_.back(), m.minimum, 3);
                file_.fail(value_name(static_cast<int>(k)),
                           m.what + " " + format_fixed_min(values_.back(), d) + " " + m.unit + " does not lie above " +
                               m.below + ", " + format_fixed_min(m.minimum, d) + " " + m.unit + ": " + m.consequence);
            }
            ++field;
        }
    }
    // A record may share the day of the one before it (a jump), not go back.
    if (have_last_ && day < last_day_)
        throw InputError(file_.name(), day_line, "", "day",
                         "day " + day_text(day) + " comes before day " + day_text(last_day_) +
                             " of the record before it; the days must not go back");
    last_day_ = day;
    last_day_line_ = day_line;
    have_last_ = true;
    if (scanning_ && record_check_) {
        if (auto text = record_check_(values_)) {
            warnings_.push_back(file_.name() + ":" + std::to_string(day_line) + ": " + *text);
            record_check_ = nullptr;
        }
    }
    return true;
}

Real BoundaryFile::read(const Real*& values) {
    if (!parse_one())
        throw InputError(file_.name(), file_.line() + 1, "", "",
                         "the file ends at day " + (have_last_ ? day_text(last_day_) : std::string("(none)")) +
                             "; the model needs a later record");
    // The pointer leads into the shared buffer, which the next parse clears, so the caller must
    // use or copy the values before reading again.
    values = values_.data();
    ++cursor_;
    return last_day_;
}

}  // namespace hs::boundary

/*
 * Feeds the model its time-varying inputs by holding two neighbouring records of each opened
 * series and keeping the current values in ModelState up to date. TIME_VARYING_DATA comes first
 * and once: it sizes the record arrays, opens the files, takes the first record as current and the
 * second as next, and ends by building a table of channels. A channel ties a file to the addresses
 * of its days and values, so ADVANCE_INPUT_RECORDS and INTERPOLATE_INPUT_VALUES are plain loops
 * over that table. Advancing moves due records into place and applies the on/off switches;
 * interpolating then blends previous and next for the present day. The arrays in ModelState and in
 * this object must stay where they are once the channels point at them.
 */
#include "boundary/boundary_data.hpp"

#include <fstream>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "boundary/surface_physics.hpp"
#include "state/grid_lookup.hpp"
#include "state/model_state.hpp"
#include "core/case_files.hpp"
#include "core/errors.hpp"
#include "core/input_bounds.hpp"

namespace hs {

using boundary::BoundaryFile;
using boundary::RecordLayout;

namespace {

// Start of the search for the earliest next record day in ADVANCE_INPUT_RECORDS. It is handed back
// unchanged when no channel takes part in that search, so it has to lie later than any day a run
// can reach.
constexpr Real NO_INPUT_DAY = 1.0e10;

// Names of a head profile's values: layers 2 to n + 1.
std::vector<std::string> layer_names(const std::string& base, int n) {
    // The names follow the layer numbers of the grid, not the position in the record: n = 3 gives
    // layers 2, 3 and 4, and n = 0 gives an empty list.
    std::vector<std::string> v;
    for (int k = 2; k <= n + 1; ++k) v.push_back(base + "(layer " + std::to_string(k) + ")");
    return v;
}

// A negative n gives an empty list. The reserve needs the max because a negative count cast to
// size_t would ask for a huge block and throw.
std::vector<std::string> names(const std::string& base, int n) {
    std::vector<std::string> v;
    v.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int k = 1; k <= n; ++k) v.push_back(base + "(" + std::to_string(k) + ")");
    return v;
}

// Names of the values of a concentration record: the constituents of a list.
std::vector<std::string> constituent_names(const std::string& base, const Array2<Integer>& list,
                                           Integer column, Integer count) {
    // The number in the name is the constituent's own number from the list, not its column in the
    // file: a list holding 3 and 7 gives base(3) and base(7), so a message about the second column
    // names constituent 7.
    std::vector<std::string> v;
    for (Integer k = 1; k <= count; ++k) v.push_back(base + "(" + std::to_string(list(k, column)) + ")");
    return v;
}

// A name that reads "AGE" once its blanks are removed marks the water-age
// constituent, which the head concentration files leave out.
bool is_age(const Text<8>& name) {
    // The match is exact and in capitals after the blanks at both ends are cut. A name of blanks
    // alone has to leave early, since substr with npos as its start throws.
    std::string s = name.str();
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    s = s.substr(first);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s == "AGE";
}

// Weight of the previous record in the straight line through a record pair,
// kept within [0, 1] so that no value is carried beyond its two records; a
// pair with no time between its records gives the next record's value.
Real weight(Real jday, Real next_day, Real prev_day) {
    // With records on days 10 and 14, day 11 gives (14 - 11) / 4 = 0.75, so the earlier record
    // still counts for three quarters. Day 9 gives 1.25, which is cut to 1. The negated test also
    // sends a day that is not a number to the next record's value.
    if (!(next_day > prev_day)) return 0.0;
    return std::clamp((next_day - jday) / (next_day - prev_day), 0.0, 1.0);
}

// r is the share of the previous value, not of the next: r = 0.75 between 8 and 4 gives 6 + 1 = 7.
// Swapping the two arguments would run the line backwards in time.
Real interpolate(Real r, Real prev, Real next) { return r * prev + (1.0 - r) * next; }

// The series of every value of a record that holds `n` values of one quantity.
std::vector<const boundary::InputSeries*> series_of(const char* quantity, int n) {
    // Repeats one pointer n times, so that the columns of the record share the same limits. The
    // vector holds addresses and no copies, so the series they point at must outlive the file that
    // receives them.
    return std::vector<const boundary::InputSeries*>(static_cast<std::size_t>(std::max(n, 0)),
                                                     &boundary::input_series(quantity));
}

// Puts the values of a concentration record, one per constituent of the
// file's list in list order, into that column of the next values; the
// constituents that the list leaves out keep theirs.
void store_listed(Array2<Real>& next, const Array2<Integer>& list, Integer column, Integer count,
                  const Real* r) {
    // The list counts from 1 and the record from 0. With a list of 3 and 7, r[0] goes to row 3 and
    // r[1] to row 7. Were a constituent listed twice, the later column would win. The record must
    // hold at least count values.
    for (Integer k = 1; k <= count; ++k) next(list(k, column), column) = r[k - 1];
}

}  // namespace

// One external head's files and record pairs, seen through references so
// that the upstream and the downstream head share their code.
struct BoundaryData::Head {
    // The first letter is tested, not just printed: 'u' makes read_head_start choose the upstream
    // field and quantity names, and anything else the downstream ones.
    const char* what;
    const Array1<Text<72>>& elevation_name;
    const Array1<Text<72>>& temperature_name;
    const Array1<Text<72>>& concentration_name;
    const Array1<Integer>& head_segment;  // the branch's first or last segment
    const Array1<Logical>& external;
    std::vector<File>& elevation_files;
    std::vector<File>& temperature_files;
    std::vector<File>& concentration_files;
    // Number of layers in a profile record, indexed by the branch number itself with slot 0
    // unused. The file vectors beside it are indexed by branch minus one, so the two need
    // different subscripts.
    std::vector<int>& profile_values;
    Array1<Integer>& elevation_unit;
    Array1<Integer>& temperature_unit;
    Array1<Integer>& concentration_unit;
    Array1<Real>& elevation_next_jday;
    Array1<Real>& elevation_prev_jday;
    Array1<Real>& temperature_next_jday;
    Array1<Real>& temperature_prev_jday;
    Array1<Real>& concentration_next_jday;
    Array1<Real>& concentration_prev_jday;
    Array1<Real>& elevation_next;
    Array1<Real>& elevation_prev;
    Array2<Real>& temperature_next;
    Array2<Real>& temperature_prev;
    Array3<Real>& concentration_next;
    Array3<Real>& concentration_prev;
    Array1<Real>& elevation;      // ELUH or ELDH
    Array2<Real>& temperature;    // (layer, branch)
    Array3<Real>& concentration;  // (layer, constituent, branch)
};

// The entries are matched to the fields of Head by position alone. Many neighbours have the same
// type, so two swapped lines would still compile and quietly exchange, say, the next and previous
// days. A new field needs its entry at the same place here and in downstream_head. The result is a
// view of this object and of s, and must not outlive either.
BoundaryData::Head BoundaryData::upstream_head(ModelState& s) {
    return Head{"upstream-head",
                s.files.ELUH_FILE,
                s.files.UPSTREAM_HEAD_TEMPERATURE_FILE,
                s.files.UPSTREAM_HEAD_CONCENTRATION_FILE,
                s.branch.BRANCH_UPSTREAM_SEGMENT,
                s.branch.UPSTREAM_EXTERNAL_HEAD,
                eluh_files_,
                upstream_temperature_files_,
                upstream_concentration_files_,
                upstream_profile_values_,
                ELUH_UNIT,
                UPSTREAM_HEAD_TEMPERATURE_UNIT,
                UPSTREAM_HEAD_CONCENTRATION_UNIT,
                ELUH_NEXT_JDAY,
                ELUH_PREV_JDAY,
                UPSTREAM_HEAD_TEMPERATURE_NEXT_JDAY,
                UPSTREAM_HEAD_TEMPERATURE_PREV_JDAY,
                UPSTREAM_HEAD_CONCENTRATION_NEXT_JDAY,
                UPSTREAM_HEAD_CONCENTRATION_PREV_JDAY,
                ELUH_NEXT,
                ELUH_PREV,
                UPSTREAM_HEAD_TEMPERATURE_NEXT,
                UPSTREAM_HEAD_TEMPERATURE_PREV,
                UPSTREAM_HEAD_CONCENTRATION_NEXT,
                UPSTREAM_HEAD_CONCENTRATION_PREV,
                s.branch.ELUH,
                s.branch.UPSTREAM_HEAD_TEMPERATURE,
                s.branch.UPSTREAM_HEAD_CONCENTRATION};
}

// The downstream counterpart, in the same field order. The head segment is the branch's last one
// here, which sets both the length of the profile and the lowest elevation that read_head_start
// accepts.
BoundaryData::Head BoundaryData::downstream_head(ModelState& s) {
    return Head{"downstream-head",
                s.files.ELDH_FILE,
                s.files.DOWNSTREAM_HEAD_TEMPERATURE_FILE,
                s.files.DOWNSTREAM_HEAD_CONCENTRATION_FILE,
                s.branch.BRANCH_DOWNSTREAM_SEGMENT,
                s.branch.DOWNSTREAM_EXTERNAL_HEAD,
                eldh_files_,
                downstream_temperature_files_,
                downstream_concentration_files_,
                downstream_profile_values_,
                ELDH_UNIT,
                DOWNSTREAM_HEAD_TEMPERATURE_UNIT,
                DOWNSTREAM_HEAD_CONCENTRATION_UNIT,
                ELDH_NEXT_JDAY,
                ELDH_PREV_JDAY,
                DOWNSTREAM_HEAD_TEMPERATURE_NEXT_JDAY,
                DOWNSTREAM_HEAD_TEMPERATURE_PREV_JDAY,
                DOWNSTREAM_HEAD_CONCENTRATION_NEXT_JDAY,
                DOWNSTREAM_HEAD_CONCENTRATION_PREV_JDAY,
                ELDH_NEXT,
                ELDH_PREV,
                DOWNSTREAM_HEAD_TEMPERATURE_NEXT,
                DOWNSTREAM_HEAD_TEMPERATURE_PREV,
                DOWNSTREAM_HEAD_CONCENTRATION_NEXT,
                DOWNSTREAM_HEAD_CONCENTRATION_PREV,
                s.branch.ELDH,
                s.branch.DOWNSTREAM_HEAD_TEMPERATURE,
                s.branch.DOWNSTREAM_HEAD_CONCENTRATION};
}

// Stores the directory and opens nothing; file errors can first arise in TIME_VARYING_DATA, when
// the dimensions and file names are known.
BoundaryData::BoundaryData(std::filesystem::path case_dir) : case_dir_(std::move(case_dir)) {}

// A file that has no name, or that cannot be opened, is refused naming the
// line of hs_con.npt that names it.
void BoundaryData::check_openable(const NamedBy& by, const std::string& name, const std::string& what) const {
    const std::string control = input_lines_ ? input_lines_->control_file : case_display_name(case_dir_, "hs_con.npt");
    const int line = input_lines_ ? input_lines_->line(by.field, by.entity) : 0;
    // The empty name has to be caught before the probe. Joined to the case directory it yields the
    // directory itself, and opening that would say nothing about an input file.
    if (name.empty()) throw InputError(control, line, "FILE NAMES", by.field, "no file name is given for the " + what);
    std::ifstream probe(case_dir_ / name, std::ios::binary);
    if (!probe)
        throw InputError(control, line, "FILE NAMES", by.field,
                         "cannot open the " + what + " \"" + case_display_name(case_dir_, name) +
                             "\" (it is missing or unreadable)");
}

// For files that are read line by line and once, such as the shade file. The result takes no unit
// number, so the callers step next_unit_ themselves to keep the numbering in line.
RecordFile BoundaryData::open_records(const NamedBy& by, const std::string& name, const std::string& what) const {
    check_openable(by, name, what);
    return RecordFile(case_display_name(case_dir_, name), (case_dir_ / name).string());
}

// Common path for the series files: check the name, create the reader, give it its limits, then
// load up to end_jday_. The settings come before load so that they are in place when the records
// are read, and the warnings are gathered after it. The unit number is taken after the name check,
// so a refused name uses none up. The record check and the minimum are optional.
BoundaryData::File BoundaryData::open(const NamedBy& by, const std::string& name, const std::string& what,
                                      RecordLayout layout, std::vector<std::string> value_names,
                                      std::vector<const boundary::InputSeries*> series,
                                      BoundaryFile::RecordCheck check,
                                      std::optional<BoundaryFile::ValueMinimum> minimum) {
    check_openable(by, name, what);
    auto f = std::make_unique<BoundaryFile>(case_dir_, name, next_unit_++, layout, std::move(value_names));
    f->set_series(std::move(series));
    if (check) f->set_record_check(std::move(check));
    f->set_start_day(start_jday_, start_what_);
    if (minimum) f->set_minimum(std::move(*minimum));
    f->load(end_jday_);
    for (const std::string& w : f->warnings()) input_warnings_.push_back(w);
    return f;
}

// Sizes the record arrays and file slots from the dimensions in s. It has to run before the first
// file is read, because records are stored straight into these arrays, and before build_channels
// takes their addresses.
void BoundaryData::allocate(ModelState& s) {
    const Dimensions& d = s.dims;
    const int nw = d.NWATERBODIES, nb = d.NBRANCHES, ns = d.NSEGMENTS, nl = d.NLAYERS;
    const int nc = d.NCONSTITUENTS, nt = d.NTRIBUTARIES, nwd = d.NWITHDRAWALS, ng = d.NGATES;
    // The outlet slots as re-dimensioned at set-up for the structure releases.
    const int no = std::max<int>(d.NOUTLETS_MAX, s.rel.QSTR.extent(1));

    WIND_SHELTERING_NEXT.allocate("WIND_SHELTERING_NEXT", ns);

    METEOROLOGY_UNIT.allocate("METEOROLOGY_UNIT", nw);
    METEOROLOGY_NEXT_JDAY.allocate("METEOROLOGY_NEXT_JDAY", nw);
    METEOROLOGY_PREV_JDAY.allocate("METEOROLOGY_PREV_JDAY", nw);
    // The arrays in one of these loops share a single label, so an allocation message would name
    // the group and not the array.
    for (auto* a : {&TAIR_NEXT, &TDEW_NEXT, &WIND_NEXT, &PHI_NEXT, &CLOUD_NEXT, &SRON_NEXT, &TAIR_PREV,
                    &TDEW_PREV, &WIND_PREV, &PHI_PREV, &CLOUD_PREV, &SRON_PREV})
        a->allocate("METEOROLOGY_RECORD", nw);
    WATER_EXTINCTION_UNIT.allocate("WATER_EXTINCTION_UNIT", nw);
    WATER_EXTINCTION_NEXT_JDAY.allocate("WATER_EXTINCTION_NEXT_JDAY", nw);
    WATER_EXTINCTION_PREV_JDAY.allocate("WATER_EXTINCTION_PREV_JDAY", nw);
    WATER_EXTINCTION_NEXT.allocate("WATER_EXTINCTION_NEXT", nw);
    WATER_EXTINCTION_PREV.allocate("WATER_EXTINCTION_PREV", nw);

    QWD_NEXT.allocate("QWD_NEXT", nwd);
    QWD_PREV.allocate("QWD_PREV", nwd);

    for (auto* a : {&QTR_UNIT, &TTR_UNIT, &CTR_UNIT}) a->allocate("TRIBUTARY_UNIT", nt);
    for (auto* a : {&QTR_NEXT_JDAY, &QTR_PREV_JDAY, &TTR_NEXT_JDAY, &TTR_PREV_JDAY, &CTR_NEXT_JDAY,
                    &CTR_PREV_JDAY, &QTR_NEXT, &QTR_PREV, &TTR_NEXT, &TTR_PREV})
        a->allocate("TRIBUTARY_RECORD", nt);
    CTR_NEXT.allocate("CTR_NEXT", nc, nt);
    CTR_PREV.allocate("CTR_PREV", nc, nt);
    CTR_ACTIVE.allocate("CTR_ACTIVE", nt);

    for (auto* a : {&QIN_UNIT, &TIN_UNIT, &CIN_UNIT, &QSTR_UNIT, &PRECIPITATION_RATE_UNIT,
                    &PRECIPITATION_TEMPERATURE_UNIT, &PRECIPITATION_CONCENTRATION_UNIT, &QDTR_UNIT,
                    &TDTR_UNIT, &CDT_UNIT, &ELUH_UNIT, &UPSTREAM_HEAD_TEMPERATURE_UNIT,
                    &UPSTREAM_HEAD_CONCENTRATION_UNIT, &ELDH_UNIT, &DOWNSTREAM_HEAD_TEMPERATURE_UNIT,
                    &DOWNSTREAM_HEAD_CONCENTRATION_UNIT})
        a->allocate("BRANCH_UNIT", nb);
    for (auto* a :
         {&QIN_NEXT_JDAY, &QIN_PREV_JDAY, &TIN_NEXT_JDAY, &TIN_PREV_JDAY, &CIN_NEXT_JDAY, &CIN_PREV_JDAY,
          &QIN_FILE_VALUE_NEXT, &QIN_FILE_VALUE_PREV, &TIN_FILE_VALUE_NEXT, &TIN_FILE_VALUE_PREV,
          &QSTR_NEXT_JDAY, &QSTR_PREV_JDAY, &PRECIPITATION_RATE_NEXT_JDAY, &PRECIPITATION_RATE_PREV_JDAY,
          &PRECIPITATION_TEMPERATURE_NEXT_JDAY, &PRECIPITATION_TEMPERATURE_PREV_JDAY,
          &PRECIPITATION_CONCENTRATION_NEXT_JDAY, &PRECIPITATION_CONCENTRATION_PREV_JDAY,
          &PRECIPITATION_RATE_NEXT, &PRECIPITATION_TEMPERATURE_NEXT, &QDTR_NEXT_JDAY, &QDTR_PREV_JDAY,
          &TDTR_NEXT_JDAY, &TDTR_PREV_JDAY, &CDT_NEXT_JDAY, &CDT_PREV_JDAY, &QDTR_NEXT, &QDTR_PREV,
          &TDTR_NEXT, &TDTR_PREV, &ELUH_NEXT_JDAY, &ELUH_PREV_JDAY, &UPSTREAM_HEAD_TEMPERATURE_NEXT_JDAY,
          &UPSTREAM_HEAD_TEMPERATURE_PREV_JDAY, &UPSTREAM_HEAD_CONCENTRATION_NEXT_JDAY,
          &UPSTREAM_HEAD_CONCENTRATION_PREV_JDAY, &ELUH_NEXT, &ELUH_PREV, &ELDH_NEXT_JDAY, &ELDH_PREV_JDAY,
          &DOWNSTREAM_HEAD_TEMPERATURE_NEXT_JDAY, &DOWNSTREAM_HEAD_TEMPERATURE_PREV_JDAY,
          &DOWNSTREAM_HEAD_CONCENTRATION_NEXT_JDAY, &DOWNSTREAM_HEAD_CONCENTRATION_PREV_JDAY, &ELDH_NEXT,
          &ELDH_PREV})
        a->allocate("BRANCH_RECORD", nb);
    for (auto* a : {&CIN_FILE_VALUE_NEXT, &CIN_FILE_VALUE_PREV, &PRECIPITATION_CONCENTRATION_NEXT, &CDT_NEXT,
                    &CDT_PREV})
        a->allocate("BRANCH_CONCENTRATION_RECORD", nc, nb);
    for (auto* a : {&CIN_ACTIVE, &CDT_ACTIVE, &PRECIPITATION_CONCENTRATION_ACTIVE}) a->allocate("BRANCH_ACTIVE", nb);
    // These have as many rows as the larger of NOUTLETS_MAX and the width of s.rel.QSTR. With a
    // maximum of 5 and a state array of 3 rows they get 5, which is why the loops that copy back
    // to s.rel.QSTR test its extent first.
    QSTR_NEXT.allocate("QSTR_NEXT", no, nb);
    QSTR_PREV.allocate("QSTR_PREV", no, nb);
    for (auto* a : {&UPSTREAM_HEAD_TEMPERATURE_NEXT, &UPSTREAM_HEAD_TEMPERATURE_PREV,
                    &DOWNSTREAM_HEAD_TEMPERATURE_NEXT, &DOWNSTREAM_HEAD_TEMPERATURE_PREV})
        a->allocate("HEAD_TEMPERATURE_RECORD", nl, nb);
    for (auto* a : {&UPSTREAM_HEAD_CONCENTRATION_NEXT, &UPSTREAM_HEAD_CONCENTRATION_PREV,
                    &DOWNSTREAM_HEAD_CONCENTRATION_NEXT, &DOWNSTREAM_HEAD_CONCENTRATION_PREV})
        a->allocate("HEAD_CONCENTRATION_RECORD", nl, nc, nb);

    GATE_VALUE_NEXT.allocate("GATE_VALUE_NEXT", ng);

    // The slots start out as null pointers and are indexed by entity number minus one. A slot that
    // stays null means that the entity has no such file; build_channels relies on this to leave it
    // out.
    meteorology_files_.resize(static_cast<std::size_t>(std::max(nw, 0)));
    extinction_files_.resize(meteorology_files_.size());
    for (auto* v : {&qtr_files_, &ttr_files_, &ctr_files_}) v->resize(static_cast<std::size_t>(std::max(nt, 0)));
    for (auto* v : {&qin_files_, &tin_files_, &cin_files_, &qstr_files_, &precipitation_files_,
                    &precipitation_temperature_files_, &precipitation_concentration_files_, &qdtr_files_,
                    &tdtr_files_, &cdt_files_, &eluh_files_, &upstream_temperature_files_,
                    &upstream_concentration_files_, &eldh_files_, &downstream_temperature_files_,
                    &downstream_concentration_files_})
        v->resize(static_cast<std::size_t>(std::max(nb, 0)));
    // One entry more than there are branches, so that the branch number can be the index. The
    // lengths stay 0 until read_head_start sets them for a branch with an external head.
    upstream_profile_values_.assign(static_cast<std::size_t>(std::max(nb, 0)) + 1, 0);
    downstream_profile_values_.assign(upstream_profile_values_.size(), 0);
}

// ---------------------------------------------------------------------------
// Start-up: open every input file and read its first two records.

void BoundaryData::TIME_VARYING_DATA(ModelState& s) {
    // The flag is raised before a file is opened, so a second call is refused even when the first
    // one ended in an exception.
    if (started_) throw std::logic_error("TIME_VARYING_DATA is called once per run");
    started_ = true;
    // Set before the first open, so that an error about a file can name the control-file line it
    // came from. It is a pointer into s, which must therefore live as long as it is used.
    input_lines_ = &s.input_lines;
    allocate(s);

    const Dimensions& d = s.dims;
    RunScalars& run = s.run;
    const bool constituents_on = s.run.CONSTITUENT_COMPUTATION_ON;
    // The unit counter, the end day and the start day have to be set before the first call of
    // open, which hands them to each reader.
    next_unit_ = NEXT_FREE_UNIT;
    end_jday_ = run.END_JDAY;
    // A restarted run continues from the day of its restart file.
    start_jday_ = run.JDAY;
    // Text that goes with start_jday_ to the readers, so that a message about the start day can
    // say where that day came from.
    start_what_ = run.RESTART_INPUT_ON ? "the day of the restart file the run continues from" : "the run's start day";

    // Activity of the concentration files.
    for (Integer t = 1; t <= d.NTRIBUTARIES; ++t)
        CTR_ACTIVE(t) = s.rel.NTRIBUTARY_CONSTITUENTS(t) > 0 && constituents_on;
    // A concentration file counts as active when it has at least one constituent and the
    // constituent computation is on. Otherwise it is not opened, even if the control file names
    // it.
    for (Integer b = 1; b <= d.NBRANCHES; ++b) {
        CIN_ACTIVE(b) = s.branch.NINFLOW_CONSTITUENTS(b) > 0 && constituents_on;
        CDT_ACTIVE(b) = s.branch.NDISTRIBUTED_TRIBUTARY_CONSTITUENTS(b) > 0 && constituents_on;
        PRECIPITATION_CONCENTRATION_ACTIVE(b) = s.branch.NPRECIPITATION_CONSTITUENTS(b) > 0 && constituents_on;
    }
    // Built in the order of the active list with the age constituent left out. This order is also
    // the order of the profiles in a head concentration file, so position g here must match group
    // g there. The list stays empty when constituents are off.
    head_constituents_.clear();
    if (constituents_on)
        for (Integer k = 1; k <= s.param.NACTIVE_CONSTITUENTS; ++k) {
            const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(k);
            if (!is_age(s.param.CONSTITUENT_NAME(jc))) head_constituents_.push_back(jc);
        }
    // Waterbody of each segment: the first branch whose range holds it, the
    // first waterbody whose branches hold that branch.
    segment_waterbody_.assign(static_cast<std::size_t>(std::max<Integer>(d.NSEGMENTS, 0)) + 1, 0);
    // Worked out once so that apply_switches can look up a tributary's or withdrawal's waterbody
    // by segment number. Slot 0 is unused, and an entry below 1 is treated there as belonging to
    // no waterbody.
    for (Integer i = 1; i <= d.NSEGMENTS; ++i)
        segment_waterbody_[static_cast<std::size_t>(i)] = waterbody_holding_branch(s, branch_holding_segment(s, i));

    // Pointed by each read at the values of the record just read. The values are copied out before
    // v is used for the next read.
    const Real* v = nullptr;

    // Wind sheltering, one coefficient per segment.
    wind_sheltering_file_ = open({"WIND_SHELTERING_FILE", 1}, run.WIND_SHELTERING_FILE.trimmed(), "wind-sheltering file",
                                 {d.NSEGMENTS, true, 1}, names("WIND_SHELTERING", d.NSEGMENTS),
                                 series_of("WIND_SHELTERING", d.NSEGMENTS));
    WIND_SHELTERING_UNIT = wind_sheltering_file_->unit();
    // The day of the first record is overwritten by the second read a few lines down. No previous
    // day is kept, because the sheltering steps from record to record and is not interpolated.
    WIND_SHELTERING_NEXT_JDAY = wind_sheltering_file_->read(v);
    for (run.ISEGMENT = 1; run.ISEGMENT <= d.NSEGMENTS; ++run.ISEGMENT)
        WIND_SHELTERING_NEXT(run.ISEGMENT) = v[run.ISEGMENT - 1];
    // The copy to the model must stand between the two reads: both store into
    // WIND_SHELTERING_NEXT, so a later copy would start the run with the second record. The same
    // order, first record, copy, second record, is kept for the other series below.
    for (run.ISEGMENT = 1; run.ISEGMENT <= d.NSEGMENTS; ++run.ISEGMENT)
        s.seg.WIND_SHELTERING(run.ISEGMENT) = WIND_SHELTERING_NEXT(run.ISEGMENT);
    WIND_SHELTERING_NEXT_JDAY = wind_sheltering_file_->read(v);
    for (run.ISEGMENT = 1; run.ISEGMENT <= d.NSEGMENTS; ++run.ISEGMENT)
        WIND_SHELTERING_NEXT(run.ISEGMENT) = v[run.ISEGMENT - 1];

    // Shade file: three header lines, one line per segment, read once.
    {
        const std::string name = run.SHADE_FILE.trimmed();
        RecordFile shade = open_records({"SHADE_FILE", 1}, name, "shade file");
        // The shade file has no unit of its own, but a number is set aside for it. The wind
        // sheltering takes the first free number, the shade the second, and the first meteorology
        // file the third.
        ++next_unit_;
        shade.skip(3);
        for (Integer i = 1; i <= d.NSEGMENTS; ++i) {
            shade.next();
            // The segment number in brackets, added to a quantity to name the field in messages,
            // as in SHADE_INPUT(12).
            const std::string seg = "(" + std::to_string(i) + ")";
            // A line without its shade factor would read as 0, a segment in
            // the dark.
            if (shade.columns(9, 16).find_first_not_of(" \t") == std::string::npos)
                shade.fail("SHADE_INPUT" + seg, "the line of segment " + std::to_string(i) +
                                                    " holds no shade factor (columns 9-16 are blank)");
            // Fields are eight columns wide and field 1 starts at column 9, so field f covers
            // columns 8f + 1 to 8f + 8: field 1 is columns 9-16 and field 29 is columns 233-240.
            // The first eight columns of the line are not read as a value here.
            s.seg.SHADE_INPUT(i) = shade.real(1, "SHADE_INPUT" + seg);
            s.seg.VEGETATION_TOP_LEFT(i) = shade.real(2, "VEGETATION_TOP_LEFT" + seg);
            s.seg.VEGETATION_TOP_RIGHT(i) = shade.real(3, "VEGETATION_TOP_RIGHT" + seg);
            s.seg.VEGETATION_DISTANCE_LEFT(i) = shade.real(4, "VEGETATION_DISTANCE_LEFT" + seg);
            s.seg.VEGETATION_DISTANCE_RIGHT(i) = shade.real(5, "VEGETATION_DISTANCE_RIGHT" + seg);
            s.seg.SHADE_REDUCTION_LEFT_INSIDE(i) = shade.real(6, "SHADE_REDUCTION_LEFT_INSIDE" + seg);
            s.seg.SHADE_REDUCTION_LEFT_OUTSIDE(i) = shade.real(7, "SHADE_REDUCTION_LEFT_OUTSIDE" + seg);
            s.seg.SHADE_REDUCTION_RIGHT_INSIDE(i) = shade.real(8, "SHADE_REDUCTION_RIGHT_INSIDE" + seg);
            s.seg.SHADE_REDUCTION_RIGHT_OUTSIDE(i) = shade.real(9, "SHADE_REDUCTION_RIGHT_OUTSIDE" + seg);
            // The 18 angles are fields 10 to 27. For the name, the closing bracket of seg is cut
            // and the second index added: "(4)" with j = 2 gives TOPOGRAPHIC_ANGLE(4,2).
            for (int j = 1; j <= 18; ++j)
                s.seg.TOPOGRAPHIC_ANGLE(i, j) =
                    shade.real(9 + j, "TOPOGRAPHIC_ANGLE" + seg.substr(0, seg.size() - 1) + "," +
                                          std::to_string(j) + ")");
            // These are fields 28 and 29, straight after the angles (9 + 18 = 27). Changing the
            // number of angles would shift both, as well as the column limit tested below.
            s.seg.SHADE_WINDOW_START_DAY(i) = shade.real(28, "SHADE_WINDOW_START_DAY" + seg);
            s.seg.SHADE_WINDOW_END_DAY(i) = shade.real(29, "SHADE_WINDOW_END_DAY" + seg);
            // The shade factor is a share of the short wave; the other fields
            // are used only by a segment that computes its shade.
            auto check = [&](const char* quantity, Real v, const std::string& field) {
                // The limits come from the same table of series that the time-varying files use.
                // The lambda's own v hides the record pointer of that name outside it.
                if (auto message = boundary::out_of_range(boundary::input_series(quantity), v))
                    shade.fail(field, *message);
            };
            check("SHADE_INPUT", s.seg.SHADE_INPUT(i), "SHADE_INPUT" + seg);
            // A negative factor asks for shade computed from the geometry. The length test takes
            // the position of the last non-blank character, counted from 1: at 232 or less nothing
            // stands in the last field and the line is refused, while a value that ends at column
            // 240 passes.
            if (s.seg.SHADE_INPUT(i) < 0.0) {
                // Computed shade reads every field: a line that ends before
                // the last one is missing values, not holding zeros.
                if (shade.record().find_last_not_of(" \t") + 1 <= 232)
                    shade.fail("SHADE_WINDOW_END_DAY" + seg,
                               "the line of segment " + std::to_string(i) +
                                   " ends before its last field (columns 233-240): a segment with computed "
                                   "shade needs all 29 fields");
                check("VEGETATION_TOP", s.seg.VEGETATION_TOP_LEFT(i), "VEGETATION_TOP_LEFT" + seg);
                check("VEGETATION_TOP", s.seg.VEGETATION_TOP_RIGHT(i), "VEGETATION_TOP_RIGHT" + seg);
                check("VEGETATION_DISTANCE", s.seg.VEGETATION_DISTANCE_LEFT(i), "VEGETATION_DISTANCE_LEFT" + seg);
                check("VEGETATION_DISTANCE", s.seg.VEGETATION_DISTANCE_RIGHT(i), "VEGETATION_DISTANCE_RIGHT" + seg);
                check("SHADE_REDUCTION", s.seg.SHADE_REDUCTION_LEFT_INSIDE(i), "SHADE_REDUCTION_LEFT_INSIDE" + seg);
                check("SHADE_REDUCTION", s.seg.SHADE_REDUCTION_LEFT_OUTSIDE(i), "SHADE_REDUCTION_LEFT_OUTSIDE" + seg);
                check("SHADE_REDUCTION", s.seg.SHADE_REDUCTION_RIGHT_INSIDE(i), "SHADE_REDUCTION_RIGHT_INSIDE" + seg);
                check("SHADE_REDUCTION", s.seg.SHADE_REDUCTION_RIGHT_OUTSIDE(i), "SHADE_REDUCTION_RIGHT_OUTSIDE" + seg);
                for (int j = 1; j <= 18; ++j)
                    check("TOPOGRAPHIC_ANGLE", s.seg.TOPOGRAPHIC_ANGLE(i, j),
                          "TOPOGRAPHIC_ANGLE(" + std::to_string(i) + "," + std::to_string(j) + ")");
                check("SHADE_WINDOW_DAY", s.seg.SHADE_WINDOW_START_DAY(i), "SHADE_WINDOW_START_DAY" + seg);
                check("SHADE_WINDOW_DAY", s.seg.SHADE_WINDOW_END_DAY(i), "SHADE_WINDOW_END_DAY" + seg);
            }
        }
        // One line per segment: a line more, above or here, has shifted
        // the segments' lines.  Blank lines may close the file.
        while (shade.try_next())
            if (shade.record().find_first_not_of(" \t") != std::string::npos)
                shade.fail("", "the file holds more lines than the grid's " + std::to_string(d.NSEGMENTS) +
                                   " segments (one line per segment after the three header lines): a line too "
                                   "many here or above shifts the segments' shade");
    }

    // Meteorology and light extinction of each waterbody.
    for (run.IWATERBODY = 1; run.IWATERBODY <= d.NWATERBODIES; ++run.IWATERBODY) {
        // The loop runs on the model's own waterbody counter, so run.IWATERBODY stands one past
        // the last waterbody afterwards. w is a copy for use as a subscript.
        const Integer w = run.IWATERBODY;
        const std::size_t wi = static_cast<std::size_t>(w - 1);
        // Decides whether the record has five or six columns. The names, the limits,
        // store_meteorology and build_channels have to agree with it, because the sixth value
        // exists only in the longer record.
        const bool short_wave = s.wb.SHORT_WAVE_FROM_FILE(w);
        std::vector<std::string> met_names = {"TAIR", "TDEW", "WIND", "PHI", "CLOUD"};
        if (short_wave) met_names.push_back("SRON");
        std::vector<const boundary::InputSeries*> met_series;
        for (const std::string& q : met_names) met_series.push_back(&boundary::input_series(q));
        // A dew point above the air temperature is supersaturated air: it is
        // read as written, but the two columns may have been swapped.
        auto dew_above_air = [](const std::vector<Real>& r) -> std::optional<std::string> {
            // Equal temperatures, which mean saturated air, give no message: 10 and 10 pass
            // without one, 12 over 10 is reported. The order r[0] air, r[1] dew point is that of
            // met_names.
            if (!(r[1] > r[0])) return std::nullopt;
            return "the dew-point temperature (TDEW " + number_text(r[1]) +
                   " deg C) is above the air temperature (TAIR " + number_text(r[0]) +
                   " deg C); it is taken as written (later records of this file are not reported)";
        };
        // A reference to the slot in the vector, so the reader made by open is owned by
        // meteorology_files_ and stays there for the later reads.
        File& met = meteorology_files_[wi];
        met = open({"METEOROLOGY_FILE", w}, s.files.METEOROLOGY_FILE(w).trimmed(), "meteorology file of waterbody " + std::to_string(w),
                   {short_wave ? 6 : 5, false, 1}, met_names, met_series, dew_above_air);
        METEOROLOGY_UNIT(w) = met->unit();
        // store_meteorology writes to the next values, so move_meteorology has to run between the
        // two reads. It makes the first record both current and previous, and the second record
        // can then take the place of the next.
        METEOROLOGY_PREV_JDAY(w) = met->read(v);
        store_meteorology(s, w, v);
        move_meteorology(s, w);
        METEOROLOGY_NEXT_JDAY(w) = met->read(v);
        store_meteorology(s, w, v);

        // Without this switch the slot stays null, no channel is built, and the extinction
        // coefficient already in the model is left alone.
        if (s.wb.EXTINCTION_FROM_FILE(w)) {
            File& ext = extinction_files_[wi];
            ext = open({"WATER_EXTINCTION_FILE", w}, s.files.WATER_EXTINCTION_FILE(w).trimmed(),
                       "light-extinction file of waterbody " + std::to_string(w), {1, false, 1},
                       {"WATER_EXTINCTION"}, series_of("WATER_EXTINCTION", 1));
            WATER_EXTINCTION_UNIT(w) = ext->unit();
            WATER_EXTINCTION_PREV_JDAY(w) = ext->read(v);
            WATER_EXTINCTION_NEXT(w) = v[0];
            s.wbset.WATER_EXTINCTION(w) = WATER_EXTINCTION_PREV(w) = WATER_EXTINCTION_NEXT(w);
            WATER_EXTINCTION_NEXT_JDAY(w) = ext->read(v);
            WATER_EXTINCTION_NEXT(w) = v[0];
        }
    }

    // Withdrawals.
    if (d.NWITHDRAWALS > 0) {
        // One file serves all withdrawals, with withdrawal j in column j. A single pair of days
        // therefore covers the whole record, unlike the tributaries, which have days of their own.
        qwd_file_ = open({"QWD_FILE", 1}, run.QWD_FILE.trimmed(), "withdrawal file", {d.NWITHDRAWALS, true, 1},
                         names("QWD", d.NWITHDRAWALS), series_of("QWD", d.NWITHDRAWALS));
        QWD_UNIT = qwd_file_->unit();
        QWD_PREV_JDAY = qwd_file_->read(v);
        for (Integer j = 1; j <= d.NWITHDRAWALS; ++j) QWD_NEXT(j) = v[j - 1];
        for (Integer j = 1; j <= d.NWITHDRAWALS; ++j) s.rel.QWD(j) = QWD_PREV(j) = QWD_NEXT(j);
        QWD_NEXT_JDAY = qwd_file_->read(v);
        for (Integer j = 1; j <= d.NWITHDRAWALS; ++j) QWD_NEXT(j) = v[j - 1];
    }

    // Tributaries: first records of all, then the copy, then second records.
    if (s.run.TRIBUTARIES_PRESENT) {
        // Writes to the constituent rows that tributary t lists. It is used for both the first and
        // the second record, so the two land in the same rows.
        auto store_ctr = [&](Integer t, const Real* r) {
            store_listed(CTR_NEXT, s.rel.TRIBUTARY_CONSTITUENT_LIST, t, s.rel.NTRIBUTARY_CONSTITUENTS(t), r);
        };
        // The files are opened tributary by tributary, inflow, temperature and then concentration,
        // and the unit numbers follow that order.
        for (Integer t = 1; t <= d.NTRIBUTARIES; ++t) {
            const std::size_t ti = static_cast<std::size_t>(t - 1);
            const std::string of = " of tributary " + std::to_string(t);
            qtr_files_[ti] = open({"QTR_FILE", t}, s.files.QTR_FILE(t).trimmed(), "inflow file" + of, {1, false, 1}, {"QTR"},
                                  series_of("QTR", 1));
            QTR_UNIT(t) = qtr_files_[ti]->unit();
            QTR_PREV_JDAY(t) = qtr_files_[ti]->read(v);
            QTR_NEXT(t) = v[0];
            ttr_files_[ti] = open({"TTR_FILE", t}, s.files.TTR_FILE(t).trimmed(), "temperature file" + of, {1, false, 1}, {"TTR"},
                                  series_of("TTR", 1));
            TTR_UNIT(t) = ttr_files_[ti]->unit();
            TTR_PREV_JDAY(t) = ttr_files_[ti]->read(v);
            TTR_NEXT(t) = v[0];
            // The test is repeated at the second read below: an inactive tributary has a null slot
            // here, and reading through it would fail.
            if (CTR_ACTIVE(t)) {
                const Integer n = s.rel.NTRIBUTARY_CONSTITUENTS(t);
                ctr_files_[ti] = open({"CTR_FILE", t}, s.files.CTR_FILE(t).trimmed(), "concentration file" + of, {n, false, 1},
                                      constituent_names("CTR", s.rel.TRIBUTARY_CONSTITUENT_LIST, t, n),
                                      series_of("CTR", n));
                CTR_UNIT(t) = ctr_files_[ti]->unit();
                CTR_PREV_JDAY(t) = ctr_files_[ti]->read(v);
                store_ctr(t, v);
            }
        }
        // The copy covers the full range of constituents, not just those in the file. One that the
        // file leaves out starts from what CTR_NEXT has held since allocation, and keeps it,
        // because the channel later moves the listed ones alone.
        for (Integer t = 1; t <= d.NTRIBUTARIES; ++t) {
            s.rel.QTR(t) = QTR_PREV(t) = QTR_NEXT(t);
            s.rel.TTR(t) = TTR_PREV(t) = TTR_NEXT(t);
            for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc) s.rel.CTR(jc, t) = CTR_PREV(jc, t) = CTR_NEXT(jc, t);
        }
        for (Integer t = 1; t <= d.NTRIBUTARIES; ++t) {
            const std::size_t ti = static_cast<std::size_t>(t - 1);
            QTR_NEXT_JDAY(t) = qtr_files_[ti]->read(v);
            QTR_NEXT(t) = v[0];
            TTR_NEXT_JDAY(t) = ttr_files_[ti]->read(v);
            TTR_NEXT(t) = v[0];
            if (CTR_ACTIVE(t)) {
                CTR_NEXT_JDAY(t) = ctr_files_[ti]->read(v);
                store_ctr(t, v);
            }
        }
    }

    // Branch files, waterbody by waterbody.
    for (run.IWATERBODY = 1; run.IWATERBODY <= d.NWATERBODIES; ++run.IWATERBODY) {
        const Integer w = run.IWATERBODY;
        // The branch counter in the run state is the loop variable, and b is a copy of it. The
        // order of files within a branch is also the order of their unit numbers.
        for (run.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(w); run.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(w);
             ++run.IBRANCH) {
            const Integer b = run.IBRANCH;
            const std::size_t bi = static_cast<std::size_t>(b - 1);
            const std::string of = " of branch " + std::to_string(b);

            // Branch inflow.
            if (s.branch.UPSTREAM_FLOW_BOUNDARY(b)) {
                // An inflow that comes from another branch has no files. The copies below are
                // still made and take the next values as allocation left them, while the reads are
                // skipped both times.
                const bool from_files = !s.branch.UPSTREAM_FLOW_FROM_BRANCH(b);
                const Integer n = s.branch.NINFLOW_CONSTITUENTS(b);
                auto store_cin = [&](const Real* r) {
                    store_listed(CIN_FILE_VALUE_NEXT, s.param.INFLOW_CONSTITUENT_LIST, b, n, r);
                    s.run.ICONSTITUENT = n + 1;  // the counter of these reads, left one past the list
                };
                if (from_files) {
                    qin_files_[bi] = open({"QIN_FILE", b}, s.files.QIN_FILE(b).trimmed(), "inflow file" + of, {1, false, 1}, {"QIN"},
                                          series_of("QIN", 1));
                    QIN_UNIT(b) = qin_files_[bi]->unit();
                    QIN_PREV_JDAY(b) = qin_files_[bi]->read(v);
                    QIN_FILE_VALUE_NEXT(b) = v[0];
                    tin_files_[bi] =
                        open({"TIN_FILE", b}, s.files.TIN_FILE(b).trimmed(), "inflow temperature file" + of, {1, false, 1}, {"TIN"},
                             series_of("TIN", 1));
                    TIN_UNIT(b) = tin_files_[bi]->unit();
                    TIN_PREV_JDAY(b) = tin_files_[bi]->read(v);
                    TIN_FILE_VALUE_NEXT(b) = v[0];
                    // The temperature and flow files are needed for any inflow read from files,
                    // the concentration file just for an active one. Its slot otherwise stays
                    // null.
                    if (CIN_ACTIVE(b)) {
                        cin_files_[bi] = open({"CIN_FILE", b}, s.files.CIN_FILE(b).trimmed(), "inflow concentration file" + of,
                                              {n, false, 1},
                                              constituent_names("CIN", s.param.INFLOW_CONSTITUENT_LIST, b, n),
                                              series_of("CIN", n));
                        CIN_UNIT(b) = cin_files_[bi]->unit();
                        CIN_PREV_JDAY(b) = cin_files_[bi]->read(v);
                        store_cin(v);
                    }
                }
                // The file value and the value the model uses are set together here, at the start.
                // Later records and interpolation change QIN_FILE_VALUE alone, as the channels
                // show, and the same holds for TIN and CIN.
                s.branch.QIN(b) = s.branch.QIN_FILE_VALUE(b) = QIN_FILE_VALUE_NEXT(b);
                s.branch.TIN(b) = s.branch.TIN_FILE_VALUE(b) = TIN_FILE_VALUE_NEXT(b);
                for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc)
                    s.branch.CIN(jc, b) = s.branch.CIN_FILE_VALUE(jc, b) = CIN_FILE_VALUE_NEXT(jc, b);
                QIN_FILE_VALUE_PREV(b) = QIN_FILE_VALUE_NEXT(b);
                TIN_FILE_VALUE_PREV(b) = TIN_FILE_VALUE_NEXT(b);
                for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc) CIN_FILE_VALUE_PREV(jc, b) = CIN_FILE_VALUE_NEXT(jc, b);
                if (from_files) {
                    QIN_NEXT_JDAY(b) = qin_files_[bi]->read(v);
                    QIN_FILE_VALUE_NEXT(b) = v[0];
                    TIN_NEXT_JDAY(b) = tin_files_[bi]->read(v);
                    TIN_FILE_VALUE_NEXT(b) = v[0];
                    if (CIN_ACTIVE(b)) {
                        CIN_NEXT_JDAY(b) = cin_files_[bi]->read(v);
                        store_cin(v);
                    }
                }
            }

            // Outflow through the branch's outlet structures.
            if (s.branch.DOWNSTREAM_FLOW_BOUNDARY(b) && s.rel.OUTLET_COUNT(b) > 0) {
                // The record has one column per outlet of this branch, which may be fewer than the
                // rows of the array. With 2 outlets, columns 1 and 2 are stored and the further
                // rows keep the value they had from allocation.
                const Integer n = s.rel.OUTLET_COUNT(b);
                qstr_files_[bi] =
                    open({"QSTR_FILE", b}, s.files.QSTR_FILE(b).trimmed(), "outflow file" + of, {n, true, 1}, names("QSTR", n),
                         series_of("QSTR", n));
                QSTR_UNIT(b) = qstr_files_[bi]->unit();
                QSTR_PREV_JDAY(b) = qstr_files_[bi]->read(v);
                for (Integer j = 1; j <= n; ++j) QSTR_NEXT(j, b) = v[j - 1];
                // Runs over the full height of QSTR_NEXT so that the unused rows are given a
                // defined start as well. The inner test guards the model's array, which may have
                // fewer rows.
                for (Integer j = 1; j <= QSTR_NEXT.extent(1); ++j) {
                    if (j <= s.rel.QSTR.extent(1)) s.rel.QSTR(j, b) = QSTR_NEXT(j, b);
                    QSTR_PREV(j, b) = QSTR_NEXT(j, b);
                }
                QSTR_NEXT_JDAY(b) = qstr_files_[bi]->read(v);
                for (Integer j = 1; j <= n; ++j) QSTR_NEXT(j, b) = v[j - 1];
            }

            // Precipitation (steps, no previous values).
            if (s.wb.PRECIPITATION_ON(w)) {
                const Integer n = s.branch.NPRECIPITATION_CONSTITUENTS(b);
                auto store_conc = [&](const Real* r) {
                    store_listed(PRECIPITATION_CONCENTRATION_NEXT, s.param.PRECIPITATION_CONSTITUENT_LIST, b, n, r);
                };
                precipitation_files_[bi] = open({"PRECIPITATION_RATE_FILE", b}, s.files.PRECIPITATION_RATE_FILE(b).trimmed(),
                                                "precipitation file" + of, {1, false, 1}, {"PRECIPITATION_RATE"},
                                                series_of("PRECIPITATION_RATE", 1));
                PRECIPITATION_RATE_UNIT(b) = precipitation_files_[bi]->unit();
                // The day of the first record is kept, but its values have no previous copy.
                // Precipitation holds from one record to the next, so the day alone is never used
                // to blend.
                PRECIPITATION_RATE_PREV_JDAY(b) = precipitation_files_[bi]->read(v);
                PRECIPITATION_RATE_NEXT(b) = v[0];
                precipitation_temperature_files_[bi] =
                    open({"PRECIPITATION_TEMPERATURE_FILE", b}, s.files.PRECIPITATION_TEMPERATURE_FILE(b).trimmed(), "precipitation temperature file" + of,
                         {1, false, 1}, {"PRECIPITATION_TEMPERATURE"}, series_of("PRECIPITATION_TEMPERATURE", 1));
                PRECIPITATION_TEMPERATURE_UNIT(b) = precipitation_temperature_files_[bi]->unit();
                PRECIPITATION_TEMPERATURE_PREV_JDAY(b) = precipitation_temperature_files_[bi]->read(v);
                PRECIPITATION_TEMPERATURE_NEXT(b) = v[0];
                if (PRECIPITATION_CONCENTRATION_ACTIVE(b)) {
                    precipitation_concentration_files_[bi] = open(
                        {"PRECIPITATION_CONCENTRATION_FILE", b}, s.files.PRECIPITATION_CONCENTRATION_FILE(b).trimmed(), "precipitation concentration file" + of,
                        {n, false, 1},
                        constituent_names("PRECIPITATION_CONCENTRATION", s.param.PRECIPITATION_CONSTITUENT_LIST, b, n),
                        series_of("PRECIPITATION_CONCENTRATION", n));
                    PRECIPITATION_CONCENTRATION_UNIT(b) = precipitation_concentration_files_[bi]->unit();
                    PRECIPITATION_CONCENTRATION_PREV_JDAY(b) = precipitation_concentration_files_[bi]->read(v);
                    store_conc(v);
                }
                // Placed between the two reads, as the next values are about to be overwritten.
                // From here on a value changes when a record falls due, at once and by its full
                // amount.
                s.branch.PRECIPITATION_RATE(b) = PRECIPITATION_RATE_NEXT(b);
                s.branch.PRECIPITATION_TEMPERATURE(b) = PRECIPITATION_TEMPERATURE_NEXT(b);
                for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc)
                    s.branch.PRECIPITATION_CONCENTRATION(jc, b) = PRECIPITATION_CONCENTRATION_NEXT(jc, b);
                PRECIPITATION_RATE_NEXT_JDAY(b) = precipitation_files_[bi]->read(v);
                PRECIPITATION_RATE_NEXT(b) = v[0];
                PRECIPITATION_TEMPERATURE_NEXT_JDAY(b) = precipitation_temperature_files_[bi]->read(v);
                PRECIPITATION_TEMPERATURE_NEXT(b) = v[0];
                if (PRECIPITATION_CONCENTRATION_ACTIVE(b)) {
                    PRECIPITATION_CONCENTRATION_NEXT_JDAY(b) = precipitation_concentration_files_[bi]->read(v);
                    store_conc(v);
                }
            }

            // Distributed tributary.
            if (s.branch.DISTRIBUTED_TRIBUTARY_ON(b)) {
                const Integer n = s.branch.NDISTRIBUTED_TRIBUTARY_CONSTITUENTS(b);
                auto store_conc = [&](const Real* r) {
                    store_listed(CDT_NEXT, s.param.DISTRIBUTED_TRIBUTARY_CONSTITUENT_LIST, b, n, r);
                };
                qdtr_files_[bi] = open({"QDTR_FILE", b}, s.files.QDTR_FILE(b).trimmed(), "distributed-tributary inflow file" + of,
                                       {1, false, 1}, {"QDTR"}, series_of("QDTR", 1));
                QDTR_UNIT(b) = qdtr_files_[bi]->unit();
                QDTR_PREV_JDAY(b) = qdtr_files_[bi]->read(v);
                QDTR_NEXT(b) = v[0];
                tdtr_files_[bi] = open({"TDTR_FILE", b}, s.files.TDTR_FILE(b).trimmed(), "distributed-tributary temperature file" + of,
                                       {1, false, 1}, {"TDTR"}, series_of("TDTR", 1));
                TDTR_UNIT(b) = tdtr_files_[bi]->unit();
                TDTR_PREV_JDAY(b) = tdtr_files_[bi]->read(v);
                TDTR_NEXT(b) = v[0];
                if (CDT_ACTIVE(b)) {
                    cdt_files_[bi] =
                        open({"CDT_FILE", b}, s.files.CDT_FILE(b).trimmed(), "distributed-tributary concentration file" + of,
                             {n, false, 1},
                             constituent_names("CDT", s.param.DISTRIBUTED_TRIBUTARY_CONSTITUENT_LIST, b, n),
                             series_of("CDT", n));
                    CDT_UNIT(b) = cdt_files_[bi]->unit();
                    CDT_PREV_JDAY(b) = cdt_files_[bi]->read(v);
                    store_conc(v);
                }
                // First record to current and previous. The next three reads then give the other
                // end of the line through the records, so INTERPOLATE_INPUT_VALUES has a full pair
                // from the first step on.
                s.branch.QDTR(b) = QDTR_PREV(b) = QDTR_NEXT(b);
                s.branch.TDTR(b) = TDTR_PREV(b) = TDTR_NEXT(b);
                for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc) s.branch.CDT(jc, b) = CDT_PREV(jc, b) = CDT_NEXT(jc, b);
                QDTR_NEXT_JDAY(b) = qdtr_files_[bi]->read(v);
                QDTR_NEXT(b) = v[0];
                TDTR_NEXT_JDAY(b) = tdtr_files_[bi]->read(v);
                TDTR_NEXT(b) = v[0];
                if (CDT_ACTIVE(b)) {
                    CDT_NEXT_JDAY(b) = cdt_files_[bi]->read(v);
                    store_conc(v);
                }
            }

            // External heads.
            if (s.branch.UPSTREAM_EXTERNAL_HEAD(b)) read_head_start(s, upstream_head(s), b);
            // A branch may have a head at both ends. The two calls are independent: each view
            // leads to its own files, days and arrays, and the upstream files are opened first.
            if (s.branch.DOWNSTREAM_EXTERNAL_HEAD(b)) read_head_start(s, downstream_head(s), b);
        }
    }

    // Gates: the first record is applied at once.
    if (s.run.GATES_PRESENT) {
        // A gate's value is its opening, or the sill elevation of a gate of
        // type "     ZGT".
        std::vector<const boundary::InputSeries*> gate_series;
        // The limits differ by gate type, since an elevation and an opening have different ranges.
        // The comparison includes the five leading blanks, and apply_gate_values uses the same
        // text, so the two must change together.
        for (Integer g = 1; g <= d.NGATES; ++g)
            gate_series.push_back(&boundary::input_series(s.struc.GATE_TYPE(g) == "     ZGT" ? "GATE_SILL_ELEVATION"
                                                                                               : "GATE_OPENING"));
        gate_file_ = open({"GATE_VALUE_FILE", 1}, run.GATE_VALUE_FILE.trimmed(), "gate file", {d.NGATES, false, 1},
                          names("GATE_VALUE", d.NGATES), gate_series);
        GATE_VALUE_UNIT = gate_file_->unit();
        // The first record goes through the next values into the gates by apply_gate_values. That
        // call must come before the second read, which replaces those values. No previous day or
        // value is kept, so a gate setting steps.
        GATE_VALUE_NEXT_JDAY = gate_file_->read(v);
        for (Integer g = 1; g <= d.NGATES; ++g) GATE_VALUE_NEXT(g) = v[g - 1];
        apply_gate_values(s);
        GATE_VALUE_NEXT_JDAY = gate_file_->read(v);
        for (Integer g = 1; g <= d.NGATES; ++g) GATE_VALUE_NEXT(g) = v[g - 1];
    }

    // A negative shade factor marks a segment whose shade is computed. The flag is set from the
    // stored input, so it matches the test that decided which fields were checked above.
    for (Integer i = 1; i <= d.NSEGMENTS; ++i) s.seg.DYNAMIC_SHADING(i) = s.seg.SHADE_INPUT(i) < 0.0;
    // Comes last, because it takes the addresses of the arrays and looks at which file slots are
    // filled. A file opened after this point would have no channel and would not be read forward.
    build_channels(s);
}

// Opens the elevation, temperature and concentration files of one head of branch b and reads their
// first two records. The view h is constant, yet its members are references, so the writes go to
// the arrays of this object and of the model.
void BoundaryData::read_head_start(ModelState& s, const Head& h, Integer b) {
    const Dimensions& d = s.dims;
    const std::size_t bi = static_cast<std::size_t>(b - 1);
    const std::string of = " of branch " + std::to_string(b);
    // The profile length is fixed now, from the head segment's bottom layer.
    const int n = std::max(0, s.seg.BOTTOM_LAYER(h.head_segment(b)) - 1);
    // Kept for the whole run, because the files have this many columns whatever happens to the
    // grid later. A bottom layer of 12 gives 11 values, for layers 2 to 12; a bottom layer of 1 or
    // less gives none.
    h.profile_values[static_cast<std::size_t>(b)] = n;
    // Number of constituent profiles in the concentration file. It is 0 both when constituents are
    // off and when age is the sole active one; the two cases are told apart further down.
    const int groups = static_cast<int>(head_constituents_.size());
    const Real* v = nullptr;
    auto store_temperature = [&](const Real* r) { store_head_temperature(h, b, r); };
    auto store_concentration = [&](const Real* r) { store_head_concentration(h, b, r); };

    // A head at or below the bottom of the grid under the head segment would
    // leave the boundary column without water.
    const Integer hs_i = h.head_segment(b);
    // The limit is the top of the layer below the bottom one, which is the same level as the
    // underside of the bottom layer. With a bottom layer of 12 it is the top of layer 13.
    const BoundaryFile::ValueMinimum bottom{
        0, s.cell.LAYER_TOP_ELEVATION(s.seg.BOTTOM_LAYER(hs_i) + 1, hs_i), "m",
        std::string("the water-surface elevation of the ") + (h.what[0] == 'u' ? "upstream" : "downstream") + " head",
        "the bottom of the grid in segment " + std::to_string(hs_i),
        "the boundary column would hold no water"};
    File& el = h.elevation_files[bi];
    el = open({h.what[0] == 'u' ? "ELUH_FILE" : "ELDH_FILE", b}, h.elevation_name(b).trimmed(), std::string(h.what) + " elevation file" + of, {1, false, 1},
              {h.what[0] == 'u' ? "ELUH" : "ELDH"}, series_of(h.what[0] == 'u' ? "ELUH" : "ELDH", 1), nullptr, bottom);
    h.elevation_unit(b) = el->unit();
    h.elevation_prev_jday(b) = el->read(v);
    h.elevation_next(b) = v[0];
    File& te = h.temperature_files[bi];
    te = open({h.what[0] == 'u' ? "UPSTREAM_HEAD_TEMPERATURE_FILE" : "DOWNSTREAM_HEAD_TEMPERATURE_FILE", b},
              h.temperature_name(b).trimmed(), std::string(h.what) + " temperature file" + of, {n, true, 1},
              layer_names(h.what[0] == 'u' ? "UPSTREAM_HEAD_TEMPERATURE" : "DOWNSTREAM_HEAD_TEMPERATURE", n),
              series_of(h.what[0] == 'u' ? "UPSTREAM_HEAD_TEMPERATURE" : "DOWNSTREAM_HEAD_TEMPERATURE", n));
    h.temperature_unit(b) = te->unit();
    h.temperature_prev_jday(b) = te->read(v);
    store_temperature(v);
    // Stays null unless a concentration record is read, and so tells the second round of reads
    // below whether there is a file to go on with.
    File* co = nullptr;
    if (s.run.CONSTITUENT_COMPUTATION_ON) {
        const std::string name = h.concentration_name(b).trimmed();
        const std::string what = std::string(h.what) + " concentration file" + of;
        const NamedBy named_by{h.what[0] == 'u' ? "UPSTREAM_HEAD_CONCENTRATION_FILE" : "DOWNSTREAM_HEAD_CONCENTRATION_FILE",
                               b};
        if (groups > 0) {
            const char* quantity = h.what[0] == 'u' ? "UPSTREAM_HEAD_CONCENTRATION" : "DOWNSTREAM_HEAD_CONCENTRATION";
            // One reading yields groups times n values in a single run, a full profile for each
            // constituent in turn. With 3 constituents and 11 layers that is 33 values, which
            // store_head_concentration takes apart.
            h.concentration_files[bi] =
                open(named_by, name, what, {n, true, groups}, layer_names(quantity, n), series_of(quantity, n));
            co = &h.concentration_files[bi];
            h.concentration_unit(b) = (*co)->unit();
            h.concentration_prev_jday(b) = (*co)->read(v);
            store_concentration(v);
        } else {
            // Only the age constituent is active: the file carries no column.
            // It must exist, but is neither read nor advanced.
            RecordFile header = open_records(named_by, name, what);
            // Skipping the three header lines makes the file prove that it can be read this far.
            // The slot in concentration_files stays null, so later calls find no reader, but a
            // unit number is used up as for an opened series.
            header.skip(3);
            h.concentration_unit(b) = next_unit_++;
        }
    }

    // Done before the second reads replace the next values. The copies run over the full column,
    // so layers that the file does not cover begin with equal current, previous and next values,
    // and interpolation then leaves them as they are.
    h.elevation(b) = h.elevation_prev(b) = h.elevation_next(b);
    for (Integer k = 1; k <= d.NLAYERS; ++k) h.temperature(k, b) = h.temperature_prev(k, b) = h.temperature_next(k, b);
    for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc)
        for (Integer k = 1; k <= d.NLAYERS; ++k)
            h.concentration(k, jc, b) = h.concentration_prev(k, jc, b) = h.concentration_next(k, jc, b);

    h.elevation_next_jday(b) = el->read(v);
    h.elevation_next(b) = v[0];
    h.temperature_next_jday(b) = te->read(v);
    store_temperature(v);
    // A null pointer means that no first record was read, so there is none to follow it; the next
    // values then stay equal to the previous ones.
    if (co) {
        h.concentration_next_jday(b) = (*co)->read(v);
        store_concentration(v);
    }
}

// A meteorology record: air and dew-point temperature, wind speed and
// direction, cloud cover and, where the file carries it, the short wave, of
// which 94 per cent is kept: the share that enters the water.
void BoundaryData::store_meteorology(const ModelState& s, Integer w, const Real* r) {
    // The subscripts follow the column order of the file, which is also the order of c.stored in
    // build_channels. That list does this work for the later records, so both must be changed
    // together.
    TAIR_NEXT(w) = r[0];
    TDEW_NEXT(w) = r[1];
    WIND_NEXT(w) = r[2];
    PHI_NEXT(w) = r[3];
    CLOUD_NEXT(w) = r[4];
    // The test is needed because r[5] lies outside a five-value record. A reading of 500 is stored
    // as 470. The same factor stands in ADVANCE_INPUT_RECORDS for later records, and a change to
    // just one would make the short wave jump after the start.
    if (s.wb.SHORT_WAVE_FROM_FILE(w)) SRON_NEXT(w) = r[5] * 0.94;
}

// The next meteorology record becomes the current and the previous one.
void BoundaryData::move_meteorology(ModelState& s, Integer w) {
    // The right-hand assignment runs first, so one statement fills both the previous and the
    // current value from the next. Calling this after the second read would lose the first record.
    s.wb.TDEW(w) = TDEW_PREV(w) = TDEW_NEXT(w);
    s.wb.WIND(w) = WIND_PREV(w) = WIND_NEXT(w);
    s.wb.PHI(w) = PHI_PREV(w) = PHI_NEXT(w);
    s.wb.TAIR(w) = TAIR_PREV(w) = TAIR_NEXT(w);
    s.wb.CLOUD(w) = CLOUD_PREV(w) = CLOUD_NEXT(w);
    if (s.wb.SHORT_WAVE_FROM_FILE(w)) s.wb.SRON(w) = SRON_PREV(w) = SRON_NEXT(w);
}

// A head profile record: layers 2 to the head segment's bottom layer at set-up.
void BoundaryData::store_head_temperature(const Head& h, Integer b, const Real* r) {
    // Value 0 belongs to layer 2, since layer 1 is not part of the profile. With 11 values the
    // last goes to layer 12, and deeper layers are not touched.
    const int n = h.profile_values[static_cast<std::size_t>(b)];
    for (int k = 0; k < n; ++k) h.temperature_next(k + 2, b) = r[k];
}

// A group of head profile records, one per constituent that the file carries.
void BoundaryData::store_head_concentration(const Head& h, Integer b, const Real* r) {
    // The profiles lie one after another, so value k of group g stands at g * n + k. With n = 11,
    // the third value of the second constituent is r[13] and goes to layer 4. g is a position in
    // head_constituents_, which gives the constituent's number.
    const int n = h.profile_values[static_cast<std::size_t>(b)];
    for (std::size_t g = 0; g < head_constituents_.size(); ++g)
        for (int k = 0; k < n; ++k)
            h.concentration_next(k + 2, head_constituents_[g], b) = r[static_cast<int>(g) * n + k];
}

// Writes the next values straight into the gates, so it must be called while they still hold the
// record that has fallen due, before a further read. For the one type whose value is a sill
// elevation, the opening and both exponents are set to 1; for the others just the opening changes.
void BoundaryData::apply_gate_values(ModelState& s) {
    for (Integer g = 1; g <= s.dims.NGATES; ++g) {
        if (s.struc.GATE_TYPE(g) == "     ZGT") {
            s.struc.GATE_SILL_ELEVATION(g) = GATE_VALUE_NEXT(g);
            s.struc.GATE_OPENING(g) = 1.0;
            s.struc.GATE_FREE_OPENING_EXPONENT(g) = 1.0;
            s.struc.GATE_SUBMERGED_OPENING_EXPONENT(g) = 1.0;
        } else {
            s.struc.GATE_OPENING(g) = GATE_VALUE_NEXT(g);
        }
    }
}

// ---------------------------------------------------------------------------
// Reading forward.

void BoundaryData::ADVANCE_INPUT_RECORDS(ModelState& s, Real& next_input_jday) {
    // The plain form: records count as due up to the model's present day.
    ADVANCE_INPUT_RECORDS(s, next_input_jday, s.run.JDAY);
}

// Brings each channel forward to due_day and returns in next_input_jday the earliest day on which
// a new record falls due, or NO_INPUT_DAY if there is none. Afterwards the current values are
// those of the latest due record; INTERPOLATE_INPUT_VALUES then blends them where that is switched
// on.
void BoundaryData::ADVANCE_INPUT_RECORDS(ModelState& s, Real& next_input_jday, Real due_day) {
    if (!started_) throw std::logic_error("ADVANCE_INPUT_RECORDS is called before TIME_VARYING_DATA");
    // A due day before the present day is raised to it, so a caller can read ahead but cannot hold
    // records back.
    const Real jday = std::max(due_day, s.run.JDAY);
    Real next_day = NO_INPUT_DAY;
    for (Channel& c : channels_) {
        // A head whose only active constituent is age has a channel without a file. Skipping it
        // here also keeps its day out of the search for the next input.
        if (!c.file) continue;
        bool advanced = false;
        // Every record that is due: its values become the current and the
        // previous ones, and the record after it is read as the next.
        while (jday >= *c.next_day) {
            // With records on days 12, 14 and 18 and 12 as the next day, day 15 moves 12 and reads
            // 14, then moves 14 and reads 18, and stops with 14 and 18 as the pair. The loop ends
            // only when read returns a day later than jday.
            if (c.prev_day) *c.prev_day = *c.next_day;
            // The moved and stored lists may differ in length: a head moves more layers than its
            // file holds, and the gates move nothing. Moving must come before the read, which
            // overwrites the next values.
            for (const Moved& m : c.moved) {
                *m.current = *m.next;
                if (m.prev) *m.prev = *m.next;
            }
            // Gates have no moved list; their next values go to the model through this call, and
            // it has to be made before the read below replaces them.
            if (c.gates) apply_gate_values(s);
            const Real* v = nullptr;
            *c.next_day = c.file->read(v);
            // Value k of the record belongs to entry k of the list, so the order of c.stored is
            // the column order of the file. The factor 0.94 applies to the entry marked as short
            // wave, as in store_meteorology.
            for (std::size_t k = 0; k < c.stored.size(); ++k)
                *c.stored[k].next = c.stored[k].short_wave ? v[k] * 0.94 : v[k];
            advanced = true;
        }
        // The wind-sheltering values are moved and stored segment by segment.
        if (advanced && c.wind_sheltering) s.run.ISEGMENT = s.dims.NSEGMENTS + 1;
        // The day is read after the loop, so it belongs to a record still to come. Channels
        // without the counts flag are read forward like the rest but do not bring the returned day
        // closer.
        if (c.counts) next_day = std::min(next_day, *c.next_day);
    }
    // After the moves, because a record that has just become current would otherwise bring back a
    // flow that is switched off.
    apply_switches(s);
    next_input_jday = next_day;
}

// The channels, in the order in which the files are read forward: the wind
// sheltering; the meteorology and light extinction of each waterbody; the
// withdrawals; the inflow, temperature and concentrations of each
// tributary; for each branch of each waterbody its inflow, outflow,
// distributed-tributary, precipitation and external-head files; the gates.
void BoundaryData::build_channels(ModelState& s) {
    // Each channel names a file, its two days, the values to move and the places to store a
    // record. Entries are pointers, so the later loops work on live model data without knowing
    // which quantity it is. A null day, previous value or switch tells those loops to leave that
    // part out.
    const Dimensions& d = s.dims;
    channels_.clear();
    // Gives the channel a plain pointer. The reader still belongs to its slot, so a slot must not
    // be emptied or refilled while the channels are in use.
    auto file = [](const File& f) { return f.get(); };

    if (wind_sheltering_file_) {
        Channel c{file(wind_sheltering_file_), &WIND_SHELTERING_NEXT_JDAY, nullptr};
        for (Integer i = 1; i <= d.NSEGMENTS; ++i) {
            // The null in the middle says that there is no previous value.
            // INTERPOLATE_INPUT_VALUES passes over such an entry, so the coefficient keeps its
            // value until the next record is due.
            c.moved.push_back({&s.seg.WIND_SHELTERING(i), nullptr, &WIND_SHELTERING_NEXT(i)});
            c.stored.push_back({&WIND_SHELTERING_NEXT(i)});
        }
        // Makes ADVANCE_INPUT_RECORDS leave the segment counter one past the last segment after a
        // record is taken, where the start-up loops over the segments leave it too.
        c.wind_sheltering = true;
        channels_.push_back(std::move(c));
    }
    for (Integer w = 1; w <= d.NWATERBODIES; ++w) {
        const std::size_t wi = static_cast<std::size_t>(w - 1);
        if (const File& met = meteorology_files_[wi]) {
            Channel c{file(met), &METEOROLOGY_NEXT_JDAY(w), &METEOROLOGY_PREV_JDAY(w)};
            // The order of this list does not matter, as each entry carries its own addresses. The
            // last flag on PHI marks it as a direction, which has to be interpolated around the
            // circle and not along a straight line.
            c.moved = {{&s.wb.TDEW(w), &TDEW_PREV(w), &TDEW_NEXT(w)},
                       {&s.wb.WIND(w), &WIND_PREV(w), &WIND_NEXT(w)},
                       {&s.wb.PHI(w), &PHI_PREV(w), &PHI_NEXT(w), nullptr, true},
                       {&s.wb.TAIR(w), &TAIR_PREV(w), &TAIR_NEXT(w)},
                       {&s.wb.CLOUD(w), &CLOUD_PREV(w), &CLOUD_NEXT(w)}};
            // Here the order is that of the columns in the file. Exchanging the first two entries
            // would put the dew point into the air temperature without any error.
            c.stored = {{&TAIR_NEXT(w)}, {&TDEW_NEXT(w)}, {&WIND_NEXT(w)}, {&PHI_NEXT(w)}, {&CLOUD_NEXT(w)}};
            if (s.wb.SHORT_WAVE_FROM_FILE(w)) {
                c.moved.push_back({&s.wb.SRON(w), &SRON_PREV(w), &SRON_NEXT(w)});
                // The second member asks for the 0.94 share on storing. The entry must come sixth,
                // because the short wave is the sixth column.
                c.stored.push_back({&SRON_NEXT(w), true});
            }
            // The address of the switch is kept, not its state, so a change made during the run
            // takes effect at the next interpolation.
            c.interpolation = &s.wb.METEOROLOGY_INTERPOLATION_ON(w);
            channels_.push_back(std::move(c));
        }
        if (const File& ext = extinction_files_[wi]) {
            Channel c{file(ext), &WATER_EXTINCTION_NEXT_JDAY(w), &WATER_EXTINCTION_PREV_JDAY(w)};
            c.moved = {{&s.wbset.WATER_EXTINCTION(w), &WATER_EXTINCTION_PREV(w), &WATER_EXTINCTION_NEXT(w)}};
            c.stored = {{&WATER_EXTINCTION_NEXT(w)}};
            c.interpolation = &s.wb.EXTINCTION_INTERPOLATION_ON(w);
            channels_.push_back(std::move(c));
        }
    }
    if (qwd_file_) {
        Channel c{file(qwd_file_), &QWD_NEXT_JDAY, &QWD_PREV_JDAY};
        for (Integer j = 1; j <= d.NWITHDRAWALS; ++j) {
            // Withdrawals are switched one by one, so the switch sits on the value and the
            // channel's own is left null. One column of the file can then be interpolated while
            // its neighbour steps.
            c.moved.push_back({&s.rel.QWD(j), &QWD_PREV(j), &QWD_NEXT(j), &s.rel.WITHDRAWAL_INTERPOLATION_ON(j)});
            c.stored.push_back({&QWD_NEXT(j)});
        }
        channels_.push_back(std::move(c));
    }
    // A concentration file moves and stores the constituents of its own list.
    auto listed = [](Channel& c, const Array2<Integer>& list, Integer column, Integer count, Array2<Real>& current,
                     Array2<Real>* prev, Array2<Real>& next) {
        // The moved and stored entries are added together, in list order, which makes entry k of
        // the stored list match column k of the file. Without a previous array the values step.
        for (Integer k = 1; k <= count; ++k) {
            const Integer jc = list(k, column);
            c.moved.push_back({&current(jc, column), prev ? &(*prev)(jc, column) : nullptr, &next(jc, column)});
            c.stored.push_back({&next(jc, column)});
        }
    };
    for (Integer t = 1; t <= d.NTRIBUTARIES; ++t) {
        const std::size_t ti = static_cast<std::size_t>(t - 1);
        // One switch per tributary, shared by its flow, temperature and concentration, although
        // each of the three files keeps its own pair of days.
        const Logical* on = &s.rel.TRIBUTARY_INTERPOLATION_ON(t);
        if (const File& f = qtr_files_[ti]) {
            Channel c{file(f), &QTR_NEXT_JDAY(t), &QTR_PREV_JDAY(t)};
            c.moved = {{&s.rel.QTR(t), &QTR_PREV(t), &QTR_NEXT(t)}};
            c.stored = {{&QTR_NEXT(t)}};
            c.interpolation = on;
            channels_.push_back(std::move(c));
        }
        if (const File& f = ttr_files_[ti]) {
            Channel c{file(f), &TTR_NEXT_JDAY(t), &TTR_PREV_JDAY(t)};
            c.moved = {{&s.rel.TTR(t), &TTR_PREV(t), &TTR_NEXT(t)}};
            c.stored = {{&TTR_NEXT(t)}};
            c.interpolation = on;
            channels_.push_back(std::move(c));
        }
        if (const File& f = ctr_files_[ti]) {
            Channel c{file(f), &CTR_NEXT_JDAY(t), &CTR_PREV_JDAY(t)};
            listed(c, s.rel.TRIBUTARY_CONSTITUENT_LIST, t, s.rel.NTRIBUTARY_CONSTITUENTS(t), s.rel.CTR, &CTR_PREV,
                   CTR_NEXT);
            c.interpolation = on;
            channels_.push_back(std::move(c));
        }
    }
    for (Integer w = 1; w <= d.NWATERBODIES; ++w) {
        for (Integer b = s.wbset.WATERBODY_FIRST_BRANCH(w); b <= s.wbset.WATERBODY_LAST_BRANCH(w); ++b) {
            const std::size_t bi = static_cast<std::size_t>(b - 1);
            auto& br = s.branch;
            // An inflow fed by another branch left this slot empty at the start, so no channel is
            // made for it and its values are not touched here.
            if (const File& f = qin_files_[bi]) {
                Channel c{file(f), &QIN_NEXT_JDAY(b), &QIN_PREV_JDAY(b)};
                // The current value is the one read from the file, not QIN itself, which the
                // reading and interpolating loops leave alone. The temperature and concentration
                // channels below do the same.
                c.moved = {{&br.QIN_FILE_VALUE(b), &QIN_FILE_VALUE_PREV(b), &QIN_FILE_VALUE_NEXT(b)}};
                c.stored = {{&QIN_FILE_VALUE_NEXT(b)}};
                c.interpolation = &br.INFLOW_INTERPOLATION_ON(b);
                channels_.push_back(std::move(c));
            }
            if (const File& f = tin_files_[bi]) {
                Channel c{file(f), &TIN_NEXT_JDAY(b), &TIN_PREV_JDAY(b)};
                c.moved = {{&br.TIN_FILE_VALUE(b), &TIN_FILE_VALUE_PREV(b), &TIN_FILE_VALUE_NEXT(b)}};
                c.stored = {{&TIN_FILE_VALUE_NEXT(b)}};
                c.interpolation = &br.INFLOW_INTERPOLATION_ON(b);
                channels_.push_back(std::move(c));
            }
            if (const File& f = cin_files_[bi]) {
                Channel c{file(f), &CIN_NEXT_JDAY(b), &CIN_PREV_JDAY(b)};
                listed(c, s.param.INFLOW_CONSTITUENT_LIST, b, br.NINFLOW_CONSTITUENTS(b), br.CIN_FILE_VALUE,
                       &CIN_FILE_VALUE_PREV, CIN_FILE_VALUE_NEXT);
                c.interpolation = &br.INFLOW_INTERPOLATION_ON(b);
                channels_.push_back(std::move(c));
            }
            if (const File& f = qstr_files_[bi]) {
                Channel c{file(f), &QSTR_NEXT_JDAY(b), &QSTR_PREV_JDAY(b)};
                // Runs over the outlets this branch has, the same count as the columns opened at
                // the start. Each outlet brings its own interpolation switch, so the channel has
                // none.
                for (Integer j = 1; j <= s.rel.OUTLET_COUNT(b); ++j) {
                    c.moved.push_back(
                        {&s.rel.QSTR(j, b), &QSTR_PREV(j, b), &QSTR_NEXT(j, b), &s.rel.STRUCTURE_INTERPOLATION_ON(j, b)});
                    c.stored.push_back({&QSTR_NEXT(j, b)});
                }
                channels_.push_back(std::move(c));
            }
            if (const File& f = qdtr_files_[bi]) {
                Channel c{file(f), &QDTR_NEXT_JDAY(b), &QDTR_PREV_JDAY(b)};
                c.moved = {{&br.QDTR(b), &QDTR_PREV(b), &QDTR_NEXT(b)}};
                c.stored = {{&QDTR_NEXT(b)}};
                // The three distributed-tributary files of a branch obey this one switch, as the
                // files of a tributary do theirs.
                c.interpolation = &br.DISTRIBUTED_TRIBUTARY_INTERPOLATION_ON(b);
                channels_.push_back(std::move(c));
            }
            if (const File& f = tdtr_files_[bi]) {
                Channel c{file(f), &TDTR_NEXT_JDAY(b), &TDTR_PREV_JDAY(b)};
                c.moved = {{&br.TDTR(b), &TDTR_PREV(b), &TDTR_NEXT(b)}};
                c.stored = {{&TDTR_NEXT(b)}};
                c.interpolation = &br.DISTRIBUTED_TRIBUTARY_INTERPOLATION_ON(b);
                channels_.push_back(std::move(c));
            }
            if (const File& f = cdt_files_[bi]) {
                Channel c{file(f), &CDT_NEXT_JDAY(b), &CDT_PREV_JDAY(b)};
                listed(c, s.param.DISTRIBUTED_TRIBUTARY_CONSTITUENT_LIST, b, br.NDISTRIBUTED_TRIBUTARY_CONSTITUENTS(b),
                       br.CDT, &CDT_PREV, CDT_NEXT);
                c.interpolation = &br.DISTRIBUTED_TRIBUTARY_INTERPOLATION_ON(b);
                channels_.push_back(std::move(c));
            }
            // Precipitation always steps: no previous values.
            if (const File& f = precipitation_files_[bi]) {
                // The previous day is recorded when a record moves, but the null previous value
                // keeps the rate out of the interpolation.
                Channel c{file(f), &PRECIPITATION_RATE_NEXT_JDAY(b), &PRECIPITATION_RATE_PREV_JDAY(b)};
                c.moved = {{&br.PRECIPITATION_RATE(b), nullptr, &PRECIPITATION_RATE_NEXT(b)}};
                c.stored = {{&PRECIPITATION_RATE_NEXT(b)}};
                channels_.push_back(std::move(c));
            }
            if (const File& f = precipitation_temperature_files_[bi]) {
                Channel c{file(f), &PRECIPITATION_TEMPERATURE_NEXT_JDAY(b), &PRECIPITATION_TEMPERATURE_PREV_JDAY(b)};
                c.moved = {{&br.PRECIPITATION_TEMPERATURE(b), nullptr, &PRECIPITATION_TEMPERATURE_NEXT(b)}};
                c.stored = {{&PRECIPITATION_TEMPERATURE_NEXT(b)}};
                channels_.push_back(std::move(c));
            }
            if (const File& f = precipitation_concentration_files_[bi]) {
                Channel c{file(f), &PRECIPITATION_CONCENTRATION_NEXT_JDAY(b), &PRECIPITATION_CONCENTRATION_PREV_JDAY(b)};
                listed(c, s.param.PRECIPITATION_CONSTITUENT_LIST, b, br.NPRECIPITATION_CONSTITUENTS(b),
                       br.PRECIPITATION_CONCENTRATION, nullptr, PRECIPITATION_CONCENTRATION_NEXT);
                channels_.push_back(std::move(c));
            }
            // The view is built afresh and leads to the same arrays that read_head_start filled.
            // The channel keeps addresses of the array elements, not of the view, which is gone
            // after the call.
            if (br.UPSTREAM_EXTERNAL_HEAD(b)) build_head_channels(s, upstream_head(s), b);
            if (br.DOWNSTREAM_EXTERNAL_HEAD(b)) build_head_channels(s, downstream_head(s), b);
        }
    }
    if (gate_file_) {
        Channel c{file(gate_file_), &GATE_VALUE_NEXT_JDAY, nullptr};
        // Column g is gate g. There is nothing to move: where a value ends up depends on the
        // gate's type, which apply_gate_values looks up when the gates flag is set.
        for (Integer g = 1; g <= d.NGATES; ++g) c.stored.push_back({&GATE_VALUE_NEXT(g)});
        c.gates = true;
        channels_.push_back(std::move(c));
    }
}

// An external head's elevation, temperature profile and concentration
// profiles: layers 2 to NLAYERS - 1 are moved and interpolated, layers 2 to
// the head segment's bottom layer read.
void BoundaryData::build_head_channels(ModelState& s, const Head& h, Integer b) {
    const Dimensions& d = s.dims;
    const std::size_t bi = static_cast<std::size_t>(b - 1);
    // The length fixed by read_head_start, which must have run for this branch; before that it is
    // 0 and no layer would be stored.
    const int n = h.profile_values[static_cast<std::size_t>(b)];
    const Logical* on = &s.branch.HEAD_INTERPOLATION_ON(b);
    if (const File& f = h.elevation_files[bi]) {
        Channel c{f.get(), &h.elevation_next_jday(b), &h.elevation_prev_jday(b)};
        c.moved = {{&h.elevation(b), &h.elevation_prev(b), &h.elevation_next(b)}};
        c.stored = {{&h.elevation_next(b)}};
        c.interpolation = on;
        channels_.push_back(std::move(c));
    }
    if (const File& f = h.temperature_files[bi]) {
        Channel c{f.get(), &h.temperature_next_jday(b), &h.temperature_prev_jday(b)};
        // With 20 layers and a bottom layer of 12, layers 2 to 19 are moved while the record fills
        // just 2 to 12. Layers 13 to 19 go on repeating the values they started with.
        for (Integer k = 2; k <= d.NLAYERS - 1; ++k)
            c.moved.push_back({&h.temperature(k, b), &h.temperature_prev(k, b), &h.temperature_next(k, b)});
        for (int k = 0; k < n; ++k) c.stored.push_back({&h.temperature_next(k + 2, b)});
        c.interpolation = on;
        channels_.push_back(std::move(c));
    }
    if (s.run.CONSTITUENT_COMPUTATION_ON) {
        // With only the age constituent active the file carries no column:
        // nothing is read, and the profiles keep their values.
        Channel c{h.concentration_files[bi].get(), &h.concentration_next_jday(b), &h.concentration_prev_jday(b)};
        // Takes in the age constituent as well, although no column is read for it. Its previous
        // and next values have been equal since the start, so moving or blending them changes
        // nothing.
        for (Integer a = 1; a <= s.param.NACTIVE_CONSTITUENTS; ++a) {
            const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(a);
            for (Integer k = 2; k <= d.NLAYERS - 1; ++k)
                c.moved.push_back(
                    {&h.concentration(k, jc, b), &h.concentration_prev(k, jc, b), &h.concentration_next(k, jc, b)});
        }
        // Constituent outside, layer inside: the stored entries then follow the same g * n + k
        // order in which store_head_concentration reads the first two records.
        for (const Integer jc : head_constituents_)
            for (int k = 0; k < n; ++k) c.stored.push_back({&h.concentration_next(k + 2, jc, b)});
        c.interpolation = on;
        channels_.push_back(std::move(c));
    }
}

// Sets switched-off quantities to zero after each advance. The previous and next values are
// cleared along with the current one, because INTERPOLATE_INPUT_VALUES does not look at these
// switches and would otherwise blend the flow back in.
void BoundaryData::apply_switches(ModelState& s) {
    const Dimensions& d = s.dims;
    RunScalars& run = s.run;
    for (run.IWATERBODY = 1; run.IWATERBODY <= d.NWATERBODIES; ++run.IWATERBODY) {
        const Integer w = run.IWATERBODY;
        for (run.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(w); run.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(w);
             ++run.IBRANCH) {
            const Integer b = run.IBRANCH;
            // Flows alone are cleared. The temperatures and concentrations that belong to them
            // keep following their files.
            if (s.wb.INFLOW_OFF(w)) {
                s.branch.QIN(b) = s.branch.QIN_FILE_VALUE(b) = QIN_FILE_VALUE_PREV(b) = QIN_FILE_VALUE_NEXT(b) = 0.0;
                s.branch.QDTR(b) = QDTR_PREV(b) = QDTR_NEXT(b) = 0.0;
                s.branch.PRECIPITATION_RATE(b) = PRECIPITATION_RATE_NEXT(b) = 0.0;
            }
            if (s.wb.OUTFLOW_OFF(w)) {
                // Covers the full height of the record arrays, with the same guard on the model's
                // array as at the start, in case that one has fewer rows.
                for (Integer j = 1; j <= QSTR_NEXT.extent(1); ++j) {
                    QSTR_PREV(j, b) = QSTR_NEXT(j, b) = 0.0;
                    if (j <= s.rel.QSTR.extent(1)) s.rel.QSTR(j, b) = 0.0;
                }
            }
        }
    }
    for (Integer w = 1; w <= d.NWATERBODIES; ++w)
        if (s.wb.WIND_OFF(w)) s.wb.WIND(w) = WIND_PREV(w) = WIND_NEXT(w) = 0.0;
    // Short wave that does not come from a file is left alone here, even with the heat exchange
    // off.
    for (Integer w = 1; w <= d.NWATERBODIES; ++w)
        if (s.wb.SHORT_WAVE_FROM_FILE(w) && s.wb.HEAT_EXCHANGE_OFF(w)) s.wb.SRON(w) = SRON_PREV(w) = SRON_NEXT(w) = 0.0;

    // Tributaries and withdrawals lying in a waterbody whose inflow is off.
    auto inflow_off_at = [&](Integer segment) {
        // A segment number outside the grid belongs to no waterbody, so nothing is switched off
        // for it. The test also keeps the lookup below within its table.
        if (segment < 1 || segment > d.NSEGMENTS) return false;
        const Integer w = segment_waterbody_[static_cast<std::size_t>(segment)];
        return w >= 1 && static_cast<bool>(s.wb.INFLOW_OFF(w));
    };
    // The model's array may be longer than the number of tributaries read from files. Its further
    // entries are cleared as well, but they have no record pair, hence the test before the
    // previous and next values are touched.
    for (Integer t = 1; t <= s.rel.QTR.extent(1); ++t) {
        if (!inflow_off_at(s.rel.ITR(t))) continue;
        s.rel.QTR(t) = 0.0;
        if (t <= d.NTRIBUTARIES) QTR_PREV(t) = QTR_NEXT(t) = 0.0;
    }
    // The same for withdrawals. It is the inflow switch of the waterbody that stops them, not the
    // outflow switch, which acts on the outlet structures above.
    for (Integer j = 1; j <= s.rel.QWD.extent(1); ++j) {
        if (!inflow_off_at(s.rel.IWD(j))) continue;
        s.rel.QWD(j) = 0.0;
        if (j <= d.NWITHDRAWALS) QWD_PREV(j) = QWD_NEXT(j) = 0.0;
    }
}

// ---------------------------------------------------------------------------
// Interpolation.

void BoundaryData::INTERPOLATE_INPUT_VALUES(ModelState& s) {
    // Expects ADVANCE_INPUT_RECORDS to have run for the present day, so that the day lies between
    // the two records. Outside that span the weight is held at 0 or 1 and the nearer record's
    // value is used.
    if (!started_) throw std::logic_error("INTERPOLATE_INPUT_VALUES is called before TIME_VARYING_DATA");
    const Real jday = s.run.JDAY;
    using boundary::PI;
    for (const Channel& c : channels_) {
        // A channel whose switch is off keeps the values that the last advance gave it. A null
        // switch does not stop the channel here; the decision is then left to each value.
        if (c.interpolation && !*c.interpolation) continue;
        // The 0.0 stands in for a missing previous day. It affects no result, since the channels
        // without one, wind sheltering and gates, have no value with a previous copy.
        const Real r = weight(jday, *c.next_day, c.prev_day ? *c.prev_day : 0.0);
        for (const Moved& m : c.moved) {
            // Two grounds for leaving a value as it is: it has no previous copy, or neither the
            // channel nor the value has a switch that is on. Precipitation meets both, and a
            // withdrawal with its switch off meets the second.
            if (!m.prev || (!c.interpolation && !(m.on && *m.on))) continue;
            // From 6.1 to 0.2 radians the difference is 5.9, more than PI, so 0.2 becomes 6.483.
            // Halfway gives about 6.29, just past north, where a plain mean would give 3.15,
            // almost the opposite direction. The result is not brought back below a full turn.
            if (m.direction) {
                // The wind turns through the smaller angle: across north the
                // smaller direction is taken a full turn on.
                Real prev = *m.prev, next = *m.next;
                if (std::fabs(prev - next) > PI) {
                    if (prev < next) prev += PI + PI;
                    else next += PI + PI;
                }
                *m.current = interpolate(r, prev, next);
            } else {
                *m.current = interpolate(r, *m.prev, *m.next);
            }
        }
    }
    // The waterbody and branch counters, left one past the last as the
    // loops over them leave them.
    for (s.run.IWATERBODY = 1; s.run.IWATERBODY <= s.dims.NWATERBODIES; ++s.run.IWATERBODY) {
    }
    for (s.run.IBRANCH = 1; s.run.IBRANCH <= s.dims.NBRANCHES; ++s.run.IBRANCH) {
    }
}

}  // namespace hs

#include "setup/clock_schedules.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.hpp"
#include "setup/setup_common.hpp"

namespace hs {

const std::array<const char*, 73> KINETIC_FLUX_LABEL_TEXTS = {
    "TISS settling in - source, kg/day",  // 1
    "TISS settling out - sink, kg/day",  // 2
    "PO4 algal respiration - source, kg/day",  // 3
    "PO4 algal growth - sink, kg/day",  // 4
    "PO4 algal net- source/sink, kg/day",  // 5
    "PO4 epiphyton respiration - source, kg/day",  // 6
    "PO4 epiphyton growth - sink, kg/day",  // 7
    "PO4 epiphyton net- source/sink, kg/day",  // 8
    "PO4 POM decay - source, kg/day",  // 9
    "PO4 DOM decay - source, kg/day",  // 10
    "PO4 OM decay - source, kg/day",  // 11
    "PO4 sediment decay - source, kg/day",  // 12
    "PO4 SOD release - source, kg/day",  // 13
    "PO4 net settling  - source/sink, kg/day",  // 14
    "NH4 nitrification - sink, kg/day",  // 15
    "NH4 algal respiration - source, kg/day",  // 16
    "NH4 algal growth - sink, kg/day",  // 17
    "NH4 algal net - source/sink, kg/day",  // 18
    "NH4 epiphyton respiration - source, kg/day",  // 19
    "NH4 epiphyton growth - sink, kg/day",  // 20
    "NH4 epiphyton net - source/sink, kg/day",  // 21
    "NH4 POM decay - source, kg/day",  // 22
    "NH4 DOM decay  - source, kg/day",  // 23
    "NH4 OM decay - source, kg/day",  // 24
    "NH4 sediment decay - source, kg/day",  // 25
    "NH4 SOD release - source, kg/day",  // 26
    "NO3 denitrification - sink, kg/day",  // 27
    "NO3 algal growth - sink, kg/day",  // 28
    "NO3 epiphyton growth - sink, kg/day",  // 29
    "NO3 sediment uptake - sink, kg/day",  // 30
    "DSi algal growth - sink, kg/day",  // 31
    "DSi epiphyton growth - sink, kg/day",  // 32
    "DSi PBSi decay - source, kg/day",  // 33
    "DSi sediment decay - source, kg/day",  // 34
    "DSi SOD release  - source, kg/day",  // 35
    "DSi net settling - source/sink, kg/day",  // 36
    "PBSi algal mortality  - source, kg/day",  // 37
    "PBSi net settling - source/sink, kg/day",  // 38
    "PBSi decay - sink, kg/day",  // 39
    "Fe net settling - source/sink, kg/day",  // 40
    "Fe sediment release - source, kg/day",  // 41
    "LDOM decay - sink, kg/day",  // 42
    "LDOM decay to RDOM - sink, kg/day",  // 43
    "RDOM decay - sink, kg/day",  // 44
    "LDOM algal mortality - source, kg/day",  // 45
    "LDOM epiphyton mortality - source, kg/day",  // 46
    "LPOM decay - sink, kg/day",  // 47
    "LPOM decay to RPOM - sink, kg/day",  // 48
    "RPOM decay - sink, kg/day",  // 49
    "LPOM algal production - source, kg/day",  // 50
    "LPOM epiphyton production - source, kg/day",  // 51
    "LPOM net settling - source/sink, kg/day",  // 52
    "RPOM net settling - source/sink, kg/day",  // 53
    "CBOD decay - sink, kg/day",  // 54
    "DO algal production  - source, kg/day",  // 55
    "DO algal respiration - sink, kg/day",  // 56
    "DO epiphyton production  - source, kg/day",  // 57
    "DO epiphyton respiration - sink, kg/day",  // 58
    "DO POM decay - sink, kg/day",  // 59
    "DO DOM decay - sink, kg/day",  // 60
    "DO OM decay - sink, kg/day",  // 61
    "DO nitrification - sink, kg/day",  // 62
    "DO CBOD uptake - sink, kg/day",  // 63
    "DO rearation - source, kg/day",  // 64
    "DO sediment uptake - sink, kg/day",  // 65
    "DO SOD uptake - sink, kg/day",  // 66
    "TIC algal uptake - sink, kg/day",  // 67
    "TIC epiphyton uptake - sink, kg/day",  // 68
    "Sediment decay - sink, kg/day",  // 69
    "Sediment algal settling - sink, kg/day",  // 70
    "Sediment LPOM settling - source,kg/day",  // 71
    "Sediment net settling - source/sink, kg/day",  // 72
    "SOD decay - sink, kg/day",  // 73
};

void LABEL_KINETIC_FLUXES(ModelState& s) {
    for (Integer f = 1; f <= Dimensions::NFLUXES; ++f)
        s.out.KINETIC_FLUX_LABEL(f) = Text<45>(KINETIC_FLUX_LABEL_TEXTS[static_cast<std::size_t>(f - 1)]);
}

namespace {

constexpr Real SECONDS_PER_DAY = 86400.0;

template <class A>
void per_second(A& a) {
    for (Real& v : a) v /= SECONDS_PER_DAY;
}

}  // namespace

void CONVERT_DAILY_RATES(ModelState& s) {
    setup::check_grid_layout(s);
    auto& p = s.param;
    auto& w = s.wbset;

    per_second(p.ALGAL_MAX_EXCRETION_RATE);
    per_second(p.ALGAL_MAX_MORTALITY_RATE);
    per_second(p.ALGAL_MAX_RESPIRATION_RATE);
    per_second(p.ALGAL_MAX_GROWTH_RATE);
    per_second(p.ALGAL_SETTLING_VELOCITY);
    per_second(p.EPIPHYTON_MAX_EXCRETION_RATE);
    per_second(p.EPIPHYTON_MAX_MORTALITY_RATE);
    per_second(p.EPIPHYTON_MAX_RESPIRATION_RATE);
    per_second(p.EPIPHYTON_MAX_GROWTH_RATE);
    per_second(p.EPIPHYTON_BURIAL_COEFFICIENT);
    per_second(p.GENERIC_SETTLING_VELOCITY);
    per_second(p.GENERIC_ZERO_ORDER_DECAY);
    per_second(p.GENERIC_FIRST_ORDER_DECAY);
    per_second(p.SUSPENDED_SOLIDS_SETTLING_VELOCITY);
    per_second(w.FE_SETTLING_VELOCITY);
    per_second(w.PBSI_SETTLING_VELOCITY);
    per_second(w.POM_SETTLING_VELOCITY);
    per_second(w.SEDIMENT_DECAY_RATE);
    per_second(w.NITRIFICATION_RATE);
    per_second(w.DENITRIFICATION_RATE);
    per_second(w.NO3_SEDIMENT_UPTAKE_RATE);
    per_second(w.PBSI_DECAY_RATE);
    per_second(w.LDOM_TO_RDOM_RATE);
    per_second(w.LPOM_TO_RPOM_RATE);
    per_second(w.LDOM_DECAY_RATE);
    per_second(w.LPOM_DECAY_RATE);
    per_second(w.RDOM_DECAY_RATE);
    per_second(w.RPOM_DECAY_RATE);
    per_second(p.CBOD_DECAY_COEFFICIENT);

    // Sediment oxygen demand of the branch segments; the boundary segments
    // outside every branch keep the control file's value.
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        for (Integer jb = w.WATERBODY_FIRST_BRANCH(jw); jb <= w.WATERBODY_LAST_BRANCH(jw); ++jb)
            for (Integer i = s.branch.BRANCH_UPSTREAM_SEGMENT(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i)
                s.seg.SEDIMENT_OXYGEN_DEMAND(i) =
                    s.seg.SEDIMENT_OXYGEN_DEMAND(i) / SECONDS_PER_DAY * w.SEDIMENT_OXYGEN_DEMAND_FACTOR(jw);

    auto& b = s.branch;
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) {
        b.BRANCH_SLOPE_ANGLE(jb) = std::atan(b.BRANCH_SLOPE(jb));
        b.BRANCH_SLOPE_SINE(jb) = std::sin(b.BRANCH_SLOPE_ANGLE(jb));
        b.BRANCH_SLOPE_COSINE(jb) = std::cos(b.BRANCH_SLOPE_ANGLE(jb));
    }
}

namespace {

// Entries first..NLIST_ENTRIES_MAX of one list (column `col` of a
// per-waterbody list) set to `value` / raised to at least `value`.
template <class A>
void set_tail(A& list, Integer col, Integer first, Integer nmax, Real value) {
    for (Integer n = std::max<Integer>(first, 1); n <= nmax; ++n) list(n, col) = value;
}
void set_tail(Array1<Real>& list, Integer first, Integer nmax, Real value) {
    for (Integer n = std::max<Integer>(first, 1); n <= nmax; ++n) list(n) = value;
}
template <class A>
void raise_to(A& list, Integer col, Integer nmax, Real value) {
    for (Integer n = 1; n <= nmax; ++n)
        if (list(n, col) < value) list(n, col) = value;
}
void raise_to(Array1<Real>& list, Integer nmax, Real value) {
    for (Integer n = 1; n <= nmax; ++n)
        if (list(n) < value) list(n) = value;
}

}  // namespace

void START_CLOCK_AND_SCHEDULES(ModelState& s) {
    auto& r = s.run;
    auto& f = s.files;
    const Integer nmax = s.dims.NLIST_ENTRIES_MAX;
    const Integer nw = s.dims.NWATERBODIES;

    // The first timestep and the stable timestep come from the timestep list;
    // without an entry the run has no timestep at all.
    if (r.NDLT_DATES < 1 || r.NDLT_DATES > nmax)
        throw InputError(s.input_lines.control_file, s.input_lines.line("NDLT_DATES"), "TIMESTEP", "NDLT_DATES",
                         "the timestep control needs 1 to " + std::to_string(nmax) +
                             " entries (NLIST_ENTRIES_MAX), not " + std::to_string(r.NDLT_DATES));

    if (!r.RESTART_INPUT_ON) {
        r.JDAY = r.START_JDAY;
        r.DAY_OF_YEAR = static_cast<Integer>(std::trunc(r.START_JDAY));
        r.CLOCK_SECONDS = r.START_JDAY * SECONDS_PER_DAY;
        r.DLT = f.DLT_MAXIMUM(1);
        r.DLT_LAST_UNCUT = r.DLT;
        r.MINDLT = r.DLT;
        r.NIT = 0;
        r.NV = 0;

        r.DLT_DATE_INDEX = 1;
        r.RESTART_DATE_INDEX = 1;
        r.TIME_SERIES_DATE_INDEX = 1;
        for (Integer jw = 1; jw <= nw; ++jw) {
            f.SNAPSHOT_DATE_INDEX(jw) = 1;
            f.SCREEN_DATE_INDEX(jw) = 1;
            f.PROFILE_DATE_INDEX(jw) = 1;
            f.TABLE_DATE_INDEX(jw) = 1;
            f.CONTOUR_DATE_INDEX(jw) = 1;
            f.VECTOR_PLOT_DATE_INDEX(jw) = 1;
            f.FLUX_DATE_INDEX(jw) = 1;
        }
        r.WITHDRAWAL_OUTPUT_DATE_INDEX = 1;

        const Real start = r.START_JDAY;
        for (Integer jw = 1; jw <= nw && nmax >= 1; ++jw) {
            raise_to(f.SNAPSHOT_DATE, jw, nmax, start);
            raise_to(f.SCREEN_DATE, jw, nmax, start);
            raise_to(f.PROFILE_DATE, jw, nmax, start);
            raise_to(f.TABLE_DATE, jw, nmax, start);
            raise_to(f.CONTOUR_DATE, jw, nmax, start);
            raise_to(f.VECTOR_PLOT_DATE, jw, nmax, start);
            raise_to(f.FLUX_DATE, jw, nmax, start);
            f.SNAPSHOT_NEXT_JDAY(jw) = f.SNAPSHOT_DATE(1, jw);
            f.SCREEN_NEXT_JDAY(jw) = f.SCREEN_DATE(1, jw);
            f.PROFILE_NEXT_JDAY(jw) = f.PROFILE_DATE(1, jw);
            f.TABLE_NEXT_JDAY(jw) = f.TABLE_DATE(1, jw);
            f.CONTOUR_NEXT_JDAY(jw) = f.CONTOUR_DATE(1, jw);
            f.VECTOR_PLOT_NEXT_JDAY(jw) = f.VECTOR_PLOT_DATE(1, jw);
            f.FLUX_NEXT_JDAY(jw) = f.FLUX_DATE(1, jw);
        }
        // The timestep dates are not raised: they say which timestep limits
        // are in force, whatever day the run starts on.  The withdrawal
        // outputs are raised like every other output, so that a first date
        // before the start does not write a record at the first step and
        // another when the frequency comes round.
        raise_to(f.TIME_SERIES_DATE, nmax, start);
        raise_to(f.WITHDRAWAL_OUTPUT_DATE, nmax, start);
        raise_to(f.RESTART_DATE, nmax, start);
        r.TIME_SERIES_NEXT_JDAY = f.TIME_SERIES_DATE(1);
        r.WITHDRAWAL_OUTPUT_NEXT_JDAY = f.WITHDRAWAL_OUTPUT_DATE(1);
        r.RESTART_NEXT_JDAY = f.RESTART_DATE(1);
    } else if (r.WITHDRAWAL_OUTPUT_DATE_INDEX < 1) {
        // A restart file without the withdrawal-output schedule: it starts
        // from its first date, raised to the restart day.
        raise_to(f.WITHDRAWAL_OUTPUT_DATE, nmax, r.JDAY);
        r.WITHDRAWAL_OUTPUT_DATE_INDEX = 1;
        r.WITHDRAWAL_OUTPUT_NEXT_JDAY = f.WITHDRAWAL_OUTPUT_DATE(1);
    }

    // Past the last given date a schedule meets a day the run never reaches.
    const Real never = r.END_JDAY + 1.0;
    set_tail(f.TIME_SERIES_DATE, r.NTIME_SERIES_DATES + 1, nmax, never);
    set_tail(f.WITHDRAWAL_OUTPUT_DATE, r.NWITHDRAWAL_OUTPUT_DATES + 1, nmax, never);
    set_tail(f.RESTART_DATE, r.NRESTART_DATES + 1, nmax, never);
    set_tail(f.DLT_DATE, r.NDLT_DATES + 1, nmax, never);
    for (Integer jw = 1; jw <= nw; ++jw) {
        set_tail(f.SNAPSHOT_DATE, jw, f.SNAPSHOT_DATE_COUNT(jw) + 1, nmax, never);
        set_tail(f.PROFILE_DATE, jw, f.PROFILE_DATE_COUNT(jw) + 1, nmax, never);
        set_tail(f.TABLE_DATE, jw, f.TABLE_DATE_COUNT(jw) + 1, nmax, never);
        set_tail(f.VECTOR_PLOT_DATE, jw, f.VECTOR_PLOT_DATE_COUNT(jw) + 1, nmax, never);
        set_tail(f.CONTOUR_DATE, jw, f.CONTOUR_DATE_COUNT(jw) + 1, nmax, never);
        set_tail(f.SCREEN_DATE, jw, f.SCREEN_DATE_COUNT(jw) + 1, nmax, never);
        set_tail(f.FLUX_DATE, jw, f.FLUX_DATE_COUNT(jw) + 1, nmax, never);
    }

    // The next whole day follows from the day itself: after a restart
    // DAY_OF_YEAR is already folded into the calendar year.
    r.NEXT_WHOLE_JDAY = static_cast<Integer>(std::trunc(r.JDAY)) + 1;
    // The first loop head then finds the next input day reached and reads
    // every input file forward to the start time.
    r.NEXT_INPUT_JDAY = r.JDAY;

    const Integer k = r.DLT_DATE_INDEX;
    if (k < 1 || k > nmax || !(f.DLT_FRACTION(k) > 0.0))
        throw InputError(s.input_lines.control_file, s.input_lines.line("DLT_FRACTION", k), "TIMESTEP", "DLT_FRACTION",
                         "the timestep entry in force (" + std::to_string(k) +
                             ") needs a positive fraction of the stable timestep");
    // A restart continues from the stable timestep it saved.
    if (!r.RESTART_INPUT_ON) r.DLT_STABLE = f.DLT_MAXIMUM(k) / f.DLT_FRACTION(k);
}

namespace {

// One schedule of a continued run: index and next day as the restart file
// gave them, dates as the control file gives them.  An entry at or before the
// index whose date lies after the restart day is a date the saved schedule
// has passed and the continued run has not reached; the schedule resumes from
// the first such entry.  With the control file of the run that wrote the
// restart file there is none, and the saved schedule stands.
template <class Date>
void resume_schedule(const Date& date, Integer count, Integer& index, Real& next, Real jday) {
    const Integer last = std::min(index, count);
    for (Integer i = 1; i <= last; ++i)
        if (date(i) > jday) {
            index = i;
            next = date(i);
            return;
        }
}

}  // namespace

void RESUME_OUTPUT_SCHEDULES(ModelState& s) {
    auto& r = s.run;
    if (!r.RESTART_INPUT_ON) return;
    auto& f = s.files;
    const Real jday = r.JDAY;
    const Integer nmax = s.dims.NLIST_ENTRIES_MAX;
    auto run_wide = [&](const Array1<Real>& dates, Integer count, Integer& index, Real& next) {
        resume_schedule([&](Integer i) { return dates(i); }, std::min(count, nmax), index, next, jday);
    };
    run_wide(f.TIME_SERIES_DATE, r.NTIME_SERIES_DATES, r.TIME_SERIES_DATE_INDEX, r.TIME_SERIES_NEXT_JDAY);
    run_wide(f.WITHDRAWAL_OUTPUT_DATE, r.NWITHDRAWAL_OUTPUT_DATES, r.WITHDRAWAL_OUTPUT_DATE_INDEX,
             r.WITHDRAWAL_OUTPUT_NEXT_JDAY);
    run_wide(f.RESTART_DATE, r.NRESTART_DATES, r.RESTART_DATE_INDEX, r.RESTART_NEXT_JDAY);
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw) {
        auto per_waterbody = [&](const Array2<Real>& dates, const Array1<Integer>& count, Array1<Integer>& index,
                                 Array1<Real>& next) {
            resume_schedule([&](Integer i) { return dates(i, jw); }, std::min(count(jw), nmax), index(jw), next(jw),
                            jday);
        };
        per_waterbody(f.SNAPSHOT_DATE, f.SNAPSHOT_DATE_COUNT, f.SNAPSHOT_DATE_INDEX, f.SNAPSHOT_NEXT_JDAY);
        per_waterbody(f.SCREEN_DATE, f.SCREEN_DATE_COUNT, f.SCREEN_DATE_INDEX, f.SCREEN_NEXT_JDAY);
        per_waterbody(f.PROFILE_DATE, f.PROFILE_DATE_COUNT, f.PROFILE_DATE_INDEX, f.PROFILE_NEXT_JDAY);
        per_waterbody(f.TABLE_DATE, f.TABLE_DATE_COUNT, f.TABLE_DATE_INDEX, f.TABLE_NEXT_JDAY);
        per_waterbody(f.CONTOUR_DATE, f.CONTOUR_DATE_COUNT, f.CONTOUR_DATE_INDEX, f.CONTOUR_NEXT_JDAY);
        per_waterbody(f.VECTOR_PLOT_DATE, f.VECTOR_PLOT_DATE_COUNT, f.VECTOR_PLOT_DATE_INDEX, f.VECTOR_PLOT_NEXT_JDAY);
        per_waterbody(f.FLUX_DATE, f.FLUX_DATE_COUNT, f.FLUX_DATE_INDEX, f.FLUX_NEXT_JDAY);
    }
}

}  // namespace hs

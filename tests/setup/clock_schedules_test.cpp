// Kinetic-flux labels, the conversion of daily rates, the slope terms, and the
// clock and schedules at the start of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.hpp"
#include "setup/clock_schedules.hpp"
#include "setup_fixture.hpp"

namespace hs::setup_testing {
namespace {

// Compares sampled labels character for character, so the uneven spacing in the expected texts,
// such as the missing blank in "source,kg/day" of flux 71, is part of what is checked. Tidying a
// text in the table means changing it here as well.
TEST(KineticFluxLabels, AreTheSystemsOwnTextsPaddedTo45) {
    SetupCase c(CaseSpec{});
    LABEL_KINETIC_FLUXES(c.s());
    const auto& l = c.s().out.KINETIC_FLUX_LABEL;
    const struct {
        int flux;
        const char* text;
    } cases[] = {
        {1, "TISS settling in - source, kg/day"},
        {5, "PO4 algal net- source/sink, kg/day"},
        {8, "PO4 epiphyton net- source/sink, kg/day"},
        {14, "PO4 net settling  - source/sink, kg/day"},
        {18, "NH4 algal net - source/sink, kg/day"},
        {23, "NH4 DOM decay  - source, kg/day"},
        {35, "DSi SOD release  - source, kg/day"},
        {37, "PBSi algal mortality  - source, kg/day"},
        {55, "DO algal production  - source, kg/day"},
        {57, "DO epiphyton production  - source, kg/day"},
        {64, "DO rearation - source, kg/day"},
        {71, "Sediment LPOM settling - source,kg/day"},
        {72, "Sediment net settling - source/sink, kg/day"},
        {73, "SOD decay - sink, kg/day"},
    };
    for (const auto& t : cases) {
        // The first text has 33 characters, so its label must end in 12 blanks. The resize would
        // cut a text longer than 45 instead of failing, which is why the raw texts are measured
        // separately below.
        std::string padded(t.text);
        padded.resize(45, ' ');
        EXPECT_EQ(l(t.flux).str(), padded) << t.flux;
    }
    // Goes through the raw table, so labels that are not among the samples above are covered too.
    // Flux numbers start at 1 and the table at 0, hence f - 1.
    for (int f = 1; f <= 73; ++f) {
        EXPECT_LE(std::strlen(KINETIC_FLUX_LABEL_TEXTS[f - 1]), 45u);
        EXPECT_NE(KINETIC_FLUX_LABEL_TEXTS[f - 1][0], ' ');
    }
}

TEST(RateConversion, DailyRatesBecomeRatesPerSecondOnce) {
    SetupCase c(CaseSpec{}, [](Dimensions& d) {
        d.NALGAE = 1;
        d.NGENERIC_CONSTITUENTS = 1;
    });
    auto& s = c.s();
    s.param.ALGAL_MAX_GROWTH_RATE(1) = 2.0;
    s.param.GENERIC_FIRST_ORDER_DECAY(1) = 0.5;
    s.wbset.NITRIFICATION_RATE(1) = 0.1;
    // Sediment oxygen demand is scaled by this factor as well as converted: 1.5 * 0.8 / 86400 =
    // 1.3889e-05, the value expected at segment 4.
    s.wbset.SEDIMENT_OXYGEN_DEMAND_FACTOR(1) = 0.8;
    s.wbset.ICE_ALBEDO(1) = 0.25;  // not a rate
    // Segments 1 and 8 are filled too, so that a conversion running over the boundary segments
    // would change their 1.5 and fail.
    for (int i = 1; i <= 8; ++i) s.seg.SEDIMENT_OXYGEN_DEMAND(i) = 1.5;
    c.flags_and_classes();
    EXPECT_DOUBLE_EQ(s.param.ALGAL_MAX_GROWTH_RATE(1), 2.3148148148148147e-05);
    EXPECT_DOUBLE_EQ(s.param.GENERIC_FIRST_ORDER_DECAY(1), 0.5 / 86400.0);
    EXPECT_DOUBLE_EQ(s.wbset.NITRIFICATION_RATE(1), 0.1 / 86400.0);
    EXPECT_DOUBLE_EQ(s.wbset.ICE_ALBEDO(1), 0.25);
    // The branch's segments, not its boundary segments.
    EXPECT_DOUBLE_EQ(s.seg.SEDIMENT_OXYGEN_DEMAND(4), 1.388888888888889e-05);
    EXPECT_DOUBLE_EQ(s.seg.SEDIMENT_OXYGEN_DEMAND(1), 1.5);
    EXPECT_DOUBLE_EQ(s.seg.SEDIMENT_OXYGEN_DEMAND(8), 1.5);
}

// Every one of the 29 daily rates and settling velocities is divided by
// 86400 once, element by element; the last element of each array is set
// too, so that a loop that stops short is seen.
TEST(RateConversion, EveryDailyRateIsConvertedOnce) {
    SetupCase c(CaseSpec{}, [](Dimensions& d) {
        d.NALGAE = 2;
        d.NEPIPHYTON = 2;
        d.NGENERIC_CONSTITUENTS = 2;
        d.NSUSPENDED_SOLIDS = 2;
        d.NCBOD = 2;
    });
    auto& s = c.s();
    // Holds pointers into the state, so the arrays seeded before the setup call are the very ones
    // read after it. The name serves only to identify a failing row.
    const struct {
        const char* name;
        Array1<Real>* rates;
    } table[] = {
        {"ALGAL_MAX_EXCRETION_RATE", &s.param.ALGAL_MAX_EXCRETION_RATE},
        {"ALGAL_MAX_MORTALITY_RATE", &s.param.ALGAL_MAX_MORTALITY_RATE},
        {"ALGAL_MAX_RESPIRATION_RATE", &s.param.ALGAL_MAX_RESPIRATION_RATE},
        {"ALGAL_MAX_GROWTH_RATE", &s.param.ALGAL_MAX_GROWTH_RATE},
        {"ALGAL_SETTLING_VELOCITY", &s.param.ALGAL_SETTLING_VELOCITY},
        {"EPIPHYTON_MAX_EXCRETION_RATE", &s.param.EPIPHYTON_MAX_EXCRETION_RATE},
        {"EPIPHYTON_MAX_MORTALITY_RATE", &s.param.EPIPHYTON_MAX_MORTALITY_RATE},
        {"EPIPHYTON_MAX_RESPIRATION_RATE", &s.param.EPIPHYTON_MAX_RESPIRATION_RATE},
        {"EPIPHYTON_MAX_GROWTH_RATE", &s.param.EPIPHYTON_MAX_GROWTH_RATE},
        {"EPIPHYTON_BURIAL_COEFFICIENT", &s.param.EPIPHYTON_BURIAL_COEFFICIENT},
        {"GENERIC_SETTLING_VELOCITY", &s.param.GENERIC_SETTLING_VELOCITY},
        {"GENERIC_ZERO_ORDER_DECAY", &s.param.GENERIC_ZERO_ORDER_DECAY},
        {"GENERIC_FIRST_ORDER_DECAY", &s.param.GENERIC_FIRST_ORDER_DECAY},
        {"SUSPENDED_SOLIDS_SETTLING_VELOCITY", &s.param.SUSPENDED_SOLIDS_SETTLING_VELOCITY},
        {"FE_SETTLING_VELOCITY", &s.wbset.FE_SETTLING_VELOCITY},
        {"PBSI_SETTLING_VELOCITY", &s.wbset.PBSI_SETTLING_VELOCITY},
        {"POM_SETTLING_VELOCITY", &s.wbset.POM_SETTLING_VELOCITY},
        {"SEDIMENT_DECAY_RATE", &s.wbset.SEDIMENT_DECAY_RATE},
        {"NITRIFICATION_RATE", &s.wbset.NITRIFICATION_RATE},
        {"DENITRIFICATION_RATE", &s.wbset.DENITRIFICATION_RATE},
        {"NO3_SEDIMENT_UPTAKE_RATE", &s.wbset.NO3_SEDIMENT_UPTAKE_RATE},
        {"PBSI_DECAY_RATE", &s.wbset.PBSI_DECAY_RATE},
        {"LDOM_TO_RDOM_RATE", &s.wbset.LDOM_TO_RDOM_RATE},
        {"LPOM_TO_RPOM_RATE", &s.wbset.LPOM_TO_RPOM_RATE},
        {"LDOM_DECAY_RATE", &s.wbset.LDOM_DECAY_RATE},
        {"LPOM_DECAY_RATE", &s.wbset.LPOM_DECAY_RATE},
        {"RDOM_DECAY_RATE", &s.wbset.RDOM_DECAY_RATE},
        {"RPOM_DECAY_RATE", &s.wbset.RPOM_DECAY_RATE},
        {"CBOD_DECAY_COEFFICIENT", &s.param.CBOD_DECAY_COEFFICIENT},
    };
    // Stops the build when a row is added or dropped without the count being changed on purpose.
    static_assert(sizeof table / sizeof table[0] == 29);
    int n = 0;
    for (const auto& t : table) {
        ASSERT_GE(t.rates->size(), 1u) << t.name;
        // The running number gives every element a value of its own: the third gets 259200 and
        // must come back as 3. A missed element stays at 259200, one divided twice ends far below
        // 1, and one taken from another array shows the wrong number.
        for (std::size_t e = 0; e < t.rates->size(); ++e) t.rates->data()[e] = 86400.0 * (++n);
    }
    c.flags_and_classes();
    // The count starts again and the second walk keeps the order of the first, so each element
    // meets its own number. The values are whole multiples of 86400, so a single division is exact
    // and plain equality can be asked for; multiplying by a rounded 1/86400 might not pass.
    n = 0;
    for (const auto& t : table)
        for (std::size_t e = 0; e < t.rates->size(); ++e) EXPECT_EQ(t.rates->data()[e], ++n) << t.name << " " << e + 1;
}

// Branch 1 is level, so its cosine is exactly 1. Branch 2 has slope -0.125, giving an angle of
// about -0.12435 and a sine of about -0.12403; the sign of the slope has to survive into both.
TEST(RateConversion, SlopeTerms) {
    CaseSpec spec;
    spec.nsegments = 12;
    spec.branches = {{2, 4, 0, 0, 0.0}, {7, 10, 0, 0, -0.125}};
    spec.waterbodies = {{1, 2}};
    SetupCase c(spec);
    c.flags_and_classes();
    const auto& b = c.s().branch;
    EXPECT_DOUBLE_EQ(b.BRANCH_SLOPE_COSINE(1), 1.0);
    EXPECT_DOUBLE_EQ(b.BRANCH_SLOPE_ANGLE(2), std::atan(-0.125));
    EXPECT_LT(b.BRANCH_SLOPE_SINE(2), 0.0);
    EXPECT_DOUBLE_EQ(b.BRANCH_SLOPE_SINE(2), std::sin(std::atan(-0.125)));
}

// One waterbody, lists of NLIST_ENTRIES_MAX = 5 entries.
SetupCase schedule_case() {
    CaseSpec spec;
    // Longer than any date count set below, so each list has unused entries whose filling can be
    // checked.
    spec.nlist = 5;
    SetupCase c(spec);
    auto& s = c.s();
    auto& f = s.files;
    // The fraction keeps the start day, its whole day 100 and the next whole day 101 apart. Dates
    // of 90 below lie before the start on purpose.
    s.run.START_JDAY = 100.75;
    s.run.END_JDAY = 200.0;
    s.run.NDLT_DATES = 2;
    f.DLT_DATE(1) = 90.0;
    f.DLT_DATE(2) = 150.0;
    f.DLT_MAXIMUM(1) = 120.0;
    f.DLT_MAXIMUM(2) = 60.0;
    f.DLT_FRACTION(1) = 0.8;
    f.DLT_FRACTION(2) = 0.5;
    f.SNAPSHOT_DATE_COUNT(1) = 3;
    f.SNAPSHOT_DATE(1, 1) = 90.0;
    f.SNAPSHOT_DATE(2, 1) = 120.0;
    f.SNAPSHOT_DATE(3, 1) = 150.0;
    s.run.NWITHDRAWAL_OUTPUT_DATES = 1;
    f.WITHDRAWAL_OUTPUT_DATE(1) = 90.0;
    s.run.NTIME_SERIES_DATES = 1;
    f.TIME_SERIES_DATE(1) = 101.0;
    return c;
}

TEST(ClockAndSchedules, FreshStart) {
    SetupCase c = schedule_case();
    auto& s = c.s();
    START_CLOCK_AND_SCHEDULES(s);
    const auto& r = s.run;
    const auto& f = s.files;
    EXPECT_DOUBLE_EQ(r.JDAY, 100.75);
    EXPECT_EQ(r.DAY_OF_YEAR, 100);
    EXPECT_EQ(r.NEXT_WHOLE_JDAY, 101);
    EXPECT_DOUBLE_EQ(r.CLOCK_SECONDS, 100.75 * 86400.0);
    EXPECT_DOUBLE_EQ(r.NEXT_INPUT_JDAY, 100.75);
    // Entry 1 of the timestep lists applies, as day 100.75 lies between its date 90 and the next
    // date 150. The stable timestep is the maximum with the fraction divided out: 120 / 0.8 = 150.
    EXPECT_DOUBLE_EQ(r.DLT, 120.0);
    EXPECT_DOUBLE_EQ(r.MINDLT, 120.0);
    EXPECT_DOUBLE_EQ(r.DLT_STABLE, 120.0 / 0.8);
    EXPECT_EQ(r.NIT, 0);
    // A date before the start is raised to it and is the next output day.
    EXPECT_DOUBLE_EQ(f.SNAPSHOT_DATE(1, 1), 100.75);
    EXPECT_DOUBLE_EQ(f.SNAPSHOT_NEXT_JDAY(1), 100.75);
    EXPECT_DOUBLE_EQ(f.SNAPSHOT_DATE(2, 1), 120.0);
    // Past the count: a day the run never reaches.
    EXPECT_DOUBLE_EQ(f.SNAPSHOT_DATE(4, 1), 201.0);
    // 201 is END_JDAY 200 plus one day. Entry 5 is the last, so the fill has to reach the end of
    // the list.
    EXPECT_DOUBLE_EQ(f.SNAPSHOT_DATE(5, 1), 201.0);
    // No profile dates are set, so even the first entry is filler.
    EXPECT_DOUBLE_EQ(f.PROFILE_DATE(1, 1), 201.0);
    EXPECT_DOUBLE_EQ(f.DLT_DATE(3), 201.0);
    // The withdrawal-output dates are raised like the others; the timestep
    // dates are not.
    EXPECT_DOUBLE_EQ(r.WITHDRAWAL_OUTPUT_NEXT_JDAY, 100.75);
    EXPECT_DOUBLE_EQ(f.DLT_DATE(1), 90.0);
    EXPECT_DOUBLE_EQ(r.TIME_SERIES_NEXT_JDAY, 101.0);
    // With no restart dates the first entry is the start day, taken as the
    // next day before the tail is filled.
    EXPECT_DOUBLE_EQ(r.RESTART_NEXT_JDAY, 100.75);
    EXPECT_DOUBLE_EQ(f.RESTART_DATE(1), 201.0);
}

TEST(ClockAndSchedules, RestartKeepsTheRestoredClockAndSchedules) {
    SetupCase c = schedule_case();
    auto& s = c.s();
    // The restored values differ from what a fresh start gives, for example DLT 45 against 120 and
    // day 140.5 against 100.75, so any field that is set anew shows up.
    auto& r = s.run;
    r.RESTART_INPUT_ON = true;
    r.JDAY = 140.5;
    r.DAY_OF_YEAR = 140;
    r.NIT = 5000;
    r.NV = 3;
    r.DLT = 45.0;
    r.DLT_DATE_INDEX = 2;
    r.WITHDRAWAL_OUTPUT_DATE_INDEX = 4;
    // Day 133 is no date of the list, so it can only pass the check below if the restored value is
    // kept.
    r.WITHDRAWAL_OUTPUT_NEXT_JDAY = 133.0;
    r.DLT_STABLE = 77.0;
    s.files.SNAPSHOT_DATE_INDEX(1) = 2;
    s.files.SNAPSHOT_NEXT_JDAY(1) = 141.0;
    START_CLOCK_AND_SCHEDULES(s);
    EXPECT_EQ(r.NIT, 5000);
    EXPECT_EQ(r.NV, 3);
    EXPECT_DOUBLE_EQ(r.DLT, 45.0);
    EXPECT_DOUBLE_EQ(r.JDAY, 140.5);
    EXPECT_EQ(s.files.SNAPSHOT_DATE_INDEX(1), 2);
    EXPECT_DOUBLE_EQ(s.files.SNAPSHOT_NEXT_JDAY(1), 141.0);
    EXPECT_DOUBLE_EQ(s.files.SNAPSHOT_DATE(1, 1), 90.0);  // not raised again
    // The restart file carries the withdrawal-output schedule and the stable timestep.
    EXPECT_EQ(r.WITHDRAWAL_OUTPUT_DATE_INDEX, 4);
    EXPECT_DOUBLE_EQ(r.WITHDRAWAL_OUTPUT_NEXT_JDAY, 133.0);
    EXPECT_DOUBLE_EQ(r.DLT_STABLE, 77.0);
    // Input reading resumes from the restored day, not from START_JDAY.
    EXPECT_DOUBLE_EQ(r.NEXT_INPUT_JDAY, 140.5);
    EXPECT_EQ(r.NEXT_WHOLE_JDAY, 141);
}

TEST(ClockAndSchedules, RestartAfterAYearEndTakesTheNextWholeDayFromTheDay) {
    SetupCase c = schedule_case();
    auto& s = c.s();
    auto& r = s.run;
    r.RESTART_INPUT_ON = true;
    // Day 370.25 of the run is day 5 of the following year. Adding one to DAY_OF_YEAR would give
    // 6, a day long past; the whole part of JDAY plus one gives 371.
    r.JDAY = 370.25;
    r.DAY_OF_YEAR = 5;  // already folded into the next calendar year
    r.DLT = 45.0;
    r.DLT_DATE_INDEX = 1;
    // Index 0 stands for no saved schedule, so the schedule has to begin at entry 1.
    r.WITHDRAWAL_OUTPUT_DATE_INDEX = 0;  // an older restart file without the schedule
    START_CLOCK_AND_SCHEDULES(s);
    EXPECT_EQ(r.NEXT_WHOLE_JDAY, 371);
    EXPECT_EQ(r.WITHDRAWAL_OUTPUT_DATE_INDEX, 1);
    // Compared with the list as it stands after the call, so the check holds whether or not that
    // date was raised.
    EXPECT_DOUBLE_EQ(r.WITHDRAWAL_OUTPUT_NEXT_JDAY, s.files.WITHDRAWAL_OUTPUT_DATE(1));
}

// A continued run keeps each saved schedule unless its control file has a
// date after the restart day that the saved index has passed: the schedule
// then resumes from the first such date.
TEST(ClockAndSchedules, ContinuedRunResumesFromADateItsSavedScheduleHasPassed) {
    struct Case {
        const char* what;
        std::vector<Real> dates;
        Integer saved_index;
        // The saved next day need not be a listed date: 141 in the first case lies between 120 and
        // 150.
        Real saved_next;
        Integer index;  // expected
        Real next;
    };
    // The restart day is 140.5. In the last case index 3 has gone past 142, which is still ahead,
    // so the schedule steps back to entry 2 and day 142. In the second case 150 is also ahead, but
    // index 1 has not passed it, so the saved day 141 stays.
    const Case cases[] = {
        {"every passed date lies before the restart day", {90.0, 120.0, 150.0}, 2, 141.0, 2, 141.0},
        {"the next date is still ahead", {90.0, 150.0}, 1, 141.0, 1, 141.0},
        {"the first output is still due", {145.0}, 1, 145.0, 1, 145.0},
        {"a first date added after the restart day", {143.0}, 1, 160.0, 1, 143.0},
        {"a date moved past the restart day", {90.0, 142.0, 150.0}, 3, 155.0, 2, 142.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetupCase c = schedule_case();
        auto& s = c.s();
        auto& r = s.run;
        auto& f = s.files;
        r.RESTART_INPUT_ON = true;
        r.JDAY = 140.5;
        const auto n = static_cast<Integer>(k.dates.size());
        // A shorter list leaves later entries of schedule_case in place, such as 150 at entry 3;
        // only the count marks them as unused.
        f.SNAPSHOT_DATE_COUNT(1) = n;
        r.NRESTART_DATES = n;
        for (Integer i = 1; i <= n; ++i) {
            f.SNAPSHOT_DATE(i, 1) = k.dates[static_cast<std::size_t>(i - 1)];
            f.RESTART_DATE(i) = k.dates[static_cast<std::size_t>(i - 1)];
        }
        f.SNAPSHOT_DATE_INDEX(1) = k.saved_index;
        f.SNAPSHOT_NEXT_JDAY(1) = k.saved_next;
        r.RESTART_DATE_INDEX = k.saved_index;
        r.RESTART_NEXT_JDAY = k.saved_next;
        // Called directly, without START_CLOCK_AND_SCHEDULES, so the result comes from the saved
        // index and next day alone. Snapshot and restart schedules get the same data and must
        // agree.
        RESUME_OUTPUT_SCHEDULES(s);
        EXPECT_EQ(f.SNAPSHOT_DATE_INDEX(1), k.index);
        EXPECT_DOUBLE_EQ(f.SNAPSHOT_NEXT_JDAY(1), k.next);
        EXPECT_EQ(r.RESTART_DATE_INDEX, k.index);
        EXPECT_DOUBLE_EQ(r.RESTART_NEXT_JDAY, k.next);
    }
}

// The timestep dates are still in the lists; the count of 0 alone must cause the refusal, since
// the first DLT is taken from an entry.
TEST(ClockAndSchedules, RunWithoutATimestepEntryIsRefused) {
    SetupCase c = schedule_case();
    c.s().run.NDLT_DATES = 0;
    EXPECT_THROW(START_CLOCK_AND_SCHEDULES(c.s()), InputError);
}

}  // namespace
}  // namespace hs::setup_testing

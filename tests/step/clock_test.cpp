// The clock, the next timestep and the calendar at the end of a step, and
// the start-of-step copies, against hand values.

#include <gtest/gtest.h>

#include <cmath>

#include "../setup/setup_fixture.hpp"
#include "boundary/surface_heat.hpp"
#include "step/step_internal.hpp"

namespace hs {
namespace {

using setup_testing::CaseSpec;
using setup_testing::SetupCase;

// Starts the clock at day 100.0 with the default case. The year is set after the clock start and
// before GREGORIAN_DATE, so that the date is worked out for 2001, a year without a leap day.
struct ClockCase : SetupCase {
    ClockCase() : SetupCase(CaseSpec{}) {
        geometry();
        START_CLOCK_AND_SCHEDULES(s());
        s().run.CALENDAR_YEAR = 2001;
        s().run.LEAP_YEAR_FLAG = false;
        GREGORIAN_DATE(s());
    }
};

struct TimestepRow {
    const char* what;
    // The expected step is the stable step times the fraction, raised to the floor, then cut to
    // 1.1 times the last uncut step, then to the maximum. In the third row 10 * 0.5 = 5 rises to 8
    // and is cut to 6.6, so the growth cap wins over the floor.
    Real stable, fraction, floor, last_uncut, maximum;
    Real expected;
};

TEST(StepNextTimestep, ShareOfStableFloorGrowthCapAndMaximum) {
    const TimestepRow rows[] = {
        {"share of the stable step", 100.0, 0.5, 1.0, 1000.0, 3600.0, 50.0},
        {"floor under a small share", 10.0, 0.5, 8.0, 1000.0, 3600.0, 8.0},
        {"growth cap below the floor", 10.0, 0.5, 8.0, 6.0, 3600.0, 6.6},
        {"growth cap of 10 %", 1000.0, 0.9, 1.0, 100.0, 3600.0, 110.0},
        {"interval maximum", 1000.0, 0.9, 1.0, 1000.0, 300.0, 300.0},
    };
    for (const TimestepRow& row : rows) {
        // A fresh case for each row, because advance_clock changes the clock and the limits it
        // reads.
        ClockCase c;
        auto& r = c.s().run;
        c.s().files.DLT_FRACTION(1) = row.fraction;
        c.s().files.DLT_MAXIMUM(1) = row.maximum;
        // This is the step being completed. No row expects 10, so a timestep left unchanged would
        // fail.
        r.DLT = 10.0;
        r.DLT_STABLE = row.stable;
        r.DLT_FLOOR = row.floor;
        r.DLT_LAST_UNCUT = row.last_uncut;
        step::advance_clock(c.s());
        EXPECT_NEAR(r.DLT, row.expected, 1e-12) << row.what;
        // The call also resets the stable step for the next round to the value whose share is just
        // the maximum: 3600 / 0.5 = 7200 in the first row.
        EXPECT_DOUBLE_EQ(r.DLT_STABLE, row.maximum / row.fraction) << row.what;
    }
}

TEST(StepClock, AdvancesByTheStepsOwnTimestep) {
    ClockCase c;
    auto& r = c.s().run;
    r.DLT = 43200.0;  // half a day
    // Set far above any candidate, so the new timestep becomes the minimum and JDMIN takes the day
    // reached, 100.5.
    r.MINDLT = 1e9;
    step::advance_clock(c.s());
    EXPECT_EQ(r.NIT, 1);
    EXPECT_DOUBLE_EQ(r.JDAY, 100.5);
    EXPECT_DOUBLE_EQ(r.ELTM, 0.5);
    EXPECT_DOUBLE_EQ(r.DLTAV, 43200.0);
    EXPECT_DOUBLE_EQ(r.FLUX_INTERVAL_SECONDS, 43200.0);
    EXPECT_FALSE(r.RUN_FINISHED);
    EXPECT_DOUBLE_EQ(r.JDMIN, 100.5);
}

TEST(StepClock, RunFinishesOnTheStepThatReachesTheEndDay) {
    ClockCase c;
    auto& r = c.s().run;
    r.END_JDAY = 101.0;
    // Lifts the growth cap out of the way, so that the maximum alone limits the next step.
    r.DLT_LAST_UNCUT = 1e9;
    c.s().files.DLT_MAXIMUM(1) = 43200.0;
    r.DLT = 43200.0;
    step::advance_clock(c.s());
    EXPECT_FALSE(r.RUN_FINISHED);
    // advance_clock leaves the next timestep in DLT, so the test sets it again. Half days are
    // exact in binary, so the second step lands on 101.0 without rounding.
    r.DLT = 43200.0;
    step::advance_clock(c.s());
    EXPECT_DOUBLE_EQ(r.JDAY, 101.0);
    EXPECT_TRUE(r.RUN_FINISHED);  // exactly the end day counts as reached
}

TEST(StepClock, SmallestTimestepOnlyFalls) {
    ClockCase c;
    auto& r = c.s().run;
    r.MINDLT = 50.0;
    // A marker no clock day here equals, so an unwanted update would show.
    r.JDMIN = 0.0;
    r.DLT_LAST_UNCUT = 1e9;
    r.DLT = 10.0;
    r.DLT_STABLE = 100.0 / 0.9;  // candidate 100 s: above the minimum
    step::advance_clock(c.s());
    EXPECT_DOUBLE_EQ(r.MINDLT, 50.0);
    EXPECT_DOUBLE_EQ(r.JDMIN, 0.0);
    // Must be set again, because the first call reset the stable step. The candidate 40 is below
    // 50, so both the minimum and its day change.
    r.DLT_STABLE = 40.0 / 0.9;  // candidate 40 s
    step::advance_clock(c.s());
    EXPECT_NEAR(r.MINDLT, 40.0, 1e-12);
    EXPECT_DOUBLE_EQ(r.JDMIN, r.JDAY);
}

TEST(StepClock, TimestepEntriesAdvanceOncePerStepAndStopAtTheLast) {
    ClockCase c;
    auto& r = c.s().run;
    auto& f = c.s().files;
    r.NDLT_DATES = 3;
    for (int j = 1; j <= 3; ++j) {
        f.DLT_DATE(j) = 100.0 + 0.001 * (j - 1);  // all reached in the first step
        f.DLT_MAXIMUM(j) = 10.0 * j;
        f.DLT_FRACTION(j) = 1.0;
    }
    r.DLT_LAST_UNCUT = 1e9;
    const int expected[] = {2, 3, 3, 3};
    for (int n = 0; n < 4; ++n) {
        r.DLT = 100.0;
        // With a huge stable step, a fraction of 1 and no effective growth cap, the new timestep
        // is the maximum of the entry in force.
        r.DLT_STABLE = 1e6;
        step::advance_clock(c.s());
        EXPECT_EQ(r.DLT_DATE_INDEX, expected[n]) << "step " << n + 1;
        // The maximum belongs to the entry just chosen, 20 s for entry 2, so the index moves
        // before the next timestep is computed.
        EXPECT_DOUBLE_EQ(r.DLT, 10.0 * expected[n]);
    }
}

TEST(StepCalendar, DayCounterCatchesUpWhenAStepCrossesSeveralDays) {
    ClockCase c;
    auto& r = c.s().run;
    r.DLT_LAST_UNCUT = 1e9;
    c.s().files.DLT_MAXIMUM(1) = 1e6;
    r.DLT = 2.5 * 86400.0;  // day 100.0 to 102.5
    step::advance_clock(c.s());
    EXPECT_EQ(r.DAY_OF_YEAR, 102);
    EXPECT_EQ(r.NEXT_WHOLE_JDAY, 103);
    // Quarter days add up exactly, so the third step reaches 103.0 itself, and reaching a whole
    // day already counts as entering it.
    r.DLT = 0.25 * 86400.0;  // to 102.75: no new day
    step::advance_clock(c.s());
    EXPECT_EQ(r.DAY_OF_YEAR, 102);
    r.DLT = 0.25 * 86400.0;  // to 103.0
    step::advance_clock(c.s());
    EXPECT_EQ(r.DAY_OF_YEAR, 103);
    // January to March have 31 + 28 + 31 = 90 days, and 103 - 90 = 13.
    EXPECT_EQ(r.GDAY, 13);  // day 103 of a non-leap year is 13 April
    EXPECT_EQ(r.GDAY_TEXT, " 13");
}

TEST(StepCalendar, YearEndFoldsAndTheIceSeasonFollowsTheDay) {
    SetupCase c(CaseSpec{});
    // Both days must be set before the clock is started, so this test repeats the ClockCase
    // sequence instead of using it.
    c.s().run.START_JDAY = 364.5;
    c.s().run.END_JDAY = 400.0;
    c.geometry();
    START_CLOCK_AND_SCHEDULES(c.s());
    c.s().run.CALENDAR_YEAR = 2001;
    c.s().run.LEAP_YEAR_FLAG = false;
    GREGORIAN_DATE(c.s());
    auto& r = c.s().run;
    // Kept as a copy, since r refers to the live state and the year in it changes below.
    const Integer year = r.CALENDAR_YEAR;
    r.DLT_LAST_UNCUT = 1e9;
    c.s().files.DLT_MAXIMUM(1) = 1e6;
    r.DLT = 2.0 * 86400.0;  // 364.5 to 366.5: two whole days crossed
    step::advance_clock(c.s());
    EXPECT_EQ(r.CALENDAR_YEAR, year + 1);
    EXPECT_EQ(r.DAY_OF_YEAR, 1);
    EXPECT_TRUE(r.ICE_SEASON);  // tested on day 366, before the fold
    r.DLT = 1.0 * 86400.0;
    step::advance_clock(c.s());
    EXPECT_EQ(r.DAY_OF_YEAR, 2);
    EXPECT_FALSE(r.ICE_SEASON);  // day 2 < 40
}

TEST(StepClock, KineticsEveryIntervalSteps) {
    ClockCase c;
    auto& r = c.s().run;
    r.CONSTITUENT_COMPUTATION_ON = true;
    // With an interval of 3 the flag is true on steps 3 and 6 and must drop back to false in
    // between.
    r.KINETICS_UPDATE_INTERVAL = 3;
    r.DLT_LAST_UNCUT = 1e9;
    const bool expected[] = {false, false, true, false, false, true};
    for (bool e : expected) {
        r.DLT = 60.0;
        step::advance_clock(c.s());
        EXPECT_EQ(static_cast<bool>(r.KINETICS_THIS_STEP), e) << "step " << r.NIT;
    }
}

TEST(EndOfStepCopies, NewLevelBecomesStartLevelAndNegativeConcentrationsAreClippedOnlyInTheCopy) {
    // Adds one generic group, which takes slot 2 behind dissolved solids. That slot is then made
    // the only active constituent.
    SetupCase c(CaseSpec{}, [](Dimensions& d) { d.NGENERIC_CONSTITUENTS = 1; });
    c.geometry();
    ModelState& s = c.s();
    s.param.NACTIVE_CONSTITUENTS = 1;
    s.param.ACTIVE_CONSTITUENT_LIST(1) = 2;
    const Integer kt = s.wb.KTWB(1);
    s.cell.T2(kt, 3) = 17.0;
    s.cell.SOURCE_SINK_FLOW(kt, 3) = 5.0;
    s.cell.TEMPERATURE_SOURCE_SINK(kt, 3) = 5.0;
    s.conc.CONCENTRATION_NEW(kt, 3, 2) = -0.5;
    // A positive value in another cell shows that the clipping leaves it alone.
    s.conc.CONCENTRATION_NEW(kt + 1, 4, 2) = 2.5;
    s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(kt, 3, 2) = 1.0;
    s.seg.Z(3) = 0.125;
    s.cell.U(kt, 3) = 0.3;
    s.run.DLT = 60.0;
    step::end_of_step_copies(s);
    EXPECT_EQ(s.cell.TEMPERATURE(kt, 3), 17.0);
    EXPECT_EQ(s.cell.SOURCE_SINK_FLOW(kt, 3), 0.0);
    EXPECT_EQ(s.cell.TEMPERATURE_SOURCE_SINK(kt, 3), 0.0);
    // The old-level copy keeps -0.5, while CONCENTRATION gets 0 for the same cell.
    EXPECT_EQ(s.conc.CONCENTRATION_OLD(kt, 3, 2), -0.5);
    EXPECT_EQ(s.conc.CONCENTRATION(kt, 3, 2), 0.0);
    EXPECT_EQ(s.conc.CONCENTRATION(kt + 1, 4, 2), 2.5);
    EXPECT_EQ(s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(kt, 3, 2), 0.0);
    EXPECT_EQ(s.seg.Z_OLD(3), 0.125);
    EXPECT_EQ(s.cell.U_OLD(kt, 3), 0.3);
    // ELWS is derived, not copied: the layer top minus Z, so a positive Z puts it below the top.
    EXPECT_DOUBLE_EQ(s.seg.ELWS(3), s.cell.LAYER_TOP_ELEVATION(kt, 3) - 0.125);
}

}  // namespace
}  // namespace hs

#include "core/errors.hpp"
#include "step/step.hpp"
#include "step_fixture.hpp"

namespace hs {
namespace {

TEST(EndOfStepCopies, ATemperatureThatIsNotFiniteStopsTheRunNamingTheCell) {
    step_testing::StepCase c;
    c.s().cell.T2(5, 4) = std::nan("");
    try {
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        // An exception of another type is not caught here and fails the test.
        END_OF_STEP_AND_CLOCK(*c.model);
        FAIL() << "no stop";
    } catch (const NonFiniteValue& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("T2"), std::string::npos) << what;
        // The step is named as 1 while NIT is still 0, because the check runs before the clock
        // counts the step.
        EXPECT_NE(what.find("completion of step 1"), std::string::npos) << what;
    }
    EXPECT_EQ(c.s().run.NIT, 0);  // the clock did not move
}

}  // namespace
}  // namespace hs

#include <gtest/gtest.h>

#include "output_fixture.hpp"

namespace hs {
namespace {

using namespace output_testing;

// The schedule rule, case by case: dates, frequencies, the index and next day
// before, JDAY; whether due and the index and next day after.
struct ScheduleCase {
    const char* name;
    std::vector<Real> dates, freqs;
    Integer index;
    Real next, jday;
    bool due;
    Integer index_after;
    Real next_after;
};

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, FollowsTheOneRule) {
    const ScheduleCase& c = GetParam();
    Array1<Real> d, f;
    d.allocate("D", static_cast<long>(c.dates.size()));
    f.allocate("F", static_cast<long>(c.freqs.size()));
    for (std::size_t n = 0; n < c.dates.size(); ++n) d(n + 1) = c.dates[n], f(n + 1) = c.freqs[n];
    Integer index = c.index;
    Real next = c.next;
    EXPECT_EQ(output_due(c.jday, d, f, static_cast<Integer>(c.dates.size()), index, next), c.due);
    EXPECT_EQ(index, c.index_after);
    EXPECT_DOUBLE_EQ(next, c.next_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    ::testing::Values(
        ScheduleCase{"not_yet", {100, 200}, {1, 5}, 1, 101.0, 100.9, false, 1, 101.0},
        ScheduleCase{"next_day_reached", {100, 200}, {1, 5}, 1, 101.0, 101.0, true, 1, 102.0},
        // Behind by several frequencies: one output, standing for every output
        // day the clock has passed; the next is the first one after the clock.
        ScheduleCase{"catching_up", {100, 200}, {1, 5}, 1, 101.0, 104.2, true, 1, 105.0},
        ScheduleCase{"just_reached_the_following_one", {100, 200}, {1, 5}, 1, 101.0, 102.0, true, 1, 103.0},
        // A new date entry restarts the schedule from that date.
        ScheduleCase{"new_date_entry", {100, 110, 200}, {1, 5, 2}, 1, 110.5, 110.0, true, 2, 115.0},
        // Only one index step per pass (the next pass takes the next entry).
        ScheduleCase{"two_dates_passed", {100, 110, 120}, {1, 5, 2}, 1, 130.0, 125.0, true, 2, 130.0},
        ScheduleCase{"second_date_on_the_next_pass", {100, 110, 120}, {1, 5, 2}, 2, 130.0, 125.5, true, 3, 126.0},
        // A frequency written to six decimals that is within their rounding
        // of a whole number of seconds is that number: 0.041667 is the hour.
        ScheduleCase{"hourly_frequency", {100, 200}, {0.041667, 5}, 1, 100.0, 100.0, true, 1, 100.0 + 1.0 / 24.0},
        ScheduleCase{"short_frequency_as_written", {100, 200}, {0.0001, 5}, 1, 100.0, 100.0, true, 1, 100.0001},
        // At the last entry of a full list only the next day counts.
        ScheduleCase{"last_entry", {100, 110}, {1, 5}, 2, 120.0, 119.0, false, 2, 120.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileFile, RecordTotalFollowsTheFrequencyChanges) {
    OutputCase c;
    auto& s = c.s();
    s.run.START_JDAY = 100.0;
    s.run.END_JDAY = 120.0;
    s.files.PROFILE_DATE(1, 1) = 100.0;
    s.files.PROFILE_DATE(2, 1) = 110.0;
    s.files.PROFILE_DATE(3, 1) = 121.0;
    s.files.PROFILE_FREQUENCY(1, 1) = 1.0;
    s.files.PROFILE_FREQUENCY(2, 1) = 5.0;
    s.files.PROFILE_DATE_INDEX(1) = 1;
    // 10 records of frequency 1, 2 of frequency 5 and one at day 120.
    EXPECT_EQ(profile_record_total(s, 1), 13);
    // A zero frequency ends the count instead of looping for ever.
    s.files.PROFILE_FREQUENCY(1, 1) = 0.0;
    EXPECT_EQ(profile_record_total(s, 1), 1);
}

TEST(ProfileFile, RecordLineAndTemperatureBlock) {
    OutputCase c;
    auto& s = c.s();
    s.out.PROFILE_SEGMENT_COUNT(1) = 1;
    s.out.PROFILE_SEGMENT(1, 1) = 4;
    s.wb.KTWB(1) = 2;
    s.seg.BOTTOM_LAYER(4) = 4;
    s.seg.Z(7) = 0.125;
    for (int k = 2; k <= 4; ++k) s.cell.TEMPERATURE(k, 4) = 10.0 + k;
    s.out.PROFILE_RECORD_COUNT(1) = 4;  // continued after a restart
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_PROFILE_RECORD(s, f, 1); });
    EXPECT_EQ(t,
              " 100.500 Apr 10, 2026   2  0.1250   5\n"
              "TEMP       3\n"
              "     12.00     13.00     14.00\n");
}

TEST(ColumnTable, HeaderLabelsAndDryCells) {
    OutputCase c;
    auto& s = c.s();
    s.out.TABLE_SEGMENT_COUNT(1) = 2;
    s.out.TABLE_SEGMENT(1, 1) = 1000;
    s.out.TABLE_SEGMENT(2, 1) = 3;
    const std::string h = c.text_of([&](OutputFile& f) { WRITE_TABLE_HEADER(s, f, 1); });
    EXPECT_EQ(h, "Constituent                           Julian_day     Depth Elevation  Seg_100 Elevation  Seg_3  \n");

    // Two columns, the second shallower than the first.
    s.out.TABLE_SEGMENT(1, 1) = 4;
    s.out.TABLE_SEGMENT(2, 1) = 5;
    s.wb.KTWB(1) = 2;
    s.seg.BOTTOM_LAYER(4) = 3;
    s.seg.BOTTOM_LAYER(5) = 2;
    s.wb.WATERBODY_DEEPEST_LAYER(1) = 0;
    for (int i : {4, 5, 7}) {
        s.seg.ELWS(i) = 105.5;
        s.cell.DEPTH_TO_LAYER_MIDDLE(2, i) = 0.25;
        s.cell.DEPTH_TO_LAYER_MIDDLE(3, i) = 1.0;
    }
    s.cell.TEMPERATURE(2, 4) = 20.0;
    s.cell.TEMPERATURE(3, 4) = 18.5;
    s.cell.TEMPERATURE(2, 5) = 21.0;
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_TABLE_RECORD(s, f, 1); });
    // "Temperature" in 18 columns, 20 blanks, then the day in columns 39-48.
    const std::string label = "Temperature" + std::string(7 + 20, ' ');
    EXPECT_EQ(t, label + "   100.500    -0.250   105.250    20.00   105.250    21.00\n" +
                     label + "   100.500    -1.000   104.500    18.50   104.500    m    \n");
    // The day stands in columns 39-48 of every line, where the restart cut looks for it.
    EXPECT_EQ(t.substr(38, 10), "   100.500");
}

TEST(ContourFile, HeaderCountsAndBottomLayers) {
    OutputCase c;
    auto& s = c.s();
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_CONTOUR_HEADER(s, f, 1); });
    const auto l = lines_of(t);
    ASSERT_GT(l.size(), 14u);
    EXPECT_EQ(l[0].substr(0, 7), "Title 1");
    EXPECT_EQ(l[11], "       1  ");
    EXPECT_EQ(l[12], "       8  " "       8  ");
    EXPECT_EQ(l[13], "       2  " "       7  ");
    // Segment lengths and layer thicknesses, 8 to a line in E13.6.
    EXPECT_EQ(l[15].substr(0, 15), " 0.100000E+04  ");
}

}  // namespace
}  // namespace hs

// Whole runs of a lake with hourly weather whose record days are written to
// four decimals (1.0417, 1.0833, ...: a few seconds either side of the hour)
// and hourly time-series output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "basin_case.hpp"
#include "case_cards.hpp"
#include "case_text.hpp"

namespace hs::testing {
namespace {

namespace fs = std::filesystem;

// Hourly weather from day 1 over `days` + 1 days, each record day written
// with `decimals` decimals; a warm, breezy, cloudy day and night.
void write_hourly_weather(const fs::path& dir, double days, int decimals) {
    std::vector<std::string> met{"test weather", "hourly", "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD"};
    for (int n = 0; n <= static_cast<int>(24 * (days + 1)); ++n) {
        const double day = 1.0 + n / 24.0;
        const double air = 14.0 + 6.0 * std::sin(2.0 * std::numbers::pi * (day - 0.3));
        met.push_back(f8(day, decimals) + f8(air, 2) + f8(8.0, 2) + f8(2.0 + (n % 4), 2) + f8(0.5, 4) + f8(6.0, 1));
    }
    write_lines(dir / "met.npt", met);
}

struct HourlyCase {
    const char* name;
    double floor;            // s, the smallest timestep
    const char* first_date;  // of the time series, days
    int first_hour;          // of the first output, hours after the start
};

void PrintTo(const HourlyCase& c, std::ostream* os) { *os << c.name; }

class HourlyLake : public ::testing::TestWithParam<HourlyCase> {};

// Eight days at the maximum timestep of an hour: one step an hour, none cut
// short to meet a record day that lies a few seconds from the hour it
// means, and every scheduled output once, in order, at its own hour, to the
// end of a run longer than the rounding of the frequency would allow.
TEST_P(HourlyLake, OneStepAndOneOutputAnHour) {
    const HourlyCase& c = GetParam();
    BasinCase b;
    b.end_day = 9.0;
    b.dlt_max = 3600.0;
    b.dlt_floor = c.floor;
    b.constituents = false;
    b.heat_exchange = true;
    b.temperature = 10.0;
    b.segments = 8;
    BasinRun run(b, std::string("hourly_") + c.name);
    write_hourly_weather(run.dir.path, b.end_day, 4);
    set_card(run.dir.path, "TSR DATE", 1, c.first_date);
    set_card(run.dir.path, "TSR FREQ", 1, "0.041667");
    run.run();
    ModelState& s = run.state();
    // 192 steps of at most an hour make the eight days only if every one is
    // an hour long.
    EXPECT_EQ(s.run.NIT, 192);
    EXPECT_EQ(s.run.NV, 0);
    EXPECT_DOUBLE_EQ(s.run.JDAY, 9.0);

    // The time series: the day of each row (its first field).
    std::vector<double> days;
    bool rows = false;
    for (const std::string& l : read_lines(run.dir.path / "tsr_1.opt")) {
        if (rows) days.push_back(std::stod(l.substr(0, 10)));
        if (l.find("    JDAY") != std::string::npos) rows = true;
    }
    ASSERT_EQ(days.size(), static_cast<std::size_t>(193 - c.first_hour));
    EXPECT_EQ(days.back(), 9.0);
    for (std::size_t n = 0; n < days.size(); ++n)
        EXPECT_NEAR(days[n], 1.0 + (c.first_hour + static_cast<double>(n)) / 24.0, 0.0006) << "row " << n;
}

// No output is written before the first step: the output of the start day
// is the first step's.
INSTANTIATE_TEST_SUITE_P(Cases, HourlyLake,
                         ::testing::Values(HourlyCase{"from_the_start", 1.0, "1.000", 1},
                                           HourlyCase{"floor_of_ten_seconds", 10.0, "1.000", 1},
                                           // The first output day written a little past its hour ...
                                           HourlyCase{"first_output_day_rounded_up", 1.0, "1.1667", 4},
                                           // ... and a little before it.
                                           HourlyCase{"first_output_day_rounded_down", 1.0, "1.2083", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs::testing

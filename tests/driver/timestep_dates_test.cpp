// Whole runs with a timestep that changes by date: a lake at rest takes the
// first maximum until the second date, then grows to the second maximum.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "basin_case.hpp"
#include "case_text.hpp"

namespace hs::testing {
namespace {

namespace fs = std::filesystem;

// The data record after the card whose label is `label`, with its fields
// (8 columns each after the label) set to `fields`.
void set_record(const fs::path& file, const std::string& label, const std::vector<std::string>& fields) {
    std::vector<std::string> lines = read_lines(file);
    bool done = false;
    for (std::size_t k = 0; k + 1 < lines.size() && !done; ++k) {
        if (lines[k].compare(0, label.size(), label) != 0) continue;
        std::string rec = lines[k + 1].substr(0, 8);
        for (const std::string& f : fields) rec += field(f);
        lines[k + 1] = rec;
        done = true;
    }
    ASSERT_TRUE(done) << label;
    write_lines(file, lines);
}

struct DateCase {
    const char* name;
    std::vector<std::string> dates, maxima;
    double first_max, second_max, second_date;
    friend void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }
};

class TimestepDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(TimestepDates, EachMaximumHoldsFromItsDate) {
    const DateCase& c = GetParam();
    BasinCase b;
    b.end_day = 3.0;
    b.constituents = false;
    ScratchDirectory dir(std::string("dlt_dates_") + c.name);
    write_basin_case(b, dir.path);
    const fs::path con = dir.path / "hs_con.npt";
    set_record(con, "DLT     ", {"2", "1.000"});
    set_record(con, "DLTDATE ", c.dates);
    set_record(con, "DLTMAX  ", c.maxima);
    set_record(con, "DLTFRAC ", {"0.900", "0.900"});
    Model model(dir.path);
    model.set_up_only = true;
    HYDROSTRAT(model);
    ModelState& s = model.state;

    double largest_before = 0.0, largest_after = 0.0;
    while (!s.run.RUN_FINISHED) {
        const double start = s.run.JDAY, clock = s.run.CLOCK_SECONDS;
        take_step(model);
        const double dlt = s.run.CLOCK_SECONDS - clock;  // s, the timestep the step took
        if (start < c.second_date)
            largest_before = std::max(largest_before, dlt);
        else
            largest_after = std::max(largest_after, dlt);
    }
    // A step that starts before the second date keeps the first maximum; a
    // lake at rest reaches each maximum.
    EXPECT_NEAR(largest_before, c.first_max, 1e-6);
    EXPECT_NEAR(largest_after, c.second_max, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimestepDates,
    ::testing::Values(DateCase{"growing", {"1.000", "2.000"}, {"120.0", "900.0"}, 120.0, 900.0, 2.0},
                      DateCase{"shrinking", {"1.000", "1.500"}, {"1800.0", "60.0"}, 1800.0, 60.0, 1.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs::testing

// With the ice computation off, water that cools below freezing draws one
// warning, naming the day and the segment and saying that the ice
// computation is off; with it on, or in water that stays above freezing,
// there is none.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../driver/basin_case.hpp"

namespace hs::testing {
namespace {

struct FreezingCase {
    const char* name;
    double air, dew;  // deg C
    bool ice;
    int warnings;     // freezing warnings expected in hs.wrn
};

void PrintTo(const FreezingCase& c, std::ostream* os) { *os << c.name; }

class FreezingWithoutIce : public ::testing::TestWithParam<FreezingCase> {};

TEST_P(FreezingWithoutIce, WarnsOnceWhenNoIceCanForm) {
    const FreezingCase& c = GetParam();
    BasinCase b;
    b.end_day = 3.0;
    b.temperature = 1.0;
    b.air_temperature = c.air;
    b.dew_point = c.dew;
    b.wind = 20.0;
    b.heat_exchange = true;
    b.constituents = false;
    b.ice = c.ice;
    BasinRun run(b, std::string("freezing_") + c.name);
    run.set_up();
    ModelState& s = run.state();
    double coldest = 1e30;
    while (!s.run.RUN_FINISHED) {
        take_step(*run.model);
        for (int i = 2; i <= 25; ++i) coldest = std::min(coldest, s.cell.T2(s.wb.KTWB(1), i));
    }
    run.model->run_files.warning.close();
    std::ifstream in(run.dir.path / "hs.wrn");
    int found = 0;
    std::string line;
    for (std::string l; std::getline(in, l);)
        if (l.find("below freezing") != std::string::npos) {
            ++found;
            line = l;
        }
    EXPECT_EQ(found, c.warnings) << line;
    if (c.warnings > 0) {
        EXPECT_LT(coldest, 0.0);
        EXPECT_EQ(line.rfind("Water below freezing (-", 0), 0u) << line;
        EXPECT_NE(line.find(" in segment "), std::string::npos) << line;
        EXPECT_NE(line.find(" of waterbody 1 on day 1."), std::string::npos) << line;
        EXPECT_NE(line.find("the ice computation is off"), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FreezingWithoutIce,
                         ::testing::Values(FreezingCase{"cold_spell_without_ice", -40.0, -45.0, false, 1},
                                           FreezingCase{"cold_spell_with_ice", -40.0, -45.0, true, 0},
                                           FreezingCase{"mild_weather_without_ice", 10.0, 5.0, false, 0}),
                         [](const ::testing::TestParamInfo<FreezingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs::testing

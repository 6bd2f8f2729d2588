// The withdrawal outputs of a gate release: the bundled river-reservoir case
// opens its gate on its first day, and the gate's water leaves the model at
// segment 21. With the gate's gas switch on, the printed oxygen is the one
// below the gate (the structure's total-dissolved-gas equation), not the
// oxygen of the reservoir layers the gate draws from.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/hydrostrat.hpp"
#include "output_fixture.hpp"

namespace hs {
namespace {

using namespace output_testing;
namespace fs = std::filesystem;

// Sets field n (columns 8n+1 .. 8n+8) of the data record of the control-file
// card `label` (the second line carrying the label; the first is its header).
void set_card_field(const fs::path& dir, const std::string& label, int n, const std::string& value) {
    const auto path = dir / "hs_con.npt";
    std::vector<std::string> lines = lines_of(OutputCase::read(path));
    std::string key = label;
    key.resize(8, ' ');
    int seen = 0;
    for (auto& l : lines) {
        if (l.substr(0, 8) != key || ++seen != 2) continue;
        if (l.size() < static_cast<std::size_t>(8 * n + 8)) l.resize(static_cast<std::size_t>(8 * n + 8), ' ');
        l.replace(static_cast<std::size_t>(8 * n), 8, std::string(8 - value.size(), ' ') + value);
        std::ofstream out(path, std::ios::binary);
        for (const auto& x : lines) out << x << "\n";
        return;
    }
    FAIL() << "no card " << label;
}

// The numbers of the first row of a withdrawal-output file (after its three
// header lines). The 8-column fields may touch, so they are cut by column.
std::vector<double> first_row(const fs::path& p) {
    const auto l = lines_of(OutputCase::read(p));
    std::vector<double> v;
    if (l.size() < 4) return v;
    for (std::size_t c = 0; c + 8 <= l[3].size(); c += 8) v.push_back(std::stod(l[3].substr(c, 8)));
    return v;
}

struct GateGasCase {
    const char* name;
    const char* gas_switch;         // GASGTC
    const char* percent;            // BGASGT: the total dissolved gas of equation 1 at any flow (AGASGT 0)
    double saturation_below_gate;   // the expected oxygen below the gate over its saturation; 0: the layers' own
};

void PrintTo(const GateGasCase& c, std::ostream* os) { *os << c.name; }

class GateReleaseGas : public ::testing::TestWithParam<GateGasCase> {};

TEST_P(GateReleaseGas, OxygenOfTheWithdrawalOutputsIsTheOneBelowTheGate) {
    const GateGasCase& tc = GetParam();
    setup_testing::TempDir dir;
    for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "examples" / "river_reservoir"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir.path / e.path().filename());
    set_card_field(dir.path, "TIME", 2, "120.200");  // the gate runs on day 120
    set_card_field(dir.path, "WDO SEG", 1, "21");    // where the gate's water leaves
    set_card_field(dir.path, "GATEGAS", 1, tc.gas_switch);
    set_card_field(dir.path, "GATEGAS", 4, tc.percent);
    auto model = std::make_unique<Model>(dir.path);
    HYDROSTRAT(*model);
    const ModelState& s = model->state;

    const auto flow = first_row(dir.path / "qwo_21.opt");
    const auto temperature = first_row(dir.path / "two_21.opt");
    const auto conc = first_row(dir.path / "cwo_21.opt");
    const auto derived = first_row(dir.path / "dwo_21.opt");
    ASSERT_EQ(flow.size(), 2u);
    ASSERT_GT(flow[1], 0.1) << "the gate releases water";
    ASSERT_EQ(temperature.size(), 2u);
    ASSERT_EQ(conc.size(), 4u);  // JDAY, TDS, AGE, DO
    ASSERT_EQ(derived.size(), 2u);  // JDAY, %DO
    const double oxygen = conc[3], percent = derived[1];

    // Fresh-water saturation at the printed temperature and the air pressure
    // of the reservoir's surface (it moves by centimetres over the run).
    const Integer kt = s.wb.KTWB(1);
    const double elevation = s.cell.LAYER_TOP_ELEVATION(kt, 21) - s.seg.Z(21) * s.branch.BRANCH_SLOPE_COSINE(1);
    const double pressure = std::pow(1.0 - elevation / 1000.0 / 44.3, 5.25);
    const double saturation = pressure * std::exp(7.7117 - 1.31403 * std::log(temperature[1] + 45.93));

    if (tc.saturation_below_gate > 0.0) {
        // Printed with three significant digits.
        EXPECT_NEAR(oxygen, tc.saturation_below_gate * saturation, 0.006 * oxygen);
        EXPECT_NEAR(percent, 100.0 * tc.saturation_below_gate, 0.6);
    } else {
        // The layers' own oxygen, below saturation in this spring reservoir,
        // and its own percent of saturation.
        EXPECT_LT(oxygen, 0.95 * saturation);
        EXPECT_NEAR(percent, 100.0 * oxygen / saturation, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gate, GateReleaseGas,
    ::testing::Values(GateGasCase{"supersaturated", "      ON", "105.000", 1.05},
                      // Equations of total dissolved gas never leave a release below saturation.
                      GateGasCase{"below_hundred_percent", "      ON", " 90.000", 1.00},
                      GateGasCase{"gas_off", "     OFF", "105.000", 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs

// A value too wide for a fixed field of the snapshot's header is written in
// the exponent form of the same width, so that the number is kept and the
// columns after it stay where they are; integer fields keep their asterisks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "output_fixture.hpp"

namespace hs {
namespace {

using namespace output_testing;

struct OverflowCase {
    const char* name;
    std::function<void(ModelState&)> set;
    const char* line;  // the whole line expected in the snapshot
};

void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }

class SnapshotOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(SnapshotOverflow, KeepsTheNumberInTheFieldsWidth) {
    OutputCase c;
    auto& s = c.s();
    s.out.SNAPSHOT_SEGMENT_COUNT(1) = 1;
    s.out.SNAPSHOT_SEGMENT(1, 1) = 4;
    s.branch.UPSTREAM_FLOW_BOUNDARY(1) = true;
    GetParam().set(s);
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_SNAPSHOT(s, f, 1); });
    const auto l = lines_of(t);
    EXPECT_NE(std::find(l.begin(), l.end(), std::string(GetParam().line)), l.end()) << t;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SnapshotOverflow,
    ::testing::Values(
        OverflowCase{"inflow_of_1e5", [](ModelState& s) { s.branch.QIN(1) = 1.0e5; },
                     "       Inflow       [QIN] =0.10E+06 m^3/sec"},
        OverflowCase{"inflow_of_minus_1e7", [](ModelState& s) { s.branch.QIN(1) = -1.0e7; },
                     "       Inflow       [QIN] =-.10E+08 m^3/sec"},
        OverflowCase{"inflow_that_fits", [](ModelState& s) { s.branch.QIN(1) = 99999.99; },
                     "       Inflow       [QIN] =99999.99 m^3/sec"},
        OverflowCase{"inflow_temperature_of_1e6", [](ModelState& s) { s.branch.TIN(1) = 1.0e6; },
                     "       Temperature  [TIN] =0.10E+07 \xf8" "C"},
        OverflowCase{"air_temperature_of_1e7", [](ModelState& s) { s.wb.TAIR(1) = 1.0e7; },
                     "     Air temperature          [TAIR] =0.100E+08 \xf8" "C"},
        OverflowCase{"total_outflow_of_2e8",
                     [](ModelState& s) {
                         s.branch.DOWNSTREAM_FLOW_BOUNDARY(1) = true;
                         s.branch.TOTAL_OUTFLOW(1) = 2.0e8;
                     },
                     "   Total outflow [QOUT] =0.20E+09 m^3/s"},
        // An integer field keeps its asterisks.
        OverflowCase{"timestep_of_1e12", [](ModelState& s) { s.run.DLT_DISPLAYED = 1.0e12; },
                     "   Timestep             [DLT] =********** sec"}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs

namespace hs {
namespace {

using namespace output_testing;

// The cells of the layer-by-segment tables take the same way: a value too
// wide for its fixed cell is written in the exponent form of the cell's ten
// columns, and one that fits is written as before.
TEST(GridTableOverflow, CellsKeepTheNumberInTenColumns) {
    OutputCase c;
    auto& s = c.s();
    s.wb.KTWB(1) = 2;
    s.out.SNAPSHOT_SEGMENT_COUNT(1) = 3;
    for (Integer p = 1; p <= 3; ++p) s.out.SNAPSHOT_SEGMENT(p, 1) = 3 + p;
    s.out.SNAPSHOT_DEEPEST_LAYER(1) = 2;
    for (Integer i = 4; i <= 6; ++i) s.seg.BOTTOM_LAYER(i) = 2;
    s.cell.DEPTH_TO_LAYER_MIDDLE(2, 7) = 0.25;
    s.out.HYDRODYNAMIC_OUTPUT(4, 1) = true;
    s.out.HYDRODYNAMIC_GRAPH_FORMAT(4) = Text<9>("(F10.2)");
    s.out.HYDRODYNAMIC_GRAPH_LABEL(4) = Text<43>("Temperature, C");
    s.cell.TEMPERATURE(2, 4) = 1.0e9;
    s.cell.TEMPERATURE(2, 5) = 1234567.0;
    s.cell.TEMPERATURE(2, 6) = 20.0;
    s.run.CONSTITUENT_COMPUTATION_ON = true;
    s.param.NACTIVE_CONSTITUENTS = 1;
    s.param.ACTIVE_CONSTITUENT_LIST(1) = 1;
    s.out.CONSTITUENT_OUTPUT(1, 1) = true;
    s.out.CONSTITUENT_GRAPH_SCALE(1) = 1.0;
    s.conc.CONCENTRATION(2, 4, 1) = 1.0e7;    // 10000000.000 needs 12 columns
    s.conc.CONCENTRATION(2, 5, 1) = 10000.0;  // 10000.000 fits
    s.conc.CONCENTRATION(2, 6, 1) = -2.5e8;
    s.run.IWATERBODY = 1;
    Integer first = 0, skipped = 0;
    const std::string t = c.text_of([&](OutputFile& f) { OUTPUT(s, f, s.run.JDAY, first, 3, 2, skipped); });
    const auto l = lines_of(t);
    auto has = [&](const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); };
    EXPECT_TRUE(has("    2    0.250.1000E+101234567.00     20.00")) << t;
    EXPECT_TRUE(has("    2    0.250.1000E+08 10000.000-.2500E+09")) << t;
    EXPECT_EQ(t.find('*'), std::string::npos) << t;
}

}  // namespace
}  // namespace hs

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

/*
 * Checks the text and bytes that the time series, withdrawal output and kinetic flux writers
 * produce. A test builds an OutputCase, fills the model state it holds, runs a writer on an open
 * file and compares the result with literal lines or decoded bytes. Several writer calls can share
 * one state, so what an earlier call changed, such as the flux sums, is still there for the next
 * one. Cases that need other array sizes pass a CaseSpec or a hook on the dimensions when the
 * OutputCase is built.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "output_fixture.hpp"

namespace hs {
namespace {

using namespace output_testing;

void one_epiphyton_two_withdrawals(Dimensions& d) {
    d.NEPIPHYTON = 1;
    d.NWITHDRAWALS = 2;
}
// Loops over the count that one_epiphyton_two_withdrawals sets, so the dimensions must be settled
// before this runs; with two withdrawals both IWD(1) and IWD(2) become 5.
void withdrawals_at_segment_5(ModelState& s) {
    for (int j = 1; j <= s.dims.NWITHDRAWALS; ++j) s.rel.IWD(j) = 5;
}

TEST(TimeSeries, FileNamesFromTheBaseName) {
    OutputCase c;
    auto& s = c.s();
    s.run.TIME_SERIES_FILE = Text<72>("tsr.opt");
    EXPECT_EQ(time_series_file_name(s, 2), "tsr_2.opt");
    // Without a "." the name part is empty.
    s.run.TIME_SERIES_FILE = Text<72>("series");
    // The name given here has no extension, so the ".opt" in the result is supplied by the
    // function itself.
    EXPECT_EQ(time_series_file_name(s, 1), "_1.opt");
}

TEST(TimeSeries, HeaderLabelsEveryColumnTheRowsCarry) {
    OutputCase c(CaseSpec{}, one_epiphyton_two_withdrawals, withdrawals_at_segment_5);
    auto& s = c.s();
    auto& o = s.out;
    o.TIME_SERIES_SEGMENT.allocate("TIME_SERIES_SEGMENT", 1);
    o.TIME_SERIES_DEPTH.allocate("TIME_SERIES_DEPTH", 1);
    o.TIME_SERIES_SEGMENT(1) = 4;
    o.TIME_SERIES_DEPTH(1) = 50.0;  // deeper than the water: the bottom layer
    s.param.NACTIVE_CONSTITUENTS = 1;
    s.param.ACTIVE_CONSTITUENT_LIST(1) = 1;
    s.param.CONSTITUENT_NAME(1) = Text<8>("     TDS");
    s.wb.KTWB(1) = 2;
    s.seg.BOTTOM_LAYER(4) = 3;
    // Layer 2 ends at depth 1 and layer 3 at depth 2. The requested 50 lies below both, so the row
    // has to read layer 3, the one filled below.
    for (int k = 2; k <= 3; ++k) s.cell.DEPTH_TO_LAYER_BOTTOM(k, 4) = k - 1.0;
    s.run.DLT = 60.0;
    s.seg.ELWS(4) = 105.25;
    s.cell.T2(3, 4) = 8.5;
    s.seg.Q(4) = 1.5;
    s.conc.CONCENTRATION(3, 4, 1) = 123.4;
    s.conc.EPIPHYTON_AREAL_DENSITY(3, 4, 1) = 0.5;
    const std::string h = c.text_of([&](OutputFile& f) { WRITE_TIME_SERIES_HEADER(s, f, 1); });
    // Eleven lines precede the column labels, which puts the labels at index 11.
    EXPECT_EQ(lines_of(h).size(), 12u);
    EXPECT_EQ(lines_of(h)[11], "      JDAY       DLT      ELWS        T2         Q       TDS      EPI1");
    // 123.4 comes out as "123." and 0.5 as "0.500": the constituent columns keep three significant
    // digits, not a fixed number of decimals.
    const std::string row = c.text_of([&](OutputFile& f) { WRITE_TIME_SERIES_RECORD(s, f, 1); });
    // General format: the fixed form, its 4 trailing blanks moved to the front.
    EXPECT_EQ(row, "   100.500     60.00    105.25      8.50      1.50      123.     0.500\n");
    // The same number of columns in the header and the row.
    EXPECT_EQ(lines_of(h)[11].size(), row.size() - 1);
}

TEST(WithdrawalOutputs, FlowWeightedMeansOfWhatLeavesTheSegment) {
    OutputCase c(CaseSpec{}, one_epiphyton_two_withdrawals, withdrawals_at_segment_5);
    auto& s = c.s();
    auto& o = s.out;
    auto& rel = s.rel;
    o.WITHDRAWAL_OUTPUT_SEGMENT.allocate("WITHDRAWAL_OUTPUT_SEGMENT", 3);
    o.WITHDRAWAL_OUTPUT_FLOW.allocate("WITHDRAWAL_OUTPUT_FLOW", 3);
    o.WITHDRAWAL_OUTPUT_TEMPERATURE.allocate("WITHDRAWAL_OUTPUT_TEMPERATURE", 3);
    o.WITHDRAWAL_OUTPUT_CONCENTRATION.allocate("WITHDRAWAL_OUTPUT_CONCENTRATION", s.dims.NCONSTITUENTS, 3);
    o.WITHDRAWAL_OUTPUT_DERIVED.allocate("WITHDRAWAL_OUTPUT_DERIVED", Dimensions::NDERIVED_CONSTITUENTS, 3);
    o.WITHDRAWAL_OUTPUT_SEGMENT(1) = 5;  // a withdrawal, and a release delivered elsewhere
    o.WITHDRAWAL_OUTPUT_SEGMENT(2) = 7;  // the branch outflow
    o.WITHDRAWAL_OUTPUT_SEGMENT(3) = 6;  // nothing leaves
    s.wb.KTWB(1) = 2;
    s.run.NWITHDRAWALS_THIS_STEP = 2;
    for (int j : {1, 2}) {
        rel.IWD(j) = 5;
        rel.QWD(j) = 2.0;
        rel.WITHDRAWAL_BRANCH(j) = 1;
        rel.WITHDRAWAL_ZONE_TOP_LAYER(j) = 2;
        rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(j) = 3;
        // The layer flows add up to QWD (0.5 + 1.5 = 2.0), so they can serve as the weights of the
        // mean temperature.
        rel.QSW(2, j) = 0.5;
        rel.QSW(3, j) = 1.5;
    }
    // Ties withdrawal 2 to release 1. Its 2.0 must stay out of the total of segment 5, or the flow
    // would read 4.00 instead of 2.00.
    rel.RELEASE_WITHDRAWAL(2) = 1;
    s.cell.TEMPERATURE(2, 5) = 20.0;
    s.cell.TEMPERATURE(3, 5) = 10.0;
    s.branch.TOTAL_OUTFLOW(1) = 3.0;
    s.branch.OUTFLOW_TEMPERATURE(1) = 12.0;
    std::array<std::string, 3> flow, temp;
    for (int j = 1; j <= 3; ++j) {
        // The writer takes an array of four files; only the flow and temperature files are created
        // here.
        std::array<OutputFile, 4> f;
        f[0].create(c.dir.path / ("q" + std::to_string(j)), "q");
        f[1].create(c.dir.path / ("t" + std::to_string(j)), "t");
        WRITE_WITHDRAWAL_OUTPUT_RECORDS(s, f, j);
        f[0].close();
        f[1].close();
        flow[j - 1] = OutputCase::read(c.dir.path / ("q" + std::to_string(j)));
        temp[j - 1] = OutputCase::read(c.dir.path / ("t" + std::to_string(j)));
    }
    EXPECT_EQ(flow[0], " 100.500    2.00\n");
    EXPECT_EQ(temp[0], " 100.500   12.50\n");  // (20 x 0.5 + 10 x 1.5) / 2
    EXPECT_EQ(flow[1], " 100.500    3.00\n");
    EXPECT_EQ(temp[1], " 100.500   12.00\n");
    // With no flow out of segment 6 the weights sum to zero, and the mean must print as 0.00
    // rather than the outcome of 0 / 0.
    EXPECT_EQ(flow[2], " 100.500    0.00\n");
    EXPECT_EQ(temp[2], " 100.500    0.00\n");
}

CaseSpec two_waterbodies() {
    CaseSpec c;
    c.nsegments = 10;
    // Branch 1 covers segments 2 to 4 and branch 2 segments 6 to 8, one branch to a waterbody, so
    // segment 3 belongs to waterbody 1 and segment 7 to waterbody 2.
    c.branches = {{2, 4}, {6, 8}};
    c.waterbodies = {{1, 1}, {2, 2}};
    return c;
}

TEST(KineticFlux, EachWaterbodyKeepsItsOwnSumsAndInterval) {
    OutputCase c(two_waterbodies());
    auto& s = c.s();
    auto& o = s.out;
    auto& sum = s.conc.KINETIC_FLUX_SUM;
    for (int jw = 1; jw <= 2; ++jw) {
        s.wb.KTWB(jw) = 2;
        o.FLUX_FILE_ASCII(jw) = true;
        o.FLUX_OUTPUT_COUNT(jw) = 1;
        o.FLUX_OUTPUT_LIST(1, jw) = 4;
        o.SNAPSHOT_SEGMENT_COUNT(jw) = 1;
        o.SNAPSHOT_DEEPEST_LAYER(jw) = 2;
    }
    o.SNAPSHOT_SEGMENT(1, 1) = 3;
    o.SNAPSHOT_SEGMENT(1, 2) = 7;
    for (int i = 2; i <= 8; ++i) s.seg.BOTTOM_LAYER(i) = 2;
    s.conc.KINETIC_FLUX_SUM(2, 3, 4) = 1000.0;
    s.conc.KINETIC_FLUX_SUM(2, 7, 4) = 4000.0;
    // Waterbody 1 after one day, waterbody 2 after two.
    s.run.FLUX_INTERVAL_SECONDS = 86400.0;
    // The sum becomes a daily rate: 1000 over 86400 s is 1000 per day. For waterbody 2 below, 4000
    // over two days is 2000 per day.
    const std::string t1 = c.text_of([&](OutputFile& f) { WRITE_FLUX_OUTPUT(s, f, 1); });
    EXPECT_NE(t1.find("\n  2 0.100E+04\n"), std::string::npos) << t1;
    EXPECT_DOUBLE_EQ(sum(2, 3, 4), 0.0);
    EXPECT_DOUBLE_EQ(sum(2, 7, 4), 4000.0);  // not zeroed by the other waterbody's output
    s.run.FLUX_INTERVAL_SECONDS = 2 * 86400.0;
    const std::string t2 = c.text_of([&](OutputFile& f) { WRITE_FLUX_OUTPUT(s, f, 2); });
    EXPECT_NE(t2.find("\n  2 0.200E+04\n"), std::string::npos) << t2;
    // A second output of waterbody 1 with nothing summed and no time passed writes 0.
    const std::string t3 = c.text_of([&](OutputFile& f) {
        s.run.FLUX_INTERVAL_SECONDS = 86400.0 * 2;
        // Start and current time are made equal, so the elapsed time is zero and the rate has no
        // divisor to use.
        o.FLUX_INTERVAL_START(1) = s.run.FLUX_INTERVAL_SECONDS;
        WRITE_FLUX_OUTPUT(s, f, 1);
    });
    EXPECT_NE(t3.find("\n  2  0.00    \n"), std::string::npos) << t3;
}

TEST(KineticFlux, UnformattedFileGetsOneFramedRecordPerOutput) {
    OutputCase c;
    auto& s = c.s();
    auto& o = s.out;
    s.wb.KTWB(1) = 2;
    o.FLUX_FILE_BINARY(1) = true;
    o.FLUX_OUTPUT_COUNT(1) = 2;
    o.FLUX_OUTPUT_LIST(1, 1) = 4;
    o.FLUX_OUTPUT_LIST(2, 1) = 9;
    for (int i = 2; i <= 7; ++i) s.seg.BOTTOM_LAYER(i) = 3;
    s.conc.KINETIC_FLUX_SUM(3, 5, 9) = 43200.0;
    s.run.FLUX_INTERVAL_SECONDS = 43200.0;
    const std::string t = c.text_of(
        [&](OutputFile& f) {
            WRITE_FLUX_OUTPUT(s, f, 1);
            WRITE_FLUX_OUTPUT(s, f, 1);
        },
        true);
    // A record holds the whole sum array as doubles between two 4-byte lengths, hence 8 extra
    // bytes per record.
    const std::size_t payload = s.conc.KINETIC_FLUX_SUM.size() * sizeof(double);
    ASSERT_EQ(t.size(), 2 * (payload + 8));
    std::uint32_t head = 0, tail = 0;
    std::memcpy(&head, t.data(), 4);
    std::memcpy(&tail, t.data() + 4 + payload, 4);
    EXPECT_EQ(head, payload);
    EXPECT_EQ(tail, payload);
    // Cell (3, 5) of flux 9, converted to a daily rate.
    const std::size_t at = ((9 - 1) * 8 * 8 + (5 - 1) * 8 + (3 - 1)) * sizeof(double);
    // The array is stored with the layer varying fastest, then the segment, then the flux. The
    // cell is element 512 + 32 + 2 = 546, at byte 4368 of the payload; the 4 skips the leading
    // length.
    double v = 0.0;
    std::memcpy(&v, t.data() + 4 + at, sizeof v);
    // 43200 summed over 43200 s is 1 per second, or 86400 per day.
    EXPECT_DOUBLE_EQ(v, 86400.0);
}

}  // namespace
}  // namespace hs

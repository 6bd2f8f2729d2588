/*
 * Pins the text of the output writers: vector plot, withdrawal headers, flux maps and profile
 * header. Each test puts recognisable values into the small state of an OutputCase, runs one
 * writer into a file and compares the result with strings assembled in the test. Column widths,
 * padding and blank lines are therefore part of what is checked, and a change of format must be
 * repeated here. The vector plot is also parsed again, to show that its numbers survive the round
 * trip.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/free_format.hpp"
#include "output_fixture.hpp"

namespace hs {
namespace {

using namespace output_testing;

// Checks the first two records as text and the three fields by reading them back.
TEST(VectorPlot, RecordOfTheWholeWaterbody) {
    OutputCase c;
    auto& s = c.s();
    s.wb.KTWB(1) = 2;
    for (int i = 1; i <= 8; ++i) {
        s.seg.Z(i) = 0.5;
        // Elevation and U vary only with the layer and W only with the segment, so swapping the
        // two directions in the writer would change the values found below.
        for (int k = 1; k <= 8; ++k) {
            s.cell.LAYER_TOP_ELEVATION(k, i) = 108.0 - k;
            s.cell.U(k, i) = 0.125 * k;
            s.cell.VERTICAL_VELOCITY(k, i) = -1.0e-5 * i;
        }
    }
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_VECTOR_PLOT_RECORD(s, f, 1); });
    const auto l = lines_of(t);
    ASSERT_GE(l.size(), 5u);
    // Day, the 13-character date text, year, surface layer, first segment of each branch.
    EXPECT_EQ(l[0], "100.5     April 10, 2026 2 2");
    // Z times the slope cosine over segments 2..7.
    EXPECT_EQ(l[1], "0.5 0.5 0.5 0.5 0.5 0.5");
    // Elevations, U and W over layers 2..8 of segments 2..7, layers fastest,
    // each read back bit for bit.
    std::istringstream in(t);
    // Reads the same text from its start. Record 2 is opened and closed without reading, because
    // its text was already compared above.
    FreeFormatReader rd(in, "vpl");
    Real day = 0.0;
    rd.begin_record("1");
    rd.read("JDAY", day);
    rd.end_record();
    rd.begin_record("2");
    rd.end_record();
    // 7 layers times 6 segments. Layer k of segment i sits at (i - 2) * 7 + (k - 2), so index 6 is
    // layer 8 of segment 2, where U is 0.125 * 8 = 1, and index 41 is layer 8 of segment 7.
    std::vector<Real> elevation(42), u(42), w(42);
    rd.read_record("3", {{"ELEVATION", std::span<double>(elevation)}});
    rd.read_record("4", {{"U", std::span<double>(u)}});
    rd.read_record("5", {{"W", std::span<double>(w)}});
    EXPECT_EQ(day, 100.5);
    EXPECT_EQ(elevation[0], 106.0);  // layer 2 of segment 2
    EXPECT_EQ(elevation[7], 106.0);  // layer 2 of segment 3
    EXPECT_EQ(u[6], 1.0);            // layer 8 of segment 2
    // Exact equality holds only if the writer prints enough digits: this value has no exact binary
    // form, unlike the multiples of 0.125 in U.
    EXPECT_EQ(w[41], -1.0e-5 * 7);     // layer 8 of segment 7
}

TEST(WithdrawalOutputs, HeadersOfTheFourFiles) {
    OutputCase c;
    auto& s = c.s();
    s.run.CONSTITUENT_COMPUTATION_ON = true;
    s.run.DERIVED_CONSTITUENTS_ON = true;
    // Two active constituents and one selected derived one give the two and one name columns
    // expected in the third and fourth files.
    s.param.NACTIVE_CONSTITUENTS = 2;
    s.param.ACTIVE_CONSTITUENT_LIST(1) = 1;
    s.param.ACTIVE_CONSTITUENT_LIST(2) = 2;
    s.param.CONSTITUENT_NAME(1) = Text<8>("     TDS");
    s.param.CONSTITUENT_NAME(2) = Text<8>("      DO");
    s.out.NSELECTED_DERIVED_CONSTITUENTS(1) = 1;
    s.out.SELECTED_DERIVED_CONSTITUENT_LIST(1, 1) = 16;
    s.param.DERIVED_CONSTITUENT_NAME(16) = Text<8>("     %DO");
    s.out.WITHDRAWAL_OUTPUT_SEGMENT.allocate("WITHDRAWAL_OUTPUT_SEGMENT", 1);
    s.out.WITHDRAWAL_OUTPUT_SEGMENT(1) = 7;
    // The position in the array decides the content: flow, temperature, concentrations, derived
    // constituents.
    std::array<OutputFile, 4> f;
    const char* names[4] = {"q", "t", "c", "d"};
    for (int n = 0; n < 4; ++n) f[static_cast<std::size_t>(n)].create(c.dir.path / names[n], names[n]);
    WRITE_WITHDRAWAL_OUTPUT_HEADERS(s, f, 1);
    // Closing flushes the text to disk before it is read back.
    for (auto& x : f) x.close();
    EXPECT_EQ(OutputCase::read(c.dir.path / "q"), "Flow file for segment 7\n\n    JDAY     QWD\n");
    EXPECT_EQ(OutputCase::read(c.dir.path / "t"), "Temperature file for segment 7\n\n    JDAY       T\n");
    EXPECT_EQ(OutputCase::read(c.dir.path / "c"), "Concentration file for segment 7\n\n    JDAY     TDS      DO\n");
    EXPECT_EQ(OutputCase::read(c.dir.path / "d"), "Derived constituent file for segment 7\n\n    JDAY     %DO\n");
}

// Two fluxes are selected but only the first gets a nonzero sum, so a mix-up of flux numbers would
// show in the maps.
TEST(KineticFlux, TextMapWithItsTitleBlockAndPaging) {
    CaseSpec spec;
    spec.nlayers = 30;  // NLAYERS - KT = 28: the title returns before every map
    OutputCase c(spec);
    auto& s = c.s();
    auto& o = s.out;
    s.wb.KTWB(1) = 2;
    o.FLUX_FILE_ASCII(1) = true;
    o.FLUX_OUTPUT_COUNT(1) = 2;
    o.FLUX_OUTPUT_LIST(1, 1) = 64;
    o.FLUX_OUTPUT_LIST(2, 1) = 66;
    o.KINETIC_FLUX_LABEL(64) = Text<45>("DO rearation - source, kg/day");
    o.KINETIC_FLUX_LABEL(66) = Text<45>("DO SOD uptake - sink, kg/day");
    o.SNAPSHOT_SEGMENT_COUNT(1) = 1;
    o.SNAPSHOT_SEGMENT(1, 1) = 4;
    o.SNAPSHOT_DEEPEST_LAYER(1) = 3;
    for (int i = 2; i <= 7; ++i) s.seg.BOTTOM_LAYER(i) = 3;
    // With the interval of one day set below, this sum appears as 2.50 in layer 2 of the first
    // map; the other cells print 0.00.
    s.conc.KINETIC_FLUX_SUM(2, 4, 64) = 2.5;
    s.run.FLUX_INTERVAL_SECONDS = 86400.0;
    s.run.FLUX_TITLE_PENDING = true;
    const std::string t = c.text_of([&](OutputFile& f) { WRITE_FLUX_OUTPUT(s, f, 1); });
    std::string title;
    // Pads each title to 72 characters: "Title 1" has 7 and gets 65 blanks, "Title 10" has 8 and
    // gets 64.
    for (int n = 1; n <= 11; ++n) title += "Title " + std::to_string(n) + std::string(72 - 6 - (n >= 10 ? 2 : 1), ' ') + "\n";
    // The flux label fills 45 characters; this one has 29, hence 16 trailing blanks.
    const std::string map64 =
        "\n"
        "    April 10, 2026   Julian Date = 100 days 12.00 hours           DO rearation - source, kg/day" +
        std::string(45 - 29, ' ') +
        "\n"
        "\n"
        "            4\n"
        "  2  2.50    \n"
        "  3  0.00    \n";
    const std::string map66 =
        "\n"
        "    April 10, 2026   Julian Date = 100 days 12.00 hours           DO SOD uptake - sink, kg/day" +
        std::string(45 - 28, ' ') +
        "\n"
        "\n"
        "            4\n"
        "  2  0.00    \n"
        "  3  0.00    \n";
    // A blank line precedes each title block, the first one included.
    EXPECT_EQ(t, "\n" + title + map64 + "\n" + title + map66);
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

TEST(ProfileFile, HeaderByteForByte) {
    OutputCase c;
    auto& s = c.s();
    auto& o = s.out;
    s.wb.KTWB(1) = 2;
    o.PROFILE_SEGMENT_COUNT(1) = 1;
    o.PROFILE_SEGMENT(1, 1) = 4;
    s.seg.BOTTOM_LAYER(4) = 3;
    // Records every 5 days from day 100 give 100, 105 and 110; the next, 115, would pass the date
    // of 111, so the header announces 3.
    s.files.PROFILE_DATE(1, 1) = 100.0;
    s.files.PROFILE_DATE(2, 1) = 111.0;
    s.files.PROFILE_DATE(3, 1) = 111.0;
    s.files.PROFILE_FREQUENCY(1, 1) = 5.0;
    s.files.PROFILE_DATE_INDEX(1) = 1;
    o.CONSTITUENT_OUTPUT_SWITCH(1, 1) = Text<8>("      ON");
    for (int c1 = 1; c1 <= s.dims.NCONSTITUENTS; ++c1) o.CONSTITUENT_GRAPH_LABEL(c1) = Text<43>("C" + std::to_string(c1) + ", g/m^3");
    for (int d = 1; d <= 23; ++d) o.DERIVED_GRAPH_LABEL(d) = Text<43>("D" + std::to_string(d));
    s.cell.TEMPERATURE(2, 4) = 12.5;
    s.cell.TEMPERATURE(3, 4) = 11.25;
    // The expected switches and labels are laid out for 14 constituents, so another count stops
    // the test here.
    ASSERT_EQ(s.dims.NCONSTITUENTS, 14);
    const auto l = lines_of(c.text_of([&](OutputFile& f) { WRITE_PROFILE_HEADER(s, f, 1); }));
    std::vector<std::string> expected;
    // Layers, segments, records (days 100, 105 and 110), constituents, derived,
    // selected, date index, surface layer, constituents computed.
    expected.push_back("       8       1       3      14      23       0       1       2 F");
    expected.push_back("       4");
    // Switches take 4 characters, 20 to a line: 1 + 19 here and 17 on the next line make the 37
    // constituents and derived constituents.
    expected.push_back("  ON" + std::string(19 * 4, ' '));
    expected.push_back(std::string(17 * 4, ' '));
    // Takes at most 26 characters; a longer label would wrap the unsigned subtraction.
    auto label26 = [](const std::string& t) { return t + std::string(26 - t.size(), ' '); };
    // The literal is split because C is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    std::vector<std::string> labels = {label26("Temperature, \xf8" "C")};
    for (int c1 = 1; c1 <= 14; ++c1) labels.push_back(label26("C" + std::to_string(c1) + ", g/m^3"));
    for (int d = 1; d <= 23; ++d) labels.push_back("D" + std::to_string(d) + std::string(43 - (d >= 10 ? 3 : 2), ' '));
    // Two labels per line. 1 + 14 + 23 = 38 is even, so n + 1 stays inside the list.
    for (std::size_t n = 0; n < labels.size(); n += 2) expected.push_back(labels[n] + labels[n + 1]);
    expected.push_back("");  // no active or selected derived constituent
    expected.push_back("   3");
    expected.push_back("    1.00    1.00    1.00    1.00    1.00    1.00    1.00    1.00");
    // The count is that of the active layers of segment 4, 2 and 3, whose temperatures follow.
    expected.push_back("TEMP       2");
    expected.push_back("     12.50     11.25");
    // The first 11 lines are counted but not compared; the exact size also rules out extra lines
    // at the end.
    ASSERT_EQ(l.size(), 11 + expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) EXPECT_EQ(l[11 + n], expected[n]) << "line " << 12 + n;
    // Counting the records ahead must leave the date index where it was.
    EXPECT_EQ(s.files.PROFILE_DATE_INDEX(1), 1);
}

}  // namespace
}  // namespace hs

// The table of input series: its ranges, its refusal messages, and the
// reference docs/input-series.md, which is the table written out (the test
// renders the table and compares; on a difference it prints the text that
// belongs in the file).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "boundary/input_series.hpp"
#include "core/input_bounds.hpp"

namespace {

using hs::boundary::input_series;
using hs::boundary::input_series_table;
using hs::boundary::InputSeries;
using hs::boundary::out_of_range;

TEST(InputSeries, RangesIncludeTheirBoundsAndRefuseBeyondThem) {
    struct Case {
        const char* quantity;
        double value;
        bool taken;
    };
    const Case cases[] = {
        {"TAIR", -100.0, true}, {"TAIR", 70.0, true},     {"TAIR", 70.0001, false}, {"TAIR", 1034.0, false},
        {"TDEW", 60.0, true},   {"TDEW", 100.0, false},   {"WIND", 0.0, true},      {"WIND", -1e-9, false},
        {"CLOUD", 10.0, true},  {"CLOUD", 10.5, false},   {"CLOUD", -5.0, false},   {"SRON", 1500.0, true},  {"SRON", -2.0, true},  {"SRON", -100.0, false},
        {"SRON", 1e5, false},   {"TTR", -2.5, true},      {"TTR", -19.0, false},    {"TIN", 100.0, true},
        {"QTR", -5.0, true},    {"QDTR", -5.0, true},     {"QIN", -5.0, false},     {"QWD", -0.1, false},
        {"CTR", 0.0, true},     {"CTR", -1e-6, false},    {"SHADE_INPUT", -1.0, true},
        {"SHADE_INPUT", 1.0, true}, {"SHADE_INPUT", 1e5, false}, {"WIND_SHELTERING", -1.0, false},
        {"PHI", 1e6, true},     {"WATER_EXTINCTION", -0.01, false},
    };
    // out_of_range gives a message for a refused value and nothing for an accepted one, so the
    // negation turns its result into the taken flag.
    for (const Case& c : cases)
        EXPECT_EQ(!out_of_range(input_series(c.quantity), c.value), c.taken) << c.quantity << " " << c.value;
}

TEST(InputSeries, TheRefusalNamesTheQuantityValueRangeAndTheFieldLayout) {
    // The whole message is compared, so any change to its wording, number format or column hint
    // has to be repeated here. Dereferencing the result relies on 1034 being refused.
    EXPECT_EQ(*out_of_range(input_series("TAIR"), 1034.0),
              "the air temperature 1034 deg C lies outside -100 to 70 deg C, which no real weather or water reaches "
              "(values stand in 8-column fields: the day in columns 1-8, then columns 9-16, 17-24, ...; blanks "
              "inside a field are ignored)");
    const std::string shade = *out_of_range(input_series("SHADE_INPUT"), 1e5);
    // A position of 0 means the message starts with this text; what follows the comma is left
    // open. Only the upper limit is named here, unlike the two-sided range in the air temperature
    // message.
    EXPECT_EQ(shade.find("the shade factor (share of the short wave that reaches the water; negative: computed) "
                         "100000 lies above 1,"),
              0u)
        << shade;
}

TEST(InputSeries, EveryRowIsComplete) {
    std::set<std::string> quantities;
    for (const InputSeries& row : input_series_table()) {
        // insert reports false in second when the name is already in the set, which catches two
        // rows for one quantity.
        EXPECT_TRUE(quantities.insert(row.quantity).second) << "twice: " << row.quantity;
        // Dereferencing each text tests its first character, so an empty string fails. The unit is
        // left out because a row may have none; the rendered table then shows a dash.
        EXPECT_TRUE(*row.kind && *row.file_field && *row.column && *row.meaning && *row.interpolation) << row.quantity;
        // The limits are compared only when the row is bounded, and equal limits pass.
        if (row.bounded) { EXPECT_LE(row.minimum, row.maximum) << row.quantity; }
    }
    EXPECT_THROW(input_series("NO_SUCH_QUANTITY"), std::logic_error);
}

std::string range_text(const InputSeries& row) {
    if (!row.bounded) return "any number";
    auto n = [](double v) {
        std::string s = hs::number_text(v);
        // The leading hyphen is cut off and replaced by the HTML minus entity, which relies on
        // number_text putting the sign first.
        return v < 0 ? "&minus;" + s.substr(1) : s;
    };
    // A minimum this low stands for no lower limit, so a row with maximum 1 reads "up to 1"
    // instead of showing a huge negative number.
    if (row.minimum <= -1.0e29) return "up to " + n(row.maximum);
    return n(row.minimum) + " to " + n(row.maximum);
}

// The table as docs/input-series.md shows it.
std::string rendered_table() {
    std::ostringstream o;
    o << "| File kind | Named by | Where in the record | Quantity | Meaning | Unit | Accepted | Between records |\n";
    o << "|---|---|---|---|---|---|---|---|\n";
    for (const InputSeries& row : input_series_table()) {
        const std::string interpolation = std::string(row.interpolation);
        // Two values are fixed words; any other text is taken as the name of the switch that turns
        // interpolation on, and is quoted in the cell.
        const std::string between =
            interpolation == "steps"       ? "steps at each record"
            : interpolation == "read once" ? "read once"
                                           : "interpolated when `" + interpolation + "` is \"      ON\", else steps";
        // The cells must keep the order of the heading row above.
        o << "| " << row.kind << " | `" << row.file_field << "` | " << row.column << " | `" << row.quantity << "` | "
          << row.meaning << " | " << (*row.unit ? row.unit : "-") << " | " << range_text(row) << " | " << between
          << " |\n";
    }
    return o.str();
}

TEST(InputSeries, TheReferenceHoldsTheTableAsTheReaderUsesIt) {
    const std::filesystem::path doc = std::filesystem::path(HS_SOURCE_DIR) / "docs" / "input-series.md";
    std::ifstream in(doc);
    ASSERT_TRUE(in) << doc;
    std::stringstream text;
    text << in.rdbuf();
    // The begin marker includes its line break and the end marker does not, so the text between
    // them starts at the heading row and ends with the last row's line break, just as
    // rendered_table writes it.
    const std::string begin = "<!-- table of input series: begin -->\n", end = "<!-- table of input series: end -->";
    const std::string s = text.str();
    const auto b = s.find(begin), e = s.find(end);
    // Both markers must be found before the positions are used, since npos would make the substr
    // arithmetic meaningless.
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(e, std::string::npos);
    const std::string in_file = s.substr(b + begin.size(), e - b - begin.size());
    EXPECT_EQ(in_file, rendered_table()) << "docs/input-series.md must hold, between its markers:\n"
                                         << rendered_table();
}

}  // namespace

// The graph control file: layout, label split into name, unit and mass unit,
// left-adjusted print formats, and refused files.
#include <gtest/gtest.h>

#include <sstream>

#include "core/errors.hpp"
#include "setup/graph_file.hpp"
#include "setup_fixture.hpp"

namespace hs::setup_testing {
namespace {

struct LabelCase {
    const char* id;  // names the test
    const char* label;
    const char* name;       // 19 characters
    const char* unit;       // 6 characters
    const char* mass_unit;  // 4 characters
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// LabelCase. Without it a failing row would be shown as the raw bytes of its pointers.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.id; }

class ConstituentLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ConstituentLabel, SplitsIntoNameUnitAndMassUnit) {
    const LabelCase t = GetParam();
    const ConstituentLabelParts p = split_constituent_label(Text<43>(t.label));
    EXPECT_EQ(p.name.str(), t.name);
    EXPECT_EQ(p.unit.str(), t.unit);
    EXPECT_EQ(p.mass_unit.str(), t.mass_unit);
}

// With a comma, the unit starts two characters after it, and a caret that is missing or stands
// before the comma leaves both units blank. Without a comma the name is blank and the unit starts
// at the second character of the label, so "Tracer g/m^3" gives "racer ". Where there is a unit,
// the mass unit is its first character.
INSTANTIATE_TEST_SUITE_P(
    Labels, ConstituentLabel,
    ::testing::Values(
        LabelCase{"unit_in_g_per_m3", "Tracer, g/m^3", "Tracer             ", "g/m^3 ", "g   "},
        LabelCase{"mg_printed_as_g", "Phosphate, mg/m^3", "Phosphate          ", "g/m^3 ", "g   "},
        LabelCase{"no_caret", "Tracer, mg/l", "Tracer             ", "      ", "    "},
        LabelCase{"unit_cut_to_6", "Coliform, col/m^3", "Coliform           ", "col/m^", "c   "},
        LabelCase{"caret_in_the_name", "Ion^2, g/m3", "Ion^2              ", "      ", "    "},
        LabelCase{"no_comma", "Tracer g/m^3", "                   ", "racer ", "r   "},
        LabelCase{"no_comma_no_caret", "Tracer g/m3", "                   ", "r     ", "r   "},
        LabelCase{"name_cut_to_19", "Total dissolved solids and more, g/m^3", "Total dissolved sol", "g/m^3 ",
                  "g   "}));

// The width stays at nine: the leading blanks of "  F10.3" move to the end, and a format already
// at the left is unchanged.
TEST(GraphFile, LeftAdjustsThePrintFormat) {
    EXPECT_EQ(left_adjusted(Text<9>("  F10.3")).str(), "F10.3    ");
    EXPECT_EQ(left_adjusted(Text<9>("(E10.3)  ")).str(), "(E10.3)  ");
}

// A graph.npt for `nc` constituent slots; line `bad` (1-based, 0 for none) is
// replaced by `replacement`.
std::string graph_file(int nc, int bad = 0, const std::string& replacement = "", int drop_last = 0) {
    std::vector<std::string> lines = {"graph control file", "constituents", "label ... scale min max switch"};
    const auto pad = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    for (int jc = 1; jc <= nc; ++jc) {
        const std::string label = jc == 1 ? "Dissolved solids, g/m^3" : jc == 2 ? "Tracer, g/m^3" : "Slot " + std::to_string(jc) + ", mg/m^3";
        // The label fills columns 1 to 45 and four fields of eight columns follow. Only slot 1 has
        // its switch at the right of the field; the warning test counts on the others being at the
        // left.
        lines.push_back(pad(label, 45) + "     1.0     0.0   100.0" + (jc == 1 ? "      ON" : "ON      "));
    }
    lines.push_back("hydrodynamic fields");
    lines.push_back("label ... format min max switch");
    for (int p = 1; p <= 15; ++p)
        lines.push_back(pad("Field " + std::to_string(p), 44) + pad(p == 2 ? "  F10.3" : "(E10.3)", 9) + "   -10.0    10.0" +
                        (p == 4 ? "      ON" : "     OFF"));
    lines.push_back("derived constituents");
    lines.push_back("label ... scale min max switch");
    for (int p = 1; p <= 23; ++p) lines.push_back(pad("Derived " + std::to_string(p) + ", g/m^3", 45) + "     2.5       0      50      ON");
    // The replacement comes before any lines are dropped, so `bad` counts lines of the complete
    // file.
    if (bad > 0) lines[static_cast<std::size_t>(bad - 1)] = replacement;
    for (int n = 0; n < drop_last; ++n) lines.pop_back();
    std::ostringstream out;
    for (const auto& l : lines) out << l << "\n";
    return out.str();
}

TEST(GraphFile, ReadsTheThreeSections) {
    SetupCase c(CaseSpec{});
    const int nc = c.s().dims.NCONSTITUENTS;
    TempDir dir;
    dir.write("graph.npt", graph_file(nc));
    READ_GRAPH_FILE(c.s(), dir.path);
    const auto& o = c.s().out;
    const auto& p = c.s().param;
    EXPECT_EQ(o.CONSTITUENT_GRAPH_LABEL(1).trimmed(), "Dissolved solids, g/m^3");
    EXPECT_DOUBLE_EQ(o.CONSTITUENT_GRAPH_MAX(1), 100.0);
    EXPECT_TRUE(o.CONSTITUENT_GRAPH_SWITCH(1) == "      ON");
    // The switch is stored as written, not moved to the right of its field.
    EXPECT_TRUE(o.CONSTITUENT_GRAPH_SWITCH(3) == "ON      ");
    EXPECT_EQ(p.CONSTITUENT_UNIT(1).str(), "g/m^3 ");
    // The label of slot 3 is "Slot 3, mg/m^3"; the unit loses its milli prefix on the way in.
    EXPECT_EQ(p.CONSTITUENT_UNIT(3).str(), "g/m^3 ");
    // Slot 2 is printed in days whatever its label says.
    EXPECT_EQ(p.CONSTITUENT_UNIT(2).str(), "days  ");
    EXPECT_EQ(p.CONSTITUENT_MASS_UNIT(2).str(), "    ");
    EXPECT_EQ(p.CONSTITUENT_LABEL_NAME(2).trimmed(), "Tracer");
    EXPECT_EQ(o.HYDRODYNAMIC_GRAPH_FORMAT(2).str(), "F10.3    ");
    EXPECT_DOUBLE_EQ(o.HYDRODYNAMIC_GRAPH_MIN(7), -10.0);
    EXPECT_TRUE(o.HYDRODYNAMIC_GRAPH_SWITCH(4) == "      ON");
    EXPECT_DOUBLE_EQ(o.DERIVED_GRAPH_SCALE(23), 2.5);
    EXPECT_DOUBLE_EQ(o.DERIVED_GRAPH_MAX(23), 50.0);  // written without a decimal point
}

// A switch written at the left of its field is not on; as in the control
// file, the slip is warned about, naming the file, the line and the field.
TEST(GraphFile, WarnsOfASwitchWrittenAtTheLeftOfItsField) {
    SetupCase c(CaseSpec{});
    const int nc = c.s().dims.NCONSTITUENTS;
    // The checks below name slot 2, so the test stops here if there is no such slot.
    ASSERT_GE(nc, 2);
    TempDir dir;
    dir.write("graph.npt", graph_file(nc));
    ::testing::internal::CaptureStderr();
    READ_GRAPH_FILE(c.s(), dir.path);
    // This ends the capture, so it has to follow the read whose warnings are wanted.
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Slots 2 onwards read "ON      "; slot 1, the hydrodynamic and the
    // derived switches are written right.
    EXPECT_NE(err.find("graph.npt:5: field CONSTITUENT_GRAPH_SWITCH(2): \"ON      \" is not the keyword"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("CONSTITUENT_GRAPH_SWITCH(1)"), std::string::npos) << err;
    EXPECT_EQ(err.find("HYDRODYNAMIC_GRAPH_SWITCH"), std::string::npos) << err;
    EXPECT_EQ(err.find("DERIVED_GRAPH_SWITCH"), std::string::npos) << err;
    // One warning is expected for each of the slots 2 to nc; searching on from p + 1 steps past
    // the match just counted.
    std::size_t warnings = 0;
    for (std::size_t p = err.find("hydrostrat: warning:"); p != std::string::npos;
         p = err.find("hydrostrat: warning:", p + 1))
        ++warnings;
    EXPECT_EQ(warnings, static_cast<std::size_t>(nc - 1)) << err;
    EXPECT_FALSE(c.s().out.CONSTITUENT_GRAPH_SWITCH(2) == "      ON");
}

TEST(GraphFile, RefusesBadFiles) {
    SetupCase c(CaseSpec{});
    const int nc = c.s().dims.NCONSTITUENTS;
    const int first_hydro = 3 + nc + 2 + 1;
    // `line` is where the refusal must point. For the file that ends early this is the line of the
    // dropped last entry, one past the end of the text.
    const struct {
        const char* what;
        std::string text;
        int line;
    } cases[] = {
        {"letter in a number", graph_file(nc, 4, std::string(45, ' ') + "     1.x"), 4},
        {"unknown print format", graph_file(nc, first_hydro, std::string(44, ' ') + "(Q10.3)  "), first_hydro},
        {"format wider than a grid-table cell", graph_file(nc, first_hydro + 1, std::string(44, ' ') + "(F12.3)  "),
         first_hydro + 1},
        {"format of minimum width", graph_file(nc, first_hydro + 2, std::string(44, ' ') + "F0.3     "),
         first_hydro + 2},
        {"text format", graph_file(nc, first_hydro + 3, std::string(44, ' ') + "A10      "), first_hydro + 3},
        {"file ends early", graph_file(nc, 0, "", 1), 3 + nc + 2 + 15 + 2 + 23},
    };
    for (const auto& t : cases) {
        TempDir dir;
        dir.write("graph.npt", t.text);
        try {
            READ_GRAPH_FILE(c.s(), dir.path);
            // ADD_FAILURE records the miss and lets the loop go on to the remaining cases, where
            // FAIL would leave the test.
            ADD_FAILURE() << t.what << ": no error";
        } catch (const InputError& e) {
            EXPECT_EQ(e.line(), t.line) << t.what << ": " << e.what();
        }
    }
    // A directory without a graph.npt must be refused with the same exception type.
    TempDir empty;
    EXPECT_THROW(READ_GRAPH_FILE(c.s(), empty.path), InputError);
}

}  // namespace
}  // namespace hs::setup_testing

// Initial conditions: uniform values, vertical and longitudinal profile files,
// epiphyton, sediment, ice, eddy viscosity, dispersion, densities and the
// previous-step copies.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/errors.hpp"
#include "setup/initial_conditions.hpp"
#include "setup/start_switches.hpp"
#include "setup_fixture.hpp"

namespace hs::setup_testing {
namespace {

const Keyword ON("      ON");

// A block of a profile file: two skipped lines, then the values nine to a
// line after an 8-column label.
std::string block(const std::vector<Real>& values) {
    std::ostringstream out;
    out << "\nblock heading\n";
    for (std::size_t v = 0; v < values.size(); ++v) {
        if (v % 9 == 0) out << (v ? "\n" : "") << "LABEL   ";
        char field[16];
        std::snprintf(field, sizeof field, "%8.3f", values[v]);
        out << field;
    }
    if (!values.empty()) out << "\n";
    return out.str();
}

std::vector<Real> ramp(Real first, int n, Real step) {
    std::vector<Real> v;
    for (int i = 0; i < n; ++i) v.push_back(first + i * step);
    return v;
}

// Turns on constituent computation and the given constituents, decodes the
// codes, builds the active lists and the geometry.
void prepare(SetupCase& c, std::initializer_list<int> computed) {
    auto& s = c.s();
    s.run.CONSTITUENT_COMPUTATION_SWITCH = ON;
    for (const int jc : computed) s.param.CONSTITUENT_SWITCH(jc) = ON;
    DECODE_INITIAL_CONDITIONS(s);
    c.geometry();
    BUILD_ACTIVE_LISTS(s);
}

TEST(VerticalProfile, TemperatureAndTwoConstituentsOfTwentyLayers) {
    CaseSpec spec;
    spec.nlayers = 25;
    spec.elws = 121.5;  // surface layer 4
    spec.width = [](int k, int) { return k >= 2 && k <= 23 ? 10.0 : 0.0; };
    SetupCase c(spec);
    auto& s = c.s();
    s.wbset.TEMPERATURE_INITIAL_VALUE(1) = -1.0;
    s.wbset.CONSTITUENT_INITIAL_VALUE(2, 1) = -1.0;
    s.wbset.CONSTITUENT_INITIAL_VALUE(5, 1) = -1.0;
    s.wbset.CONSTITUENT_INITIAL_VALUE(6, 1) = 3.5;
    s.files.VERTICAL_PROFILE_FILE(1) = Text<72>("vpr.npt");
    prepare(c, {2, 5, 6});
    ASSERT_EQ(s.wb.KTWB(1), 4);
    ASSERT_EQ(s.wb.WATERBODY_DEEPEST_LAYER(1), 23);
    TempDir dir;
    dir.write("vpr.npt", "vertical profile\n" + block(ramp(20.0, 20, -0.5)) + block(ramp(1.0, 20, 0.1)) +
                             block(ramp(50.0, 20, 1.0)));
    INITIAL_CONDITIONS(s, dir.path);
    EXPECT_DOUBLE_EQ(s.cell.T2(4, 3), 20.0);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(13, 5), 15.5);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(23, 7), 10.5);
    EXPECT_DOUBLE_EQ(s.conc.CONCENTRATION(23, 2, 2), 2.9);
    EXPECT_DOUBLE_EQ(s.conc.CONCENTRATION_OLD(22, 6, 5), 68.0);
    EXPECT_DOUBLE_EQ(s.conc.CONCENTRATION_NEW(4, 4, 6), 3.5);
    // Boundary columns get their values in the step, not here.
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(10, 1), 0.0);
}

TEST(VerticalProfile, FileEndingInsideABlockIsRefused) {
    CaseSpec spec;
    SetupCase c(spec);
    c.s().wbset.TEMPERATURE_INITIAL_VALUE(1) = -1.0;
    c.s().files.VERTICAL_PROFILE_FILE(1) = Text<72>("vpr.npt");
    prepare(c, {});
    TempDir dir;
    dir.write("vpr.npt", "vertical profile\n\nheading\n");
    try {
        INITIAL_CONDITIONS(c.s(), dir.path);
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_NE(e.file().find("vpr.npt"), std::string::npos);
        EXPECT_EQ(e.line(), 4);
    }
    TempDir empty;
    EXPECT_THROW(INITIAL_CONDITIONS(c.s(), empty.path), InputError);
}

// A profile value that no water can have is refused at its line and field;
// a profile file that is needed but not named, or cannot be opened, at the
// line of the control file that names it.
TEST(VerticalProfile, ImpossibleValuesAndMissingFilesAreRefusedWhereTheyStand) {
    struct Case {
        const char* what;
        std::string text;  // of vpr.npt, "" for no file
        const char* name;  // as the control file names it
        std::string file;  // named in the refusal ("" for the profile file)
        int line;
        const char* field;
    };
    const std::string one_e300 = "LABEL     20.0001.0E+300\n";
    const Case cases[] = {
        {"temperature of 1e300", "vertical profile\n\nheading\n" + one_e300, "vpr.npt", "", 4, "value 2"},
        {"concentration of 1e307",
         "vertical profile\n" + block(ramp(20.0, 20, 0.0)) + "\nheading\nLABEL        1.0     1.01.0E+307\n",
         "vpr.npt", "", 9, "value 3"},
        {"no file named", "", "", "case/hs_con.npt", 77, "VERTICAL_PROFILE_FILE"},
        {"file missing", "", "absent.npt", "case/hs_con.npt", 77, "VERTICAL_PROFILE_FILE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CaseSpec spec;
        spec.nlayers = 25;
        spec.elws = 121.5;
        spec.width = [](int kk, int) { return kk >= 2 && kk <= 23 ? 10.0 : 0.0; };
        SetupCase c(spec);
        auto& s = c.s();
        s.wbset.TEMPERATURE_INITIAL_VALUE(1) = -1.0;
        s.wbset.CONSTITUENT_INITIAL_VALUE(2, 1) = -1.0;
        s.files.VERTICAL_PROFILE_FILE(1) = Text<72>(k.name);
        s.input_lines.control_file = "case/hs_con.npt";
        s.input_lines.note_at("VERTICAL_PROFILE_FILE", 1, 77);
        prepare(c, {2});
        TempDir dir;
        if (!k.text.empty()) dir.write("vpr.npt", k.text);
        try {
            INITIAL_CONDITIONS(s, dir.path);
            ADD_FAILURE() << "not refused";
        } catch (const InputError& e) {
            if (k.file.empty()) {
                EXPECT_EQ(std::filesystem::path(e.file()), dir.path / "vpr.npt");
            } else {
                EXPECT_EQ(e.file(), k.file);
            }
            EXPECT_EQ(e.line(), k.line) << e.what();
            EXPECT_EQ(e.field(), k.field) << e.what();
        }
    }
}

TEST(LongitudinalProfile, BlocksPerSegmentBranchByBranchThenConstituentByConstituent) {
    CaseSpec spec;
    spec.nsegments = 9;
    spec.branches = {{2, 3}, {6, 7}};
    spec.waterbodies = {{1, 2}};
    SetupCase c(spec);
    auto& s = c.s();
    s.wbset.TEMPERATURE_INITIAL_VALUE(1) = -2.0;
    s.wbset.CONSTITUENT_INITIAL_VALUE(4, 1) = -2.0;
    s.wbset.CONSTITUENT_INITIAL_VALUE(9, 1) = -5.0;
    s.files.LONGITUDINAL_PROFILE_FILE(1) = Text<72>("lpr.npt");
    prepare(c, {4, 9});
    // Layers 3..7 of segments 2, 3, 6, 7: value = kind x 100 + segment + layer / 10.
    std::string file = "longitudinal profile\n";
    for (const int kind : {1, 4, 9})
        for (const int i : {2, 3, 6, 7}) {
            std::vector<Real> v;
            for (int k = 3; k <= 7; ++k) v.push_back(kind * 100 + i + k / 10.0);
            file += block(v);
        }
    TempDir dir;
    dir.write("lpr.npt", file);
    INITIAL_CONDITIONS(s, dir.path);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(3, 2), 102.3);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(7, 6), 106.7);
    EXPECT_DOUBLE_EQ(s.conc.CONCENTRATION(5, 3, 4), 403.5);
    EXPECT_DOUBLE_EQ(s.conc.CONCENTRATION(4, 7, 9), 907.4);
}

// Epiphyton blocks run branch by branch and, within a branch, group by group
// (unlike the constituents, which run constituent by constituent).
TEST(LongitudinalProfile, EpiphytonBlocksGroupByGroupWithinEachBranch) {
    CaseSpec spec;
    spec.nsegments = 9;
    spec.branches = {{2, 3}, {6, 7}};
    spec.waterbodies = {{1, 2}};
    SetupCase c(spec, [](Dimensions& d) { d.NEPIPHYTON = 2; });
    auto& s = c.s();
    s.wbset.TEMPERATURE_INITIAL_VALUE(1) = 5.0;
    for (int je = 1; je <= 2; ++je) {
        s.wbset.EPIPHYTON_SWITCH(1, je) = ON;
        s.wbset.EPIPHYTON_INITIAL_VALUE(1, je) = -2.0;
    }
    s.files.LONGITUDINAL_PROFILE_FILE(1) = Text<72>("lpr.npt");
    prepare(c, {});
    // Layers 3..7: value = branch x 100 + group x 10 + segment + layer / 10.
    std::string file = "longitudinal profile\n";
    for (const int jb : {1, 2})
        for (const int je : {1, 2})
            for (const int i : jb == 1 ? std::vector<int>{2, 3} : std::vector<int>{6, 7}) {
                std::vector<Real> v;
                for (int k = 3; k <= 7; ++k) v.push_back(jb * 100 + je * 10 + i + k / 10.0);
                file += block(v);
            }
    TempDir dir;
    dir.write("lpr.npt", file);
    INITIAL_CONDITIONS(s, dir.path);
    const auto& epd = s.conc.EPIPHYTON_AREAL_DENSITY;
    EXPECT_DOUBLE_EQ(epd(3, 2, 1), 112.3);
    EXPECT_DOUBLE_EQ(epd(5, 3, 2), 123.5);
    EXPECT_DOUBLE_EQ(epd(4, 6, 1), 216.4);
    EXPECT_DOUBLE_EQ(epd(7, 7, 2), 227.7);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(4, 6), 5.0);
}

TEST(Sediment, UniformValuePerUnitCellThicknessTimesTheFactor) {
    CaseSpec spec;
    spec.waterbodies = {{1, 1, 100.0, 1, 2.0}};  // layers of 2 m
    spec.elws = 111.0;                            // 1 m above the top of the surface layer 3
    SetupCase c(spec);
    auto& s = c.s();
    s.wbset.SEDIMENT_SWITCH(1) = ON;
    s.wbset.SEDIMENT_INITIAL_VALUE(1) = 10.0;
    s.wbset.SEDIMENT_FACTOR(1) = 1.0;
    prepare(c, {});
    INITIAL_CONDITIONS(s, ".");
    ASSERT_EQ(s.wb.KTWB(1), 3);
    EXPECT_DOUBLE_EQ(s.cell.SEDIMENT(4, 5), 5.0);
    EXPECT_DOUBLE_EQ(s.cell.SEDIMENT(3, 5), 10.0 / 3.0);  // the surface cell is 3 m thick

    SetupCase d(spec);
    d.s().wbset.SEDIMENT_SWITCH(1) = ON;
    d.s().wbset.SEDIMENT_INITIAL_VALUE(1) = 10.0;
    d.s().wbset.SEDIMENT_FACTOR(1) = 0.5;
    prepare(d, {});
    INITIAL_CONDITIONS(d.s(), ".");
    EXPECT_DOUBLE_EQ(d.s().cell.SEDIMENT(4, 5), 2.5);
}

TEST(Epiphyton, WettedPerimeterOverAreaWithTheFormulaOfTheLayer) {
    for (const bool longitudinal : {false, true}) {
        CaseSpec spec;
        // Segment 6 has a single layer (the surface layer 3).
        spec.width = [](int k, int i) { return k >= 2 && k <= (i == 6 ? 3 : 7) ? 10.0 : 0.0; };
        SetupCase c(spec, [](Dimensions& d) { d.NEPIPHYTON = 1; });
        auto& s = c.s();
        s.wbset.EPIPHYTON_SWITCH(1, 1) = ON;
        s.wbset.EPIPHYTON_INITIAL_VALUE(1, 1) = longitudinal ? -2.0 : 2.0;
        s.files.LONGITUDINAL_PROFILE_FILE(1) = Text<72>("lpr.npt");
        prepare(c, {});
        std::string file = "longitudinal profile\n";
        for (int i = 2; i <= 7; ++i) file += block(std::vector<Real>(i == 6 ? 1 : 5, 2.0));
        TempDir dir;
        dir.write("lpr.npt", file);
        INITIAL_CONDITIONS(s, dir.path);
        const auto& epc = s.conc.EPIPHYTON_CONCENTRATION;
        EXPECT_DOUBLE_EQ(s.conc.EPIPHYTON_AREAL_DENSITY(5, 4, 1), 2.0);
        // Surface cell 1.5 m thick: both walls, no exposed bottom.
        EXPECT_DOUBLE_EQ(epc(3, 4, 1), 2.0 * (2.0 * 1.5) / 15.0);
        EXPECT_DOUBLE_EQ(epc(5, 4, 1), 2.0 * 2.0 / 10.0);
        EXPECT_DOUBLE_EQ(epc(7, 4, 1), 2.0 * (2.0 + 10.0) / 10.0);
        // A one-layer segment: the bottom formula from the longitudinal file,
        // the surface formula from a uniform value.
        EXPECT_DOUBLE_EQ(epc(3, 6, 1), longitudinal ? 2.0 * (2.0 + 10.0) / 10.0 : 2.0 * (2.0 * 1.5) / 15.0);
    }
}

TEST(StartValues, IceViscosityAndDispersion) {
    CaseSpec spec;
    spec.branches = {{2, 7, 0, -1}};  // an external head downstream
    SetupCase c(spec, [](Dimensions& d) { d.NINTERNAL_WEIRS = 1; });
    auto& s = c.s();
    s.wbset.ICE_COVER_SWITCH(1) = ON;
    s.wbset.ICE_INITIAL_THICKNESS(1) = 0.1;
    s.wbset.HORIZONTAL_DIFFUSIVITY(1) = 1.5;
    s.rel.INTERNAL_WEIR_SEGMENT(1) = 4;
    s.rel.INTERNAL_WEIR_TOP_LAYER(1) = 6;
    s.rel.INTERNAL_WEIR_BOTTOM_LAYER(1) = 6;
    prepare(c, {});
    INITIAL_CONDITIONS(s, ".");
    for (int i = 2; i <= 7; ++i) EXPECT_TRUE(s.seg.ICE_COVERED(i)) << i;
    EXPECT_FALSE(s.seg.ICE_COVERED(1));
    EXPECT_FALSE(s.seg.ICE_COVERED(8));
    const auto& az = s.cell.VERTICAL_EDDY_VISCOSITY;
    EXPECT_DOUBLE_EQ(az(3, 2), 1.4e-6);
    EXPECT_DOUBLE_EQ(az(6, 7), 1.4e-6);  // face DS: a downstream head
    EXPECT_DOUBLE_EQ(az(7, 3), 0.0);     // the bottom layer's interface
    EXPECT_DOUBLE_EQ(az(1, 1), 0.0);     // upstream flow boundary: no face
    EXPECT_DOUBLE_EQ(az(5, 4), 0.0);     // weir cells (5, 4) and (6, 4)
    EXPECT_DOUBLE_EQ(az(4, 4), 1.4e-6);
    const auto& dx = s.cell.LONGITUDINAL_DISPERSION;
    EXPECT_DOUBLE_EQ(dx(7, 2), 1.5);
    EXPECT_DOUBLE_EQ(dx(6, 4), 0.0);
    EXPECT_DOUBLE_EQ(dx(3, 7), 0.0);  // the last face of the branch
}

TEST(StartValues, FlowBoundaryDownstreamKeepsNoViscosityAtTheLastFace) {
    SetupCase c(CaseSpec{});
    prepare(c, {});
    INITIAL_CONDITIONS(c.s(), ".");
    EXPECT_DOUBLE_EQ(c.s().cell.VERTICAL_EDDY_VISCOSITY(3, 7), 0.0);
    EXPECT_DOUBLE_EQ(c.s().cell.VERTICAL_EDDY_VISCOSITY(3, 6), 1.4e-6);
}

TEST(StartValues, HeatContentAndDensities) {
    SetupCase c(CaseSpec{}, [](Dimensions& d) { d.NSUSPENDED_SOLIDS = 2; });
    auto& s = c.s();
    s.wbset.TEMPERATURE_INITIAL_VALUE(1) = 8.0;
    s.wbset.ENERGY_BALANCE_SWITCH(1) = ON;
    s.wbset.CONSTITUENT_INITIAL_VALUE(1, 1) = 120.0;
    s.wbset.CONSTITUENT_INITIAL_VALUE(2, 1) = 3.0;
    s.wbset.CONSTITUENT_INITIAL_VALUE(3, 1) = 4.0;
    prepare(c, {1, 2, 3});
    INITIAL_CONDITIONS(s, ".");
    INITIAL_DENSITIES(s, [&](Real t, Real x, Real ss) {
        EXPECT_EQ(s.run.IWATERBODY, 1);
        return 1000.0 + t + x / 1000.0 + ss / 100.0;
    });
    // Branch volume 6 x 1000 m x 10 m x 5.5 m at 8 deg C.
    EXPECT_NEAR(s.branch.ENERGY_INITIAL(1), 8.0 * 330000.0, 1e-6);
    EXPECT_NEAR(s.branch.CMBRT(1, 1), 120.0 * 330000.0, 1e-4);
    EXPECT_DOUBLE_EQ(s.conc.DERIVED_INORGANIC_SUSPENDED_SOLIDS(5, 4), 7.0);
    EXPECT_DOUBLE_EQ(s.cell.WATER_DENSITY(5, 4), 1008.0 + 0.12 + 0.07);
    EXPECT_DOUBLE_EQ(s.cell.WATER_DENSITY(5, 1), 0.0);  // not an active cell
    PREVIOUS_STEP_COPIES(s);
    EXPECT_DOUBLE_EQ(s.seg.Z_OLD(4), s.seg.Z(4));
    EXPECT_DOUBLE_EQ(s.seg.SURFACE_LAYER_WIDTH_OLD(4), 10.0);
    EXPECT_EQ(s.seg.SURFACE_LAYER_OF_SEGMENT_OLD(4), 2);
    EXPECT_DOUBLE_EQ(s.cell.VERTICAL_EDDY_VISCOSITY_OLD(3, 4), 1.4e-6);
}

TEST(StartValues, RestartSetsNoInitialValuesButReadsTheVerticalFile) {
    CaseSpec spec;
    SetupCase c(spec);
    auto& s = c.s();
    s.wbset.TEMPERATURE_INITIAL_VALUE(1) = -1.0;
    s.wbset.SEDIMENT_SWITCH(1) = ON;
    s.wbset.SEDIMENT_INITIAL_VALUE(1) = 10.0;
    s.files.VERTICAL_PROFILE_FILE(1) = Text<72>("vpr.npt");
    s.run.RESTART_INPUT_SWITCH = ON;
    s.run.CONSTITUENT_COMPUTATION_SWITCH = ON;
    DECODE_INITIAL_CONDITIONS(s);
    ASSERT_TRUE(s.run.RESTART_INPUT_ON);
    s.wb.KTWB(1) = 3;
    for (int i = 1; i <= 8; ++i) {
        s.seg.SURFACE_LAYER_OF_SEGMENT(i) = 2;
        s.seg.Z(i) = -0.5;
        for (int k = 3; k <= 7; ++k) s.cell.TEMPERATURE(k, i) = 17.0;
    }
    c.geometry();
    BUILD_ACTIVE_LISTS(s);
    TempDir dir;
    EXPECT_THROW(INITIAL_CONDITIONS(s, dir.path), InputError);  // the file is still needed
    dir.write("vpr.npt", "vertical profile\n" + block(ramp(5.0, 5, 1.0)));
    INITIAL_CONDITIONS(s, dir.path);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(4, 4), 17.0);
    EXPECT_DOUBLE_EQ(s.cell.SEDIMENT(4, 4), 0.0);
    EXPECT_DOUBLE_EQ(s.cell.VERTICAL_EDDY_VISCOSITY(4, 4), 0.0);
}

}  // namespace
}  // namespace hs::setup_testing

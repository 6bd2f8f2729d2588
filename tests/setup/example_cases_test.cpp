// The bundled example cases go through the whole set-up, read from their
// own files; and inputs that leave the geometry undefined are refused.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "boundary/surface_heat.hpp"
#include "control/read_control_file.hpp"
#include "control/read_dimensions.hpp"
#include "core/errors.hpp"
#include "setup/setup.hpp"
#include "setup_fixture.hpp"

namespace hs::setup_testing {
namespace {

const std::filesystem::path EXAMPLES = std::filesystem::path(HS_SOURCE_DIR) / "examples";

// Start-up and the whole set-up of the case in `dir`, in the driver's order.
std::unique_ptr<ModelState> set_up(const std::filesystem::path& dir, RunFiles& files) {
    auto state = std::make_unique<ModelState>();
    ModelState& s = *state;
    {
        RecordFile control((dir / "hs_con.npt").string(), (dir / "hs_con.npt").string());
        READ_TITLE_AND_DIMENSIONS(control, s.dims);
        ALLOCATE_MODEL_STATE(s);
        READ_CONTROL_CARDS(control, s);
    }
    READ_BATHYMETRY(s, dir);

    HAND_OUT_OUTPUT_UNITS(s);
    READ_GRAPH_FILE(s, dir);
    DECODE_INITIAL_CONDITIONS(s);
    OPEN_WARNING_AND_ERROR_FILES(files, dir);
    RESET_STATE_AND_SET_FLAGS(s);
    SET_BRANCH_BOUNDARY_CLASSES(s);
    LABEL_KINETIC_FLUXES(s);
    CONVERT_DAILY_RATES(s);
    START_CLOCK_AND_SCHEDULES(s);
    LOCATE_STRUCTURES(s);
    BUILD_ACTIVE_LISTS(s);
    STAMP_RUN(s, LocalDateTime{2024, 5, 6, 7, 8, 9, 0});
    DERIVE_GRID_GEOMETRY(s);
    INITIAL_CONDITIONS(s, dir);
    INITIAL_DENSITIES(s, [&](Real t, Real x, Real ss) { return DENSITY(s, t, x, ss); });
    PREVIOUS_STEP_COPIES(s);
    return state;
}

// A copy of an example case in a scratch directory, so that the files set-up
// creates (hs.err, hs.wrn) stay out of the source tree.
struct CaseCopy {
    TempDir dir;
    explicit CaseCopy(const char* name) {
        for (const auto& e : std::filesystem::directory_iterator(EXAMPLES / name))
            if (e.is_regular_file()) std::filesystem::copy_file(e.path(), dir.path / e.path().filename());
    }
    // Replaces the first line that starts with `prefix` by `line`.
    void edit(const std::string& file, const std::string& prefix, const std::string& line) {
        std::ifstream in(dir.path / file);
        std::ostringstream out;
        std::string l;
        bool done = false;
        while (std::getline(in, l)) {
            if (!done && l.rfind(prefix, 0) == 0) {
                l = line;
                done = true;
            }
            out << l << "\n";
        }
        ASSERT_TRUE(done) << prefix;
        dir.write(file, out.str());
    }
};

// The volume of water over the active cells of a branch.
Real branch_volume(const ModelState& s, int jb, int kt) {
    Real v = 0.0;
    for (int i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i) {
        v += s.seg.SURFACE_CELL_VOLUME(i);
        for (int k = kt + 1; k <= s.seg.BOTTOM_LAYER(i); ++k) v += s.cell.CELL_VOLUME(k, i);
    }
    return v;
}

TEST(ExampleCases, ReservoirGoesThroughSetUp) {
    CaseCopy c("reservoir");
    RunFiles files;
    const auto state = set_up(c.dir.path, files);
    const ModelState& s = *state;
    EXPECT_EQ(s.wb.KTWB(1), 6);  // water at 140 m: layer 5 spans 139 .. 140.5
    EXPECT_DOUBLE_EQ(s.wb.ELKT(1), 140.0);
    EXPECT_EQ(s.branch.CUS(1), 2);
    EXPECT_GT(branch_volume(s, 1, 6), 1.0e8);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(10, 20), 4.0);
    EXPECT_GT(s.cell.WATER_DENSITY(10, 20), 999.9);  // fresh water near 4 deg C
    EXPECT_LT(s.cell.WATER_DENSITY(10, 20), 1000.5);
    EXPECT_EQ(s.param.NACTIVE_CONSTITUENTS, 14);  // every kind but the generic constituents, silica, iron and CBOD
    EXPECT_TRUE(s.branch.UPSTREAM_FLOW_BOUNDARY(1));
    EXPECT_TRUE(s.branch.DOWNSTREAM_FLOW_BOUNDARY(1));
    EXPECT_EQ(s.dims.NOUTLETS_MAX, 1);
    EXPECT_EQ(s.dims.RUN_TITLE[10].trimmed(), "Model run at 07:08:09 on 05/06/24");
    EXPECT_TRUE(std::filesystem::exists(c.dir.path / "hs.err"));
}

TEST(ExampleCases, RiverReservoirGoesThroughSetUp) {
    CaseCopy c("river_reservoir");
    RunFiles files;
    const auto state = set_up(c.dir.path, files);
    const ModelState& s = *state;
    const auto& b = s.branch;
    // The river's end and the reservoir's start point at each other.
    EXPECT_TRUE(b.DOWNSTREAM_INTERNAL_HEAD(1));
    EXPECT_TRUE(b.UPSTREAM_LINKED_HEADS(2));
    EXPECT_TRUE(b.UPSTREAM_FLOW_FROM_BRANCH(2));
    EXPECT_EQ(b.UPSTREAM_HEAD_BRANCH(2), 1);
    EXPECT_EQ(b.DOWNSTREAM_HEAD_BRANCH(1), 2);
    EXPECT_FALSE(s.wb.HORIZONTAL_WATERBODY(1));
    EXPECT_TRUE(s.wb.HORIZONTAL_WATERBODY(2));
    // Surface layers of both grids; the river's layer tops follow its slope.
    EXPECT_EQ(s.wb.KTWB(1), 4);
    EXPECT_EQ(s.wb.KTWB(2), 5);
    const Real sina = std::sin(std::atan(0.0001));
    EXPECT_NEAR(s.cell.LAYER_TOP_ELEVATION(22, 2) - s.cell.LAYER_TOP_ELEVATION(22, 11), 9 * sina * 1000.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.cell.LAYER_TOP_ELEVATION(5, 18), 134.0);
    EXPECT_NEAR(s.wb.ELKT(2), 135.0, 1e-9);
    // Below the river's bed a sliver; below the reservoir's the bottom width.
    EXPECT_DOUBLE_EQ(s.cell.CELL_WIDTH(12, 6), 0.01);
    EXPECT_DOUBLE_EQ(s.cell.CELL_WIDTH(21, 14), s.cell.CELL_WIDTH(8, 14));
    // The boundary cells of the link take their widths from the other grid.
    EXPECT_GT(s.cell.CELL_WIDTH(5, 13), 0.0);
    EXPECT_GT(s.cell.CELL_WIDTH(4, 12), 0.0);
    // By hand, from the two bathymetry files (river slope 0.0001, so half a
    // segment down the slope is 0.05 m): at the downstream face of segment
    // 11 the river's layers 4, 5 and 6 span 133.45 .. 134.45, 132.45 ..
    // 133.45 and 131.45 .. 132.45 m (widths 29.8, 27.8, 25.8 m, layer 8 below
    // the bed a sliver of 0.01 m).  Layer 5 of the reservoir's boundary cell
    // (132 .. 134 m) overlaps them by 0.55, 1 and 0.45 m:
    //   (0.55 * 29.8 + 1 * 27.8 + 0.45 * 25.8) / 2 = 55.8 / 2 = 27.9;
    // its layer 6 (130 .. 132 m) overlaps the river's layers 6, 7 (23.8 m)
    // and 8 by 0.55, 1 and 0.45 m:
    //   (0.55 * 25.8 + 1 * 23.8 + 0.45 * 0.01) / 2 = 37.9945 / 2 = 18.99725.
    // Layer 4 of the river's boundary cell (133.45 .. 134.45 m) overlaps the
    // reservoir's layers 4 (240.5 m) and 5 (212.1 m) by 0.45 and 0.55 m:
    //   0.45 * 240.5 + 0.55 * 212.1 = 108.225 + 116.655 = 224.88.
    // The cosine of the slope moves the layer tops by under 1e-6 m.
    EXPECT_NEAR(s.cell.CELL_WIDTH(5, 13), 27.9, 1e-6);
    EXPECT_NEAR(s.cell.CELL_WIDTH(4, 12), 224.88, 1e-5);
    EXPECT_NEAR(s.cell.CELL_WIDTH(6, 13), 18.99725, 2e-6);  // the river's sliver of 0.01 m below its bed
    EXPECT_NEAR(s.cell.CELL_WIDTH(5, 12), 212.1, 1e-12);   // wholly inside the reservoir's layer 5
    // Weir, tributary and withdrawal.
    EXPECT_TRUE(s.cell.INTERNAL_WEIR_CELL(13, 19));
    EXPECT_FALSE(s.cell.INTERNAL_WEIR_CELL(12, 19));
    EXPECT_DOUBLE_EQ(s.cell.LONGITUDINAL_DISPERSION(13, 19), 0.0);
    EXPECT_EQ(s.rel.TRIBUTARY_BRANCH(1), 2);
    EXPECT_EQ(s.rel.WITHDRAWAL_BRANCH(1), 2);
    // Initial conditions: uniform in the river, from the profile file in the
    // reservoir.
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(5, 6), 8.0);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(5, 20), 14.0);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(12, 22), 9.1);
    EXPECT_DOUBLE_EQ(s.conc.CONCENTRATION(6, 16, s.dims.DO_INDEX), 9.8);
    EXPECT_EQ(s.param.NACTIVE_CONSTITUENTS, 3);
    EXPECT_EQ(b.NINFLOW_CONSTITUENTS(1), 3);
    EXPECT_EQ(b.NINFLOW_CONSTITUENTS(2), 0);
    EXPECT_GT(s.cell.WATER_DENSITY(12, 22), s.cell.WATER_DENSITY(5, 22));  // colder below
    EXPECT_EQ(s.param.CONSTITUENT_UNIT(2).str(), "days  ");
}

// The program run on a case directory: its exit status and what it wrote to
// standard output and standard error.
struct ProgramRun {
    int status;
    std::string output;
};

ProgramRun run_program(const std::filesystem::path& dir) {
    const std::string cmd = std::string(HS_EXECUTABLE) + " '" + dir.string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    const int rc = p ? pclose(p) : -1;
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

TEST(ExampleCases, TheProgramSetsUpBothCases) {
    for (const char* name : {"reservoir", "river_reservoir"}) {
        CaseCopy c(name);
        // Ten days of the run: the whole year is the benchmark's business.
        if (std::string(name) == "reservoir") c.edit("hs_con.npt", "TIME       1.000", "TIME       1.000  11.000    2021");
        const ProgramRun r = run_program(c.dir.path);
        EXPECT_EQ(r.status, 0) << name << ": " << r.output;
    }
}

// Inputs that leave the geometry undefined end with an InputError that names
// the card or file, and the program with exit status 2.
TEST(ExampleCases, BadGeometryInputsAreRefused) {
    const std::string low_surface = [] {
        std::string l;
        for (int n = 0; n < 10; ++n) l += "  90.000";
        return l;
    }();
    const struct {
        const char* what;
        const char* file;
        const char* prefix;
        std::string line;
        const char* names;  // text the message must hold
    } cases[] = {
        {"withdrawal in no branch", "hs_con.npt", "WD SEG        22", "WD SEG        13", "13"},
        {"tributary in no branch", "hs_con.npt", "TRIB SEG      20", "TRIB SEG      24", "24"},
        {"head segment in no branch", "hs_con.npt", "BRANCH        14",
         "BRANCH        14      23      12       0       0       0       2   0.000", "12"},
        {"water surface below the grid", "bth_wb1.npt", " 135.900 135.900", low_surface, "bth_wb1.npt"},
    };
    for (const auto& t : cases) {
        CaseCopy c("river_reservoir");
        c.edit(t.file, t.prefix, t.line);
        RunFiles files;
        try {
            set_up(c.dir.path, files);
            ADD_FAILURE() << t.what << ": no error";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(t.names), std::string::npos) << t.what << ": " << e.what();
        }
        const ProgramRun r = run_program(c.dir.path);
        EXPECT_EQ(r.status, 2) << t.what << ": " << r.output;
        EXPECT_NE(r.output.find(t.names), std::string::npos) << t.what << ": " << r.output;
    }
}

}  // namespace
}  // namespace hs::setup_testing

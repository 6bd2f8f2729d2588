// Whole runs of the bundled river-reservoir case, which has one structure of
// every kind (a pipe, a spillway, a gate and a pump) and a link between two
// waterbodies of different layer thicknesses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>

#include "core/errors.hpp"
#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"
#include "structure_fixture.hpp"
#include "structures/structure_releases.hpp"

namespace hs {
namespace {

namespace fs = std::filesystem;

// The bundled case copied to a scratch directory, set up and ready to step.
struct ExampleRun {
    fs::path dir;
    std::unique_ptr<Model> model;
    explicit ExampleRun(const std::string& name, const std::function<void(const fs::path&)>& edit = {})
        : dir(test::scratch_dir(name)) {
        for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "examples" / "river_reservoir"))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
        if (edit) edit(dir);
        model = std::make_unique<Model>(dir);
        model->set_up_only = true;
        HYDROSTRAT(*model);
        model->run_files.warning.open(dir / "hs.wrn", std::ios::app);
        model->run_files.error.open(dir / "hs.err", std::ios::app);
    }
    ModelState& state() { return model->state; }
    int step() {
        const int nv = state().run.NV;
        TIME_STEP(*model);
        return state().run.NV - nv;
    }
};

TEST(StructureRuns, EveryKindMovesWaterAndTheBalancesClose) {
    ExampleRun run("every_kind_run");
    ModelState& s = run.state();
    ASSERT_EQ(s.dims.NPIPES, 1);
    ASSERT_EQ(s.dims.NSPILLWAYS, 1);
    ASSERT_EQ(s.dims.NGATES, 1);
    ASSERT_EQ(s.dims.NPUMPS, 1);
    double pipe_max = 0.0, spillway_max = 0.0, gate_open = 0.0, gate_after_closing = 0.0;
    int pump_steps = 0;
    bool gate_gas = false;
    while (!s.run.RUN_FINISHED && s.run.JDAY < 121.0) {
        const bool pump = StructureReleases::PUMP_RUNS(s, 1);
        run.step();
        pipe_max = std::max(pipe_max, s.struc.PIPE_DISCHARGE(1));
        spillway_max = std::max(spillway_max, s.struc.SPILLWAY_DISCHARGE(1));
        if (s.run.JDAY < 120.55) gate_open = std::max(gate_open, s.struc.GATE_DISCHARGE(1));
        if (s.run.JDAY > 120.75) gate_after_closing = std::max(gate_after_closing, std::abs(s.struc.GATE_DISCHARGE(1)));
        if (pump) ++pump_steps;
        for (Integer j = 1; j <= s.dims.NWITHDRAWAL_ENTRIES; ++j) gate_gas = gate_gas || s.struc.GATE_GAS_RELEASE(j, 1);
        ASSERT_TRUE(std::isfinite(s.struc.PIPE_DISCHARGE(1)));
    }
    // The river stands some 0.5 m above the reservoir at the pipe: a full
    // culvert carries a few tenths of a cubic metre per second.
    EXPECT_GT(pipe_max, 0.1);
    EXPECT_LT(pipe_max, 5.0);
    EXPECT_GT(spillway_max, 0.0);
    EXPECT_GT(gate_open, 0.0);
    EXPECT_EQ(gate_after_closing, 0.0);
    EXPECT_GT(pump_steps, 0);
    // The gate's release leaves the model with its dissolved gas to be valued.
    EXPECT_TRUE(gate_gas);
    // Water: what every branch holds now beside what entered and left it.
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) {
        const double held = s.branch.VOLSBR(jb), passed = s.branch.VOLTBR(jb);
        EXPECT_NEAR(held, passed, 1e-9 * (std::abs(held) + std::abs(passed) + 1.0e6)) << "branch " << jb;
    }
    // Heat and the conservative dissolved solids: what every branch holds
    // beside what entered and left it, across the link between the 1 m and
    // the 2 m layers and through every structure.
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) {
        const Integer jw = jb;  // one branch per waterbody
        ASSERT_TRUE(s.wb.ENERGY_BALANCE_ON(jw) && s.wb.MASS_BALANCE_ON(jw));
        EXPECT_NEAR(s.branch.ESBR(jb), s.branch.ETBR(jb), 1e-9 * std::abs(s.branch.ETBR(jb))) << "branch " << jb;
        EXPECT_NEAR(s.branch.CMBRS(1, jb), s.branch.CMBRT(1, jb), 1e-9 * std::abs(s.branch.CMBRT(1, jb)))
            << "branch " << jb;
    }
    // No culvert warning: the file of this run does not exist.
    EXPECT_FALSE(fs::exists(run.dir / "culvert.wrn"));
}

// The reservoir's upstream end joined to the side of the river at segment 8
// (an upstream internal head onto a segment), with the reservoir starting at
// the river's level there (134.8 m, 18 m over the river's grid bottom three
// segments up a slope of 0.0001): the joined segment keeps its water, and
// water closes its balance in both branches.  The river, closed at its
// downstream end, starts 0.5 m below the example's level: from that level the
// surge against its closed end overtops the river's grid (137.5 m at segment
// 11) within the first hour.
TEST(StructureRuns, SideHeadKeepsTheJoinedSegmentsWater) {
    auto replace_in = [](const fs::path& p, const std::string& from, const std::string& to) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        std::string t = text.str();
        std::size_t at = 0, n = 0;
        while ((at = t.find(from, at)) != std::string::npos) {
            t.replace(at, from.size(), to);
            at += to.size();
            ++n;
        }
        ASSERT_GT(n, 0u) << from;
        std::ofstream(p, std::ios::trunc) << t;
    };
    ExampleRun run("side_head_level", [&](const fs::path& dir) {
        replace_in(dir / "hs_con.npt", "BRANCH         2      11       0      14",
                   "BRANCH         2      11       0       0");
        replace_in(dir / "hs_con.npt", "BRANCH        14      23      11       0",
                   "BRANCH        14      23       8       0");
        replace_in(dir / "bth_wb2.npt", " 135.000", " 134.800");
        replace_in(dir / "bth_wb1.npt", " 135.900 135.900 135.800 135.700 135.600 135.500 135.400 135.300 135.200 135.100\n 135.000 134.900",
                   " 135.400 135.400 135.300 135.200 135.100 135.000 134.900 134.800 134.700 134.600\n 134.500 134.400");
    });
    ModelState& s = run.state();
    ASSERT_TRUE(s.branch.UPSTREAM_INTERNAL_HEAD(2));
    ASSERT_EQ(s.branch.UPSTREAM_HEAD_SEGMENT(2), 8);
    const double bed = s.cell.LAYER_TOP_ELEVATION(s.seg.BOTTOM_LAYER(8) + 1, 8);
    double lowest = 1e30;
    while (!s.run.RUN_FINISHED && s.run.JDAY < 121.0) {
        run.step();
        lowest = std::min(lowest, s.seg.ELWS(8) - bed);
    }
    // The river stands 4.3 m over its bed there; the join may draw it down,
    // never empty it.
    EXPECT_GT(lowest, 2.0);
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) {
        const double held = s.branch.VOLSBR(jb), passed = s.branch.VOLTBR(jb);
        EXPECT_NEAR(held, passed, 1e-9 * (std::abs(held) + std::abs(passed) + 1.0e6)) << "branch " << jb;
    }
}

TEST(StructureRuns, RejectedStepWhileThePipeRunsRepeatsFromTheSavedPipe) {
    ExampleRun rejected("rejected_pipe"), direct("direct_pipe");
    ModelState& a = rejected.state();
    ModelState& d = direct.state();
    // Some steps in, with the pipe running.
    for (int n = 0; n < 20; ++n) {
        rejected.step();
        direct.step();
    }
    ASSERT_GT(a.struc.PIPE_DISCHARGE(1), 0.0);
    const double day0 = a.run.JDAY;
    a.run.DLT = 3600.0;  // far above the stable step: rejected
    ASSERT_GE(rejected.step(), 1);
    const double taken = std::round((a.run.JDAY - day0) * 86400.0);
    d.run.DLT = taken;
    ASSERT_EQ(direct.step(), 0);
    ASSERT_EQ(a.run.JDAY, d.run.JDAY);
    EXPECT_EQ(a.struc.PIPE_DISCHARGE(1), d.struc.PIPE_DISCHARGE(1));
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(a.struc.PIPE_SOLUTION(i, 1), d.struc.PIPE_SOLUTION(i, 1)) << i;
        EXPECT_EQ(a.struc.PIPE_NODE_VELOCITY(i, 1), d.struc.PIPE_NODE_VELOCITY(i, 1)) << i;
    }
    EXPECT_EQ(rejected.model->pipes.flags.PIPE_MAX_VELOCITY(1), direct.model->pipes.flags.PIPE_MAX_VELOCITY(1));
    // And the run goes on from there.
    for (int n = 0; n < 20; ++n) rejected.step();
    EXPECT_TRUE(std::isfinite(a.struc.PIPE_DISCHARGE(1)));
    EXPECT_GT(a.struc.PIPE_DISCHARGE(1), 0.0);
}

// The text of a case file with `from` replaced by `to` (which must occur).
void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file) << text;
}

// The river joined by its downstream end to the side of the reservoir, at
// segment 16 in the middle of it, and not to the reservoir's first segment:
// the head flows, their heat and their mass cross between the 1 m and the
// 2 m layers through the side of a segment.  The reservoir's upstream end
// becomes a closed flow boundary.
TEST(StructureRuns, SideHeadBetweenLayerGridsClosesItsBalances) {
    ExampleRun run("side_head", [](const fs::path& dir) {
        const fs::path con = dir / "hs_con.npt";
        replace_in(con, "BRANCH         2      11       0      14", "BRANCH         2      11       0      16");
        replace_in(con, "BRANCH        14      23      11       0", "BRANCH        14      23       0       0");
        replace_in(con, "QIN FILEqin_br1.npt\nQIN FILE\n", "QIN FILEqin_br1.npt\nQIN FILEqin_br2.npt\n");
        replace_in(con, "TIN FILEtin_br1.npt\nTIN FILE\n", "TIN FILEtin_br1.npt\nTIN FILEtin_br1.npt\n");
        replace_in(con, "CIN FILEcin_br1.npt\nCIN FILE\n", "CIN FILEcin_br1.npt\nCIN FILEcin_br1.npt\n");
        std::ofstream(dir / "qin_br2.npt") << "No inflow\nm^3/s\n    JDAY     QIN\n   1.000   0.000\n 366.000   0.000\n";
    });
    ModelState& s = run.state();
    ASSERT_TRUE(s.branch.DOWNSTREAM_INTERNAL_HEAD(1));
    double head_flow = 0.0;
    while (!s.run.RUN_FINISHED && s.run.JDAY < 120.5) {
        run.step();
        for (Integer k = 1; k <= s.dims.NLAYERS; ++k) head_flow = std::max(head_flow, run.model->links.DOWNSTREAM_HEAD_REMAPPED_FLOW(k, 16));
    }
    EXPECT_GT(head_flow, 0.0);  // the river runs into the reservoir's side
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) {
        EXPECT_NEAR(s.branch.VOLSBR(jb), s.branch.VOLTBR(jb), 1e-9 * (std::abs(s.branch.VOLTBR(jb)) + 1.0e6))
            << "branch " << jb;
        EXPECT_NEAR(s.branch.ESBR(jb), s.branch.ETBR(jb), 1e-9 * std::abs(s.branch.ETBR(jb))) << "branch " << jb;
        EXPECT_NEAR(s.branch.CMBRS(1, jb), s.branch.CMBRT(1, jb), 1e-9 * std::abs(s.branch.CMBRT(1, jb)))
            << "branch " << jb;
    }
}

TEST(StructureRuns, NegativeGateOpeningIsRefusedNamingItsLine) {
    const fs::path dir = test::scratch_dir("negative_gate_opening");
    for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "examples" / "river_reservoir"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    {
        std::ofstream gate(dir / "qgt.npt");
        gate << "Opening of the gate\nm\n    JDAY    GATE\n   1.000   0.100\n 122.500  -0.200\n 366.000   0.000\n";
    }
    Model model(dir);
    try {
        HYDROSTRAT(model);
        ADD_FAILURE() << "a negative gate opening was accepted";
    } catch (const InputError& e) {
        EXPECT_EQ(e.line(), 5);
        EXPECT_NE(e.file().find("qgt.npt"), std::string::npos);
        EXPECT_NE(e.field().find("GATE"), std::string::npos) << e.field();
    }
}

}  // namespace
}  // namespace hs

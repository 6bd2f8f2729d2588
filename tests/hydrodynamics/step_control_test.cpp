// The loop head's timestep cut, the stability scan's rejection, warnings and
// fatal stop, and the scan for values that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "../driver/basin_case.hpp"
#include "core/errors.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "hydrodynamics/structure_releases.hpp"

namespace hs::testing {
namespace {

class StepControl : public ::testing::Test {
protected:
    BasinRun run{BasinCase{}, "step_control"};
    ModelState* s = nullptr;
    void SetUp() override {
        run.set_up();
        s = &run.state();
    }
    // One attempt of the hydrodynamic half, up to the scan.
    void attempt() {
        Model& m = *run.model;
        OUTLETS_OF_BRANCHES(m);
        STRUCTURE_RELEASES(m);
        SOURCES_AND_SINKS(m);
        MOMENTUM_TERMS(m);
        WATER_SURFACE_AND_VELOCITIES(m);
    }
    std::string warnings() {
        run.model->run_files.warning.flush();
        std::ifstream in(run.dir.path / "hs.wrn");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(StepControl, LoopHeadCutsTheTimestepToJustPastTheNextRecord) {
    const struct {
        double dlt, days_to_record, dlt_after, last_uncut_after;
    } cases[] = {
        {60000.0, 0.5, 43201.0, 777.0},  // cut: the last uncut timestep is kept
        {600.0, 0.5, 600.0, 600.0},      // shorter already: unchanged and uncut
        {43201.0, 0.5, 43201.0, 777.0},  // equal to the cut counts as cut
    };
    for (const auto& c : cases) {
        s->run.DLT = c.dlt;
        s->run.DLT_LAST_UNCUT = 777.0;
        s->run.NEXT_INPUT_JDAY = s->run.JDAY + c.days_to_record;
        LOOP_HEAD(*run.model);
        EXPECT_EQ(s->run.DLT, c.dlt_after) << c.dlt;
        EXPECT_EQ(s->run.DLT_DISPLAYED, c.dlt_after);
        EXPECT_EQ(s->run.DLT_LAST_UNCUT, c.last_uncut_after) << c.dlt;
    }
}

TEST_F(StepControl, NegativeSurfaceThicknessRejectsAndRestores) {
    const int kt = s->wb.KTWB(1);
    s->branch.UPSTREAM_HEAD_LAYER_FLOW(kt, 1) = 3.0;
    s->branch.DOWNSTREAM_HEAD_LAYER_FLOW(kt, 1) = 4.0;
    LOOP_HEAD(*run.model);
    s->run.DLT = 600.0;
    attempt();
    // Head-layer flows of the rejected attempt, which the junction momentum
    // of the repeated attempt must not see.
    s->branch.UPSTREAM_HEAD_LAYER_FLOW(kt, 1) = 9.0;
    s->branch.DOWNSTREAM_HEAD_LAYER_FLOW(kt, 1) = 9.0;
    s->seg.SURFACE_LAYER_THICKNESS(10) = -0.1;
    s->seg.Z(12) = 0.123;  // a change the restore must undo
    ASSERT_EQ(STABILITY_SCAN(*run.model), AttemptOutcome::REJECTED);
    EXPECT_EQ(s->run.NV, 1);
    EXPECT_EQ(s->run.DLT, std::trunc(300.0 * 0.9));
    EXPECT_EQ(s->seg.Z(12), s->seg.Z_OLD(12));
    EXPECT_EQ(s->cell.SOURCE_SINK_FLOW(kt, 10), 0.0);
    EXPECT_EQ(s->branch.UPSTREAM_HEAD_LAYER_FLOW(kt, 1), 3.0);
    EXPECT_EQ(s->branch.DOWNSTREAM_HEAD_LAYER_FLOW(kt, 1), 4.0);
    const std::string w = warnings();
    EXPECT_NE(w.find("Computational warning at Julian day = 1.000 at segment 10\n"), std::string::npos) << w;
    EXPECT_NE(w.find("Negative surface layer thickness in segment 10\n"
                     "  time step reduced 90% to 270.000 s on day 1.000 at iteration 0\n"),
              std::string::npos)
        << w;
    EXPECT_TRUE(s->run.WARNING_WRITTEN);
}

// Only the bottom cell of one segment moves fast: the scan finds that cell
// and cuts the timestep to the share of its advective limit,
// 1 / (|U| B h / 2 / (B h) / dx + 2 max(Ax, Dx) / dx^2), in whole seconds.
TEST_F(StepControl, AFastBottomCellAloneLimitsTheTimestep) {
    LOOP_HEAD(*run.model);
    s->run.DLT = 3600.0;
    attempt();
    const int i = 12, kb = s->seg.BOTTOM_LAYER(i);
    ASSERT_EQ(kb, s->seg.BOTTOM_LAYER(i + 1));
    // The basin is at rest; one bottom face carries 2 m/s.
    s->cell.U(kb, i) = 2.0;
    const double dx = s->seg.SEGMENT_LENGTH(i);
    const double viscous = 2.0 * std::max(s->wbset.HORIZONTAL_EDDY_VISCOSITY(1), s->wbset.HORIZONTAL_DIFFUSIVITY(1)) / (dx * dx);
    const double limit = 1.0 / (2.0 * 0.5 * s->cell.BHR(kb, i) / s->cell.CELL_AREA(kb, i) / dx + viscous + 1e-20);
    ASSERT_LT(limit, 3600.0);
    ASSERT_EQ(STABILITY_SCAN(*run.model), AttemptOutcome::REJECTED);
    EXPECT_EQ(s->run.KLOC, kb);
    EXPECT_EQ(s->run.ILOC, i);
    EXPECT_EQ(s->run.DLT, std::trunc(std::trunc(limit) * s->files.DLT_FRACTION(1)));
}

TEST_F(StepControl, CutBelowTheFloorTakesTheFloorAndWarns) {
    LOOP_HEAD(*run.model);
    s->run.DLT = 600.0;
    s->run.DLT_FLOOR = 400.0;
    attempt();
    s->seg.SURFACE_LAYER_THICKNESS(10) = -0.1;
    ASSERT_EQ(STABILITY_SCAN(*run.model), AttemptOutcome::REJECTED);
    EXPECT_EQ(s->run.DLT, 400.0);
    const std::string w = warnings();
    EXPECT_NE(w.find("time step reduced 90% to 400.000 s"), std::string::npos) << w;
    EXPECT_NE(w.find("Computational warning at Julian day = 1.000\n timestep = 270.000 sec\n"), std::string::npos)
        << w;
}

TEST_F(StepControl, NegativeThicknessAtTheFloorStopsWithTheSurfaceTable) {
    LOOP_HEAD(*run.model);
    s->run.DLT = 1.0;
    s->run.DLT_FLOOR = 1.0;
    attempt();
    s->seg.SURFACE_LAYER_THICKNESS(10) = -0.1;
    try {
        STABILITY_SCAN(*run.model);
        FAIL() << "no stop";
    } catch (const ModelStop& e) {
        std::istringstream in(e.what());
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "Unstable water surface elevation on day 1.000");
        std::getline(in, line);
        EXPECT_EQ(line, "Negative surface layer thickness using the minimum timestep at iteration 0");
        std::getline(in, line);
        EXPECT_EQ(line, "Segment, Water surface elevation, m  Bottom elevation, m  Elevation difference, m");
        int rows = 0;
        while (std::getline(in, line)) {
            ++rows;
            ASSERT_EQ(line.size(), 76u) << line;
            EXPECT_EQ(line.substr(20, 8), " 140.000") << line;
            EXPECT_EQ(line.substr(46, 8), " 131.500") << line;  // top of the bottom layer 11
        }
        EXPECT_EQ(rows, 26);
    }
    EXPECT_EQ(warnings().find("Negative surface layer thickness"), std::string::npos);
}

TEST_F(StepControl, AValueThatIsNotFiniteStopsTheStepNamingItsArray) {
    s->cell.U(s->wb.KTWB(1), 12) = std::numeric_limits<double>::quiet_NaN();
    try {
        take_step(*run.model);
        FAIL() << "no stop";
    } catch (const NonFiniteValue& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("after the hydrodynamics of step 1 (day 1.000)"), std::string::npos) << m;
        EXPECT_NE(m.find("NaN"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace hs::testing

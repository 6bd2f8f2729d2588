// Whole runs of small cases that pin behaviours no routine test reaches:
// the distance between the centres of the surface layer and the layer below
// on a grid of unequal layers, restarts under a partial ice cover early in
// the year and on the last day of a leap year, and a flood that leaves the
// grid with a timestep fraction of 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basin_case.hpp"
#include "case_cards.hpp"
#include "case_text.hpp"
#include "driver/hydrostrat.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "hydrodynamics/structure_releases.hpp"
#include "step/step.hpp"

namespace fs = std::filesystem;

namespace hs::testing {
namespace {

// ---------------------------------------------------------------------------
// The surface layer's centre lies half its thickness below the surface, the
// centre of the layer below half that layer's thickness below its top: the
// distance between them is half of each, on a grid whose layers alternate
// between 2.5 m and 1.5 m as much as on one of equal layers.  The vertical
// transport of the step reads the distance the water-surface solution
// leaves, the next step the one the end-of-step copies leave.

// One accepted step as the driver takes it, with `after_surface` called
// once the attempt has been accepted and before anything of the step's
// completion has run.
template <class F>
void step_with_a_look(Model& model, F&& after_surface) {
    LOOP_HEAD(model);
    for (;;) {
        OUTLETS_OF_BRANCHES(model);
        STRUCTURE_RELEASES(model);
        SOURCES_AND_SINKS(model);
        MOMENTUM_TERMS(model);
        WATER_SURFACE_AND_VELOCITIES(model);
        if (STABILITY_SCAN(model) == AttemptOutcome::ACCEPTED) break;
    }
    CHECK_HYDRODYNAMICS_FINITE(model.state);
    after_surface();
    DEPTH_TABLES_AND_HEAT_BUDGET(model);
    TEMPERATURE_AND_CONSTITUENT_PASSES(model);
    SURFACE_LAYER_AND_SEGMENT_CHANGES(model);
    BRANCH_LINKS_AND_BALANCES(model);
    END_OF_STEP_AND_CLOCK(model);
    STEP_OUTPUTS(model);
}

// The largest departure, m, of the centre distance of any active segment
// from half the surface layer's thickness plus half the next layer's.
double centre_distance_error(const ModelState& s) {
    double worst = 0.0;
    const Integer kt = s.wb.KTWB(1);
    const Real below = s.wb.LAYER_THICKNESS(kt + 1, 1);
    for (Integer i = s.branch.CUS(1); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(1); ++i) {
        const Real expected = 0.5 * s.seg.SURFACE_LAYER_THICKNESS(i) + 0.5 * below;
        worst = std::max(worst, std::fabs(s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i) - expected));
    }
    return worst;
}

TEST(UnequalLayers, TheSurfaceLayerAndTheOneBelowLieHalfOfEachApart) {
    BasinCase b;
    b.end_day = 2.5;
    b.constituents = false;
    b.heat_exchange = true;
    b.temperature = 12.0;
    b.air_temperature = 25.0;
    // The level rises by some 2.6 m a day: the surface layer moves up
    // through layers of both thicknesses.
    b.inflow = 180.0;
    b.outflow = 20.0;
    b.inflow_temperature = 18.0;
    b.nlayers = 40;
    b.thickness_of_layer = [](int k) { return k % 2 == 0 ? 2.5 : 1.5; };
    b.bottom_layer = [](int) { return 36; };  // 34 m deep
    b.surface = 139.3;
    BasinRun run(b, "unequal_layers_centres");
    run.set_up();
    ModelState& s = run.state();
    std::vector<Integer> surface_layers;
    double worst_solution = 0.0, worst_copies = 0.0;
    while (!s.run.RUN_FINISHED) {
        step_with_a_look(*run.model, [&] { worst_solution = std::max(worst_solution, centre_distance_error(s)); });
        worst_copies = std::max(worst_copies, centre_distance_error(s));
        if (surface_layers.empty() || surface_layers.back() != s.wb.KTWB(1)) surface_layers.push_back(s.wb.KTWB(1));
        ASSERT_LT(s.run.NIT, 5000);
    }
    // Surface layers of both thicknesses, with the other kind below.
    ASSERT_GE(surface_layers.size(), 3u);
    EXPECT_LT(worst_solution, 1e-12);
    EXPECT_LT(worst_copies, 1e-12);
}

// ---------------------------------------------------------------------------
// Restarts continue the run in one piece, bit for bit.

template <class A>
void expect_same_bits(const A& a, const A& b) {
    ASSERT_EQ(a.size(), b.size()) << a.name();
    std::size_t differ = 0, first = 0;
    for (std::size_t n = 0; n < a.size(); ++n)
        if (std::memcmp(&a.data()[n], &b.data()[n], sizeof a.data()[n]) != 0 && differ++ == 0) first = n;
    EXPECT_EQ(differ, 0u) << a.name() << " differs in " << differ << " values, the first at element " << first;
}

// The rows of a time series without its run-stamp title line (line 11).
std::vector<std::string> rows(const fs::path& p) {
    auto l = read_lines(p);
    if (l.size() > 10 && l[10].find("Model r") != std::string::npos) l.erase(l.begin() + 10);
    return l;
}

std::unique_ptr<Model> run_case(const fs::path& dir) {
    auto m = std::make_unique<Model>(dir);
    HYDROSTRAT(*m);
    return m;
}

struct Restarted {
    std::unique_ptr<Model> whole, first, split;
};

// The case of `write`, run in one piece to `end` and split by a restart
// file written on `restart`.
Restarted run_split(const std::string& name, void (*write)(const fs::path&), const std::string& restart,
                    const std::string& end) {
    ScratchDirectory whole(name + "_whole"), first(name + "_first"), split(name + "_split");
    Restarted r;
    for (const auto* d : {&whole, &first}) {
        write(d->path);
        set_card(d->path, "RESTART", 1, "ON");
        set_card(d->path, "RSO DATE", 1, restart);
    }
    set_card(whole.path, "TIME", 2, end);
    r.whole = run_case(whole.path);
    set_card(first.path, "TIME", 2, restart);
    r.first = run_case(first.path);
    std::string restart_file;
    for (const auto& e : fs::directory_iterator(first.path)) {
        const std::string f = e.path().filename().string();
        if (f.rfind("rso", 0) == 0) restart_file = f;
        fs::copy_file(e.path(), split.path / f);
    }
    EXPECT_FALSE(restart_file.empty()) << "no restart file";
    set_card(split.path, "TIME", 2, end);
    set_card(split.path, "RESTART", 1, "OFF");
    set_card(split.path, "RESTART", 3, "ON");
    set_card(split.path, "RSI FILE", 0, restart_file);
    r.split = run_case(split.path);
    const ModelState& a = r.whole->state;
    const ModelState& b = r.split->state;
    EXPECT_EQ(a.run.NIT, b.run.NIT);
    EXPECT_EQ(a.run.JDAY, b.run.JDAY);
    EXPECT_EQ(a.run.DAY_OF_YEAR, b.run.DAY_OF_YEAR);
    EXPECT_EQ(a.run.CALENDAR_YEAR, b.run.CALENDAR_YEAR);
    EXPECT_EQ(bool(a.run.ICE_SEASON), bool(b.run.ICE_SEASON));
    expect_same_bits(a.seg.Z, b.seg.Z);
    expect_same_bits(a.seg.ICETH, b.seg.ICETH);
    expect_same_bits(a.cell.U, b.cell.U);
    expect_same_bits(a.cell.T2, b.cell.T2);
    EXPECT_EQ(rows(whole.path / "tsr_1.opt"), rows(split.path / "tsr_1.opt"));
    return r;
}

// A basin in a cold spell early in the year with a warm river flowing in:
// ice covers the still water by the dam while the river keeps the upper
// reach open.
void write_partly_frozen_basin(const fs::path& dir) {
    BasinCase c;
    c.end_day = 4.0;
    c.inflow = 40.0;
    c.outflow = 40.0;
    c.inflow_temperature = 8.0;
    c.heat_exchange = true;
    c.temperature = 0.5;
    c.ice = true;
    write_basin_case(c, dir);
    std::vector<std::string> met{"test weather", "cold spell", "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD"};
    for (int n = 0; n <= 24 * 5; ++n)
        met.push_back(f8(1.0 + n / 24.0, 4) + f8(-25.0, 2) + f8(-30.0, 2) + f8(2.0, 2) + f8(0.0, 4) + f8(2.0, 1));
    write_lines(dir / "met.npt", met);
    set_card(dir, "TSR FREQ", 1, "0.02");
}

// The ice season of the run is carried in the restart file: before day 40
// the step has ended it, and a restart must not open it again by the day
// (which would clear the ice of the open segments' neighbours otherwise
// kept).
TEST(RestartUnderPartialIce, ContinuesTheRunInOnePieceBeforeDayForty) {
    const Restarted r = run_split("restart_partial_ice", write_partly_frozen_basin, "2.500", "4.000");
    const ModelState& s = r.first->state;
    int covered = 0, open = 0;
    for (Integer i = s.branch.CUS(1); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(1); ++i) (s.seg.ICE_COVERED(i) ? covered : open) += 1;
    EXPECT_GT(covered, 0) << "ice by the dam at the restart";
    EXPECT_GT(open, 0) << "open water upstream at the restart";
    EXPECT_FALSE(s.run.ICE_SEASON);
}

// Half a day before the end of a leap year to half a day into the next: the
// restart file is written on day 366 of the year.
void write_basin_at_the_end_of_a_leap_year(const fs::path& dir) {
    BasinCase c;
    c.end_day = 367.5;
    c.inflow = 10.0;
    c.outflow = 10.0;
    c.heat_exchange = true;
    c.temperature = 4.0;
    c.segments = 8;
    write_basin_case(c, dir);
    set_card(dir, "TIME", 1, "365.500");
    set_card(dir, "TIME", 3, "2024");
    set_card(dir, "TSR DATE", 1, "365.500");
    set_card(dir, "TSR FREQ", 1, "0.05");
}

TEST(RestartOnTheLastDayOfALeapYear, IsReadBackAndContinuesTheRun) {
    const Restarted r = run_split("restart_leap_year", write_basin_at_the_end_of_a_leap_year, "366.500", "367.500");
    EXPECT_EQ(r.first->state.run.DAY_OF_YEAR, 366);
    EXPECT_EQ(r.first->state.run.CALENDAR_YEAR, 2024);
    EXPECT_EQ(r.split->state.run.CALENDAR_YEAR, 2025);
}

// ---------------------------------------------------------------------------
// A flood that carries the surface over the top of the grid: each attempt
// that leaves the grid is repeated at half its timestep times the fraction,
// and at the smallest timestep the run stops, with a fraction of 1 as with
// 0.9.  The model runs as a program under a time limit, so that an attempt
// repeated forever fails the test within seconds.

struct FloodCase {
    const char* name;
    const char* fraction;
    double f;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class FloodOverTheGrid : public ::testing::TestWithParam<FloodCase> {};

TEST_P(FloodOverTheGrid, RepeatsAtHalfTheTimestepTimesTheFractionAndStopsAtTheFloor) {
    const FloodCase& c = GetParam();
    BasinCase b;
    b.inflow = 1000.0;
    b.end_day = 3.0;
    b.constituents = false;
    ScratchDirectory dir(std::string("flood_over_the_grid_") + c.name);
    write_basin_case(b, dir.path);
    set_card(dir.path, "DLTFRAC", 1, c.fraction);
    const std::string cmd =
        "timeout 10 " + std::string(HS_EXECUTABLE) + " '" + dir.path.string() + "' >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 124) << "the attempts were repeated without end";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = text_of(dir.path / "hs.err");
    EXPECT_NE(err.find("Water surface above the top of the grid"), std::string::npos) << err;
    EXPECT_NE(err.find("with the minimum timestep"), std::string::npos) << err;

    // The repeated attempts of one step, in order: "timestep T s at
    // iteration N is repeated shorter".
    std::istringstream wrn(text_of(dir.path / "hs.wrn"));
    double last = 0.0;
    long last_iteration = -1;
    int pairs = 0;
    for (std::string l; std::getline(wrn, l);) {
        const auto at = l.find(" s at iteration ");
        if (l.find("is repeated shorter") == std::string::npos || at == std::string::npos) {
            last_iteration = -1;  // another warning between: not a pair
            continue;
        }
        const double dlt = std::stod(l.substr(l.rfind("timestep ", at) + 9));
        const long iteration = std::stol(l.substr(at + 16));
        if (iteration == last_iteration) {
            EXPECT_EQ(dlt, std::max(std::trunc(0.5 * last * c.f), 1.0)) << l;
            ++pairs;
        }
        last = dlt;
        last_iteration = iteration;
    }
    EXPECT_GE(pairs, 3);
}

INSTANTIATE_TEST_SUITE_P(Fractions, FloodOverTheGrid,
                         ::testing::Values(FloodCase{"fraction_0_9", "0.900", 0.9}, FloodCase{"fraction_1", "1.000", 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs::testing

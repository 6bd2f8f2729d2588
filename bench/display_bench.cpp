// The run display's refresh: one run-window update of a model with 25
// branches; one refresh of the graph set of a 60-layer, 100-segment field
// (the viewer takes the field; its image waits for the wall clock); and one
// graph image of that field drawn and written.  The images go to a scratch
// directory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "display/array_viewer.hpp"
#include "display/graph.hpp"
#include "display/graph_image.hpp"
#include "display/screen.hpp"
#include "display/window_library.hpp"
#include "state/model_state.hpp"

namespace {

// Builds a one-waterbody model state in memory, without input files, and runs the display code
// over it. The constructor sizes and fills the state, then chains the display objects: the graph
// is built on the viewers, and the screen on the windows and the graph. The screen is initialised
// last, when all of these are in place. The benchmarks then enter the chain at different points:
// the window update through the screen, the refresh through the graph, the image straight from the
// array of viewer 1.
struct Case {
    std::unique_ptr<hs::ModelState> state = std::make_unique<hs::ModelState>();
    std::filesystem::path dir;
    hs::WindowLibrary windows;
    std::unique_ptr<hs::ArrayViewerLibrary> viewers;
    std::unique_ptr<hs::Graph> graph;
    std::unique_ptr<hs::Screen> screen;

    Case(int branches, int layers, int segments) {
        // The process id keeps concurrent runs apart. Cases within one process share the path and
        // the destructor deletes it, so only one may live at a time.
        dir = std::filesystem::temp_directory_path() / ("hs_display_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        hs::ModelState& s = *state;
        s.dims.NWATERBODIES = 1;
        s.dims.NBRANCHES = branches;
        s.dims.NSEGMENTS = segments;
        s.dims.NLAYERS = layers;
        hs::LAYOUT_CONSTITUENT_SLOTS(s.dims);
        hs::ALLOCATE_MODEL_STATE(s);
        s.wbset.WATERBODY_FIRST_BRANCH(1) = 1;
        s.wbset.WATERBODY_LAST_BRANCH(1) = branches;
        // Segments 1 and the last stay outside the branches. With 102 segments and 25 branches,
        // per is 4: branch 1 takes 2 to 5, branch 25 takes 98 to 101. A remainder of the division
        // would leave segments in no branch.
        const int per = (segments - 2) / branches;
        for (int jb = 1; jb <= branches; ++jb) {
            s.branch.BRANCH_UPSTREAM_SEGMENT(jb) = 2 + (jb - 1) * per;
            s.branch.CUS(jb) = 2 + (jb - 1) * per;
            s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) = 1 + jb * per;
            s.branch.QIN(jb) = 10.0 * jb;
        }
        s.wb.KTWB(1) = 2;
        for (int i = 1; i <= segments; ++i) {
            // With 62 layers the bottom is 61 and the surface layer 2, which gives the 60 active
            // layers.
            s.seg.BOTTOM_LAYER(i) = layers - 1;
            for (int k = 1; k <= layers; ++k) s.cell.TEMPERATURE(k, i) = 4.0 + 20.0 * (layers - k) / layers;
        }
        s.out.HYDRODYNAMIC_GRAPH_ON(4) = true;
        s.out.HYDRODYNAMIC_GRAPH_LABEL(4) = hs::Text<43>("Temperature, deg C");
        s.out.HYDRODYNAMIC_GRAPH_MAX(4) = 30.0;
        s.run.NIT = 100;
        windows.start(hs::INITIALSETTINGS);
        viewers = std::make_unique<hs::ArrayViewerLibrary>(dir);
        graph = std::make_unique<hs::Graph>(*viewers);
        // A fixed clock text keeps the displayed time the same from one update to the next.
        screen = std::make_unique<hs::Screen>(windows, *graph, [] { return std::string("12:00:00"); });
        s.run.IWATERBODY = 1;
        s.run.GRAPH_WINDOWS_PENDING = true;
        screen->INITIALIZE_SCREEN(s);
    }
    ~Case() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_RunWindowUpdate(benchmark::State& st) {
    Case c(25, 32, 102);
    for (auto _ : st) {
        // Lowered before each update, so that every iteration starts from the same flag.
        c.state->run.GRAPH_UPDATE_DUE = false;
        c.screen->UPDATE_SCREEN(*c.state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RunWindowUpdate);

void BM_GraphRefresh(benchmark::State& st) {
    Case c(1, 62, 102);
    for (auto _ : st) c.graph->refresh_graph_set(*c.state);
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_GraphRefresh)->Unit(benchmark::kMicrosecond);

void BM_GraphImage(benchmark::State& st) {
    Case c(1, 62, 102);
    const hs::ArrayViewer& v = *c.viewers->viewer(1);
    const std::filesystem::path image = c.dir / "image.png";
    for (auto _ : st) hs::write_graph_image(v, *v.array, image);
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_GraphImage)->Unit(benchmark::kMillisecond);

}  // namespace

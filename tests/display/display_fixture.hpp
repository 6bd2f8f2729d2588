// Small cases for the run-display tests: a model state of a few branches, a
// window library placed as at start-up, graph images in a scratch directory
// written on a wall clock that the test moves, and a run-window clock that
// always shows the same time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/array_viewer.hpp"
#include "display/graph.hpp"
#include "display/screen.hpp"
#include "display/window_library.hpp"
#include "../setup/setup_fixture.hpp"

namespace hs::display_testing {

using setup_testing::BranchSpec;
using setup_testing::CaseSpec;
using setup_testing::SetupCase;
using setup_testing::TempDir;
using setup_testing::WaterbodySpec;

// `n` branches of two segments each in one waterbody.
inline CaseSpec branches_case(int n, int nlayers = 6) {
    CaseSpec c;
    c.nlayers = nlayers;
    c.nsegments = 4 * n + 2;
    c.branches.clear();
    for (int b = 0; b < n; ++b) c.branches.push_back({4 * b + 2, 4 * b + 3});
    c.waterbodies = {{1, n}};
    return c;
}

struct DisplayCase {
    SetupCase setup;
    TempDir dir;
    WindowLibrary windows;
    double wall_seconds = 0.0;  // the image clock; images are written at most once a second of it
    ArrayViewerLibrary viewers{dir.path, [this] { return wall_seconds; }, 1.0};
    Graph graph{viewers};
    std::string clock_text = "12:34:56";
    Screen screen{windows, graph, [this] { return clock_text; }};

    explicit DisplayCase(const CaseSpec& c, void (*dims)(Dimensions&) = nullptr) : setup(c, dims) {
        windows.start(INITIALSETTINGS);
    }
    ModelState& s() { return setup.s(); }

    const TextWindow& window(int unit) const { return *windows.window(unit); }
    // Characters of window `unit`, row `row`, columns first .. first + length - 1.
    std::string at(int unit, int column, int row, int length) const {
        return windows.window(unit)->text(row, column, column + length - 1);
    }
    void open(int jw = 1) {
        s().run.IWATERBODY = jw;
        screen.INITIALIZE_SCREEN(s());
    }
};

}  // namespace hs::display_testing

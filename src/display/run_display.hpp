// The run display as the model sees it: the window library with its frame
// placed at start-up, the array viewers writing their images into the case
// directory, the graphs and the run windows; and, when standard output is a
// terminal, the renderer that draws the windows after every refresh.
#pragma once

#include <filesystem>
#include <memory>

#include "display/array_viewer.hpp"
#include "display/graph.hpp"
#include "display/screen.hpp"
#include "display/terminal_renderer.hpp"
#include "display/window_library.hpp"

namespace hs {

struct RunDisplay {
    WindowLibrary windows;
    ArrayViewerLibrary viewers;
    Graph graph{viewers};
    Screen screen{windows, graph};
    std::unique_ptr<TerminalRenderer> terminal;

    // Graph images go to `case_dir`; the windows are drawn on standard
    // output when it is a terminal and `draw_on_terminal` is set.
    explicit RunDisplay(const std::filesystem::path& case_dir = ".", bool draw_on_terminal = true);
    RunDisplay(const RunDisplay&) = delete;
    RunDisplay& operator=(const RunDisplay&) = delete;

    // Leaves the last drawing on the terminal.
    void leave_terminal();
};

}  // namespace hs

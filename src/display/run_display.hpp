// The run display as the model sees it: the window library with its frame
// placed at start-up, the array viewers writing their images into the case
// directory, the graphs and the run windows; and, once the program asks for
// it and standard output is a terminal, the renderer that draws the windows
// after every refresh.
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

    // Graph images go to `case_dir`.
    explicit RunDisplay(const std::filesystem::path& case_dir = ".");
    RunDisplay(const RunDisplay&) = delete;
    RunDisplay& operator=(const RunDisplay&) = delete;

    // From now on the windows are drawn on standard output after every
    // refresh, when it is a terminal.
    void draw_on_terminal();
    // Leaves the last drawing on the terminal.
    void leave_terminal();
};

struct ModelState;

// The run windows of set-up: the graphs are still to be created, then the
// window of every waterbody whose window switch is on is opened, in
// ascending order.
void OPEN_RUN_WINDOWS(ModelState& s, RunDisplay& display);

// Every run window that is open gets the abnormal end message (a fatal stop),
// and every graph image waiting for the wall clock is written.
void FINISH_SCREENS_ABNORMALLY(const ModelState& s, RunDisplay& display);

}  // namespace hs

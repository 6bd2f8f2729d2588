/*
 * Carries the run display through a run: it opens the run windows, attaches a terminal renderer
 * that the window library calls on each present, and puts a final message in the windows after an
 * abnormal end.
 */
#include "display/run_display.hpp"

#include <unistd.h>

#include "state/model_state.hpp"

namespace hs {

RunDisplay::RunDisplay(const std::filesystem::path& case_dir) : viewers(case_dir) { windows.start(INITIALSETTINGS); }

void RunDisplay::draw_on_terminal() {
    // A second call changes nothing, and without a terminal no renderer exists, so leave_terminal
    // does nothing either.
    if (terminal || !is_terminal(STDOUT_FILENO)) return;
    terminal = std::make_unique<TerminalRenderer>(STDOUT_FILENO);
    windows.set_presenter([this](const WindowLibrary& w) { terminal->draw(w); });
    // Windows opened before the presenter was set would otherwise stay undrawn until their next
    // refresh.
    if (!windows.units().empty()) windows.present();
}

void RunDisplay::leave_terminal() {
    if (terminal) terminal->leave();
}

void OPEN_RUN_WINDOWS(ModelState& s, RunDisplay& display) {
    // Set before the loop, because the first INITIALIZE_SCREEN starts the graphs and clears it.
    s.run.GRAPH_WINDOWS_PENDING = true;
    for (int jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        if (s.out.SCREEN_ON(jw)) {
            s.run.IWATERBODY = jw;
            display.screen.INITIALIZE_SCREEN(s);
        }
}

void FINISH_SCREENS_ABNORMALLY(const ModelState& s, RunDisplay& display) {
    const std::string message = " Abnormal termination - see the file hs.err for more information";
    for (int jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        if (s.out.SCREEN_ON.size() >= static_cast<std::size_t>(jw) && s.out.SCREEN_ON(jw) && display.windows.window(jw))
            display.screen.FINISH_SCREEN(jw, message);
    // The graph images show the last state the graphs were given.
    display.viewers.write_waiting_images();
}

}  // namespace hs

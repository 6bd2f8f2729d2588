#include "display/run_display.hpp"

#include <unistd.h>

namespace hs {

RunDisplay::RunDisplay(const std::filesystem::path& case_dir, bool draw_on_terminal) : viewers(case_dir) {
    windows.start(INITIALSETTINGS);
    if (draw_on_terminal && is_terminal(STDOUT_FILENO)) {
        terminal = std::make_unique<TerminalRenderer>(STDOUT_FILENO);
        windows.set_presenter([this](const WindowLibrary& w) { terminal->draw(w); });
    }
}

void RunDisplay::leave_terminal() {
    if (terminal) terminal->leave();
}

}  // namespace hs

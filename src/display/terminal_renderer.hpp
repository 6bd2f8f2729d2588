// Draws the run windows on a terminal: the windows stacked in unit order,
// each under a title line; when the stack does not fit, every window still
// in view, side by side where the terminal is wide enough and each cut to
// its first rows and its last one (where the end message stands).  Each drawing goes over the one before it, from the
// top of the screen; the last one stays on the terminal when the run ends.
#pragma once

#include <string>
#include <vector>

#include "display/window_library.hpp"

namespace hs {

// Terminal size in character cells.
struct TerminalSize {
    int rows = 24;
    int columns = 80;
};

class TerminalRenderer {
public:
    // Draws on file descriptor `fd`.
    explicit TerminalRenderer(int fd);

    // Draws the windows of `library` in place.
    void draw(const WindowLibrary& library);
    // Leaves the last drawing on the terminal, the cursor on the line below it.
    void leave();
    ~TerminalRenderer() { leave(); }

    // The text that draws `library` on a terminal of `size` (the first drawing
    // clears the screen), and the number of lines it covers.
    static std::string frame(const WindowLibrary& library, const TerminalSize& size, bool first, int* lines = nullptr);

private:
    TerminalSize size() const;
    void write_all(const std::string& text) const;
    int fd_;
    bool drawn_ = false;
    bool left_ = false;
    int lines_ = 0;
};

// Whether file descriptor `fd` is a terminal.
bool is_terminal(int fd);

}  // namespace hs

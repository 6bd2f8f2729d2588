#include "display/terminal_renderer.hpp"

#include <algorithm>
#include <cerrno>

#include <sys/ioctl.h>
#include <unistd.h>

#include "display/code_page.hpp"

namespace hs {

namespace {

// Select-graphic-rendition codes of a palette colour: the eight base colours
// and their bright forms.
std::string sgr(int colour, int background) {
    static constexpr int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // palette order to terminal order
    const int c = ((colour % 16) + 16) % 16, b = ((background % 16) + 16) % 16;
    const int fg = (c < 8 ? 30 : 90) + ANSI[c % 8];
    const int bg = (b < 8 ? 40 : 100) + ANSI[b % 8];
    return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

const char* const RESET = "\x1b[0m";
const char* const CLEAR_TO_END_OF_LINE = "\x1b[K";

std::string move_to(int row) { return "\x1b[" + std::to_string(row) + ";1H"; }

void draw_title(std::string& out, const TextWindow& w, int row, int width) {
    std::string t = " " + w.title + " ";
    if (static_cast<int>(t.size()) > width) t.resize(static_cast<std::size_t>(std::max(width, 0)));
    out += move_to(row);
    out += "\x1b[0;7m";
    out += cp437_to_utf8(t);
    out += RESET;
    out += CLEAR_TO_END_OF_LINE;
}

void draw_rows(std::string& out, const TextWindow& w, int first_screen_row, int rows, int width) {
    const int columns = std::min(std::max(w.columns(), w.used_columns()), width);
    for (int r = 1; r <= rows; ++r) {
        out += move_to(first_screen_row + r - 1);
        int colour = -1, background = -1;
        for (int c = 1; c <= columns; ++c) {
            const TextCell cell = w.cell(c, r);
            if (cell.colour != colour || cell.background != background) {
                colour = cell.colour;
                background = cell.background;
                out += sgr(colour, background);
            }
            out += cp437_character(cell.ch);
        }
        out += RESET;
        out += CLEAR_TO_END_OF_LINE;
    }
}

// Rows of a window worth drawing: up to its last text row, and at least its
// drawing area when that is painted.
int window_rows(const TextWindow& w) { return std::max(w.used_rows(), 1); }

}  // namespace

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

TerminalRenderer::TerminalRenderer(int fd) : fd_(fd) {}

std::string TerminalRenderer::frame(const WindowLibrary& library, const TerminalSize& size, bool first, int* lines) {
    std::string out;
    if (first) out += "\x1b[?25l\x1b[H\x1b[2J";
    const std::vector<int> units = library.units();
    int need = 0;
    for (int u : units) need += 1 + window_rows(*library.window(u));
    int row = 1;
    if (need <= size.rows) {
        for (int u : units) {
            const TextWindow& w = *library.window(u);
            draw_title(out, w, row++, size.columns);
            draw_rows(out, w, row, window_rows(w), size.columns);
            row += window_rows(w);
        }
    } else if (const TextWindow* w = library.window(library.focused_unit())) {
        draw_title(out, *w, row++, size.columns);
        const int rows = std::min(window_rows(*w), size.rows - 1);
        draw_rows(out, *w, row, rows, size.columns);
        row += rows;
    }
    // Nothing of an earlier, longer drawing stays below this one.
    out += move_to(std::min(row, std::max(size.rows, 1)));
    if (row <= size.rows) out += "\x1b[J";
    if (lines) *lines = row - 1;
    return out;
}

TerminalSize TerminalRenderer::size() const {
    TerminalSize s;
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        s.rows = ws.ws_row;
        s.columns = ws.ws_col;
    }
    return s;
}

void TerminalRenderer::write_all(const std::string& text) const {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal is gone; the run goes on without it
        done += static_cast<std::size_t>(n);
    }
}

void TerminalRenderer::draw(const WindowLibrary& library) {
    const TerminalSize s = size();
    write_all(frame(library, s, !drawn_, &lines_));
    drawn_ = true;
    left_ = false;
}

void TerminalRenderer::leave() {
    if (!drawn_ || left_) return;
    left_ = true;
    const TerminalSize s = size();
    std::string out = RESET;
    out += move_to(std::min(lines_ + 1, s.rows));
    if (lines_ + 1 > s.rows) out += "\n";
    out += "\x1b[?25h";
    write_all(out);
}

}  // namespace hs

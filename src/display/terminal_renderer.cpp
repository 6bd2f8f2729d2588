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

std::string move_to(int row, int column = 1) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Width in cells of a window's drawing: its drawing area, or its text where
// that reaches further.
int window_width(const TextWindow& w) { return std::max(w.columns(), w.used_columns()); }

// Rows of a window worth drawing: up to its last text row, and at least its
// drawing area when that is painted.
int window_rows(const TextWindow& w) { return std::max(w.used_rows(), 1); }

// The title line of a window at (row, column), `width` cells wide at most;
// `clear_rest` clears the line to its end after it.
void draw_title(std::string& out, const TextWindow& w, int row, int column, int width, bool clear_rest) {
    std::string t = " " + w.title + " ";
    if (static_cast<int>(t.size()) > width) t.resize(static_cast<std::size_t>(std::max(width, 0)));
    out += move_to(row, column);
    out += "\x1b[0;7m";
    out += cp437_to_utf8(t);
    out += RESET;
    if (clear_rest) out += CLEAR_TO_END_OF_LINE;
}

// Rows `window_row_list` of a window, one below the other from screen row
// `first_screen_row` at `column`, `width` cells wide at most.
void draw_rows(std::string& out, const TextWindow& w, int first_screen_row, const std::vector<int>& window_row_list,
               int column, int width, bool clear_rest) {
    const int columns = std::min(window_width(w), width);
    int screen_row = first_screen_row;
    for (int r : window_row_list) {
        out += move_to(screen_row++, column);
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
        if (clear_rest) out += CLEAR_TO_END_OF_LINE;
    }
}

std::vector<int> all_rows(const TextWindow& w) {
    std::vector<int> rows;
    for (int r = 1; r <= window_rows(w); ++r) rows.push_back(r);
    return rows;
}

// The rows of a window shown in `room` rows below its title: all of them
// when they fit; otherwise its first rows and its last one, which holds the
// run's end message once the run is over.
std::vector<int> compact_rows(const TextWindow& w, int room) {
    const int n = window_rows(w);
    if (room >= n) return all_rows(w);
    std::vector<int> rows;
    if (room <= 0) return rows;
    for (int r = 1; r < room; ++r) rows.push_back(r);
    rows.push_back(n);
    return rows;
}

}  // namespace

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

TerminalRenderer::TerminalRenderer(int fd) : fd_(fd) {}

std::string TerminalRenderer::frame(const WindowLibrary& library, const TerminalSize& size, bool first, int* lines) {
    std::string out;
    if (first) out += "\x1b[?25l\x1b[H\x1b[2J";
    const std::vector<int> units = library.units();
    const int n = static_cast<int>(units.size());
    int need = 0, widest = 1;
    for (int u : units) {
        need += 1 + window_rows(*library.window(u));
        widest = std::max(widest, std::min(window_width(*library.window(u)), size.columns));
    }
    int row = 1;
    if (need <= size.rows) {
        // The whole stack, one window below the other.
        for (int u : units) {
            const TextWindow& w = *library.window(u);
            draw_title(out, w, row++, 1, size.columns, true);
            draw_rows(out, w, row, all_rows(w), 1, size.columns, true);
            row += window_rows(w);
        }
    } else if (n > 0) {
        // Too small for the stack: every window stays in view, side by side
        // where the terminal is wide enough (a blank column between them),
        // in bands of equal height, each window cut to its first rows and its
        // last one (the end message) when its band is too low for it.
        const int across = std::clamp((size.columns + 1) / (widest + 1), 1, n);
        const int bands = (n + across - 1) / across;
        const int band_height = std::max(size.rows / bands, 1);
        for (int band = 0; band < bands && row <= size.rows; ++band) {
            int tallest = 0;
            for (int j = band * across; j < std::min(n, (band + 1) * across); ++j)
                tallest = std::max(tallest, 1 + window_rows(*library.window(units[static_cast<std::size_t>(j)])));
            const int height = std::min({tallest, band_height, size.rows - row + 1});
            for (int r = row; r < row + height; ++r) out += move_to(r) + CLEAR_TO_END_OF_LINE;
            for (int j = band * across; j < std::min(n, (band + 1) * across); ++j) {
                const TextWindow& w = *library.window(units[static_cast<std::size_t>(j)]);
                const int column = 1 + (j - band * across) * (widest + 1);
                const int width = std::min(widest, size.columns - column + 1);
                draw_title(out, w, row, column, width, false);
                draw_rows(out, w, row + 1, compact_rows(w, height - 1), column, width, false);
            }
            row += height;
        }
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

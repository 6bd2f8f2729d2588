// A small terminal for the tests: takes what the renderer writes (cursor
// moves, erases, colours, UTF-8 text) and keeps the screen it leaves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hs::display_testing {

// Interprets a stream of terminal output and keeps the resulting grid of characters and colours,
// so that tests can check what a viewer would see instead of raw bytes. `feed` splits the stream
// into control sequences, line controls and characters, which move the cursor, change the current
// colours or fill cells. Cursor, colours and cells persist between calls, so a second frame is
// drawn over the first. Rows and columns count from 1.
class TerminalScreen {
public:
    struct Cell {
        // A string, because one UTF-8 character may take several bytes.
        std::string ch = " ";
        int fg = 39, bg = 49;  // select-graphic-rendition codes; 39 and 49 are the defaults
    };

    TerminalScreen(int rows, int columns)
        : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

    void feed(std::string_view bytes) {
        for (std::size_t n = 0; n < bytes.size();) {
            const unsigned char c = static_cast<unsigned char>(bytes[n]);
            if (c == 0x1b && n + 1 < bytes.size() && bytes[n + 1] == '[') {
                // Parameters run up to the first byte from 0x40 to 0x7e, which names the command:
                // in "[2;5H" they are "2;5" and the command is H.
                std::size_t e = n + 2;
                while (e < bytes.size() && !(bytes[e] >= 0x40 && bytes[e] <= 0x7e)) ++e;
                // A sequence cut off by the end of the input is dropped, not kept for the next
                // call, so callers pass whole sequences.
                if (e >= bytes.size()) return;
                control(std::string(bytes.substr(n + 2, e - n - 2)), bytes[e]);
                n = e + 1;
            } else if (c == '\r') {
                column_ = 1;
                ++n;
            } else if (c == '\n') {
                newline();
                ++n;
            } else {
                // The lead byte gives the length of the character: the degree sign starts with
                // 0xC2 and takes two bytes but one cell.
                std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                put(std::string(bytes.substr(n, len)));
                n += len;
            }
        }
    }

    // The text of a row (trailing blanks kept), counted from 1.
    std::string row(int r) const {
        // Positions in this string are bytes, so behind a multi-byte character they run ahead of
        // the columns. Use `at` where the exact column matters.
        std::string s;
        for (int c = 1; c <= columns_; ++c) s += at(c, r).ch;
        return s;
    }
    // Column comes first, then row, and both must lie on the screen.
    const Cell& at(int column, int row) const {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
    }
    // Whether any row holds `text`.
    int find_row(std::string_view text) const {
        // Gives the topmost match, or 0 for none, which no real row has. Text broken over two rows
        // is not found.
        for (int r = 1; r <= rows_; ++r)
            if (row(r).find(text) != std::string::npos) return r;
        return 0;
    }
    int cursor_row() const { return row_; }

private:
    void newline() {
        column_ = 1;
        if (row_ < rows_) {
            ++row_;
        } else {
            // On the last row the screen scrolls: the top row goes and `resize` adds a blank one
            // in default colours at the bottom.
            cells_.erase(cells_.begin(), cells_.begin() + columns_);
            cells_.resize(static_cast<std::size_t>(rows_ * columns_));
        }
    }
    void put(const std::string& ch) {
        if (column_ > columns_) return;  // no wrap: the renderer clips its lines
        Cell& cell = cells_[static_cast<std::size_t>((row_ - 1) * columns_ + (column_ - 1))];
        cell.ch = ch;
        cell.fg = fg_;
        cell.bg = bg_;
        ++column_;
    }
    void erase(int row, int from, int to) {
        for (int c = from; c <= to; ++c) {
            Cell& cell = cells_[static_cast<std::size_t>((row - 1) * columns_ + (c - 1))];
            cell = Cell{};
            // Erased cells take the current background, which lets a renderer colour the rest of a
            // line by erasing it.
            cell.bg = bg_;
        }
    }
    static std::vector<int> numbers(const std::string& p) {
        std::vector<int> v;
        // -1 marks a parameter without digits, which becomes 0. The result therefore has at least
        // one element, and `control` may read `a[0]` even for an empty string.
        int x = -1;
        for (char ch : p) {
            if (ch >= '0' && ch <= '9') {
                x = (x < 0 ? 0 : x * 10) + (ch - '0');
            } else if (ch == ';') {
                v.push_back(x < 0 ? 0 : x);
                x = -1;
            }
        }
        v.push_back(x < 0 ? 0 : x);
        return v;
    }
    void control(const std::string& p, char f) {
        if (!p.empty() && p[0] == '?') return;  // cursor shown or hidden
        const std::vector<int> a = numbers(p);
        switch (f) {
            case 'H':
                // A missing or zero coordinate means 1, and larger ones stop at the screen's edge,
                // so the cursor stays on a valid cell.
                row_ = std::max(1, std::min(rows_, a.size() > 0 && a[0] ? a[0] : 1));
                column_ = std::max(1, std::min(columns_, a.size() > 1 && a[1] ? a[1] : 1));
                break;
            case 'J':
                if (a[0] == 2) {
                    for (int r = 1; r <= rows_; ++r) erase(r, 1, columns_);
                } else {
                    erase(row_, column_, columns_);
                    for (int r = row_ + 1; r <= rows_; ++r) erase(r, 1, columns_);
                }
                break;
            case 'K':
                // After a character in the last column the cursor stands one past it, and nothing
                // is left to erase.
                if (column_ <= columns_) erase(row_, column_, columns_);
                break;
            case 'm':
                // Codes apply in order, so "0;97;104" resets first and then sets both colours;
                // other attributes are ignored.
                for (int x : a) {
                    if (x == 0) {
                        fg_ = 39;
                        bg_ = 49;
                    } else if ((x >= 30 && x <= 39) || (x >= 90 && x <= 97)) {
                        fg_ = x;
                    } else if ((x >= 40 && x <= 49) || (x >= 100 && x <= 107)) {
                        bg_ = x;
                    }
                }
                break;
            default:
                break;
        }
    }
    int rows_, columns_;
    std::vector<Cell> cells_;
    int row_ = 1, column_ = 1;
    int fg_ = 39, bg_ = 49;
};

}  // namespace hs::display_testing

// The window library of the run display: a frame window holding one child
// text window per unit, each kept as a grid of character cells with a text
// colour and a background colour per cell, and a text position.
//
// The operations are those a multiple-document text-window library offers
// (open a child window on a unit, set its state, query its drawing area,
// colours, rectangle and flood fill, text position, text output, focus,
// writing a line to a unit, the frame placement and the exit behaviour).
// Text and drawing go to the window that has the focus; opening a window
// gives it the focus.  Texts are bytes of code page 437.  Positions are text
// cells, column and row counted from 1 at the top left.
//
// The library draws nothing itself.  A presenter (the terminal renderer, or
// nothing) is handed the whole library whenever present() is called.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

using Integer2 = std::int16_t;

// Indices of the default palette of 16 colours.
enum PaletteColour : int {
    COLOUR_BLACK = 0,
    COLOUR_BLUE = 1,
    COLOUR_GREEN = 2,
    COLOUR_CYAN = 3,
    COLOUR_RED = 4,
    COLOUR_MAGENTA = 5,
    COLOUR_BROWN = 6,
    COLOUR_WHITE = 7,
    COLOUR_GREY = 8,
    COLOUR_BRIGHT_BLUE = 9,
    COLOUR_BRIGHT_GREEN = 10,
    COLOUR_BRIGHT_CYAN = 11,
    COLOUR_BRIGHT_RED = 12,
    COLOUR_BRIGHT_MAGENTA = 13,
    COLOUR_YELLOW = 14,
    COLOUR_BRIGHT_WHITE = 15,
};

struct RgbColour {
    int red = 0, green = 0, blue = 0;
    bool operator==(const RgbColour&) const = default;
};
// Red, green and blue (0..255) of a palette index (taken modulo 16).
RgbColour palette_rgb(int colour);

// The frame window's placement: placement type, left, top, height, width.
struct FrameWindowSettings {
    Integer2 type = 0;
    Integer2 x = 0;
    Integer2 y = 0;
    Integer2 height = 0;
    Integer2 width = 0;
};
// Placement type of an explicit position and size.
constexpr Integer2 PLACEMENT_EXPLICIT = 4;
// The library's designator of the frame window in the size-and-position call.
constexpr int FRAME_WINDOW = -1;

// Window state codes.
constexpr int WINDOW_MINIMIZED = 0;
constexpr int WINDOW_NORMAL = 1;
constexpr int WINDOW_MAXIMIZED = 2;

// Exit behaviours: what happens to the windows when the model ends.
constexpr int EXIT_PROMPT = 1;
constexpr int EXIT_NO_PERSIST = 2;
constexpr int EXIT_PERSIST = 3;  // windows stay, without a prompt, until the user closes the frame

// Rectangle drawing codes.
constexpr int RECTANGLE_FILL = 3;
constexpr int RECTANGLE_BORDER = 2;

// Pixels of one text cell.
constexpr int CELL_WIDTH_PIXELS = 8;
constexpr int CELL_HEIGHT_PIXELS = 16;

// The drawing area of a window as the configuration query reports it.
struct WindowConfig {
    Integer2 pixel_width = 0;
    Integer2 pixel_height = 0;
    Integer2 text_columns = 0;
    Integer2 text_rows = 0;
};

struct TextCell {
    unsigned char ch = ' ';
    std::uint8_t colour = COLOUR_BRIGHT_WHITE;
    std::uint8_t background = COLOUR_BLACK;
    bool operator==(const TextCell&) const = default;
};

// One child text window.  Its grid covers the drawing area and grows when
// text is written beyond it.
class TextWindow {
public:
    int unit = 0;
    std::string file_name;
    std::string title;
    int state = WINDOW_NORMAL;
    Integer2 text_row = 1, text_column = 1;  // where the next text output goes
    int text_colour = COLOUR_BRIGHT_WHITE;
    int text_background = COLOUR_BLACK;
    int draw_colour = COLOUR_BRIGHT_WHITE;
    int area_background = COLOUR_BLACK;     // colour of cells that hold no text yet
    bool border_drawn = false;
    int border_colour = COLOUR_BLACK;

    int columns() const { return columns_; }
    int rows() const { return static_cast<int>(cells_.size()) / (columns_ > 0 ? columns_ : 1); }
    // Rows up to the last row that holds text (at least 1 when any exists).
    int used_rows() const { return used_rows_; }
    int used_columns() const { return used_columns_; }

    // The cell at (column, row); a blank cell of the area colour outside the grid.
    TextCell cell(int column, int row) const;
    // The characters of a row, columns first..last (blanks outside the grid).
    std::string text(int row, int first = 1, int last = 0) const;

    void resize(int columns, int rows);
    void put(int column, int row, unsigned char ch);
    void paint_background(int colour);

private:
    void grow(int columns, int rows);
    int columns_ = 0;
    std::vector<TextCell> cells_;
    int used_rows_ = 0;
    int used_columns_ = 0;
};

class WindowLibrary {
public:
    WindowLibrary();

    // Start-up: the frame placement hook runs once, before any window exists.
    // Returns the hook's result.
    bool start(const std::function<bool(WindowLibrary&)>& initial_settings);

    // Size and position of a window; FRAME_WINDOW places the frame.
    void set_window_size_position(int designator, const FrameWindowSettings& settings);
    const FrameWindowSettings& frame() const { return frame_; }

    void set_about_text(std::string_view text) { about_ = std::string(text); }
    const std::string& about_text() const { return about_; }

    // Opens a child text window on `unit` (replacing one already open on it)
    // and gives it the focus.
    void open_window(int unit, std::string_view file_name, std::string_view title);
    void set_window_state(int unit, int state);
    // The drawing area of the window that has the focus (zeros without one).
    WindowConfig query_config() const;

    void set_text_background(int colour);
    void set_text_colour(int colour);
    void set_draw_colour(int colour);
    void set_exit_behaviour(int code) { exit_behaviour_ = code; }
    int exit_behaviour() const { return exit_behaviour_; }

    // Rectangle from pixel (x1, y1) to (x2, y2) in the drawing colour.
    void rectangle(int code, int x1, int y1, int x2, int y2);
    // Paints, from the window point (x, y), the area bounded by the boundary
    // colour in the drawing colour.
    void flood_fill(double x, double y, int boundary_colour);

    // Text position (row, column) of the window that has the focus.
    void set_text_position(Integer2 row, Integer2 column);
    // Writes `text` at the text position in the current colours and moves
    // the position past it.
    void out_text(std::string_view text);
    // Gives the window of `unit` the focus (nothing when none is open on it).
    void focus(int unit);
    // Writes `line` at the text position of the window of `unit` and moves
    // the position to column 1 of the next row.
    void write_line(int unit, std::string_view line);

    // Windows and focus, for presenters and tests.
    const TextWindow* window(int unit) const;
    std::vector<int> units() const;  // ascending
    int focused_unit() const { return focus_; }

    // Hands the library to the presenter, when one is set.
    void set_presenter(std::function<void(const WindowLibrary&)> presenter) { presenter_ = std::move(presenter); }
    void present() const {
        if (presenter_) presenter_(*this);
    }

private:
    TextWindow* focused();
    std::map<int, TextWindow> windows_;
    int focus_ = 0;
    FrameWindowSettings frame_;
    std::string about_;
    int exit_behaviour_ = EXIT_PROMPT;
    std::function<void(const WindowLibrary&)> presenter_;
};

// The start-up hook: places the frame window at the top left of the screen,
// 800 pixels wide and 600 high, and returns true.
bool INITIALSETTINGS(WindowLibrary& library);

}  // namespace hs

/*
 * Keeps the run's text windows in memory: a map from unit to a character grid, plus one focused
 * unit. Drawing, colour and text-position calls look up the focused window and do nothing when
 * there is none, while write_line and set_window_state go straight to a unit. Text reaches a grid
 * through TextWindow::put, which enlarges it on demand, and fills reach it through
 * paint_background. The frame size decides how large a new window's grid is, so the frame has to
 * be placed before windows are opened.
 */
#include "display/window_library.hpp"

#include <algorithm>
#include <array>

namespace hs {

RgbColour palette_rgb(int colour) {
    static constexpr std::array<RgbColour, 16> PALETTE = {{
        {0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
        {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {192, 192, 192},
        {128, 128, 128}, {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
        {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    }};
    // The % operator keeps the sign of a negative operand, so the remainder is shifted and reduced
    // again: -1 gives -1, then 15, and 17 gives 1, then 17, then 1.
    return PALETTE[static_cast<std::size_t>(((colour % 16) + 16) % 16)];
}

// ---------------------------------------------------------------------------
// TextWindow

TextCell TextWindow::cell(int column, int row) const {
    // Reading outside the grid is allowed and never enlarges it; the blank returned carries the
    // area background, so it looks like an unwritten cell.
    if (column < 1 || row < 1 || column > columns_ || row > rows()) {
        TextCell c;
        c.background = static_cast<std::uint8_t>(area_background);
        return c;
    }
    // Cells lie row by row. In a grid 80 columns wide, column 3 of row 2 is index 1 * 80 + 2 = 82.
    return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column - 1)];
}

std::string TextWindow::text(int row, int first, int last) const {
    // Zero or a negative `last` stands for the grid's right edge; a `first` beyond `last` yields
    // an empty string.
    if (last <= 0) last = columns_;
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(cell(c, row).ch);
    return s;
}

void TextWindow::resize(int columns, int rows) { grow(columns, rows); }

// Enlarges the grid and never shrinks it: each dimension becomes the larger of the old and the
// requested one, so asking 100 x 20 of an 80 x 30 grid gives 100 x 30.
void TextWindow::grow(int columns, int rows) {
    const int old_columns = columns_, old_rows = this->rows();
    if (columns <= old_columns && rows <= old_rows) return;
    const int nc = std::max(columns, old_columns), nr = std::max(rows, old_rows);
    TextCell blank;
    blank.background = static_cast<std::uint8_t>(area_background);
    std::vector<TextCell> cells(static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr), blank);
    // Cells are copied one at a time because the row stride may change: going from 80 to 90
    // columns moves the first cell of row 2 from index 80 to index 90.
    for (int r = 1; r <= old_rows; ++r)
        for (int c = 1; c <= old_columns; ++c)
            cells[static_cast<std::size_t>(r - 1) * nc + (c - 1)] =
                cells_[static_cast<std::size_t>(r - 1) * old_columns + (c - 1)];
    // The cells and the column count must change together, since rows() is derived by dividing one
    // by the other.
    cells_ = std::move(cells);
    columns_ = nc;
}

void TextWindow::put(int column, int row, unsigned char ch) {
    if (column < 1 || row < 1) return;
    // Growing comes before the reference below is taken, because it replaces the vector and would
    // leave an earlier reference dangling.
    grow(column, row);
    TextCell& c = cells_[static_cast<std::size_t>(row - 1) * columns_ + (column - 1)];
    c.ch = ch;
    c.colour = static_cast<std::uint8_t>(text_colour);
    c.background = static_cast<std::uint8_t>(text_background);
    used_rows_ = std::max(used_rows_, row);
    used_columns_ = std::max(used_columns_, column);
}

// Recolours the background under existing text too, but leaves characters and their colours alone.
// Storing the colour in area_background makes cells added later by grow match.
void TextWindow::paint_background(int colour) {
    area_background = colour;
    for (TextCell& c : cells_) c.background = static_cast<std::uint8_t>(colour);
}

// ---------------------------------------------------------------------------
// WindowLibrary

WindowLibrary::WindowLibrary() = default;

// With an empty hook there is nothing to run and start-up counts as successful.
bool WindowLibrary::start(const std::function<bool(WindowLibrary&)>& initial_settings) {
    return initial_settings ? initial_settings(*this) : true;
}

void WindowLibrary::set_window_size_position(int designator, const FrameWindowSettings& settings) {
    if (designator == FRAME_WINDOW) frame_ = settings;
}

TextWindow* WindowLibrary::focused() {
    auto it = windows_.find(focus_);
    return it == windows_.end() ? nullptr : &it->second;
}

void WindowLibrary::open_window(int unit, std::string_view file_name, std::string_view title) {
    TextWindow w;
    w.unit = unit;
    w.file_name = std::string(file_name);
    w.title = std::string(title);
    // The window is stored and focused before the query, because query_config reports zeros while
    // the focused unit has no window, and the grid would then stay empty.
    windows_[unit] = std::move(w);
    focus_ = unit;
    const WindowConfig cfg = query_config();
    windows_[unit].resize(cfg.text_columns, cfg.text_rows);
}

void WindowLibrary::set_window_state(int unit, int state) {
    auto it = windows_.find(unit);
    if (it != windows_.end()) it->second.state = state;
}

WindowConfig WindowLibrary::query_config() const {
    WindowConfig cfg;
    if (windows_.find(focus_) == windows_.end()) return cfg;
    // Every child fills the frame's client area (maximized, or opened without
    // a size of its own); a frame that was never placed is 640 x 480.
    const int width = frame_.width > 0 ? frame_.width : 640;
    const int height = frame_.height > 0 ? frame_.height : 480;
    cfg.pixel_width = static_cast<Integer2>(width);
    cfg.pixel_height = static_cast<Integer2>(height);
    // Whole cells only: an 800 x 600 frame gives 100 columns and 600 / 16 = 37 rows, the remaining
    // 8 pixels being dropped.
    cfg.text_columns = static_cast<Integer2>(width / CELL_WIDTH_PIXELS);
    cfg.text_rows = static_cast<Integer2>(height / CELL_HEIGHT_PIXELS);
    return cfg;
}

void WindowLibrary::set_text_background(int colour) {
    if (TextWindow* w = focused()) w->text_background = colour;
}
void WindowLibrary::set_text_colour(int colour) {
    if (TextWindow* w = focused()) w->text_colour = colour;
}
void WindowLibrary::set_draw_colour(int colour) {
    if (TextWindow* w = focused()) w->draw_colour = colour;
}

void WindowLibrary::rectangle(int code, int x1, int y1, int x2, int y2) {
    TextWindow* w = focused();
    if (!w) return;
    const WindowConfig cfg = query_config();
    // The corners may come in either order. At 640 x 480 the rectangle must span 0..639 and 0..479
    // to count as whole; a smaller one changes nothing, as the grid cannot show it.
    const bool whole = std::min(x1, x2) <= 0 && std::min(y1, y2) <= 0 &&
                       std::max(x1, x2) >= cfg.pixel_width - 1 && std::max(y1, y2) >= cfg.pixel_height - 1;
    if (code == RECTANGLE_FILL && whole) {
        w->paint_background(w->draw_colour);
    } else if (code == RECTANGLE_BORDER && whole) {
        w->border_drawn = true;
        w->border_colour = w->draw_colour;
    }
}

void WindowLibrary::flood_fill(double x, double y, int boundary_colour) {
    TextWindow* w = focused();
    if (!w) return;
    const WindowConfig cfg = query_config();
    if (x < 0 || y < 0 || x >= cfg.pixel_width || y >= cfg.pixel_height) return;
    // A text grid has no pixel detail: inside a border of the boundary colour
    // around the whole area, or with no border at all, the fill reaches every
    // cell; a cell already of the boundary colour stops it at the start point.
    if (w->area_background == boundary_colour && !w->border_drawn) return;
    w->paint_background(w->draw_colour);
}

void WindowLibrary::set_text_position(Integer2 row, Integer2 column) {
    if (TextWindow* w = focused()) {
        w->text_row = row;
        w->text_column = column;
    }
}

// There is no wrapping: characters past the right edge widen the grid. The row stays the same, so
// the next call continues on it.
void WindowLibrary::out_text(std::string_view text) {
    TextWindow* w = focused();
    if (!w) return;
    int column = w->text_column;
    for (char c : text) w->put(column++, w->text_row, static_cast<unsigned char>(c));
    w->text_column = static_cast<Integer2>(column);
}

void WindowLibrary::focus(int unit) {
    if (windows_.count(unit)) focus_ = unit;
}

// Starts at the window's current column, so it completes a row that out_text began. An empty line
// still advances the row, and rows beyond the bottom enlarge the grid instead of scrolling.
void WindowLibrary::write_line(int unit, std::string_view line) {
    auto it = windows_.find(unit);
    if (it == windows_.end()) return;
    TextWindow& w = it->second;
    int column = w.text_column;
    for (char c : line) w.put(column++, w.text_row, static_cast<unsigned char>(c));
    w.text_row = static_cast<Integer2>(w.text_row + 1);
    w.text_column = 1;
}

// The pointer stays usable while the library lives, as no method erases a map entry; reopening the
// unit replaces the contents behind it.
const TextWindow* WindowLibrary::window(int unit) const {
    auto it = windows_.find(unit);
    return it == windows_.end() ? nullptr : &it->second;
}

std::vector<int> WindowLibrary::units() const {
    std::vector<int> u;
    for (const auto& [unit, w] : windows_) u.push_back(unit);
    return u;
}

bool INITIALSETTINGS(WindowLibrary& library) {
    FrameWindowSettings FRAME_WINDOW_SETTINGS;
    FRAME_WINDOW_SETTINGS.type = PLACEMENT_EXPLICIT;
    FRAME_WINDOW_SETTINGS.x = 0;
    FRAME_WINDOW_SETTINGS.y = 0;
    FRAME_WINDOW_SETTINGS.height = 600;
    FRAME_WINDOW_SETTINGS.width = 800;
    library.set_window_size_position(FRAME_WINDOW, FRAME_WINDOW_SETTINGS);
    return true;
}

}  // namespace hs

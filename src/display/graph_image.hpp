// The image of an array viewer: the array as a grid of coloured cells (layers
// down, segments across), one cell scaled up to a readable size, with the
// colour scale beside it, the dimension names along the axes and the
// viewer's name as caption; written as a PNG file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.hpp"
#include "display/array_viewer.hpp"
#include "display/window_library.hpp"

namespace hs {

// The colour at `fraction` (0 .. 1, clamped) of the scale: dark blue, blue,
// cyan, yellow, red, dark red.
RgbColour scale_colour(double fraction);

// The colour of a cell that is not active (a cell holding no number): a
// light grey, which the scale never takes.
inline constexpr RgbColour INACTIVE_COLOUR{200, 200, 200};

struct PaletteRange {
    Real low = 0.0, high = 1.0;
};
// The colour range of a viewer: its fixed range, or the lowest and highest
// finite value of the array when the palette adjusts itself.
PaletteRange palette_range(const ArrayViewer& v, const Array2<Real>& array);
// Where `value` lies on the range, clamped to 0 .. 1 (0 for a range of no width
// unless the value is above it).
double scale_fraction(Real value, const PaletteRange& range);

// A number on the colour bar: its value, its place on the bar (0 at the
// bottom, 1 at the top) and its text.
struct LegendTick {
    Real value = 0.0;
    double fraction = 0.0;
    std::string text;
};
// The numbers of the colour bar: the multiples of one step of 1, 2 or 5
// times a power of ten that lie in the range, at most six of them, each
// written with the decimals that step needs (-0.04, -0.02, 0.00, 0.02, 0.04
// for a range of -0.05 to 0.05), or in exponent form for very small or large
// values.  A range of no width has the one number at its bottom.
std::vector<LegendTick> legend_ticks(const PaletteRange& range);

// The caption of the image from the viewer's name: its runs of blanks made
// one blank, the first run that parts the name from the time a comma and a
// blank ("Temperature    Julian day = 2.500  Jan" gives "Temperature,
// Julian day = 2.500 Jan"), trailing blanks dropped.
std::string graph_image_caption(std::string_view name);

// Pixel layout of the image.
struct GraphImageLayout {
    int rows = 0, columns = 0;              // cells down and across
    int cell_width = 0, cell_height = 0;    // pixels of one cell
    int left = 0, top = 0;                  // top left of the cell grid
    int legend_x = 0, legend_width = 0;     // colour bar (width 0 when not shown)
    int width = 0, height = 0;              // the whole image
};
GraphImageLayout graph_image_layout(const ArrayViewer& v, const Array2<Real>& array);

// The cell (row, column) of the image, counted from 1 at the top left, holds
// this element of the array.
Real graph_image_value(const ArrayViewer& v, const Array2<Real>& array, int row, int column);

// Draws the viewer and writes `path` (through a scratch file renamed over it,
// so a reader never sees half an image).  Returns false when the file cannot
// be written; the old image then stays.
bool write_graph_image(const ArrayViewer& v, const Array2<Real>& array, const std::filesystem::path& path);

}  // namespace hs

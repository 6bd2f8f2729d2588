// The image of an array viewer: the array as a grid of coloured cells (layers
// down, segments across), one cell scaled up to a readable size, with the
// colour scale beside it, the dimension names along the axes and the
// viewer's name as caption; written as a PNG file.
#pragma once

#include <filesystem>

#include "core/array.hpp"
#include "display/array_viewer.hpp"
#include "display/window_library.hpp"

namespace hs {

// The colour at `fraction` (0 .. 1, clamped) of the scale: dark blue, blue,
// cyan, yellow, red, dark red.
RgbColour scale_colour(double fraction);

struct PaletteRange {
    Real low = 0.0, high = 1.0;
};
// The colour range of a viewer: its fixed range, or the lowest and highest
// finite value of the array when the palette adjusts itself.
PaletteRange palette_range(const ArrayViewer& v, const Array2<Real>& array);
// Where `value` lies on the range, clamped to 0 .. 1 (0 for a range of no width
// unless the value is above it).
double scale_fraction(Real value, const PaletteRange& range);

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

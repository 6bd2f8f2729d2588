#include "display/graph_image.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <cstdint>
#include <cstdio>
#include <vector>

#include <cairo.h>
#include <zlib.h>

#include "core/number_format.hpp"
#include "display/code_page.hpp"

namespace hs {

namespace {

struct Stop {
    double at;
    RgbColour colour;
};
constexpr std::array<Stop, 6> SCALE = {{
    {0.0, {0, 0, 128}},
    {0.125, {0, 0, 255}},
    {0.375, {0, 255, 255}},
    {0.625, {255, 255, 0}},
    {0.875, {255, 0, 0}},
    {1.0, {128, 0, 0}},
}};

bool by_rows(const ArrayViewer& v) { return v.orientation == 2; }

void set_colour(cairo_t* cr, const RgbColour& c) { cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0); }

// A tick step of 1, 2 or 5 times a power of ten cells, so that labels `pixels`
// apart need at least `room` pixels.
int tick_step(int pixels, int room) {
    const int need = std::max(1, (room + std::max(pixels, 1) - 1) / std::max(pixels, 1));
    for (int p = 1;; p *= 10)
        for (int m : {1, 2, 5})
            if (m * p >= need) return m * p;
}

void show_text(cairo_t* cr, const std::string& text, double x, double y, double align) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_move_to(cr, x - align * e.x_advance, y);
    cairo_show_text(cr, text.c_str());
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Big-endian 32-bit integer, as PNG stores its lengths and codes.
void put_u32(std::vector<unsigned char>& out, std::uint32_t x) {
    out.push_back(static_cast<unsigned char>(x >> 24));
    out.push_back(static_cast<unsigned char>(x >> 16));
    out.push_back(static_cast<unsigned char>(x >> 8));
    out.push_back(static_cast<unsigned char>(x));
}

// Appends a PNG chunk: length, type, data, CRC of type and data.
void put_chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t n) {
    put_u32(out, static_cast<std::uint32_t>(n));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (n) out.insert(out.end(), data, data + n);
    const uLong crc = crc32(0L, out.data() + at, static_cast<uInt>(4 + n));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// The RGB24 image surface as an 8-bit RGB PNG file.  Each row is stored with
// the "up" filter (its difference from the row above), which turns the
// image's blocks of equal rows into zeros, and deflated at the fastest
// level: the image is redrawn many times a run and read by a person.
bool write_png(cairo_surface_t* surface, const std::filesystem::path& path) {
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0) return false;

    const std::size_t row_bytes = 3 * static_cast<std::size_t>(w);
    std::vector<unsigned char> raw((row_bytes + 1) * static_cast<std::size_t>(h));
    std::vector<unsigned char> previous(row_bytes, 0), current(row_bytes);
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {  // 0x00RRGGBB in native order
            current[3 * x] = static_cast<unsigned char>(px[x] >> 16);
            current[3 * x + 1] = static_cast<unsigned char>(px[x] >> 8);
            current[3 * x + 2] = static_cast<unsigned char>(px[x]);
        }
        unsigned char* out = raw.data() + static_cast<std::size_t>(y) * (row_bytes + 1);
        out[0] = 2;  // filter: up
        for (std::size_t b = 0; b < row_bytes; ++b) out[1 + b] = static_cast<unsigned char>(current[b] - previous[b]);
        previous.swap(current);
    }
    // Run-length matching only: the filtered rows are long runs of zeros.
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
    std::vector<unsigned char> packed(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const int done = deflate(&z, Z_FINISH);
    const std::size_t packed_size = packed.size() - z.avail_out;
    deflateEnd(&z);
    if (done != Z_STREAM_END) return false;

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    put_u32(header, static_cast<std::uint32_t>(w));
    put_u32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, standard filters, no interlace
    put_chunk(file, "IHDR", header.data(), header.size());
    put_chunk(file, "IDAT", packed.data(), packed_size);
    put_chunk(file, "IEND", nullptr, 0);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && written;
}

// The text of a tick of a scale whose step is `step` and whose largest tick
// is `largest` in magnitude: fixed with the decimals of the step (no decimal
// point for whole steps), or, for ticks all below 1 on a step below 1e-4 and
// for ticks of a million or more, the exponent form with the digits the step
// needs.
std::string tick_text(double value, double step, double largest) {
    const int step_power = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    if (largest < 1.0e6 && (step_power >= -4 || largest >= 1.0)) {
        if (step_power >= 0) {
            std::string t = format_fixed_min(value, 0);
            if (!t.empty() && t.back() == '.') t.pop_back();
            return t;
        }
        return format_fixed_min(value, -step_power);
    }
    const int value_power = largest > 0.0 ? static_cast<int>(std::floor(std::log10(largest) + 1e-9)) : step_power;
    std::string t = format_scientific(value, 24, std::clamp(value_power - step_power, 0, 12));
    return t.substr(std::min(t.find_first_not_of(' '), t.size()));
}

}  // namespace

std::vector<LegendTick> legend_ticks(const PaletteRange& range) {
    const double low = range.low, high = range.high, span = high - low;
    if (!(span > 0.0) || !std::isfinite(span)) {
        const double largest = std::fabs(low);
        const double step = largest > 0.0 ? std::pow(10.0, std::floor(std::log10(largest)) - 2.0) : 0.01;
        return {{low, 0.0, tick_text(low, step, largest)}};
    }
    // The smallest step of 1, 2 or 5 times a power of ten with at most six
    // multiples in the range.
    const double eps = 1e-9;
    double step = 0.0;
    long long first = 0, last = -1;
    for (int p = static_cast<int>(std::floor(std::log10(span))) - 2; step == 0.0; ++p)
        for (double m : {1.0, 2.0, 5.0}) {
            const double st = m * std::pow(10.0, p);
            const long long a = static_cast<long long>(std::ceil(low / st - eps));
            const long long b = static_cast<long long>(std::floor(high / st + eps));
            if (b - a + 1 <= 6) {
                step = st;
                first = a;
                last = b;
                break;
            }
        }
    const double largest = std::max(std::fabs(first * step), std::fabs(last * step));
    std::vector<LegendTick> ticks;
    for (long long n = first; n <= last; ++n) {
        const double value = static_cast<double>(n) * step;
        ticks.push_back({value, std::clamp((value - low) / span, 0.0, 1.0), tick_text(value, step, largest)});
    }
    return ticks;
}

std::string graph_image_caption(std::string_view name) {
    std::string c;
    bool parted = false;
    for (std::size_t j = 0; j < name.size();) {
        if (name[j] != ' ') {
            c += name[j++];
            continue;
        }
        std::size_t end = j;
        while (end < name.size() && name[end] == ' ') ++end;
        if (end == name.size()) break;
        if (!parted && end - j >= 2 && !c.empty()) {
            if (c.back() != ',') c += ',';
            parted = true;
        }
        if (!c.empty()) c += ' ';
        j = end;
    }
    return c;
}

RgbColour scale_colour(double fraction) {
    if (!(fraction > 0.0)) fraction = 0.0;
    if (fraction > 1.0) fraction = 1.0;
    for (std::size_t k = 1; k < SCALE.size(); ++k) {
        if (fraction <= SCALE[k].at) {
            const Stop& a = SCALE[k - 1];
            const Stop& b = SCALE[k];
            const double t = (fraction - a.at) / (b.at - a.at);
            auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + t * (y - x))); };
            return {mix(a.colour.red, b.colour.red), mix(a.colour.green, b.colour.green),
                    mix(a.colour.blue, b.colour.blue)};
        }
    }
    return SCALE.back().colour;
}

PaletteRange palette_range(const ArrayViewer& v, const Array2<Real>& array) {
    if (!v.palette_auto) return {v.palette_min, v.palette_max};
    PaletteRange r{0.0, 1.0};
    bool any = false;
    for (Real x : array) {
        if (!std::isfinite(x)) continue;
        if (!any) r = {x, x};
        r.low = std::min(r.low, x);
        r.high = std::max(r.high, x);
        any = true;
    }
    return r;
}

double scale_fraction(Real value, const PaletteRange& range) {
    const double span = range.high - range.low;
    if (!(span > 0.0)) return value > range.high ? 1.0 : 0.0;
    return std::clamp((value - range.low) / span, 0.0, 1.0);
}

GraphImageLayout graph_image_layout(const ArrayViewer& v, const Array2<Real>& array) {
    GraphImageLayout g;
    g.rows = by_rows(v) ? array.extent(1) : array.extent(2);
    g.columns = by_rows(v) ? array.extent(2) : array.extent(1);
    g.cell_width = std::clamp(720 / std::max(g.columns, 1), 4, 40);
    g.cell_height = std::clamp(420 / std::max(g.rows, 1), 4, 30);
    g.left = 64;
    g.top = 48;
    const int grid_right = g.left + g.columns * g.cell_width;
    g.legend_width = v.show_palette ? 20 : 0;
    g.legend_x = grid_right + 24;
    g.width = v.show_palette ? g.legend_x + g.legend_width + 96 : grid_right + 24;
    g.width = std::max(g.width, 480);
    g.height = g.top + g.rows * g.cell_height + 56;
    return g;
}

Real graph_image_value(const ArrayViewer& v, const Array2<Real>& array, int row, int column) {
    return by_rows(v) ? array(row, column) : array(column, row);
}

bool write_graph_image(const ArrayViewer& v, const Array2<Real>& array, const std::filesystem::path& path) {
    const GraphImageLayout g = graph_image_layout(v, array);
    const PaletteRange range = palette_range(v, array);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, g.width, g.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    // The cells, with hard edges so that each shows exactly its colour.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (int r = 1; r <= g.rows; ++r)
        for (int c = 1; c <= g.columns; ++c) {
            const Real x = graph_image_value(v, array, r, c);
            set_colour(cr, std::isfinite(x) ? scale_colour(scale_fraction(x, range)) : INACTIVE_COLOUR);
            cairo_rectangle(cr, g.left + (c - 1) * g.cell_width, g.top + (r - 1) * g.cell_height, g.cell_width,
                            g.cell_height);
            cairo_fill(cr);
        }
    const int grid_w = g.columns * g.cell_width, grid_h = g.rows * g.cell_height;
    set_colour(cr, {0, 0, 0});
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, g.left - 0.5, g.top - 0.5, grid_w + 1, grid_h + 1);
    cairo_stroke(cr);

    // The colour bar, high values at the top.
    if (v.show_palette) {
        for (int py = 0; py < grid_h; ++py) {
            set_colour(cr, scale_colour(1.0 - (py + 0.5) / grid_h));
            cairo_rectangle(cr, g.legend_x, g.top + py, g.legend_width, 1);
            cairo_fill(cr);
        }
        set_colour(cr, {0, 0, 0});
        cairo_rectangle(cr, g.legend_x - 0.5, g.top - 0.5, g.legend_width + 1, grid_h + 1);
        cairo_stroke(cr);
    }

    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    set_colour(cr, {0, 0, 0});

    // Caption.
    cairo_set_font_size(cr, 14);
    show_text(cr, cp437_to_utf8(graph_image_caption(v.name)), g.left, 28, 0.0);

    // Axis numbers: columns below the grid, rows to its left.
    cairo_set_font_size(cr, 10);
    const int cstep = tick_step(g.cell_width, 28), rstep = tick_step(g.cell_height, 14);
    for (int c = 1; c <= g.columns; ++c)
        if (c == 1 || c % cstep == 0)
            show_text(cr, format_integer_min(c), g.left + (c - 0.5) * g.cell_width, g.top + grid_h + 14, 0.5);
    for (int r = 1; r <= g.rows; ++r)
        if (r == 1 || r % rstep == 0)
            show_text(cr, format_integer_min(r), g.left - 6, g.top + (r - 0.5) * g.cell_height + 4, 1.0);

    // Dimension names: across below, down on the left (turned).
    cairo_set_font_size(cr, 12);
    const std::string across = cp437_to_utf8(trimmed(v.dimension_name[by_rows(v) ? 1 : 0]));
    const std::string down = cp437_to_utf8(trimmed(v.dimension_name[by_rows(v) ? 0 : 1]));
    show_text(cr, across, g.left + grid_w / 2.0, g.top + grid_h + 36, 0.5);
    cairo_save(cr);
    cairo_translate(cr, 22, g.top + grid_h / 2.0);
    cairo_rotate(cr, -M_PI / 2);
    show_text(cr, down, 0, 0, 0.5);
    cairo_restore(cr);

    // Legend: the unit above the colour bar, its numbers beside it, and below
    // it the swatch of the cells that are not active.
    if (v.show_palette) {
        cairo_set_font_size(cr, 10);
        if (!v.palette_unit.empty())
            show_text(cr, cp437_to_utf8(v.palette_unit), g.legend_x + g.legend_width / 2.0, g.top - 8, 0.5);
        for (const LegendTick& t : legend_ticks(range)) {
            const double y = std::round(g.top + (1.0 - t.fraction) * grid_h);
            cairo_move_to(cr, g.legend_x + g.legend_width, y + 0.5);
            cairo_line_to(cr, g.legend_x + g.legend_width + 4, y + 0.5);
            cairo_stroke(cr);
            // A negative number with a typographic minus sign, which the
            // font sets closer than the hyphen.
            const std::string text = t.text.rfind('-', 0) == 0 ? "\u2212" + t.text.substr(1) : t.text;
            show_text(cr, text, g.legend_x + g.legend_width + 7, y + 4, 0.0);
        }
        const int swatch_y = g.top + grid_h + 10;
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        set_colour(cr, INACTIVE_COLOUR);
        cairo_rectangle(cr, g.legend_x, swatch_y, g.legend_width, 12);
        cairo_fill(cr);
        set_colour(cr, {0, 0, 0});
        cairo_rectangle(cr, g.legend_x - 0.5, swatch_y - 0.5, g.legend_width + 1, 13);
        cairo_stroke(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        show_text(cr, "not active", g.legend_x + g.legend_width + 7, swatch_y + 10, 0.0);
    }

    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::filesystem::path scratch = path;
    scratch += ".part";
    const bool ok = write_png(surface, scratch);
    cairo_surface_destroy(surface);
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(scratch, ec);
        return false;
    }
    std::filesystem::rename(scratch, path, ec);
    if (ec) {
        std::filesystem::remove(scratch, ec);
        return false;
    }
    return true;
}

}  // namespace hs

// The bathymetry file of each waterbody: one title record, then blocks of two
// header records and values ten to a record in columns 1-80 (no label
// columns).
#include <fstream>
#include <string>
#include <vector>

#include "control/read_control_file.hpp"
#include "control/read_control_support.hpp"
#include "core/case_files.hpp"
#include "core/errors.hpp"

namespace hs {

namespace {

// Reads a block of `count` values, ten per record; store(j, n) takes value j
// from field n (0-9, columns 8n+1 .. 8n+8) of the current record.
template <class Store>
void read_block(RecordFile& f, const std::string& card, Integer count, Store&& store) {
    f.set_card(card);
    f.skip(2);
    for (Integer j = 1, n = 10; j <= count; ++j, ++n) {
        if (n == 10) {
            f.next();
            n = 0;
        }
        store(j, n);
    }
}

void read_waterbody_bathymetry(ModelState& s, Integer w, const std::filesystem::path& case_dir) {
    const Dimensions& d = s.dims;
    const auto& br = s.branch;
    const auto& ws = s.wbset;
    const Integer bs = ws.WATERBODY_FIRST_BRANCH(w);
    const Integer be = ws.WATERBODY_LAST_BRANCH(w);
    const Integer first = br.BRANCH_UPSTREAM_SEGMENT(bs) - 1;  // upstream boundary segment
    const Integer last = br.BRANCH_DOWNSTREAM_SEGMENT(be) + 1;  // downstream boundary segment
    const Integer nseg = last - first + 1;
    const Integer kmx = d.NLAYERS;

    const bool level = waterbody_is_level(s, w);
    // A segment is computational when it lies inside one of the waterbody's branches.
    auto computational = [&](Integer i) {
        for (Integer b = bs; b <= be; ++b)
            if (br.BRANCH_UPSTREAM_SEGMENT(b) <= i && i <= br.BRANCH_DOWNSTREAM_SEGMENT(b)) return true;
        return false;
    };

    const std::string name = s.files.BATHYMETRY_FILE(w).trimmed();
    if (name.empty())
        throw InputError(s.input_lines.control_file, s.input_lines.line("BATHYMETRY_FILE", w), "BATHYMETRY FILES",
                         "BATHYMETRY_FILE", "waterbody " + std::to_string(w) + " has no bathymetry file name");
    // Named in messages as the case names it, with the case directory in front
    // unless the case is the working directory.
    const std::filesystem::path path = case_dir / name;
    s.input_lines.bathymetry_file.resize(static_cast<std::size_t>(d.NWATERBODIES));
    s.input_lines.bathymetry_file[static_cast<std::size_t>(w - 1)] = case_display_name(case_dir, name);
    if (!std::ifstream(path, std::ios::binary))
        throw InputError(s.input_lines.control_file, s.input_lines.line("BATHYMETRY_FILE", w), "BATHYMETRY FILES",
                         "BATHYMETRY_FILE",
                         "cannot open the bathymetry file \"" + case_display_name(case_dir, name) + "\" of waterbody " +
                             std::to_string(w) + " (it is missing or unreadable)");
    RecordFile f(case_display_name(case_dir, name), path.string());
    f.set_card("TITLE");
    f.next();

    auto& seg = s.seg;
    read_block(f, "SEGMENT LENGTHS", nseg, [&](Integer j, int n) {
        const Integer i = first + j - 1;
        seg.SEGMENT_LENGTH(i) = f.real(n, "SEGMENT_LENGTH");
        const Real dx = seg.SEGMENT_LENGTH(i);
        if (dx < 0.0 || (computational(i) && !(dx > 0.0)))
            f.fail("SEGMENT_LENGTH", "segment " + std::to_string(i) + ": the length must be above 0 m");
        if ((computational(i) && dx < bounds::SEGMENT_LENGTH_MIN) || dx > bounds::SEGMENT_LENGTH_MAX)
            f.fail("SEGMENT_LENGTH", "segment " + std::to_string(i) + ": the length " + number_text(dx) +
                                         " m lies outside " + number_text(bounds::SEGMENT_LENGTH_MIN) + " to " +
                                         number_text(bounds::SEGMENT_LENGTH_MAX) + " m");
    });
    // The surface elevations are checked against the layers once these are
    // read; the line of each value is kept for the message.
    std::vector<int> elws_line(static_cast<std::size_t>(nseg), 0);
    read_block(f, "WATER SURFACE ELEVATIONS", nseg, [&](Integer j, int n) {
        seg.ELWS(first + j - 1) = f.real(n, "ELWS");
        if (!bounds::within(seg.ELWS(first + j - 1), -bounds::ELEVATION_MAX, bounds::ELEVATION_MAX))
            f.fail("ELWS", "segment " + std::to_string(first + j - 1) + ": the water surface " +
                               number_text(seg.ELWS(first + j - 1)) + " m lies beyond " +
                               number_text(bounds::ELEVATION_MAX) + " m (either sign)");
        elws_line[static_cast<std::size_t>(j - 1)] = f.line();
        s.input_lines.note_at("ELWS", first + j - 1, f.line());
    });
    read_block(f, "SEGMENT ORIENTATIONS", nseg, [&](Integer j, int n) {
        seg.SEGMENT_ORIENTATION(first + j - 1) = f.real(n, "SEGMENT_ORIENTATION");
    });
    read_block(f, "BOTTOM FRICTION", nseg, [&](Integer j, int n) {
        seg.BOTTOM_FRICTION(first + j - 1) = f.real(n, "BOTTOM_FRICTION");
    });
    auto& h = s.wb.LAYER_THICKNESS;
    read_block(f, "LAYER THICKNESSES", kmx, [&](Integer k, int n) {
        h(k, w) = f.real(n, "LAYER_THICKNESS");
        // The layer tops are stacked from the grid bottom with layers
        // NLAYERS-1 .. 1; the bottom layer's own thickness is not used.
        if (h(k, w) < 0.0 || (k < kmx && !(h(k, w) > 0.0)))
            f.fail("LAYER_THICKNESS", "layer " + std::to_string(k) + ": the thickness must be above 0 m");
        if ((k < kmx && h(k, w) < bounds::LAYER_THICKNESS_MIN) || h(k, w) > bounds::LAYER_THICKNESS_MAX)
            f.fail("LAYER_THICKNESS", "layer " + std::to_string(k) + ": the thickness " + number_text(h(k, w)) +
                                          " m lies outside " + number_text(bounds::LAYER_THICKNESS_MIN) + " to " +
                                          number_text(bounds::LAYER_THICKNESS_MAX) + " m");
    });
    // On a level waterbody the top of layer NLAYERS (the grid bottom) is
    // BOTTOM_ELEVATION everywhere, and a water surface below it leaves the
    // grid without water.  Whether a surface in the lowest layers can be
    // taken up by the surface layer is decided with the layer geometry at
    // set-up.
    if (level) {
        const Real bottom = ws.BOTTOM_ELEVATION(w);
        for (Integer j = 1; j <= nseg; ++j) {
            const Integer i = first + j - 1;
            if (seg.ELWS(i) >= bottom) continue;
            throw InputError(f.name(), elws_line[static_cast<std::size_t>(j - 1)], "WATER SURFACE ELEVATIONS",
                             "ELWS",
                             "segment " + std::to_string(i) + ": the water surface " + std::to_string(seg.ELWS(i)) +
                                 " m lies below the grid bottom " + std::to_string(bottom) +
                                 " m (BOTTOM_ELEVATION)");
        }
    }

    auto& b = s.cell.CELL_WIDTH;
    std::vector<int> width_line(static_cast<std::size_t>(kmx) + 1, 0);
    for (Integer i = first; i <= last; ++i) {
        read_block(f, "CELL WIDTHS OF SEGMENT " + std::to_string(i), kmx, [&](Integer k, int n) {
            b(k, i) = f.real(n, "CELL_WIDTH");
            width_line[static_cast<std::size_t>(k)] = f.line();
            s.input_lines.note_at("CELL_WIDTH", static_cast<long>(i - 1) * kmx + k, f.line());
            if (b(k, i) < 0.0)
                f.fail("CELL_WIDTH", "segment " + std::to_string(i) + ", layer " + std::to_string(k) +
                                         ": a width cannot be negative");
            if (b(k, i) > 0.0 && b(k, i) < bounds::CELL_WIDTH_MIN)
                f.fail("CELL_WIDTH", "segment " + std::to_string(i) + ", layer " + std::to_string(k) +
                                         ": the width " + number_text(b(k, i)) + " m is below " +
                                         number_text(bounds::CELL_WIDTH_MIN) +
                                         " m, narrower than any channel can hold water (0 means no cell)");
            if (b(k, i) > bounds::CELL_WIDTH_MAX)
                f.fail("CELL_WIDTH", "segment " + std::to_string(i) + ", layer " + std::to_string(k) +
                                         ": the width " + number_text(b(k, i)) + " m is above " +
                                         number_text(bounds::CELL_WIDTH_MAX) + " m");
        });
        // The bottom layer of a segment is found by scanning down from layer 2
        // to the first layer without width; some layer must close the column.
        bool closed = kmx < 2;
        for (Integer k = 2; k <= kmx && !closed; ++k) closed = !(b(k, i) > 0.0);
        if (!closed)
            f.fail("CELL_WIDTH", "segment " + std::to_string(i) +
                                     " has width in every layer down to layer " + std::to_string(kmx) +
                                     ": the grid needs a closed bottom (width 0 in layer NLAYERS)");
        // The first layer without width closes the column, so a zero width
        // with water above and below it would cut off the cells below: a
        // width left out or deleted, not a shape a channel can have.
        Integer above = 0;  // deepest layer with width above a zero
        for (Integer k = 1; k <= kmx; ++k) {
            if (b(k, i) > 0.0) {
                if (above > 0 && above < k - 1) {
                    const Integer hole = above + 1;
                    throw InputError(f.name(), width_line[static_cast<std::size_t>(hole)],
                                     "CELL WIDTHS OF SEGMENT " + std::to_string(i), "CELL_WIDTH",
                                     "segment " + std::to_string(i) + ", layer " + std::to_string(hole) +
                                         ": a width of 0 lies between the width of layer " +
                                         std::to_string(above) + " and that of layer " + std::to_string(k) +
                                         "; the column would end above layer " + std::to_string(hole) +
                                         " and the cells below it would be lost (is a width missing?)");
                }
                above = k;
            }
        }
    }
}

}  // namespace

void READ_BATHYMETRY(ModelState& s, const std::filesystem::path& case_dir) {
    for (Integer w = 1; w <= s.dims.NWATERBODIES; ++w) read_waterbody_bathymetry(s, w, case_dir);
}

}  // namespace hs

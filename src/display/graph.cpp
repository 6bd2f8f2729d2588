/*
 * Copies one model field at a time into a single shared array and hands it to that graph's viewer,
 * with a name built from the graph label and the model date. GRAPH must run first, because it
 * allocates the handle table and the array. start_graph_set then opens the viewers, storing a
 * handle and a name length under each graph number, and refresh_graph_set reads both back under
 * the same number on later calls. The viewer library takes the content during the show or update
 * call, which is why the array can be refilled for the next graph straight away.
 */
#include "display/graph.hpp"

#include <algorithm>

#include "core/number_format.hpp"

namespace hs {

namespace {

// The clamp keeps the read within the label's 43 characters whatever length is passed. The four
// blanks that open the caption part the name from the date: the image file name ends there, and
// the drawn caption gets a comma there.
std::string window_name(const Text<43>& label, Integer name_length, const std::string& caption) {
    const std::size_t n = static_cast<std::size_t>(std::clamp<Integer>(name_length, 0, 43));
    return std::string(label.c, n) + caption;
}

}  // namespace

// In "Temperature, deg C" the comma is at index 11, first is 13 and last is 17, giving 5
// characters. A label with only blanks after its comma gives an empty unit.
std::string graph_unit(const Text<43>& label) {
    const std::string_view t = label.view();
    const std::size_t comma = t.find(',');
    if (comma == std::string_view::npos) return "";
    const std::size_t first = t.find_first_not_of(' ', comma + 1);
    if (first == std::string_view::npos) return "";
    const std::size_t last = t.find_last_not_of(' ');
    return std::string(t.substr(first, last - first + 1));
}

// Positions count from 1 and 0 means not found, so a closing bracket belongs to the name but a
// comma does not. "Velocity [U], m/s" gives 12 from the bracket and 13 - 1 = 12 from the comma;
// with neither, max(0, -1) is 0 and the blank-trimmed length is used.
Integer graph_name_length(const Text<43>& label) {
    const std::string_view t = label.view();
    const std::size_t bracket = t.find(']'), comma = t.find(',');
    const Integer at_bracket = bracket == std::string_view::npos ? 0 : static_cast<Integer>(bracket) + 1;
    const Integer at_comma = comma == std::string_view::npos ? 0 : static_cast<Integer>(comma) + 1;
    const Integer n = std::max(at_bracket, at_comma - 1);
    if (n != 0) return n;
    const std::size_t first = t.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0;
    const std::size_t last = t.find_last_not_of(' ');
    return static_cast<Integer>(last - first + 1);
}

std::string graph_caption(const ModelState& s, int decimals) {
    std::string c = "    Julian day = " + format_fixed_min(s.run.JDAY, decimals) + " " + s.run.MONTH_NAME.str() +
                    " " + format_integer_min(s.run.GDAY) + ", " + format_integer_min(s.run.CALENDAR_YEAR);
    // A caption longer than its 44 characters (a Julian day of 10000 or
    // more) keeps its first 44.
    c.resize(44, ' ');
    return c;
}

void Graph::GRAPH(const ModelState& s) {
    const Dimensions& d = s.dims;
    GRAPH_HANDLE.allocate("GRAPH_HANDLE", d.NHYDRODYNAMIC_FIELDS + d.NCONSTITUENTS + d.NDERIVED_CONSTITUENTS);
    viewers_.agl_allocate(static_cast<std::size_t>(d.NLAYERS) * static_cast<std::size_t>(d.NSEGMENTS) * sizeof(Real),
                          GRAPH_ARRAY, d.NLAYERS, d.NSEGMENTS);
}

// The whole array is filled first, so cells left by the previous graph cannot show through. Only
// active cells are then written, and only they are scaled.
void Graph::FILL_GRAPH_ARRAY(const ModelState& s, const View2<Real>& values, Real fill, Real scale) {
    GRAPH_ARRAY.fill(fill);
    const int nw = s.dims.NWATERBODIES;
    for (int jw = 1; jw <= nw; ++jw) {
        const int kt = s.wb.KTWB(jw);
        // A waterbody whose surface lies deeper than the next one's is drawn
        // moved up, its surface row on the next waterbody's surface row.
        const int shift = (jw < nw && s.wb.KTWB(jw) > s.wb.KTWB(jw + 1)) ? s.wb.KTWB(jw) - s.wb.KTWB(jw + 1) : 0;
        // With surface layers 5 here and 3 in the next waterbody, shift is 2 and layer 5 lands in
        // row 3. As k starts at kt, no cell rises above the next waterbody's surface row. The last
        // waterbody has no next one and stays in place.
        for (int jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb)
            for (int i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i)
                for (int k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) GRAPH_ARRAY(k - shift, i) = values(k, i) * scale;
    }
}

// Leaves the name length in the caller's variable, which UPDATE_GRAPH needs later to build the
// same name without measuring the label again.
void Graph::START_GRAPH(const ModelState& s, Integer n, const View2<Real>& values, const Text<43>& label,
                        Real minimum, Real maximum, Real scale, Integer& name_length) {
    const bool negative_maximum = maximum < 0.0;
    name_length = graph_name_length(label);
    const std::string caption = graph_caption(s, 2);
    FILL_GRAPH_ARRAY(s, values, INACTIVE_CELL, scale);
    OleInitialize(nullptr);
    Integer status = 0;
    viewers_.FAGLSTARTWATCH(GRAPH_ARRAY, status);
    // A reference into the table, so the handle that FAVSTARTVIEWER sets is stored for later
    // updates.
    Integer& handle = GRAPH_HANDLE(n);
    viewers_.FAVSTARTVIEWER(handle, status);
    viewers_.FAVSETPRECISION(handle, 1, status);
    viewers_.FAVSETARRAY(handle, GRAPH_ARRAY, status);
    viewers_.FAVSETIMAGEORIENTATION(handle, 2, status);
    const std::string name = window_name(label, name_length, caption);
    viewers_.FAVSETARRAYNAME(handle, name, static_cast<Integer>(name.size()), status);
    viewers_.FAVSETRESOLUTION(handle, 1, status);
    viewers_.FAVSETRESOLUTIONAUTOADJUST(handle, 0, status);
    viewers_.FAVSETGRAPHTYPE(handle, 2, status);
    // A negative maximum leaves the colour range to the viewer.
    if (!negative_maximum) {
        // Automatic adjustment has to be off for the fixed range to count, since the viewer
        // otherwise takes the range from the array's values. A maximum of exactly 0 still counts
        // as a fixed range.
        viewers_.FAVSETPALETTEAUTOADJUST(handle, 0, status);
        viewers_.FAVSETPALETTERANGE(handle, minimum, maximum, status);
    }
    viewers_.FAVSETSHOWPALETTE(handle, 1, status);
    viewers_.set_palette_unit(handle, graph_unit(label), status);
    // The array is indexed (layer, segment), so dimension 2 is the segment. The numbers 14 and 12
    // are the lengths of the two texts and must change with them.
    viewers_.FAVSETDIMNAME(handle, 2, "Segment number", 14, status);
    viewers_.FAVSETDIMNAME(handle, 1, "Layer number", 12, status);
    // Comes last because showing draws the image from the array, name and settings as they stand
    // at that moment.
    viewers_.FAVSHOWWINDOW(handle, 1, status);
}

// Renews only content, name and legend switch; the palette range, orientation and dimension names
// stay as START_GRAPH set them.
void Graph::UPDATE_GRAPH(const ModelState& s, Integer n, const View2<Real>& values, const Text<43>& label,
                         Real /*minimum*/, Real scale, Integer name_length) {
    const std::string caption = graph_caption(s, 3);
    FILL_GRAPH_ARRAY(s, values, INACTIVE_CELL, scale);
    Integer status = 0;
    const Integer handle = GRAPH_HANDLE(n);
    const std::string name = window_name(label, name_length, caption);
    // The name carries the new date and must be set before FAVUPDATE, which takes name and content
    // together.
    viewers_.FAVSETARRAYNAME(handle, name, static_cast<Integer>(name.size()), status);
    viewers_.FAVSETSHOWPALETTE(handle, 1, status);
    viewers_.FAVUPDATE(handle, 1, status);
}

// Graph numbers run on through the three groups whether or not a switch is on, so a graph keeps
// its number when others are switched off. Hydrodynamic fields have no scale setting and are drawn
// with 1.0.
void Graph::start_graph_set(ModelState& s) {
    const Dimensions& d = s.dims;
    OutputSettings& o = s.out;
    for (int j = 1; j <= d.NHYDRODYNAMIC_FIELDS; ++j)
        if (o.HYDRODYNAMIC_GRAPH_ON(j))
            START_GRAPH(s, j, s.cell.HYDRODYNAMIC_FIELDS.plane(j), o.HYDRODYNAMIC_GRAPH_LABEL(j),
                        o.HYDRODYNAMIC_GRAPH_MIN(j), o.HYDRODYNAMIC_GRAPH_MAX(j), 1.0, o.GRAPH_NAME_LENGTH(j));
    for (int jc = 1; jc <= d.NCONSTITUENTS; ++jc) {
        const int n = d.NHYDRODYNAMIC_FIELDS + jc;
        if (o.CONSTITUENT_GRAPH_ON(jc))
            START_GRAPH(s, n, s.conc.CONCENTRATION.plane(jc), o.CONSTITUENT_GRAPH_LABEL(jc), o.CONSTITUENT_GRAPH_MIN(jc),
                        o.CONSTITUENT_GRAPH_MAX(jc), o.CONSTITUENT_GRAPH_SCALE(jc), o.GRAPH_NAME_LENGTH(n));
    }
    // With 15 hydrodynamic fields and 20 constituents, derived constituent 3 is graph 38.
    for (int jd = 1; jd <= d.NDERIVED_CONSTITUENTS; ++jd) {
        const int n = d.NHYDRODYNAMIC_FIELDS + d.NCONSTITUENTS + jd;
        if (o.DERIVED_GRAPH_ON(jd))
            START_GRAPH(s, n, s.conc.DERIVED_CONCENTRATION.plane(jd), o.DERIVED_GRAPH_LABEL(jd),
                        o.DERIVED_GRAPH_MIN(jd), o.DERIVED_GRAPH_MAX(jd), o.DERIVED_GRAPH_SCALE(jd),
                        o.GRAPH_NAME_LENGTH(n));
    }
}

// Must follow the same numbering and switches as start_graph_set: a graph switched on only
// afterwards has no handle or name length stored by START_GRAPH.
void Graph::refresh_graph_set(ModelState& s) {
    if (GRAPH_HANDLE.empty()) return;  // the graphs were never started
    const Dimensions& d = s.dims;
    OutputSettings& o = s.out;
    for (int j = 1; j <= d.NHYDRODYNAMIC_FIELDS; ++j)
        if (o.HYDRODYNAMIC_GRAPH_ON(j))
            UPDATE_GRAPH(s, j, s.cell.HYDRODYNAMIC_FIELDS.plane(j), o.HYDRODYNAMIC_GRAPH_LABEL(j),
                         o.HYDRODYNAMIC_GRAPH_MIN(j), 1.0, o.GRAPH_NAME_LENGTH(j));
    for (int jc = 1; jc <= d.NCONSTITUENTS; ++jc) {
        const int n = d.NHYDRODYNAMIC_FIELDS + jc;
        if (o.CONSTITUENT_GRAPH_ON(jc))
            UPDATE_GRAPH(s, n, s.conc.CONCENTRATION.plane(jc), o.CONSTITUENT_GRAPH_LABEL(jc),
                         o.CONSTITUENT_GRAPH_MIN(jc), o.CONSTITUENT_GRAPH_SCALE(jc), o.GRAPH_NAME_LENGTH(n));
    }
    for (int jd = 1; jd <= d.NDERIVED_CONSTITUENTS; ++jd) {
        const int n = d.NHYDRODYNAMIC_FIELDS + d.NCONSTITUENTS + jd;
        if (o.DERIVED_GRAPH_ON(jd))
            UPDATE_GRAPH(s, n, s.conc.DERIVED_CONCENTRATION.plane(jd), o.DERIVED_GRAPH_LABEL(jd),
                         o.DERIVED_GRAPH_MIN(jd), o.DERIVED_GRAPH_SCALE(jd), o.GRAPH_NAME_LENGTH(n));
    }
}

}  // namespace hs

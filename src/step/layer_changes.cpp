// The grid follows the water surface: surface layers opened on top when the
// surface has risen well into the layer above and merged into the layer below
// when it has fallen well into the surface layer, and the active segments at
// each branch's upstream end added or dropped with them.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "boundary/surface_heat.hpp"
#include "core/errors.hpp"
#include "core/number_format.hpp"
#include "driver/model.hpp"
#include "step/kinetics_calls.hpp"
#include "step/step_common.hpp"
#include "step/step_internal.hpp"

namespace hs::step {

namespace {

// Starting value for the faces of a newly opened surface layer and for the boundary column at an
// upstream head; weir cells in the new layer get zero instead.
constexpr Real EDDY_VISCOSITY_FLOOR = 1.4e-6;  // m^2/s

// Works on one waterbody for the length of one call and keeps nothing of its own but references to
// the model. Layers are numbered downward, so opening a layer lowers KT by one and merging raises
// it by one. Z is measured downward from the top of layer KT: a negative Z is a surface standing
// above that layer, and the surface thickness is h(KT) - Z. The steps pass the grid to each other
// through run.KT, KTWB, CUS and the bottom layers, so the order in which these are updated
// matters.
class LayerChanges {
public:
    LayerChanges(Model& m, Integer jw) : m_(m), s_(m.state), jw_(jw) {}

    // The thresholds lie far apart so that a change does not undo itself. With layers 1 m thick, a
    // ZMIN of -0.9 opens a layer and becomes 0.1, well short of the 0.6 that merges one; a ZMIN of
    // 0.7 merges and becomes -0.3, well short of -0.85. ZMIN is the largest Z, so a layer opens
    // when even the lowest surface has risen that far, and one merges as soon as the lowest
    // surface has fallen that far. Both flags are set before low_water_check, which may withdraw
    // the removal.
    void run() {
        auto& r = s_.run;
        r.KT = s_.wb.KTWB(jw_);
        surface_test();
        // KT of 2 is the highest surface layer allowed, so layer 1 is never opened.
        r.LAYER_ADDITION_DUE = s_.wb.ZMIN(jw_) < -0.85 * h(r.KT - 1) && r.KT != 2;
        r.LAYER_REMOVAL_DUE = s_.wb.ZMIN(jw_) > 0.6 * h(r.KT);
        low_water_check();
        while (r.LAYER_ADDITION_DUE) {
            add_layer();
            m_.transport.NOMINAL_VERTICAL_ROWS(s_, jw_);
            surface_test();
            // Once a layer has been added the next needs a rise of 0.80 of the layer above, not
            // 0.85. The test runs again because add_layer has moved both KT and the level Z is
            // measured from, and a fast rise may cross several layers in one step.
            r.LAYER_ADDITION_DUE = s_.wb.ZMIN(jw_) < -0.80 * h(r.KT - 1) && r.KT != 2;
        }
        while (r.LAYER_REMOVAL_DUE) {
            remove_layer();
            m_.transport.NOMINAL_VERTICAL_ROWS(s_, jw_);
            surface_test();
            r.LAYER_REMOVAL_DUE = s_.wb.ZMIN(jw_) > 0.6 * h(r.KT);
        }
    }

private:
    Model& m_;
    ModelState& s_;
    Integer jw_;

    Real h(Integer k) const { return s_.wb.LAYER_THICKNESS(k, jw_); }
    Integer first_branch() const { return s_.wbset.WATERBODY_FIRST_BRANCH(jw_); }
    Integer last_branch() const { return s_.wbset.WATERBODY_LAST_BRANCH(jw_); }
    Integer nac() const { return s_.param.NACTIVE_CONSTITUENTS; }
    Integer active(Integer n) const { return s_.param.ACTIVE_CONSTITUENT_LIST(n); }
    // Returns a reference, so the segment routines raise and lower a bed by assigning to it.
    Integer& KB(Integer i) { return s_.seg.BOTTOM_LAYER(i); }
    // Area of layer k of segment i, 0 beneath the segment's bed.
    Real area_within_bottom(Integer k, Integer i) const {
        return k <= s_.seg.BOTTOM_LAYER(i) ? s_.cell.CELL_AREA(k, i) : 0.0;
    }

    // Null when this waterbody writes no snapshot; callers test the pointer before writing.
    std::ostream* snapshot() {
        if (!s_.out.SNAPSHOT_ON(jw_)) return nullptr;
        return m_.outputs.snapshot_file(jw_);
    }
    // The flag is set even when the warning file is not open, so the run still knows that a
    // warning arose.
    void warn(const std::string& line) {
        if (m_.run_files.warning.is_open()) m_.run_files.warning << line << "\n";
        s_.run.WARNING_WRITTEN = true;
    }

    // Finds the largest Z over the active segments, which is the lowest water surface relative to
    // the layer top, with its segment and branch. The start value of -1000 lies below any real
    // deviation, so the first segment normally replaces it. On equal values the segment met first
    // is kept.
    void surface_test() {
        auto& r = s_.run;
        auto& wb = s_.wb;
        wb.ZMIN(jw_) = -1000.0;
        for (Integer jb = first_branch(); jb <= last_branch(); ++jb)
            for (Integer i = s_.branch.CUS(jb); i <= s_.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i)
                if (s_.seg.Z(i) > wb.ZMIN(jw_)) {
                    wb.ZMIN(jw_) = s_.seg.Z(i);
                    wb.IZMIN(jw_) = i;
                    r.IBRANCH_ZMIN = jb;
                }
    }

    // Keeps the last usable layer, NLAYERS - 1, when the lowest surface is at a single-layer
    // segment of a sloping branch: merging there would leave no layer to hold the water. The
    // removal is cancelled whether or not a warning is written; the warning comes only when less
    // than 1 % of the layer's thickness remains.
    void low_water_check() {
        auto& r = s_.run;
        const Integer izmin = s_.wb.IZMIN(jw_);
        if (!(r.LAYER_REMOVAL_DUE && r.KT == s_.dims.NLAYERS - 1 && r.IBRANCH_ZMIN > 0 &&
              s_.branch.BRANCH_SLOPE(r.IBRANCH_ZMIN) > 0.0 && s_.seg.SINGLE_LAYER_SEGMENT(izmin)))
            return;
        const Real zmin = s_.wb.ZMIN(jw_);
        if (zmin > 0.99 * h(r.KT))
            warn("Low water in segment " + format_integer_min(izmin) + " water surface deviation = " +
                 format_fixed_min(zmin, 3) + " at day " + format_fixed_min(r.JDAY, 3));
        r.LAYER_REMOVAL_DUE = false;
    }

    // The range is taken from CUS as it stands at the call. add_segments and remove_segments move
    // CUS later and update the upstream index themselves.
    void set_branch_range(Integer jb) {
        auto& r = s_.run;
        r.IBRANCH = jb;
        r.IUPSTREAM_SEGMENT = s_.branch.CUS(jb);
        r.IDOWNSTREAM_SEGMENT = s_.branch.BRANCH_DOWNSTREAM_SEGMENT(jb);
    }

    // Surface-cell area of segment i whose surface lies Z(i) below the top of
    // layer kt (the surface in layer kti = SURFACE_LAYER_OF_SEGMENT(i)).
    Real surface_area_from_elevation(Integer i, Integer kt, Real z, Real cosine) {
        auto& c = s_.cell;
        const Integer kti = s_.seg.SURFACE_LAYER_OF_SEGMENT(i);
        const Real S = s_.seg.SURFACE_LAYER_THICKNESS(i);
        Real a = kti >= KB(i) ? c.CELL_WIDTH(kt, i) * S
                              : (c.LAYER_TOP_ELEVATION(kt, i) - cosine * z - c.LAYER_TOP_ELEVATION(kti + 1, i)) *
                                    c.CELL_WIDTH(kti, i) / cosine;
        for (Integer k = kti + 1; k <= kt; ++k) a += c.CELL_AREA(k, i);
        return a;
    }

    // Bottom layer of the boundary segment before the first active segment.
    void upstream_boundary_bottom(Integer jb, Integer iu) {
        auto& b = s_.branch;
        auto& c = s_.cell;
        const Integer kt = s_.run.KT;
        if (b.UPSTREAM_EXTERNAL_HEAD(jb)) {
            KB(iu - 1) = KB(iu);
        } else if (b.UPSTREAM_INTERNAL_HEAD(jb)) {
            const Integer j = b.UPSTREAM_HEAD_SEGMENT(jb);
            if (branch_in_waterbody(s_, b.UPSTREAM_HEAD_BRANCH(jb), jw_)) {
                KB(iu - 1) = std::min(KB(j), KB(iu));
            } else {
                // The deepest layer of this grid above the joined segment's
                // bed, never below this segment's own bed.
                Integer k = kt;
                while (k < KB(iu) && c.LAYER_TOP_ELEVATION(k, iu) > c.LAYER_TOP_ELEVATION(KB(j), j)) ++k;
                KB(iu - 1) = k;
            }
        }
    }

    // Scans a segment for too few layers: IUT moves one past it.
    void minimum_layer_test(Integer jb, Integer i, Integer& iut) {
        // KB - KT + 1 is the number of layers in the column. With KT = 5, KB = 6 and a minimum of
        // 3, 1 < 2 holds and the segment is too shallow. As callers scan downstream, the last
        // shallow segment decides, even if deeper ones lie upstream of it.
        if (KB(i) - s_.run.KT < s_.branch.BRANCH_MINIMUM_LAYERS(jb) - 1) iut = i + 1;
    }

    void add_layer();
    void remove_layer();
    void add_segments(Integer jb);
    void remove_segments(Integer jb);
    [[noreturn]] void insufficient_segments(Integer jb);
};

// Splits the old surface cell, now layer kt + 1, into a full cell and a new partial cell above it.
// Both parts start with the same temperature and concentrations, so the split itself neither adds
// nor loses heat or mass. The boundary columns iu - 1 and id + 1 are treated too, because the face
// areas are averages of neighbouring columns.
void LayerChanges::add_layer() {
    auto& r = s_.run;
    auto& g = s_.seg;
    auto& c = s_.cell;
    auto& q = s_.conc;
    auto& b = s_.branch;
    if (std::ostream* f = snapshot())
        *f << "\n " << std::string(13, '*') << "   Add layer " << format_integer_min(r.KT - 1)
           << " at Julian day = " << format_fixed_min(r.JDAY, 3) << "    NIT = " << format_integer_min(r.NIT)
           << std::string(13, '*') << "\n";
    s_.wb.KTWB(jw_) -= 1;
    r.KT = s_.wb.KTWB(jw_);
    const Integer kt = r.KT;
    const Integer nepi = s_.dims.NEPIPHYTON;

    for (Integer jb = first_branch(); jb <= last_branch(); ++jb) {
        set_branch_range(jb);
        const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
        for (Integer i = iu - 1; i <= id + 1; ++i) {
            // Z is re-based to the top of the new layer: with h = 1, a Z of -0.9 becomes 0.1 and
            // the new cell is 0.9 thick.
            g.Z(i) += h(kt);
            const Real S = g.SURFACE_LAYER_THICKNESS(i) = h(kt) - g.Z(i);
            column_depths(s_, jw_, kt, i);
            // The surface area covered the whole old cell, including the part above its layer;
            // taking off the full area of layer kt + 1 leaves the new cell.
            g.SURFACE_CELL_AREA(i) -= c.CELL_AREA(kt + 1, i);
            g.SURFACE_CELL_VOLUME(i) = g.SURFACE_CELL_AREA(i) * g.SEGMENT_LENGTH(i);
            g.SURFACE_LAYER_WIDTH(i) = g.SURFACE_CELL_AREA(i) / S;
            c.T2(kt, i) = c.T2(kt + 1, i);
            for (Integer n = 1; n <= nac(); ++n) {
                const Integer jc = active(n);
                q.CONCENTRATION_NEW(kt, i, jc) = q.CONCENTRATION_NEW(kt + 1, i, jc);
                q.CONSTITUENT_KINETIC_SOURCE_SINK(kt, i, jc) = q.CONSTITUENT_KINETIC_SOURCE_SINK(kt + 1, i, jc);
            }
            r.IWATERBODY = jw_;
            // Without these arrays the density is that of water free of solids; negative values
            // are raised to zero before use.
            const Real tds = q.TOTAL_DISSOLVED_SOLIDS.empty() ? 0.0 : std::max(q.TOTAL_DISSOLVED_SOLIDS(kt, i), 0.0);
            const Real iss = q.DERIVED_INORGANIC_SUSPENDED_SOLIDS.empty()
                                 ? 0.0
                                 : std::max(q.DERIVED_INORGANIC_SUSPENDED_SOLIDS(kt, i), 0.0);
            c.WATER_DENSITY(kt, i) = DENSITY(s_, c.T2(kt, i), tds, iss);
            // The quantities derived from the constituents are those of the
            // water the new cell holds, pH and the carbonate species among
            // them, which only the next kinetics step recomputes (and the
            // carbon dioxide exchange of the surface reads).
            if (!q.DERIVED_CONCENTRATION.empty())
                for (Integer jd = 1; jd <= Dimensions::NDERIVED_CONSTITUENTS; ++jd)
                    q.DERIVED_CONCENTRATION(kt, i, jd) = q.DERIVED_CONCENTRATION(kt + 1, i, jd);

            // Epiphyton of the old surface cell shared by wetted perimeter.
            const Integer kti = g.SURFACE_LAYER_OF_SEGMENT(i);
            for (Integer je = 1; je <= nepi; ++je) {
                // Mass per unit length of the old cell, taken before the lower concentration is
                // overwritten. The two areas add up to the old surface area again.
                const Real mass = q.EPIPHYTON_CONCENTRATION(kt + 1, i, je) * (g.SURFACE_CELL_AREA(i) + c.CELL_AREA(kt + 1, i));
                const Real p1 = c.CELL_WIDTH(kti, i) - c.CELL_WIDTH(kt + 1, i) + 2.0 * S;
                const Real p2 = kt + 1 == KB(i) ? c.CELL_WIDTH(kt + 1, i) + 2.0 * h(kt + 1)
                                                : c.CELL_WIDTH(kt + 1, i) - c.CELL_WIDTH(kt + 2, i) + 2.0 * h(kt + 1);
                // A cell without perimeter or area would give a division by zero, so its epiphyton
                // is left as it was.
                if (p1 + p2 == 0.0 || g.SURFACE_CELL_AREA(i) == 0.0 || c.CELL_AREA(kt + 1, i) == 0.0) continue;
                // Both cells end with the same areal density, mass / (p1 + p2). With mass 8, p1 =
                // 2 and p2 = 6, f is 0.25, the densities are 1 and 1, and the cells hold 2 and 6.
                const Real f = p1 / (p1 + p2);
                q.EPIPHYTON_AREAL_DENSITY(kt, i, je) = f * mass / p1;
                q.EPIPHYTON_AREAL_DENSITY(kt + 1, i, je) = (1.0 - f) * mass / p2;
                q.EPIPHYTON_CONCENTRATION(kt, i, je) = q.EPIPHYTON_AREAL_DENSITY(kt, i, je) * p1 / g.SURFACE_CELL_AREA(i);
                q.EPIPHYTON_CONCENTRATION(kt + 1, i, je) =
                    q.EPIPHYTON_AREAL_DENSITY(kt + 1, i, je) * p2 / c.CELL_AREA(kt + 1, i);
            }
        }
        // Needs a loop of its own, since each face uses the already split area of the column
        // downstream of it.
        for (Integer i = iu - 1; i <= id; ++i) {
            g.BHRKT1(i) = 0.5 * (g.SURFACE_CELL_AREA(i) + g.SURFACE_CELL_AREA(i + 1));
            c.U(kt, i) = c.U(kt + 1, i);
        }
        for (Integer i = iu; i <= id; ++i) {
            // The flag still describes the grid before the addition; it is refreshed after
            // add_segments. Such a column had its bed in the old surface layer, so the new
            // interface starts at rest.
            if (g.SINGLE_LAYER_SEGMENT(i)) {
                c.VERTICAL_VELOCITY(kt, i) = 0.0;
                continue;
            }
            // The flow source stored at kt + 1 belongs to the undivided surface cell, so only the
            // share matching the lower cell's area enters its balance.
            const Real below = c.CELL_AREA(kt + 1, i);
            c.VERTICAL_VELOCITY(kt, i) =
                (c.VERTICAL_VELOCITY(kt + 1, i) * c.CELL_WIDTH_BOTTOM_FACE(kt + 1, i) +
                 (c.BHR(kt + 1, i - 1) * c.U(kt + 1, i - 1) - c.BHR(kt + 1, i) * c.U(kt + 1, i)) / g.SEGMENT_LENGTH(i) -
                 c.SOURCE_SINK_FLOW(kt + 1, i) * below / (below + g.SURFACE_CELL_AREA(i)) / g.SEGMENT_LENGTH(i)) /
                c.CELL_WIDTH_BOTTOM_FACE(kt, i);
        }
        // Head flows of the old surface layer shared between the two layers
        // by their face areas.
        const auto split = [&](Real a, Real bb, Real& upper, Real& lower) {
            // The total is copied first because lower is both the input and one of the results.
            // With areas 1 and 3 a total of 8 becomes 2 above and 6 below, and the sum is kept.
            // The areas must not both be zero.
            const Real x = lower;
            upper = x * a / (a + bb);
            lower = x * bb / (a + bb);
        };
        if (b.UPSTREAM_HEAD_BOUNDARY(jb)) {
            const Real a = g.BHRKT1(iu - 1), bb = c.BHR(kt + 1, iu - 1);
            split(a, bb, b.UPSTREAM_HEAD_LAYER_FLOW(kt, jb), b.UPSTREAM_HEAD_LAYER_FLOW(kt + 1, jb));
            split(a, bb, b.UPSTREAM_HEAD_TEMPERATURE_FLUX(kt, jb), b.UPSTREAM_HEAD_TEMPERATURE_FLUX(kt + 1, jb));
            for (Integer n = 1; n <= nac(); ++n)
                split(a, bb, b.UPSTREAM_HEAD_CONSTITUENT_FLUX(kt, active(n), jb),
                      b.UPSTREAM_HEAD_CONSTITUENT_FLUX(kt + 1, active(n), jb));
        }
        if (b.DOWNSTREAM_HEAD_BOUNDARY(jb)) {
            const Real a = g.BHRKT1(id), bb = c.BHR(kt + 1, id);
            split(a, bb, b.DOWNSTREAM_HEAD_LAYER_FLOW(kt, jb), b.DOWNSTREAM_HEAD_LAYER_FLOW(kt + 1, jb));
            split(a, bb, b.DOWNSTREAM_HEAD_TEMPERATURE_FLUX(kt, jb), b.DOWNSTREAM_HEAD_TEMPERATURE_FLUX(kt + 1, jb));
            for (Integer n = 1; n <= nac(); ++n)
                split(a, bb, b.DOWNSTREAM_HEAD_CONSTITUENT_FLUX(kt, active(n), jb),
                      b.DOWNSTREAM_HEAD_CONSTITUENT_FLUX(kt + 1, active(n), jb));
        }
        for (Integer i = iu; i <= id; ++i)
            c.LONGITUDINAL_DISPERSION(kt, i) = c.INTERNAL_WEIR_CELL(kt, i) ? 0.0 : s_.wbset.HORIZONTAL_DIFFUSIVITY(jw_);
        // These values belong to faces, so the outer faces iu - 1 and id are included only where a
        // head boundary makes them open.
        const Integer vfirst = b.UPSTREAM_HEAD_BOUNDARY(jb) ? iu - 1 : iu;
        const Integer vlast = b.DOWNSTREAM_HEAD_BOUNDARY(jb) ? id : id - 1;
        for (Integer i = vfirst; i <= vlast; ++i) {
            const Real az = c.INTERNAL_WEIR_CELL(kt, i) ? 0.0 : EDDY_VISCOSITY_FLOOR;
            c.VERTICAL_EDDY_VISCOSITY(kt, i) = az;
            c.VERTICAL_EDDY_VISCOSITY_OLD(kt, i) = az;
        }
        // Covers the old range of segments; add_segments calls it again if it widens the range.
        if (r.CONSTITUENT_COMPUTATION_ON) rates_after_grid_change(m_);

        add_segments(jb);

        // CUS is read again because add_segments may have moved it upstream, and the new columns
        // need their single-layer flag as well.
        for (Integer i = b.CUS(jb); i <= id; ++i) {
            g.SINGLE_LAYER_SEGMENT(i) = KB(i) == s_.wb.KTWB(jw_);
            r.ACTIVE_CELL_COUNT += 1;
        }
        r.ACTIVE_CELLS_MAX = std::max(r.ACTIVE_CELLS_MAX, r.ACTIVE_CELL_COUNT);
    }
}

// Runs after the new layer has been opened, since the extra layer may give upstream segments
// enough depth. It finds the new first segment iut, fills the columns iut to iu - 1 from the old
// first column iu, and then moves CUS.
void LayerChanges::add_segments(Integer jb) {
    auto& r = s_.run;
    auto& g = s_.seg;
    auto& c = s_.cell;
    auto& q = s_.conc;
    auto& b = s_.branch;
    const Integer kt = r.KT;
    const Integer us = b.BRANCH_UPSTREAM_SEGMENT(jb), ds = b.BRANCH_DOWNSTREAM_SEGMENT(jb);
    const Integer iu = b.CUS(jb);
    const Real cosine = b.BRANCH_SLOPE_COSINE(jb);

    Integer iut = us;
    if (b.BRANCH_SLOPE(jb) == 0.0) {
        for (Integer i = us; i <= ds; ++i) minimum_layer_test(jb, i, iut);
    } else {
        for (Integer i = us; i <= ds; ++i) {
            // Takes back, one layer per addition, the lowering done by remove_segments, and never
            // goes above the initial bed. The dispersion of the abandoned cell is cleared while KB
            // still points to it, and the depth test comes afterwards so that it counts the raised
            // bed.
            if (KB(i) > g.INITIAL_BOTTOM_LAYER(i)) {
                c.LONGITUDINAL_DISPERSION(KB(i), i) = 0.0;
                KB(i) -= 1;
                g.BOTTOM_LAYER_RIGHT_FACE(i) = std::min(KB(i), KB(i + 1));
                warn("Raising bottom layer at segment " + format_integer(i, 8) + " on iteration " +
                     format_integer(r.NIT, 8) + " at Julian day " + format_fixed_min(r.JDAY, 3));
            }
            minimum_layer_test(jb, i, iut);
        }
    }
    if (iut >= iu) return;  // no segment upstream of the first active one has enough water yet

    if (std::ostream* f = snapshot())
        *f << "\n" << std::string(17, ' ') << " Add segments " << format_integer_min(iut) << " through "
           << format_integer_min(iu - 1) << "\n";
    // Starts at iut - 1 so that the new boundary column has a surface as well. The thickness must
    // be stored before the area, which may be computed from it.
    for (Integer i = iut - 1; i <= iu - 1; ++i) {
        g.Z(i) = g.Z(iu);
        g.SURFACE_LAYER_OF_SEGMENT(i) = g.SURFACE_LAYER_OF_SEGMENT(iu);
        const Real S = g.SURFACE_LAYER_THICKNESS(i) = h(kt) - g.Z(iu);
        g.SURFACE_CELL_AREA(i) = surface_area_from_elevation(i, kt, g.Z(iu), cosine);
        g.SURFACE_LAYER_WIDTH(i) = g.SURFACE_CELL_AREA(i) / S;
        column_depths(s_, jw_, kt, i);
    }
    for (Integer i = iut - 1; i <= iu - 1; ++i) g.BHRKT1(i) = 0.5 * (g.SURFACE_CELL_AREA(i) + g.SURFACE_CELL_AREA(i + 1));

    for (Integer i = iut; i <= iu - 1; ++i) {
        g.ICE_COVERED(i) = g.ICE_COVERED(iu);
        g.ICETH(i) = g.ICETH(iu);
        g.SURFACE_CELL_VOLUME(i) = g.SURFACE_CELL_AREA(i) * g.SEGMENT_LENGTH(i);
        for (Integer k = kt; k <= KB(i); ++k) {
            // The new column takes the values of the first active column,
            // layer by layer down to that column's bed.
            const Integer src = std::min(k, KB(iu));
            c.LONGITUDINAL_DISPERSION(k, i) = c.INTERNAL_WEIR_CELL(k, i) ? 0.0 : s_.wbset.HORIZONTAL_DIFFUSIVITY(jw_);
            c.T2(k, i) = c.TEMPERATURE(k, i) = c.T2(src, iu);
            c.U(k, i) = c.U_OLD(k, i) = c.U(src, iu);
            const Real v = g.SEGMENT_LENGTH(i) * (k == kt ? g.SURFACE_CELL_AREA(i) : c.CELL_AREA(k, i));
            for (Integer n = 1; n <= nac(); ++n) {
                const Integer jc = active(n);
                q.CONCENTRATION_NEW(k, i, jc) = q.CONCENTRATION(k, i, jc) = q.CONCENTRATION_NEW(src, iu, jc);
                // The water added here comes from no inflow, so its mass, and below its heat, are
                // put into the branch's totals; remove_segments takes them out again for dropped
                // columns.
                b.CMBRT(jc, jb) += q.CONCENTRATION_NEW(src, iu, jc) * v;
            }
            for (Integer je = 1; je <= s_.dims.NEPIPHYTON; ++je) q.EPIPHYTON_CONCENTRATION(k, i, je) = 0.01;
            b.ENERGY_INITIAL(jb) += c.T2(src, iu) * v;
        }
        // Stops above the bed, as the viscosity belongs to the interface beneath a layer and the
        // bottom layer has none inside the water.
        for (Integer k = kt; k <= KB(i) - 1; ++k) {
            const Real az = c.INTERNAL_WEIR_CELL(k, i) ? 0.0 : c.VERTICAL_EDDY_VISCOSITY(std::min(k, KB(iu)), iu);
            c.VERTICAL_EDDY_VISCOSITY(k, i) = az;
            c.VERTICAL_EDDY_VISCOSITY_OLD(k, i) = az;
        }
    }
    // Face iu - 1 has become an inner face of the branch, and its layers from the bed of iut
    // downward start without flow. The loop is empty when iut is deeper than iu.
    for (Integer k = KB(iut); k <= KB(iu); ++k) {
        c.U(k, iu - 1) = 0.0;
        c.U_OLD(k, iu - 1) = 0.0;
        c.HORIZONTAL_TRANSPORT_FLUX(k, iu) = 0.0;
    }
    b.CUS(jb) = iut;
    r.IUPSTREAM_SEGMENT = iut;
    upstream_boundary_bottom(jb, iut);
    // Must follow upstream_boundary_bottom, which may change the bottom layer that limits this
    // loop.
    if (b.UPSTREAM_HEAD_BOUNDARY(jb))
        for (Integer k = kt; k <= KB(iut - 1) - 1; ++k) {
            c.VERTICAL_EDDY_VISCOSITY(k, iut - 1) = EDDY_VISCOSITY_FLOOR;
            c.VERTICAL_EDDY_VISCOSITY_OLD(k, iut - 1) = EDDY_VISCOSITY_FLOOR;
        }
    if (r.CONSTITUENT_COMPUTATION_ON) rates_after_grid_change(m_);
}

// The counterpart of add_layer: the old surface cell joins the layer below, which becomes a
// surface cell thicker than its nominal height. Intensive values are averaged by area and totals
// are summed, so heat and mass are kept.
void LayerChanges::remove_layer() {
    auto& r = s_.run;
    auto& g = s_.seg;
    auto& c = s_.cell;
    auto& q = s_.conc;
    auto& b = s_.branch;
    if (std::ostream* f = snapshot())
        *f << "\n " << std::string(13, '*') << "Subtract layer " << format_integer_min(r.KT) << " at Julian day ="
           << format_fixed_min(r.JDAY, 3) << " NIT = " << format_integer_min(r.NIT) << "\n";
    s_.wb.KTWB(jw_) += 1;
    r.KT = s_.wb.KTWB(jw_);
    const Integer kt = r.KT;

    for (Integer jb = first_branch(); jb <= last_branch(); ++jb) {
        set_branch_range(jb);
        const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
        if (r.CONSTITUENT_COMPUTATION_ON)
            for (Integer i = iu - 1; i <= id + 1; ++i) c.AEROBIC_FACTOR(kt - 1, i) = 0.0;
        for (Integer i = iu - 1; i <= id + 1; ++i) {
            // The old surface cell merges into the layer below; a column
            // whose bed was the old surface layer has no cell below to merge
            // with and keeps its water as it is.
            const Real B = area_within_bottom(kt, i);
            // With h = 1, a Z of 0.7 becomes -0.3 and the merged cell is 1.3 thick.
            g.Z(i) -= h(kt - 1);
            const Real S = g.SURFACE_LAYER_THICKNESS(i) = h(kt) - g.Z(i);
            // From here on A - B is the area of the old surface cell, which the averages below use
            // as its weight.
            const Real A = g.SURFACE_CELL_AREA(i) = g.SURFACE_CELL_AREA(i) + B;
            g.SURFACE_LAYER_WIDTH(i) = A / S;
            const Real faces = g.BHRKT1(i) + c.BHR(kt, i);
            // BHRKT1 still holds the old face areas, so the average keeps the flow: 0.2 m/s over 2
            // m^2 and 0.1 m/s over 6 m^2 give 0.125 m/s over 8 m^2. It must not be refreshed
            // before this loop ends.
            if (!g.SINGLE_LAYER_SEGMENT(i) && faces != 0.0)
                c.U(kt, i) = (c.U(kt - 1, i) * g.BHRKT1(i) + c.U(kt, i) * c.BHR(kt, i)) / faces;
            // With B = 6 at 10 degrees and an old surface cell of 2 at 14 degrees, the result is
            // 11. With B = 0 the old surface value simply moves down one layer.
            if (A != 0.0) c.T2(kt, i) = (c.T2(kt, i) * B + c.T2(kt - 1, i) * (A - B)) / A;
            g.SURFACE_CELL_VOLUME(i) = A * g.SEGMENT_LENGTH(i);
            for (Integer n = 1; n <= nac(); ++n) {
                const Integer jc = active(n);
                auto& cn = q.CONCENTRATION_NEW;
                auto& ck = q.CONSTITUENT_KINETIC_SOURCE_SINK;
                auto& cb = q.CONSTITUENT_BOUNDARY_SOURCE_SINK;
                if (A != 0.0) {
                    cn(kt, i, jc) = (cn(kt, i, jc) * B + cn(kt - 1, i, jc) * (A - B)) / A;
                    ck(kt, i, jc) = (ck(kt, i, jc) * B + ck(kt - 1, i, jc) * (A - B)) / A;
                }
                // Boundary sources are totals for the cell and are added, while the kinetic ones
                // are rates per volume and are averaged above; remove_segments multiplies only the
                // latter by volume. The old cell is cleared so that its sources do not count
                // twice.
                cb(kt, i, jc) += cb(kt - 1, i, jc);
                cb(kt - 1, i, jc) = 0.0;
                ck(kt - 1, i, jc) = 0.0;
            }
            const Integer kti = g.SURFACE_LAYER_OF_SEGMENT(i);
            for (Integer je = 1; je <= s_.dims.NEPIPHYTON; ++je) {
                const Real mass = q.EPIPHYTON_CONCENTRATION(kt - 1, i, je) * (A - B) + q.EPIPHYTON_CONCENTRATION(kt, i, je) * B;
                // In the bottom layer the whole bed width is wetted, otherwise only the ledge
                // between this width and the one below.
                const Real p = kt == KB(i) ? 2.0 * S + c.CELL_WIDTH(kti, i)
                                           : 2.0 * S + c.CELL_WIDTH(kti, i) - c.CELL_WIDTH(kt + 1, i);
                if (p == 0.0 || A == 0.0) continue;
                q.EPIPHYTON_AREAL_DENSITY(kt, i, je) = mass / p;
                q.EPIPHYTON_CONCENTRATION(kt, i, je) = q.EPIPHYTON_AREAL_DENSITY(kt, i, je) * p / A;
            }
        }
        for (Integer i = iu - 1; i <= id; ++i) g.BHRKT1(i) = 0.5 * (g.SURFACE_CELL_AREA(i) + g.SURFACE_CELL_AREA(i + 1));
        // Undoes split by summing; the value in the dropped layer stays as it is.
        const auto merge = [&](Real& lower, Real& upper) { lower += upper; };
        if (b.UPSTREAM_HEAD_BOUNDARY(jb)) {
            merge(b.UPSTREAM_HEAD_LAYER_FLOW(kt, jb), b.UPSTREAM_HEAD_LAYER_FLOW(kt - 1, jb));
            merge(b.UPSTREAM_HEAD_TEMPERATURE_FLUX(kt, jb), b.UPSTREAM_HEAD_TEMPERATURE_FLUX(kt - 1, jb));
            for (Integer n = 1; n <= nac(); ++n)
                merge(b.UPSTREAM_HEAD_CONSTITUENT_FLUX(kt, active(n), jb),
                      b.UPSTREAM_HEAD_CONSTITUENT_FLUX(kt - 1, active(n), jb));
        }
        if (b.DOWNSTREAM_HEAD_BOUNDARY(jb)) {
            merge(b.DOWNSTREAM_HEAD_LAYER_FLOW(kt, jb), b.DOWNSTREAM_HEAD_LAYER_FLOW(kt - 1, jb));
            merge(b.DOWNSTREAM_HEAD_TEMPERATURE_FLUX(kt, jb), b.DOWNSTREAM_HEAD_TEMPERATURE_FLUX(kt - 1, jb));
            for (Integer n = 1; n <= nac(); ++n)
                merge(b.DOWNSTREAM_HEAD_CONSTITUENT_FLUX(kt, active(n), jb),
                      b.DOWNSTREAM_HEAD_CONSTITUENT_FLUX(kt - 1, active(n), jb));
        }

        // Must follow the merge, because the totals of dropped columns are taken from the merged
        // surface cells.
        remove_segments(jb);

        for (Integer i = b.CUS(jb); i <= id; ++i) r.ACTIVE_CELL_COUNT -= 1;
        r.ACTIVE_CELLS_MIN = std::min(r.ACTIVE_CELLS_MIN, r.ACTIVE_CELL_COUNT);
    }
}

// Finds the first segment with enough layers under the new surface, takes the columns before it
// out of the totals, clears them and moves CUS. The totals have to be taken before the clearing.
void LayerChanges::remove_segments(Integer jb) {
    auto& r = s_.run;
    auto& g = s_.seg;
    auto& c = s_.cell;
    auto& q = s_.conc;
    auto& b = s_.branch;
    const Integer kt = r.KT;
    const Integer us = b.BRANCH_UPSTREAM_SEGMENT(jb), ds = b.BRANCH_DOWNSTREAM_SEGMENT(jb);
    const Integer iu = b.CUS(jb);
    const Real cosine = b.BRANCH_SLOPE_COSINE(jb);

    Integer iut = us;
    if (b.BRANCH_SLOPE(jb) != 0.0)
        for (Integer i = us; i <= ds; ++i) {
            // On a sloping branch a column whose bed lies above the new surface layer would have
            // no cell left, so its bed is lowered to kt and the cell takes the water from the
            // layer above. The segment with the lowest surface is left out.
            if (KB(i) < kt && i != s_.wb.IZMIN(jw_)) {
                KB(i) = kt;
                c.T2(kt, i) = c.T2(kt - 1, i);
                for (Integer n = 1; n <= nac(); ++n)
                    q.CONCENTRATION_NEW(kt, i, active(n)) = q.CONCENTRATION_NEW(kt - 1, i, active(n));
                c.LONGITUDINAL_DISPERSION(kt, i) = s_.wbset.HORIZONTAL_DIFFUSIVITY(jw_);
                g.BOTTOM_LAYER_RIGHT_FACE(i) = std::min(KB(i), KB(i + 1));
                warn("Lowering segment " + format_integer(i, 8) + " on iteration " + format_integer(r.NIT, 8) +
                     " at Julian day " + format_fixed_min(r.JDAY, 3));
            }
        }
    for (Integer i = us; i <= ds; ++i) {
        minimum_layer_test(jb, i, iut);
        g.SINGLE_LAYER_SEGMENT(i) = KB(i) == s_.wb.KTWB(jw_);
    }
    // At least two segments must stay active: iut = ds - 1 is accepted, iut = ds stops the run.
    if (iut > ds - 1) insufficient_segments(jb);
    // This routine only shortens a branch; adding segments is left to add_segments.
    if (iut <= iu) return;

    if (std::ostream* f = snapshot())
        *f << "\n" << std::string(17, ' ') << " Subtract segments " << format_integer_min(iu) << " through "
           << format_integer_min(iut - 1) << "\n";
    // What the dropped columns hold leaves the branch's totals.
    for (Integer i = iu; i <= iut - 1; ++i) {
        b.ENERGY_INITIAL(jb) -= c.T2(kt, i) * g.SURFACE_CELL_VOLUME(i);
        for (Integer k = kt + 1; k <= KB(i); ++k) b.ENERGY_INITIAL(jb) -= c.T2(k, i) * c.CELL_VOLUME(k, i);
        for (Integer n = 1; n <= nac(); ++n) {
            const Integer jc = active(n);
            // The maximum makes sure the surface cell is visited even in a column whose bed lies
            // above kt.
            for (Integer k = kt; k <= std::max(KB(i), kt); ++k) {
                const Real v = k == kt ? g.SURFACE_CELL_VOLUME(i) : c.CELL_VOLUME(k, i);
                b.CMBRT(jc, jb) += -q.CONCENTRATION_NEW(k, i, jc) * v +
                                   (q.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, jc) +
                                    q.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, jc) * v) *
                                       r.DLT;
            }
        }
    }
    for (Integer i = iu; i <= iut - 1; ++i) {
        g.SURFACE_EQUATION_MOMENTUM_SUM(i) = 0.0;
        g.Z(i) = 0.0;
        g.ICETH(i) = 0.0;
        g.SURFACE_EQUATION_AREA_SUM(i) = 0.0;
        g.ICE_COVERED(i) = false;
        for (Integer k = kt; k <= std::max(KB(i), kt); ++k) {
            c.HORIZONTAL_TRANSPORT_FLUX(k, i) = 0.0;
            c.LONGITUDINAL_DISPERSION(k, i) = 0.0;
            c.VERTICAL_EDDY_VISCOSITY(k, i) = 0.0;
            c.VERTICAL_EDDY_VISCOSITY_OLD(k, i) = 0.0;
            c.U(k, i) = 0.0;
            c.U_OLD(k, i) = 0.0;
            c.T2(k, i) = 0.0;
            c.TEMPERATURE_SOURCE_SINK(k, i) = 0.0;
            c.SOURCE_SINK_FLOW(k, i) = 0.0;
            for (Integer n = 1; n <= nac(); ++n) {
                const Integer jc = active(n);
                q.CONCENTRATION_NEW(k, i, jc) = 0.0;
                q.CONCENTRATION(k, i, jc) = 0.0;
                q.CONCENTRATION_OLD(k, i, jc) = 0.0;
                q.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, jc) = 0.0;
                q.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, jc) = 0.0;
            }
        }
    }
    b.CUS(jb) = iut;
    r.IUPSTREAM_SEGMENT = iut;
    const Integer nu = iut;

    // The last dropped column becomes the boundary column before the branch.
    const Real e = c.LAYER_TOP_ELEVATION(kt, nu) - g.Z(nu) * cosine;
    g.Z(nu - 1) = (c.LAYER_TOP_ELEVATION(kt, nu - 1) - e) / cosine;
    g.Z_OLD(nu - 1) = g.Z(nu);
    g.SURFACE_LAYER_OF_SEGMENT(nu - 1) = g.SURFACE_LAYER_OF_SEGMENT(nu);
    const Real S = g.SURFACE_LAYER_THICKNESS(nu - 1) = h(kt) - g.Z(nu - 1);
    g.SURFACE_CELL_AREA(nu - 1) = surface_area_from_elevation(nu - 1, kt, g.Z(nu - 1), cosine);
    g.SURFACE_LAYER_WIDTH(nu - 1) = g.SURFACE_CELL_AREA(nu - 1) / S;
    g.BHRKT1(nu - 1) = 0.5 * (g.SURFACE_CELL_AREA(nu - 1) + g.SURFACE_CELL_AREA(nu));
    upstream_boundary_bottom(jb, nu);
}

// Ends the run by exception, so the caller drops no columns; the message names the lowest-surface
// segment and its bottom layer.
void LayerChanges::insufficient_segments(Integer jb) {
    auto& r = s_.run;
    const Integer izmin = s_.wb.IZMIN(jw_);
    throw ModelStop("Fatal error - insufficient segments in branch " + format_integer_min(jb) + "\n" +
                    "Julian day = " + format_fixed_min(r.JDAY, 2) + " water surface layer = " +
                    format_integer_min(r.KT) + "\n" + "Minimum water surface located at segment " +
                    format_integer_min(izmin) + " with a bottom layer at " + format_integer_min(KB(izmin)));
}

}  // namespace

// Works on the current Z and CUS of the waterbody and leaves run.KT at its final surface layer.
void waterbody_layer_changes(Model& m, Integer jw) { LayerChanges(m, jw).run(); }

}  // namespace hs::step

// Boundary columns of each branch, the densities, the hydrostatic pressure
// and the pressure-gradient term with the surface of the step start.
#include <algorithm>

#include "boundary/surface_heat.hpp"
#include "driver/model.hpp"
#include "hydrodynamics/hydrodynamics.hpp"

namespace hs {

namespace {

// A waterbody owns a contiguous range of branch numbers, both ends included.
bool in_waterbody(const ModelState& s, Integer jb, Integer jw) {
    return s.wbset.WATERBODY_FIRST_BRANCH(jw) <= jb && jb <= s.wbset.WATERBODY_LAST_BRANCH(jw);
}

// Column `to` takes temperature `t` and the concentrations `c(jc)`.
template <class C>
void set_column(ModelState& s, Integer to, Integer k, Real t, C&& c) {
    s.cell.T2(k, to) = t;
    s.cell.TEMPERATURE(k, to) = t;
    // Only the old concentrations are set here; CONCENTRATION_NEW and CONCENTRATION keep what they
    // held, unlike in set_head_column.
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
        s.conc.CONCENTRATION_OLD(k, to, jc) = c(jc);
    }
}

// A head column: every level of the concentrations.
template <class C>
void set_head_column(ModelState& s, Integer to, Integer k, Real t, C&& c) {
    s.cell.T2(k, to) = t;
    s.cell.TEMPERATURE(k, to) = t;
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
        const Real v = c(jc);
        s.conc.CONCENTRATION_OLD(k, to, jc) = v;
        s.conc.CONCENTRATION_NEW(k, to, jc) = v;
        s.conc.CONCENTRATION(k, to, jc) = v;
    }
}

}  // namespace

// Works on the branch and waterbody that the run scalars select, so IBRANCH, IWATERBODY, KT and
// the two end segments must be set beforehand. The order matters: the outer columns iu - 1 and id
// + 1 are filled first, densities are computed from their temperatures, pressures are summed from
// the densities, and the gradients take differences of those pressures.
void BOUNDARY_COLUMNS_AND_PRESSURE(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    BranchArrays& br = s.branch;
    auto& CO = s.conc.CONCENTRATION_OLD;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, KT = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const Integer nac = s.param.NACTIVE_CONSTITUENTS;
    auto each_active = [&](auto&& f) {
        for (Integer n = 1; n <= nac; ++n) f(s.param.ACTIVE_CONSTITUENT_LIST(n));
    };

    // Upstream flow boundary.
    if (br.UPSTREAM_FLOW_BOUNDARY(jb)) {
        if (!br.UPSTREAM_FLOW_FROM_BRANCH(jb)) {
            // The outer column copies the first segment of the branch layer by layer, so no
            // temperature or concentration difference exists across the inflow face. TIN, CIN and
            // QIN are left as they were.
            if (br.INFLOW_TEMPERATURE_FROM_COLUMN(jb)) {
                for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(iu); ++k)
                    set_column(s, iu - 1, k, s.cell.TEMPERATURE(k, iu), [&](Integer jc) { return CO(k, iu, jc); });
            } else {
                const Real qf = br.QIN_FILE_VALUE(jb), qi = br.QIN_INTERNAL(jb);
                // File and internal inflows are mixed by flow: 30 at 10 degrees from the file and
                // 10 at 20 degrees internal give (200 + 300) / 40 = 12.5 degrees and QIN = 40. The
                // test also keeps the division away from a zero sum.
                if (qf + qi > 0.0) {
                    br.TIN(jb) = (br.TIN_INTERNAL(jb) * qi + br.TIN_FILE_VALUE(jb) * qf) / (qf + qi);
                    each_active([&](Integer jc) {
                        br.CIN(jc, jb) = (br.CIN_INTERNAL(jc, jb) * qi + br.CIN_FILE_VALUE(jc, jb) * qf) / (qf + qi);
                    });
                    for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(iu); ++k)
                        set_column(s, iu - 1, k, br.TIN(jb), [&](Integer jc) { return br.CIN(jc, jb); });
                    br.QIN(jb) = qf + qi;
                } else {
                    // Without a net inflow the column still needs values for the density and
                    // pressure below, so it takes those of the file.
                    br.QIN(jb) = 0.0;
                    br.TIN(jb) = br.TIN_FILE_VALUE(jb);
                    for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(iu); ++k)
                        set_column(s, iu - 1, k, br.TIN_FILE_VALUE(jb),
                                   [&](Integer jc) { return br.CIN_FILE_VALUE(jc, jb); });
                }
            }
        } else if (br.UPSTREAM_FLOW_FROM_BRANCH_INPUT(jb)) {
            // Here the internal inflow alone feeds the branch; the file values are not mixed in.
            br.TIN(jb) = br.TIN_INTERNAL(jb);
            br.QIN(jb) = br.QIN_INTERNAL(jb);
            each_active([&](Integer jc) { br.CIN(jc, jb) = br.CIN_INTERNAL(jc, jb); });
            for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(iu); ++k)
                set_column(s, iu - 1, k, br.TIN(jb), [&](Integer jc) { return br.CIN(jc, jb); });
        } else {
            const Integer ju = br.UPSTREAM_HEAD_BRANCH(jb);
            const Integer ih = br.UPSTREAM_HEAD_SEGMENT(jb);
            // Within one waterbody the head segment's column is copied directly, each layer
            // keeping its own value, while TIN and CIN record only the surface layer KT.
            if (in_waterbody(s, ju, jw)) {
                br.TIN(jb) = s.cell.T2(KT, ih);
                each_active([&](Integer jc) { br.CIN(jc, jb) = CO(KT, ih, jc); });
                for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(iu); ++k)
                    set_head_column(s, iu - 1, k, s.cell.T2(k, ih), [&](Integer jc) { return CO(k, ih, jc); });
            } else {
                // TIN and CIN are read from column iu - 1 after this call, so it must come first.
                model.links.UPSTREAM_HEAD_PROFILES(s);
                // IBRANCH is shared through the run scalars; resetting it ensures that it names
                // this branch again whatever the call did to it.
                r.IBRANCH = jb;
                br.TIN(jb) = s.cell.T2(KT, iu - 1);
                each_active([&](Integer jc) { br.CIN(jc, jb) = s.conc.CONCENTRATION_NEW(KT, iu - 1, jc); });
            }
        }
    }

    // Downstream flow boundary.
    if (br.DOWNSTREAM_FLOW_BOUNDARY(jb)) {
        for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(id); ++k) {
            // With reversed structure flow, one temperature and one set of concentrations fill
            // every layer outside the branch; otherwise segment id is copied outwards layer by
            // layer.
            if (br.REVERSED_STRUCTURE_FLOW(jb))
                set_column(s, id + 1, k, br.REVERSED_STRUCTURE_TEMPERATURE(jb),
                           [&](Integer jc) { return br.REVERSED_STRUCTURE_CONCENTRATION(jc, jb); });
            else
                set_column(s, id + 1, k, s.cell.TEMPERATURE(k, id), [&](Integer jc) { return CO(k, id, jc); });
        }
    }

    // Upstream head boundary.
    if (br.UPSTREAM_HEAD_BOUNDARY(jb)) {
        if (br.UPSTREAM_INTERNAL_HEAD(jb)) {
            const Integer ih = br.UPSTREAM_HEAD_SEGMENT(jb);
            if (in_waterbody(s, br.UPSTREAM_HEAD_BRANCH(jb), jw)) {
                // The loop ends at the bottom of the boundary column itself, not at that of
                // segment iu as in the flow cases above.
                for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(iu - 1); ++k)
                    set_head_column(s, iu - 1, k, s.cell.TEMPERATURE(k, ih), [&](Integer jc) { return CO(k, ih, jc); });
            } else {
                model.links.UPSTREAM_HEAD_PROFILES(s);
                r.IBRANCH = jb;
            }
        } else if (br.UPSTREAM_EXTERNAL_HEAD(jb)) {
            // An external head has its own value for each layer, so the boundary column can be
            // stratified.
            for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(iu - 1); ++k)
                set_head_column(s, iu - 1, k, br.UPSTREAM_HEAD_TEMPERATURE(k, jb),
                                [&](Integer jc) { return br.UPSTREAM_HEAD_CONCENTRATION(k, jc, jb); });
        }
    }

    // Downstream head boundary.
    if (br.DOWNSTREAM_HEAD_BOUNDARY(jb)) {
        if (br.DOWNSTREAM_INTERNAL_HEAD(jb)) {
            const Integer ih = br.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb);
            if (in_waterbody(s, br.DOWNSTREAM_HEAD_BRANCH(jb), jw)) {
                for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(id + 1); ++k)
                    set_head_column(s, id + 1, k, s.cell.TEMPERATURE(k, ih), [&](Integer jc) { return CO(k, ih, jc); });
            } else {
                model.links.DOWNSTREAM_HEAD_PROFILES(s);
                r.IBRANCH = jb;
            }
        } else if (br.DOWNSTREAM_EXTERNAL_HEAD(jb)) {
            for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(id + 1); ++k)
                set_head_column(s, id + 1, k, br.DOWNSTREAM_HEAD_TEMPERATURE(k, jb),
                                [&](Integer jc) { return br.DOWNSTREAM_HEAD_CONCENTRATION(k, jc, jb); });
        }
    }

    // Densities of every column of the branch, boundary columns included.
    auto& rho = s.cell.WATER_DENSITY;
    // The shared ISEGMENT is itself the loop counter, so routines given the state see the current
    // segment; it is left at id + 2.
    for (r.ISEGMENT = iu - 1; r.ISEGMENT <= id + 1; ++r.ISEGMENT) {
        const Integer i = r.ISEGMENT;
        for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            // Negative solids are raised to zero before they enter the density, and dissolved
            // solids are read only when the case has constituents.
            const Real x = s.dims.NCONSTITUENTS >= 1 ? std::max(s.conc.TOTAL_DISSOLVED_SOLIDS(k, i), 0.0) : 0.0;
            const Real ss = std::max(s.conc.DERIVED_INORGANIC_SUSPENDED_SOLIDS(k, i), 0.0);
            rho(k, i) = DENSITY(s, s.cell.TEMPERATURE(k, i), x, ss);
        }
    }

    // Hydrostatic pressure with the full thickness of every layer, and the
    // pressure gradient at each face.
    const Real cosa = br.BRANCH_SLOPE_COSINE(jb);
    auto& P = s.cell.HYDROSTATIC_PRESSURE;
    const auto& H = s.wb.LAYER_THICKNESS;
    for (Integer i = iu - 1; i <= id + 1; ++i) {
        // P is the pressure at the bottom of a layer, summed downwards from zero at the surface.
        // With equal density and thickness, layers KT, KT + 1 and KT + 2 hold one, two and three
        // times the same amount.
        P(KT, i) = GRAVITY * rho(KT, i) * H(KT, jw) * cosa;
        for (Integer k = KT + 1; k <= s.seg.BOTTOM_LAYER(i); ++k)
            P(k, i) = P(k - 1, i) + GRAVITY * rho(k, i) * H(k, jw) * cosa;
    }
    auto& HPG = s.cell.PRESSURE_GRADIENT_OLD;
    // Face i lies between columns i and i + 1, so the last face, id, needs the pressure of column
    // id + 1.
    for (Integer i = iu - 1; i <= id; ++i) {
        const Real F = s.seg.PRESSURE_GRADIENT_FACTOR(i);
        // The surface layer has no pressure at its top, so only the bottom difference counts. Its
        // width is the mean of the two columns: 100 and 120 give 110.
        HPG(KT, i) = 0.5 * (s.seg.SURFACE_LAYER_WIDTH(i) + s.seg.SURFACE_LAYER_WIDTH(i + 1)) * F * H(KT, jw) *
                     (P(KT, i + 1) - P(KT, i));
        // For deeper layers, P(k - 1) is the pressure at the top of layer k and P(k) that at its
        // bottom; the differences across the face at both are added, so 5 and 7 give 12.
        for (Integer k = KT + 1; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(i); ++k)
            HPG(k, i) = F * s.cell.BHR(k, i) * ((P(k - 1, i + 1) - P(k - 1, i)) + (P(k, i + 1) - P(k, i)));
    }
}

}  // namespace hs

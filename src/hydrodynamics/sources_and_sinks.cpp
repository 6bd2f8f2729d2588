// Volume sources and sinks of every cell for the attempt: evaporation,
// precipitation, tributaries, distributed tributaries, withdrawals and the
// water passed through internal heads; then the lateral inflow magnitudes.
#include <algorithm>
#include <cmath>

#include "boundary/surface_heat.hpp"
#include "driver/model.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "state/grid_lookup.hpp"
#include "structures/selective_withdrawal.hpp"

namespace hs {

namespace {

// Builds the net flow of each cell in SOURCE_SINK_FLOW by adding gains and subtracting losses.
// SOURCES_AND_SINKS walks the waterbodies and their branches and lets each helper add its share;
// nothing here clears the array, so it must be zeroed before an attempt starts. The surface terms
// go to layer KT, while tributaries, withdrawals and internal heads spread over several layers.
// The closing pass reuses the layer fractions that tributary() leaves behind, so it has to run
// after the branch loop.
bool in_waterbody(const ModelState& s, Integer jb, Integer jw) {
    return s.wbset.WATERBODY_FIRST_BRANCH(jw) <= jb && jb <= s.wbset.WATERBODY_LAST_BRANCH(jw);
}

// Saturation vapour pressure, mm Hg, over water or (below 0 deg C) over ice.
Real vapour_pressure(Real t) {
    // 2.3026 is ln 10, so exp gives a power of ten. Both forms meet at t = 0, where each yields
    // 10^0.6609, about 4.58.
    if (t < 0.0) return std::exp(2.3026 * (9.5 * t / (t + 265.5) + 0.6609));
    return std::exp(2.3026 * (7.5 * t / (t + 237.3) + 0.6609));
}

void evaporation(ModelState& s, Integer jw, Integer jb, Integer iu, Integer id, Integer KT) {
    s.branch.BRANCH_EVAPORATION(jb) = 0.0;
    const Real td = s.wb.TDEW(jw);
    for (Integer i = iu; i <= id; ++i) {
        const Real ts = s.cell.TEMPERATURE(KT, i);
        // Carries the sheltered wind along a logarithmic profile. The factor equals ln(2 / 0.003),
        // so a wind height of 2 leaves the speed unchanged; the height must stay above 0.003 for a
        // positive divisor.
        const Real v2 = s.wb.WIND(jw) * s.seg.WIND_SHELTERING(i) * 6.502290170873972 /
                        std::log(s.wbset.WIND_HEIGHT(jw) / 0.003);
        Real fw;
        if (s.wb.FREE_CONVECTION_EVAPORATION(jw)) {
            const Real ea = vapour_pressure(td);
            const Real es = vapour_pressure(ts);
            const Real dtv = (ts + 273.0) / (1.0 - 0.378 * es / 760.0) -
                             (s.wb.TAIR(jw) + 273.0) / (1.0 - 0.378 * ea / 760.0);
            // The wind term is a floor under dtv, which turns negative when the air is virtually
            // warmer than the water; a negative base with this fractional exponent would give NaN.
            fw = 3.59 * std::pow(std::max(dtv, 0.0084 * v2 * v2 * v2), 0.3333333) + 4.26 * v2;
        } else {
            fw = s.wbset.WIND_FUNCTION_CONSTANT(jw) +
                 s.wbset.WIND_FUNCTION_SLOPE(jw) * std::pow(v2, s.wbset.WIND_FUNCTION_EXPONENT(jw));
        }
        const Real tm = (ts + td) * 0.5;
        // The polynomial is the slope of vapour pressure at the mean temperature, replacing a
        // difference of two pressures. With ts = 20 and td = 10, tm is 15, the slope 0.845 and the
        // pressure difference 8.45.
        Real ev = (ts - td) * (0.35 + 0.015 * tm + 0.0012 * tm * tm) * fw * s.cell.CELL_WIDTH(KT, i) *
                  s.seg.SEGMENT_LENGTH(i) / 2.45e9;
        // A dew point above the surface temperature makes ev negative; that condensation is
        // dropped rather than added as water.
        if (s.seg.ICE_COVERED(i) || ev < 0.0) ev = 0.0;
        s.seg.EV(i) = ev;
        s.cell.SOURCE_SINK_FLOW(KT, i) -= ev;
        s.branch.BRANCH_EVAPORATION(jb) += ev;
    }
}

void precipitation(ModelState& s, Integer jb, Integer iu, Integer id, Integer KT) {
    s.branch.BRANCH_PRECIPITATION(jb) = 0.0;
    for (Integer i = iu; i <= id; ++i) {
        // The catching width comes from the segment's own surface layer, but the water is booked
        // in the waterbody's layer KT.
        const Real pr = s.branch.PRECIPITATION_RATE(jb) * s.cell.CELL_WIDTH(s.seg.SURFACE_LAYER_OF_SEGMENT(i), i) *
                        s.seg.SEGMENT_LENGTH(i);
        s.seg.PR(i) = pr;
        s.cell.SOURCE_SINK_FLOW(KT, i) += pr;
        s.branch.BRANCH_PRECIPITATION(jb) += pr;
    }
}

void tributary(ModelState& s, Integer jt, Integer iu, Integer KT) {
    ReleaseArrays& rel = s.rel;
    // An inflow upstream of the first active segment is moved to that segment.
    const Integer is = std::max(iu, rel.ITR(jt));
    s.run.ISEGMENT = is;
    const Integer kb = s.seg.BOTTOM_LAYER(is);
    auto& frac = rel.TRIBUTARY_LAYER_FRACTION;
    // Fractions of an earlier call would otherwise survive in layers this placement skips, and the
    // lateral inflow pass reads the column from KT down.
    for (Integer k = KT; k <= kb; ++k) frac(k, jt) = 0.0;

    if (rel.TRIBUTARY_PLACED_BY_DENSITY(jt)) {
        Real ss = 0.0;
        for (Integer n = 0; n < s.dims.NSUSPENDED_SOLIDS; ++n) ss += rel.CTR(s.dims.SUSPENDED_SOLIDS_FIRST_INDEX + n, jt);
        const Real x = s.dims.NCONSTITUENTS >= 1 ? rel.CTR(1, jt) : 0.0;
        const Real rho_in = DENSITY(s, rel.TTR(jt), x, ss);
        // Sinks past each layer lighter than the inflow and stops at the first of equal or greater
        // density, or at the bed.
        Integer k0 = KT;
        while (k0 < kb && rho_in > s.cell.WATER_DENSITY(k0, is)) ++k0;
        rel.TRIBUTARY_TOP_LAYER(jt) = rel.TRIBUTARY_BOTTOM_LAYER(jt) = k0;
        const Real v0 = rel.QTR(jt) * s.run.DLT;
        Real v = v0, rest = 1.0;
        Integer d = -1, k = k0;
        // Fills upward from k0, giving each layer at most half its volume, then downward from
        // below k0 if the surface is reached with water left. With v0 = 100 and a first layer of
        // 120, that layer takes 0.6; the next, of volume 100, could hold 50 and takes the
        // remaining 0.4. A zero inflow goes wholly to k0 without reaching the division by v0.
        while (rest > 0.0) {
            if (k > kb) {
                // The column is full down to the bed, so the remainder joins the share the surface
                // layer already has.
                frac(KT, jt) += rest;
                break;
            }
            const Real vc = k == KT ? s.seg.SURFACE_CELL_VOLUME(is) : s.cell.CELL_VOLUME(k, is);
            if (0.5 * vc < v) {
                const Real f = 0.5 * vc / v0;
                frac(k, jt) = f;
                v -= f * v0;
                rest -= f;
                if (k == KT) {
                    rel.TRIBUTARY_TOP_LAYER(jt) = KT;
                    d = 1;
                    // The bottom layer still holds k0 here, so the step at the loop's end resumes
                    // at k0 + 1.
                    k = rel.TRIBUTARY_BOTTOM_LAYER(jt);
                }
            } else {
                frac(k, jt) = rest;
                rest = 0.0;
            }
            if (d < 0) rel.TRIBUTARY_TOP_LAYER(jt) = k;
            if (d > 0) rel.TRIBUTARY_BOTTOM_LAYER(jt) = std::min(k, kb);
            k += d;
        }
    } else {
        Integer top = KT, bottom = kb;
        if (rel.TRIBUTARY_PLACED_BY_ELEVATION(jt)) {
            // Bounded to the grid's inner layers.
            const auto& EL = s.cell.LAYER_TOP_ELEVATION;
            // With layer tops at 10, 8, 6 and 4 in layers 2 to 5 and a band from 8 down to 5, the
            // two searches stop at layers 3 and 4.
            top = 2;
            while (top < s.dims.NLAYERS - 1 && EL(top, is) > rel.TRIBUTARY_TOP_ELEVATION(jt)) ++top;
            bottom = s.dims.NLAYERS - 1;
            while (bottom > 2 && EL(bottom, is) < rel.TRIBUTARY_BOTTOM_ELEVATION(jt)) --bottom;
        }
        // A band wholly below the bed enters the bottom layer, one wholly
        // above the surface the surface layer: never a cell outside the
        // column.
        top = std::min(std::max(top, KT), kb);
        bottom = std::min(bottom, kb);
        if (bottom < top) bottom = top;
        rel.TRIBUTARY_TOP_LAYER(jt) = top;
        rel.TRIBUTARY_BOTTOM_LAYER(jt) = bottom;
        auto area = [&](Integer k) { return k == KT ? s.seg.SURFACE_CELL_AREA_OLD(is) : s.cell.CELL_AREA(k, is); };
        Real sum = 0.0;
        for (Integer k = top; k <= bottom; ++k) sum += area(k);
        // Shares follow cell area: areas of 30 and 10 get 0.75 and 0.25. Without any area the top
        // layer takes everything, so the fractions still sum to one.
        for (Integer k = top; k <= bottom; ++k) frac(k, jt) = sum > 0.0 ? area(k) / sum : (k == top ? 1.0 : 0.0);
    }
    for (Integer k = rel.TRIBUTARY_TOP_LAYER(jt); k <= rel.TRIBUTARY_BOTTOM_LAYER(jt); ++k)
        s.cell.SOURCE_SINK_FLOW(k, is) += frac(k, jt) * rel.QTR(jt);
}

void internal_heads(Model& model, Integer jw, Integer jb, Integer iu, Integer id, Integer KT) {
    ModelState& s = model.state;
    BranchArrays& br = s.branch;
    const Real dlt = s.run.DLT;
    if (br.UPSTREAM_INTERNAL_HEAD(jb)) {
        const Integer ju = br.UPSTREAM_HEAD_BRANCH(jb);
        // True only when the two branches name each other's ends; such a pair exchanges nothing
        // here. Testing ju first keeps a missing branch from being used as an index.
        const bool end_to_end = ju >= 1 && br.UPSTREAM_HEAD_SEGMENT(jb) == br.BRANCH_DOWNSTREAM_SEGMENT(ju) &&
                                br.DOWNSTREAM_HEAD_SEGMENT(ju) == br.BRANCH_UPSTREAM_SEGMENT(jb);
        if (!end_to_end) {
            if (in_waterbody(s, ju, jw)) {
                const Integer ih = br.UPSTREAM_HEAD_SEGMENT(jb);
                // The water this branch drew through its upstream face leaves the joined segment.
                // Dividing a volume by dlt conserves it when the step changes: 600 is a flow of 10
                // over 60 s and 20 over 30 s.
                for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(iu - 1); ++k)
                    s.cell.SOURCE_SINK_FLOW(k, ih) -= br.UPSTREAM_HEAD_LAYER_VOLUME(k, jb) / dlt;
            } else {
                model.links.UPSTREAM_HEAD_FLOWS(s);
            }
        }
    }
    if (br.DOWNSTREAM_INTERNAL_HEAD(jb)) {
        const Integer jd = br.DOWNSTREAM_HEAD_BRANCH(jb);
        const bool end_to_end = jd >= 1 && br.DOWNSTREAM_HEAD_SEGMENT(jb) == br.BRANCH_UPSTREAM_SEGMENT(jd) &&
                                br.UPSTREAM_HEAD_SEGMENT(jd) == br.BRANCH_DOWNSTREAM_SEGMENT(jb);
        if (!end_to_end) {
            if (in_waterbody(s, jd, jw)) {
                // The joined segment as it stands now: the receiving branch's
                // first active segment when its upstream segments are dry.
                const Integer ih = br.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb);
                // Opposite sign to the upstream head: what leaves this branch's lower end is a
                // gain for the joined segment.
                for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(id + 1); ++k)
                    s.cell.SOURCE_SINK_FLOW(k, ih) += br.DOWNSTREAM_HEAD_LAYER_VOLUME(k, jb) / dlt;
            } else {
                model.links.DOWNSTREAM_HEAD_FLOWS(s);
            }
        }
    }
}

}  // namespace

void SOURCES_AND_SINKS(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    // The loop counters live in the shared run state, where called routines that get no branch
    // number can find the current one. Nothing called in the loops may change them.
    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        r.KT = s.wb.KTWB(jw);
        const Integer KT = r.KT;
        for (r.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(jw); r.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(jw);
             ++r.IBRANCH) {
            const Integer jb = r.IBRANCH;
            r.IUPSTREAM_SEGMENT = s.branch.CUS(jb);
            r.IDOWNSTREAM_SEGMENT = s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb);
            const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;

            if (s.wb.EVAPORATION_ON(jw)) evaporation(s, jw, jb, iu, id, KT);
            if (s.wb.PRECIPITATION_ON(jw)) precipitation(s, jb, iu, id, KT);
            if (r.TRIBUTARIES_PRESENT)
                for (Integer jt = 1; jt <= r.NTRIBUTARIES_THIS_STEP; ++jt)
                    if (s.rel.TRIBUTARY_BRANCH(jt) == jb) tributary(s, jt, iu, KT);
            if (s.branch.DISTRIBUTED_TRIBUTARY_ON(jb)) {
                for (Integer i = iu; i <= id; ++i) {
                    const Real plan = s.branch.BRANCH_LAYER_PLAN_AREA(KT, jb);
                    // Each segment receives its part of the branch's surface plan area: 2000 out
                    // of 12000 with QDTR = 6 gives 1.
                    const Real q = plan > 0.0 ? s.branch.QDTR(jb) * s.cell.CELL_WIDTH(KT, i) * s.seg.SEGMENT_LENGTH(i) / plan
                                              : 0.0;
                    s.seg.DISTRIBUTED_TRIBUTARY_INFLOW(i) = q;
                    s.cell.SOURCE_SINK_FLOW(KT, i) += q;
                }
            }
            if (r.WITHDRAWALS_PRESENT) {
                for (Integer j = 1; j <= s.dims.NWITHDRAWALS; ++j) {
                    if (s.rel.WITHDRAWAL_BRANCH(j) != jb) continue;
                    // Set before the withdrawal call and used again below as the column that loses
                    // the water.
                    r.ISEGMENT = std::max(s.branch.CUS(jb), s.rel.IWD(j));
                    WITHDRAWAL_LAYER_FLOWS(s, j);
                    for (Integer k = s.rel.WITHDRAWAL_ZONE_TOP_LAYER(j); k <= s.rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(j); ++k)
                        s.cell.SOURCE_SINK_FLOW(k, r.ISEGMENT) -= s.rel.QSW(k, j);
                }
            }
            internal_heads(model, jw, jb, iu, id, KT);
        }
    }

    // Lateral inflow magnitudes of the tributaries.
    if (r.TRIBUTARIES_PRESENT) {
        for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
            for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb)
                for (Integer jt = 1; jt <= r.NTRIBUTARIES_THIS_STEP; ++jt) {
                    if (s.rel.TRIBUTARY_BRANCH(jt) != jb) continue;
                    // The same clamp as in tributary(), so the magnitudes land in the segment that
                    // received the flow.
                    const Integer is = std::max(s.branch.CUS(jb), s.rel.ITR(jt));
                    // Absolute values are summed, so a negative tributary flow adds to the
                    // magnitude instead of cancelling another inflow.
                    for (Integer k = s.wb.KTWB(jw); k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(is); ++k)
                        s.cell.LATERAL_INFLOW_MAGNITUDE(k, is) +=
                            std::fabs(s.rel.QTR(jt)) * s.rel.TRIBUTARY_LAYER_FRACTION(k, jt);
                }
    }
}

}  // namespace hs

#include "hydrodynamics/stop_causes.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/number_format.hpp"
#include "state/grid_lookup.hpp"

namespace hs {

namespace {

std::string segment_text(Integer i) { return "segment " + format_integer_min(i); }

// m^3, the water of segment i: its surface cell and the cells below it
// down to its bottom layer.
Real water_of_segment(const ModelState& s, Integer i, Integer kt) {
    Real v = s.seg.SURFACE_CELL_VOLUME(i);
    for (Integer k = kt + 1; k <= s.seg.BOTTOM_LAYER(i); ++k) v += s.cell.CELL_VOLUME(k, i);
    return v;
}

// A number for the cause lines: whole units from 1000 up, else three
// decimals.
std::string value(Real x) {
    if (std::fabs(x) >= 1000.0 && std::fabs(x) < 1.0e18) return format_integer_min(std::llround(x));
    return format_fixed_min(x, 3);
}

}  // namespace

std::string KNOWN_CAUSES_OF_STOP(const ModelState& s) {
    const Dimensions& d = s.dims;
    const Integer ns = d.NSEGMENTS, nl = d.NLAYERS;
    // Nothing to read before the grid is laid out.
    if (ns < 1 || nl < 2 || s.seg.BOTTOM_LAYER.size() != static_cast<std::size_t>(ns) ||
        s.cell.CELL_VOLUME.size() != static_cast<std::size_t>(ns) * static_cast<std::size_t>(nl) ||
        s.seg.SURFACE_CELL_VOLUME.size() != static_cast<std::size_t>(ns) ||
        s.wb.KTWB.size() != static_cast<std::size_t>(d.NWATERBODIES))
        return "";
    auto in_grid = [&](Integer i) { return i >= 1 && i <= ns && s.seg.BOTTOM_LAYER(i) >= 1 && s.seg.BOTTOM_LAYER(i) < nl; };
    auto surface_layer = [&](Integer i) {
        const Integer jw = waterbody_holding_branch(s, branch_holding_segment(s, i));
        return jw >= 1 ? s.wb.KTWB(jw) : 0;
    };
    std::string causes;
    auto add = [&](const std::string& line) { causes += (causes.empty() ? "" : "\n") + line; };

    // Withdrawals that take more in one step than their segment holds: in
    // the step that stopped, or in the largest step the run allows now (the
    // stability scan may have cut the step to its floor while the segment
    // emptied).
    Real dlt = s.run.DLT;
    const Integer n = s.run.STEP_DLT_DATE_INDEX;
    if (n >= 1 && n <= static_cast<Integer>(s.files.DLT_MAXIMUM.size()) && s.files.DLT_MAXIMUM(n) > dlt)
        dlt = s.files.DLT_MAXIMUM(n);
    const Integer nwd = std::max(s.run.NWITHDRAWALS_THIS_STEP, d.NWITHDRAWALS);
    if (dlt > 0.0 && nwd <= static_cast<Integer>(s.rel.IWD.size()) && nwd <= static_cast<Integer>(s.rel.QWD.size())) {
        std::vector<Real> taken(static_cast<std::size_t>(ns) + 1, 0.0);
        for (Integer j = 1; j <= nwd; ++j) {
            const Integer i = s.rel.IWD(j);
            if (in_grid(i) && std::isfinite(s.rel.QWD(j)) && s.rel.QWD(j) > 0.0) taken[static_cast<std::size_t>(i)] += s.rel.QWD(j);
        }
        for (Integer i = 1; i <= ns; ++i) {
            const Real q = taken[static_cast<std::size_t>(i)];
            const Integer kt = surface_layer(i);
            if (q <= 0.0 || kt < 1) continue;
            const Real held = water_of_segment(s, i, kt);
            if (q * dlt <= held) continue;
            add("Cause: the withdrawals of " + value(q) + " m^3/s from " + segment_text(i) + " take " +
                value(q * dlt) + " m^3 in a step of " + format_fixed_min(dlt, 1) + " s, more than the " + value(held) +
                " m^3 of water the segment holds: they drain the segment");
        }
    }
    return causes;
}

}  // namespace hs

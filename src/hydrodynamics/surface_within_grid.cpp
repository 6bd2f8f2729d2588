// The water surface must stay inside the grid.  The grid's layers end at the
// top of layer 1: the surface layer never rises above layer 2, and a surface
// that climbs into layer 1 only draws the layer-2 warning.  A surface above
// the top of layer 1 has no layer left to hold it: water above it would be
// carried in a surface cell that no bathymetry describes.  Like a negative
// surface-layer thickness, it rejects the attempt, so that a shorter step
// can resolve a passing surge; with the step at its floor the run stops.
#include <string>

#include "core/errors.hpp"
#include "core/number_format.hpp"
#include "driver/model.hpp"
#include "hydrodynamics/hydrodynamics.hpp"

namespace hs {

void CHECK_SURFACE_WITHIN_GRID(Model& model) {
    ModelState& s = model.state;
    const RunScalars& r = s.run;
    const Integer jb = r.IBRANCH, KT = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const Real cosa = s.branch.BRANCH_SLOPE_COSINE(jb);
    const auto& EL = s.cell.LAYER_TOP_ELEVATION;
    // The branch's own segments first, then the boundary segments (whose
    // surfaces follow them or a head), so that a message names the segment
    // where the water is.
    auto segment = [&](Integer n) { return n <= id - iu ? iu + n : n == id - iu + 1 ? iu - 1 : id + 1; };
    for (Integer n = 0; n <= id - iu + 2; ++n) {
        const Integer i = segment(n);
        const Real elws = EL(KT, i) - s.seg.Z(i) * cosa;
        // A surface that is not a number is left to the finite-value check
        // of the accepted step.
        if (!(elws > EL(1, i))) continue;
        if (r.DLT <= r.DLT_FLOOR) {
            model.run_files.warning.flush();
            const int d = decimals_to_tell_apart(elws, EL(1, i), 3);
            throw ModelStop("Water surface above the top of the grid in segment " + format_integer_min(i) +
                            " of branch " + format_integer_min(jb) + " on day " + format_fixed_min(r.JDAY, 3) +
                            ": elevation " + format_fixed_min(elws, d) + " m, top of layer 1 " +
                            format_fixed_min(EL(1, i), d) + " m, with the minimum timestep at iteration " +
                            format_integer_min(r.NIT));
        }
        Hydrodynamics& h = model.hydro;
        if (h.SURFACE_ABOVE_GRID_SEGMENT == 0) {
            h.SURFACE_ABOVE_GRID_SEGMENT = i;
            h.SURFACE_ABOVE_GRID_ELEVATION = elws;
        }
        // The rest of the attempt, which the scan throws away, holds this
        // surface in layer 2 (as every surface above layer 2): the surface
        // layer search then reads no width above the grid.
        if (s.seg.SURFACE_LAYER_OF_SEGMENT(i) < 2) s.seg.SURFACE_LAYER_OF_SEGMENT(i) = 2;
    }
}

}  // namespace hs

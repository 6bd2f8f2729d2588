/*
 * Runs the release calculation of the hydraulic structures on the model's state, handing it the
 * outlet, withdrawal and dissolved gas routines as callbacks.
 */
#include "hydrodynamics/structure_releases.hpp"

#include "driver/model.hpp"
#include "kinetics/kinetics.hpp"
#include "structures/selective_withdrawal.hpp"
#include "structures/structure_releases.hpp"

namespace hs {

void STRUCTURE_RELEASES(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    ReleaseServices services;
    services.outlet_layer_flows = [](ModelState& st, Integer js) { OUTLET_LAYER_FLOWS(st, js); };
    services.withdrawal_layer_flows = [](ModelState& st, Integer jw) { WITHDRAWAL_LAYER_FLOWS(st, jw); };
    // The dissolved oxygen below a spillway or gate, at the air pressure of
    // the water surface the release leaves.
    services.total_dissolved_gas = [](ModelState& st, int kind, Integer structure, Real temperature,
                                      Real surface_elevation, Real& oxygen) {
        // The gas routine is passed no elevation or pressure, so the ratio is set in the shared
        // run state before the call; it is not put back afterwards.
        st.run.BAROMETRIC_PRESSURE_RATIO = pressure_ratio_at_elevation(surface_elevation);
        TOTAL_DISSOLVED_GAS(st, kind, structure, temperature, oxygen);
    };
    ReleaseCounters counters{r.NWITHDRAWALS_THIS_STEP, r.NTRIBUTARIES_THIS_STEP};
    StructureReleases releases;
    // The reset comes before the computation, which adds to the lists through the same counters.
    releases.RESET_RELEASE_LISTS(s, counters);
    releases.COMPUTE_STRUCTURE_RELEASES(s, model.pipes, services, counters);
}

}  // namespace hs

#include "hydrodynamics/structure_releases.hpp"

#include "driver/model.hpp"
#include "structures/selective_withdrawal.hpp"
#include "structures/structure_releases.hpp"

namespace hs {

void STRUCTURE_RELEASES(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    ReleaseServices services;
    services.outlet_layer_flows = [](ModelState& st, Integer js) { OUTLET_LAYER_FLOWS(st, js); };
    services.withdrawal_layer_flows = [](ModelState& st, Integer jw) { WITHDRAWAL_LAYER_FLOWS(st, jw); };
    // The dissolved gas below spillways and gates comes with the kinetics;
    // until then a release keeps the oxygen of the water it takes.
    ReleaseCounters counters{r.NWITHDRAWALS_THIS_STEP, r.NTRIBUTARIES_THIS_STEP};
    StructureReleases releases;
    releases.RESET_RELEASE_LISTS(s, counters);
    releases.COMPUTE_STRUCTURE_RELEASES(s, model.pipes, services, counters);
}

}  // namespace hs

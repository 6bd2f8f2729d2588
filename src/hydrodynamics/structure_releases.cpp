#include "hydrodynamics/structure_releases.hpp"

#include "core/errors.hpp"
#include "driver/model.hpp"

namespace hs {

void STRUCTURE_RELEASES(Model& model) {
    const RunScalars& r = model.state.run;
    // The flows of pumps, pipes, spillways and gates and their routing are
    // not built yet: a case that has any is refused rather than run without
    // them.
    if (r.PUMPS_PRESENT || r.PIPES_PRESENT || r.SPILLWAYS_PRESENT || r.GATES_PRESENT)
        throw ModelStop(
            "this case has pumps, pipes, spillways or gates, whose releases this version cannot yet route; "
            "the run is stopped before its first step");
}

}  // namespace hs

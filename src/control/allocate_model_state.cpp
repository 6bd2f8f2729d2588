#include "control/model_state.hpp"

namespace hs {

void ALLOCATE_MODEL_STATE(ModelState& s) {
    const Dimensions& d = s.dims;
    // First block: the owners of the named views.
    s.cell.allocate(d);
    s.conc.allocate(d);
    s.files.allocate(d);
    // The named views.
    // (bound by the per-topic bind_views functions)
    // Second block: everything else.
    s.wbset.allocate(d);
    s.wb.allocate(d);
    s.branch.allocate(d);
    s.seg.allocate(d);
    s.param.allocate(d);
    s.rel.allocate(d);
    s.struc.allocate(d);
    s.out.allocate(d);
}

}  // namespace hs

#include "state/model_state.hpp"

namespace hs {

void ALLOCATE_MODEL_STATE(ModelState& s) {
    const Dimensions& d = s.dims;

    // First block: the owners of the named views, then the views themselves.
    s.cell.allocate(d);
    s.conc.allocate(d);
    s.files.allocate(d);
    s.cell.bind_views(d);
    s.conc.bind_views(d);
    s.files.bind_views(d);

    // Second block: everything else.
    s.wbset.allocate(d);
    s.wb.allocate(d);
    s.branch.allocate(d);
    s.seg.allocate(d);
    s.param.allocate(d);
    s.rel.allocate(d);
    s.struc.allocate(d);
    s.out.allocate(d);

    // The tributary entries beyond the control file's tributaries and the
    // date entries beyond each list's count start at zero, on a fresh start
    // and on a restart alike.
    s.rel.zero_tributary_and_date_lists();
    s.files.zero_tributary_and_date_lists();
}

}  // namespace hs

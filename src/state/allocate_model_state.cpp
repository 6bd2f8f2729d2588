#include "state/model_state.hpp"

#include <algorithm>
#include <limits>
#include <memory>

namespace hs {

namespace {

// Every owned array of the state, allocated block by block.
void allocate_owned_arrays(ModelState& s) {
    const Dimensions& d = s.dims;
    s.cell.allocate(d);
    s.conc.allocate(d);
    s.files.allocate(d);
    s.wbset.allocate(d);
    s.wb.allocate(d);
    s.branch.allocate(d);
    s.seg.allocate(d);
    s.param.allocate(d);
    s.rel.allocate(d);
    s.struc.allocate(d);
    s.out.allocate(d);
}

}  // namespace

double MODEL_STATE_BYTES(const Dimensions& d) {
    auto sizing = std::make_unique<ModelState>();
    sizing->dims = d;
    AllocationTally tally;
    allocate_owned_arrays(*sizing);
    // The outlet arrays that set-up sizes once the structure releases at the
    // branch ends are counted: at most every structure adds one outlet.
    Dimensions enlarged = d;
    enlarged.NOUTLETS_MAX = static_cast<Integer>(
        std::min<long long>(0LL + d.NOUTLETS_MAX + d.NGATES + d.NSPILLWAYS + d.NPIPES + d.NPUMPS,
                            std::numeric_limits<Integer>::max()));
    sizing->rel.allocate_outlet_arrays(enlarged);
    return tally.bytes();
}

void ALLOCATE_MODEL_STATE(ModelState& s) {
    const Dimensions& d = s.dims;

    // Every owned array, then the named views into the owners.
    allocate_owned_arrays(s);
    s.cell.bind_views(d);
    s.conc.bind_views(d);
    s.files.bind_views(d);

    // The tributary entries beyond the control file's tributaries and the
    // date entries beyond each list's count start at zero, on a fresh start
    // and on a restart alike.
    s.rel.zero_tributary_and_date_lists();
    s.files.zero_tributary_and_date_lists();
}

}  // namespace hs

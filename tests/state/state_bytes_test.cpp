// The memory the state needs is counted from the allocation itself: it must
// equal what the allocation then takes, array by array.
#include <gtest/gtest.h>

#include <memory>

#include "state/model_state.hpp"

namespace hs {
namespace {

double allocated_bytes(ModelState& s) {
    double bytes = 0.0;
    auto add = [&](auto& a) {
        using T = typename std::decay_t<decltype(a)>::value_type;
        bytes += static_cast<double>(a.size()) * sizeof(T);
    };
    s.cell.for_each_array(add);
    s.conc.for_each_array(add);
    s.wbset.for_each_array(add);
    s.wb.for_each_array(add);
    s.branch.for_each_array(add);
    s.seg.for_each_array(add);
    s.param.for_each_array(add);
    s.rel.for_each_array(add);
    s.struc.for_each_array(add);
    s.files.for_each_array(add);
    s.out.for_each_array(add);
    return bytes;
}

}  // namespace

TEST(StateBytes, CountedBytesEqualTheAllocationAndGrowWithEveryCount) {
    auto s = std::make_unique<ModelState>();
    Dimensions& d = s->dims;
    d.NWATERBODIES = 2;
    d.NBRANCHES = 3;
    d.NSEGMENTS = 17;
    d.NLAYERS = 9;
    d.NTRIBUTARIES = 2;
    d.NOUTLETS_MAX = 2;
    d.NINTERNAL_WEIRS = 1;
    d.NWITHDRAWALS = 1;
    d.NGATES = 1;
    d.NSPILLWAYS = 1;
    d.NPIPES = 1;
    d.NPUMPS = 1;
    d.NGENERIC_CONSTITUENTS = 2;
    d.NSUSPENDED_SOLIDS = 1;
    d.NALGAE = 2;
    d.NEPIPHYTON = 1;
    d.NCBOD = 1;
    d.NLIST_ENTRIES_MAX = 4;
    LAYOUT_CONSTITUENT_SLOTS(d);
    const Dimensions base = d;
    const double counted = MODEL_STATE_BYTES(d);
    ALLOCATE_MODEL_STATE(*s);
    // The state as allocated holds no outlet arrays yet: set-up sizes them
    // from the enlarged outlet count, which the tally includes.
    Dimensions enlarged = d;
    enlarged.NOUTLETS_MAX += d.NGATES + d.NSPILLWAYS + d.NPIPES + d.NPUMPS;
    s->rel.allocate_outlet_arrays(enlarged);
    EXPECT_EQ(counted, allocated_bytes(*s));

    // Every count adds to the bytes counted.
    Integer Dimensions::*const counts[] = {
        &Dimensions::NWATERBODIES, &Dimensions::NBRANCHES, &Dimensions::NSEGMENTS,
        &Dimensions::NLAYERS, &Dimensions::NTRIBUTARIES, &Dimensions::NOUTLETS_MAX,
        &Dimensions::NINTERNAL_WEIRS, &Dimensions::NWITHDRAWALS, &Dimensions::NGATES,
        &Dimensions::NSPILLWAYS, &Dimensions::NPIPES, &Dimensions::NPUMPS,
        &Dimensions::NGENERIC_CONSTITUENTS, &Dimensions::NSUSPENDED_SOLIDS, &Dimensions::NALGAE,
        &Dimensions::NEPIPHYTON, &Dimensions::NCBOD, &Dimensions::NLIST_ENTRIES_MAX};
    for (auto count : counts) {
        Dimensions more = base;
        more.*count += 1000;
        LAYOUT_CONSTITUENT_SLOTS(more);
        EXPECT_GT(MODEL_STATE_BYTES(more), counted);
    }
    // Counts far beyond memory are counted without allocating or overflowing.
    Dimensions huge = base;
    huge.NGATES = 10000000;
    huge.NLAYERS = 2000000000;
    LAYOUT_CONSTITUENT_SLOTS(huge);
    EXPECT_GT(MODEL_STATE_BYTES(huge), 1.0e15);
}

}  // namespace hs

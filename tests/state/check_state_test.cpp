/*
 * Plants a NaN, a positive and a negative infinity in turn in a small, freshly allocated state and
 * expects CHECK_STATE_FINITE to throw each time, with each value set back to 0.0 before the next
 * so that it is the only bad one.
 */
#include "state/check_state.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/errors.hpp"

namespace hs {

TEST(CheckStateFinite, FindsANonFiniteValueInAnyStateArray) {
    ModelState s;
    s.dims.NWATERBODIES = 1;
    s.dims.NBRANCHES = 1;
    s.dims.NSEGMENTS = 6;
    s.dims.NLAYERS = 5;
    s.dims.NLIST_ENTRIES_MAX = 2;
    LAYOUT_CONSTITUENT_SLOTS(s.dims);
    ALLOCATE_MODEL_STATE(s);
    EXPECT_NO_THROW(CHECK_STATE_FINITE(s, "at set-up"));

    s.seg.Z(4) = std::numeric_limits<Real>::quiet_NaN();
    try {
        CHECK_STATE_FINITE(s, "at set-up");
        FAIL();
    } catch (const NonFiniteValue& e) {
        EXPECT_STREQ(e.what(), "a value that is not finite (NaN) in Z(4) at set-up");
    }
    s.seg.Z(4) = 0.0;
    s.conc.NH4(2, 3) = std::numeric_limits<Real>::infinity();  // seen through its owner
    EXPECT_THROW(CHECK_STATE_FINITE(s, "at set-up"), NonFiniteValue);
    s.conc.NH4(2, 3) = 0.0;
    s.cell.WATER_DENSITY(5, 2) = -std::numeric_limits<Real>::infinity();
    try {
        CHECK_STATE_FINITE(s, "at set-up");
        FAIL();
    } catch (const NonFiniteValue& e) {
        // The sign is dropped from the text; the indices are layer 5, segment 2.
        EXPECT_STREQ(e.what(), "a value that is not finite (infinity) in WATER_DENSITY(5, 2) at set-up");
    }
}

}  // namespace hs

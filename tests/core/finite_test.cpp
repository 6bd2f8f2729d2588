#include "core/finite.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace hs {

TEST(CheckFinite, NamesArrayElementAndStage) {
    Array3<Real> c;
    c.allocate("CONCENTRATION", 4, 5, 3);
    EXPECT_NO_THROW(check_finite(c, "after transport"));
    c(2, 4, 3) = std::numeric_limits<Real>::quiet_NaN();
    try {
        check_finite(c, "after transport");
        FAIL();
    } catch (const NonFiniteValue& e) {
        EXPECT_STREQ(e.what(), "a value that is not finite (NaN) in CONCENTRATION(2, 4, 3) after transport");
    }
    View2<Real> plane = c.plane(1);
    plane(1, 1) = std::numeric_limits<Real>::infinity();
    EXPECT_THROW(check_finite(plane, "at set-up"), NonFiniteValue);
}

}  // namespace hs

/*
 * Checks the test for finite values: the scan over raw memory is compared with std::isfinite, and
 * the wrapper for arrays and views must throw an error naming array, element and stage. Each array
 * starts from allocate, passes the check once where that matters, and is then spoiled in one
 * element. Indices in the messages are the one-based ones used to set the element.
 */
#include "core/finite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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

// The exponent-bit scan against std::isfinite at the edges of the number
// line, at every position of a block (the scan runs in vector lanes).
TEST(CheckFinite, BitScanAgreesWithIsFiniteAtTheEdges) {
    using L = std::numeric_limits<Real>;
    const Real values[] = {0.0, -0.0, 1.0, -1.0, L::max(), -L::max(), L::min(), L::denorm_min(), -L::denorm_min(),
                           std::nextafter(L::infinity(), 0.0), L::infinity(), -L::infinity(), L::quiet_NaN(),
                           -L::quiet_NaN(), L::signaling_NaN()};
    for (Real v : values)
        for (std::size_t n : {1u, 2u, 3u, 7u, 8u, 17u})
            for (std::size_t at = 0; at < n; ++at) {
                // The filler is finite, so the answer hangs on v alone. A length of 17 leaves one
                // element over after lanes of 2, 4, 8 or 16.
                std::vector<Real> a(n, 1.5);
                a[at] = v;
                EXPECT_EQ(all_finite(a.data(), n), static_cast<bool>(std::isfinite(v))) << v << " at " << at << " of " << n;
            }
    EXPECT_TRUE(all_finite(nullptr, 0));
}

// The stage of the message is made only when a value is not finite.
TEST(CheckFinite, StageIsNamedOnlyForAValueThatIsNotFinite) {
    Array2<Real> a;
    a.allocate("U", 3, 2);
    int calls = 0;
    // Counts its calls through a reference, so the count holds even if the callable is copied.
    auto stage = [&calls] {
        ++calls;
        return std::string("after step 7");
    };
    check_finite(a, stage);
    EXPECT_EQ(calls, 0);
    a(3, 2) = -std::numeric_limits<Real>::infinity();
    try {
        check_finite(a, stage);
        FAIL();
    } catch (const NonFiniteValue& e) {
        EXPECT_STREQ(e.what(), "a value that is not finite (infinity) in U(3, 2) after step 7");
    }
    EXPECT_EQ(calls, 1);
}

}  // namespace hs

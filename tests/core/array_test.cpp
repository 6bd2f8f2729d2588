/*
 * Checks that arrays are zero-filled, indexed from one in column-major order and named in
 * allocation errors, and that views share their owner's memory.
 */
#include "core/array.hpp"

#include <gtest/gtest.h>

namespace hs {

TEST(Array, OneBasedFirstIndexFastest) {
    Array3<double> a;
    a.allocate("A", 3, 4, 2);
    a(2, 3, 2) = 7.0;
    // Offset 1 + 6 + 12 = 19, with strides 1, 3 and 3 * 4.
    EXPECT_EQ(a.data()[(2 - 1) + 3 * (3 - 1) + 12 * (2 - 1)], 7.0);
    EXPECT_EQ(a.size(), 24u);
    for (double v : a) EXPECT_TRUE(v == 0.0 || v == 7.0);
}

TEST(Array, NegativeExtentIsEmpty) {
    Array2<int> a;
    a.allocate("A", -3, 5);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.extent(1), 0);
}

TEST(Array, ImpossibleSizeNamesTheArray) {
    Array3<double> a;
    try {
        // Each extent fits an int, but their product, 8e27, overflows 64 bits.
        a.allocate("CELL_WIDTH", 2000000000, 2000000000, 2000000000);
        FAIL();
    } catch (const AllocationError& e) {
        EXPECT_NE(std::string(e.what()).find("CELL_WIDTH"), std::string::npos);
    }
}

TEST(View, PlaneAndBlockWriteThroughToTheOwnerOnly) {
    Array3<double> a;
    a.allocate("C", 2, 3, 5);
    View2<double> p = a.plane(4);
    p(2, 3) = 1.5;
    EXPECT_EQ(a(2, 3, 4), 1.5);
    // Both bounds are inclusive and the view renumbers from one, so its slot 2 is the owner's
    // plane 3. A last plane below the first gives an empty view.
    View3<double> b = a.planes(2, 3);
    EXPECT_EQ(b.extent(3), 2);
    b(1, 1, 2) = 2.5;  // slot 3
    EXPECT_EQ(a(1, 1, 3), 2.5);
    int nonzero = 0;
    for (double v : a) nonzero += v != 0.0;
    EXPECT_EQ(nonzero, 2);
    View3<double> empty = a.planes(3, 2);
    EXPECT_EQ(empty.size(), 0u);
}

#ifdef HS_BOUNDS_CHECK
TEST(Array, CheckedIndexOutsideExtentThrows) {
    Array2<double> a;
    a.allocate("U", 3, 3);
    EXPECT_THROW(a(0, 1), IndexError);
    EXPECT_THROW(a(1, 4), IndexError);
}
#endif

}  // namespace hs

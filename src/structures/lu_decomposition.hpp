// Dense LU decomposition (Crout's method with implicit partial pivoting) and
// back substitution.  The matrix is the leading n x n block of a column-major
// array with leading dimension np, 1-based: element (i, j) is a[(i-1) + (j-1) np].
#pragma once

#include "core/types.hpp"

namespace hs {

// Factors a in place into the lower (unit diagonal, not stored) and upper
// factors of its row-permuted copy.  pivot[j-1] is the row interchanged with
// row j; sign is +1 after an even number of interchanges, -1 after an odd.
// A zero pivot is replaced by 1e-20; a row of zeros is given a unit scale.
void LUDCMP(Real* a, int n, int np, Integer* pivot, Real& sign);

// Solves the factored system for the right-hand side b, replaced by the
// solution.  a and pivot come from LUDCMP and are not changed.
void LUBKSB(const Real* a, int n, int np, const Integer* pivot, Real* b);

}  // namespace hs

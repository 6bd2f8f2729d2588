/*
 * Solves a dense linear system in two stages that work in place. LUDCMP replaces the matrix by its
 * factors and records the row swaps; LUBKSB then applies those swaps to a right-hand side and
 * substitutes forward and back. The factors can serve several right-hand sides, but the pivot list
 * must stay with its matrix.
 */
#include "structures/lu_decomposition.hpp"

#include <cmath>
#include <vector>

namespace hs {

namespace {
constexpr Real TINY = 1.0e-20;
}

void LUDCMP(Real* a, int n, int np, Integer* pivot, Real& sign) {
    auto at = [a, np](int i, int j) -> Real& { return a[(i - 1) + static_cast<long>(j - 1) * np]; };
    std::vector<Real> scale(static_cast<std::size_t>(n > 0 ? n : 0) + 1, 0.0);
    sign = 1.0;
    for (int i = 1; i <= n; ++i) {
        Real big = 0.0;
        for (int j = 1; j <= n; ++j)
            if (std::abs(at(i, j)) > big) big = std::abs(at(i, j));
        // A row of zeros has no scale; a unit weight keeps the pivot search
        // going and the zero pivot below is replaced like any other.
        scale[i] = big > 0.0 ? 1.0 / big : 1.0;
    }
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            Real sum = at(i, j);
            for (int k = 1; k < i; ++k) sum -= at(i, k) * at(k, j);
            at(i, j) = sum;
        }
        Real big = 0.0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            Real sum = at(i, j);
            for (int k = 1; k < j; ++k) sum -= at(i, k) * at(k, j);
            at(i, j) = sum;
            const Real weight = scale[i] * std::abs(sum);
            // The weight compares an entry with the largest in its row: rows (1, 100) and (1, 1)
            // weigh 0.01 and 1, so the second becomes the pivot. On a tie the later row wins.
            if (weight >= big) {
                big = weight;
                imax = i;
            }
        }
        if (j != imax) {
            // The swap spans all columns, because the multipliers already stored to the left
            // belong to their rows.
            for (int k = 1; k <= n; ++k) {
                const Real t = at(imax, k);
                at(imax, k) = at(j, k);
                at(j, k) = t;
            }
            sign = -sign;
            scale[imax] = scale[j];
        }
        pivot[j - 1] = imax;
        if (at(j, j) == 0.0) at(j, j) = TINY;
        if (j < n) {
            const Real r = 1.0 / at(j, j);
            for (int i = j + 1; i <= n; ++i) at(i, j) *= r;
        }
    }
}

void LUBKSB(const Real* a, int n, int np, const Integer* pivot, Real* b) {
    auto at = [a, np](int i, int j) { return a[(i - 1) + static_cast<long>(j - 1) * np]; };
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        const int p = pivot[i - 1];
        Real sum = b[p - 1];
        b[p - 1] = b[i - 1];
        // Leading zeros of the permuted b stay zero, so the sums start at its first non-zero
        // entry: for (0, 0, 3) first becomes 3.
        if (first != 0) {
            for (int j = first; j < i; ++j) sum -= at(i, j) * b[j - 1];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i - 1] = sum;
    }
    // Runs from the last row up, since each unknown needs those after it.
    for (int i = n; i >= 1; --i) {
        Real sum = b[i - 1];
        for (int j = i + 1; j <= n; ++j) sum -= at(i, j) * b[j - 1];
        b[i - 1] = sum / at(i, i);
    }
}

}  // namespace hs

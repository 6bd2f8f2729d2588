// Scans of the state for values that are not finite.  A NaN or an infinity
// must end the run with a message naming the array, the element and the
// stage of the run where it was found, never be carried on.
#pragma once

#include <cmath>
#include <string>

#include "core/array.hpp"
#include "core/errors.hpp"
#include "core/types.hpp"

namespace hs {

namespace detail {
std::string element_name(const char* array, const int* extents, int rank, std::size_t offset);
}

// Throws NonFiniteValue for the first element of `a` that is not finite.
template <int R>
void check_finite(const ArrayBase<Real, R>& a, const char* stage) {
    const Real* p = a.data();
    const std::size_t n = a.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (!std::isfinite(p[k])) {
            int ext[R];
            for (int d = 0; d < R; ++d) ext[d] = a.extent(d + 1);
            throw NonFiniteValue(std::string("a value that is not finite (") +
                                 (std::isnan(p[k]) ? "NaN" : "infinity") + ") in " +
                                 detail::element_name(a.name(), ext, R, k) + " " + stage);
        }
    }
}

inline void check_finite(Real value, const char* name, const char* stage) {
    if (!std::isfinite(value))
        throw NonFiniteValue(std::string("a value that is not finite (") +
                             (std::isnan(value) ? "NaN" : "infinity") + ") in " + name + " " + stage);
}

}  // namespace hs

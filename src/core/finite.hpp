// Scans of the state for values that are not finite.  A NaN or an infinity
// must end the run with a message naming the array, the element and the
// stage of the run where it was found, never be carried on.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/array.hpp"
#include "core/errors.hpp"
#include "core/types.hpp"

namespace hs {

namespace detail {
std::string element_name(const char* array, const int* extents, int rank, std::size_t offset);
}

// Whether all n values from p are finite: a branch-free scan of the exponent
// bits that the compiler vectorises.  The exponent field plus one carries
// into the sign bit only when all its bits are set (NaN and infinity).
inline bool all_finite(const Real* p, std::size_t n) {
    constexpr std::uint64_t EXPONENT = 0x7ff0000000000000ULL, EXPONENT_ONE = 0x0010000000000000ULL;
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < n; ++k) carry |= (std::bit_cast<std::uint64_t>(p[k]) & EXPONENT) + EXPONENT_ONE;
    return (carry >> 63) == 0;
}

// Throws NonFiniteValue for the first element of `a` that is not finite;
// `stage()` gives the stage of the run for the message, and is called only
// then.
template <int R, class Stage>
    requires std::is_invocable_r_v<std::string, Stage>
void check_finite(const ArrayBase<Real, R>& a, Stage&& stage) {
    const Real* p = a.data();
    const std::size_t n = a.size();
    if (all_finite(p, n)) return;
    for (std::size_t k = 0; k < n; ++k) {
        if (!std::isfinite(p[k])) {
            int ext[R];
            for (int d = 0; d < R; ++d) ext[d] = a.extent(d + 1);
            throw NonFiniteValue(std::string("a value that is not finite (") +
                                 (std::isnan(p[k]) ? "NaN" : "infinity") + ") in " +
                                 detail::element_name(a.name(), ext, R, k) + " " + std::string(stage()));
        }
    }
}

template <int R>
void check_finite(const ArrayBase<Real, R>& a, const char* stage) {
    check_finite(a, [stage] { return std::string(stage); });
}

inline void check_finite(Real value, const char* name, const char* stage) {
    if (!std::isfinite(value))
        throw NonFiniteValue(std::string("a value that is not finite (") +
                             (std::isnan(value) ? "NaN" : "infinity") + ") in " + name + " " + stage);
}

}  // namespace hs

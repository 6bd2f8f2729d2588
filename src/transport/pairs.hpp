// Two neighbouring layers at once: the weights of the transport schemes cost
// several divisions a cell, and the divider takes two doubles in the time of
// one.  Every operation is the IEEE operation of the scalar code in each lane
// (SSE2, part of every x86-64), so a pair gives bit for bit what two scalar
// cells give; selections replace the scalar code's branches.
#pragma once

#include <emmintrin.h>

#include "core/types.hpp"
#include "transport/columns.hpp"

namespace hs::transport {

// The compiler's vector type: +, -, * and / work lane by lane.
using Pair = __m128d;

inline Pair pair(Real lower, Real upper) { return _mm_set_pd(upper, lower); }
inline Pair broadcast(Real v) { return _mm_set1_pd(v); }
inline Pair negate(Pair a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
inline Pair absolute(Pair a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }

// All bits set in the lanes whose flag is true.
inline Pair mask(bool lower, bool upper) {
    return _mm_castsi128_pd(_mm_set_epi64x(upper ? -1 : 0, lower ? -1 : 0));
}
// a where the mask is set, b elsewhere.
inline Pair select(Pair m, Pair a, Pair b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }

// Layers k and k+1 of a column.
template <class T>
inline Pair load(const Column<T>& c, int k) {
#ifdef HS_BOUNDS_CHECK
    (void)c[k + 1];
#endif
    return _mm_loadu_pd(&c[k]);
}
inline void store(const Column<Real>& c, int k, Pair v) {
#ifdef HS_BOUNDS_CHECK
    (void)c[k + 1];
#endif
    _mm_storeu_pd(&c[k], v);
}
inline Real lower(Pair v) { return _mm_cvtsd_f64(v); }
inline Real upper(Pair v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

}  // namespace hs::transport

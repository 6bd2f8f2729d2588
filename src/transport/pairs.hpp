// Two neighbouring layers at once: the weights of the transport schemes cost
// several divisions a cell, and the divider takes two doubles in the time of
// one.  Every operation is the IEEE operation of the scalar code in each lane
// (SSE2, part of every x86-64), so a pair gives bit for bit what two scalar
// cells give; selections replace the scalar code's branches.
#pragma once

#include <emmintrin.h>

#include "core/types.hpp"
#include "transport/columns.hpp"
#include "transport/transport_schemes.hpp"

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

// ultimate_face_value of two faces, every case computed in both lanes and
// each lane's own case selected (the selections follow the scalar code's
// branches, std::min and std::max included; the cases a lane does not take
// may divide by anything and are dropped; halving is the same rounding as
// dividing by 2).
inline Pair ultimate_face_values(Pair g, Pair q, Pair cq, Pair cu, Pair cuu, Pair cd, Pair abs_c) {
    const Pair zero = broadcast(0.0), half = broadcast(0.5);
    const Pair abs_g = absolute(g);
    const Pair smooth = _mm_cmple_pd(q, broadcast(0.6) * abs_g);  // smooth: QUICKEST stands
    const Pair extremum = _mm_cmpge_pd(q, abs_g);                  // extremum: upwind
    const Pair still = _mm_cmpeq_pd(abs_c, zero);
    const Pair cref = cuu + (cu - cuu) / abs_c;
    // Rising in the flow direction: bound = cref >= cu ? min(cref, cd) : cd.
    const Pair rising_bound = select(_mm_cmpge_pd(cref, cu), select(_mm_cmplt_pd(cd, cref), cd, cref), cd);
    const Pair rising = select(_mm_and_pd(_mm_cmple_pd(cu, cq), _mm_cmple_pd(cq, rising_bound)), cq,
                               (cu + rising_bound) * half);
    // Falling: bound = cref <= cu ? max(cref, cd) : cd.
    const Pair falling_bound = select(_mm_cmple_pd(cref, cu), select(_mm_cmplt_pd(cref, cd), cd, cref), cd);
    const Pair falling = select(_mm_and_pd(_mm_cmple_pd(falling_bound, cq), _mm_cmple_pd(cq, cu)), cq,
                                select(_mm_cmpgt_pd(cq, zero), (cu + falling_bound) * half, zero));
    return select(smooth, cq,
                  select(extremum, cu, select(still, zero, select(_mm_cmpgt_pd(g, zero), rising, falling))));
}

// The ULTIMATE face values of two faces (ultimate_limited_value lane by
// lane): the gradient and curvature in pairs, and where a face is not
// smooth, the limiter's cases in pairs too.
inline Pair ultimate_limited_values(Pair direction_1, Pair r, Pair inverse_r, Pair k1, Pair k2, Pair k3, Pair c1,
                                    Pair c2, Pair c3, Pair cq, Pair abs_c) {
    const Pair sign = select(direction_1, broadcast(1.0), broadcast(-1.0));
    const Pair g = sign * (r * c3 + (inverse_r - r) * c2 - c1 / r);
    const Pair q = absolute(k3 * c1 + k2 * c2 + k1 * c3);
    const Pair smooth = _mm_cmple_pd(q, broadcast(0.6) * absolute(g));
    if (_mm_movemask_pd(smooth) == 3) return cq;
    const Pair cuu = select(direction_1, c1, c3), cd = select(direction_1, c3, c1);
    return ultimate_face_values(g, q, cq, c2, cuu, cd, abs_c);
}

}  // namespace hs::transport

// Several fields at once: the constituent slots of a pass that carries them
// together, kLanes to a vector.  Every operation is the IEEE operation of
// the scalar code in each lane (the compiler's vector extension: +, -, * and
// / lane by lane, no contraction), so a lane gives bit for bit what its field
// gives on its own; the code is compiled for the plain and for the wider
// vector units and the processor's own is taken at run time.
#pragma once

#include <cstring>

#include "core/types.hpp"
#include "transport/transport_schemes.hpp"

// The helpers are always inlined and take their vectors by reference, so no
// vector crosses a call and the calling convention of wide vectors (which
// the compiler warns about) does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace hs::transport {

constexpr int kLanes = 4;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using LaneBits = long long __attribute__((vector_size(kLanes * sizeof(double))));

[[gnu::always_inline]] inline Lanes splat(Real x) { return Lanes{x, x, x, x}; }
[[gnu::always_inline]] inline Lanes load_lanes(const Real* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void store_lanes(Real* p, const Lanes& v) { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline Lanes absolute_lanes(const Lanes& a) {
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(a) & (LaneBits{} + 0x7fffffffffffffffLL));
}

// Every lane +0 (not -0).
[[gnu::always_inline]] inline bool all_positive_zero(const Lanes& a) {
    const LaneBits b = reinterpret_cast<LaneBits>(a);
    return (b[0] | b[1] | b[2] | b[3]) == 0;
}

// ultimate_face_value lane by lane, every case computed in every lane and
// the lane's own case selected (the selections follow the scalar code's
// branches, std::min and std::max included; the cases a lane does not take
// may divide by anything and are dropped; halving is the same rounding as
// dividing by 2).  abs_c is the face's.
[[gnu::always_inline]] inline Lanes ultimate_face_lanes(const Lanes& g, const Lanes& q, const Lanes& cq,
                                                        const Lanes& cu, const Lanes& cuu, const Lanes& cd,
                                                        Real abs_c) {
    const Lanes abs_g = absolute_lanes(g);
    const LaneBits smooth = q <= splat(0.6) * abs_g;  // smooth: QUICKEST stands
    const LaneBits extremum = q >= abs_g;             // extremum: upwind
    if (abs_c == 0.0) return smooth ? cq : (extremum ? cu : splat(0.0));
    const Lanes cref = cuu + (cu - cuu) / splat(abs_c);
    // Rising in the flow direction: bound = cref >= cu ? min(cref, cd) : cd.
    const Lanes rising_bound = cref >= cu ? (cd < cref ? cd : cref) : cd;
    const Lanes rising = (cu <= cq && cq <= rising_bound) ? cq : (cu + rising_bound) * splat(0.5);
    // Falling: bound = cref <= cu ? max(cref, cd) : cd.
    const Lanes falling_bound = cref <= cu ? (cref < cd ? cd : cref) : cd;
    const Lanes falling =
        (falling_bound <= cq && cq <= cu) ? cq : (cq > splat(0.0) ? (cu + falling_bound) * splat(0.5) : splat(0.0));
    return smooth ? cq : (extremum ? cu : (g > splat(0.0) ? rising : falling));
}

// The ULTIMATE face values of one face for kLanes fields
// (ultimate_limited_value lane by lane): the direction and the limiter
// coefficients are the face's, shared by every lane.
[[gnu::always_inline]] inline Lanes ultimate_limited_lanes(bool direction_1, Real r, Real inverse_r, Real k1,
                                                           Real k2, Real k3, const Lanes& c1, const Lanes& c2,
                                                           const Lanes& c3, const Lanes& cq, Real abs_c) {
    const Lanes vr = splat(r);
    const Lanes g = splat(direction_1 ? 1.0 : -1.0) * (vr * c3 + splat(inverse_r - r) * c2 - c1 / vr);
    const Lanes q = absolute_lanes(splat(k3) * c1 + splat(k2) * c2 + splat(k1) * c3);
    const LaneBits smooth = q <= splat(0.6) * absolute_lanes(g);
    if ((smooth[0] & smooth[1] & smooth[2] & smooth[3]) != 0) return cq;  // smooth: QUICKEST stands
    return direction_1 ? ultimate_face_lanes(g, q, cq, c2, c1, c3, abs_c) : ultimate_face_lanes(g, q, cq, c2, c3, c1, abs_c);
}

}  // namespace hs::transport

#pragma GCC diagnostic pop

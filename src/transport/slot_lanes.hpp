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

// The helpers are always inlined, so no vector crosses a call and the
// warning about the calling convention of wide vectors does not apply.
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
[[gnu::always_inline]] inline void store_lanes(Real* p, Lanes v) { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline Lanes absolute_lanes(Lanes a) {
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(a) & (LaneBits{} + 0x7fffffffffffffffLL));
}

// The ULTIMATE face values of one face for kLanes fields
// (ultimate_limited_value lane by lane): the direction and the limiter
// coefficients are the face's, shared by every lane.
[[gnu::always_inline]] inline Lanes ultimate_limited_lanes(bool direction_1, Real r, Real inverse_r, Real k1,
                                                           Real k2, Real k3, Lanes c1, Lanes c2, Lanes c3, Lanes cq,
                                                           Real abs_c) {
    const Lanes vr = splat(r);
    const Lanes g = splat(direction_1 ? 1.0 : -1.0) * (vr * c3 + splat(inverse_r - r) * c2 - c1 / vr);
    const Lanes q = absolute_lanes(splat(k3) * c1 + splat(k2) * c2 + splat(k1) * c3);
    const LaneBits smooth = q <= splat(0.6) * absolute_lanes(g);
    if ((smooth[0] & smooth[1] & smooth[2] & smooth[3]) != 0) return cq;  // smooth: QUICKEST stands
    const Lanes cuu = direction_1 ? c1 : c3, cd = direction_1 ? c3 : c1;
    Lanes out = cq;
    for (int l = 0; l < kLanes; ++l)
        if (!smooth[l]) out[l] = ultimate_face_value(g[l], q[l], cq[l], c2[l], cuu[l], cd[l], abs_c);
    return out;
}

}  // namespace hs::transport

#pragma GCC diagnostic pop

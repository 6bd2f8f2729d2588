/*
 * Computes the geometry of a circular pipe section and searches for its critical depth. DEPTHCRIT
 * hands CDFUNC, wrapped to carry the diameter, to ZBRENT1, which calls it at trial depths; CDFUNC
 * in turn takes width and area from TWIDTH and BAREA. Nothing is kept between calls.
 */
#include "structures/pipe_section.hpp"

#include <algorithm>
#include <cmath>

namespace hs {

// Area by integrating the chord up from the invert: at y = d/2 the first two terms vanish and d *
// d * PIPE_PI / 8 remains, half the circle.
Real BAREA(Real y, Real d) {
    if (y < d)
        return d * d * 0.25 * std::asin(2.0 / d * (y - 0.5 * d)) + (y - 0.5 * d) * std::sqrt(y * d - y * y) +
               d * d * PIPE_PI * 0.125;
    return d * d * PIPE_PI * 0.25;
}

Real TWIDTH(Real y, Real d) {
    if (y < d) return 2.0 * std::sqrt(d * y - y * y);
    return 0.005 * d;
}

Real WETPER(Real y, Real d) {
    if (y < d) return (std::asin(2.0 / d * (y - 0.5 * d)) + PIPE_HALF_PI) * d;
    return d * PIPE_PI;
}

Real CDFUNC(Real y, Real q, Real d) {
    const Real t = TWIDTH(y, d);
    const Real a = BAREA(y, d);
    return t * q * q / (a * a * a * PIPE_GRAVITY) - 1.0;
}

namespace {
Real critical_residual(Real y, Real q, const void* context) {
    return CDFUNC(y, q, *static_cast<const Real*>(context));
}
}  // namespace

Real DEPTHCRIT(Real q, Real d) {
    // Without flow every depth lies above critical: there is no critical
    // depth to find, and the search would wander far outside the pipe.
    if (!(q > 0.0) || !(d > 0.0)) return 0.0;
    // The search starts just above the invert because CDFUNC divides by the cube of the area,
    // which is next to nothing at depth 0. Widening may carry it past the crown, hence the clamp
    // below.
    const Real y = ZBRENT1(critical_residual, d / 1.0e7, d, 0.001, q, &d);
    if (!std::isfinite(y)) return d;
    return std::clamp(y, 0.0, d);
}

Real ZBRENT1(RootFunction f, Real x1, Real x2, Real tol, Real arg, const void* context) {
    constexpr int max_lowering = 40;
    constexpr int max_widening = 50;
    constexpr int max_iterations = 100;
    constexpr Real eps = 3.0e-8;

    Real fa = f(x1, arg, context);
    Real fb = f(x2, arg, context);
    if (fa <= 0.0) {
        for (int n = 0; n < max_lowering; ++n) {
            x1 = x1 / 10.0;
            fa = f(x1, arg, context);
            if (fa > 0.0) break;
        }
    }
    for (int n = 0; n < max_widening; ++n) {
        if (fa * fb < 0.0) break;
        // The end with the smaller residual is moved out, by a tenth of the present width each
        // time.
        if (std::abs(fa) < std::abs(fb)) {
            x1 = x1 + 0.1 * (x1 - x2);
            fa = f(x1, arg, context);
        } else {
            x2 = x2 + 0.1 * (x2 - x1);
            fb = f(x2, arg, context);
        }
    }

    Real a = x1, b = x2, c = x2;
    fa = f(a, arg, context);
    fb = f(b, arg, context);
    // Equal signs of fb and fc make the first pass set c to the other end, a.
    Real fc = fb;
    Real d = 0.0, e = 0.0;
    for (int iter = 0; iter < max_iterations; ++iter) {
        if (fb * fc > 0.0) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        // Keeps b the best estimate so far, with c on the other side of the root.
        if (std::abs(fc) < std::abs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const Real tol1 = 2.0 * eps * std::abs(b) + 0.5 * tol;
        const Real xm = 0.5 * (c - b);
        if (std::abs(xm) <= tol1 || fb == 0.0) return b;
        if (std::abs(e) >= tol1 && std::abs(fa) > std::abs(fb)) {
            const Real s = fb / fa;
            Real p, q;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                const Real q0 = fa / fc;
                const Real r = fb / fc;
                p = s * (2.0 * xm * q0 * (q0 - r) - (b - a) * (r - 1.0));
                q = (q0 - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            p = std::abs(p);
            // An interpolated step is taken only if it stays well inside the bracket and shrinks
            // fast enough; otherwise the bracket is halved.
            if (2.0 * p < std::min(3.0 * xm * q - std::abs(tol1 * q), std::abs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // A step is at least tol1 long, so b cannot stall beside the root.
        if (std::abs(d) > tol1)
            b = b + d;
        else
            b = b + (xm >= 0.0 ? tol1 : -tol1);
        fb = f(b, arg, context);
    }
    return b;
}

}  // namespace hs

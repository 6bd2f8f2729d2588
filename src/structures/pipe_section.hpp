// Geometry of a partly filled circular pipe section, the critical depth of a
// pipe, and the bracketing root finder the critical depth uses.
//
// Depths are measured from the invert (m), flows in m^3/s.  The section uses
// pi to the model's shortened value 3.14159265359, and 1.570796326795 for pi/2.
#pragma once

#include "core/types.hpp"

namespace hs {

inline constexpr Real PIPE_PI = 3.14159265359;
inline constexpr Real PIPE_HALF_PI = 1.570796326795;
inline constexpr Real PIPE_GRAVITY = 9.81;  // m/s^2

// Flow area (m^2), top width (m) and wetted perimeter (m) at depth y >= 0 in a
// pipe of diameter d.  At or above the crown the full section is returned,
// with a narrow slot of 0.005 d as its top width (pressurised flow).
Real BAREA(Real depth, Real diameter);
Real TWIDTH(Real depth, Real diameter);
Real WETPER(Real depth, Real diameter);

// Squared Froude number minus one at depth y for flow q in a pipe of
// diameter d: positive below the critical depth, negative above it.
Real CDFUNC(Real depth, Real flow, Real diameter);

// Critical depth (m) of flow q >= 0 in a pipe of diameter d, within [0, d].
// A flow of 0 has no critical depth: the result is 0.  A flow too large for
// the section to pass critically (the full-pipe residual is still positive)
// gives the full depth d.
Real DEPTHCRIT(Real flow, Real diameter);

// A root of f(x, arg) by a bracketing search between x1 and x2 to tolerance
// tol: the lower end is first driven towards 0 while f(x1) <= 0, the bracket
// is then widened until f changes sign, and Brent's method finishes.  Returns
// its best estimate whether or not a sign change was found.
using RootFunction = Real (*)(Real x, Real arg, const void* context);
Real ZBRENT1(RootFunction f, Real x1, Real x2, Real tol, Real arg, const void* context = nullptr);

}  // namespace hs

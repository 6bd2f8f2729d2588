// The state-bound entry points of the water's equation of state, the surface
// heat exchange, the shading and the calendar.  Each works on the current
// indices of the state (IWATERBODY, IBRANCH, ISEGMENT, KT), which it leaves
// unchanged.
#pragma once

#include "boundary/surface_physics.hpp"
#include "core/types.hpp"
#include "state/model_state.hpp"

namespace hs {

// Density of water, kg/m^3, for the waterbody IWATERBODY: T deg C, X the
// dissolved solids (g/m^3) of a fresh waterbody or the salinity of a salt
// one, SS the suspended solids (g/m^3).  Inline, as the equation of state
// it calls: the pressure gradients ask for it cell by cell.
inline Real DENSITY(const ModelState& state, Real T, Real X, Real SS) {
    const Integer w = state.run.IWATERBODY;
    return boundary::water_density(T, X, SS, state.run.SUSPENDED_SOLIDS_ON, state.wb.FRESH_WATER(w),
                                   state.wb.SALT_WATER(w));
}

// Sun position of waterbody IWATERBODY at Julian day `jday` (HOUR_ANGLE,
// SOLAR_DECLINATION, SUN_ALTITUDE, EQUATION_OF_TIME) and its short wave
// SRON before shading.
void SOLAR_RADIATION(ModelState& state, Real jday);

// Equilibrium temperature ET and exchange coefficient CSHE of segment
// ISEGMENT of waterbody IWATERBODY; SHADE_FACTOR of the segment must hold
// the current step's value.
void EQUILIBRIUM_HEAT_EXCHANGE(ModelState& state);

// Evaporative, conductive and back-radiation fluxes of segment ISEGMENT of
// waterbody IWATERBODY for the surface temperature T, deg C.
void SURFACE_HEAT_FLUXES(ModelState& state, Real T);

// The part of those fluxes that the air of segment ISEGMENT of waterbody
// IWATERBODY fixes whatever the surface temperature, and the fluxes from it:
// a search over the surface temperature forms it once for the segment.  The
// fluxes equal those of SURFACE_HEAT_FLUXES(state, T) while the weather and
// the segment's sheltering stay as they were when it was formed.
boundary::SurfaceAir SURFACE_AIR(const ModelState& state);
void SURFACE_HEAT_FLUXES(ModelState& state, Real T, boundary::SurfaceAir& air);

// SHADE_FACTOR of segment ISEGMENT of branch IBRANCH in waterbody
// IWATERBODY with surface layer KT, from the terrain and the bank vegetation
// toward the sun.
void SHADING(ModelState& state);

// Folds DAY_OF_YEAR into CALENDAR_YEAR and sets GDAY and MONTH_NAME.
void GREGORIAN_DATE(ModelState& state);

}  // namespace hs

// The physics of the water surface, free of the model state: the equation of
// state of water, the position of the sun and the clear-sky short wave, the
// equilibrium temperature with its exchange coefficient, the term-by-term
// surface heat fluxes, the geometry of bank and terrain shading and the
// calendar.  The state-bound entry points (DENSITY, SOLAR_RADIATION,
// EQUILIBRIUM_HEAT_EXCHANGE, SURFACE_HEAT_FLUXES, SHADING, GREGORIAN_DATE)
// gather their inputs from the state and call these.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/types.hpp"

namespace hs::boundary {

// The model's value of pi; every angle built from pi uses it.
inline constexpr Real PI = 3.14159265359;

// --- equation of state -----------------------------------------------------

// Density of water, kg/m^3, at one atmosphere.  T in deg C; X dissolved
// solids (g/m^3) in fresh water or practical salinity in salt water; SS
// suspended solids, g/m^3.  Each flag adds its term.  Inline: the pressure
// gradients ask for it cell by cell.
inline Real water_density(Real T, Real X, Real SS, bool suspended_solids_on, bool fresh_water, bool salt_water) {
    // Pure water, one-atmosphere international equation of state, with its
    // constant 999.842594 split so that the sum is formed on the small part.
    Real r = ((((6.536332e-9 * T - 1.120083e-6) * T + 1.001685e-4) * T - 9.09529e-3) * T +
              6.793952e-2) * T + 0.842594;
    if (suspended_solids_on) r = r + 6.2e-4 * SS;
    if (fresh_water) r = r + X * ((4.99e-8 * T - 3.87e-6) * T + 8.221e-4);
    if (salt_water) {
        // A negative salinity has no real X^1.5; it can only come from an
        // unclamped tributary input and is taken as zero.
        const Real S = std::max(X, 0.0);
        const Real a = 0.824493 - 4.0899e-3 * T + 7.6438e-5 * T * T - 8.2467e-7 * T * T * T +
                       5.3875e-9 * T * T * T * T;
        const Real b = -5.72466e-3 + 1.0227e-4 * T - 1.6546e-6 * T * T;
        r = r + a * S;
        r = r + b * std::pow(S, 1.5);
        r = r + 4.8314e-4 * S * S;
    }
    return 999.0 + r;
}

// --- sun position and short wave ------------------------------------------

struct SunPosition {
    Real hour_angle = 0.0;        // rad, negative before local solar noon
    Real declination = 0.0;       // rad
    Real altitude = 0.0;          // degrees above the horizon
    Real equation_of_time = 0.0;  // hours
};

// The sun for a Julian day whose fraction is the local standard time of the
// meridian INT(longitude / 15) x 15; latitude and longitude in degrees,
// longitude positive toward the east.
SunPosition sun_position(Real jday, Real latitude, Real longitude);

// Short-wave radiation entering the water before shading, W/m^2, for a sun at
// `altitude` degrees and a cloud cover in tenths (0 to 10); 0 at or below the
// horizon.
Real clear_sky_short_wave(Real altitude, Real cloud);

// Sun azimuth, rad, clockwise from north, in [0, 2 pi].
Real sun_azimuth(const SunPosition& sun, Real latitude);

// --- surface heat exchange -------------------------------------------------

// Factor that converts the slope term b x W^c of the evaporation wind function
// from W/m^2 per mm Hg with W in m/s to BTU/ft^2/day per mm Hg with W in mph.
// Exponents 1 and 2 take the model's two tabulated factors; any other
// exponent the general conversion 7.60796 / (mph per m/s)^c.
Real wind_function_unit_factor(Real exponent);

// Meteorology and wind-function settings of one surface segment.
struct SurfaceWeather {
    Real air_temperature = 0.0;       // deg C
    Real dew_point = 0.0;             // deg C
    Real wind = 0.0;                  // m/s at wind_height
    Real wind_sheltering = 1.0;       // factor on the wind speed
    Real wind_height = 2.0;           // m, > 0.003
    Real wind_constant = 0.0;         // a of a + b W^c, W/m^2 per mm Hg
    Real wind_slope = 0.0;            // b
    Real wind_exponent = 1.0;         // c
    bool free_convection = false;     // term-by-term method only
};

struct EquilibriumExchange {
    Real equilibrium_temperature = 0.0;  // deg C
    Real exchange_coefficient = 0.0;     // m/s (coefficient / volumetric heat capacity)
    int passes = 0;                      // iterations after the first estimate
};

// Equilibrium temperature and the coefficient of surface heat exchange for a
// short wave `short_wave` (W/m^2, before shading) and shade factor `shade`.
EquilibriumExchange equilibrium_exchange(const SurfaceWeather& w, Real short_wave, Real shade,
                                         Real volumetric_heat_capacity);

// Saturation vapour pressure, mm Hg, over water above 0 deg C and over ice at
// or below it.
Real saturation_vapour_pressure(Real temperature);

struct SurfaceFluxes {
    Real evaporation = 0.0;     // W/m^2, lost by evaporation
    Real conduction = 0.0;      // W/m^2, lost by conduction
    Real back_radiation = 0.0;  // W/m^2, emitted by the surface
};

// What the surface fluxes take from the air alone, whatever the water's
// temperature: the vapour pressure of the air, the wind at 2 m and, without
// free convection, the evaporation wind function.
// With free convection it also keeps the last virtual-temperature difference
// (deg C) and its power in the wind function, recomputed only when the next
// difference differs from it bit for bit.
struct SurfaceAir {
    Real vapour_pressure = 0.0;  // mm Hg, saturated at the dew point
    Real wind_2m = 0.0;          // m/s
    Real wind_function = 0.0;    // W/m^2 per mm Hg; forced convection only
    Real last_dtv = std::numeric_limits<Real>::quiet_NaN();
    Real last_dtv_power = std::numeric_limits<Real>::quiet_NaN();  // pow(NaN, 0.3333)
};
SurfaceAir surface_air(const SurfaceWeather& w);

// The three temperature-dependent surface fluxes for surface temperature T.
SurfaceFluxes surface_fluxes(const SurfaceWeather& w, Real T);
// The same with the air's part formed once by surface_air(w), for a search
// over the surface temperature under unchanged weather.
SurfaceFluxes surface_fluxes(const SurfaceWeather& w, SurfaceAir& air, Real T);

// --- shading ---------------------------------------------------------------

// Shade-file description of one segment and its water surface now.
struct SegmentShade {
    std::array<Real, 18> topographic_angle{};  // rad, sector J at (J - 1) x 20 deg
    Real vegetation_top_left = 0.0;            // m
    Real vegetation_top_right = 0.0;           // m
    Real vegetation_distance_left = 0.0;       // m from the centreline
    Real vegetation_distance_right = 0.0;      // m
    Real reduction_left_inside = 0.0;
    Real reduction_left_outside = 0.0;
    Real reduction_right_inside = 0.0;
    Real reduction_right_outside = 0.0;
    Real window_start_day = 0.0;               // excluded
    Real window_end_day = 0.0;                 // included
    Real orientation = 0.0;                    // rad, clockwise from north
    Real water_surface_elevation = 0.0;        // m
    Real surface_width = 0.0;                  // m
    Integer day_of_year = 0;
};

struct ShadeResult {
    Real shade_factor = 1.0;        // fraction of short wave reaching the water
    Real azimuth = 0.0;             // rad
    Real topographic_angle_at_sun = 0.0;  // rad
    char bank = 'R';                // bank toward the sun, 'L' or 'R'
    Real shade = 0.0;               // S before 1 - S
};

// Shade factor of one segment for the sun `sun` at `latitude` degrees.
ShadeResult segment_shade(const SunPosition& sun, Real latitude, const SegmentShade& seg);

// Terrain horizon angle toward azimuth `azimuth` (rad), interpolated between
// the two neighbouring sectors; azimuth 0 is taken as 2 pi.
Real topographic_angle_toward(const std::array<Real, 18>& angle, Real azimuth);

// Bank ('L' or 'R') whose vegetation lies toward the sun for a segment of
// orientation `orientation`; orientations are folded into (0, 2 pi] and the
// azimuths 0 and 2 pi are taken alike.
char bank_toward_sun(Real orientation, Real azimuth);

// --- calendar --------------------------------------------------------------

// Day of the month and month name (9 characters, right-justified) of day
// `day` (1 to 365, or 366 when `leap`) of a year.
struct MonthDay {
    Integer day = 0;
    Text<9> month;
};
MonthDay month_and_day(Integer day, bool leap);

// Folds a whole-day count into its calendar year: while the count passes the
// year's last day (365, or 366 when `leap`) the year's length is taken off and
// the year advanced; a count below 1 is carried back into the years before.
// Leap years are the years divisible by 4.
void fold_into_year(Integer& day, Integer& year, bool& leap);

}  // namespace hs::boundary

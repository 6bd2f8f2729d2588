// Bounds on input values that no real water body goes beyond.  A value
// outside them is refused where it is read, naming file, line and field:
// it could only be a typing error, and carried on it would overflow what
// set-up derives from it (areas, volumes, densities, sums over the grid).
// The README lists them for the model's users.
#pragma once

#include <cstdio>
#include <string>

#include "core/types.hpp"

namespace hs {

// A real for messages about input values: six significant digits.
inline std::string number_text(Real v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace hs

namespace hs::bounds {

// Julian days of the run: start and end.
inline constexpr Real JDAY_MAX = 1.0e6;                 // days, either sign

// Timesteps: the floor and every maximum.  A shorter step could not move the
// clock (a day of 1e6 holds no finer second than about 1e-5 s); every maximum
// is at least the floor, or the run could never take a step.
inline constexpr Real TIMESTEP_MIN = 1.0e-3;            // s

// Bathymetry.
inline constexpr Real SEGMENT_LENGTH_MIN = 1.0e-2;      // m, a computational segment
inline constexpr Real SEGMENT_LENGTH_MAX = 1.0e6;       // m
inline constexpr Real LAYER_THICKNESS_MIN = 1.0e-3;     // m, every layer above the grid bottom
inline constexpr Real LAYER_THICKNESS_MAX = 1.0e4;      // m
// m: a cell narrower than a centimetre holds no water that a laterally
// averaged model can represent, and its stable timestep shrinks with it
// (the surface wave crosses it in microseconds); 0 stays, meaning no cell.
inline constexpr Real CELL_WIDTH_MIN = 1.0e-2;
inline constexpr Real CELL_WIDTH_MAX = 1.0e5;           // m
inline constexpr Real ELEVATION_MAX = 1.0e5;            // m, either sign: surfaces and grid bottoms

// Counts of the dimension cards.  Set-up allocates what they ask for before
// anything else is read, so each is held to what the grid can use, not to
// the machine's memory: a waterbody holds at least one branch and a branch
// at least one segment; tributaries, withdrawals, internal weirs and
// structures of each kind enter or leave the grid at segments, outlets at
// the layers of a branch's end; the date lists switch output schedules and
// timesteps during a run.
inline constexpr Integer PER_SEGMENT_MAX = 10;          // tributaries, withdrawals, weirs, structures of a kind
inline constexpr Integer OUTLETS_PER_LAYER_MAX = 10;    // outlets at the end of one branch
inline constexpr Integer LIST_ENTRIES_MAX = 100000;     // a date list entry every hour for eleven years

// Initial values, uniform or from a profile file.
inline constexpr Real TEMPERATURE_MAX = 1000.0;         // deg C
inline constexpr Real TEMPERATURE_MIN = -1000.0;        // deg C, in a profile file
inline constexpr Real CONCENTRATION_MAX = 1.0e6;        // g/m^3 (and g/m^2 for sediment and epiphyton), either sign

// Boundary and meteorology files.  Far beyond any weather or water on
// Earth, yet a value written across two 8-column fields, or a typing error
// of a power of ten, falls outside them.
inline constexpr Real AIR_TEMPERATURE_MIN = -100.0;    // deg C (air, dew point, precipitation)
inline constexpr Real AIR_TEMPERATURE_MAX = 70.0;      // deg C
inline constexpr Real DEW_POINT_MAX = 60.0;            // deg C
inline constexpr Real WATER_TEMPERATURE_MIN = -2.5;    // deg C: sea water freezes at about -1.9
inline constexpr Real WATER_TEMPERATURE_MAX = 100.0;   // deg C
inline constexpr Real WIND_SPEED_MAX = 100.0;          // m/s
inline constexpr Real CLOUD_COVER_MAX = 10.0;          // tenths of the sky
inline constexpr Real SHORT_WAVE_MAX = 1500.0;         // W/m^2; the solar constant is 1361
// W/m^2: a pyranometer reads a few W/m^2 below zero at night; the file's
// value is taken as written down to this.
inline constexpr Real SHORT_WAVE_MIN = -50.0;
inline constexpr Real EXTINCTION_MAX = 1000.0;         // 1/m
inline constexpr Real FLOW_MAX = 1.0e6;                // m^3/s, either sign where a sign is allowed
inline constexpr Real PRECIPITATION_RATE_MAX = 1.0e-2;  // m/s
inline constexpr Real WIND_SHELTERING_MAX = 10.0;      // factor on the wind speed
inline constexpr Real GATE_OPENING_MAX = 1.0e5;        // m or the gate's own opening unit

// Coefficients of the per-waterbody option cards (heat exchange, ice,
// transport, friction and sediment heat, vertical eddy viscosity).  Shares
// of a whole (albedo, absorbed and returned short wave, the implicit weight)
// lie from 0 to 1; the sediment and the ice threshold are at a temperature
// that water can have (WATER_TEMPERATURE_MIN to WATER_TEMPERATURE_MAX).
inline constexpr Real WIND_FUNCTION_COEFFICIENT_MAX = 1000.0;  // a and b of a + b W^c (9.2 and 0.46 are usual)
inline constexpr Real WIND_FUNCTION_EXPONENT_MAX = 5.0;        // c (1 or 2 are usual)
inline constexpr Real WIND_HEIGHT_MAX = 1000.0;                // m, a measuring mast
inline constexpr Real HEAT_TRANSFER_COEFFICIENT_MAX = 1000.0;  // W/m^2/deg C, water to ice or sediment
inline constexpr Real ICE_THICKNESS_MAX = 10.0;                // m
inline constexpr Real HORIZONTAL_EDDY_MAX = 1.0e4;             // m^2/s, longitudinal viscosity and diffusivity
inline constexpr Real FRICTION_FACTOR_MAX = 10.0;              // the shear of lateral inflows
// m^2/s: the largest vertical eddy viscosity lies between the molecular
// viscosity of water and what no turbulence reaches.
inline constexpr Real VERTICAL_EDDY_MIN = 1.0e-6;
inline constexpr Real VERTICAL_EDDY_MAX = 1000.0;

inline bool within(Real v, Real lo, Real hi) { return v >= lo && v <= hi; }

}  // namespace hs::bounds

// How near the clock a time must be to count as reached.
//
// Record days and output days are written with a few decimals: an hourly
// record written as 1.0417 lies 2.88 s after the hour it means, 1.0833
// 2.88 s before it, and an hourly frequency written as 0.041667 is 0.0288 s
// longer than an hour.  The clock counts whole steps of seconds, so a
// time that lies within the rounding of such a value counts as reached,
// rather than being met by a step of a few seconds or missed by a step that
// ends a moment short of it.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/types.hpp"

namespace hs {

// s: half a unit of the fourth decimal of a day.
inline constexpr Real DAY_ROUNDING_SECONDS = 0.5e-4 * 86400.0;

// s: a time this near the clock counts as reached.  Not below the smallest
// timestep, since no step can meet a time that lies nearer than that.
inline Real time_reached_tolerance(Real dlt_floor) { return std::max(DAY_ROUNDING_SECONDS, dlt_floor); }

// days: an output frequency that lies within the rounding of its sixth
// decimal (0.0432 s) of a whole number of seconds is that number of seconds
// (0.041667 is the hour 3600 s, 0.006944 ten minutes), so that an hourly
// schedule stays on the hour however long the run; any other frequency is
// taken as written.
inline Real schedule_frequency(Real frequency) {
    constexpr Real SECONDS_PER_DAY = 86400.0;
    constexpr Real SIXTH_DECIMAL_ROUNDING = 0.5e-6 * SECONDS_PER_DAY;  // s
    const Real seconds = frequency * SECONDS_PER_DAY;
    const Real whole = std::round(seconds);
    if (whole > 0.0 && std::fabs(seconds - whole) <= SIXTH_DECIMAL_ROUNDING) return whole / SECONDS_PER_DAY;
    return frequency;
}

}  // namespace hs

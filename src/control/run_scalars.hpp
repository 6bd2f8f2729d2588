// Run-wide scalars of the model: the clock, the timestep, the current indices
// that callers set before an entry point without arguments, and the run's
// steering flags.
#pragma once

#include "core/types.hpp"

namespace hs {

struct RunScalars {
    // Current indices
    Integer IWATERBODY = 0;
    Integer IBRANCH = 0;
    Integer ISEGMENT = 0;
    Integer IUPSTREAM_SEGMENT = 0;
    Integer IDOWNSTREAM_SEGMENT = 0;
    Integer KT = 0;

    // Clock
    Real CPU_TIME_START = 0.0;  // s of processor time at start-up
    Real CLOCK_SECONDS = 0.0;   // s
    Real JDAY = 0.0;            // Julian day with fraction
    Real START_JDAY = 0.0;
    Real END_JDAY = 0.0;
    Real ELTM = 0.0;            // days since START_JDAY
    Real DLT = 0.0;             // timestep, s
    Real NEXT_INPUT_JDAY = 0.0;
    Integer NIT = 0;            // steps taken
    Integer NV = 0;             // rejected steps
    Logical RUN_FINISHED;
    Logical RESTART_INPUT_ON;
    Logical WARNING_WRITTEN;

    // Module-wide scalars that no state table lists, by the subsystem that
    // sets them.  Each subsystem adds only inside its own section.

    // --- control file cards ---

    // --- model set-up ---

    // --- boundary data and surface heat ---

    // --- transport ---
};

}  // namespace hs

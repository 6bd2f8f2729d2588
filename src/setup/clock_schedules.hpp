// The kinetic-flux labels, the conversion of daily rates to rates per second,
// the branch slope terms, and the model clock, timestep and output schedules
// at the start of a run.
#pragma once

#include <array>

#include "state/model_state.hpp"

namespace hs {

// The 73 kinetic-flux labels in the plane order of KINETIC_FLUX_RATE, as the
// kinetic-flux file prints them (each padded to 45 characters there).
extern const std::array<const char*, 73> KINETIC_FLUX_LABEL_TEXTS;

// Fills KINETIC_FLUX_LABEL 1 to 73.
void LABEL_KINETIC_FLUXES(ModelState& s);

// Divides every kinetic rate and settling velocity that the control file gives
// per day by 86400 (once per run), turns the sediment oxygen demand of every
// branch segment into g/m^2/s times its waterbody's factor, and derives the
// slope angle, sine and cosine of every branch.
void CONVERT_DAILY_RATES(ModelState& s);

// On a fresh start: the clock from START_JDAY, the first timestep, the step
// counts, and every output schedule at its first entry (per-waterbody lists,
// time-series, withdrawal-output and restart dates raised to the start day).  On a restart the
// restored values stand, except the withdrawal-output schedule, which starts
// again at its first entry.  On both: the date-list tails past each count are
// set to END_JDAY + 1, and the next whole day, the next input day and the
// stable timestep are derived.  Raises InputError when no timestep entry is
// given or the timestep entry in force has no positive fraction.
void START_CLOCK_AND_SCHEDULES(ModelState& s);

// On a continued run, right after the restart file is read: a schedule whose
// saved index has passed an entry of the control file dated after the
// restart day (a date added or moved for the continued run) resumes from the
// first such entry, with that date as its next output day.  Every schedule
// but the timestep's; a saved schedule that passed no such entry stands, so
// that a run continued with its own control file goes on exactly.
void RESUME_OUTPUT_SCHEDULES(ModelState& s);

}  // namespace hs

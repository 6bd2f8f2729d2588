// The driver: start-up, set-up, the time loop and the end of the run.
#pragma once

#include <exception>

#include "driver/model.hpp"

namespace hs {

// Runs the case in model.case_dir from its first card to the end of the run.
// Raises InputError for bad input and ModelStop for a fatal model condition.
void HYDROSTRAT(Model& model);

// One step of the time loop: the loop head, the hydrodynamic half (repeated
// until the stability scan accepts it), the completion of the step and its
// outputs; that is ACCEPTED_STEP, then STEP_OUTPUTS.
void TIME_STEP(Model& model);
void ACCEPTED_STEP(Model& model);
void STEP_OUTPUTS(Model& model);

// The end of a run stopped by a fatal condition (ModelStop) or by any other
// exception: the message goes to hs.err (created when set-up had not opened
// it yet), hs.wrn is kept, the run windows say so; returns the exit status 1.
int REPORT_FATAL_STOP(Model& model, const std::exception& e);

// Command line front end: parses the arguments, runs the driver, reports
// errors and returns the exit status (0 normal end, 1 fatal model stop,
// 2 bad input or usage).
int run_main(int argc, char** argv);

}  // namespace hs

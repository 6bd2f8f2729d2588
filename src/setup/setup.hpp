// Model initialisation: everything between the reading of the bathymetry and
// the opening of the output files.  The driver calls, in this order:
//
//   HAND_OUT_OUTPUT_UNITS(s);
//   READ_GRAPH_FILE(s, case_dir);
//   DECODE_INITIAL_CONDITIONS(s);
//   [restart only: the restart file]
//   OPEN_WARNING_AND_ERROR_FILES(run_files, case_dir);
//   RESET_STATE_AND_SET_FLAGS(s);
//   SET_BRANCH_BOUNDARY_CLASSES(s);
//   LABEL_KINETIC_FLUXES(s);
//   CONVERT_DAILY_RATES(s);
//   START_CLOCK_AND_SCHEDULES(s);
//   LOCATE_STRUCTURES(s);
//   BUILD_ACTIVE_LISTS(s);
//   STAMP_RUN(s, local_date_time_now());
//   DERIVE_GRID_GEOMETRY(s);
//   [transport: INTERPOLATION_COEFFICIENTS]
//   INITIAL_CONDITIONS(s, case_dir);
//   INITIAL_DENSITIES(s, density);       // density: DENSITY of the boundary data
//   PREVIOUS_STEP_COPIES(s);
//   [boundary data: GREGORIAN_DATE, then TIME_VARYING_DATA]
//
// Each entry tests RESTART_INPUT_ON itself for the stretches that run only on
// a fresh start.  Every input that leaves the grid undefined raises InputError.
#pragma once

#include "setup/active_lists.hpp"
#include "setup/boundary_classes.hpp"
#include "setup/clock_schedules.hpp"
#include "setup/geometry.hpp"
#include "setup/graph_file.hpp"
#include "setup/initial_conditions.hpp"
#include "setup/run_files.hpp"
#include "setup/start_switches.hpp"
#include "setup/structure_locations.hpp"
#include "setup/switch_flags.hpp"

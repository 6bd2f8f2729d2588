// The run's warning file hs.wrn and error file hs.err, and the unit numbers
// of the per-location output files.
#pragma once

#include <filesystem>
#include <fstream>

#include "state/model_state.hpp"

namespace hs {

// hs.wrn and hs.err, held open for the whole run.  The warning writers of the
// step (water surface, stability scan, layer and segment changes, balances)
// write to `warning` and set WARNING_WRITTEN; a fatal stop writes its message
// to `error`.  The end of the run closes both and deletes hs.err, and hs.wrn
// when no warning was written.
struct RunFiles {
    std::filesystem::path warning_path;  // hs.wrn in the case directory
    std::filesystem::path error_path;    // hs.err in the case directory
    std::ofstream warning;
    std::ofstream error;
};

// Hands out the unit numbers of the time-series files (one per location) and
// of the withdrawal-output files (four per location), continuing from
// NEXT_FREE_UNIT (40 + 10 per waterbody when nothing has set it).  Runs right
// before graph.npt is read.
void HAND_OUT_OUTPUT_UNITS(ModelState& s);

// Creates hs.err, then hs.wrn, in the case directory, each as a new empty
// file: a file left there by an earlier run is emptied at once, so that it can
// never pass for this run's.  Raises InputError when a file cannot be
// created.
void OPEN_WARNING_AND_ERROR_FILES(RunFiles& files, const std::filesystem::path& case_dir);

}  // namespace hs

// The files a run reads and writes, found where they really are, and the
// check that no output of the run overwrites one of its inputs or another of
// its outputs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "state/model_state.hpp"

namespace hs {

// Where the file `name` of the case in `case_dir` really is: joined to the
// case directory (an absolute name stands as it is), made absolute, every
// symbolic link followed (a link to a file that does not exist yet too, since
// writing through it creates that file) and "." and ".." taken out.
std::filesystem::path resolved_case_file(const std::filesystem::path& case_dir, const std::string& name);

// One restart output of the restart schedule: the day it is scheduled for
// (the day that names its file) and what put it there.
struct ScheduledRestart {
    enum class Origin { DATE, FREQUENCY, RESTART_FILE };
    Real day = 0.0;
    Integer entry = 1;  // the entry of the date or frequency lists
    Origin origin = Origin::DATE;
};

// Calls `each` for every restart output that the restart schedule makes from
// the start of the run to its end, in order, until `each` returns false.  At
// a fresh start the schedule begins at its first date (raised to the start
// day); on a continued run at RESTART_DATE_INDEX and RESTART_NEXT_JDAY as
// the restart file gave them, from JDAY.  The outputs are those of the
// schedule rule applied at every moment of the run, up to the end day and
// one largest timestep past it; a run whose steps pass a frequency's day and
// a new date within one step makes only the second.  The entries past the
// count of dates are never reached.
void for_each_scheduled_restart(const ModelState& s, const std::function<bool(const ScheduledRestart&)>& each);

// Refuses, with an InputError at the control-file line that names it, an
// output that would be written over an input of the run (hs_con.npt,
// graph.npt, or a file of the file-name cards), over a file that the run
// writes under a fixed name (hs.wrn, hs.err, culvert.wrn), or over another
// output, names being compared by the files they resolve to.  At a fresh
// start the restart files of the restart schedule are among the outputs; two
// restart outputs on one day, which would write one file, are refused at the
// second's date or frequency, and so is a restart day whose file name does
// not fit.  Runs after the last file-name card, with s.input_lines filled.
void CHECK_RUN_FILE_NAMES(const ModelState& s);

// On a continued run, once the restart file has given the restart schedule:
// the same check for the restart files that the schedule will write (nothing
// at a fresh start, whose restart files the check above covered).
void CHECK_CONTINUED_RESTART_NAMES(const ModelState& s);

}  // namespace hs

// Run output and the end of the run.
//
// The driver calls, in this order:
//   set-up:     READ_RESTART_FILE (restart only, right after the initial-
//               condition flags), WARN_SHORT_RESTART_FILE (once hs.wrn is
//               open), RESTORE_CARRIED_STATE and OPEN_OUTPUT_FILES (the last
//               stretches of set-up);
//   every step: OUTPUT_PASS, after step completion;
//   the end:    END_OF_RUN.
// The single writers below serve the pass and the tests.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "core/clock_tolerance.hpp"
#include "driver/model.hpp"

namespace hs {

// The one schedule rule of every output kind: due when `jday` has reached the
// next output day or the next date of the list; on a new date the index
// advances and the schedule restarts from that date; then the next day
// advances by the frequency in force, to the first output day after `jday`:
// the output written now stands for every output day the step has passed,
// so that no later step writes an output of an earlier day under its own.
// `date` and `frequency` are the kind's lists (entry n at date(n)); `nmax`
// their capacity.
template <class D, class Fq>
bool output_due(Real jday, const D& date, const Fq& frequency, Integer nmax, Integer& index, Real& next) {
    const bool next_date = index < nmax && jday >= date(index + 1);
    if (!(jday >= next || next_date)) return false;
    if (next_date) {
        ++index;
        next = date(index);
    }
    const Real interval = schedule_frequency(frequency(index));  // days
    next += interval;
    if (interval > 0.0 && next <= jday) next += std::floor((jday - next) / interval + 1.0) * interval;
    return true;
}

// The day the output that output_due() would make at `jday` is scheduled
// for: the next date of the list when `jday` has reached it, else the next
// output day.  Call it before output_due() moves the schedule on.
template <class D>
Real scheduled_output_day(Real jday, const D& date, Integer nmax, Integer index, Real next) {
    return index < nmax && jday >= date(index + 1) ? date(index + 1) : next;
}

// Set-up: opens every output file of the run (created with its header at a
// fresh start, reopened for appending after a restart, the column-table,
// time-series and withdrawal-output files cut back to the restart day).
void OPEN_OUTPUT_FILES(Model& model);

// The output pass after every completed step.  `update_screen` refreshes the
// run window of IWATERBODY (KT set); empty: no run window exists.
void OUTPUT_PASS(Model& model, const std::function<void()>& update_screen = {});

// The end of the run: statistics in each snapshot file, every file closed,
// hs.wrn kept only when a warning was written, hs.err deleted.
// `finish_screen` gives the run window of a waterbody its last message.
void END_OF_RUN(Model& model, const std::function<void(Integer, const std::string&)>& finish_screen = {});

// The run statistics at the end of a snapshot file, from the clock texts and
// processor times in the state.
void WRITE_RUN_STATISTICS(ModelState& s, OutputFile& f);

// Restart file: written on its schedule by the pass; read at set-up.  The
// file is named after the day its output was scheduled for (restart_file_name),
// so that the names follow from the schedule alone; without a day, after JDAY.
void WRITE_RESTART_FILE(Model& model, Real scheduled_day);
void WRITE_RESTART_FILE(Model& model);
void READ_RESTART_FILE(Model& model);
// After a restart from a file without the sediment and epiphyton records:
// one warning in hs.wrn that they start from zero.
void WARN_SHORT_RESTART_FILE(Model& model);
// At the end of set-up after a restart: puts back the step's work arrays
// that the restart file carried.
void RESTORE_CARRIED_STATE(Model& model);

// --- single writers (waterbody jw) ---
void WRITE_SNAPSHOT(ModelState& s, OutputFile& f, Integer jw);
void SNAPSHOT_SKIP_LIST(ModelState& s, Integer jw);
// The grid tables of the snapshot of IWATERBODY: surface rows and layer tables.
void OUTPUT(ModelState& s, OutputFile& f, Real jday, Integer& first_index, Integer list_count,
            Integer deepest_layer, Integer& skipped_count);
void WRITE_PRINTER_SETUP_LINE(const ModelState& s, OutputFile& f);

void WRITE_PROFILE_HEADER(ModelState& s, OutputFile& f, Integer jw);
void WRITE_PROFILE_RECORD(ModelState& s, OutputFile& f, Integer jw);
void WRITE_TABLE_HEADER(ModelState& s, OutputFile& f, Integer jw);
void WRITE_TABLE_RECORD(ModelState& s, OutputFile& f, Integer jw);
void WRITE_VECTOR_PLOT_HEADER(ModelState& s, OutputFile& f, Integer jw);
void WRITE_VECTOR_PLOT_RECORD(ModelState& s, OutputFile& f, Integer jw);
void WRITE_CONTOUR_HEADER(ModelState& s, OutputFile& f, Integer jw);
void WRITE_CONTOUR_RECORD(ModelState& s, OutputFile& f, Integer jw);
void WRITE_FLUX_OUTPUT(ModelState& s, OutputFile& f, Integer jw);

// Time series and withdrawal outputs (run-wide).
std::string time_series_file_name(const ModelState& s, Integer j);
void WRITE_TIME_SERIES_HEADER(ModelState& s, OutputFile& f, Integer j);
void WRITE_TIME_SERIES_RECORD(ModelState& s, OutputFile& f, Integer j);
void WRITE_WITHDRAWAL_OUTPUT_HEADERS(ModelState& s, std::array<OutputFile, 4>& f, Integer j);
// `dissolved_gas`(kind, structure, temperature, concentration): the oxygen
// below a spillway (kind 0) or gate (kind 1); empty: the layer's oxygen.
using DissolvedGas = std::function<void(Integer, Integer, Real, Real&)>;
void WRITE_WITHDRAWAL_OUTPUT_RECORDS(ModelState& s, std::array<OutputFile, 4>& f, Integer j,
                                     const DissolvedGas& dissolved_gas = {});

// The number of profile records a run from START_JDAY to END_JDAY produces.
Integer profile_record_total(const ModelState& s, Integer jw);

// The waterbody holding segment `i` (0 when none does).
Integer waterbody_of_segment(const ModelState& s, Integer i);

}  // namespace hs

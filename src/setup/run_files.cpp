/*
 * Numbers the per-location output units in one running sequence and creates the run's error and
 * warning files, leaving their streams open in the caller's RunFiles. The sequence advances
 * NEXT_FREE_UNIT in the state itself, so a later user of that counter continues after the last
 * unit given out here.
 */
#include "setup/run_files.hpp"

#include "core/errors.hpp"
#include "setup/setup_common.hpp"

namespace hs {

void HAND_OUT_OUTPUT_UNITS(ModelState& s) {
    auto& f = s.files;
    auto& next = s.run.NEXT_FREE_UNIT;
    // The bathymetry, profile, graph and per-waterbody output units end at
    // 40 + 10 per waterbody.
    if (next == 0) next = 40 + 10 * s.dims.NWATERBODIES;
    for (Integer j = 1; j <= s.run.NTIME_SERIES_SEGMENTS; ++j) {
        f.TIME_SERIES_UNIT(j) = next;
        next += 1;
    }
    // With 2 waterbodies, 3 time-series segments, 1 withdrawal segment and a zero counter, the
    // series get 60 to 62, the withdrawal 63 to 66, and NEXT_FREE_UNIT ends at 67.
    for (Integer j = 1; j <= s.run.NWITHDRAWAL_OUTPUT_SEGMENTS; ++j) {
        for (Integer k = 1; k <= 4; ++k) f.WITHDRAWAL_OUTPUT_UNIT(j, k) = next + k - 1;
        next += 4;
    }
}

namespace {

void create_empty(std::ofstream& stream, std::filesystem::path& path_out,
                  const std::filesystem::path& case_dir, const char* name) {
    path_out = case_dir / name;
    stream.open(path_out, std::ios::out | std::ios::trunc);
    if (!stream)
        throw InputError(setup::case_display_name(case_dir, name), 0, "", "",
                         "cannot create the file (is the case directory writable?)");
}

}  // namespace

void OPEN_WARNING_AND_ERROR_FILES(RunFiles& files, const std::filesystem::path& case_dir) {
    create_empty(files.error, files.error_path, case_dir, "hs.err");
    create_empty(files.warning, files.warning_path, case_dir, "hs.wrn");
}

}  // namespace hs

// Small helpers shared by the set-up routines: keyword tests, the search for
// the branch and waterbody that hold a segment or a branch, the checks that
// the branch and waterbody layout describes a grid at all, and the names that
// set-up messages give the files of a case.
#pragma once

#include "core/case_files.hpp"

#include <filesystem>
#include <string>

#include "control/model_state.hpp"
#include "core/types.hpp"

namespace hs::setup {

// Keyword texts compared whole and exactly.
inline constexpr const char* KEYWORD_ON = "      ON";
inline constexpr const char* KEYWORD_OFF = "     OFF";

// The control file, as set-up messages name it.
inline constexpr const char* CONTROL_FILE = "hs_con.npt";

// A switch is on only when it reads exactly "      ON".
inline bool is_on(const Keyword& k) { return k == KEYWORD_ON; }
// The four forcing switches are off only when they read exactly "     OFF".
inline bool is_off(const Keyword& k) { return k == KEYWORD_OFF; }

using hs::case_display_name;  // the name of a case file in messages

// The lowest branch whose fixed segment range BRANCH_UPSTREAM_SEGMENT ..
// BRANCH_DOWNSTREAM_SEGMENT holds segment `i`; 0 when none does.
Integer branch_holding_segment(const ModelState& s, Integer i);

// The lowest waterbody whose branch range WATERBODY_FIRST_BRANCH ..
// WATERBODY_LAST_BRANCH holds branch `jb`; 0 when none does.
Integer waterbody_holding_branch(const ModelState& s, Integer jb);

// Refuses a branch and waterbody layout that leaves the grid undefined: a
// branch whose segments (with its two boundary segments) do not lie inside
// 1 .. NSEGMENTS or run backwards, a waterbody whose branch range is empty or
// lies outside 1 .. NBRANCHES, a branch that belongs to no waterbody, and a
// grid of fewer than three layers.  Raises InputError naming the card and
// field.
void check_grid_layout(const ModelState& s);

}  // namespace hs::setup

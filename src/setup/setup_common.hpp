// Small helpers shared by the set-up routines: keyword tests, the search for
// the branch and waterbody that hold a segment or a branch, the checks that
// the branch and waterbody layout describes a grid at all, and the names that
// set-up messages give the files of a case.
#pragma once

#include "state/grid_lookup.hpp"
#include "core/case_files.hpp"
#include "core/keywords.hpp"

#include <filesystem>
#include <string>

#include "state/model_state.hpp"
#include "core/types.hpp"

namespace hs::setup {

using hs::KEYWORD_OFF;
using hs::KEYWORD_ON;

// The control file, as set-up messages name it.
inline constexpr const char* CONTROL_FILE = "hs_con.npt";

using hs::is_off;
using hs::is_on;

using hs::case_display_name;  // the name of a case file in messages

using hs::branch_holding_segment;
using hs::waterbody_holding_branch;

// Refuses a branch and waterbody layout that leaves the grid undefined: a
// branch whose segments (with its two boundary segments) do not lie inside
// 1 .. NSEGMENTS or run backwards, a waterbody whose branch range is empty or
// lies outside 1 .. NBRANCHES, a branch that belongs to no waterbody, and a
// grid of fewer than three layers.  Raises InputError naming the card and
// field.
void check_grid_layout(const ModelState& s);

}  // namespace hs::setup

// The whole model state: one aggregate, split by topic, passed by reference.
#pragma once

#include "state/dimensions.hpp"
#include "state/input_lines.hpp"
#include "state/run_scalars.hpp"
#include "state/state_branch.hpp"
#include "state/state_cells.hpp"
#include "state/state_constituents.hpp"
#include "state/state_files.hpp"
#include "state/state_outputs.hpp"
#include "state/state_parameters.hpp"
#include "state/state_releases.hpp"
#include "state/state_segment.hpp"
#include "state/state_structures.hpp"
#include "state/state_waterbody.hpp"
#include "state/state_waterbody_settings.hpp"

namespace hs {

struct ModelState {
    Dimensions dims;               // counts and constituent slots
    CellFields cell;               // layer x segment fields
    ConstituentFields conc;        // constituent, kinetic and derived cell arrays
    WaterbodySettings wbset;       // per-waterbody settings from the control file
    WaterbodyState wb;             // per-waterbody flags, run values and profiles
    BranchArrays branch;           // per-branch arrays
    SegmentArrays seg;             // per-segment arrays
    ConstituentParameters param;   // per-constituent and per-group parameters
    ReleaseArrays rel;             // withdrawals, tributaries, outlets, internal weirs
    StructureArrays struc;         // gates, spillways, pipes, pumps
    FilesAndSchedules files;       // file names, units, schedules, timestep lists
    OutputSettings out;            // output selections, graph settings, output work arrays
    RunScalars run;                // clock, current indices, run flags
    InputLines input_lines;        // where the case gave what is checked after reading
};

// Allocates every array of the state from the counts in state.dims, points the
// named views at their slots and planes, and zeroes the tributary and date
// lists.  Raises AllocationError naming the array that cannot be had.
void ALLOCATE_MODEL_STATE(ModelState& state);

// The bytes every owned array of the state takes for these counts, counted
// from the allocation itself without allocating anything.
double MODEL_STATE_BYTES(const Dimensions& d);

}  // namespace hs

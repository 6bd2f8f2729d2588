// The counts read from the dimension cards of the control file, the counts
// derived from them, the fixed counts and the constituent slot layout.
#pragma once

#include <array>
#include <string>

#include "core/types.hpp"

namespace hs {

struct Dimensions {
    // Title card: 10 lines from the file, line 11 the run stamp.
    std::array<Text<72>, 11> RUN_TITLE{};

    // Dimension card 1
    Integer NWATERBODIES = 0;
    Integer NBRANCHES = 0;
    Integer NSEGMENTS = 0;   // boundary segments included
    Integer NLAYERS = 0;     // boundary layers included
    // Dimension card 2
    Integer NTRIBUTARIES = 0;
    Integer NOUTLETS_MAX = 0;  // enlarged by the structure location set-up
    Integer NINTERNAL_WEIRS = 0;
    Integer NWITHDRAWALS = 0;
    Integer NGATES = 0;
    Integer NSPILLWAYS = 0;
    Integer NPIPES = 0;
    Integer NPUMPS = 0;
    // Dimension card 3
    Integer NGENERIC_CONSTITUENTS = 0;
    Integer NSUSPENDED_SOLIDS = 0;
    Integer NALGAE = 0;
    Integer NEPIPHYTON = 0;
    Integer NCBOD = 0;
    // Dimension card 4
    Integer NLIST_ENTRIES_MAX = 0;

    // Derived counts
    Integer NCONSTITUENTS = 0;
    Integer NTRIBUTARY_ENTRIES = 0;
    Integer NWITHDRAWAL_ENTRIES = 0;
    Integer NEPIPHYTON_EXTENT = 1;

    // Fixed counts
    static constexpr Integer NFLUXES = 73;
    static constexpr Integer NHYDRODYNAMIC_FIELDS = 15;
    static constexpr Integer NDERIVED_CONSTITUENTS = 23;
    static constexpr Integer NPIPE_SAVED_VALUES = 19;

    // Constituent slots (slot 1 is total dissolved solids or salinity).
    Integer GENERIC_LAST_INDEX = 0;
    Integer SUSPENDED_SOLIDS_FIRST_INDEX = 0;
    Integer SUSPENDED_SOLIDS_LAST_INDEX = 0;
    Integer PO4_INDEX = 0;
    Integer NH4_INDEX = 0;
    Integer NO3_INDEX = 0;
    Integer DSI_INDEX = 0;
    Integer PBSI_INDEX = 0;
    Integer FE_INDEX = 0;
    Integer LDOM_INDEX = 0;
    Integer RDOM_INDEX = 0;
    Integer LPOM_INDEX = 0;
    Integer RPOM_INDEX = 0;
    Integer CBOD_FIRST_INDEX = 0;
    Integer CBOD_LAST_INDEX = 0;
    Integer ALGAE_FIRST_INDEX = 0;
    Integer ALGAE_LAST_INDEX = 0;
    Integer DO_INDEX = 0;
    Integer TIC_INDEX = 0;
    Integer ALKALINITY_INDEX = 0;
};

// A generous estimate of the bytes the model state takes for these counts,
// dominated by the layer x segment fields.  Used to refuse, before anything
// is allocated, a grid that cannot fit in the machine's memory.
double estimated_state_bytes(const Dimensions& d);

// Lays out the constituent slots and computes the derived counts from the
// dimension cards.  The counts must be >= 0 (the reader refuses negatives).
void LAYOUT_CONSTITUENT_SLOTS(Dimensions& d);

}  // namespace hs

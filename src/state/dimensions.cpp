#include "state/dimensions.hpp"

#include <algorithm>

namespace hs {

void LAYOUT_CONSTITUENT_SLOTS(Dimensions& d) {
    d.GENERIC_LAST_INDEX = d.NGENERIC_CONSTITUENTS + 1;
    d.SUSPENDED_SOLIDS_FIRST_INDEX = d.GENERIC_LAST_INDEX + 1;
    d.SUSPENDED_SOLIDS_LAST_INDEX = d.SUSPENDED_SOLIDS_FIRST_INDEX + d.NSUSPENDED_SOLIDS - 1;
    d.PO4_INDEX = d.SUSPENDED_SOLIDS_LAST_INDEX + 1;
    d.NH4_INDEX = d.PO4_INDEX + 1;
    d.NO3_INDEX = d.NH4_INDEX + 1;
    d.DSI_INDEX = d.NO3_INDEX + 1;
    d.PBSI_INDEX = d.DSI_INDEX + 1;
    d.FE_INDEX = d.PBSI_INDEX + 1;
    d.LDOM_INDEX = d.FE_INDEX + 1;
    d.RDOM_INDEX = d.LDOM_INDEX + 1;
    d.LPOM_INDEX = d.RDOM_INDEX + 1;
    d.RPOM_INDEX = d.LPOM_INDEX + 1;
    d.CBOD_FIRST_INDEX = d.RPOM_INDEX + 1;
    d.CBOD_LAST_INDEX = d.CBOD_FIRST_INDEX + d.NCBOD - 1;
    d.ALGAE_FIRST_INDEX = d.CBOD_LAST_INDEX + 1;
    d.ALGAE_LAST_INDEX = d.ALGAE_FIRST_INDEX + d.NALGAE - 1;
    d.DO_INDEX = d.ALGAE_LAST_INDEX + 1;
    d.TIC_INDEX = d.DO_INDEX + 1;
    d.ALKALINITY_INDEX = d.TIC_INDEX + 1;
    d.NCONSTITUENTS = d.ALKALINITY_INDEX;

    const Integer structures = d.NGATES + d.NSPILLWAYS + d.NPIPES + d.NPUMPS;
    d.NTRIBUTARY_ENTRIES = d.NTRIBUTARIES + structures;
    d.NWITHDRAWAL_ENTRIES = d.NWITHDRAWALS + structures;
    d.NEPIPHYTON_EXTENT = std::max<Integer>(d.NEPIPHYTON, 1);
}

double estimated_state_bytes(const Dimensions& d) {
    const double layers = d.NLAYERS, segments = d.NSEGMENTS, branches = d.NBRANCHES;
    const double nc = d.NCONSTITUENTS, na = d.NALGAE, ne = d.NEPIPHYTON, nex = d.NEPIPHYTON_EXTENT;
    // Reals per cell: the layer x segment fields, the 15 hydrodynamic planes,
    // five constituent levels and sources, algal and epiphyton rates and
    // limits, CBOD rates, derived constituents and the flux rates and sums.
    const double reals_per_cell = 36 + Dimensions::NHYDRODYNAMIC_FIELDS + 5 * nc + 9 * na + 4 * ne +
                                  7 * nex + d.NCBOD + Dimensions::NDERIVED_CONSTITUENTS +
                                  2.0 * Dimensions::NFLUXES;
    // Print buffers of one grid table, one column table and the limitation tables.
    const double text_per_cell = 19 + 10 * (na + nex);
    const double cells = layers * segments;
    const double per_branch = layers * branches * 8 * (30 + 4 * nc);
    return 1.25 * (cells * (8 * reals_per_cell + text_per_cell) + per_branch) + 64.0 * 1024 * 1024;
}

}  // namespace hs

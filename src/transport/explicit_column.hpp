// The explicit update of one column (see explicit_update.cpp), for any field:
// what the column's cells share whatever field passes through them, and the
// update itself, so that one pass can carry several fields through a column.
#pragma once

#include "core/types.hpp"
#include "transport/columns.hpp"

namespace hs::transport {

struct ExplicitColumn {
    int kt, kb;                           // surface and bed layer of the column
    Real dlt;                             // s
    Real length;                          // m, segment length
    Real explicit_share;                  // 1 - theta of the vertical advection
    Real surface_area_old, surface_area;  // m^2, surface cell at the start and the end of the step
    Real bhrkt1, bhrkt1_upstream;         // m^2, surface faces on the right and the left
    Column<const Real> area;              // m^2, cell areas
    Column<const Real> bottom_width;      // m, widths of the cells' bottom faces
    Column<const Real> bhr, bhr_upstream; // m^2, right and left face areas
};

// N from the old level C, the face fluxes F (right) and Fu (left), the
// vertical fluxes V and the sources Q of the column, kinetics aside.
void explicit_column(const ExplicitColumn& g, Column<const Real> C, Column<const Real> F, Column<const Real> Fu,
                     Column<const Real> V, Column<const Real> Q, Column<Real> N);

}  // namespace hs::transport

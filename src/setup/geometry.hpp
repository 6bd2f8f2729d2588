// The grid geometry derived from the bathymetry, once per run.
//
// Layer K of segment I spans from LAYER_TOP_ELEVATION(K, I) down to
// LAYER_TOP_ELEVATION(K + 1, I); layer 1 and layer NLAYERS are boundary
// layers, and each branch has a boundary segment before its first segment
// (US - 1) and after its last (DS + 1).  On a level waterbody every segment
// has the same layer tops; on a sloped one the grid bottom follows each
// branch's slope from the waterbody's BOTTOM_ELEVATION at the boundary
// segment after BOTTOM_ELEVATION_BRANCH, through the links between branches.
// A layer's thickness normal to a sloped bottom is LAYER_THICKNESS; its
// vertical height is that times BRANCH_SLOPE_COSINE.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Layer-top elevations of every segment; the grid's layer-height extremes;
// the surface layer of each waterbody (KTWB) and segment, the water-surface
// deviations Z and ZMIN (fresh start only: a restart keeps its own), the
// bottom layer of every segment, and ELKT.  Refuses with InputError a branch
// that the sloped traversal cannot reach, a water surface below the grid
// bottom, a surface so low in the lowest layer that the waterbody's surface
// layer would be the boundary layer under the grid, and a segment whose
// widths never end.
void LAYER_ELEVATIONS_AND_SURFACE(ModelState& s);

// The first active segment of each branch, single-layer segments, the
// branches of the control file's tributaries and withdrawals and of the
// internal heads, the bottom layers and lengths of the boundary segments,
// the face bottom layers and centre distances, the segment-length extremes
// and the widths of layer 1 and of the layers below each bottom.  Refuses
// with InputError an internal-head segment, tributary or withdrawal that lies
// in no branch.
void ACTIVE_SEGMENTS_AND_BOUNDARY_CELLS(ModelState& s);

// Per branch: the widths of its two boundary segments (by elevation overlap
// where a head joins a waterbody with another layer grid), then its cell and
// face areas, surface-cell geometry, volumes and depths.
void BOUNDARY_WIDTHS_AND_CELL_AREAS(ModelState& s);

// The tables the step uses unchanged: the new-level surface values, the
// effective downstream-head segments, plan areas, the active-cell count,
// fetches, the snapshot's deepest layer, the volumetric heat capacity and
// the pressure-gradient factors.
void ONE_TIME_TABLES(ModelState& s);

// The whole grid geometry, in its order: the four stretches above.
void DERIVE_GRID_GEOMETRY(ModelState& s);

}  // namespace hs

// Initial conditions of every active cell and the two initial-profile files.
//
// Profile files (one vertical and one longitudinal file per waterbody, opened
// only when the waterbody needs it): the first line is a title; then blocks,
// each of two skipped lines followed by its values nine to a line in columns
// 9-80 (columns 1-8 are a free label), as many lines as the block's count of
// values needs; the rest of a block's last line is ignored.  The grid fixes a
// block's count: a vertical block holds one value per layer KT ..
// WATERBODY_DEEPEST_LAYER, a longitudinal block one value per layer KT .. KB
// of one segment.
//
//   vertical file      temperature (if its code is -1); then, when
//                      constituents are computed, each constituent slot with
//                      code -1, each epiphyton group with code -1, sediment
//                      with code -1
//   longitudinal file  temperature (code < -1): one block per active segment
//                      of every branch; each active constituent with code
//                      < -1 in the same way; per branch, per epiphyton group
//                      with code < -1, one block per segment; sediment
//                      (code < -1): one block per segment
#pragma once

#include <filesystem>
#include <functional>

#include "state/model_state.hpp"
#include "core/types.hpp"

namespace hs {

// Water density (kg/m^3) from temperature (deg C), dissolved solids or
// salinity (g/m^3) and inorganic suspended solids (g/m^3), for the waterbody
// in IWATERBODY.
using DensityFunction = std::function<Real(Real temperature, Real dissolved, Real suspended)>;

// Per waterbody: reads the profile files it needs (from the case directory)
// and, on a fresh start, sets the initial temperatures, concentrations,
// epiphyton and sediment of the active cells, the start values of the heat
// and mass sums, the ice cover and the vertical eddy viscosity; on every
// start the longitudinal dispersion.  Call it after the transport grid
// coefficients.  A missing profile file, a letter in a number field or a
// file that ends inside a block raises InputError.
void INITIAL_CONDITIONS(ModelState& s, const std::filesystem::path& case_dir);

// The summed inorganic suspended solids and the water density of every active
// cell (on a fresh start and on a restart alike), the density from
// `density` with IWATERBODY set to the cell's waterbody.
void INITIAL_DENSITIES(ModelState& s, const DensityFunction& density);

// The start-of-step copies: Z_OLD, U_OLD, VERTICAL_VELOCITY_OLD,
// VERTICAL_EDDY_VISCOSITY_OLD, SURFACE_LAYER_OF_SEGMENT_OLD,
// SURFACE_LAYER_WIDTH_OLD, SURFACE_LAYER_CENTRE_DISTANCE_OLD,
// SURFACE_LAYER_THICKNESS_RIGHT_FACE_OLD.
void PREVIOUS_STEP_COPIES(ModelState& s);

}  // namespace hs

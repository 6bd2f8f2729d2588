// The control file after its dimension cards, and the bathymetry files.
#pragma once

#include <filesystem>

#include "state/model_state.hpp"
#include "core/records.hpp"

namespace hs {

// Reads every card of hs_con.npt that follows the four dimension cards, in
// file order: time, grid, branch, waterbody, initial-condition and option
// cards; structure cards; output cards; constituent cards; kinetic
// coefficient cards; file-name cards.  The state must be allocated
// (ALLOCATE_MODEL_STATE) and `control` positioned after the dimension cards.
// The lists whose length a card gives (time-series and withdrawal-output
// locations and the withdrawal-output results) are allocated here, right after
// their counts are read.
//
// A file that does not fit the grid or the arrays it fills is refused with an
// InputError naming the file, line, card and field: a grid without a
// waterbody or with fewer than three layers, counts above their lists'
// capacities, segment, layer and branch numbers outside their ranges,
// overlapping branches or waterbodies, timestep controls that are missing or
// not positive, a kinetics interval below 1, a chlorophyll ratio of 0 or a
// reaeration equation outside its family while constituents are computed,
// and output file names equal to an input's, to another output's or to one
// of the run's fixed files (hs.wrn, hs.err, culvert.wrn).
// A keyword written almost right ("ON      ") is taken as written, and a word
// that is none of a field's keywords selects the field's default, each with a
// warning on standard error that says what the field is taken as.  A header
// record that reads like a data record, or a record labelled as another
// card's, warns that an earlier card's record count may be off, and an error
// at a later record repeats it.
//
// The caller closes the control file afterwards (by destroying `control`).
void READ_CONTROL_CARDS(RecordFile& control, ModelState& s);

// Reads the bathymetry file of every waterbody, in waterbody order: segment
// lengths, initial water-surface elevations, orientations, bottom friction,
// layer thicknesses and cell widths over the waterbody's segments, its
// boundary segments included.  File names are relative to `case_dir`.
// A missing file, a file that ends early, a field that is not a number, a
// negative width, a layer thickness that is not positive, a width in the
// bottom layer (which must stay closed), a width of 0 between two layers of
// one column that have width or, on a level waterbody, a water surface below
// the top of the lowest layer of water is refused with an InputError.
void READ_BATHYMETRY(ModelState& s, const std::filesystem::path& case_dir);

}  // namespace hs

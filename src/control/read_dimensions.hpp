// The title card and the four dimension cards at the head of hs_con.npt.
#pragma once

#include "state/dimensions.hpp"
#include "core/records.hpp"

namespace hs {

// Reads the title (3 header records, then 10 title lines from columns 9-80)
// and the four dimension cards, then lays out the constituent slots.  A count
// below zero is refused: it would make constituent slots overlap.
void READ_TITLE_AND_DIMENSIONS(RecordFile& control, Dimensions& d);

}  // namespace hs

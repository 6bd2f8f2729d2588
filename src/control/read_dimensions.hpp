// The title card and the four dimension cards at the head of hs_con.npt.
#pragma once

#include "state/dimensions.hpp"
#include "core/records.hpp"

namespace hs {

// The memory a run may take: the machine's physical memory, or the process's
// address-space limit when that is lower (0 when neither can be found).
double machine_memory_bytes();

// Reads the title (3 header records, then 10 title lines from columns 9-80)
// and the four dimension cards, then lays out the constituent slots.  A count
// below zero is refused: it would make constituent slots overlap.  Counts
// whose model state would not fit in `memory_bytes` are refused, naming the
// card, line and field of the count to blame (no check when 0).
void READ_TITLE_AND_DIMENSIONS(RecordFile& control, Dimensions& d,
                               double memory_bytes = machine_memory_bytes());

}  // namespace hs

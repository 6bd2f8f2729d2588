// Selective withdrawal: an outflow drawn from a stratified column leaves over
// a zone of layers around the outlet whose height grows with the flow and
// shrinks with the density stratification.  These entries turn one outflow
// into a flow per layer.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Outlet structure `structure` of branch IBRANCH at the downstream face of
// IDOWNSTREAM_SEGMENT (KT the waterbody's surface layer): spreads
// QSTR(structure, IBRANCH) over the zone, adds the layer flows into
// QOUT(., IBRANCH) and leaves them in STRUCTURE_LAYER_FLOW.
void OUTLET_LAYER_FLOWS(ModelState& s, Integer structure);

// Withdrawal entry `withdrawal` at segment ISEGMENT (KT its waterbody's
// surface layer): writes the layer flows into QSW(., withdrawal) and the zone
// into WITHDRAWAL_ZONE_TOP_LAYER / WITHDRAWAL_ZONE_BOTTOM_LAYER.
void WITHDRAWAL_LAYER_FLOWS(ModelState& s, Integer withdrawal);

}  // namespace hs

/*
 * Gives the cell fields an allocate that leaves the dimensions unread.
 */
#include "control/state_cells.hpp"

namespace hs {

void CellFields::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs

/*
 * Provides the allocate call of FilesAndSchedules, which reserves no storage.
 */
#include "control/state_files.hpp"

namespace hs {

void FilesAndSchedules::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs

// Releases of the hydraulic structures (pumps, pipes, spillways, gates),
// computed once per attempt right after the release lists are reset, and
// routed as extra outlets, withdrawals, tributaries or internal inflows.
#pragma once

namespace hs {

struct Model;

void STRUCTURE_RELEASES(Model& model);

}  // namespace hs

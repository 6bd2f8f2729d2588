/*
 * Reports bad indices and tracks the innermost allocation tally of each thread. A new tally
 * remembers the one before it and its destructor restores that one, so nested tallies must end in
 * reverse order.
 */
#include "core/array.hpp"

namespace hs::detail {

void index_out_of_range(const char* name, int dim, long index, long extent) {
    throw IndexError(std::string("index ") + std::to_string(index) + " of dimension " +
                     std::to_string(dim) + " of " + (name && *name ? name : "array") +
                     " is outside 1.." + std::to_string(extent));
}

}  // namespace hs::detail

namespace hs {

namespace {
thread_local AllocationTally* active_tally = nullptr;
}

AllocationTally::AllocationTally() : outer_(active_tally) { active_tally = this; }
AllocationTally::~AllocationTally() { active_tally = outer_; }
AllocationTally* AllocationTally::active() { return active_tally; }

}  // namespace hs

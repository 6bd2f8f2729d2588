// Pointing the named views of the model state at their planes and blocks.
#pragma once

#include <array>

#include "core/array.hpp"

namespace hs {

// Points v at the storage that src shows, under the view's own name, so that
// an index error names the view (for example "NH4") rather than its owner.
template <class T, int R>
void bind_view(View<T, R>& v, View<T, R> src, const char* name) {
    std::array<long, R> ext{};
    for (int d = 0; d < R; ++d) ext[d] = src.extent(d + 1);
    v.bind(src.data(), ext, name);
}

}  // namespace hs

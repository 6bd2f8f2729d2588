// The stencil code a temperature pass keeps per horizontal face for the
// constituent passes of its step.
#pragma once

#include <cstdint>

namespace hs::transport {

// Stencil code of a face: bit 0 set for flow direction 2; bits 1-2, 3-4 and
// 5-6 the segment offsets + 1 (from the face's left segment I) of the cells
// whose values stand as C1, C2 and C3.
inline std::uint8_t stencil_code(int direction, int o1, int o2, int o3) {
    return static_cast<std::uint8_t>((direction - 1) | ((o1 + 1) << 1) | ((o2 + 1) << 3) | ((o3 + 1) << 5));
}
inline int stencil_offset(std::uint8_t code, int n) { return ((code >> (2 * n - 1)) & 3) - 1; }

}  // namespace hs::transport

/*
 * Turns a zero-based storage offset into one-based subscripts, first index fastest: with extents 3
 * and 4, offset 7 gives "(2, 3)".
 */
#include "core/finite.hpp"

namespace hs::detail {

std::string element_name(const char* array, const int* extents, int rank, std::size_t offset) {
    std::string s = (array && *array) ? array : "array";
    s += '(';
    for (int d = 0; d < rank; ++d) {
        const std::size_t e = extents[d] > 0 ? static_cast<std::size_t>(extents[d]) : 1;
        s += std::to_string(offset % e + 1);
        offset /= e;
        if (d + 1 < rank) s += ", ";
    }
    s += ')';
    return s;
}

}  // namespace hs::detail

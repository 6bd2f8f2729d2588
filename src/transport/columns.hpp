// One segment's column of a layer x segment array: a pointer to its first
// layer, indexed by layer number (1-based).  Every layer x segment field of the
// state and of the transport has the same layout (layers contiguous, first
// stride 1), so the pass loops take one column per array and segment and
// index all of them with the same layer number; the address arithmetic of
// the loop is then one shared index instead of a strided offset per array.
// Indices are checked in the builds that check array indices.
#pragma once

#include "core/array.hpp"

namespace hs::transport {

template <class T>
class Column {
public:
    Column() = default;
    Column(T* first, int layers, const char* name) : p_(first), n_(layers), name_(name) {}

    // A column may always be read through a read-only column.
    operator Column<const T>() const { return Column<const T>(p_, n_, name_); }

    T& operator[](int k) const {
#ifdef HS_BOUNDS_CHECK
        if (k < 1 || k > n_) detail::index_out_of_range(name_, 1, k, n_);
#endif
        return p_[k - 1];
    }

private:
    T* p_ = nullptr;
    int n_ = 0;
    const char* name_ = "";
};

// Column of segment i of a layer x segment array or view.
template <class T>
Column<T> column(ArrayBase<T, 2>& a, int i) {
    return Column<T>(&a(1, i), a.extent(1), a.name());
}
template <class T>
Column<const T> column(const ArrayBase<T, 2>& a, int i) {
    return Column<const T>(&a(1, i), a.extent(1), a.name());
}

}  // namespace hs::transport

// Model-state arrays: 1-based in every dimension, first index fastest.
//
// Array<T, R> owns its elements; View<T, R> points at storage it does not own
// (a plane or a block of planes of an Array) and can be re-pointed at any time.
// Element access is bounds-checked when HS_BOUNDS_CHECK is defined (debug and
// sanitizer builds) and compiles to plain address arithmetic otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace hs {

// A failed allocation of a model array: the size cannot be represented or the
// memory cannot be had.  Names the array so the modeller can see which count
// in the control file is too large.
class AllocationError : public std::runtime_error {
public:
    explicit AllocationError(const std::string& what) : std::runtime_error(what) {}
};

// Thrown by a checked element access outside the extents.
class IndexError : public std::out_of_range {
public:
    explicit IndexError(const std::string& what) : std::out_of_range(what) {}
};

namespace detail {

[[noreturn]] void index_out_of_range(const char* name, int dim, long index, long extent);

template <int R>
struct Shape {
    std::array<int, R> extent{};   // extent of each dimension (>= 0)
    std::array<std::size_t, R> stride{};

    void set(const std::array<long, R>& ext) {
        std::size_t s = 1;
        for (int d = 0; d < R; ++d) {
            extent[d] = static_cast<int>(ext[d] < 0 ? 0 : ext[d]);
            stride[d] = s;
            s *= static_cast<std::size_t>(extent[d]);
        }
    }
    std::size_t size() const {
        std::size_t s = 1;
        for (int d = 0; d < R; ++d) s *= static_cast<std::size_t>(extent[d]);
        return s;
    }
};

}  // namespace detail

// While an AllocationTally is alive on a thread, Array::allocate on that
// thread allocates nothing: it adds the bytes the array would take to the
// tally and leaves the array empty.  This lets the memory the model state
// needs be known exactly, from the same allocation code, before any of it is
// asked for.
class AllocationTally {
public:
    AllocationTally();
    ~AllocationTally();
    AllocationTally(const AllocationTally&) = delete;
    AllocationTally& operator=(const AllocationTally&) = delete;

    double bytes() const { return bytes_; }
    void add(double bytes) { bytes_ += bytes; }

    // The tally active on this thread, or nullptr.
    static AllocationTally* active();

private:
    double bytes_ = 0.0;
    AllocationTally* outer_ = nullptr;
};

template <class T, int R>
class View;

// Common element access for owned arrays and views.
template <class T, int R>
class ArrayBase {
public:
    using value_type = T;
    static constexpr int rank = R;

    int extent(int dim) const { return shape_.extent[dim - 1]; }  // dim is 1-based
    std::size_t size() const { return shape_.size(); }
    bool empty() const { return size() == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size(); }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size(); }
    const char* name() const { return name_; }

    template <class... I>
    T& operator()(I... idx) {
        static_assert(sizeof...(I) == R, "wrong number of indices");
        return data_[offset({static_cast<long>(idx)...})];
    }
    template <class... I>
    const T& operator()(I... idx) const {
        static_assert(sizeof...(I) == R, "wrong number of indices");
        return data_[offset({static_cast<long>(idx)...})];
    }

    void fill(const T& v) {
        for (std::size_t n = 0; n < size(); ++n) data_[n] = v;
    }

    // Plane p of the last dimension, as a view of rank R-1.
    View<T, R - 1> plane(int p) {
        static_assert(R >= 2, "plane() needs rank 2 or more");
        check_last(p, p);
        View<T, R - 1> v;
        std::array<long, R - 1> ext;
        for (int d = 0; d < R - 1; ++d) ext[d] = shape_.extent[d];
        v.bind(data_ + shape_.stride[R - 1] * static_cast<std::size_t>(p - 1), ext, name_);
        return v;
    }

    // Planes first..last of the last dimension, as a view of the same rank;
    // last = first - 1 gives an empty block.
    View<T, R> planes(int first, int last) {
        check_last(first, last);
        View<T, R> v;
        std::array<long, R> ext;
        for (int d = 0; d < R - 1; ++d) ext[d] = shape_.extent[d];
        ext[R - 1] = last - first + 1;
        v.bind(data_ + shape_.stride[R - 1] * static_cast<std::size_t>(first - 1), ext, name_);
        return v;
    }

protected:
    // The first index runs fastest: its stride is always 1 (Shape::set), so
    // it is added without a multiplication.
    std::size_t offset(const std::array<long, R>& idx) const {
        std::size_t off = 0;
        for (int d = 0; d < R; ++d) {
#ifdef HS_BOUNDS_CHECK
            if (idx[d] < 1 || idx[d] > shape_.extent[d])
                detail::index_out_of_range(name_, d + 1, idx[d], shape_.extent[d]);
#endif
            off += d == 0 ? static_cast<std::size_t>(idx[d] - 1)
                          : static_cast<std::size_t>(idx[d] - 1) * shape_.stride[d];
        }
        return off;
    }
    void check_last(int first, int last) const {
        const int n = shape_.extent[R - 1];
        if (first < 1 || last > n || last < first - 1)
            detail::index_out_of_range(name_, R, first < 1 ? first : last, n);
    }

    T* data_ = nullptr;
    detail::Shape<R> shape_{};
    const char* name_ = "";
};

// An owned model array.  Allocated once; every element starts as T{} (0, 0.0,
// false, blanks).
template <class T, int R>
class Array : public ArrayBase<T, R> {
public:
    Array() = default;
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    Array(Array&&) = default;
    Array& operator=(Array&&) = default;

    // Extents below 0 are taken as 0.  The byte size is checked for overflow.
    template <class... E>
    void allocate(const char* name, E... extents) {
        static_assert(sizeof...(E) == R, "wrong number of extents");
        allocate_shape(name, std::array<long, R>{static_cast<long>(extents)...});
    }

    void allocate_shape(const char* name, const std::array<long, R>& ext) {
        this->name_ = name;
        if (AllocationTally* tally = AllocationTally::active()) {
            double n = sizeof(T);
            for (int d = 0; d < R; ++d) n *= ext[d] < 0 ? 0.0 : static_cast<double>(ext[d]);
            tally->add(n);
            release();
            return;
        }
        std::size_t n = 1;
        for (int d = 0; d < R; ++d) {
            const std::size_t e = ext[d] < 0 ? 0 : static_cast<std::size_t>(ext[d]);
            if (e > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
                (e != 0 && n > std::numeric_limits<std::size_t>::max() / sizeof(T) / e))
                throw AllocationError(std::string("cannot allocate ") + name +
                                      ": its size does not fit in memory");
            n *= e;
        }
        std::unique_ptr<T[]> store;
        try {
            store.reset(n == 0 ? nullptr : new T[n]());
        } catch (const std::bad_alloc&) {
            throw AllocationError(std::string("cannot allocate ") + name + ": " +
                                  std::to_string(n * sizeof(T)) + " bytes not available");
        }
        store_ = std::move(store);
        this->data_ = store_.get();
        this->shape_.set(ext);
    }

    void release() {
        store_.reset();
        this->data_ = nullptr;
        this->shape_.set(std::array<long, R>{});
    }

    View<T, R> view() {
        View<T, R> v;
        std::array<long, R> ext;
        for (int d = 0; d < R; ++d) ext[d] = this->shape_.extent[d];
        v.bind(this->data_, ext, this->name_);
        return v;
    }

private:
    std::unique_ptr<T[]> store_;
};

// A re-targetable reference to storage owned by an Array.
template <class T, int R>
class View : public ArrayBase<T, R> {
public:
    View() = default;
    void bind(T* data, const std::array<long, R>& ext, const char* name) {
        this->data_ = data;
        this->shape_.set(ext);
        this->name_ = name;
    }
    bool bound() const { return this->data_ != nullptr || this->size() == 0; }
};

template <class T> using Array1 = Array<T, 1>;
template <class T> using Array2 = Array<T, 2>;
template <class T> using Array3 = Array<T, 3>;
template <class T> using Array4 = Array<T, 4>;
template <class T> using View1 = View<T, 1>;
template <class T> using View2 = View<T, 2>;
template <class T> using View3 = View<T, 3>;

}  // namespace hs

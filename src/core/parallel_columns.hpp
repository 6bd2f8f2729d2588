// Loops over the columns (segments) of a branch on the threads of OpenMP.
//
// The per-cell work of the kinetics, the derived constituents and the
// constituent passes reads and writes only the column at hand, so the
// columns may run in any order on any thread: every thread count gives the
// same results, bit for bit.  A parallel region costs some microseconds;
// below PARALLEL_MINIMUM_CELLS active cells a loop stays on the calling
// thread (a small grid is not slowed), and so it does when OpenMP has one
// thread to give (OMP_NUM_THREADS=1) or the caller already runs on a team.
#pragma once

#include <omp.h>

#include "core/types.hpp"

namespace hs {

inline constexpr long PARALLEL_MINIMUM_CELLS = 4000;

// Columns go to the threads in turn, this many at a time: the columns of a
// branch differ in depth along it, and short runs of them keep the threads'
// shares even.
inline constexpr int PARALLEL_COLUMN_CHUNK = 8;

// Whether a loop over `cells` active cells runs on several threads.
inline bool columns_in_parallel(long cells) {
    return cells >= PARALLEL_MINIMUM_CELLS && omp_get_max_threads() > 1 && !omp_in_parallel();
}

// The active cells of columns first .. last below surface layer kt, with
// kb(i) the bottom layer of column i.
template <class BottomLayer>
long active_cells_of_columns(const BottomLayer& kb, Integer kt, Integer first, Integer last) {
    long n = 0;
    for (Integer i = first; i <= last; ++i)
        if (kb(i) >= kt) n += kb(i) - kt + 1;
    return n;
}

// column(i) for i = first .. last, on the threads when `parallel`.  The body
// must not throw (an exception cannot leave a parallel region).
template <class Body>
void for_each_column(Integer first, Integer last, bool parallel, Body&& column) {
    if (parallel) {
#pragma omp parallel for schedule(static, PARALLEL_COLUMN_CHUNK)
        for (Integer i = first; i <= last; ++i) column(i);
    } else {
        for (Integer i = first; i <= last; ++i) column(i);
    }
}

// The number of the calling thread in its team (0 outside a parallel
// region), for per-thread scratch.
inline int thread_number() { return omp_get_thread_num(); }
inline int thread_limit() { return omp_get_max_threads(); }

}  // namespace hs

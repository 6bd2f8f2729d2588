// The output files a run keeps open: per waterbody the snapshot, profile,
// column-table, vector-plot, contour and kinetic-flux files, and the run-wide
// time-series and withdrawal-output files.
#pragma once

#include <fstream>
#include <vector>

#include "core/types.hpp"

namespace hs {

struct OutputFiles {
    std::vector<std::ofstream> snapshot;  // waterbody jw at jw - 1; not open when its snapshot is off

    // The snapshot file of waterbody `jw` (1-based), or nullptr when none is open.
    std::ofstream* snapshot_file(Integer jw) {
        if (jw < 1 || static_cast<std::size_t>(jw) > snapshot.size()) return nullptr;
        std::ofstream& f = snapshot[static_cast<std::size_t>(jw - 1)];
        return f.is_open() ? &f : nullptr;
    }
};

}  // namespace hs

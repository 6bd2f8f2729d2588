// What the whole-model benchmarks share: a case set up as the driver sets it
// up (with its warning and error files open, as a run has them), and the
// count of active cells the per-cell figures are taken over.
#pragma once

#include <filesystem>
#include <memory>

#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"

namespace hs::bench {

inline std::unique_ptr<hs::Model> set_up(const std::filesystem::path& dir) {
    auto m = std::make_unique<hs::Model>(dir);
    m->set_up_only = true;
    hs::HYDROSTRAT(*m);
    m->run_files.warning.open(dir / "hs.wrn", std::ios::app);
    m->run_files.error.open(dir / "hs.err", std::ios::app);
    return m;
}

inline long active_cells(const hs::ModelState& s) {
    long n = 0;
    for (int jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        for (int jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb)
            for (int i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i)
                n += s.seg.BOTTOM_LAYER(i) - s.wb.KTWB(jw) + 1;
    return n;
}

}  // namespace hs::bench

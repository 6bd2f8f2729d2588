// Test and benchmark support: the bundled example reservoir on a grid some
// times as long: each of its 24 computational segments repeated (forty
// times: 960 segments of 1200 m in one branch, about 15,000 active cells),
// the bed rising upstream in the same steps, the same inflow, outlet,
// meteorology and water quality.  The shade, wind-sheltering and sediment
// oxygen demand follow the repeated segments.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_text.hpp"

namespace hs::testing {

namespace wide_detail {


// Replaces the data record that follows the caption of the card `label`.
inline void set_record(std::vector<std::string>& lines, const std::string& label, const std::string& record) {
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        if (lines[k].rfind(label, 0) == 0 && lines[k + 1].rfind(label, 0) == 0) {
            lines[k + 1] = record;
            return;
        }
    throw std::runtime_error("wide reservoir: no card " + label);
}

// The 8-column fields of the value blocks of a bathymetry file, in order,
// each block's fields as text.
inline std::vector<std::vector<std::string>> value_blocks(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> blocks;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].rfind("ten values per record", 0) == 0) {
            blocks.emplace_back();
            continue;
        }
        if (blocks.empty() || (k + 1 < lines.size() && lines[k + 1].rfind("ten values per record", 0) == 0)) continue;
        for (std::size_t c = 0; c + 8 <= lines[k].size(); c += 8) blocks.back().push_back(lines[k].substr(c, 8));
    }
    return blocks;
}

}  // namespace wide_detail

// Rewrites the reservoir's files in `dir` (copied there beforehand) for the
// grid with each segment repeated `repeat` times.
inline void make_wide_reservoir(const std::filesystem::path& dir, int repeat) {
    using namespace wide_detail;
    constexpr int OLD_SEGMENTS = 26, LAYERS = 32;
    const int F = repeat;
    const int SEGMENTS = 2 + 24 * F;
    // The reservoir's segment that new segment j repeats.
    const auto original = [&](int j) { return j == 1 ? 1 : j == SEGMENTS ? OLD_SEGMENTS : 2 + (j - 2) / F; };

    const auto per_segment = [&](const std::vector<std::string>& v) {
        std::vector<std::string> out;
        for (int j = 1; j <= SEGMENTS; ++j) out.push_back(v.at(static_cast<std::size_t>(original(j) - 1)));
        return out;
    };

    auto con = read_lines(dir / "hs_con.npt");
    set_record(con, "GRID    ", "GRID           1       1" + field(std::to_string(SEGMENTS)) + field(std::to_string(LAYERS)));
    set_record(con, "BRANCH  ", "BRANCH         2" + field(std::to_string(SEGMENTS - 1)) +
                                    "       0       0       0       0       2   0.000");
    // The sediment oxygen demand, one value per segment in lists of nine.
    for (std::size_t k = 0; k < con.size(); ++k) {
        if (con[k].rfind("S DEMAND", 0) != 0) continue;
        std::size_t end = k + 1;
        std::vector<std::string> v;
        for (; end < con.size() && con[end].rfind("S DEMAND", 0) == 0; ++end)
            for (std::size_t c = 8; c + 8 <= con[end].size(); c += 8) v.push_back(con[end].substr(c, 8));
        if (v.size() != OLD_SEGMENTS) throw std::runtime_error("wide reservoir: unexpected sediment oxygen demand");
        std::vector<std::string> records;
        const std::vector<std::string> nv = per_segment(v);
        for (std::size_t i = 0; i < nv.size(); i += 9) {
            std::string l = "S DEMAND";
            for (std::size_t n = i; n < nv.size() && n < i + 9; ++n) l += nv[n];
            records.push_back(l);
        }
        con.erase(con.begin() + static_cast<long>(k + 1), con.begin() + static_cast<long>(end));
        con.insert(con.begin() + static_cast<long>(k + 1), records.begin(), records.end());
        break;
    }
    write_lines(dir / "hs_con.npt", con);

    const auto old_bth = read_lines(dir / "bth_wb1.npt");
    const auto blocks = value_blocks(old_bth);
    if (blocks.size() != 5 + OLD_SEGMENTS) throw std::runtime_error("wide reservoir: unexpected bathymetry");
    std::vector<std::string> b{"Bathymetry of a long reservoir: " + std::to_string(SEGMENTS) + " segments of 1200 m"};
    add_value_block(b, "Segment lengths (m)", per_segment(blocks[0]));
    add_value_block(b, "Initial water-surface elevations (m)", per_segment(blocks[1]));
    add_value_block(b, "Segment orientations (rad)", per_segment(blocks[2]));
    add_value_block(b, "Bottom friction (Manning's n)", per_segment(blocks[3]));
    add_value_block(b, "Layer thicknesses (m)", blocks[4]);
    for (int j = 1; j <= SEGMENTS; ++j)
        add_value_block(b, "Cell widths of segment " + std::to_string(j) + " (m), layers 1-32",
                        blocks[static_cast<std::size_t>(5 + original(j) - 1)]);
    write_lines(dir / "bth_wb1.npt", b);

    // Shade: one record per segment after three header lines.
    const auto old_shd = read_lines(dir / "shd.npt");
    std::vector<std::string> shd(old_shd.begin(), old_shd.begin() + 3);
    for (int j = 1; j <= SEGMENTS; ++j) {
        const std::string& rec = old_shd.at(static_cast<std::size_t>(2 + original(j)));
        std::string label = "SEG" + std::to_string(j);
        label.resize(8, ' ');
        shd.push_back(label + rec.substr(8));
    }
    write_lines(dir / "shd.npt", shd);

    // Wind sheltering: per date the day in the label columns, then nine
    // values a record.
    const auto old_wsc = read_lines(dir / "wsc.npt");
    std::vector<std::string> wsc(old_wsc.begin(), old_wsc.begin() + 3);
    const std::size_t records = (OLD_SEGMENTS + 8) / 9;
    for (std::size_t d = 3; d + records <= old_wsc.size(); d += records) {
        std::vector<std::string> v;
        for (std::size_t r = 0; r < records; ++r)
            for (std::size_t c = 8; c + 8 <= old_wsc[d + r].size(); c += 8) v.push_back(old_wsc[d + r].substr(c, 8));
        const std::string day = old_wsc[d].substr(0, 8);
        std::vector<std::string> nv = per_segment(v);
        for (std::size_t i = 0; i < nv.size(); i += 9) {
            std::string l = i == 0 ? day : std::string(8, ' ');
            for (std::size_t k = i; k < nv.size() && k < i + 9; ++k) l += nv[k];
            wsc.push_back(l);
        }
    }
    write_lines(dir / "wsc.npt", wsc);
}

}  // namespace hs::testing

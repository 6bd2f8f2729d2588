// Test support: whole files of a case as text, and one field of a card of
// its control file set in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "case_text.hpp"

namespace hs::testing {

// A real in an 8-column field with d decimals.
inline std::string f8(double v, int d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%8.*f", d, v);
    return buf;
}

inline std::string text_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream t;
    t << in.rdbuf();
    return t.str();
}

// Field n of the data record of the control-file card labelled `label` (the
// second line with that label), right-justified; n = 0 sets the file name.
inline void set_card(const std::filesystem::path& dir, const std::string& label, int n, const std::string& value) {
    auto lines = read_lines(dir / "hs_con.npt");
    std::string key = label;
    key.resize(8, ' ');
    int seen = 0;
    for (auto& l : lines) {
        if (l.substr(0, 8) != key || ++seen != 2) continue;
        if (n == 0) {
            l = key + value;
        } else {
            if (l.size() < static_cast<std::size_t>(8 * n + 8)) l.resize(static_cast<std::size_t>(8 * n + 8), ' ');
            l.replace(static_cast<std::size_t>(8 * n), 8, field(value));
        }
        write_lines(dir / "hs_con.npt", lines);
        return;
    }
    FAIL() << "no card " << label;
}

}  // namespace hs::testing

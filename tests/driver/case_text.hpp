// Test and benchmark support: the text of the fixed-column input files of a
// case, read and written line by line, and the 8-column fields they hold.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hs::testing {

inline std::vector<std::string> read_lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

inline void write_lines(const std::filesystem::path& p, const std::vector<std::string>& v) {
    std::ofstream out(p, std::ios::trunc);
    for (const auto& l : v) out << l << "\n";
}

// A text right-justified in an 8-column field (a longer one as it is).
inline std::string field(const std::string& t) { return t.size() >= 8 ? t : std::string(8 - t.size(), ' ') + t; }

// A real in an 8-column field with at most d decimals, fewer where the
// value needs the columns (a whole number keeps its decimal point).
inline std::string real(double v, int d) {
    char buf[64];
    for (; d >= 0; --d) {
        std::snprintf(buf, sizeof buf, d > 0 ? "%.*f" : "%.*f.", d, v);
        if (std::string(buf).size() <= 8) break;
    }
    return field(buf);
}

// A titled block of a bathymetry file: the title, the line that says how
// the values are laid out, and the 8-column fields, ten to a record.
inline void add_value_block(std::vector<std::string>& lines, const std::string& title,
                            const std::vector<std::string>& fields) {
    lines.push_back(title);
    lines.push_back("ten values per record, 8 columns each");
    for (std::size_t i = 0; i < fields.size(); i += 10) {
        std::string l;
        for (std::size_t k = i; k < fields.size() && k < i + 10; ++k) l += fields[k];
        lines.push_back(l);
    }
}

}  // namespace hs::testing

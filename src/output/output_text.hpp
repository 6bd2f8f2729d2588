// Small pieces the output writers build their lines from.  Every number goes
// through the one number formatter; these only name its layouts briefly.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_format.hpp"
#include "core/types.hpp"
#include "output/output_files.hpp"

namespace hs::out_text {

inline std::string sp(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }
inline std::string I(long long v, int w) { return format_integer(v, w); }
inline std::string I0(long long v) { return format_integer_min(v); }
// A fixed field of an output file: a value too wide for it is written in the
// exponent form of the same width rather than as asterisks, so that the
// number is kept and the columns after it stay where they are.
inline std::string F(double x, int w, int d) { return format_fixed(x, w, d, FixedOverflow::exponent); }
inline std::string F0(double x, int d) { return format_fixed_min(x, d); }
inline std::string E(double x, int w, int d) { return format_exponent(x, w, d); }
inline std::string G(double x, int w, int d) { return format_general(x, w, d); }
inline std::string A(std::string_view s, int w) { return format_text(s, w); }

// The integer part of a value (truncated toward zero) and its fraction.
inline long long whole(double x) { return static_cast<long long>(std::trunc(x)); }
inline double fraction(double x) { return x - std::trunc(x); }

// Text left-adjusted in w columns: its first w characters, blank-padded.
inline std::string left(std::string_view s, int w) {
    std::string t(s.substr(0, std::min<std::size_t>(s.size(), static_cast<std::size_t>(w))));
    t.resize(static_cast<std::size_t>(w), ' ');
    return t;
}
// Text without its leading blanks (a right-justified keyword as a word).
inline std::string_view trim_left(std::string_view s) {
    const auto p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string_view() : s.substr(p);
}
inline std::string_view trim_right(std::string_view s) {
    const auto p = s.find_last_not_of(' ');
    return p == std::string_view::npos ? std::string_view() : s.substr(0, p + 1);
}

// A list of items written `per_line` to a line: the first line begins with
// `first`, every further line with `more`.  No item: the first line alone.
inline void list_lines(OutputFile& f, const std::string& first, const std::string& more,
                       const std::vector<std::string>& items, int per_line) {
    std::string line = first;
    int on_line = 0;
    for (const std::string& it : items) {
        if (on_line == per_line) {
            f.line(line);
            line = more;
            on_line = 0;
        }
        line += it;
        ++on_line;
    }
    f.line(line);
}

}  // namespace hs::out_text

#include "core/number_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace hs {

namespace {

// |x| = 0.d1 d2 d3 ... x 10^exp10 with d1 /= 0; no digits for zero.  Digits
// past the end of `digits` are zeros.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exp10 = 0;

    bool zero() const { return digits.empty(); }
    // Digit at 0-based position p counted from d1; zeros outside the string.
    char at(int p) const {
        return p >= 0 && p < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(p)] : '0';
    }
};

// The exact decimal expansion of a finite double.  A double m x 2^e (m odd)
// has exactly max(0, -e) decimals, so the fixed conversion with that many
// decimals is exact and no rounding has happened before ours.
Decimal exact_decimal(double x) {
    Decimal v;
    v.negative = std::signbit(x);
    const double a = std::fabs(x);
    if (a == 0.0) return v;
    int e2 = 0;
    const double f = std::frexp(a, &e2);
    auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    int e = e2 - 53;
    while ((m & 1u) == 0) {
        m >>= 1;
        ++e;
    }
    const int decimals = e < 0 ? -e : 0;
    // At most 309 integer digits or 1074 decimals (the smallest denormal).
    char buf[1500];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, decimals);
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t point = s.find('.');
    std::string all;
    int integer_digits = 0;
    if (point == std::string_view::npos) {
        all.assign(s);
        integer_digits = static_cast<int>(s.size());
    } else {
        all.assign(s.substr(0, point));
        all.append(s.substr(point + 1));
        integer_digits = static_cast<int>(point);
    }
    const std::size_t z = all.find_first_not_of('0');
    const std::size_t last = all.find_last_not_of('0');
    v.digits = all.substr(z, last - z + 1);
    v.exp10 = integer_digits - static_cast<int>(z);
    return v;
}

// Keeps the first `keep` digits, rounding half away from zero: the digits are
// exact, so the next digit alone decides (5 or more rounds up, ties included).
void round_to(Decimal& v, int keep) {
    if (v.zero() || keep >= static_cast<int>(v.digits.size())) return;
    if (keep < 0) {
        v.digits.clear();
        return;
    }
    const bool up = v.digits[static_cast<std::size_t>(keep)] >= '5';
    v.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && v.digits[static_cast<std::size_t>(i)] == '9') {
            v.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            v.digits.insert(v.digits.begin(), '1');
            ++v.exp10;
        } else {
            ++v.digits[static_cast<std::size_t>(i)];
        }
    }
    const std::size_t last = v.digits.find_last_not_of('0');
    v.digits.resize(last == std::string::npos ? 0 : last + 1);
}

std::string right_aligned(std::string s, int w) {
    if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}

// `full` in w columns; when it does not fit, `shorter` (the form without the
// optional leading zero, if any); else asterisks.  w <= 0: `full` as it is.
std::string fit(const std::string& full, const std::string& shorter, int w) {
    if (w <= 0) return full;
    if (static_cast<int>(full.size()) <= w) return right_aligned(full, w);
    if (!shorter.empty() && static_cast<int>(shorter.size()) <= w) return right_aligned(shorter, w);
    return asterisks(w);
}

std::string non_finite(double x, int w) {
    if (std::isnan(x)) return fit("NaN", "", w);
    return x < 0 ? fit("-Infinity", "-Inf", w) : fit("Infinity", "Inf", w);
}

// E+ee, or +eee without the letter when the exponent needs three digits.
std::string exponent_text(int e) {
    const char sign = e < 0 ? '-' : '+';
    const int a = std::abs(e);
    char buf[8];
    if (a <= 99) {
        buf[0] = 'E';
        buf[1] = sign;
        buf[2] = static_cast<char>('0' + a / 10);
        buf[3] = static_cast<char>('0' + a % 10);
        return std::string(buf, 4);
    }
    buf[0] = sign;
    buf[1] = static_cast<char>('0' + a / 100);
    buf[2] = static_cast<char>('0' + a / 10 % 10);
    buf[3] = static_cast<char>('0' + a % 10);
    return std::string(buf, 4);
}

bool all_asterisks(const std::string& s) {
    return !s.empty() && s.find_first_not_of('*') == std::string::npos;
}

}  // namespace

std::string asterisks(int w) { return std::string(w > 0 ? static_cast<std::size_t>(w) : 0u, '*'); }

std::string format_integer(long long v, int w) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return fit(std::string(buf, r.ptr), "", w);
}

std::string format_integer_min(long long v) { return format_integer(v, 0); }

std::string format_fixed(double x, int w, int d) {
    if (!std::isfinite(x)) return non_finite(x, w);
    if (d < 0) return asterisks(w > 0 ? w : 1);
    Decimal v = exact_decimal(x);
    round_to(v, v.exp10 + d);
    std::string integer_part;
    if (v.zero() || v.exp10 <= 0) {
        integer_part = "0";
    } else {
        for (int p = 0; p < v.exp10; ++p) integer_part += v.at(p);
    }
    std::string fraction;
    fraction.reserve(static_cast<std::size_t>(d));
    for (int j = 0; j < d; ++j) fraction += v.zero() ? '0' : v.at(v.exp10 + j);
    const std::string sign = v.negative ? "-" : "";
    const std::string full = sign + integer_part + "." + fraction;
    const std::string shorter = integer_part == "0" && d > 0 ? sign + "." + fraction : "";
    return fit(full, shorter, w);
}

std::string format_fixed_min(double x, int d) { return format_fixed(x, 0, d); }

std::string format_fixed(double x, int w, int d, FixedOverflow overflow) {
    std::string s = format_fixed(x, w, d);
    if (overflow == FixedOverflow::asterisks || w <= 0 || d < 0 || !std::isfinite(x) || s != asterisks(w)) return s;
    // The most digits that fit with the leading "0." ("0.dE+ee": 6 columns
    // besides the digits); a negative value gives the zero up for its sign
    // ("-.dE+ee"), and so does a positive one in a field too narrow for it.
    std::string fallback;
    for (int digits = w - 5; digits >= 1; --digits) {
        std::string e = format_exponent(x, w, digits);
        if (e == asterisks(w)) continue;
        if (x < 0.0 || e.find("0.") != std::string::npos) return e;
        if (fallback.empty()) fallback = e;
    }
    return fallback.empty() ? s : fallback;
}

std::string format_exponent(double x, int w, int d) {
    if (!std::isfinite(x)) return non_finite(x, w);
    if (d < 1) return asterisks(w > 0 ? w : 1);
    Decimal v = exact_decimal(x);
    round_to(v, d);
    std::string mantissa;
    for (int j = 0; j < d; ++j) mantissa += v.at(j);
    const std::string sign = v.negative ? "-" : "";
    const std::string e = exponent_text(v.zero() ? 0 : v.exp10);
    return fit(sign + "0." + mantissa + e, sign + "." + mantissa + e, w);
}

std::string format_scientific(double x, int w, int d) {
    if (!std::isfinite(x)) return non_finite(x, w);
    if (d < 0) return asterisks(w > 0 ? w : 1);
    Decimal v = exact_decimal(x);
    round_to(v, d + 1);
    std::string mantissa(1, v.at(0));
    mantissa += '.';
    for (int j = 1; j <= d; ++j) mantissa += v.at(j);
    const std::string sign = v.negative ? "-" : "";
    return fit(sign + mantissa + exponent_text(v.zero() ? 0 : v.exp10 - 1), "", w);
}

std::string format_general(double x, int w, int d) {
    if (!std::isfinite(x)) return non_finite(x, w);
    if (d < 1) return asterisks(w > 0 ? w : 1);
    // The fixed form in w - 4 columns and 4 blanks; asterisks across all w
    // columns when it does not fit.
    auto fixed_form = [&](int decimals) {
        if (w <= 0) return format_fixed(x, 0, decimals);
        if (w <= 4) return asterisks(w);
        std::string f = format_fixed(x, w - 4, decimals);
        return all_asterisks(f) ? asterisks(w) : f + "    ";
    };
    if (x == 0.0) return fixed_form(d - 1);
    Decimal r = exact_decimal(x);
    round_to(r, d);
    const int s = r.exp10;  // digits before the point of the rounded value
    if (s >= 0 && s <= d) return fixed_form(d - s);
    return format_exponent(x, w, d);
}

std::string format_text(std::string_view s, int w) {
    if (w <= 0) return std::string(s);
    if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, static_cast<std::size_t>(w)));
    return right_aligned(std::string(s), w);
}

// ---------------------------------------------------------------------------

std::optional<FormatSpec> parse_format_spec(std::string_view text, std::string* why) {
    auto fail = [why](const std::string& message) -> std::optional<FormatSpec> {
        if (why) *why = message;
        return std::nullopt;
    };
    std::string s;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        s += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (s.empty()) return fail("the format is blank");
    if (s.front() == '(') {
        if (s.back() != ')') return fail("the format has no closing parenthesis");
        s = s.substr(1, s.size() - 2);
    } else if (s.back() == ')') {
        return fail("the format has no opening parenthesis");
    }
    if (s.empty()) return fail("the format holds no field");

    std::size_t p = 0;
    // Digits at p, if any; values above 9999 are kept as 10000 (too large anyway).
    auto number = [&](int& out) {
        if (p >= s.size() || s[p] < '0' || s[p] > '9') return false;
        long v = 0;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            v = std::min(10000L, v * 10 + (s[p] - '0'));
            ++p;
        }
        out = static_cast<int>(v);
        return true;
    };

    FormatSpec spec;
    bool have_data = false;
    for (;;) {
        if (p >= s.size()) return fail("a comma is not followed by a field");
        int count = 1;
        const bool counted = number(count);
        if (counted && count < 1) return fail("a repeat count is 0");
        if (p >= s.size()) return fail("a number is not followed by an edit descriptor");
        const char c = s[p];
        if (c == 'X') {
            ++p;
            if (!have_data) spec.blanks_before = std::min(99, spec.blanks_before + count);
        } else if (c == 'I' || c == 'F' || c == 'E' || c == 'G' || c == 'A') {
            if (have_data) return fail("the format holds more than one value field");
            have_data = true;
            spec.repeat = count;
            ++p;
            std::string name(1, c);
            if (c == 'E' && p < s.size() && s[p] == 'S') {
                name = "ES";
                ++p;
            }
            spec.kind = c == 'I' ? FormatKind::I
                      : c == 'F' ? FormatKind::F
                      : c == 'G' ? FormatKind::G
                      : c == 'A' ? FormatKind::A
                      : name == "ES" ? FormatKind::ES : FormatKind::E;
            if (spec.kind == FormatKind::A) {
                spec.w = 0;
                if (number(spec.w) && spec.w < 1) return fail("A0 has no width");
            } else {
                if (!number(spec.w)) return fail(name + " needs a width");
                if (spec.kind == FormatKind::I) {
                    if (p < s.size() && s[p] == '.') return fail("Iw.m (minimum digits) is not supported");
                } else {
                    if (p >= s.size() || s[p] != '.') return fail(name + " needs a width and decimals (" + name + "w.d)");
                    ++p;
                    if (!number(spec.d)) return fail(name + " needs a number of decimals after the point");
                }
            }
            if (spec.w > 99) return fail("the field width is above 99");
            if (spec.d > 60) return fail("the number of decimals is above 60");
            const bool needs_width = spec.kind == FormatKind::E || spec.kind == FormatKind::ES || spec.kind == FormatKind::G;
            if (needs_width && spec.w < 1) return fail(name + " needs a width of at least 1");
            if ((spec.kind == FormatKind::E || spec.kind == FormatKind::G) && spec.d < 1)
                return fail(name + " needs at least one digit after the point");
        } else {
            return fail(std::string("edit descriptor '") + c + "' is not supported");
        }
        if (p == s.size()) break;
        if (s[p] != ',') return fail(std::string("unexpected '") + s[p] + "' in the format");
        ++p;
    }
    if (!have_data) return fail("the format holds no value field (I, F, E, ES, G or A)");
    return spec;
}

std::string format_value(double x, const FormatSpec& spec) {
    std::string out(static_cast<std::size_t>(spec.blanks_before), ' ');
    switch (spec.kind) {
        case FormatKind::I:
            if (!std::isfinite(x)) {
                out += non_finite(x, spec.w);
            } else {
                const double r = std::round(x);  // half away from zero
                out += std::fabs(r) < 1.0e18 ? format_integer(static_cast<long long>(r), spec.w)
                                             : asterisks(spec.w > 0 ? spec.w : 1);
            }
            break;
        case FormatKind::F: out += format_fixed(x, spec.w, spec.d); break;
        case FormatKind::E: out += format_exponent(x, spec.w, spec.d); break;
        case FormatKind::ES: out += format_scientific(x, spec.w, spec.d); break;
        case FormatKind::G: out += format_general(x, spec.w, spec.d); break;
        case FormatKind::A: out += asterisks(spec.w > 0 ? spec.w : 1); break;
    }
    return out;
}

std::string format_value(std::string_view s, const FormatSpec& spec) {
    std::string out(static_cast<std::size_t>(spec.blanks_before), ' ');
    if (spec.kind == FormatKind::A) return out + format_text(s, spec.w);
    return out + asterisks(spec.w > 0 ? spec.w : 1);
}

}  // namespace hs

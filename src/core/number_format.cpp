#include "core/number_format.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// E+ee, or +eee without the letter when the exponent needs three digits;
// 4 characters at `out`, returns the end.
char* write_exponent(char* out, int e) {
    const char sign = e < 0 ? '-' : '+';
    const int a = std::abs(e);
    if (a <= 99) {
        out[0] = 'E';
        out[1] = sign;
        out[2] = static_cast<char>('0' + a / 10);
        out[3] = static_cast<char>('0' + a % 10);
    } else {
        out[0] = sign;
        out[1] = static_cast<char>('0' + a / 100);
        out[2] = static_cast<char>('0' + a / 10 % 10);
        out[3] = static_cast<char>('0' + a % 10);
    }
    return out + 4;
}

std::string exponent_text(int e) {
    char buf[4];
    return std::string(buf, write_exponent(buf, e));
}

bool all_asterisks(const std::string& s) {
    return !s.empty() && s.find_first_not_of('*') == std::string::npos;
}

// ---------------------------------------------------------------------------
// The fast conversions.  A finite double a = m 2^e (m odd) has an exact
// decimal expansion whose last nonzero digit sits at 10^e and is a 5 when
// e < 0; an integer (e >= 0) ends in a 5 only when 5^(e+1) divides m, and
// then also at 10^e (a = 10^e 5 r, r odd).  Rounding the expansion so that
// its last kept digit sits at 10^k is therefore a tie only when k = e + 1
// and the expansion ends in a 5.  Everywhere else the correctly rounded
// conversion of std::to_chars gives the digits that half-away-from-zero
// rounding of the exact expansion gives.
//
// Values of ordinary size go a cheaper way still: a 10^k for the k that
// puts the kept digits before the point is m 5^k 2^(e+k), exact in 128-bit
// integers, and its whole part and the one bit below decide the rounding,
// ties included.

// Most decimals or significant digits done by the fast conversions; more go
// the exact way (no field of the model comes near).
constexpr int max_fast_digits = 340;

struct OddMantissa {
    std::uint64_t m;  // odd
    int e;
};

// a = m 2^e with m odd, for a finite a > 0.
OddMantissa odd_mantissa(double a) {
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const int biased = static_cast<int>(bits >> 52 & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    const int z = std::countr_zero(m);
    return {m >> z, e + z};
}

// 5^k for k = 0 .. 27 (5^27 < 2^63), and 10^k for k = 0 .. 19.
constexpr std::uint64_t pow5[28] = {
    1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull, 1953125ull,
    9765625ull, 48828125ull, 244140625ull, 1220703125ull, 6103515625ull, 30517578125ull,
    152587890625ull, 762939453125ull, 3814697265625ull, 19073486328125ull, 95367431640625ull,
    476837158203125ull, 2384185791015625ull, 11920928955078125ull, 59604644775390625ull,
    298023223876953125ull, 1490116119384765625ull, 7450580596923828125ull};
constexpr std::uint64_t pow10[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};

// Whether rounding the expansion of m 2^e with the last kept digit at 10^k
// may meet a tie (see above).  5^23 > 2^53, so m has at most 22 factors 5.
bool may_tie(const OddMantissa& b, int k) {
    if (k != b.e + 1) return false;
    return b.e < 0 || (b.e <= 21 && b.m % pow5[b.e + 1] == 0);
}

// a 10^k = m 5^k 2^(e+k) exactly, with m 5^k < 2^116 for 0 <= k <= 27.
// Sets `t` to the whole part of a 10^k and `half` to whether its fraction
// is one half or more, so that t + half is a 10^k rounded half away from
// zero.  False when k is outside 0 .. 27 or the whole part needs more than
// 63 bits.
bool scaled_whole_part(const OddMantissa& b, int k, std::uint64_t& t, bool& half) {
    if (k < 0 || k > 27) return false;
    const unsigned __int128 p = static_cast<unsigned __int128>(b.m) * pow5[k];
    const int s = -(b.e + k);  // a 10^k = p 2^-s
    if (s <= 0) {
        if (-s >= 63 || p >> (63 + s) != 0) return false;
        t = static_cast<std::uint64_t>(p << -s);
        half = false;
        return true;
    }
    if (s >= 120) {  // p < 2^116: below one half
        t = 0;
        half = false;
        return true;
    }
    const unsigned __int128 whole = p >> s;
    if (whole >> 63 != 0) return false;
    t = static_cast<std::uint64_t>(whole);
    half = (p >> (s - 1) & 1) != 0;
    return true;
}

// Adds one unit in the last digit of the digits and point in [first, last),
// carrying through nines; a carry out of the first digit puts a 1 in front
// (the buffer must have room for it).  Returns the new end.
char* increment_last(char* first, char* last) {
    for (char* p = last; p != first;) {
        --p;
        if (*p == '.') continue;
        if (*p != '9') {
            ++*p;
            return last;
        }
        *p = '0';
    }
    std::memmove(first + 1, first, static_cast<std::size_t>(last - first));
    *first = '1';
    return last + 1;
}

// a >= 0 rounded half away from zero to d decimals (0 <= d <= max_fast_digits)
// as "i.f": the integer digits ("0" below one), the point (also when d = 0)
// and d decimals.  Returns the end.
char* write_fixed(char* out, char* end, double a, int d) {
    if (a == 0.0) {
        *out++ = '0';
        *out++ = '.';
        return std::fill_n(out, d, '0');
    }
    const OddMantissa b = odd_mantissa(a);
    std::uint64_t t = 0;
    bool half = false;
    if (scaled_whole_part(b, d, t, half)) {
        // The digits of a 10^d rounded, at least d + 1 of them, and the
        // point before the last d.
        const std::uint64_t q = t + (half ? 1 : 0);
        char digits[24];
        const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, q).ptr - digits);
        const int zeros = std::max(0, d + 1 - n);
        const int whole = zeros + n - d;
        char* p = std::fill_n(out, zeros, '0');
        p = std::copy_n(digits, n, p);
        std::memmove(out + whole + 1, out + whole, static_cast<std::size_t>(d));
        out[whole] = '.';
        return p + 1;
    }
    if (b.e == -d - 1) {
        // A tie: the exact expansion has d + 1 decimals, the last a 5.
        // Drop the 5 and round away from zero.
        char* last = std::to_chars(out, end, a, std::chars_format::fixed, d + 1).ptr - 1;
        return increment_last(out, last);
    }
    char* last = std::to_chars(out, end, a, std::chars_format::fixed, d).ptr;
    if (d == 0) *last++ = '.';
    return last;
}

// The first n significant digits (1 <= n <= max_fast_digits) of a > 0
// rounded half away from zero, into `digits`; returns the decimal exponent
// of the rounded value as 0.d1 d2 ... x 10^exp10.
int rounded_digits(double a, int n, char* digits) {
    const OddMantissa b = odd_mantissa(a);
    if (n <= 18) {
        // a leads at 10^x or 10^(x+1) for 2^e2 <= a < 2^(e2+1) and
        // x = floor(e2 log10 2).  Scale so that n digits or more stand
        // before the point, then drop the extra digits: the fraction of
        // t/10 is one half or more exactly when the digit dropped is 5 or
        // more, whatever followed it.
        const int e2 = static_cast<int>(std::bit_width(b.m)) - 1 + b.e;
        int x = e2 * 315653 >> 20;  // floor(e2 log10 2) for |e2| <= 2620
        std::uint64_t t = 0;
        bool half = false;
        if (scaled_whole_part(b, n - 1 - x, t, half) && t >= pow10[n - 1]) {
            while (t >= pow10[n]) {
                half = t % 10 >= 5;
                t /= 10;
                ++x;
            }
            std::uint64_t q = t + (half ? 1 : 0);
            if (q == pow10[n]) {  // rounded up into a new digit
                q = pow10[n - 1];
                ++x;
            }
            std::to_chars(digits, digits + n, q);
            return x + 1;
        }
    }
    char buf[max_fast_digits + 16];
    // "d.ddde+XX" (or "de+XX" for one digit), two or three exponent digits.
    auto convert = [&](int precision) {
        const char* end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision).ptr;
        const char* p = precision == 0 ? buf + 1 : buf + precision + 2;
        int e = 0;
        for (const char* q = p + 2; q != end; ++q) e = e * 10 + (*q - '0');
        return p[1] == '-' ? -e : e;
    };
    int e = convert(n - 1);
    // The rounded value leads at 10^e.  Without a carry into a new digit
    // the exact value leads there too, its last kept digit sits at
    // 10^(e-n+1), and may_tie tells a tie.  A tie that carries rounds up
    // nines, whose odd last digit takes the conversion's ties-to-even up as
    // well; may_tie cannot take it for a tie at 10^(e-n+1), as the exact
    // value would then end at its last kept digit and nothing would carry.
    if (may_tie(b, e - n + 1)) {
        // A tie: the n + 1 digits are exact; drop the 5 and round away
        // from zero.
        e = convert(n);
        digits[0] = buf[0];
        std::memcpy(digits + 1, buf + 2, static_cast<std::size_t>(n - 1));
        int i = n - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            ++e;
        }
        return e + 1;
    }
    digits[0] = buf[0];
    if (n > 1) std::memcpy(digits + 1, buf + 2, static_cast<std::size_t>(n - 1));
    return e + 1;
}

// [s, s + n) right-aligned in w columns, then `trailing` blanks.
std::string aligned(const char* s, int n, int w, int trailing = 0) {
    std::string out(static_cast<std::size_t>(w + trailing), ' ');
    std::memcpy(out.data() + (w - n), s, static_cast<std::size_t>(n));
    return out;
}

// Fw.d of a finite x (d >= 0), then `trailing` blanks when it fits; all
// w + trailing columns asterisks when it does not.  w <= 0: the minimum
// width, no blanks.
std::string fixed_field(double x, int w, int d, int trailing) {
    if (d > max_fast_digits) {
        std::string s = detail::format_fixed_exact(x, w, d);
        if (w <= 0 || trailing == 0) return s;
        return all_asterisks(s) ? asterisks(w + trailing) : s + std::string(static_cast<std::size_t>(trailing), ' ');
    }
    // Sign, 309 integer digits, a carry, the point and the decimals.
    char buf[max_fast_digits + 320];
    char* const body = buf + (std::signbit(x) ? 1 : 0);
    buf[0] = '-';
    char* const end = write_fixed(body, buf + sizeof buf, std::fabs(x), d);
    int n = static_cast<int>(end - buf);
    if (w <= 0) return std::string(buf, end);
    if (n <= w) return aligned(buf, n, w, trailing);
    // The zero before the point gives way when the field is too narrow.
    if (d > 0 && body[0] == '0' && n - 1 <= w) {
        std::memmove(body, body + 1, static_cast<std::size_t>(end - body - 1));
        return aligned(buf, n - 1, w, trailing);
    }
    return asterisks(w + trailing);
}

// Ew.d from the d rounded digits and the exponent of a finite x.
std::string exponent_field(bool negative, const char* digits, int exp10, int w, int d) {
    char buf[max_fast_digits + 8];
    char* p = buf;
    if (negative) *p++ = '-';
    char* const zero = p;
    *p++ = '0';
    *p++ = '.';
    p = std::copy_n(digits, d, p);
    p = write_exponent(p, exp10);
    const int n = static_cast<int>(p - buf);
    if (w <= 0) return std::string(buf, p);
    if (n <= w) return aligned(buf, n, w);
    if (n - 1 <= w) {
        std::memmove(zero, zero + 1, static_cast<std::size_t>(p - zero - 1));
        return aligned(buf, n - 1, w);
    }
    return asterisks(w);
}

}  // namespace

// ---------------------------------------------------------------------------
// The exact path: the full decimal expansion, rounded digit by digit.

namespace detail {

std::string format_fixed_exact(double x, int w, int d) {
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

std::string format_exponent_exact(double x, int w, int d) {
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

std::string format_scientific_exact(double x, int w, int d) {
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

std::string format_general_exact(double x, int w, int d) {
    if (!std::isfinite(x)) return non_finite(x, w);
    if (d < 1) return asterisks(w > 0 ? w : 1);
    // The fixed form in w - 4 columns and 4 blanks; asterisks across all w
    // columns when it does not fit.
    auto fixed_form = [&](int decimals) {
        if (w <= 0) return format_fixed_exact(x, 0, decimals);
        if (w <= 4) return asterisks(w);
        std::string f = format_fixed_exact(x, w - 4, decimals);
        return all_asterisks(f) ? asterisks(w) : f + "    ";
    };
    if (x == 0.0) return fixed_form(d - 1);
    Decimal r = exact_decimal(x);
    round_to(r, d);
    const int s = r.exp10;  // digits before the point of the rounded value
    if (s >= 0 && s <= d) return fixed_form(d - s);
    return format_exponent_exact(x, w, d);
}

}  // namespace detail

// ---------------------------------------------------------------------------

std::string asterisks(int w) { return std::string(w > 0 ? static_cast<std::size_t>(w) : 0u, '*'); }

std::string format_integer(long long v, int w) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const int n = static_cast<int>(r.ptr - buf);
    if (w <= 0) return std::string(buf, r.ptr);
    return n <= w ? aligned(buf, n, w) : asterisks(w);
}

std::string format_integer_min(long long v) { return format_integer(v, 0); }

std::string format_fixed(double x, int w, int d) {
    if (!std::isfinite(x)) return non_finite(x, w);
    if (d < 0) return asterisks(w > 0 ? w : 1);
    return fixed_field(x, w, d, 0);
}

std::string format_fixed_min(double x, int d) { return format_fixed(x, 0, d); }

int decimals_to_tell_apart(double a, double b, int d) {
    if (a == b || !std::isfinite(a) || !std::isfinite(b)) return d;
    for (int n = d; n < 17; ++n)
        if (format_fixed_min(a, n) != format_fixed_min(b, n)) return n;
    return std::max(d, 17);
}

std::string format_fixed(double x, int w, int d, FixedOverflow overflow) {
    std::string s = format_fixed(x, w, d);
    if (overflow == FixedOverflow::asterisks || w <= 0 || d < 0 || !std::isfinite(x) || !all_asterisks(s)) return s;
    // The most digits that fit with the leading "0." ("0.dE+ee": 6 columns
    // besides the digits); a negative value gives the zero up for its sign
    // ("-.dE+ee"), and so does a positive one in a field too narrow for it.
    std::string fallback;
    for (int digits = w - 5; digits >= 1; --digits) {
        std::string e = format_exponent(x, w, digits);
        if (all_asterisks(e)) continue;
        if (x < 0.0 || e.find("0.") != std::string::npos) return e;
        if (fallback.empty()) fallback = e;
    }
    return fallback.empty() ? s : fallback;
}

std::string format_exponent(double x, int w, int d) {
    if (!std::isfinite(x)) return non_finite(x, w);
    if (d < 1) return asterisks(w > 0 ? w : 1);
    if (d > max_fast_digits) return detail::format_exponent_exact(x, w, d);
    char digits[max_fast_digits];
    int exp10 = 0;
    const double a = std::fabs(x);
    if (a == 0.0) {
        std::fill_n(digits, d, '0');
    } else {
        exp10 = rounded_digits(a, d, digits);
    }
    return exponent_field(std::signbit(x), digits, exp10, w, d);
}

std::string format_scientific(double x, int w, int d) {
    if (!std::isfinite(x)) return non_finite(x, w);
    if (d < 0) return asterisks(w > 0 ? w : 1);
    if (d + 1 > max_fast_digits) return detail::format_scientific_exact(x, w, d);
    char digits[max_fast_digits];
    int exp10 = 1;  // zero is written with the exponent 0
    const double a = std::fabs(x);
    if (a == 0.0) {
        std::fill_n(digits, d + 1, '0');
    } else {
        exp10 = rounded_digits(a, d + 1, digits);
    }
    char buf[max_fast_digits + 8];
    char* p = buf;
    if (std::signbit(x)) *p++ = '-';
    *p++ = digits[0];
    *p++ = '.';
    p = std::copy_n(digits + 1, d, p);
    p = write_exponent(p, exp10 - 1);
    const int n = static_cast<int>(p - buf);
    if (w <= 0) return std::string(buf, p);
    return n <= w ? aligned(buf, n, w) : asterisks(w);
}

std::string format_general(double x, int w, int d) {
    if (!std::isfinite(x)) return non_finite(x, w);
    if (d < 1) return asterisks(w > 0 ? w : 1);
    // The fixed form in w - 4 columns and 4 blanks; asterisks across all w
    // columns when it does not fit.
    auto fixed_form = [&](int decimals) {
        if (w <= 0) return fixed_field(x, 0, decimals, 0);
        if (w <= 4) return asterisks(w);
        return fixed_field(x, w - 4, decimals, 4);
    };
    if (x == 0.0) return fixed_form(d - 1);
    if (d > max_fast_digits) return detail::format_general_exact(x, w, d);
    char digits[max_fast_digits];
    const int exp10 = rounded_digits(std::fabs(x), d, digits);
    const int s = exp10;  // digits before the point of the rounded value
    if (s >= 0 && s <= d) return fixed_form(d - s);
    return exponent_field(std::signbit(x), digits, exp10, w, d);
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

std::string format_value(double x, const FormatSpec& spec, FixedOverflow overflow) {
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
        case FormatKind::F: out += format_fixed(x, spec.w, spec.d, overflow); break;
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

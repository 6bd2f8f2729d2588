// The output layouts against Fortran-style text worked out by hand.
#include "core/number_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace hs {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* layout;  // F, Fmin, E, ES, G
    double x;
    int w;
    int d;
    const char* want;
};

std::string apply(const Case& c) {
    const std::string l = c.layout;
    if (l == "F") return format_fixed(c.x, c.w, c.d);
    if (l == "Fmin") return format_fixed_min(c.x, c.d);
    if (l == "E") return format_exponent(c.x, c.w, c.d);
    if (l == "ES") return format_scientific(c.x, c.w, c.d);
    if (l == "G") return format_general(c.x, c.w, c.d);
    return "?";
}

const Case cases[] = {
    // Fixed: rounding on the exact decimal value, half away from zero.
    {"F", 9.9996, 6, 3, "10.000"},
    {"F", 9.9996, 5, 3, "*****"},
    {"F", 9.9994, 6, 3, " 9.999"},
    {"F", 0.125, 5, 2, " 0.13"},       // exact tie
    {"F", -0.125, 5, 2, "-0.13"},
    {"F", 2.675, 6, 2, "  2.67"},      // 2.67499999... in binary
    {"F", 0.95, 4, 1, " 0.9"},         // 0.94999999...
    {"F", 0.05, 4, 1, " 0.1"},         // 0.05000000000000000277
    {"F", 0.0005, 6, 3, " 0.001"},
    {"F", 1234.5, 6, 0, " 1235."},
    {"F", -1234.5, 6, 0, "-1235."},
    {"F", 123.456, 8, 0, "    123."},
    {"F", 0.3, 3, 0, " 0."},
    {"F", 0.3, 1, 0, "*"},
    // Leading zero only when there is room; signs of values that round to zero.
    {"F", 0.5, 4, 3, ".500"},
    {"F", -0.5, 5, 3, "-.500"},
    {"F", -0.5, 4, 3, "****"},
    {"F", -0.001, 6, 2, " -0.00"},
    {"F", -0.0, 5, 2, "-0.00"},
    {"F", 0.0, 5, 2, " 0.00"},
    {"F", 1.0e-7, 10, 3, "     0.000"},
    {"F", 1.0e10, 10, 3, "**********"},
    {"F", -12.3456, 10, 3, "   -12.346"},
    {"Fmin", 245.6, 0, 3, "245.600"},
    {"Fmin", -0.5, 0, 3, "-0.500"},
    {"Fmin", 123.456, 0, 2, "123.46"},
    {"Fmin", 1.0e20, 0, 1, "100000000000000000000.0"},
    {"Fmin", 7.0, 0, 0, "7."},
    // Exponent form 0.ddE+ee.
    {"E", 1234.5, 10, 3, " 0.123E+04"},
    {"E", -1234.5, 10, 3, "-0.123E+04"},
    {"E", -1234.5, 9, 3, "-.123E+04"},
    {"E", -1234.5, 8, 3, "********"},
    {"E", 0.0, 10, 3, " 0.000E+00"},
    {"E", -0.0, 10, 3, "-0.000E+00"},
    {"E", 0.9996, 10, 3, " 0.100E+01"},
    {"E", 0.99949, 10, 3, " 0.999E+00"},
    {"E", 1.0e-7, 7, 1, "0.1E-06"},
    {"E", 12345.0, 15, 6, "   0.123450E+05"},
    {"E", 1.0e-100, 10, 3, " 0.100E-99"},
    {"E", 1.0e100, 10, 3, " 0.100+101"},
    {"E", -1.0e-101, 10, 3, "-0.100-100"},
    {"E", 4.9406564584124654e-324, 11, 3, "  0.494-323"},
    {"E", 1.0, 10, 0, "**********"},
    // Scientific d.ddE+ee.
    {"ES", 1234.5, 10, 3, " 1.235E+03"},
    {"ES", -9.9996, 10, 3, "-1.000E+01"},
    {"ES", 0.0, 10, 3, " 0.000E+00"},
    {"ES", 1.0e100, 10, 2, "  1.00+100"},
    {"ES", 2.5, 7, 0, " 3.E+00"},
    // General: fixed with 4 blanks for 0.1 <= |rounded| < 10^d, else E.
    {"G", 0.1, 10, 3, " 0.100    "},
    {"G", 0.09996, 10, 3, " 0.100    "},
    {"G", 0.09994, 10, 3, " 0.999E-01"},
    {"G", 9.9996, 10, 3, "  10.0    "},
    {"G", 999.4, 10, 3, "  999.    "},
    {"G", 999.6, 10, 3, " 0.100E+04"},
    {"G", 1000.0, 10, 3, " 0.100E+04"},
    {"G", -1.5, 10, 3, " -1.50    "},
    {"G", 0.0, 10, 3, "  0.00    "},
    {"G", 1234.5, 12, 4, "   1235.    "},
    {"G", 123456.0, 12, 4, "  0.1235E+06"},
    {"G", 1.5, 5, 3, "*****"},
    {"G", 1.5, 0, 3, "1.50"},
    // Non-finite values.
    {"F", nan, 8, 2, "     NaN"},
    {"F", inf, 8, 2, "Infinity"},
    {"F", -inf, 8, 2, "    -Inf"},
    {"F", -inf, 9, 2, "-Infinity"},
    {"E", inf, 2, 1, "**"},
    {"G", nan, 10, 3, "       NaN"},
    {"Fmin", -inf, 0, 2, "-Infinity"},
};

TEST(NumberFormat, RealLayouts) {
    for (const Case& c : cases)
        EXPECT_EQ(apply(c), c.want) << c.layout << " w=" << c.w << " d=" << c.d << " x=" << c.x;
}

// A fixed field that may outgrow its width: the value in the exponent form
// of the same width, with the most digits that fit; the fixed form whenever
// it fits; asterisks only when not one digit fits.
TEST(NumberFormat, FixedFieldOverflowsIntoTheExponentForm) {
    const struct {
        double x;
        int w, d;
        const char* want;
    } cases[] = {
        {1.0e10, 8, 2, "0.10E+11"},       // "Inflow [QIN] =********" before
        {-1.0e10, 8, 2, "-.10E+11"},      // the zero gives way to the sign
        {123456.789, 8, 2, "0.12E+06"},
        {99999.994, 8, 2, "99999.99"},    // fits: the fixed form
        {99999.996, 8, 2, "0.10E+06"},    // rounds to 100000.00, one column too wide
        {-9999.5, 7, 2, "-.1E+05"},
        {1.0e300, 9, 2, "0.100+301"},     // a three-digit exponent drops the letter
        {-1.0e300, 7, 2, "-.1+301"},
        {1.0e10, 6, 2, ".1E+11"},         // too narrow for the zero
        {1.0e10, 5, 2, "*****"},          // no digit fits
        {12.5, 8, 2, "   12.50"},
        {std::numeric_limits<double>::quiet_NaN(), 8, 2, "     NaN"},
        {1.0e10, 0, 2, "10000000000.00"}, // minimum width: nothing overflows
    };
    for (const auto& c : cases) {
        const std::string got = format_fixed(c.x, c.w, c.d, FixedOverflow::exponent);
        EXPECT_EQ(got, c.want) << c.x << " F" << c.w << "." << c.d;
        if (c.w > 0) {
            EXPECT_EQ(got.size(), static_cast<std::size_t>(c.w)) << c.x;
        }
    }
    // The plain layout keeps its asterisks.
    EXPECT_EQ(format_fixed(1.0e10, 8, 2, FixedOverflow::asterisks), "********");
    EXPECT_EQ(format_fixed(1.0e10, 8, 2), "********");
}

// A message that compares two values writes them with the digits that tell
// them apart: a surface a hair above the top of the grid is not shown as
// equal to it.
TEST(NumberFormat, DecimalsThatTellTwoValuesApart) {
    const struct {
        double a, b;
        int d, want;
    } cases[] = {
        {130.6, 130.0, 3, 3},
        {130.0004, 130.0, 3, 4},
        {130.0000001, 130.0, 3, 7},
        {130.0, 130.0, 3, 3},  // equal values: the decimals asked for
        {std::nextafter(130.0, 200.0), 130.0, 3, 14},
        {-2.0004, -2.0, 2, 4},
    };
    for (const auto& c : cases) {
        const int got = decimals_to_tell_apart(c.a, c.b, c.d);
        EXPECT_EQ(got, c.want) << c.a << " " << c.b;
        if (c.a != c.b) {
            EXPECT_NE(format_fixed_min(c.a, got), format_fixed_min(c.b, got));
        }
    }
}

TEST(NumberFormat, IntegerAndText) {
    EXPECT_EQ(format_integer(42, 6), "    42");
    EXPECT_EQ(format_integer(-42, 3), "-42");
    EXPECT_EQ(format_integer(-420, 3), "***");
    EXPECT_EQ(format_integer(1234567, 6), "******");
    EXPECT_EQ(format_integer(0, 1), "0");
    EXPECT_EQ(format_integer_min(-7), "-7");
    EXPECT_EQ(format_integer_min(2147483647), "2147483647");
    EXPECT_EQ(format_text("abc", 6), "   abc");
    EXPECT_EQ(format_text("abcdef", 3), "abc");
    EXPECT_EQ(format_text("abc", 3), "abc");
    EXPECT_EQ(format_text("", 3), "   ");
}

struct SpecCase {
    const char* text;
    FormatKind kind;
    int w, d, repeat, blanks;
};

TEST(NumberFormat, ParseValidSpecs) {
    const SpecCase valid[] = {
        {"F8.2", FormatKind::F, 8, 2, 1, 0},
        {"(F10.3)", FormatKind::F, 10, 3, 1, 0},
        {"( f10.3 )  ", FormatKind::F, 10, 3, 1, 0},
        {"E10.3", FormatKind::E, 10, 3, 1, 0},
        {"(ES12.4)", FormatKind::ES, 12, 4, 1, 0},
        {"es10.0", FormatKind::ES, 10, 0, 1, 0},
        {"G12.4", FormatKind::G, 12, 4, 1, 0},
        {"I6", FormatKind::I, 6, 0, 1, 0},
        {"(I0)", FormatKind::I, 0, 0, 1, 0},
        {"F0.1", FormatKind::F, 0, 1, 1, 0},
        {"A8", FormatKind::A, 8, 0, 1, 0},
        {"(A)", FormatKind::A, 0, 0, 1, 0},
        {"(2F10.3)", FormatKind::F, 10, 3, 2, 0},
        {"(1X,F8.2)", FormatKind::F, 8, 2, 1, 1},
        {"(X,2X,E9.2,4X)", FormatKind::E, 9, 2, 1, 3},
    };
    for (const SpecCase& c : valid) {
        std::string why;
        const auto spec = parse_format_spec(c.text, &why);
        ASSERT_TRUE(spec.has_value()) << c.text << ": " << why;
        EXPECT_EQ(*spec, (FormatSpec{c.kind, c.w, c.d, c.repeat, c.blanks})) << c.text;
    }
}

TEST(NumberFormat, ParseInvalidSpecs) {
    const char* invalid[] = {"",        "   ",      "F8",     "F.2",      "(F8.2",   "F8.2)",
                             "Q8.2",    "F8.2,I5",  "1X",     "E10.0",    "G8.0",    "E0.3",
                             "I6.3",    "0F8.2",    "F100.2", "(F8.2,)",  "1PE10.3", "((F8.2))",
                             "F8.2A",   "A0",       "()",     "F8.2.1"};
    for (const char* text : invalid) {
        std::string why;
        EXPECT_FALSE(parse_format_spec(text, &why).has_value()) << "\"" << text << "\"";
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST(NumberFormat, FormatValueFollowsTheSpec) {
    auto with = [](const char* text, double x) { return format_value(x, *parse_format_spec(text)); };
    EXPECT_EQ(with("(F6.3)", 9.9996), format_fixed(9.9996, 6, 3));
    EXPECT_EQ(with("E10.3", 1234.5), " 0.123E+04");
    EXPECT_EQ(with("G10.3", 0.1), " 0.100    ");
    EXPECT_EQ(with("(1X,F8.2)", 1.5), "     1.50");
    EXPECT_EQ(parse_format_spec("(1X,F8.2)")->width(), 9);
    EXPECT_EQ(parse_format_spec("F0.2")->width(), 0);
    EXPECT_EQ(with("I6", 2.5), "     3");   // half away from zero
    EXPECT_EQ(with("I6", -2.5), "    -3");
    EXPECT_EQ(with("I2", 123.0), "**");
    EXPECT_EQ(with("I0", -0.4), "0");
    EXPECT_EQ(with("A8", 1.0), "********");  // a number cannot go through A
    EXPECT_EQ(format_value("abc", *parse_format_spec("A5")), "  abc");
    EXPECT_EQ(format_value("abc", *parse_format_spec("F5.1")), "*****");
}

// The layouts take the correctly rounded conversion of the standard library
// wherever the rounding cannot be a tie, and the exact decimal expansion
// elsewhere; both must give the same text for every value.  Values are drawn
// where the two could part: ties of every kind (binary fractions, integers
// ending in 5), the doubles next to them and next to powers of ten, values
// that carry into a new digit (9.9995), denormals, zeros of both signs, and
// random bit patterns across the whole range.
std::vector<double> values_where_rounding_is_delicate(std::size_t count) {
    std::mt19937_64 rng(20240611);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto unit = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); };
    auto ulps = [](double x, int k) {
        for (; k > 0; --k) x = std::nextafter(x, std::numeric_limits<double>::infinity());
        for (; k < 0; ++k) x = std::nextafter(x, -std::numeric_limits<double>::infinity());
        return x;
    };
    std::vector<double> v = {0.0,     -0.0,   0.125,   2.5,      0.5,     1.5,     1.0e22,  1.5e22,
                             9.9995,  9.9996, 99999.995, 0.05,   0.95,    2.675,   1.0e23,  1.0e-7,
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),        std::numeric_limits<double>::epsilon()};
    while (v.size() < count) {
        double x = 0.0;
        switch (uniform(0, 7)) {
            case 0: {  // any finite bit pattern
                std::uint64_t bits = 0;
                do bits = rng();
                while ((bits >> 52 & 0x7ff) == 0x7ff);
                x = std::bit_cast<double>(bits);
                break;
            }
            case 1:  // a denormal
                x = std::bit_cast<double>(rng() & ((std::uint64_t{1} << 52) - 1));
                break;
            case 2:  // a binary fraction: exact ties for some number of decimals
                x = std::ldexp(static_cast<double>(uniform(1, 1 << 22)), -uniform(0, 40));
                break;
            case 3:  // an integer ending in 5, times a power of ten (exact while it fits)
                x = (10.0 * uniform(0, 99999) + 5.0) * std::pow(10.0, uniform(0, 22));
                break;
            case 4:  // a decimal tie k + 0.5 10^-d and the doubles around it
                x = ulps((uniform(0, 100000) + 0.5) * std::pow(10.0, -uniform(0, 12)), uniform(-2, 2));
                break;
            case 5:  // next to a power of ten
                x = ulps(std::pow(10.0, uniform(-30, 30)), uniform(-3, 3));
                break;
            case 6:  // nines that carry into a new digit
                x = ulps((1.0 - 0.5 * std::pow(10.0, -uniform(1, 15))) * std::pow(10.0, uniform(-10, 10)),
                         uniform(-2, 2));
                break;
            default:  // values of the model's range
                x = (1.0 + 9.0 * unit()) * std::pow(10.0, uniform(-12, 12));
                break;
        }
        v.push_back(uniform(0, 1) ? -x : x);
    }
    return v;
}

struct LayoutPair {
    const char* name;
    std::string (*fast)(double, int, int);
    std::string (*exact)(double, int, int);
    int lowest_d;
};

void PrintTo(const LayoutPair& layout, std::ostream* os) { *os << layout.name; }

class NumberFormatAgreesWithTheExactExpansion : public ::testing::TestWithParam<LayoutPair> {};

TEST_P(NumberFormatAgreesWithTheExactExpansion, OnValuesAcrossTheRange) {
    const LayoutPair& layout = GetParam();
    const int widths[] = {0, 1, 4, 6, 8, 10, 12, 15, 24};
    const int digits[] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 17, 20, 30};
    const std::vector<double> values = values_where_rounding_is_delicate(200000);
    std::mt19937 pick(7);
    int mismatches = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = values[i];
        const int w = widths[pick() % std::size(widths)];
        int d = digits[(i + pick()) % std::size(digits)];
        if (d < layout.lowest_d) d = layout.lowest_d;
        const std::string fast = layout.fast(x, w, d);
        const std::string exact = layout.exact(x, w, d);
        if (fast != exact && ++mismatches <= 10) {
            ADD_FAILURE() << layout.name << w << "." << d << " of " << std::hexfloat << x << std::defaultfloat << " ("
                          << x << "): \"" << fast << "\", exactly \"" << exact << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NumberFormatAgreesWithTheExactExpansion,
    ::testing::Values(LayoutPair{"F", &format_fixed, &detail::format_fixed_exact, 0},
                      LayoutPair{"E", &format_exponent, &detail::format_exponent_exact, 1},
                      LayoutPair{"ES", &format_scientific, &detail::format_scientific_exact, 0},
                      LayoutPair{"G", &format_general, &detail::format_general_exact, 1}),
    [](const ::testing::TestParamInfo<LayoutPair>& info) { return std::string(info.param.name); });

// Each kind of tie, and the doubles either side of it, in every layout: the
// tie rounds away from zero, its neighbours to the nearer side.
TEST(NumberFormat, TiesRoundAwayFromZeroInEveryLayout) {
    const Case ties[] = {
        {"F", 0.375, 6, 2, "  0.38"},
        {"F", -0.375, 6, 2, " -0.38"},
        {"F", 0.625, 6, 2, "  0.63"},
        {"F", 2.5, 3, 0, " 3."},
        {"F", 9.5, 4, 0, " 10."},
        {"F", 0.5, 2, 0, "1."},
        {"F", 999.875, 8, 2, "  999.88"},
        {"F", 9.875, 4, 2, "9.88"},
        {"F", 99.5, 3, 0, "***"},  // rounds up to 100., one column short
        {"E", 12.5, 9, 2, " 0.13E+02"},
        {"E", 0.125, 9, 2, " 0.13E+00"},
        {"E", 1.5e22, 9, 1, "  0.2E+23"},
        {"E", 3.5e21, 9, 1, "  0.4E+22"},
        {"E", 9.5, 8, 1, " 0.1E+02"},
        {"E", 995.0, 9, 2, " 0.10E+04"},
        {"ES", 2.5, 8, 0, "  3.E+00"},
        {"ES", 0.125, 9, 1, "  1.3E-01"},
        {"ES", 45.0, 8, 0, "  5.E+01"},
        {"ES", -45.0, 8, 0, " -5.E+01"},
        {"G", 12.5, 10, 2, "   13.    "},
        {"G", 0.125, 10, 2, "  0.13    "},
        {"G", 99.5, 10, 2, "  0.10E+03"},
        {"G", 9.5, 10, 1, "   0.1E+02"},
    };
    for (const auto& c : ties) EXPECT_EQ(apply(c), c.want) << c.layout << c.w << "." << c.d << " of " << c.x;
}

}  // namespace
}  // namespace hs

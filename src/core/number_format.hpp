// The one number formatter of the model: every number written to an output
// file, a warning, an error message or a run window goes through here.
//
// The layouts are those of Fortran formatted output:
//
//   format_integer(v, w)       Iw    integer right-aligned in w columns
//   format_integer_min(v)      I0    integer in as many columns as it needs
//   format_fixed(x, w, d)      Fw.d  fixed point, d decimals, right-aligned
//   format_fixed_min(x, d)     F0.d  fixed point in the minimum width
//   format_exponent(x, w, d)   Ew.d  0.ddddE+ee, right-aligned
//   format_scientific(x, w, d) ESw.d d.ddddE+ee, right-aligned
//   format_general(x, w, d)    Gw.d  fixed form and 4 blanks, or Ew.d
//   format_text(s, w)          Aw    text right-aligned, or its first w characters
//
// Common rules:
// - A value too wide for its w columns is written as w asterisks (a fixed
//   field may ask for the exponent form instead, see FixedOverflow).
// - Rounding is done on the exact decimal expansion of the binary value, half
//   away from zero: 0.125 in F5.2 is " 0.13", 2.675 (really 2.67499999...)
//   is "  2.67".
// - A negative value keeps its minus sign when it rounds to zero, and so does
//   negative zero: -0.001 in F6.2 is " -0.00" (Fortran 2003 and later).
// - A zero before the decimal point is written when there is room for it and
//   dropped otherwise (0.5 in F4.3 is ".500"; -0.5 in E9.3 is "-.500E+00").
// - Exponents: "E+ee" for |exponent| <= 99; a three-digit exponent drops the
//   letter, "0.123+100" or "0.123-100", as Fortran's Ew.d does.  (No double
//   needs more than three exponent digits.)
// - A width of 0 or less means the minimum width (as I0 and F0.d do), for
//   every layout; the general layout then drops its 4 trailing blanks.
// - A number of decimals below 0, or below 1 for the E and G layouts, cannot
//   be written: the field is asterisks.
// - Non-finite values are written as Fortran writes them, right-aligned:
//   "NaN", "Infinity" or "Inf" (with "-" in front when negative; "+" never),
//   the longer word when it fits; asterisks when even the short form does not
//   fit.  The model stops on a non-finite state value, so these show only in
//   diagnostics.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace hs {

// w asterisks (none when w <= 0).
std::string asterisks(int w);

std::string format_integer(long long v, int w);
std::string format_integer_min(long long v);
// Integers only: a real printed as an integer must be rounded by the caller.
template <std::floating_point F>
std::string format_integer(F, int) = delete;
template <std::floating_point F>
std::string format_integer_min(F) = delete;

std::string format_fixed(double x, int w, int d);
std::string format_fixed_min(double x, int d);
// The fewest decimals, d or more, with which F0.d writes two different values
// differently (at most 17, enough for any two doubles of a model's range;
// equal values take d), so that a message comparing them shows why.
int decimals_to_tell_apart(double a, double b, int d);
// Fw.d for a field whose value may outgrow it: a finite value too wide for
// the fixed form is written in the exponent form Ew.d' of the same w columns
// instead of asterisks, with the most digits d' that fit (1.0e10 in F8.2 is
// "0.10E+11"), so that the number is kept and the columns stay.  Asterisks
// remain only when not even one digit fits.  `FixedOverflow::asterisks` is
// format_fixed itself.
enum class FixedOverflow { asterisks, exponent };
std::string format_fixed(double x, int w, int d, FixedOverflow overflow);
std::string format_exponent(double x, int w, int d);
std::string format_scientific(double x, int w, int d);
// Gw.d: with the value rounded to d significant digits, R, when
// 0.1 <= |R| < 10^d the fixed form F(w-4).(d-s) followed by 4 blanks, s being
// the number of digits of R before the decimal point (0 when |R| < 1);
// otherwise Ew.d.  Zero is written F(w-4).(d-1) and 4 blanks.
std::string format_general(double x, int w, int d);
std::string format_text(std::string_view s, int w);

namespace detail {
// The same layouts worked out on the full exact decimal expansion of the
// value, digit by digit.  The layouts above take this way only for fields of
// more than 340 digits; these are kept callable so that the two ways can be
// compared.
std::string format_fixed_exact(double x, int w, int d);
std::string format_exponent_exact(double x, int w, int d);
std::string format_scientific_exact(double x, int w, int d);
std::string format_general_exact(double x, int w, int d);
}  // namespace detail

// ---------------------------------------------------------------------------
// Print formats given as text (graph.npt): a Fortran-style format of one
// field, e.g. "F8.2", "(F10.3)", "(1X,E10.3)", "ES12.4", "G12.4", "I6", "A8",
// "(2F10.3)".  Letters may be lower or upper case and blanks are ignored.
// Grammar:
//   format := "(" list ")" | list
//   list   := item { "," item }
//   item   := [n] "X"                      n blanks (default 1)
//           | [r] "I" w                    w >= 0 (0: minimum width)
//           | [r] "F" w "." d              w >= 0, d >= 0
//           | [r] ("E" | "G") w "." d      w >= 1, d >= 1
//           | [r] "ES" w "." d             w >= 1, d >= 0
//           | [r] "A" [w]                  w >= 1 (no w: the whole text)
// with exactly one data item (I, F, E, ES, G, A); w <= 99 and d <= 60.  The
// repeat count r (>= 1) is accepted; one value uses the item once.  X items
// before the data item give leading blanks; those after it write nothing, as
// output ends at the last value.
enum class FormatKind { I, F, E, ES, G, A };

struct FormatSpec {
    FormatKind kind = FormatKind::F;
    int w = 0;              // field width; 0 = minimum width (I, F) or whole text (A)
    int d = 0;              // decimals (F, E, ES) or significant digits (G); 0 for I, A
    int repeat = 1;         // repeat count as written
    int blanks_before = 0;  // from X items in front of the data item

    // Characters one value yields: blanks_before + w; 0 when it depends on
    // the value (w = 0).
    int width() const { return w > 0 ? blanks_before + w : 0; }
    bool numeric() const { return kind != FormatKind::A; }
    bool operator==(const FormatSpec&) const = default;
};

// The description of `text`, or nothing when `text` is not a valid format of
// one field; then `*why` (when given) says what is wrong.
std::optional<FormatSpec> parse_format_spec(std::string_view text, std::string* why = nullptr);

// One real value in the given format.  I writes the value rounded half away
// from zero to a whole number; F treats a value too wide for it as
// `overflow` says.  A cannot write a number: its field (w columns, or 1 when
// w is 0) is asterisks.
std::string format_value(double x, const FormatSpec& spec, FixedOverflow overflow = FixedOverflow::asterisks);
// One text in the given format: A as format_text; a numeric format cannot
// write a text: asterisks across its width (1 when the width is 0).
std::string format_value(std::string_view s, const FormatSpec& spec);

}  // namespace hs

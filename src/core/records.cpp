/*
 * Reads a text file one record at a time and turns fixed columns of the current record into
 * integers, reals and texts. try_next fills record_ and counts line_; next, skip and begin_card
 * build on it and throw where it returns false. The field readers work on whatever record is
 * current, so before the first read they see blanks and give 0. The free parsers report a status
 * instead of throwing, and the RecordFile methods turn a bad status into an InputError with file
 * name, line and card.
 */
#include "core/records.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/errors.hpp"

namespace hs {

namespace {

// Blanks and tabs go wherever they stand, also between digits: "1 2" becomes "12".
std::string without_blanks(std::string_view field) {
    std::string s;
    s.reserve(field.size());
    for (char ch : field)
        if (ch != ' ' && ch != '\t') s += ch;
    return s;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

const char* field_status_text(FieldStatus s) {
    switch (s) {
        case FieldStatus::ok: return "ok";
        case FieldStatus::not_a_number: return "not a number";
        case FieldStatus::decimal_point_in_integer: return "an integer field holds a decimal point";
        case FieldStatus::out_of_range: return "number out of range";
    }
    return "bad field";
}

FieldStatus parse_integer_field(std::string_view field, Integer& value) {
    const std::string s = without_blanks(field);
    // Set before any check, so a field that fails leaves 0 behind.
    value = 0;
    if (s.empty()) return FieldStatus::ok;
    std::size_t p = 0;
    bool negative = false;
    if (s[p] == '+' || s[p] == '-') negative = s[p++] == '-';
    if (p == s.size()) return FieldStatus::not_a_number;
    long long v = 0;
    for (; p < s.size(); ++p) {
        if (s[p] == '.') return FieldStatus::decimal_point_in_integer;
        if (!is_digit(s[p])) return FieldStatus::not_a_number;
        v = v * 10 + (s[p] - '0');
        // Tested after each digit, which keeps v far from overflowing however long the field is.
        // The limit is one above the largest Integer because the sign is not applied yet:
        // 2147483648 must pass here so that -2147483648 can be read; without the minus sign the
        // range test below rejects it.
        if (v > static_cast<long long>(std::numeric_limits<Integer>::max()) + 1)
            return FieldStatus::out_of_range;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<Integer>::max() || v < std::numeric_limits<Integer>::min())
        return FieldStatus::out_of_range;
    value = static_cast<Integer>(v);
    return FieldStatus::ok;
}

// Splits the field into mantissa and exponent, then rebuilds it in a form strtod accepts, since
// strtod knows neither the D exponent nor a bare sign nor implied decimals.
FieldStatus parse_real_field(std::string_view field, int implied_decimals, Real& value) {
    const std::string s = without_blanks(field);
    value = 0.0;
    if (s.empty()) return FieldStatus::ok;
    std::size_t p = 0;
    std::string mantissa;
    if (s[p] == '+' || s[p] == '-') mantissa += s[p++];
    bool point = false;
    int digits = 0;
    for (; p < s.size(); ++p) {
        if (is_digit(s[p])) {
            mantissa += s[p];
            ++digits;
        } else if (s[p] == '.' && !point) {
            point = true;
            mantissa += '.';
        } else {
            // A second decimal point also ends the mantissa; it is no exponent mark, so "1.2.3"
            // ends as not a number.
            break;
        }
    }
    // Catches a lone sign, a lone point and an exponent without mantissa, such as "E5".
    if (digits == 0) return FieldStatus::not_a_number;
    long exponent = 0;
    if (p < s.size()) {
        // A bare sign is left in place here for the sign test below to take: "1.5-3" reads as
        // 1.5e-3.
        if (s[p] == 'E' || s[p] == 'e' || s[p] == 'D' || s[p] == 'd') ++p;
        else if (s[p] != '+' && s[p] != '-') return FieldStatus::not_a_number;
        bool negative = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
        if (p == s.size()) return FieldStatus::not_a_number;
        for (; p < s.size(); ++p) {
            if (!is_digit(s[p])) return FieldStatus::not_a_number;
            exponent = exponent * 10 + (s[p] - '0');
            // Keeps the sum from overflowing; it holds for negative exponents too.
            if (exponent > 100000) return FieldStatus::out_of_range;
        }
        if (negative) exponent = -exponent;
    }
    // With 2 implied decimals "12345" becomes 12345e-2 = 123.45, and "5E3" becomes 5e1 = 50.
    if (!point) exponent -= implied_decimals;
    const std::string text = mantissa + "e" + std::to_string(exponent);
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod may set ERANGE for underflow as well; only overflow is refused, and a value too small
    // for a double is kept as strtod returns it.
    if (errno == ERANGE && (v == HUGE_VAL || v == -HUGE_VAL)) return FieldStatus::out_of_range;
    value = v;
    return FieldStatus::ok;
}

std::string record_columns(std::string_view record, int first, int last) {
    // The difference sizes the string, so last must not be less than first - 1.
    std::string out(static_cast<std::size_t>(last - first + 1), ' ');
    for (int c = first; c <= last; ++c) {
        const std::size_t i = static_cast<std::size_t>(c - 1);
        if (i < record.size()) out[static_cast<std::size_t>(c - first)] = record[i];
    }
    return out;
}

std::string record_field(std::string_view record, int n) {
    return record_columns(record, 8 * n + 1, 8 * n + 8);
}

// Opened in binary mode so that carriage returns reach try_next unchanged on every platform.
RecordFile::RecordFile(std::string display_name, const std::string& path)
    : name_(std::move(display_name)), path_(path), in_(std::make_unique<std::ifstream>(path, std::ios::binary)) {
    if (!*in_) throw InputError(name_, 0, "", "", "cannot open the file (it is missing or unreadable)");
}

// A line ends at a line feed, a carriage return and line feed, or a lone
// carriage return (a file saved by an old editor), so that no such file
// reads as one long line.
bool RecordFile::try_next() {
    record_.clear();
    std::streambuf* in = in_->rdbuf();
    constexpr int eof = std::char_traits<char>::eof();
    int c = in->sbumpc();
    // End of file before any character means no record, and line_ stays as it was. An empty line
    // still counts as a record, and so does a last line without a line end.
    if (c == eof) return false;
    while (c != eof && c != '\n' && c != '\r') {
        record_.push_back(static_cast<char>(c));
        c = in->sbumpc();
    }
    // sgetc only looks at the following character, so after a lone carriage return the next record
    // keeps its first character.
    if (c == '\r' && in->sgetc() == '\n') in->sbumpc();
    ++line_;
    return true;
}

void RecordFile::rewind() {
    // seekg does nothing while the fail flag is set, and repeated at_end calls at the end of the
    // file can set it. The card name is kept.
    in_->clear();
    in_->seekg(0);
    record_.clear();
    line_ = 0;
}

bool RecordFile::at_end() { return in_->peek() == std::char_traits<char>::eof(); }

const std::string& RecordFile::next() {
    // line_ + 1 is the line where the absent record was expected.
    if (!try_next())
        throw InputError(name_, line_ + 1, card_, "", "the file ends early (a record is missing)");
    return record_;
}

void RecordFile::skip(int n) {
    for (int i = 0; i < n; ++i) next();
}

const std::string& RecordFile::begin_card(const std::string& card, int headers) {
    // Set before skipping, so that a file ending within the headers is reported under the new
    // card.
    card_ = card;
    skip(headers);
    return next();
}

void RecordFile::fail(const std::string& field, const std::string& message) const {
    throw InputError(name_, line_, card_, field, message);
}

Integer RecordFile::integer(int n, const std::string& field_name) const {
    Integer v = 0;
    const std::string f = record_field(record_, n);
    const FieldStatus s = parse_integer_field(f, v);
    if (s != FieldStatus::ok) fail(field_name, std::string(field_status_text(s)) + ": \"" + f + "\"");
    return v;
}

Real RecordFile::real(int n, const std::string& field_name, int implied_decimals) const {
    Real v = 0;
    const std::string f = record_field(record_, n);
    const FieldStatus s = parse_real_field(f, implied_decimals, v);
    if (s != FieldStatus::ok) fail(field_name, std::string(field_status_text(s)) + ": \"" + f + "\"");
    return v;
}

Keyword RecordFile::keyword(int n) const { return Keyword(record_field(record_, n)); }

// Leading blanks are kept and anything past column 80 is cut off; an all-blank field gives an
// empty string.
std::string RecordFile::file_name() const {
    std::string s = record_columns(record_, 9, 80);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace hs

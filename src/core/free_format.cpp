/*
 * Writes and reads records of blank-separated values. On the writing side every value becomes text
 * and passes through token(), which places blanks and wraps lines from the one number kept between
 * calls, column_. On the reading side next_token() fetches lines into text_ as they are needed and
 * cuts tokens from it; read() parses each token straight into the item's storage and then checks
 * its bounds. The parsers only return a status, which read() turns into an InputError through
 * fail(). Reading in pieces needs begin_record() before the first read() and end_record() after
 * the last, because the flags about the current line are reset there.
 */
#include "core/free_format.hpp"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <system_error>

#include "core/errors.hpp"

namespace hs {

// ---------------------------------------------------------------------------
// Writer

void FreeFormatWriter::begin_record() {
    if (column_ > 0) out_ << '\n';  // a record left open ends here
    column_ = 0;
}

void FreeFormatWriter::end_record() {
    out_ << '\n';
    column_ = 0;
}

void FreeFormatWriter::token(std::string_view t) {
    const int n = static_cast<int>(t.size());
    // The 1 is the blank before the token: with 95 columns used, 4 more characters just fit in 100
    // and 5 go to a new line. At column 0 no break is made, so an overlong token is not preceded
    // by an empty line.
    if (column_ > 0 && column_ + 1 + n > line_width) {
        out_ << '\n';
        column_ = 0;
    }
    if (column_ > 0) {
        out_ << ' ';
        ++column_;
    }
    out_ << t;
    column_ += n;
}

void FreeFormatWriter::put(double v) {
    if (std::isnan(v)) return token("NaN");
    if (std::isinf(v)) return token(v < 0 ? "-Infinity" : "Infinity");
    // The shortest text of a double takes at most 24 characters; to_chars is kept off the last two
    // bytes, which the ".0" below may need.
    char buf[40];
    // Shortest text that reads back to the same double.
    const auto r = std::to_chars(buf, buf + sizeof buf - 2, v);
    char* end = r.ptr;
    // "3" has neither point nor exponent and becomes "3.0", while "1e+22" is left as it is.
    if (std::string_view(buf, static_cast<std::size_t>(end - buf)).find_first_of(".e") == std::string_view::npos) {
        *end++ = '.';
        *end++ = '0';
    }
    token(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void FreeFormatWriter::put(bool v) { token(v ? "T" : "F"); }
void FreeFormatWriter::put(Logical v) { token(v ? "T" : "F"); }
void FreeFormatWriter::put(std::string_view text) { token(text); }

// The values go out one at a time, so a long span wraps between values and not inside one.
void FreeFormatWriter::put(std::span<const double> values) {
    for (double v : values) put(v);
}
void FreeFormatWriter::put(std::span<const Integer> values) {
    for (Integer v : values) put_integer(v);
}
void FreeFormatWriter::put(std::span<const Logical> values) {
    for (Logical v : values) put(v);
}

void FreeFormatWriter::put_integer(long long v) {
    // The lowest 64-bit integer takes 20 characters, so the conversion cannot run out of room and
    // its error code needs no test.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    token(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// ---------------------------------------------------------------------------
// Reader

namespace {

// Out of range is kept apart from malformed text so that read() can give each its own message.
enum class Parse { ok, not_valid, out_of_range };

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The carriage return is included so that lines ending in CR LF read like those ending in LF.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

// A real in any Fortran form: sign, digits with at most one point, then an
// exponent with a letter (E, D, Q) or with its sign alone.
Parse parse_real(std::string_view t, double& v) {
    // The token is rebuilt in s because from_chars takes neither a leading plus nor the letters D
    // and Q: "+2.5D-03" and "2.5-03" both become "2.5e-03".
    std::string s;
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') s += '-';
        ++i;
    }
    std::string whole, fraction;
    bool point = false;
    for (; i < n; ++i) {
        if (is_digit(t[i])) {
            (point ? fraction : whole) += t[i];
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            // A second point also stops the scan, and the exponent test below then refuses it, as
            // in "1.2.3".
            break;
        }
    }
    if (whole.empty() && fraction.empty()) return Parse::not_valid;
    // "1." and ".5" become "1.0" and "0.5" for the conversion.
    s += whole.empty() ? "0" : whole;
    s += '.';
    s += fraction.empty() ? "0" : fraction;
    if (i < n) {
        // Whatever stopped the digits has to open an exponent: a letter is consumed here, a bare
        // sign is left for the copying below.
        const char c = t[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q')
            ++i;
        else if (c != '+' && c != '-')
            return Parse::not_valid;
        s += 'e';
        if (i < n && (t[i] == '+' || t[i] == '-')) s += t[i++];
        int exponent_digits = 0;
        for (; i < n && is_digit(t[i]); ++i, ++exponent_digits) s += t[i];
        // Refuses an exponent without digits ("1e") and text after the exponent ("1e5x").
        if (exponent_digits == 0 || i < n) return Parse::not_valid;
    }
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    if (r.ec == std::errc::result_out_of_range) return Parse::out_of_range;
    if (r.ec != std::errc{} || r.ptr != end) return Parse::not_valid;
    return std::isfinite(v) ? Parse::ok : Parse::out_of_range;
}

Parse parse_integer(std::string_view t, Integer& v) {
    // from_chars takes a minus sign but no plus, so the plus is dropped first; a lone "+" then
    // leaves nothing to read.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty() || t[0] == '+') return Parse::not_valid;
    const char* end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, v);
    if (r.ec == std::errc::result_out_of_range) return Parse::out_of_range;
    // from_chars stops at the first character it cannot use and still reports success, so the
    // comparison with end is what refuses "12.5" and "7x".
    if (r.ec != std::errc{} || r.ptr != end) return Parse::not_valid;
    return Parse::ok;
}

Parse parse_logical(std::string_view t, Logical& v) {
    std::size_t i = (!t.empty() && t[0] == '.') ? 1 : 0;
    // Covers both an empty token and a lone "."; without it t[i] would read past the end.
    if (i >= t.size()) return Parse::not_valid;
    const char c = t[i];
    if (c == 'T' || c == 't') v = true;
    else if (c == 'F' || c == 'f') v = false;
    else return Parse::not_valid;
    return Parse::ok;
}

// Long tokens are cut to 40 characters to keep the error message readable.
std::string quoted(std::string_view t) {
    if (t.size() > 40) return "\"" + std::string(t.substr(0, 40)) + "...\"";
    return "\"" + std::string(t) + "\"";
}

// The item's name, with the subscripts of element `index` for an array.
std::string element_name(const FreeItem& item, std::size_t index) {
    // Subscripts are one-based with the first index fastest: for extents 3 and 20, index 49 gives
    // (2,17), from 49 % 3 + 1 and then 16 % 20 + 1.
    std::string s(item.name);
    if (item.rank == 0) return s;
    s += '(';
    std::size_t rest = index;
    for (int d = 0; d < item.rank; ++d) {
        const auto e = static_cast<std::size_t>(item.extent[static_cast<std::size_t>(d)]);
        if (d > 0) s += ',';
        // A zero extent is passed over, since taking the remainder by it would divide by zero.
        s += std::to_string((e > 0 ? rest % e : rest) + 1);
        if (e > 0) rest /= e;
    }
    s += ')';
    return s;
}

}  // namespace

void FreeFormatReader::fail(const FreeItem& item, std::size_t index, const std::string& message) const {
    // line_ advances only after a successful getline, so when the file ends early the error names
    // the last line that was read.
    throw InputError(file_, line_, record_, element_name(item, index), message);
}

void FreeFormatReader::begin_record(std::string record_name) {
    record_ = std::move(record_name);
    // Closing the line without reading makes the first token fetch a new one, so whatever was left
    // on the previous line is dropped.
    line_open_ = false;
    line_taken_ = false;
    after_comma_ = false;
    value_seen_ = false;
}

void FreeFormatReader::end_record() {
    if (!line_taken_) {
        // A record of no values still takes its line.
        if (!std::getline(in_, text_))
            throw InputError(file_, line_, record_, "", "the file ends before this record");
        ++line_;
        pos_ = 0;
        line_open_ = true;
    }
    if (whole_lines_ && line_open_) {
        // Separators after the last value, commas included, do not count as further values.
        std::size_t p = pos_;
        while (p < text_.size() && is_separator(text_[p])) ++p;
        if (p < text_.size())
            throw InputError(file_, line_, record_, "",
                             "more values than the record holds (\"" + text_.substr(p, 20) +
                                 "\" follows its last value): a line repeated, or the file written by another case");
    }
    line_open_ = false;
    line_taken_ = true;
}

// The view returned points into text_ and holds only until the next line is read; read() finishes
// with each token before it asks for another.
std::string_view FreeFormatReader::next_token(const FreeItem& item, std::size_t index) {
    for (;;) {
        if (!line_open_) {
            if (!std::getline(in_, text_)) fail(item, index, "the file ends before this value");
            ++line_;
            pos_ = 0;
            line_open_ = true;
            line_taken_ = true;
        }
        while (pos_ < text_.size() && is_separator(text_[pos_]) && text_[pos_] != ',') ++pos_;
        // after_comma_ survives the line end, so a line ending in a comma followed by one starting
        // with a comma is still an empty value.
        if (pos_ >= text_.size()) {
            line_open_ = false;
            continue;
        }
        if (text_[pos_] == ',') {
            // In "1,,2" the first comma sets after_comma_ and the second finds it set; in ",1" no
            // value has been seen yet. Both fail.
            if (after_comma_ || !value_seen_)
                fail(item, index, "the value is empty (a comma with no value before it)");
            after_comma_ = true;
            ++pos_;
            continue;
        }
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !is_separator(text_[pos_])) ++pos_;
        after_comma_ = false;
        value_seen_ = true;
        return std::string_view(text_).substr(start, pos_ - start);
    }
}

void FreeFormatReader::read(const FreeItem& item) {
    for (std::size_t i = 0; i < item.count; ++i) {
        const std::string_view t = next_token(item, i);
        // Tested before parsing to give a specific message; a logical such as "T*2" would
        // otherwise pass, because only its first letter is looked at.
        if (t.find('*') != std::string_view::npos)
            fail(item, i, quoted(t) + ": repeat counts (r*value) are not accepted");
        Parse p = Parse::ok;
        switch (item.type) {
            case FreeItem::Type::real:
                // The value lands in the caller's storage before its bounds are checked, so after
                // a bounds error that element already holds the refused value.
                p = parse_real(t, static_cast<double*>(item.data)[i]);
                if (p == Parse::not_valid) fail(item, i, quoted(t) + " is not a number");
                if (p == Parse::out_of_range) fail(item, i, quoted(t) + " is not a finite 8-byte real");
                check_bounds(item, i, static_cast<double*>(item.data)[i], t);
                break;
            case FreeItem::Type::integer:
                p = parse_integer(t, static_cast<Integer*>(item.data)[i]);
                if (p == Parse::not_valid) fail(item, i, quoted(t) + " is not an integer");
                if (p == Parse::out_of_range) fail(item, i, quoted(t) + " does not fit a 4-byte integer");
                check_bounds(item, i, static_cast<Integer*>(item.data)[i], t);
                break;
            case FreeItem::Type::logical:
                p = parse_logical(t, static_cast<Logical*>(item.data)[i]);
                if (p != Parse::ok) fail(item, i, quoted(t) + " is not a logical (T or F)");
                break;
        }
    }
}

void FreeFormatReader::check_bounds(const FreeItem& item, std::size_t index, double v, std::string_view t) const {
    // Both bounds are themselves allowed values.
    if (!item.bounded || (v >= item.least && v <= item.greatest)) return;
    const auto number = [](double x) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.10g", x);
        return std::string(buf);
    };
    std::string range;
    // An infinite bound marks a one-sided range, so the message names only the finite side: -1
    // against 0 .. infinity "is below the least value it may take, 0".
    if (std::isinf(item.greatest))
        range = "is below the least value it may take, " + number(item.least);
    else if (std::isinf(item.least))
        range = "is above the greatest value it may take, " + number(item.greatest);
    else
        range = "lies outside " + number(item.least) + " .. " + number(item.greatest);
    fail(item, index, quoted(t) + " " + range + (item.why.empty() ? "" : ": " + std::string(item.why)));
}

void FreeFormatReader::read_record(std::string record_name, std::initializer_list<FreeItem> items) {
    begin_record(std::move(record_name));
    // If an item fails, the exception leaves the record open and the items before it already
    // stored.
    for (const FreeItem& item : items) read(item);
    end_record();
}

}  // namespace hs

// Free-format text files: the restart file and the vector-plot file.
//
// A record is one write: it starts on a new line and may continue on further
// lines.  Values are separated by one blank; a line holds at most
// FreeFormatWriter::line_width columns (a single longer value, a long text
// say, gets a line of its own).  Integers are written plain, reals in the
// shortest form that reads back to the same double bit for bit ("0.1",
// "1e-300", "-0.0", "5e-324"; a whole number keeps a ".0" so that it reads as
// a real to the eye too), logicals as T or F, texts as they are, without
// quotes (so a text holding blanks is for the eye and for tools that read it
// by columns: the reader below reads numbers and logicals only).  Non-finite
// reals are written "NaN", "Infinity", "-Infinity"; the reader refuses them.
//
// A reader record starts at the beginning of a new line, takes its values from
// as many lines as they need (separators: blanks, tabs, commas and line
// ends), and skips the rest of its last line.  A record of no values still
// takes one line, as the writer writes an empty line for it.  Accepted values:
//   integer  optional sign and digits, within the 4-byte range;
//   real     Fortran forms: 12, -1.5, .5, 1.e3, 2.5E-03, 2.5D-03, 2.5-03;
//   logical  T, F, .TRUE., .false., or any word beginning with [.]T or [.]F.
// An item may carry bounds (FreeItem::within): a value outside them is an
// error naming the element.  With whole_lines on, the rest of a record's last
// line must be blank.
// Two commas with only blanks between (or a comma opening a record) leave a
// value empty: that is an error, as are repeat counts (3*0.0) and slashes.
// Every failure throws hs::InputError with the file, the line, the record and
// the item (for an array element also its subscripts, e.g. "U(3,17)").
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

class FreeFormatWriter {
public:
    static constexpr int line_width = 100;

    explicit FreeFormatWriter(std::ostream& out) : out_(out) {}

    // One record: all values, then the end of the line.
    template <class... V>
    void write(const V&... values) {
        begin_record();
        (put(values), ...);
        end_record();
    }

    // The same in pieces, for records built in loops.
    void begin_record();
    void end_record();

    void put(double v);
    void put(bool v);
    void put(Logical v);
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    void put(T v) {
        put_integer(static_cast<long long>(v));
    }
    void put(std::string_view text);
    void put(const char* text) { put(std::string_view(text)); }
    void put(const std::string& text) { put(std::string_view(text)); }
    template <int N>
    void put(const Text<N>& text) {
        put(text.view());
    }
    void put(std::span<const double> values);
    void put(std::span<const Integer> values);
    void put(std::span<const Logical> values);
    // A whole array in storage order, first index fastest.
    template <class T, int R>
    void put(const ArrayBase<T, R>& a) {
        for (const T& x : a) put(x);
    }

private:
    void put_integer(long long v);
    void token(std::string_view t);

    std::ostream& out_;
    int column_ = 0;
};

// One item of a record to read: a named scalar, span or array of reals,
// integers or logicals.
struct FreeItem {
    enum class Type { real, integer, logical };

    std::string_view name;
    Type type = Type::real;
    void* data = nullptr;
    std::size_t count = 0;
    int rank = 0;                  // 0: a scalar
    std::array<int, 4> extent{};  // of an array, for the subscripts in messages
    // Reals and integers only: the least and greatest value the item may
    // take, and why (for the message that refuses any other value).
    bool bounded = false;
    double least = 0.0, greatest = 0.0;
    std::string_view why;

    FreeItem within(double lo, double hi, std::string_view reason = {}) const {
        FreeItem c = *this;
        c.bounded = true;
        c.least = lo;
        c.greatest = hi;
        c.why = reason;
        return c;
    }

    FreeItem(std::string_view n, double& v) : name(n), type(Type::real), data(&v), count(1) {}
    FreeItem(std::string_view n, Integer& v) : name(n), type(Type::integer), data(&v), count(1) {}
    FreeItem(std::string_view n, Logical& v) : name(n), type(Type::logical), data(&v), count(1) {}
    FreeItem(std::string_view n, std::span<double> v) : FreeItem(n, Type::real, v.data(), v.size()) {}
    FreeItem(std::string_view n, std::span<Integer> v) : FreeItem(n, Type::integer, v.data(), v.size()) {}
    FreeItem(std::string_view n, std::span<Logical> v) : FreeItem(n, Type::logical, v.data(), v.size()) {}
    template <class T, int R>
    FreeItem(std::string_view n, ArrayBase<T, R>& a)
        : FreeItem(n, type_of<T>(), a.data(), a.size()) {
        static_assert(R <= 4, "arrays of rank 1 to 4");
        rank = R;
        for (int d = 1; d <= R; ++d) extent[static_cast<std::size_t>(d - 1)] = a.extent(d);
    }

private:
    FreeItem(std::string_view n, Type t, void* p, std::size_t c)
        : name(n), type(t), data(p), count(c), rank(1) {
        extent[0] = static_cast<int>(c);
    }
    template <class T>
    static constexpr Type type_of() {
        static_assert(std::same_as<T, double> || std::same_as<T, Integer> || std::same_as<T, Logical>,
                      "free-format items are reals, 4-byte integers or logicals");
        if constexpr (std::same_as<T, double>) return Type::real;
        else if constexpr (std::same_as<T, Integer>) return Type::integer;
        else return Type::logical;
    }
};

class FreeFormatReader {
public:
    // `file_name` names the file in messages.
    FreeFormatReader(std::istream& in, std::string file_name) : in_(in), file_(std::move(file_name)) {}

    // One record: begins at a new line, reads the items in order, skips the
    // rest of the last line.  `record_name` names the record in messages.
    void read_record(std::string record_name, std::initializer_list<FreeItem> items);

    // The same in pieces, for records read in loops.
    void begin_record(std::string record_name);
    void read(const FreeItem& item);
    template <class T>
    void read(std::string_view name, T&& target) {
        read(FreeItem(name, target));
    }
    void end_record();

    // With whole lines on, a record must end at the end of its last line:
    // a value left on that line (or on the line of a record of no values)
    // is refused as one the record does not hold, instead of skipped.
    void whole_lines(bool on) { whole_lines_ = on; }

    const std::string& file_name() const { return file_; }
    int line() const { return line_; }  // number of the last line read

private:
    std::string_view next_token(const FreeItem& item, std::size_t index);
    [[noreturn]] void fail(const FreeItem& item, std::size_t index, const std::string& message) const;
    void check_bounds(const FreeItem& item, std::size_t index, double value, std::string_view text) const;

    std::istream& in_;
    std::string file_;
    std::string record_;
    std::string text_;           // the current line
    std::size_t pos_ = 0;
    int line_ = 0;
    bool line_open_ = false;     // the current line still belongs to the record
    bool line_taken_ = false;    // the record has taken a line
    bool after_comma_ = false;   // the last separator held a comma
    bool value_seen_ = false;    // the record has read a value
    bool whole_lines_ = false;
};

}  // namespace hs

// Fixed-column text records: the control file, the initial-profile files,
// graph.npt and the time-varying input files all read through this.
//
// A data record is cut into 8-column fields: columns 1-8 are a label, field n
// is columns 8n+1 .. 8n+8; a file name is columns 9-80.  Records may be longer
// than 80 columns; a line ends at a line feed, a carriage return with a line
// feed, or a lone carriage return.  Blanks inside a
// numeric field are ignored and an all-blank (or missing) field reads as 0.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "core/types.hpp"

namespace hs {

// Result of parsing one numeric field on its own.
enum class FieldStatus { ok, not_a_number, decimal_point_in_integer, out_of_range };

// Integer field: optional sign and digits, blanks ignored, all blank = 0.
FieldStatus parse_integer_field(std::string_view field, Integer& value);

// Real field.  Written with a decimal point it is taken as written; without
// one its digits carry `implied_decimals` implied decimals.  An exponent
// (E, e, D, d, or a bare sign after the digits) applies to the value.
FieldStatus parse_real_field(std::string_view field, int implied_decimals, Real& value);

// Characters [first, last] (1-based, inclusive) of a record, blank-padded when
// the record is shorter.
std::string record_columns(std::string_view record, int first, int last);

// Field n (columns 8n+1 .. 8n+8) of a record, blank-padded.
std::string record_field(std::string_view record, int n);

// The description used in messages for a failed field.
const char* field_status_text(FieldStatus s);

// One open fixed-column text file, read forward record by record.
class RecordFile {
public:
    // `display_name` is the name used in messages (the name as given in the
    // case); `path` is where the file is opened.
    RecordFile(std::string display_name, const std::string& path);
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }  // where the file was opened
    int line() const { return line_; }               // line number of the current record
    const std::string& record() const { return record_; }

    // Card context for messages ("TIME CON", "GRID", ...).
    void set_card(std::string card) { card_ = std::move(card); }
    const std::string& card() const { return card_; }

    // Reads the next record; at the end of the file raises an InputError
    // saying that the file ends early.
    const std::string& next();
    // Reads the next record if there is one.
    bool try_next();
    bool at_end();
    void skip(int n);
    // Goes back to the start of the file, before its first record.
    void rewind();
    // Skips `headers` records, then reads the first data record of a card.
    const std::string& begin_card(const std::string& card, int headers = 2);

    // Fields of the current record.
    Integer integer(int n, const std::string& field_name) const;
    Real real(int n, const std::string& field_name, int implied_decimals = 0) const;
    Keyword keyword(int n) const;
    std::string file_name() const;  // columns 9-80, trailing blanks removed
    std::string columns(int first, int last) const { return record_columns(record_, first, last); }

    [[noreturn]] void fail(const std::string& field, const std::string& message) const;

private:
    std::string name_;
    std::string path_;
    std::unique_ptr<std::ifstream> in_;
    std::string record_;
    std::string card_;
    int line_ = 0;
};

}  // namespace hs

// The table of input series: every quantity that the time-varying input
// files and the shade file carry, with the file kind, the column it stands
// in, its unit, the range of values that real weather and water can have,
// and how it is carried between records.  The boundary reader refuses a
// value outside its range where it reads it (file, line, field), and
// docs/input-series.md is this table written out for the model's users (a
// test keeps the two alike).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/types.hpp"

namespace hs::boundary {

struct InputSeries {
    const char* kind;           // file kind, as the reference names it: "meteorology"
    const char* file_field;     // control-file field that names the file: "METEOROLOGY_FILE"
    const char* column;         // where the value stands: "field 2 (columns 9-16)"
    const char* quantity;       // the state's name of the value: "TAIR"
    const char* meaning;        // "air temperature"
    const char* unit;           // "deg C", "m^3/s", "" for a pure number
    Real minimum;               // accepted range, bounds included
    Real maximum;
    bool bounded;               // false: any number is taken
    const char* interpolation;  // the switch that interpolates it, or "steps"
};

// Every row, in the order of the files as the reader opens them.
std::span<const InputSeries> input_series_table();

// The row of `quantity`; a name that is not in the table is a programming
// error (std::logic_error).
const InputSeries& input_series(std::string_view quantity);

// When `value` lies outside the row's range: the message that refuses it
// ("the air temperature 1034 deg C lies outside -100 to 70 deg C ...").
std::optional<std::string> out_of_range(const InputSeries& series, Real value);

}  // namespace hs::boundary

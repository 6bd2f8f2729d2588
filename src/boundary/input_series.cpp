/*
 * Holds the input series as one constant table and serves it three ways: as a whole, by quantity
 * name, and as a range test on a row already found. A caller looks up its rows once, while setting
 * up a BoundaryFile, and each value read is then tested against its row without another search.
 * The test hands back a message instead of throwing, so the caller can add the file, line and
 * field. Rows are filled by position, in the member order of InputSeries, and several neighbouring
 * members share a type, so a swapped pair would still compile.
 */
#include "boundary/input_series.hpp"

#include <stdexcept>

#include "core/input_bounds.hpp"

namespace hs::boundary {

namespace {

using namespace hs::bounds;

// This is pi/2 rounded up in its last digit, so pi/2 itself passes the inclusive range of
// TOPOGRAPHIC_ANGLE. The negative bound lets the terrain fall below the horizontal as well.
constexpr Real HALF_TURN = 1.5707963267949;  // rad, a horizon angle straight up

// clang-format off
constexpr InputSeries TABLE[] = {
    {"wind sheltering", "WIND_SHELTERING_FILE", "fields 2 onward, one per segment 1 to NSEGMENTS, nine to a line",
     "WIND_SHELTERING", "wind-sheltering coefficient (factor on the wind speed)", "", 0.0, WIND_SHELTERING_MAX, true, "steps"},

    {"shade", "SHADE_FILE", "field 1 (columns 9-16), one line per segment",
     "SHADE_INPUT", "shade factor (share of the short wave that reaches the water; negative: computed)", "", -1.0e30, 1.0, true, "read once"},
    {"shade", "SHADE_FILE", "fields 2-3 (columns 17-32)",
     "VEGETATION_TOP", "top elevation of the bank vegetation", "m", -ELEVATION_MAX, ELEVATION_MAX, true, "read once"},
    {"shade", "SHADE_FILE", "fields 4-5 (columns 33-48)",
     "VEGETATION_DISTANCE", "distance of the bank vegetation from the centreline", "m", 0.0, CELL_WIDTH_MAX, true, "read once"},
    {"shade", "SHADE_FILE", "fields 6-9 (columns 49-80)",
     "SHADE_REDUCTION", "shade reduction factor", "", 0.0, 1.0, true, "read once"},
    {"shade", "SHADE_FILE", "fields 10-27 (columns 81-224)",
     "TOPOGRAPHIC_ANGLE", "horizon angle of the terrain in a sector of 20 degrees", "rad", -HALF_TURN, HALF_TURN, true, "read once"},
    {"shade", "SHADE_FILE", "fields 28-29 (columns 225-240)",
     "SHADE_WINDOW_DAY", "start or end of the shade window (day of the year)", "", 0.0, 366.0, true, "read once"},

    {"meteorology", "METEOROLOGY_FILE", "field 2 (columns 9-16)",
     "TAIR", "air temperature", "deg C", AIR_TEMPERATURE_MIN, AIR_TEMPERATURE_MAX, true, "METEOROLOGY_INTERPOLATION_SWITCH"},
    {"meteorology", "METEOROLOGY_FILE", "field 3 (columns 17-24)",
     "TDEW", "dew-point temperature", "deg C", AIR_TEMPERATURE_MIN, DEW_POINT_MAX, true, "METEOROLOGY_INTERPOLATION_SWITCH"},
    {"meteorology", "METEOROLOGY_FILE", "field 4 (columns 25-32)",
     "WIND", "wind speed", "m/s", 0.0, WIND_SPEED_MAX, true, "METEOROLOGY_INTERPOLATION_SWITCH"},
    {"meteorology", "METEOROLOGY_FILE", "field 5 (columns 33-40)",
     "PHI", "wind direction", "rad", 0.0, 0.0, false, "METEOROLOGY_INTERPOLATION_SWITCH"},
    {"meteorology", "METEOROLOGY_FILE", "field 6 (columns 41-48)",
     "CLOUD", "cloud cover", "tenths", 0.0, CLOUD_COVER_MAX, true, "METEOROLOGY_INTERPOLATION_SWITCH"},
    {"meteorology", "METEOROLOGY_FILE", "field 7 (columns 49-56), only with SHORT_WAVE_FROM_FILE_SWITCH on",
     "SRON", "short-wave solar radiation (94 per cent of it is kept)", "W/m^2", SHORT_WAVE_MIN, SHORT_WAVE_MAX, true,
     "METEOROLOGY_INTERPOLATION_SWITCH"},

    {"light extinction", "WATER_EXTINCTION_FILE", "field 2 (columns 9-16)",
     "WATER_EXTINCTION", "light extinction coefficient of water", "1/m", 0.0, EXTINCTION_MAX, true,
     "EXTINCTION_INTERPOLATION_SWITCH"},

    {"withdrawals", "QWD_FILE", "fields 2 onward, one per withdrawal, nine to a line",
     "QWD", "withdrawal flow", "m^3/s", 0.0, FLOW_MAX, true, "WITHDRAWAL_INTERPOLATION_SWITCH"},

    {"tributary inflow", "QTR_FILE", "field 2 (columns 9-16)",
     "QTR", "tributary inflow (negative: a loss)", "m^3/s", -FLOW_MAX, FLOW_MAX, true, "TRIBUTARY_INTERPOLATION_SWITCH"},
    {"tributary temperature", "TTR_FILE", "field 2 (columns 9-16)",
     "TTR", "tributary temperature", "deg C", WATER_TEMPERATURE_MIN, WATER_TEMPERATURE_MAX, true,
     "TRIBUTARY_INTERPOLATION_SWITCH"},
    {"tributary concentration", "CTR_FILE", "fields 2 onward, one per constituent of the tributary's list",
     "CTR", "tributary concentration", "g/m^3", 0.0, CONCENTRATION_MAX, true, "TRIBUTARY_INTERPOLATION_SWITCH"},

    {"branch inflow", "QIN_FILE", "field 2 (columns 9-16)",
     "QIN", "branch inflow", "m^3/s", 0.0, FLOW_MAX, true, "INFLOW_INTERPOLATION_SWITCH"},
    {"branch inflow temperature", "TIN_FILE", "field 2 (columns 9-16)",
     "TIN", "inflow temperature", "deg C", WATER_TEMPERATURE_MIN, WATER_TEMPERATURE_MAX, true,
     "INFLOW_INTERPOLATION_SWITCH"},
    {"branch inflow concentration", "CIN_FILE", "fields 2 onward, one per constituent of the branch's inflow list",
     "CIN", "inflow concentration", "g/m^3", 0.0, CONCENTRATION_MAX, true, "INFLOW_INTERPOLATION_SWITCH"},

    {"outflow", "QSTR_FILE", "fields 2 onward, one per outlet structure of the branch, nine to a line",
     "QSTR", "outflow through an outlet structure", "m^3/s", 0.0, FLOW_MAX, true, "STRUCTURE_INTERPOLATION_SWITCH"},

    {"precipitation", "PRECIPITATION_RATE_FILE", "field 2 (columns 9-16)",
     "PRECIPITATION_RATE", "precipitation rate", "m/s", 0.0, PRECIPITATION_RATE_MAX, true, "steps"},
    {"precipitation temperature", "PRECIPITATION_TEMPERATURE_FILE", "field 2 (columns 9-16)",
     "PRECIPITATION_TEMPERATURE", "precipitation temperature", "deg C", AIR_TEMPERATURE_MIN, AIR_TEMPERATURE_MAX, true,
     "steps"},
    {"precipitation concentration", "PRECIPITATION_CONCENTRATION_FILE",
     "fields 2 onward, one per constituent of the branch's precipitation list",
     "PRECIPITATION_CONCENTRATION", "precipitation concentration", "g/m^3", 0.0, CONCENTRATION_MAX, true, "steps"},

    {"distributed-tributary inflow", "QDTR_FILE", "field 2 (columns 9-16)",
     "QDTR", "distributed-tributary inflow (negative: a loss)", "m^3/s", -FLOW_MAX, FLOW_MAX, true,
     "DISTRIBUTED_TRIBUTARY_INTERPOLATION_SWITCH"},
    {"distributed-tributary temperature", "TDTR_FILE", "field 2 (columns 9-16)",
     "TDTR", "distributed-tributary temperature", "deg C", WATER_TEMPERATURE_MIN, WATER_TEMPERATURE_MAX, true,
     "DISTRIBUTED_TRIBUTARY_INTERPOLATION_SWITCH"},
    {"distributed-tributary concentration", "CDT_FILE",
     "fields 2 onward, one per constituent of the branch's distributed-tributary list",
     "CDT", "distributed-tributary concentration", "g/m^3", 0.0, CONCENTRATION_MAX, true,
     "DISTRIBUTED_TRIBUTARY_INTERPOLATION_SWITCH"},

    {"upstream-head elevation", "ELUH_FILE", "field 2 (columns 9-16)",
     "ELUH", "water-surface elevation of the upstream head", "m", -ELEVATION_MAX, ELEVATION_MAX, true,
     "HEAD_INTERPOLATION_SWITCH"},
    {"upstream-head temperature", "UPSTREAM_HEAD_TEMPERATURE_FILE",
     "fields 2 onward, layers 2 to the bottom layer, nine to a line",
     "UPSTREAM_HEAD_TEMPERATURE", "upstream-head temperature", "deg C", WATER_TEMPERATURE_MIN, WATER_TEMPERATURE_MAX,
     true, "HEAD_INTERPOLATION_SWITCH"},
    {"upstream-head concentration", "UPSTREAM_HEAD_CONCENTRATION_FILE",
     "as the temperature, one record per active constituent but AGE",
     "UPSTREAM_HEAD_CONCENTRATION", "upstream-head concentration", "g/m^3", 0.0, CONCENTRATION_MAX, true,
     "HEAD_INTERPOLATION_SWITCH"},
    {"downstream-head elevation", "ELDH_FILE", "field 2 (columns 9-16)",
     "ELDH", "water-surface elevation of the downstream head", "m", -ELEVATION_MAX, ELEVATION_MAX, true,
     "HEAD_INTERPOLATION_SWITCH"},
    {"downstream-head temperature", "DOWNSTREAM_HEAD_TEMPERATURE_FILE",
     "fields 2 onward, layers 2 to the bottom layer, nine to a line",
     "DOWNSTREAM_HEAD_TEMPERATURE", "downstream-head temperature", "deg C", WATER_TEMPERATURE_MIN,
     WATER_TEMPERATURE_MAX, true, "HEAD_INTERPOLATION_SWITCH"},
    {"downstream-head concentration", "DOWNSTREAM_HEAD_CONCENTRATION_FILE",
     "as the temperature, one record per active constituent but AGE",
     "DOWNSTREAM_HEAD_CONCENTRATION", "downstream-head concentration", "g/m^3", 0.0, CONCENTRATION_MAX, true,
     "HEAD_INTERPOLATION_SWITCH"},

    {"gates", "GATE_VALUE_FILE", "fields 2 onward, one per gate",
     "GATE_OPENING", "gate opening", "", 0.0, GATE_OPENING_MAX, true, "steps"},
    {"gates", "GATE_VALUE_FILE", "fields 2 onward, one per gate of type \"     ZGT\"",
     "GATE_SILL_ELEVATION", "gate sill elevation", "m", -ELEVATION_MAX, ELEVATION_MAX, true, "steps"},
};
// clang-format on

std::string with_unit(Real v, const char* unit) {
    // A pure number has the empty string as its unit and gets no trailing blank: a shade factor
    // prints as the bare number, an air temperature as the number, one blank and "deg C".
    std::string s = number_text(v);
    // This reads the first character of the unit, so a row must give "" and not a null pointer
    // when it has no unit.
    if (*unit) {
        s += ' ';
        s += unit;
    }
    return s;
}

}  // namespace

// The span views the constant table itself, which lives as long as the program. Callers may
// therefore keep pointers to its rows, as BoundaryFile does in its list of series. A file that
// carries several quantities has several rows with the same file_field, so only the quantity
// identifies a row.
std::span<const InputSeries> input_series_table() { return TABLE; }

// The search compares whole names, case included, from the top of the table. It is linear, which
// suits a lookup made during set-up; code that runs for every record should hold on to the
// returned reference.
const InputSeries& input_series(std::string_view quantity) {
    // The first match wins, so a quantity must stay unique in the table: a second row of the same
    // name could never be reached from here and its range would never be applied.
    for (const InputSeries& row : TABLE)
        if (quantity == row.quantity) return row;
    // This is a logic_error and not an InputError because the name comes from the program and not
    // from the user's files.
    throw std::logic_error("no input series " + std::string(quantity));
}

std::optional<std::string> out_of_range(const InputSeries& row, Real value) {
    // Both bounds belong to the range: a shade reduction of exactly 0 or 1 is accepted. The test
    // is written as "inside" and not as "below or above", so a NaN, for which each comparison is
    // false, is refused by a bounded row. An unbounded row such as PHI returns here before its 0.0
    // to 0.0 bounds are looked at, so those zeros are only fillers.
    if (!row.bounded || (value >= row.minimum && value <= row.maximum)) return std::nullopt;
    std::string range;
    // A minimum of -1.0e30 marks a series with no real lower limit, and the cut at -1.0e29
    // recognises it without an exact comparison. The message then names only the upper limit: a
    // shade factor of 1.5 "lies above 1", where the other form would print a meaningless huge
    // negative number.
    if (row.minimum <= -1.0e29) range = "above " + with_unit(row.maximum, row.unit);
    else range = "outside " + number_text(row.minimum) + " to " + with_unit(row.maximum, row.unit);
    // The hint about columns is there because a value far out of range often comes from a field
    // that is shifted against its 8 columns, so that digits of two neighbours are read as one
    // number.
    return "the " + std::string(row.meaning) + " " + with_unit(value, row.unit) + " lies " + range +
           ", which no real weather or water reaches (values stand in 8-column fields: the day in "
           "columns 1-8, then columns 9-16, 17-24, ...; blanks inside a field are ignored)";
}

}  // namespace hs::boundary

// The graph control file graph.npt: the printed label, display range, display
// multiplier and graph switch of every constituent slot, hydrodynamic field
// and derived constituent, and the print format of each hydrodynamic field.
//
// Layout (fixed columns; numbers in 8-column fields, blanks ignored, an
// all-blank field reads 0, a number without a decimal point is whole):
//
//   section 1  3 header lines, then one line per constituent slot in slot order
//              1-43 label, 46-53 scale, 54-61 minimum, 62-69 maximum, 70-77 switch
//   section 2  2 header lines, then one line per hydrodynamic field (15)
//              1-43 label, 45-53 print format, 54-61 minimum, 62-69 maximum,
//              70-77 switch
//   section 3  2 header lines, then one line per derived constituent (23),
//              laid out as section 1
//
// Anything after column 77 and after the last derived-constituent line is
// ignored.  A print format is a format of one number field as the number
// formatter reads it ("F10.3", "(E10.3)", ...; see core/number_format.hpp)
// that writes a value in a fixed width of at most 10 characters, the width of
// a cell of the snapshot's grid tables.
#pragma once

#include <filesystem>
#include <string>

#include "state/model_state.hpp"
#include "core/types.hpp"

namespace hs {

// Reads graph.npt from the case directory into the graph settings, then
// derives every constituent's short name, unit and mass unit and left-adjusts
// the print formats.  A missing file, a short file, a letter in a number
// field or a print format that cannot write a number into a grid-table cell
// raises InputError.
void READ_GRAPH_FILE(ModelState& s, const std::filesystem::path& case_dir);

// The name, unit and mass unit taken from one constituent label (name, a
// comma, a blank, a unit whose exponent is written with a caret).
struct ConstituentLabelParts {
    Text<19> name;
    Text<6> unit;
    Text<4> mass_unit;
};
ConstituentLabelParts split_constituent_label(const Text<43>& label);

// The print format with its leading blanks moved to the end.
Text<9> left_adjusted(const Text<9>& format);

}  // namespace hs

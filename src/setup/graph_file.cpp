#include "setup/graph_file.hpp"

#include <string_view>

#include "control/read_control_support.hpp"
#include "core/errors.hpp"
#include "core/number_format.hpp"
#include "core/records.hpp"
#include "setup/setup_common.hpp"

namespace hs {

namespace {

// Characters of one cell of the snapshot's grid tables.
constexpr int GRID_CELL_WIDTH = 10;

// A number in columns first..last of the current line.
Real number(const RecordFile& f, int first, int last, const char* field) {
    const std::string text = f.columns(first, last);
    Real v = 0.0;
    const FieldStatus st = parse_real_field(text, 0, v);
    if (st != FieldStatus::ok) f.fail(field, std::string(field_status_text(st)) + ": \"" + text + "\"");
    return v;
}

// One line of section 1 or 3: label, scale, minimum, maximum, switch.
struct ScaledLine {
    Text<43> label;
    Real scale = 0.0, min = 0.0, max = 0.0;
    Keyword sw;
};

// A graph switch is on only when it reads "      ON"; a slip of its
// spelling ("ON      ", "     on") is warned about as in the control file.
Keyword graph_switch(const RecordFile& f, const std::string& field) {
    const Keyword k(f.columns(70, 77));
    check_keyword_spelling(f.name(), f.line(), field, k, KeywordChoices{{ON_TEXT}, {OFF_TEXT}, "OFF"});
    return k;
}

ScaledLine read_scaled_line(RecordFile& f, const std::string& switch_field) {
    f.next();
    ScaledLine l;
    l.label = Text<43>(f.columns(1, 43));
    l.scale = number(f, 46, 53, "scale");
    l.min = number(f, 54, 61, "minimum");
    l.max = number(f, 62, 69, "maximum");
    l.sw = graph_switch(f, switch_field);
    return l;
}

// 1-based position of the first `ch` in the label, 0 when absent.
int position_of(const Text<43>& label, char ch) {
    for (int n = 0; n < 43; ++n)
        if (label.c[n] == ch) return n + 1;
    return 0;
}

// Characters first..last (1-based) of the label; positions outside it read as
// blanks, and an empty range gives an empty text.
std::string label_part(const Text<43>& label, int first, int last) {
    std::string out;
    for (int p = first; p <= last; ++p) out += (p >= 1 && p <= 43) ? label.c[p - 1] : ' ';
    return out;
}

}  // namespace

ConstituentLabelParts split_constituent_label(const Text<43>& label) {
    ConstituentLabelParts parts;
    const int comma = position_of(label, ',');
    const int caret = position_of(label, '^');
    // The unit runs from two characters after the comma to two characters
    // after the caret ("g/m^3" takes the exponent digit with it).
    if (caret + 2 >= comma + 2) parts.unit = Text<6>(label_part(label, comma + 2, caret + 2));
    if (comma > 1) parts.name = Text<19>(label_part(label, 1, comma - 1));
    parts.mass_unit = Text<4>(std::string(1, parts.unit.c[0]));
    // A label in mg/m^3 is printed in g/m^3.
    if (parts.unit.c[0] == 'm') {
        parts.unit = Text<6>("g/m^3");
        parts.mass_unit = Text<4>("g");
    }
    return parts;
}

Text<9> left_adjusted(const Text<9>& format) {
    int lead = 0;
    while (lead < 9 && format.c[lead] == ' ') ++lead;
    return Text<9>(std::string_view(format.c + lead, static_cast<std::size_t>(9 - lead)));
}

void READ_GRAPH_FILE(ModelState& s, const std::filesystem::path& case_dir) {
    auto& out = s.out;
    auto& par = s.param;
    const Integer nc = s.dims.NCONSTITUENTS;

    RecordFile f(setup::case_display_name(case_dir, "graph.npt"), (case_dir / "graph.npt").string());

    f.set_card("constituents");
    f.skip(3);
    for (Integer jc = 1; jc <= nc; ++jc) {
        const ScaledLine l = read_scaled_line(f, "CONSTITUENT_GRAPH_SWITCH(" + std::to_string(jc) + ")");
        out.CONSTITUENT_GRAPH_LABEL(jc) = l.label;
        out.CONSTITUENT_GRAPH_SCALE(jc) = l.scale;
        out.CONSTITUENT_GRAPH_MIN(jc) = l.min;
        out.CONSTITUENT_GRAPH_MAX(jc) = l.max;
        out.CONSTITUENT_GRAPH_SWITCH(jc) = l.sw;
    }

    f.set_card("hydrodynamic fields");
    f.skip(2);
    for (Integer p = 1; p <= Dimensions::NHYDRODYNAMIC_FIELDS; ++p) {
        f.next();
        out.HYDRODYNAMIC_GRAPH_LABEL(p) = Text<43>(f.columns(1, 43));
        out.HYDRODYNAMIC_GRAPH_FORMAT(p) = left_adjusted(Text<9>(f.columns(45, 53)));
        out.HYDRODYNAMIC_GRAPH_MIN(p) = number(f, 54, 61, "minimum");
        out.HYDRODYNAMIC_GRAPH_MAX(p) = number(f, 62, 69, "maximum");
        out.HYDRODYNAMIC_GRAPH_SWITCH(p) = graph_switch(f, "HYDRODYNAMIC_GRAPH_SWITCH(" + std::to_string(p) + ")");
        // The snapshot's grid tables print the field in this format into a
        // cell of 10 characters; a format they cannot use is refused here
        // rather than at the first snapshot.
        std::string why;
        const auto spec = parse_format_spec(out.HYDRODYNAMIC_GRAPH_FORMAT(p).view(), &why);
        if (!spec)
            f.fail("print format", "\"" + out.HYDRODYNAMIC_GRAPH_FORMAT(p).trimmed() +
                                       "\" is not a print format of one field: " + why);
        if (!spec->numeric() || spec->width() < 1 || spec->width() > GRID_CELL_WIDTH)
            f.fail("print format", "\"" + out.HYDRODYNAMIC_GRAPH_FORMAT(p).trimmed() +
                                       "\" must write one number in a fixed width of 1 to " +
                                       std::to_string(GRID_CELL_WIDTH) + " characters (a grid-table cell)");
    }

    f.set_card("derived constituents");
    f.skip(2);
    for (Integer p = 1; p <= Dimensions::NDERIVED_CONSTITUENTS; ++p) {
        const ScaledLine l = read_scaled_line(f, "DERIVED_GRAPH_SWITCH(" + std::to_string(p) + ")");
        out.DERIVED_GRAPH_LABEL(p) = l.label;
        out.DERIVED_GRAPH_SCALE(p) = l.scale;
        out.DERIVED_GRAPH_MIN(p) = l.min;
        out.DERIVED_GRAPH_MAX(p) = l.max;
        out.DERIVED_GRAPH_SWITCH(p) = l.sw;
    }

    for (Integer jc = 1; jc <= nc; ++jc) {
        const ConstituentLabelParts parts = split_constituent_label(out.CONSTITUENT_GRAPH_LABEL(jc));
        par.CONSTITUENT_LABEL_NAME(jc) = parts.name;
        par.CONSTITUENT_UNIT(jc) = parts.unit;
        par.CONSTITUENT_MASS_UNIT(jc) = parts.mass_unit;
    }
    // Slot 2 (the first generic constituent, or the first suspended-solids
    // group when there is none) is printed in days and has no mass unit.
    if (nc >= 2) {
        par.CONSTITUENT_UNIT(2) = Text<6>("days");
        par.CONSTITUENT_MASS_UNIT(2) = Text<4>();
    }
}

}  // namespace hs

#include "control/read_control_file.hpp"

#include <cctype>
#include <cstdio>
#include <iostream>

#include "state/grid_lookup.hpp"
#include "control/read_control_support.hpp"
#include "core/errors.hpp"

namespace hs {

namespace {

// The text without blanks, letters in upper case.
std::string squeezed_upper(std::string_view text) {
    std::string s;
    for (char ch : text)
        if (ch != ' ' && ch != '\t') s += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

void warn_input(const std::string& file, int line, const std::string& field,
                const std::string& message) {
    std::cerr << "hydrostrat: warning: " << file;
    if (line > 0) std::cerr << ":" << line;
    std::cerr << ": ";
    if (!field.empty()) std::cerr << "field " << field << ": ";
    std::cerr << message << "\n";
}

void check_keyword_spelling(const std::string& file, int line, const std::string& field,
                            const Keyword& value, const KeywordChoices& choices) {
    for (std::string_view text : choices.texts)
        if (value == text) return;
    for (std::string_view text : choices.also)
        if (value == text) return;
    const std::string written = squeezed_upper(value.view());
    if (written.empty()) return;
    const std::string taken =
        choices.otherwise.empty() ? std::string("the field's default") : std::string(choices.otherwise);
    for (std::string_view text : choices.texts) {
        if (written == squeezed_upper(text)) {
            warn_input(file, line, field,
                       "\"" + value.str() + "\" is not the keyword \"" + std::string(text) +
                           "\" (right-justified, upper case); it is taken as written, that is as " + taken);
            return;
        }
    }
    // An accepted word of the default choice, written loosely, means what
    // it says.
    for (std::string_view text : choices.also)
        if (written == squeezed_upper(text)) return;
    std::string accepted;
    auto add = [&](std::string_view text) {
        if (!accepted.empty()) accepted += ", ";
        accepted += "\"" + std::string(text) + "\"";
    };
    for (std::string_view text : choices.texts) add(text);
    for (std::string_view text : choices.also) add(text);
    warn_input(file, line, field,
               "\"" + value.str() + "\" is none of the keywords of this field (" + accepted +
                   ", right-justified); it is taken as " + taken);
}

bool waterbody_is_level(const ModelState& s, Integer w) {
    for (Integer b = s.wbset.WATERBODY_FIRST_BRANCH(w); b <= s.wbset.WATERBODY_LAST_BRANCH(w); ++b)
        if (s.branch.BRANCH_SLOPE(b) != 0.0) return false;
    return true;
}

void CardReader::card(const std::string& name, int headers) {
    file_.set_card(name);
    file_.skip(headers);
}

void CardReader::fail_at(int line, const std::string& field, const std::string& message) const {
    throw InputError(file_.name(), line, file_.card(), field, message);
}

Keyword CardReader::keyword_of(int n, const std::string& field, const KeywordChoices& choices) const {
    s_.input_lines.note(field, line());
    const Keyword k = file_.keyword(n);
    check_keyword_spelling(file_.name(), file_.line(), field, k, choices);
    return k;
}

Integer CardReader::count(int n, const std::string& field, Integer capacity,
                          const std::string& capacity_text) const {
    const Integer v = integer(n, field);
    if (v < 0) fail(field, "a count cannot be negative (" + std::to_string(v) + ")");
    if (v > capacity)
        fail(field, "the count " + std::to_string(v) + " is larger than " + capacity_text + " (" +
                        std::to_string(capacity) + ")");
    return v;
}

void CardReader::require_layer(Integer k, const std::string& field) const {
    if (k < 1 || k > dims().NLAYERS)
        fail(field, "layer " + std::to_string(k) + " is outside the grid (layers 1 to " +
                        std::to_string(dims().NLAYERS) + ")");
}

Real CardReader::initial_code(int n, const std::string& field, bool in_use, Real uniform_max) const {
    const Real code = real(n, field);
    if (in_use && code > -1.0 && code < 0.0)
        fail(field, "the initial-condition code " + number_text(code) +
                        " is neither a uniform value (0 or more), nor -1 (the vertical profile file), "
                        "nor below -1 (the longitudinal profile file)");
    if (code > uniform_max)
        fail(field, "the uniform initial value " + number_text(code) + " is above " + number_text(uniform_max));
    return code;
}

void CardReader::require_layer_limit(Integer k, const std::string& field) const {
    if (k < 0 || k > dims().NLAYERS)
        fail(field, "layer limit " + std::to_string(k) + " is outside the grid (0, the surface, or layers 1 to " +
                        std::to_string(dims().NLAYERS) + ")");
}

void CardReader::require_branch(Integer b, const std::string& field) const {
    if (b < 1 || b > dims().NBRANCHES)
        fail(field, "branch " + std::to_string(b) + " does not exist (branches 1 to " +
                        std::to_string(dims().NBRANCHES) + ")");
}

Integer CardReader::branch_of_segment(Integer i) const { return branch_holding_segment(s_, i); }

void CardReader::require_branch_segment(Integer i, const std::string& field) const {
    if (branch_of_segment(i) == 0)
        fail(field, "segment " + std::to_string(i) +
                        " is not a computational segment of any branch");
}

void CardReader::require_waterbody_segment(Integer i, Integer w, const std::string& field) const {
    const Integer b = branch_of_segment(i);
    const auto& ws = s_.wbset;
    if (b == 0 || b < ws.WATERBODY_FIRST_BRANCH(w) || b > ws.WATERBODY_LAST_BRANCH(w))
        fail(field, "segment " + std::to_string(i) +
                        " is not a computational segment of a branch of waterbody " +
                        std::to_string(w));
}

void READ_CONTROL_CARDS(RecordFile& control, ModelState& s) {
    CardReader r(control, s);
    // The dimension records stand on fixed lines: three title headers, ten
    // title lines, then two headers before each record.
    s.input_lines.control_file = control.name();
    for (const char* field : {"NWATERBODIES", "NBRANCHES", "NSEGMENTS", "NLAYERS"}) s.input_lines.note_at(field, 1, 16);
    read_time_and_grid_cards(r);
    read_structure_cards(r);
    read_output_cards(r);
    read_constituent_cards(r);
    read_kinetic_coefficient_cards(r);
    read_file_name_cards(r);
    control.set_card("");
}

}  // namespace hs

// Kinetic coefficients the kinetics cannot use are refused when the control
// file is read, naming file, line and field; the same values pass when no
// constituent is computed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../control/control_file_writer.hpp"
#include "control/read_control_file.hpp"
#include "control/read_dimensions.hpp"
#include "core/errors.hpp"
#include "core/records.hpp"
#include "state/model_state.hpp"

namespace hs {
namespace {

using testing::CaseFiles;
using testing::CaseSpec;
using testing::ScratchDirectory;
using testing::make_case;
using testing::read_control_file;


// One row of the refusal table: a change that spoils an otherwise usable case, and the record and
// field the error must then name. The name also becomes part of a directory name and of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct BadCoefficient {
    const char* name;
    const char* record;  // card tag of the record spoilt
    std::function<void(CaseFiles&)> spoil;
    const char* field;
};

// The change is returned as a function because it can only be applied once a test has built its
// own case files. The capture copies the pointers, not the text, so tag and text must outlive the
// table, as string literals do.
std::function<void(CaseFiles&)> set(const char* tag, int n, const char* text) {
    return [=](CaseFiles& c) { c.control.set_field(tag, n, text); };
}

// Many rows sit right on a limit, so that the limit itself is shown to be refused: a fraction of
// exactly 0 or 1, or two equal temperatures, through which no limb could pass with two different
// fractions.
const BadCoefficient BAD[] = {
    {"algal_saturating_light_zero", "ALGAL RATES #1", set("ALGAL RATES #1", 9, "0.0"), "ALGAL_SATURATING_LIGHT"},
    {"epiphyton_saturating_light_zero", "EPIPHYTON LIGHT #1", set("EPIPHYTON LIGHT #1", 1, "0.0"),
     "EPIPHYTON_SATURATING_LIGHT"},
    {"algal_rising_limb_of_one_temperature", "ALGAL TEMPERATURE #1", set("ALGAL TEMPERATURE #1", 2, "5.0"),
     "ALGAL_TEMPERATURE_2"},
    {"algal_falling_limb_of_one_temperature", "ALGAL TEMPERATURE #1", set("ALGAL TEMPERATURE #1", 4, "20.0"),
     "ALGAL_TEMPERATURE_4"},
    {"algal_fraction_one", "ALGAL TEMPERATURE #1", set("ALGAL TEMPERATURE #1", 6, "1.0"),
     "ALGAL_TEMPERATURE_FACTOR_2"},
    {"algal_fraction_zero", "ALGAL TEMPERATURE #1", set("ALGAL TEMPERATURE #1", 8, "0.0"),
     "ALGAL_TEMPERATURE_FACTOR_4"},
    {"epiphyton_fraction_negative", "EPIPHYTON TEMPERATURE #1", set("EPIPHYTON TEMPERATURE #1", 5, "-0.1"),
     "EPIPHYTON_TEMPERATURE_FACTOR_1"},
    {"nitrification_one_temperature", "NITRIFICATION TEMPERATURE #1",
     set("NITRIFICATION TEMPERATURE #1", 2, "5.0"), "NITRIFICATION_TEMPERATURE_2"},
    {"denitrification_fraction_above_one", "DENITRIFICATION TEMPERATURE #1",
     set("DENITRIFICATION TEMPERATURE #1", 4, "1.5"), "DENITRIFICATION_TEMPERATURE_FACTOR_2"},
    {"organic_matter_fraction_zero", "ORGANIC MATTER TEMPERATURE #1", set("ORGANIC MATTER TEMPERATURE #1", 3, "0"),
     "ORGANIC_MATTER_TEMPERATURE_FACTOR_1"},
    {"sediment_one_temperature", "SEDIMENT TEMPERATURE #1", set("SEDIMENT TEMPERATURE #1", 2, "4.0"),
     "SEDIMENT_TEMPERATURE_2"},
    {"algal_preference_form_three", "ALGAL STOICHIOMETRY #1", set("ALGAL STOICHIOMETRY #1", 7, "3"),
     "ALGAL_AMMONIUM_PREFERENCE_FORM"},
    {"epiphyton_preference_form_zero", "EPIPHYTON LIGHT #1", set("EPIPHYTON LIGHT #1", 3, "0"),
     "EPIPHYTON_AMMONIUM_PREFERENCE_FORM"},
    {"preference_form_two_without_half_saturation",
     "ALGAL STOICHIOMETRY #1",
     [](CaseFiles& c) {
         // The fault lies in the combination, so both fields are set: form 2 together with a half
         // saturation of zero. The error must name the half saturation, not the form.
         c.control.set_field("ALGAL STOICHIOMETRY #1", 7, "2");
         c.control.set_field("ALGAL STOICHIOMETRY #1", 8, "0.0");
     },
     "ALGAL_AMMONIUM_HALF_SATURATION"},
    {"sediment_on_without_decay", "SEDIMENT #1", set("SEDIMENT #1", 4, "0.0"), "SEDIMENT_DECAY_RATE"},
    {"estuary_equation_two",
     "REAERATION #1",
     [](CaseFiles& c) {
         // The type has to change along with the number, since equation 2 is a valid choice for a
         // river.
         c.control.set_field("REAERATION #1", 1, " ESTUARY");
         c.control.set_field("REAERATION #1", 2, "2");
     },
     "REAERATION_EQUATION"},
};

// Holds no state of its own; it ties both tests below to the same rows, so each spoilt value is
// tried with and without constituents.
class KineticCardRefusals : public ::testing::TestWithParam<BadCoefficient> {};

TEST_P(KineticCardRefusals, NameFileLineAndField) {
    const BadCoefficient& b = GetParam();
    const ScratchDirectory scratch(std::string("kinetic_card_") + b.name);
    CaseFiles c = make_case(CaseSpec{});
    b.spoil(c);
    c.write(scratch.path);
    ModelState s;
    try {
        read_control_file(scratch.path, s);
        // FAIL records the failure and returns from the test without throwing an InputError, so
        // the handler below does not mistake it for a refusal.
        FAIL() << "accepted";
    } catch (const InputError& e) {
        // Only the file name is compared, because the directory in front of it differs from row to
        // row.
        EXPECT_EQ(std::filesystem::path(e.file()).filename().string(), "hs_con.npt");
        // The expected line is looked up by the record's tag in the control file just written, so
        // a change in the file's layout does not break the test.
        EXPECT_EQ(e.line(), c.control.line(b.record)) << e.what();
        EXPECT_EQ(e.field(), b.field) << e.what();
    }
}

TEST_P(KineticCardRefusals, PassWhenNoConstituentIsComputed) {
    const BadCoefficient& b = GetParam();
    // The different prefix keeps these directories apart from those of the refusal test for the
    // same row.
    const ScratchDirectory scratch(std::string("kinetic_card_free_") + b.name);
    CaseSpec sp;
    // This switch is the only difference from the refused case, so acceptance here shows that the
    // checks depend on it.
    sp.constituents = false;
    CaseFiles c = make_case(sp);
    b.spoil(c);
    c.write(scratch.path);
    ModelState s;
    EXPECT_NO_THROW(read_control_file(scratch.path, s));
}

// Naming each instance after its row, instead of by its index, lets a failure be traced to the
// spoilt coefficient and a single row be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, KineticCardRefusals, ::testing::ValuesIn(BAD),
                         [](const ::testing::TestParamInfo<BadCoefficient>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs

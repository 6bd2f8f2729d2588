// Values of the control file that no water body can have are refused where
// they are read, naming the file, the line, the card and the field: timesteps
// that leave the clock standing, kinetic coefficients that cannot be
// negative or are shares of a whole, and the coefficients of the heat
// exchange, ice, transport, friction and eddy-viscosity cards.  Generous values that are merely unusual
// are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/read_control_file.hpp"
#include "control/read_dimensions.hpp"
#include "control_file_writer.hpp"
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


// One row is one edit to an otherwise valid case. The test below builds the case, writes the text
// into a field of the record, reads everything back and compares the outcome with the expected
// field name. Rows are positional aggregates, so a new member belongs at the end with a default;
// put anywhere else, it would shift the values of the existing rows.
struct BoundCase {
    const char* name;
    // Has the writer's form "CARD #k". It is used twice: to find the record to edit, and later to
    // look up the line number the refusal must carry.
    const char* tag;    // the record spoilt
    // Field 1 is columns 9 to 16 and field 3 columns 25 to 32; the first eight columns of a record
    // lie before field 1.
    int field;          // its field (1-based, columns 8n+1 .. 8n+8)
    // Kept as text so that the exact spelling reaches the file. A field is eight columns wide, and
    // "1.0E-300" fills it completely.
    const char* text;
    // Must be an empty string, not null, for a value that is read, because the test looks at its
    // first character to choose between the two outcomes.
    const char* named;  // the field named in the refusal; "" when the value is read
    // Goes into the CaseSpec before the case is made. A row that sets a second field has to spell
    // out true here, since the members after it can only be reached by position.
    bool constituents = true;
    // Zero means no second edit, so field 0 cannot be named here. The edit goes to the same record
    // as the first and is made after it, so the two field numbers must differ.
    int also_field = 0;             // a second field of the same record set, when not 0
    const char* also_text = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoundCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

// Several limits are held from both sides. With a floor of 1 s, a maximum timestep of 0.5 is
// refused and one of 1.0 is read; a carbon fraction of 1.5 is refused and 1.0 is read. Conditional
// checks are paired likewise: an ice albedo of 1.5 is refused when field 1 is also set to ON, and
// read when that field stays as the writer left it. Change both rows of a pair together.
const BoundCase CASES[] = {
    // Timesteps (the floor is 1 s in the case).
    {"maximum_timestep_of_1e_minus_300", "MAXIMUM TIMESTEPS #1", 1, "1.0E-300", "DLT_MAXIMUM"},
    {"maximum_timestep_below_the_floor", "MAXIMUM TIMESTEPS #1", 2, "0.5", "DLT_MAXIMUM"},
    {"floor_of_1e_minus_300", "TIMESTEP CONTROL #1", 2, "1.0E-300", "DLT_FLOOR"},
    {"maximum_timestep_equal_to_the_floor", "MAXIMUM TIMESTEPS #1", 1, "1.0", ""},
    // Stoichiometries: shares of biomass from 0 to 1.
    {"algal_phosphorus_fraction_of_minus_1e5", "ALGAL STOICHIOMETRY #1", 1, "-1.0E5", "ALGAL_PHOSPHORUS_FRACTION"},
    {"algal_carbon_fraction_above_1", "ALGAL STOICHIOMETRY #1", 3, "1.5", "ALGAL_CARBON_FRACTION"},
    {"algal_mortality_to_pom_share_above_1", "ALGAL STOICHIOMETRY #1", 6, "1.01", "ALGAL_POM_FRACTION"},
    {"negative_chlorophyll_ratio", "ALGAL STOICHIOMETRY #1", 5, "-65.", "ALGAL_CHLOROPHYLL_RATIO"},
    {"negative_ammonium_half_saturation", "ALGAL STOICHIOMETRY #1", 8, "-0.001", "ALGAL_AMMONIUM_HALF_SATURATION"},
    {"epiphyton_nitrogen_fraction_negative", "EPIPHYTON STOICHIOMETRY #1", 2, "-0.08", "EPIPHYTON_NITROGEN_FRACTION"},
    {"organic_phosphorus_fraction_negative", "ORGANIC STOICHIOMETRY #1", 1, "-0.005", "ORGANIC_PHOSPHORUS_FRACTION"},
    {"cbod_nitrogen_fraction_above_1", "CBOD STOICHIOMETRY #1", 2, "6.0", "CBOD_NITROGEN_FRACTION"},
    {"a_share_of_exactly_1_is_read", "ALGAL STOICHIOMETRY #1", 3, "1.0", ""},
    // Rates and half-saturations.
    {"negative_algal_growth_rate", "ALGAL RATES #1", 1, "-2.0", "ALGAL_MAX_GROWTH_RATE"},
    {"negative_algal_phosphorus_half_saturation", "ALGAL RATES #1", 6, "-0.003", "ALGAL_PHOSPHORUS_HALF_SATURATION"},
    {"rising_algae_are_read", "ALGAL RATES #1", 5, "-0.5", ""},
    {"negative_epiphyton_mortality", "EPIPHYTON RATES #1", 4, "-0.1", "EPIPHYTON_MAX_MORTALITY_RATE"},
    {"negative_epiphyton_half_saturation_density", "EPIPHYTON LIGHT #1", 2, "-25.", "EPIPHYTON_HALF_SATURATION_DENSITY"},
    {"negative_ldom_decay", "DISSOLVED ORGANIC MATTER #1", 1, "-0.1", "LDOM_DECAY_RATE"},
    {"negative_lpom_to_rpom_rate", "PARTICULATE ORGANIC MATTER #1", 3, "-0.01", "LPOM_TO_RPOM_RATE"},
    {"negative_cbod_decay", "CBOD #1", 1, "-0.25", "CBOD_DECAY_COEFFICIENT"},
    {"cbod_temperature_coefficient_of_0", "CBOD #1", 2, "0.0", "CBOD_TEMPERATURE_COEFFICIENT"},
    {"negative_nitrification_rate", "AMMONIUM #1", 2, "-0.12", "NITRIFICATION_RATE"},
    {"negative_denitrification_rate", "NITRATE #1", 1, "-0.03", "DENITRIFICATION_RATE"},
    {"negative_phosphate_partition", "PHOSPHORUS #1", 2, "-1.0", "PO4_PARTITION_COEFFICIENT"},
    {"negative_silica_release", "SILICA #1", 1, "-0.1", "DSI_SOD_RELEASE"},
    {"negative_iron_release", "IRON #1", 1, "-0.5", "FE_SOD_RELEASE"},
    {"co2_release_above_1_is_read", "CARBON DIOXIDE #1", 1, "1.375", ""},
    {"negative_nitrification_oxygen_ratio", "OXYGEN STOICHIOMETRY #1", 1, "-4.57", "OXYGEN_NITRIFICATION_RATIO"},
    {"negative_algal_growth_oxygen_ratio", "ALGAL OXYGEN #1", 2, "-1.4", "ALGAL_OXYGEN_GROWTH_RATIO"},
    {"negative_oxygen_limit", "OXYGEN LIMIT #1", 1, "-0.1", "OXYGEN_LIMIT"},
    {"negative_sediment_oxygen_demand_factor", "SEDIMENT #1", 5, "-1.0", "SEDIMENT_OXYGEN_DEMAND_FACTOR"},
    {"negative_sediment_oxygen_demand", "SEDIMENT OXYGEN DEMAND #1", 3, "-0.5", "SEDIMENT_OXYGEN_DEMAND"},
    {"negative_algal_extinction", "ALGAL EXTINCTION #1", 1, "-0.1", "ALGAL_LIGHT_EXTINCTION"},
    {"negative_generic_theta", "GENERIC CONSTITUENTS #1", 1, "-1.024", "GENERIC_TEMPERATURE_COEFFICIENT"},
    {"generic_production_is_read", "GENERIC CONSTITUENTS #1", 2, "-0.5", ""},
    // Light: the heat budget uses the water's extinction with or without
    // constituents; the kinetic coefficients are free without them.
    {"negative_water_extinction", "LIGHT EXTINCTION #1", 1, "-0.45", "WATER_EXTINCTION"},
    {"negative_water_extinction_without_constituents", "LIGHT EXTINCTION #1", 1, "-0.45", "WATER_EXTINCTION", false},
    {"surface_share_above_1", "LIGHT EXTINCTION #1", 4, "1.45", "SURFACE_ABSORBED_FRACTION"},
    {"negative_inorganic_extinction", "LIGHT EXTINCTION #1", 2, "-0.01", "INORGANIC_EXTINCTION"},
    {"stoichiometry_free_without_constituents", "ALGAL STOICHIOMETRY #1", 1, "-1.0E5", "", false},
    // The option cards of every waterbody.
    {"wind_function_constant_of_1e308", "HEAT EXCHANGE #1", 6, "1.0E308", "WIND_FUNCTION_CONSTANT"},
    {"negative_wind_function_slope", "HEAT EXCHANGE #1", 7, "-0.46", "WIND_FUNCTION_SLOPE"},
    {"wind_function_exponent_of_50", "HEAT EXCHANGE #1", 8, "50.0", "WIND_FUNCTION_EXPONENT"},
    {"wind_measured_at_1e5_m", "HEAT EXCHANGE #1", 9, "1.0E5", "WIND_HEIGHT"},
    {"vertical_implicit_weight_of_1e5", "TRANSPORT #1", 2, "1.0E5", "VERTICAL_IMPLICIT_WEIGHT"},
    {"negative_vertical_implicit_weight", "TRANSPORT #1", 2, "-0.5", "VERTICAL_IMPLICIT_WEIGHT"},
    {"fully_implicit_vertical_transport_is_read", "TRANSPORT #1", 2, "1.0", ""},
    {"negative_horizontal_eddy_viscosity", "FRICTION AND SEDIMENT HEAT #1", 1, "-1.0", "HORIZONTAL_EDDY_VISCOSITY"},
    {"horizontal_diffusivity_of_1e6", "FRICTION AND SEDIMENT HEAT #1", 2, "1.0E6", "HORIZONTAL_DIFFUSIVITY"},
    {"negative_sediment_heat_coefficient", "FRICTION AND SEDIMENT HEAT #1", 3, "-0.3", "SEDIMENT_HEAT_COEFFICIENT"},
    {"sediment_at_500_deg_c", "FRICTION AND SEDIMENT HEAT #1", 4, "500.0", "SEDIMENT_TEMPERATURE"},
    {"sediment_at_minus_20_deg_c", "FRICTION AND SEDIMENT HEAT #1", 4, "-20.0", "SEDIMENT_TEMPERATURE"},
    {"sediment_of_a_hot_spring_is_read", "FRICTION AND SEDIMENT HEAT #1", 4, "85.0", ""},
    {"negative_lateral_inflow_friction", "FRICTION AND SEDIMENT HEAT #1", 5, "-0.15", "LATERAL_INFLOW_FRICTION_FACTOR"},
    {"sediment_short_wave_share_above_1", "FRICTION AND SEDIMENT HEAT #1", 6, "1.45", "SEDIMENT_SHORT_WAVE_FRACTION"},
    {"vertical_eddy_maximum_of_0", "VERTICAL EDDY VISCOSITY #1", 3, "0.0", "VERTICAL_EDDY_MAXIMUM"},
    {"vertical_eddy_maximum_of_1e5", "VERTICAL EDDY VISCOSITY #1", 3, "1.0E5", "VERTICAL_EDDY_MAXIMUM"},
    // The ice card is checked where ice is computed.
    {"ice_albedo_above_1", "ICE #1", 3, "1.5", "ICE_ALBEDO", true, 1, "      ON"},
    {"negative_ice_water_heat_coefficient", "ICE #1", 4, "-10.0", "ICE_WATER_HEAT_COEFFICIENT", true, 1, "      ON"},
    {"ice_surface_absorption_above_1", "ICE #1", 5, "6.0", "ICE_SURFACE_ABSORPTION", true, 1, "      ON"},
    {"negative_ice_extinction", "ICE #1", 6, "-0.07", "ICE_EXTINCTION", true, 1, "      ON"},
    {"ice_minimum_thickness_of_100_m", "ICE #1", 7, "100.0", "ICE_MINIMUM_THICKNESS", true, 1, "      ON"},
    {"ice_threshold_of_minus_30_deg_c", "ICE #1", 8, "-30.0", "ICE_TEMPERATURE_THRESHOLD", true, 1, "      ON"},
    {"ice_card_free_without_ice", "ICE #1", 3, "1.5", ""},
};

class ControlFileBounds : public ::testing::TestWithParam<BoundCase> {};

// Apart from the constituents switch the case keeps the default CaseSpec, so the edited field is
// the only intended reason for a refusal.
TEST_P(ControlFileBounds, RefusedNamingFileLineCardAndField) {
    const BoundCase& b = GetParam();
    CaseSpec sp;
    sp.constituents = b.constituents;
    CaseFiles c = make_case(sp);
    // Edits the text in memory, so it must come before the files are written. The record stays on
    // its line, which keeps the line number noted by the writer valid for the check below.
    c.control.set_field(b.tag, b.field, b.text);
    if (b.also_field != 0) c.control.set_field(b.tag, b.also_field, b.also_text);
    // The row's name keeps the directories of different rows apart. The object must outlive the
    // reading; its destructor clears the files on every way out, including the early return and a
    // failed assertion.
    const ScratchDirectory scratch(std::string("bounds_") + b.name);
    c.write(scratch.path);
    ModelState s;
    // An empty name means the value is acceptable: the whole read, bathymetry included, must then
    // finish without any exception.
    if (!*b.named) {
        EXPECT_NO_THROW(read_control_file(scratch.path, s, true));
        return;
    }
    // Only InputError is caught. Any other exception leaves the test body, and GoogleTest reports
    // it as a failure of this row.
    try {
        read_control_file(scratch.path, s, true);
        FAIL() << "the value was read";
    } catch (const InputError& e) {
        // Compares the bare file name, because the scratch directory in front of it differs
        // between machines and rows.
        EXPECT_EQ(std::filesystem::path(e.file()).filename().string(), "hs_con.npt") << e.what();
        EXPECT_EQ(e.line(), c.control.line(b.tag)) << e.what();
        EXPECT_EQ(e.field(), b.named) << e.what();
        // The card is only required to be present; its wording is not compared with the tag.
        EXPECT_FALSE(e.card().empty()) << e.what();
    }
}

// The row's name becomes the last part of the test's name, so it must be unique in the table and
// hold only letters, digits and underscores. A single row can then be picked with a filter such as
// *ice_albedo_above_1.
INSTANTIATE_TEST_SUITE_P(Cases, ControlFileBounds, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs

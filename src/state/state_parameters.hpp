// Model state: constituent and group parameters.
//
// Vectors over constituent slots, over derived constituents and over the
// groups of each grouped kind (algal group 1..NALGAE, and so on).  Kinetic
// rates and settling velocities are read per day and converted to per second
// once at set-up; the comments give the unit after that conversion.
//
// Every temperature rate multiplier of a group is a rising limb between
// temperatures 1 and 2 and a falling limb between temperatures 3 and 4, each
// end with the fraction of the maximum rate that applies there.
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct ConstituentParameters {
    // Per CBOD group (NCBOD)
    Array1<Real> CBOD_PHOSPHORUS_FRACTION;      // phosphorus released per unit CBOD decayed
    Array1<Real> CBOD_NITROGEN_FRACTION;        // nitrogen released per unit CBOD decayed
    Array1<Real> CBOD_CARBON_FRACTION;          // carbon released per unit CBOD decayed
    Array1<Real> CBOD_DECAY_COEFFICIENT;        // 1/s (read as 1/day), decay rate at 20 deg C
    Array1<Real> CBOD_TEMPERATURE_COEFFICIENT;  // theta of the Arrhenius temperature correction of the decay
    Array1<Real> CBOD_OXYGEN_RATIO;             // oxygen used per unit CBOD decayed

    // Per algal group (NALGAE)
    Array1<Real> ALGAL_OXYGEN_RESPIRATION_RATIO;     // oxygen used per unit of algal respiration
    Array1<Real> ALGAL_OXYGEN_GROWTH_RATIO;          // oxygen produced per unit of algal growth
    Array1<Real> ALGAL_POM_FRACTION;                 // share of mortality going to particulate organic matter, rest dissolved
    Array1<Real> ALGAL_AMMONIUM_HALF_SATURATION;     // g/m^3, half-saturation of the ammonium preference (second formula)
    Array1<Integer> ALGAL_AMMONIUM_PREFERENCE_FORM;  // which ammonium-preference formula the group uses
    Array1<Real> ALGAL_MAX_GROWTH_RATE;              // 1/s (read as 1/day), maximum growth rate
    Array1<Real> ALGAL_MAX_RESPIRATION_RATE;         // 1/s (read as 1/day), maximum respiration rate
    Array1<Real> ALGAL_MAX_EXCRETION_RATE;           // 1/s (read as 1/day), maximum excretion rate
    Array1<Real> ALGAL_MAX_MORTALITY_RATE;           // 1/s (read as 1/day), maximum mortality rate
    Array1<Real> ALGAL_SETTLING_VELOCITY;            // m/s (read as m/day)
    Array1<Real> ALGAL_LIGHT_EXTINCTION;             // 1/m per g/m^3, light extinction by the algae
    Array1<Real> ALGAL_SATURATING_LIGHT;             // W/m^2, light intensity at which growth saturates
    Array1<Real> ALGAL_PHOSPHORUS_FRACTION;          // phosphorus share of biomass
    Array1<Real> ALGAL_NITROGEN_FRACTION;            // nitrogen share of biomass
    Array1<Real> ALGAL_CARBON_FRACTION;              // carbon share of biomass
    Array1<Real> ALGAL_SILICA_FRACTION;              // silica share of biomass
    Array1<Real> ALGAL_CHLOROPHYLL_RATIO;            // biomass per unit chlorophyll a (chlorophyll = algae / ratio)
    Array1<Real> ALGAL_PHOSPHORUS_HALF_SATURATION;   // g/m^3, half-saturation of phosphate limitation
    Array1<Real> ALGAL_NITROGEN_HALF_SATURATION;     // g/m^3, half-saturation of nitrogen limitation; 0 = no nitrogen uptake
    Array1<Real> ALGAL_SILICA_HALF_SATURATION;       // g/m^3, half-saturation of silica limitation; 0 = not silica-limited
    Array1<Real> ALGAL_TEMPERATURE_1;                // deg C, foot of the rising limb
    Array1<Real> ALGAL_TEMPERATURE_2;                // deg C, top of the rising limb
    Array1<Real> ALGAL_TEMPERATURE_3;                // deg C, top of the falling limb
    Array1<Real> ALGAL_TEMPERATURE_4;                // deg C, foot of the falling limb
    Array1<Real> ALGAL_TEMPERATURE_FACTOR_1;         // rate fraction at ALGAL_TEMPERATURE_1
    Array1<Real> ALGAL_TEMPERATURE_FACTOR_2;         // rate fraction at ALGAL_TEMPERATURE_2
    Array1<Real> ALGAL_TEMPERATURE_FACTOR_3;         // rate fraction at ALGAL_TEMPERATURE_3
    Array1<Real> ALGAL_TEMPERATURE_FACTOR_4;         // rate fraction at ALGAL_TEMPERATURE_4

    // Per epiphyton group (NEPIPHYTON_EXTENT: one entry, unread, when there are none)
    Array1<Real> EPIPHYTON_OXYGEN_RESPIRATION_RATIO;     // oxygen used per unit of epiphyton respiration
    Array1<Real> EPIPHYTON_OXYGEN_GROWTH_RATIO;          // oxygen produced per unit of epiphyton growth
    Array1<Real> EPIPHYTON_MAX_GROWTH_RATE;              // 1/s (read as 1/day), maximum growth rate
    Array1<Real> EPIPHYTON_MAX_RESPIRATION_RATE;         // 1/s (read as 1/day), maximum respiration rate
    Array1<Real> EPIPHYTON_MAX_EXCRETION_RATE;           // 1/s (read as 1/day), maximum excretion rate
    Array1<Real> EPIPHYTON_MAX_MORTALITY_RATE;           // 1/s (read as 1/day), maximum mortality rate
    Array1<Real> EPIPHYTON_BURIAL_COEFFICIENT;           // m/s (read as m/day); divided by the layer thickness in the growth balance
    Array1<Real> EPIPHYTON_SATURATING_LIGHT;             // W/m^2, light intensity at which growth saturates
    Array1<Real> EPIPHYTON_PHOSPHORUS_FRACTION;          // phosphorus share of biomass
    Array1<Real> EPIPHYTON_NITROGEN_FRACTION;            // nitrogen share of biomass
    Array1<Real> EPIPHYTON_CARBON_FRACTION;              // carbon share of biomass
    Array1<Real> EPIPHYTON_SILICA_FRACTION;              // silica share of biomass
    Array1<Real> EPIPHYTON_CHLOROPHYLL_RATIO;            // biomass per unit chlorophyll a
    Array1<Real> EPIPHYTON_PHOSPHORUS_HALF_SATURATION;   // g/m^3, half-saturation of phosphate limitation
    Array1<Real> EPIPHYTON_NITROGEN_HALF_SATURATION;     // g/m^3, half-saturation of nitrogen limitation
    Array1<Real> EPIPHYTON_SILICA_HALF_SATURATION;       // g/m^3, half-saturation of silica limitation
    Array1<Real> EPIPHYTON_POM_FRACTION;                 // share of mortality going to particulate organic matter, rest dissolved
    Array1<Real> EPIPHYTON_HALF_SATURATION_DENSITY;      // g/m^2, areal density at which crowding halves growth
    Array1<Real> EPIPHYTON_AMMONIUM_HALF_SATURATION;     // g/m^3, half-saturation of the ammonium preference (second formula)
    Array1<Integer> EPIPHYTON_AMMONIUM_PREFERENCE_FORM;  // which ammonium-preference formula the group uses
    Array1<Real> EPIPHYTON_TEMPERATURE_1;                // deg C, foot of the rising limb
    Array1<Real> EPIPHYTON_TEMPERATURE_2;                // deg C, top of the rising limb
    Array1<Real> EPIPHYTON_TEMPERATURE_3;                // deg C, top of the falling limb
    Array1<Real> EPIPHYTON_TEMPERATURE_4;                // deg C, foot of the falling limb
    Array1<Real> EPIPHYTON_TEMPERATURE_FACTOR_1;         // rate fraction at EPIPHYTON_TEMPERATURE_1
    Array1<Real> EPIPHYTON_TEMPERATURE_FACTOR_2;         // rate fraction at EPIPHYTON_TEMPERATURE_2
    Array1<Real> EPIPHYTON_TEMPERATURE_FACTOR_3;         // rate fraction at EPIPHYTON_TEMPERATURE_3
    Array1<Real> EPIPHYTON_TEMPERATURE_FACTOR_4;         // rate fraction at EPIPHYTON_TEMPERATURE_4

    // Per generic constituent (NGENERIC_CONSTITUENTS)
    Array1<Real> GENERIC_TEMPERATURE_COEFFICIENT;  // theta of the first-order decay; 0 = no temperature dependence
    Array1<Real> GENERIC_ZERO_ORDER_DECAY;         // g/m^3/s (read per day), zero-order decay
    Array1<Real> GENERIC_FIRST_ORDER_DECAY;        // 1/s (read as 1/day), first-order decay
    Array1<Real> GENERIC_SETTLING_VELOCITY;        // m/s (read as m/day)

    // Per constituent slot (NCONSTITUENTS)
    Array1<Text<8>> CONSTITUENT_SWITCH;       // "      ON" = the constituent is computed
    Array1<Text<6>> CONSTITUENT_UNIT;         // unit part of the graph label
    Array1<Text<4>> CONSTITUENT_MASS_UNIT;    // first letter of the unit, printed in the mass balance
    Array1<Text<19>> CONSTITUENT_LABEL_NAME;  // name part of the graph label (output column names)
    Array1<Text<8>> CONSTITUENT_NAME;         // name from the control file, right-adjusted
    Array1<Real> RELEASE_CONCENTRATION;       // g/m^3, work vector: flow-weighted mix of the outflow being routed
    Array1<Integer> ACTIVE_CONSTITUENT_LIST;  // computed constituents, ascending (NACTIVE_CONSTITUENTS entries)
    Integer NACTIVE_CONSTITUENTS = 0;         // valid entries of ACTIVE_CONSTITUENT_LIST

    // Constituents carried by each branch's boundary concentration files,
    // ascending, one column per branch (the branch's count says how many).
    // Each branch has its own switches, so each has its own list.
    Array2<Integer> INFLOW_CONSTITUENT_LIST;                 // (slot, branch), branch inflow file
    Array2<Integer> DISTRIBUTED_TRIBUTARY_CONSTITUENT_LIST;  // (slot, branch), distributed tributary file
    Array2<Integer> PRECIPITATION_CONSTITUENT_LIST;          // (slot, branch), precipitation file

    // Per suspended-solids group (NSUSPENDED_SOLIDS)
    Array1<Real> SUSPENDED_SOLIDS_SETTLING_VELOCITY;  // m/s (read as m/day)

    // Per derived constituent (NDERIVED_CONSTITUENTS)
    Array1<Text<8>> DERIVED_CONSTITUENT_NAME;  // name from the control file, right-adjusted; output column header

    // Calls f(array) for every owned array (not the views), allocated or not.
    template <class F>
    void for_each_array(F&& f) {
        f(CBOD_PHOSPHORUS_FRACTION);
        f(CBOD_NITROGEN_FRACTION);
        f(CBOD_CARBON_FRACTION);
        f(CBOD_DECAY_COEFFICIENT);
        f(CBOD_TEMPERATURE_COEFFICIENT);
        f(CBOD_OXYGEN_RATIO);
        f(ALGAL_OXYGEN_RESPIRATION_RATIO);
        f(ALGAL_OXYGEN_GROWTH_RATIO);
        f(ALGAL_POM_FRACTION);
        f(ALGAL_AMMONIUM_HALF_SATURATION);
        f(ALGAL_AMMONIUM_PREFERENCE_FORM);
        f(ALGAL_MAX_GROWTH_RATE);
        f(ALGAL_MAX_RESPIRATION_RATE);
        f(ALGAL_MAX_EXCRETION_RATE);
        f(ALGAL_MAX_MORTALITY_RATE);
        f(ALGAL_SETTLING_VELOCITY);
        f(ALGAL_LIGHT_EXTINCTION);
        f(ALGAL_SATURATING_LIGHT);
        f(ALGAL_PHOSPHORUS_FRACTION);
        f(ALGAL_NITROGEN_FRACTION);
        f(ALGAL_CARBON_FRACTION);
        f(ALGAL_SILICA_FRACTION);
        f(ALGAL_CHLOROPHYLL_RATIO);
        f(ALGAL_PHOSPHORUS_HALF_SATURATION);
        f(ALGAL_NITROGEN_HALF_SATURATION);
        f(ALGAL_SILICA_HALF_SATURATION);
        f(ALGAL_TEMPERATURE_1);
        f(ALGAL_TEMPERATURE_2);
        f(ALGAL_TEMPERATURE_3);
        f(ALGAL_TEMPERATURE_4);
        f(ALGAL_TEMPERATURE_FACTOR_1);
        f(ALGAL_TEMPERATURE_FACTOR_2);
        f(ALGAL_TEMPERATURE_FACTOR_3);
        f(ALGAL_TEMPERATURE_FACTOR_4);
        f(EPIPHYTON_OXYGEN_RESPIRATION_RATIO);
        f(EPIPHYTON_OXYGEN_GROWTH_RATIO);
        f(EPIPHYTON_MAX_GROWTH_RATE);
        f(EPIPHYTON_MAX_RESPIRATION_RATE);
        f(EPIPHYTON_MAX_EXCRETION_RATE);
        f(EPIPHYTON_MAX_MORTALITY_RATE);
        f(EPIPHYTON_BURIAL_COEFFICIENT);
        f(EPIPHYTON_SATURATING_LIGHT);
        f(EPIPHYTON_PHOSPHORUS_FRACTION);
        f(EPIPHYTON_NITROGEN_FRACTION);
        f(EPIPHYTON_CARBON_FRACTION);
        f(EPIPHYTON_SILICA_FRACTION);
        f(EPIPHYTON_CHLOROPHYLL_RATIO);
        f(EPIPHYTON_PHOSPHORUS_HALF_SATURATION);
        f(EPIPHYTON_NITROGEN_HALF_SATURATION);
        f(EPIPHYTON_SILICA_HALF_SATURATION);
        f(EPIPHYTON_POM_FRACTION);
        f(EPIPHYTON_HALF_SATURATION_DENSITY);
        f(EPIPHYTON_AMMONIUM_HALF_SATURATION);
        f(EPIPHYTON_AMMONIUM_PREFERENCE_FORM);
        f(EPIPHYTON_TEMPERATURE_1);
        f(EPIPHYTON_TEMPERATURE_2);
        f(EPIPHYTON_TEMPERATURE_3);
        f(EPIPHYTON_TEMPERATURE_4);
        f(EPIPHYTON_TEMPERATURE_FACTOR_1);
        f(EPIPHYTON_TEMPERATURE_FACTOR_2);
        f(EPIPHYTON_TEMPERATURE_FACTOR_3);
        f(EPIPHYTON_TEMPERATURE_FACTOR_4);
        f(GENERIC_TEMPERATURE_COEFFICIENT);
        f(GENERIC_ZERO_ORDER_DECAY);
        f(GENERIC_FIRST_ORDER_DECAY);
        f(GENERIC_SETTLING_VELOCITY);
        f(CONSTITUENT_SWITCH);
        f(CONSTITUENT_UNIT);
        f(CONSTITUENT_MASS_UNIT);
        f(CONSTITUENT_LABEL_NAME);
        f(CONSTITUENT_NAME);
        f(RELEASE_CONCENTRATION);
        f(ACTIVE_CONSTITUENT_LIST);
        f(INFLOW_CONSTITUENT_LIST);
        f(DISTRIBUTED_TRIBUTARY_CONSTITUENT_LIST);
        f(PRECIPITATION_CONSTITUENT_LIST);
        f(SUSPENDED_SOLIDS_SETTLING_VELOCITY);
        f(DERIVED_CONSTITUENT_NAME);
    }

    // Allocates every array with its extents from d.
    void allocate(const Dimensions& d);
};

}  // namespace hs

// Model state: per-waterbody settings and coefficients, as the control file
// gives them.
//
// Keyword switches are 8-character right-justified texts compared whole: a
// switch is on when it reads "      ON" (the wind, inflow, outflow and heat
// exchange switches are on unless they read "     OFF").  Rates are read per
// day and converted in place to per second once at set-up.  Initial-value
// codes: >= 0 a uniform value, -1 the vertical-profile file, < -1 the
// longitudinal-profile file.
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct WaterbodySettings {
    // Per waterbody
    Array1<Text<8>> VOLUME_BALANCE_SWITCH;               // water balance computed and printed
    Array1<Text<8>> ENERGY_BALANCE_SWITCH;               // energy balance computed and printed
    Array1<Text<8>> MASS_BALANCE_SWITCH;                 // constituent mass balance computed and printed
    Array1<Text<8>> INFLOW_DENSITY_PLACEMENT_SWITCH;     // branch inflows enter at their density level
    Array1<Text<8>> EVAPORATION_SWITCH;                  // evaporation computed
    Array1<Text<8>> PRECIPITATION_SWITCH;                // precipitation added
    Array1<Text<8>> WIND_SWITCH;                         // "     OFF": no wind
    Array1<Text<8>> INFLOW_SWITCH;                       // "     OFF": no inflows, tributaries or withdrawals
    Array1<Text<8>> OUTFLOW_SWITCH;                      // "     OFF": no structure outflows
    Array1<Text<8>> HEAT_EXCHANGE_SWITCH;                // "     OFF": no surface heat exchange
    Array1<Text<8>> HEAT_EXCHANGE_METHOD;                // "    TERM" term by term, else equilibrium temperature
    Array1<Text<8>> METEOROLOGY_INTERPOLATION_SWITCH;    // meteorology interpolated between records
    Array1<Text<8>> EXTINCTION_FILE_SWITCH;              // light extinction read from the extinction file
    Array1<Text<8>> EXTINCTION_INTERPOLATION_SWITCH;     // extinction interpolated between records
    Array1<Text<8>> TRANSPORT_SCHEME;                    // "  UPWIND", "ULTIMATE" (QUICKEST limited), else QUICKEST
    Array1<Real> VERTICAL_IMPLICIT_WEIGHT;               // implicit share of vertical transport (explicit 1 - weight)
    Array1<Text<8>> FRICTION_TYPE;                       // "    MANN" Manning, else Chezy
    Array1<Text<8>> ICE_COVER_SWITCH;                    // ice cover computed
    Array1<Text<8>> ICE_BALANCE_METHOD;                  // "  DETAIL" detailed ice heat balance, else simple growth
    Array1<Real> ICE_INITIAL_THICKNESS;                  // m, initial ice on every segment
    Array1<Real> ICE_ALBEDO;                             // share of short wave reflected by ice
    Array1<Real> ICE_WATER_HEAT_COEFFICIENT;             // W/m^2/deg C, water-ice heat exchange
    Array1<Real> ICE_SURFACE_ABSORPTION;                 // share of short wave absorbed at the ice surface
    Array1<Real> ICE_EXTINCTION;                         // 1/m, short-wave extinction in ice
    Array1<Real> ICE_MINIMUM_THICKNESS;                  // m, thickness from which a segment counts as ice-covered
    Array1<Real> ICE_TEMPERATURE_THRESHOLD;              // deg C, water temperature below which ice is computed
    Array1<Real> WATER_EXTINCTION;                       // 1/m, light extinction of water
    Array1<Real> SURFACE_ABSORBED_FRACTION;              // share of short wave absorbed in the surface layer
    Array1<Real> ORGANIC_EXTINCTION;                     // m^2/g, extinction per unit particulate organic matter
    Array1<Real> INORGANIC_EXTINCTION;                   // m^2/g, extinction per unit inorganic suspended solids
    Array1<Real> HORIZONTAL_DIFFUSIVITY;                 // m^2/s, longitudinal eddy diffusivity
    Array1<Real> SEDIMENT_HEAT_COEFFICIENT;              // W/m^2/deg C, sediment-water heat exchange
    Array1<Real> SEDIMENT_TEMPERATURE;                   // deg C, sediment temperature
    Array1<Real> SEDIMENT_SHORT_WAVE_FRACTION;           // share of short wave at the bottom returned as heat
    Array1<Real> LATERAL_INFLOW_FRICTION_FACTOR;         // friction factor of lateral-inflow shear
    Array1<Real> WIND_FUNCTION_CONSTANT;                 // a of the evaporation wind function a + b W^c
    Array1<Real> WIND_FUNCTION_SLOPE;                    // b of the evaporation wind function
    Array1<Real> WIND_FUNCTION_EXPONENT;                 // c of the evaporation wind function
    Array1<Real> WIND_HEIGHT;                            // m, height of the wind measurement
    Array1<Text<8>> FREE_CONVECTION_EVAPORATION_SWITCH;  // wind function with a free-convection term
    Array1<Text<8>> FETCH_CORRECTION_SWITCH;             // 10 m wind corrected for fetch
    Array1<Real> HORIZONTAL_EDDY_VISCOSITY;              // m^2/s, longitudinal eddy viscosity
    Array1<Text<8>> WATER_TYPE;                          // "   FRESH" or "    SALT" equation of state
    Array1<Integer> BOTTOM_ELEVATION_BRANCH;             // branch whose downstream segment carries BOTTOM_ELEVATION
    Array1<Text<8>> VERTICAL_EDDY_FORMULA;               // "    NICK", "   PARAB", "     RNG", "     HSN", else default
    Array1<Real> VERTICAL_EDDY_MAXIMUM;                  // m^2/s, cap of the vertical eddy viscosity
    Array1<Real> SEDIMENT_DECAY_RATE;                    // 1/s (1/day as read), sediment decay
    Array1<Real> SEDIMENT_OXYGEN_DEMAND_FACTOR;          // factor on the per-segment sediment oxygen demand
    Array1<Real> SEDIMENT_FACTOR;                        // factor on the initial sediment values
    Array1<Real> SEDIMENT_INITIAL_VALUE;                 // g/m^3 when >= 0, else profile code
    Array1<Text<8>> SEDIMENT_SWITCH;                     // sediment compartment computed
    Array1<Real> TEMPERATURE_INITIAL_VALUE;              // deg C when >= 0, else profile code
    Array1<Real> LATITUDE;                               // degrees
    Array1<Real> LONGITUDE;                              // degrees, in the sign convention of the solar position
    Array1<Real> BOTTOM_ELEVATION;                       // m, top of layer NLAYERS at the downstream end of BOTTOM_ELEVATION_BRANCH
    Array1<Text<8>> TIMESTEP_VISCOSITY_LIMIT_SWITCH;     // viscosities limit the timestep
    Array1<Text<8>> TIMESTEP_WAVE_LIMIT_SWITCH;          // internal-wave speed limits the timestep
    Array1<Text<8>> IMPLICIT_VISCOSITY_SWITCH;           // "     IMP": implicit vertical viscosity
    Array1<Text<8>> REAERATION_TYPE;                     // "   RIVER", "    LAKE" or " ESTUARY" formula family
    Array1<Integer> REAERATION_EQUATION;                 // equation within the family (0: automatic for rivers)
    Array1<Real> LDOM_DECAY_RATE;                        // 1/s (1/day as read)
    Array1<Real> RDOM_DECAY_RATE;                        // 1/s (1/day as read)
    Array1<Real> LDOM_TO_RDOM_RATE;                      // 1/s (1/day as read), labile to refractory DOM
    Array1<Real> LPOM_DECAY_RATE;                        // 1/s (1/day as read)
    Array1<Real> RPOM_DECAY_RATE;                        // 1/s (1/day as read)
    Array1<Real> LPOM_TO_RPOM_RATE;                      // 1/s (1/day as read), labile to refractory POM
    Array1<Real> POM_SETTLING_VELOCITY;                  // m/s (m/day as read)
    Array1<Real> ORGANIC_PHOSPHORUS_FRACTION;            // phosphorus content of organic matter
    Array1<Real> ORGANIC_NITROGEN_FRACTION;              // nitrogen content of organic matter
    Array1<Real> ORGANIC_CARBON_FRACTION;                // carbon content of organic matter
    Array1<Real> ORGANIC_SILICA_FRACTION;                // silica content of organic matter
    Array1<Real> ORGANIC_MATTER_TEMPERATURE_1;           // deg C, lower point of the organic-matter rate multiplier
    Array1<Real> ORGANIC_MATTER_TEMPERATURE_2;           // deg C, upper point
    Array1<Real> ORGANIC_MATTER_TEMPERATURE_FACTOR_1;    // multiplier at the lower point
    Array1<Real> ORGANIC_MATTER_TEMPERATURE_FACTOR_2;    // multiplier at the upper point
    Array1<Real> PO4_SOD_RELEASE;                        // anoxic phosphate release, share of the SOD
    Array1<Real> PO4_PARTITION_COEFFICIENT;              // phosphate sorption onto solids and iron
    Array1<Real> NH4_SOD_RELEASE;                        // anoxic ammonium release, share of the SOD
    Array1<Real> NITRIFICATION_RATE;                     // 1/s (1/day as read)
    Array1<Real> REAERATION_USER_COEFFICIENT_1;          // user reaeration equation, first coefficient
    Array1<Real> REAERATION_USER_COEFFICIENT_2;          // second coefficient
    Array1<Real> REAERATION_USER_COEFFICIENT_3;          // third coefficient
    Array1<Real> REAERATION_USER_COEFFICIENT_4;          // fourth coefficient
    Array1<Real> NITRIFICATION_TEMPERATURE_1;            // deg C, lower point of the nitrification multiplier
    Array1<Real> NITRIFICATION_TEMPERATURE_2;            // deg C, upper point
    Array1<Real> NITRIFICATION_TEMPERATURE_FACTOR_1;     // multiplier at the lower point
    Array1<Real> NITRIFICATION_TEMPERATURE_FACTOR_2;     // multiplier at the upper point
    Array1<Real> DENITRIFICATION_RATE;                   // 1/s (1/day as read)
    Array1<Real> NO3_SEDIMENT_UPTAKE_RATE;               // 1/s (1/day as read), nitrate uptake by the sediment
    Array1<Real> DENITRIFICATION_TEMPERATURE_1;          // deg C, lower point of the denitrification multiplier
    Array1<Real> DENITRIFICATION_TEMPERATURE_2;          // deg C, upper point
    Array1<Real> DENITRIFICATION_TEMPERATURE_FACTOR_1;   // multiplier at the lower point
    Array1<Real> DENITRIFICATION_TEMPERATURE_FACTOR_2;   // multiplier at the upper point
    Array1<Real> DSI_SOD_RELEASE;                        // anoxic silica release, share of the SOD
    Array1<Real> PBSI_SETTLING_VELOCITY;                 // m/s (m/day as read)
    Array1<Real> PBSI_DECAY_RATE;                        // 1/s (1/day as read), dissolution of biogenic silica
    Array1<Real> DSI_PARTITION_COEFFICIENT;              // silica sorption (settling of sorbed silica)
    Array1<Real> FE_SOD_RELEASE;                         // anoxic iron release, share of the SOD
    Array1<Real> FE_SETTLING_VELOCITY;                   // m/s (m/day as read), particulate iron
    Array1<Real> CO2_SOD_RELEASE;                        // carbon dioxide release, share of the SOD
    Array1<Text<8>> SHORT_WAVE_FROM_FILE_SWITCH;         // short wave read from the meteorology file
    Array1<Real> OXYGEN_NITRIFICATION_RATIO;             // oxygen used per unit ammonium nitrified
    Array1<Real> OXYGEN_ORGANIC_RATIO;                   // oxygen used per unit organic matter decayed
    Array1<Real> SEDIMENT_TEMPERATURE_1;                 // deg C, lower point of the sediment multiplier
    Array1<Real> SEDIMENT_TEMPERATURE_2;                 // deg C, upper point
    Array1<Real> SEDIMENT_TEMPERATURE_FACTOR_1;          // multiplier at the lower point
    Array1<Real> SEDIMENT_TEMPERATURE_FACTOR_2;          // multiplier at the upper point
    Array1<Integer> WATERBODY_FIRST_BRANCH;              // first branch of the waterbody
    Array1<Integer> WATERBODY_LAST_BRANCH;               // last branch of the waterbody

    // Constituent slot x waterbody
    Array2<Real> CONSTITUENT_INITIAL_VALUE;  // g/m^3 when >= 0, else profile code

    // Waterbody x NEPIPHYTON_EXTENT
    Array2<Text<8>> EPIPHYTON_SWITCH;      // epiphyton group computed in the waterbody
    Array2<Real> EPIPHYTON_INITIAL_VALUE;  // g/m^2 when >= 0, else profile code

    // Allocates every array; reals and integers start at 0, texts blank.
    void allocate(const Dimensions& d);

    // Calls f(array) for every array.
    template <class F>
    void for_each_array(F&& f) {
        f(VOLUME_BALANCE_SWITCH);
        f(ENERGY_BALANCE_SWITCH);
        f(MASS_BALANCE_SWITCH);
        f(INFLOW_DENSITY_PLACEMENT_SWITCH);
        f(EVAPORATION_SWITCH);
        f(PRECIPITATION_SWITCH);
        f(WIND_SWITCH);
        f(INFLOW_SWITCH);
        f(OUTFLOW_SWITCH);
        f(HEAT_EXCHANGE_SWITCH);
        f(HEAT_EXCHANGE_METHOD);
        f(METEOROLOGY_INTERPOLATION_SWITCH);
        f(EXTINCTION_FILE_SWITCH);
        f(EXTINCTION_INTERPOLATION_SWITCH);
        f(TRANSPORT_SCHEME);
        f(VERTICAL_IMPLICIT_WEIGHT);
        f(FRICTION_TYPE);
        f(ICE_COVER_SWITCH);
        f(ICE_BALANCE_METHOD);
        f(ICE_INITIAL_THICKNESS);
        f(ICE_ALBEDO);
        f(ICE_WATER_HEAT_COEFFICIENT);
        f(ICE_SURFACE_ABSORPTION);
        f(ICE_EXTINCTION);
        f(ICE_MINIMUM_THICKNESS);
        f(ICE_TEMPERATURE_THRESHOLD);
        f(WATER_EXTINCTION);
        f(SURFACE_ABSORBED_FRACTION);
        f(ORGANIC_EXTINCTION);
        f(INORGANIC_EXTINCTION);
        f(HORIZONTAL_DIFFUSIVITY);
        f(SEDIMENT_HEAT_COEFFICIENT);
        f(SEDIMENT_TEMPERATURE);
        f(SEDIMENT_SHORT_WAVE_FRACTION);
        f(LATERAL_INFLOW_FRICTION_FACTOR);
        f(WIND_FUNCTION_CONSTANT);
        f(WIND_FUNCTION_SLOPE);
        f(WIND_FUNCTION_EXPONENT);
        f(WIND_HEIGHT);
        f(FREE_CONVECTION_EVAPORATION_SWITCH);
        f(FETCH_CORRECTION_SWITCH);
        f(HORIZONTAL_EDDY_VISCOSITY);
        f(WATER_TYPE);
        f(BOTTOM_ELEVATION_BRANCH);
        f(VERTICAL_EDDY_FORMULA);
        f(VERTICAL_EDDY_MAXIMUM);
        f(SEDIMENT_DECAY_RATE);
        f(SEDIMENT_OXYGEN_DEMAND_FACTOR);
        f(SEDIMENT_FACTOR);
        f(SEDIMENT_INITIAL_VALUE);
        f(SEDIMENT_SWITCH);
        f(TEMPERATURE_INITIAL_VALUE);
        f(LATITUDE);
        f(LONGITUDE);
        f(BOTTOM_ELEVATION);
        f(TIMESTEP_VISCOSITY_LIMIT_SWITCH);
        f(TIMESTEP_WAVE_LIMIT_SWITCH);
        f(IMPLICIT_VISCOSITY_SWITCH);
        f(REAERATION_TYPE);
        f(REAERATION_EQUATION);
        f(LDOM_DECAY_RATE);
        f(RDOM_DECAY_RATE);
        f(LDOM_TO_RDOM_RATE);
        f(LPOM_DECAY_RATE);
        f(RPOM_DECAY_RATE);
        f(LPOM_TO_RPOM_RATE);
        f(POM_SETTLING_VELOCITY);
        f(ORGANIC_PHOSPHORUS_FRACTION);
        f(ORGANIC_NITROGEN_FRACTION);
        f(ORGANIC_CARBON_FRACTION);
        f(ORGANIC_SILICA_FRACTION);
        f(ORGANIC_MATTER_TEMPERATURE_1);
        f(ORGANIC_MATTER_TEMPERATURE_2);
        f(ORGANIC_MATTER_TEMPERATURE_FACTOR_1);
        f(ORGANIC_MATTER_TEMPERATURE_FACTOR_2);
        f(PO4_SOD_RELEASE);
        f(PO4_PARTITION_COEFFICIENT);
        f(NH4_SOD_RELEASE);
        f(NITRIFICATION_RATE);
        f(REAERATION_USER_COEFFICIENT_1);
        f(REAERATION_USER_COEFFICIENT_2);
        f(REAERATION_USER_COEFFICIENT_3);
        f(REAERATION_USER_COEFFICIENT_4);
        f(NITRIFICATION_TEMPERATURE_1);
        f(NITRIFICATION_TEMPERATURE_2);
        f(NITRIFICATION_TEMPERATURE_FACTOR_1);
        f(NITRIFICATION_TEMPERATURE_FACTOR_2);
        f(DENITRIFICATION_RATE);
        f(NO3_SEDIMENT_UPTAKE_RATE);
        f(DENITRIFICATION_TEMPERATURE_1);
        f(DENITRIFICATION_TEMPERATURE_2);
        f(DENITRIFICATION_TEMPERATURE_FACTOR_1);
        f(DENITRIFICATION_TEMPERATURE_FACTOR_2);
        f(DSI_SOD_RELEASE);
        f(PBSI_SETTLING_VELOCITY);
        f(PBSI_DECAY_RATE);
        f(DSI_PARTITION_COEFFICIENT);
        f(FE_SOD_RELEASE);
        f(FE_SETTLING_VELOCITY);
        f(CO2_SOD_RELEASE);
        f(SHORT_WAVE_FROM_FILE_SWITCH);
        f(OXYGEN_NITRIFICATION_RATIO);
        f(OXYGEN_ORGANIC_RATIO);
        f(SEDIMENT_TEMPERATURE_1);
        f(SEDIMENT_TEMPERATURE_2);
        f(SEDIMENT_TEMPERATURE_FACTOR_1);
        f(SEDIMENT_TEMPERATURE_FACTOR_2);
        f(WATERBODY_FIRST_BRANCH);
        f(WATERBODY_LAST_BRANCH);
        f(CONSTITUENT_INITIAL_VALUE);
        f(EPIPHYTON_SWITCH);
        f(EPIPHYTON_INITIAL_VALUE);
    }
};

}  // namespace hs

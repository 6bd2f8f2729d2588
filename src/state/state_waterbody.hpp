// Model state: per-waterbody flags, run values, layer geometry and initial
// profiles.
//
// The flags are derived once at set-up from the keyword switches of the
// waterbody settings; the run values are updated by the time loop and the
// boundary routines.  KTWB is the surface layer of each waterbody; while a
// waterbody is current, KT holds the same value.
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct WaterbodyState {
    // Per waterbody: run values
    Array1<Real> ZMIN;                           // m, largest surface deviation Z over the active segments
    Array1<Integer> IZMIN;                       // segment of ZMIN
    Array1<Logical> HORIZONTAL_WATERBODY;        // every branch has zero slope
    Array1<Real> SPARE_WATERBODY_SUM_1;          // sum over the branches, reset at each water balance
    Array1<Real> SPARE_WATERBODY_SUM_2;          // sum over the branches, reset at each water balance
    Array1<Real> TAIR;                           // deg C, air temperature at JDAY
    Array1<Real> TDEW;                           // deg C, dew-point temperature at JDAY
    Array1<Real> WIND;                           // m/s, wind speed at JDAY (0 with the wind off)
    Array1<Real> PHI;                            // rad, wind direction at JDAY
    Array1<Real> CLOUD;                          // cloud cover at JDAY, 0..10
    Array1<Real> SRON;                           // W/m^2, net short-wave radiation at JDAY
    Array1<Real> LONG_WAVE_RADIATION;            // W/m^2, atmospheric long wave at JDAY
    Array1<Integer> KTWB;                        // surface layer
    Array1<Integer> WATERBODY_DEEPEST_LAYER;     // deepest bottom layer (end of the vertical-profile reads)
    Array1<Real> ELKT;                           // m, surface elevation at the downstream segment of the last branch
    Array1<Real> VOLUME_ERROR_PERCENT;           // %, water-balance error (VOLTR - VOLSR) / VOLSR x 100
    Array1<Real> ESR;                            // spatially integrated energy (sum of ESBR)
    Array1<Real> ETR;                            // temporally integrated energy (sum of the branch accumulators)
    Array1<Real> VOLSR;                          // m^3, spatially integrated volume change (sum of VOLSBR)
    Array1<Real> VOLTR;                          // m^3, temporally integrated volume change
    Array1<Logical> EXTERNAL_HEAD_IN_WATERBODY;  // some branch has an external head boundary

    // Per waterbody: flags from the switches and method keywords
    Array1<Logical> SEDIMENT_ON;                               // sediment compartment computed
    Array1<Logical> FREE_CONVECTION_EVAPORATION;               // wind function with free convection
    Array1<Logical> SHORT_WAVE_FROM_FILE;                      // short wave is a column of the meteorology file
    Array1<Logical> DETAILED_ICE_BALANCE;                      // detailed ice-surface heat balance
    Array1<Logical> ICE_COVER_ON;                              // ice cover computed
    Array1<Logical> TEMPERATURE_INITIAL_UNIFORM;               // uniform initial temperature
    Array1<Logical> TEMPERATURE_INITIAL_VERTICAL_PROFILE;      // initial temperature from the vertical profile
    Array1<Logical> TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE;  // initial temperature from the longitudinal profile
    Array1<Logical> VERTICAL_PROFILE_NEEDED;                   // the vertical-profile file is read
    Array1<Logical> LONGITUDINAL_PROFILE_NEEDED;               // the longitudinal-profile file is read
    Array1<Logical> SEDIMENT_INITIAL_UNIFORM;                  // uniform initial sediment
    Array1<Logical> SEDIMENT_INITIAL_VERTICAL_PROFILE;         // initial sediment from the vertical profile
    Array1<Logical> SEDIMENT_INITIAL_LONGITUDINAL_PROFILE;     // initial sediment from the longitudinal profile
    Array1<Logical> FRESH_WATER;                               // density with dissolved solids
    Array1<Logical> SALT_WATER;                                // density with salinity
    Array1<Logical> TIMESTEP_VISCOSITY_LIMIT_ON;               // viscosities limit the timestep
    Array1<Logical> TIMESTEP_WAVE_LIMIT_ON;                    // internal-wave speed limits the timestep
    Array1<Logical> FETCH_CORRECTION_ON;                       // wind corrected for fetch
    Array1<Logical> IMPLICIT_VISCOSITY;                        // implicit vertical viscosity solve
    Array1<Logical> TERM_BY_TERM_HEAT_EXCHANGE;                // term-by-term surface heat exchange
    Array1<Logical> MANNING_FRICTION;                          // Manning friction, else Chezy
    Array1<Logical> INFLOW_DENSITY_PLACEMENT;                  // branch inflows placed by density
    Array1<Logical> EVAPORATION_ON;                            // evaporation computed
    Array1<Logical> PRECIPITATION_ON;                          // precipitation computed
    Array1<Logical> CARBONATE_EQUILIBRIUM_ON;                  // carbonate system computed
    Array1<Logical> VOLUME_BALANCE_ON;                         // water balance computed and printed
    Array1<Logical> ENERGY_BALANCE_ON;                         // energy balance computed and printed
    Array1<Logical> MASS_BALANCE_ON;                           // mass balance computed and printed
    Array1<Logical> INFLOW_OFF;                                // inflows switched off
    Array1<Logical> OUTFLOW_OFF;                               // structure outflows switched off
    Array1<Logical> HEAT_EXCHANGE_OFF;                         // surface heat exchange switched off
    Array1<Logical> WIND_OFF;                                  // wind switched off
    Array1<Logical> UPWIND_TRANSPORT;                          // plain upwind transport
    Array1<Logical> ULTIMATE_TRANSPORT;                        // QUICKEST with the ULTIMATE limiter
    Array1<Logical> METEOROLOGY_INTERPOLATION_ON;              // meteorology interpolated
    Array1<Logical> EXTINCTION_INTERPOLATION_ON;               // extinction interpolated
    Array1<Logical> EXTINCTION_FROM_FILE;                      // extinction read from its file

    // Per waterbody: sun position
    Array1<Real> SUN_ALTITUDE;       // degrees
    Array1<Real> HOUR_ANGLE;         // rad
    Array1<Real> SOLAR_DECLINATION;  // rad

    // Layer x waterbody
    Array2<Real> VERTICAL_PROFILE_TEMPERATURE;  // deg C, initial temperature from the vertical profile
    Array2<Real> VERTICAL_PROFILE_SEDIMENT;     // g/m^3, initial sediment from the vertical profile
    Array2<Real> LAYER_THICKNESS;               // m, from the bathymetry file
    Array2<Real> LAYER_CENTRE_DISTANCE;         // m, mean thickness of the layer and the layer below

    // Layer x waterbody x NEPIPHYTON (empty without epiphyton)
    Array3<Real> VERTICAL_PROFILE_EPIPHYTON;  // initial epiphyton from the vertical profile

    // Layer x constituent slot x waterbody
    Array3<Real> VERTICAL_PROFILE_CONCENTRATION;  // g/m^3, initial concentration from the vertical profile

    // Waterbody x NEPIPHYTON_EXTENT
    Array2<Logical> EPIPHYTON_ON;                            // EPIPHYTON_SWITCH reads "      ON"
    Array2<Logical> EPIPHYTON_INITIAL_UNIFORM;               // uniform initial epiphyton
    Array2<Logical> EPIPHYTON_INITIAL_VERTICAL_PROFILE;      // initial epiphyton from the vertical profile
    Array2<Logical> EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE;  // initial epiphyton from the longitudinal profile

    // Constituent slot x waterbody
    Array2<Logical> CONSTITUENT_INITIAL_UNIFORM;               // uniform initial concentration
    Array2<Logical> CONSTITUENT_INITIAL_VERTICAL_PROFILE;      // initial concentration from the vertical profile
    Array2<Logical> CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE;  // initial concentration from the longitudinal profile

    // Allocates every array; every element starts at 0 or false.
    void allocate(const Dimensions& d);

    // Calls f(array) for every array.
    template <class F>
    void for_each_array(F&& f) {
        f(ZMIN);
        f(IZMIN);
        f(HORIZONTAL_WATERBODY);
        f(SPARE_WATERBODY_SUM_1);
        f(SPARE_WATERBODY_SUM_2);
        f(TAIR);
        f(TDEW);
        f(WIND);
        f(PHI);
        f(CLOUD);
        f(SRON);
        f(LONG_WAVE_RADIATION);
        f(KTWB);
        f(WATERBODY_DEEPEST_LAYER);
        f(ELKT);
        f(VOLUME_ERROR_PERCENT);
        f(ESR);
        f(ETR);
        f(VOLSR);
        f(VOLTR);
        f(EXTERNAL_HEAD_IN_WATERBODY);
        f(SEDIMENT_ON);
        f(FREE_CONVECTION_EVAPORATION);
        f(SHORT_WAVE_FROM_FILE);
        f(DETAILED_ICE_BALANCE);
        f(ICE_COVER_ON);
        f(TEMPERATURE_INITIAL_UNIFORM);
        f(TEMPERATURE_INITIAL_VERTICAL_PROFILE);
        f(TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE);
        f(VERTICAL_PROFILE_NEEDED);
        f(LONGITUDINAL_PROFILE_NEEDED);
        f(SEDIMENT_INITIAL_UNIFORM);
        f(SEDIMENT_INITIAL_VERTICAL_PROFILE);
        f(SEDIMENT_INITIAL_LONGITUDINAL_PROFILE);
        f(FRESH_WATER);
        f(SALT_WATER);
        f(TIMESTEP_VISCOSITY_LIMIT_ON);
        f(TIMESTEP_WAVE_LIMIT_ON);
        f(FETCH_CORRECTION_ON);
        f(IMPLICIT_VISCOSITY);
        f(TERM_BY_TERM_HEAT_EXCHANGE);
        f(MANNING_FRICTION);
        f(INFLOW_DENSITY_PLACEMENT);
        f(EVAPORATION_ON);
        f(PRECIPITATION_ON);
        f(CARBONATE_EQUILIBRIUM_ON);
        f(VOLUME_BALANCE_ON);
        f(ENERGY_BALANCE_ON);
        f(MASS_BALANCE_ON);
        f(INFLOW_OFF);
        f(OUTFLOW_OFF);
        f(HEAT_EXCHANGE_OFF);
        f(WIND_OFF);
        f(UPWIND_TRANSPORT);
        f(ULTIMATE_TRANSPORT);
        f(METEOROLOGY_INTERPOLATION_ON);
        f(EXTINCTION_INTERPOLATION_ON);
        f(EXTINCTION_FROM_FILE);
        f(SUN_ALTITUDE);
        f(HOUR_ANGLE);
        f(SOLAR_DECLINATION);
        f(VERTICAL_PROFILE_TEMPERATURE);
        f(VERTICAL_PROFILE_SEDIMENT);
        f(LAYER_THICKNESS);
        f(LAYER_CENTRE_DISTANCE);
        f(VERTICAL_PROFILE_EPIPHYTON);
        f(VERTICAL_PROFILE_CONCENTRATION);
        f(EPIPHYTON_ON);
        f(EPIPHYTON_INITIAL_UNIFORM);
        f(EPIPHYTON_INITIAL_VERTICAL_PROFILE);
        f(EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE);
        f(CONSTITUENT_INITIAL_UNIFORM);
        f(CONSTITUENT_INITIAL_VERTICAL_PROFILE);
        f(CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE);
    }
};

}  // namespace hs

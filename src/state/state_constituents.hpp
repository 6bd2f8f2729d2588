// Model state: constituent, kinetic and derived cell arrays.
//
// Cells are (layer, segment) as in the cell fields; the third index is a
// constituent slot, a derived constituent, a kinetic flux or a group.  The
// named views below share storage with their owner: writing NH4(k, i) writes
// CONCENTRATION(k, i, NH4_INDEX).
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct ConstituentFields {
    // Layer x segment x constituent slot
    Array3<Real> CONCENTRATION;                     // g/m^3, non-negative copy read by kinetics and outputs
    Array3<Real> CONCENTRATION_OLD;                 // g/m^3, at the start of the step; transport input
    Array3<Real> CONCENTRATION_NEW;                 // g/m^3, new level written by transport and head boundaries
    Array3<Real> CONSTITUENT_KINETIC_SOURCE_SINK;   // g/m^3/s, kinetic source rate; transport source term
    Array3<Real> CONSTITUENT_BOUNDARY_SOURCE_SINK;  // g/s, mass from inflows, outflows and heads; zeroed each step

    // Layer x segment x NDERIVED_CONSTITUENTS
    Array3<Real> DERIVED_CONCENTRATION;  // the 23 output-only quantities computed from the constituents

    // Layer x segment x NFLUXES
    Array3<Real> KINETIC_FLUX_RATE;  // g/m^3/s (planes 1 and 2: 1/s), the 73 kinetic process rates
    Array3<Real> KINETIC_FLUX_SUM;   // kg, rate x cell volume x DLT summed since the last flux output

    // Layer x segment x algal group
    Array3<Real> ALGAL_LIGHT_LIMIT;       // light limitation factor, 0..1
    Array3<Real> ALGAL_PHOSPHORUS_LIMIT;  // phosphorus limitation factor, 0..1
    Array3<Real> ALGAL_NITROGEN_LIMIT;    // nitrogen limitation factor, 0..1
    Array3<Real> ALGAL_SILICA_LIMIT;      // silica limitation factor, 0..1 (1 with zero half-saturation)
    // Layer x segment x algal group x process (growth, respiration, excretion, mortality, settling)
    Array4<Real> ALGAL_RATES;  // 1/s

    // Layer x segment x CBOD group
    Array3<Real> CBOD_DECAY_RATE;  // 1/s, temperature- and oxygen-corrected decay rate

    // Layer x segment x NEPIPHYTON_EXTENT (one group even without epiphyton)
    Array3<Real> EPIPHYTON_CONCENTRATION;  // g/m^3, biomass per unit cell volume
    Array3<Real> EPIPHYTON_AREAL_DENSITY;  // g/m^2, biomass per unit wetted surface
    // Layer x segment x NEPIPHYTON_EXTENT x process (growth, respiration, excretion, mortality, burial)
    Array4<Real> EPIPHYTON_RATES;  // 1/s
    // Layer x segment x NEPIPHYTON (empty without epiphyton)
    Array3<Real> EPIPHYTON_LIGHT_LIMIT;       // light limitation factor, 0..1
    Array3<Real> EPIPHYTON_PHOSPHORUS_LIMIT;  // phosphorus limitation factor, 0..1
    Array3<Real> EPIPHYTON_NITROGEN_LIMIT;    // nitrogen limitation factor, 0..1
    Array3<Real> EPIPHYTON_SILICA_LIMIT;      // silica limitation factor, 0..1

    // Single constituents: one slot of CONCENTRATION (layer, segment), g/m^3
    View2<Real> TOTAL_DISSOLVED_SOLIDS;  // slot 1: dissolved solids or salinity
    View2<Real> PO4;                     // phosphate
    View2<Real> NH4;                     // ammonium
    View2<Real> NO3;                     // nitrate
    View2<Real> DSI;                     // dissolved silica
    View2<Real> PBSI;                    // particulate biogenic silica
    View2<Real> FE;                      // iron
    View2<Real> LDOM;                    // labile dissolved organic matter
    View2<Real> RDOM;                    // refractory dissolved organic matter
    View2<Real> LPOM;                    // labile particulate organic matter
    View2<Real> RPOM;                    // refractory particulate organic matter
    View2<Real> DO;                      // dissolved oxygen
    View2<Real> TIC;                     // total inorganic carbon
    View2<Real> ALKALINITY;              // last slot

    // Constituent groups: a block of slots of CONCENTRATION (layer, segment, group), g/m^3;
    // empty when the group count is 0
    View3<Real> GENERIC_CONSTITUENTS;  // slots 2 .. GENERIC_LAST_INDEX
    View3<Real> SUSPENDED_SOLIDS;      // SUSPENDED_SOLIDS_FIRST_INDEX .. _LAST_INDEX
    View3<Real> CBOD;                  // CBOD_FIRST_INDEX .. CBOD_LAST_INDEX
    View3<Real> ALGAE;                 // ALGAE_FIRST_INDEX .. ALGAE_LAST_INDEX

    // Kinetic sources: the same slots of CONSTITUENT_KINETIC_SOURCE_SINK, g/m^3/s
    // (dissolved solids and alkalinity have none)
    View2<Real> PO4_KINETIC_SOURCE_SINK;
    View2<Real> NH4_KINETIC_SOURCE_SINK;
    View2<Real> NO3_KINETIC_SOURCE_SINK;
    View2<Real> DSI_KINETIC_SOURCE_SINK;
    View2<Real> PBSI_KINETIC_SOURCE_SINK;
    View2<Real> FE_KINETIC_SOURCE_SINK;
    View2<Real> LDOM_KINETIC_SOURCE_SINK;
    View2<Real> RDOM_KINETIC_SOURCE_SINK;
    View2<Real> LPOM_KINETIC_SOURCE_SINK;
    View2<Real> RPOM_KINETIC_SOURCE_SINK;
    View2<Real> DO_KINETIC_SOURCE_SINK;
    View2<Real> TIC_KINETIC_SOURCE_SINK;
    View3<Real> GENERIC_KINETIC_SOURCE_SINK;
    View3<Real> SUSPENDED_SOLIDS_KINETIC_SOURCE_SINK;
    View3<Real> CBOD_KINETIC_SOURCE_SINK;
    View3<Real> ALGAE_KINETIC_SOURCE_SINK;

    // Derived constituents: planes 1..23 of DERIVED_CONCENTRATION (layer, segment)
    View2<Real> DERIVED_DISSOLVED_ORGANIC_CARBON;        //  1
    View2<Real> DERIVED_PARTICULATE_ORGANIC_CARBON;      //  2
    View2<Real> DERIVED_TOTAL_ORGANIC_CARBON;            //  3
    View2<Real> DERIVED_DISSOLVED_ORGANIC_NITROGEN;      //  4
    View2<Real> DERIVED_PARTICULATE_ORGANIC_NITROGEN;    //  5
    View2<Real> DERIVED_TOTAL_ORGANIC_NITROGEN;          //  6
    View2<Real> DERIVED_KJELDAHL_NITROGEN;               //  7
    View2<Real> DERIVED_TOTAL_NITROGEN;                  //  8
    View2<Real> DERIVED_DISSOLVED_ORGANIC_PHOSPHORUS;    //  9
    View2<Real> DERIVED_PARTICULATE_ORGANIC_PHOSPHORUS;  // 10
    View2<Real> DERIVED_TOTAL_ORGANIC_PHOSPHORUS;        // 11
    View2<Real> DERIVED_TOTAL_PHOSPHORUS;                // 12
    View2<Real> DERIVED_NET_PRODUCTION;                  // 13
    View2<Real> DERIVED_CHLOROPHYLL_A;                   // 14
    View2<Real> DERIVED_TOTAL_ALGAE;                     // 15
    View2<Real> DERIVED_OXYGEN_SATURATION;               // 16
    View2<Real> DERIVED_TOTAL_SUSPENDED_SOLIDS;          // 17
    View2<Real> DERIVED_INORGANIC_SUSPENDED_SOLIDS;      // 18
    View2<Real> DERIVED_TOTAL_CBOD;                      // 19
    View2<Real> DERIVED_PH;                              // 20
    View2<Real> DERIVED_CARBON_DIOXIDE;                  // 21
    View2<Real> DERIVED_BICARBONATE;                     // 22
    View2<Real> DERIVED_CARBONATE;                       // 23
    // Kinetic fluxes: planes 1..73 of KINETIC_FLUX_RATE (layer, segment)
    View2<Real> FLUX_TISS_SETTLING_IN;           //  1, 1/s
    View2<Real> FLUX_TISS_SETTLING_OUT;          //  2, 1/s
    View2<Real> FLUX_PO4_ALGAL_RESPIRATION;      //  3, g/m^3/s
    View2<Real> FLUX_PO4_ALGAL_GROWTH;           //  4, g/m^3/s
    View2<Real> FLUX_PO4_ALGAL_NET;              //  5, g/m^3/s
    View2<Real> FLUX_PO4_EPIPHYTON_RESPIRATION;  //  6, g/m^3/s
    View2<Real> FLUX_PO4_EPIPHYTON_GROWTH;       //  7, g/m^3/s
    View2<Real> FLUX_PO4_EPIPHYTON_NET;          //  8, g/m^3/s
    View2<Real> FLUX_PO4_POM_DECAY;              //  9, g/m^3/s
    View2<Real> FLUX_PO4_DOM_DECAY;              // 10, g/m^3/s
    View2<Real> FLUX_PO4_OM_DECAY;               // 11, g/m^3/s
    View2<Real> FLUX_PO4_SEDIMENT_DECAY;         // 12, g/m^3/s
    View2<Real> FLUX_PO4_SOD_RELEASE;            // 13, g/m^3/s
    View2<Real> FLUX_PO4_NET_SETTLING;           // 14, g/m^3/s
    View2<Real> FLUX_NH4_NITRIFICATION;          // 15, g/m^3/s
    View2<Real> FLUX_NH4_ALGAL_RESPIRATION;      // 16, g/m^3/s
    View2<Real> FLUX_NH4_ALGAL_GROWTH;           // 17, g/m^3/s
    View2<Real> FLUX_NH4_ALGAL_NET;              // 18, g/m^3/s
    View2<Real> FLUX_NH4_EPIPHYTON_RESPIRATION;  // 19, g/m^3/s
    View2<Real> FLUX_NH4_EPIPHYTON_GROWTH;       // 20, g/m^3/s
    View2<Real> FLUX_NH4_EPIPHYTON_NET;          // 21, g/m^3/s
    View2<Real> FLUX_NH4_POM_DECAY;              // 22, g/m^3/s
    View2<Real> FLUX_NH4_DOM_DECAY;              // 23, g/m^3/s
    View2<Real> FLUX_NH4_OM_DECAY;               // 24, g/m^3/s
    View2<Real> FLUX_NH4_SEDIMENT_DECAY;         // 25, g/m^3/s
    View2<Real> FLUX_NH4_SOD_RELEASE;            // 26, g/m^3/s
    View2<Real> FLUX_NO3_DENITRIFICATION;        // 27, g/m^3/s
    View2<Real> FLUX_NO3_ALGAL_GROWTH;           // 28, g/m^3/s
    View2<Real> FLUX_NO3_EPIPHYTON_GROWTH;       // 29, g/m^3/s
    View2<Real> FLUX_NO3_SEDIMENT_UPTAKE;        // 30, g/m^3/s
    View2<Real> FLUX_DSI_ALGAL_GROWTH;           // 31, g/m^3/s
    View2<Real> FLUX_DSI_EPIPHYTON_GROWTH;       // 32, g/m^3/s
    View2<Real> FLUX_DSI_PBSI_DECAY;             // 33, g/m^3/s
    View2<Real> FLUX_DSI_SEDIMENT_DECAY;         // 34, g/m^3/s
    View2<Real> FLUX_DSI_SOD_RELEASE;            // 35, g/m^3/s
    View2<Real> FLUX_DSI_NET_SETTLING;           // 36, g/m^3/s
    View2<Real> FLUX_PBSI_ALGAL_MORTALITY;       // 37, g/m^3/s
    View2<Real> FLUX_PBSI_NET_SETTLING;          // 38, g/m^3/s
    View2<Real> FLUX_PBSI_DECAY;                 // 39, g/m^3/s
    View2<Real> FLUX_FE_NET_SETTLING;            // 40, g/m^3/s
    View2<Real> FLUX_FE_SEDIMENT_RELEASE;        // 41, g/m^3/s
    View2<Real> FLUX_LDOM_DECAY;                 // 42, g/m^3/s
    View2<Real> FLUX_LDOM_DECAY_TO_RDOM;         // 43, g/m^3/s
    View2<Real> FLUX_RDOM_DECAY;                 // 44, g/m^3/s
    View2<Real> FLUX_LDOM_ALGAL_MORTALITY;       // 45, g/m^3/s
    View2<Real> FLUX_LDOM_EPIPHYTON_MORTALITY;   // 46, g/m^3/s
    View2<Real> FLUX_LPOM_DECAY;                 // 47, g/m^3/s
    View2<Real> FLUX_LPOM_DECAY_TO_RPOM;         // 48, g/m^3/s
    View2<Real> FLUX_RPOM_DECAY;                 // 49, g/m^3/s
    View2<Real> FLUX_LPOM_ALGAL_PRODUCTION;      // 50, g/m^3/s
    View2<Real> FLUX_LPOM_EPIPHYTON_PRODUCTION;  // 51, g/m^3/s
    View2<Real> FLUX_LPOM_NET_SETTLING;          // 52, g/m^3/s
    View2<Real> FLUX_RPOM_NET_SETTLING;          // 53, g/m^3/s
    View2<Real> FLUX_CBOD_DECAY;                 // 54, g/m^3/s
    View2<Real> FLUX_DO_ALGAL_PRODUCTION;        // 55, g/m^3/s
    View2<Real> FLUX_DO_ALGAL_RESPIRATION;       // 56, g/m^3/s
    View2<Real> FLUX_DO_EPIPHYTON_PRODUCTION;    // 57, g/m^3/s
    View2<Real> FLUX_DO_EPIPHYTON_RESPIRATION;   // 58, g/m^3/s
    View2<Real> FLUX_DO_POM_DECAY;               // 59, g/m^3/s
    View2<Real> FLUX_DO_DOM_DECAY;               // 60, g/m^3/s
    View2<Real> FLUX_DO_OM_DECAY;                // 61, g/m^3/s
    View2<Real> FLUX_DO_NITRIFICATION;           // 62, g/m^3/s
    View2<Real> FLUX_DO_CBOD_UPTAKE;             // 63, g/m^3/s
    View2<Real> FLUX_DO_REAERATION;              // 64, g/m^3/s
    View2<Real> FLUX_DO_SEDIMENT_UPTAKE;         // 65, g/m^3/s
    View2<Real> FLUX_DO_SOD_UPTAKE;              // 66, g/m^3/s
    View2<Real> FLUX_TIC_ALGAL_UPTAKE;           // 67, g/m^3/s
    View2<Real> FLUX_TIC_EPIPHYTON_UPTAKE;       // 68, g/m^3/s
    View2<Real> FLUX_SEDIMENT_DECAY;             // 69, g/m^3/s
    View2<Real> FLUX_SEDIMENT_ALGAL_SETTLING;    // 70, g/m^3/s
    View2<Real> FLUX_SEDIMENT_LPOM_SETTLING;     // 71, g/m^3/s
    View2<Real> FLUX_SEDIMENT_NET_SETTLING;      // 72, g/m^3/s
    View2<Real> FLUX_SOD_DECAY;                  // 73, g/m^3/s
    // Algal process rates: planes 1..5 of ALGAL_RATES (layer, segment, algal group), 1/s
    View3<Real> ALGAL_GROWTH_RATE;
    View3<Real> ALGAL_RESPIRATION_RATE;
    View3<Real> ALGAL_EXCRETION_RATE;
    View3<Real> ALGAL_MORTALITY_RATE;
    View3<Real> ALGAL_SETTLING_RATE;
    // Epiphyton process rates: planes 1..5 of EPIPHYTON_RATES (layer, segment, epiphyton group), 1/s
    View3<Real> EPIPHYTON_GROWTH_RATE;
    View3<Real> EPIPHYTON_RESPIRATION_RATE;
    View3<Real> EPIPHYTON_EXCRETION_RATE;
    View3<Real> EPIPHYTON_MORTALITY_RATE;
    View3<Real> EPIPHYTON_BURIAL_RATE;

    // Allocates every owned array; every element starts at 0.
    void allocate(const Dimensions& d);
    // Points every named view at its slot, block or plane, from the slot
    // layout in d (after allocate).
    void bind_views(const Dimensions& d);

    // Calls f(array) for every owned array (not the views).
    template <class F>
    void for_each_array(F&& f) {
        f(CONCENTRATION);
        f(CONCENTRATION_OLD);
        f(CONCENTRATION_NEW);
        f(CONSTITUENT_KINETIC_SOURCE_SINK);
        f(CONSTITUENT_BOUNDARY_SOURCE_SINK);
        f(DERIVED_CONCENTRATION);
        f(KINETIC_FLUX_RATE);
        f(KINETIC_FLUX_SUM);
        f(ALGAL_LIGHT_LIMIT);
        f(ALGAL_PHOSPHORUS_LIMIT);
        f(ALGAL_NITROGEN_LIMIT);
        f(ALGAL_SILICA_LIMIT);
        f(ALGAL_RATES);
        f(CBOD_DECAY_RATE);
        f(EPIPHYTON_CONCENTRATION);
        f(EPIPHYTON_AREAL_DENSITY);
        f(EPIPHYTON_RATES);
        f(EPIPHYTON_LIGHT_LIMIT);
        f(EPIPHYTON_PHOSPHORUS_LIMIT);
        f(EPIPHYTON_NITROGEN_LIMIT);
        f(EPIPHYTON_SILICA_LIMIT);
    }
};

}  // namespace hs

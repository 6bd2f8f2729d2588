// Control file: the coefficients of the kinetics (light extinction, generic
// constituents, suspended solids, algae, epiphyton, organic matter, CBOD,
// nutrients, iron, oxygen, the sediment compartment and reaeration).  The
// values are stored as written; the daily rates become rates per second at
// set-up.
#include "control/read_control_support.hpp"

namespace hs {

namespace {

bool constituents_computed(const CardReader& r) {
    return r.state().run.CONSTITUENT_COMPUTATION_SWITCH == ON_TEXT;
}

// The equations of each reaeration formula family: river 0 (the automatic
// choice) to 10, lake 1 to 14, estuary 0 and 1.  A number outside its
// family's table would leave the gas transfer velocity uncomputed.
bool reaeration_equation_exists(const Keyword& type, Integer equation) {
    if (type == "   RIVER") return 0 <= equation && equation <= 10;
    if (type == "    LAKE") return 1 <= equation && equation <= 14;
    if (type == " ESTUARY") return 0 <= equation && equation <= 1;
    return true;  // another text names no family and is taken as written
}

// One real field of an entity record and the array it goes to.
struct RealField {
    Array1<Real>& array;
    const char* name;
};

// Reads consecutive real fields, starting at field `first`, into entry i.
void read_reals(const CardReader& r, Integer i, std::initializer_list<RealField> fields, int first = 1,
                int implied_decimals = 0) {
    int n = first;
    for (const RealField& f : fields) f.array(i) = r.real(n++, f.name, implied_decimals);
}

// An entity card whose records hold only reals.
void real_card(CardReader& r, const char* card, Integer count, std::initializer_list<RealField> fields) {
    r.card(card);
    r.records(count, [&](Integer i) { read_reals(r, i, fields); });
}

#define HS_REAL(owner, NAME) RealField{owner.NAME, #NAME}

void read_algal_cards(CardReader& r) {
    auto& p = r.state().param;
    const Integer na = r.dims().NALGAE;

    r.card("ALGAL EXTINCTION");
    r.list(na, [&](Integer j, int n) { p.ALGAL_LIGHT_EXTINCTION(j) = r.real(n, "ALGAL_LIGHT_EXTINCTION"); });

    const Integer ng = r.dims().NGENERIC_CONSTITUENTS;
    real_card(r, "GENERIC CONSTITUENTS", ng,
              {HS_REAL(p, GENERIC_TEMPERATURE_COEFFICIENT), HS_REAL(p, GENERIC_ZERO_ORDER_DECAY),
               HS_REAL(p, GENERIC_FIRST_ORDER_DECAY), HS_REAL(p, GENERIC_SETTLING_VELOCITY)});

    r.card("SUSPENDED SOLIDS");
    r.list(r.dims().NSUSPENDED_SOLIDS, [&](Integer j, int n) {
        p.SUSPENDED_SOLIDS_SETTLING_VELOCITY(j) = r.real(n, "SUSPENDED_SOLIDS_SETTLING_VELOCITY");
    });

    real_card(r, "ALGAL RATES", na,
              {HS_REAL(p, ALGAL_MAX_GROWTH_RATE), HS_REAL(p, ALGAL_MAX_RESPIRATION_RATE),
               HS_REAL(p, ALGAL_MAX_EXCRETION_RATE), HS_REAL(p, ALGAL_MAX_MORTALITY_RATE),
               HS_REAL(p, ALGAL_SETTLING_VELOCITY), HS_REAL(p, ALGAL_PHOSPHORUS_HALF_SATURATION),
               HS_REAL(p, ALGAL_NITROGEN_HALF_SATURATION), HS_REAL(p, ALGAL_SILICA_HALF_SATURATION),
               HS_REAL(p, ALGAL_SATURATING_LIGHT)});
    real_card(r, "ALGAL TEMPERATURE", na,
              {HS_REAL(p, ALGAL_TEMPERATURE_1), HS_REAL(p, ALGAL_TEMPERATURE_2), HS_REAL(p, ALGAL_TEMPERATURE_3),
               HS_REAL(p, ALGAL_TEMPERATURE_4), HS_REAL(p, ALGAL_TEMPERATURE_FACTOR_1),
               HS_REAL(p, ALGAL_TEMPERATURE_FACTOR_2), HS_REAL(p, ALGAL_TEMPERATURE_FACTOR_3),
               HS_REAL(p, ALGAL_TEMPERATURE_FACTOR_4)});
    r.card("ALGAL STOICHIOMETRY");
    r.records(na, [&](Integer j) {
        read_reals(r, j,
                   {HS_REAL(p, ALGAL_PHOSPHORUS_FRACTION), HS_REAL(p, ALGAL_NITROGEN_FRACTION),
                    HS_REAL(p, ALGAL_CARBON_FRACTION), HS_REAL(p, ALGAL_SILICA_FRACTION),
                    HS_REAL(p, ALGAL_CHLOROPHYLL_RATIO), HS_REAL(p, ALGAL_POM_FRACTION)});
        p.ALGAL_AMMONIUM_PREFERENCE_FORM(j) = r.integer(7, "ALGAL_AMMONIUM_PREFERENCE_FORM");
        p.ALGAL_AMMONIUM_HALF_SATURATION(j) = r.real(8, "ALGAL_AMMONIUM_HALF_SATURATION");
        // Chlorophyll a is the algal biomass divided by this ratio.
        if (constituents_computed(r) && p.ALGAL_CHLOROPHYLL_RATIO(j) == 0.0)
            r.fail("ALGAL_CHLOROPHYLL_RATIO", "algal group " + std::to_string(j) +
                                                  ": the ratio of biomass to chlorophyll a cannot be 0");
    });
}

void read_epiphyton_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& p = s.param;
    const Integer nx = d.NEPIPHYTON_EXTENT;
    const Integer ne = d.NEPIPHYTON;
    const Integer nw = d.NWATERBODIES;

    // Tables indexed (waterbody, group): one row per group 1 .. NEPIPHYTON_EXTENT.
    r.card("EPIPHYTON SWITCHES");
    for (Integer g = 1; g <= nx; ++g)
        r.list(nw, [&](Integer w, int n) { s.wbset.EPIPHYTON_SWITCH(w, g) = r.on_switch(n, "EPIPHYTON_SWITCH"); });
    r.card("EPIPHYTON OUTPUT");
    for (Integer g = 1; g <= nx; ++g)
        r.list(nw, [&](Integer w, int n) {
            s.out.EPIPHYTON_OUTPUT_SWITCH(w, g) = r.on_switch(n, "EPIPHYTON_OUTPUT_SWITCH");
        });
    r.card("EPIPHYTON INITIAL VALUES");
    for (Integer g = 1; g <= nx; ++g)
        r.list(nw, [&](Integer w, int n) {
            s.wbset.EPIPHYTON_INITIAL_VALUE(w, g) = r.initial_code(
                n, "EPIPHYTON_INITIAL_VALUE", s.wbset.EPIPHYTON_SWITCH(w, g) == ON_TEXT, bounds::CONCENTRATION_MAX);
        });

    real_card(r, "EPIPHYTON RATES", ne,
              {HS_REAL(p, EPIPHYTON_MAX_GROWTH_RATE), HS_REAL(p, EPIPHYTON_MAX_RESPIRATION_RATE),
               HS_REAL(p, EPIPHYTON_MAX_EXCRETION_RATE), HS_REAL(p, EPIPHYTON_MAX_MORTALITY_RATE),
               HS_REAL(p, EPIPHYTON_BURIAL_COEFFICIENT), HS_REAL(p, EPIPHYTON_PHOSPHORUS_HALF_SATURATION),
               HS_REAL(p, EPIPHYTON_NITROGEN_HALF_SATURATION), HS_REAL(p, EPIPHYTON_SILICA_HALF_SATURATION)});
    r.card("EPIPHYTON LIGHT");
    r.records(ne, [&](Integer j) {
        read_reals(r, j, {HS_REAL(p, EPIPHYTON_SATURATING_LIGHT), HS_REAL(p, EPIPHYTON_HALF_SATURATION_DENSITY)});
        p.EPIPHYTON_AMMONIUM_PREFERENCE_FORM(j) = r.integer(3, "EPIPHYTON_AMMONIUM_PREFERENCE_FORM");
        p.EPIPHYTON_AMMONIUM_HALF_SATURATION(j) = r.real(4, "EPIPHYTON_AMMONIUM_HALF_SATURATION");
    });
    real_card(r, "EPIPHYTON TEMPERATURE", ne,
              {HS_REAL(p, EPIPHYTON_TEMPERATURE_1), HS_REAL(p, EPIPHYTON_TEMPERATURE_2),
               HS_REAL(p, EPIPHYTON_TEMPERATURE_3), HS_REAL(p, EPIPHYTON_TEMPERATURE_4),
               HS_REAL(p, EPIPHYTON_TEMPERATURE_FACTOR_1), HS_REAL(p, EPIPHYTON_TEMPERATURE_FACTOR_2),
               HS_REAL(p, EPIPHYTON_TEMPERATURE_FACTOR_3), HS_REAL(p, EPIPHYTON_TEMPERATURE_FACTOR_4)});
    real_card(r, "EPIPHYTON STOICHIOMETRY", ne,
              {HS_REAL(p, EPIPHYTON_PHOSPHORUS_FRACTION), HS_REAL(p, EPIPHYTON_NITROGEN_FRACTION),
               HS_REAL(p, EPIPHYTON_CARBON_FRACTION), HS_REAL(p, EPIPHYTON_SILICA_FRACTION),
               HS_REAL(p, EPIPHYTON_CHLOROPHYLL_RATIO), HS_REAL(p, EPIPHYTON_POM_FRACTION)});
}

void read_organic_and_nutrient_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& ws = s.wbset;
    auto& p = s.param;
    const Integer nw = d.NWATERBODIES;

    real_card(r, "DISSOLVED ORGANIC MATTER", nw,
              {HS_REAL(ws, LDOM_DECAY_RATE), HS_REAL(ws, RDOM_DECAY_RATE), HS_REAL(ws, LDOM_TO_RDOM_RATE)});
    real_card(r, "PARTICULATE ORGANIC MATTER", nw,
              {HS_REAL(ws, LPOM_DECAY_RATE), HS_REAL(ws, RPOM_DECAY_RATE), HS_REAL(ws, LPOM_TO_RPOM_RATE),
               HS_REAL(ws, POM_SETTLING_VELOCITY)});
    real_card(r, "ORGANIC STOICHIOMETRY", nw,
              {HS_REAL(ws, ORGANIC_PHOSPHORUS_FRACTION), HS_REAL(ws, ORGANIC_NITROGEN_FRACTION),
               HS_REAL(ws, ORGANIC_CARBON_FRACTION), HS_REAL(ws, ORGANIC_SILICA_FRACTION)});
    real_card(r, "ORGANIC MATTER TEMPERATURE", nw,
              {HS_REAL(ws, ORGANIC_MATTER_TEMPERATURE_1), HS_REAL(ws, ORGANIC_MATTER_TEMPERATURE_2),
               HS_REAL(ws, ORGANIC_MATTER_TEMPERATURE_FACTOR_1), HS_REAL(ws, ORGANIC_MATTER_TEMPERATURE_FACTOR_2)});

    const Integer nb = d.NCBOD;
    real_card(r, "CBOD", nb,
              {HS_REAL(p, CBOD_DECAY_COEFFICIENT), HS_REAL(p, CBOD_TEMPERATURE_COEFFICIENT),
               HS_REAL(p, CBOD_OXYGEN_RATIO)});
    real_card(r, "CBOD STOICHIOMETRY", nb,
              {HS_REAL(p, CBOD_PHOSPHORUS_FRACTION), HS_REAL(p, CBOD_NITROGEN_FRACTION),
               HS_REAL(p, CBOD_CARBON_FRACTION)});

    real_card(r, "PHOSPHORUS", nw, {HS_REAL(ws, PO4_SOD_RELEASE), HS_REAL(ws, PO4_PARTITION_COEFFICIENT)});
    real_card(r, "AMMONIUM", nw, {HS_REAL(ws, NH4_SOD_RELEASE), HS_REAL(ws, NITRIFICATION_RATE)});
    real_card(r, "NITRIFICATION TEMPERATURE", nw,
              {HS_REAL(ws, NITRIFICATION_TEMPERATURE_1), HS_REAL(ws, NITRIFICATION_TEMPERATURE_2),
               HS_REAL(ws, NITRIFICATION_TEMPERATURE_FACTOR_1), HS_REAL(ws, NITRIFICATION_TEMPERATURE_FACTOR_2)});
    real_card(r, "NITRATE", nw, {HS_REAL(ws, DENITRIFICATION_RATE), HS_REAL(ws, NO3_SEDIMENT_UPTAKE_RATE)});
    real_card(r, "DENITRIFICATION TEMPERATURE", nw,
              {HS_REAL(ws, DENITRIFICATION_TEMPERATURE_1), HS_REAL(ws, DENITRIFICATION_TEMPERATURE_2),
               HS_REAL(ws, DENITRIFICATION_TEMPERATURE_FACTOR_1),
               HS_REAL(ws, DENITRIFICATION_TEMPERATURE_FACTOR_2)});
    real_card(r, "SILICA", nw,
              {HS_REAL(ws, DSI_SOD_RELEASE), HS_REAL(ws, PBSI_SETTLING_VELOCITY), HS_REAL(ws, PBSI_DECAY_RATE),
               HS_REAL(ws, DSI_PARTITION_COEFFICIENT)});
    real_card(r, "IRON", nw, {HS_REAL(ws, FE_SOD_RELEASE), HS_REAL(ws, FE_SETTLING_VELOCITY)});
    real_card(r, "CARBON DIOXIDE", nw, {HS_REAL(ws, CO2_SOD_RELEASE)});
    real_card(r, "OXYGEN STOICHIOMETRY", nw,
              {HS_REAL(ws, OXYGEN_NITRIFICATION_RATIO), HS_REAL(ws, OXYGEN_ORGANIC_RATIO)});
    real_card(r, "ALGAL OXYGEN", d.NALGAE,
              {HS_REAL(p, ALGAL_OXYGEN_RESPIRATION_RATIO), HS_REAL(p, ALGAL_OXYGEN_GROWTH_RATIO)});
    real_card(r, "EPIPHYTON OXYGEN", d.NEPIPHYTON_EXTENT,
              {HS_REAL(p, EPIPHYTON_OXYGEN_RESPIRATION_RATIO), HS_REAL(p, EPIPHYTON_OXYGEN_GROWTH_RATIO)});

    r.card("OXYGEN LIMIT");
    r.record();
    s.run.OXYGEN_LIMIT = r.real(1, "OXYGEN_LIMIT");
}

void read_sediment_and_reaeration_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& ws = s.wbset;
    const Integer nw = d.NWATERBODIES;

    r.card("SEDIMENT");
    r.records(nw, [&](Integer w) {
        ws.SEDIMENT_SWITCH(w) = r.on_switch(1, "SEDIMENT_SWITCH");
        s.out.SEDIMENT_OUTPUT_SWITCH(w) = r.on_switch(2, "SEDIMENT_OUTPUT_SWITCH");
        read_reals(r, w,
                   {HS_REAL(ws, SEDIMENT_INITIAL_VALUE), HS_REAL(ws, SEDIMENT_DECAY_RATE),
                    HS_REAL(ws, SEDIMENT_OXYGEN_DEMAND_FACTOR), HS_REAL(ws, SEDIMENT_FACTOR)},
                   3);
        r.initial_code(3, "SEDIMENT_INITIAL_VALUE", ws.SEDIMENT_SWITCH(w) == ON_TEXT, bounds::CONCENTRATION_MAX);
    });
    real_card(r, "SEDIMENT TEMPERATURE", nw,
              {HS_REAL(ws, SEDIMENT_TEMPERATURE_1), HS_REAL(ws, SEDIMENT_TEMPERATURE_2),
               HS_REAL(ws, SEDIMENT_TEMPERATURE_FACTOR_1), HS_REAL(ws, SEDIMENT_TEMPERATURE_FACTOR_2)});

    // One value for every segment of the grid, boundary segments included.
    r.card("SEDIMENT OXYGEN DEMAND");
    r.list(d.NSEGMENTS, [&](Integer i, int n) {
        s.seg.SEDIMENT_OXYGEN_DEMAND(i) = r.real(n, "SEDIMENT_OXYGEN_DEMAND");
    });

    // The user coefficients carry two implied decimals.
    r.card("REAERATION");
    r.records(nw, [&](Integer w) {
        ws.REAERATION_TYPE(w) = r.keyword(1, "REAERATION_TYPE", {"   RIVER", "    LAKE", " ESTUARY"});
        ws.REAERATION_EQUATION(w) = r.integer(2, "REAERATION_EQUATION");
        if (constituents_computed(r) && !reaeration_equation_exists(ws.REAERATION_TYPE(w), ws.REAERATION_EQUATION(w)))
            r.fail("REAERATION_EQUATION", "waterbody " + std::to_string(w) + ": there is no equation " +
                                              std::to_string(ws.REAERATION_EQUATION(w)) + " for the type \"" +
                                              ws.REAERATION_TYPE(w).str() +
                                              "\" (river 0 to 10, lake 1 to 14, estuary 0 or 1)");
        read_reals(r, w,
                   {HS_REAL(ws, REAERATION_USER_COEFFICIENT_1), HS_REAL(ws, REAERATION_USER_COEFFICIENT_2),
                    HS_REAL(ws, REAERATION_USER_COEFFICIENT_3), HS_REAL(ws, REAERATION_USER_COEFFICIENT_4)},
                   3, 2);
    });
}

#undef HS_REAL

}  // namespace

void read_kinetic_coefficient_cards(CardReader& r) {
    ModelState& s = r.state();
    auto& ws = s.wbset;
    r.card("LIGHT EXTINCTION");
    r.records(r.dims().NWATERBODIES, [&](Integer w) {
        read_reals(r, w,
                   {RealField{ws.WATER_EXTINCTION, "WATER_EXTINCTION"},
                    RealField{ws.INORGANIC_EXTINCTION, "INORGANIC_EXTINCTION"},
                    RealField{ws.ORGANIC_EXTINCTION, "ORGANIC_EXTINCTION"},
                    RealField{ws.SURFACE_ABSORBED_FRACTION, "SURFACE_ABSORBED_FRACTION"}});
        ws.EXTINCTION_FILE_SWITCH(w) = r.on_switch(5, "EXTINCTION_FILE_SWITCH");
        ws.EXTINCTION_INTERPOLATION_SWITCH(w) = r.on_switch(6, "EXTINCTION_INTERPOLATION_SWITCH");
    });
    read_algal_cards(r);
    read_epiphyton_cards(r);
    read_organic_and_nutrient_cards(r);
    read_sediment_and_reaeration_cards(r);
}

}  // namespace hs

// Control file: the coefficients of the kinetics (light extinction, generic
// constituents, suspended solids, algae, epiphyton, organic matter, CBOD,
// nutrients, iron, oxygen, the sediment compartment and reaeration).  The
// values are stored as written; the daily rates become rates per second at
// set-up.
#include "control/read_control_support.hpp"

namespace hs {

namespace {

// Gate for nearly every value check below: with the switch at any other text than ON_TEXT, the
// coefficients are still read and stored, but unchecked. The switch must therefore be in the run
// state before the first kinetic card is read.
bool constituents_computed(const CardReader& r) {
    return r.state().run.CONSTITUENT_COMPUTATION_SWITCH == ON_TEXT;
}

// The equations of each reaeration formula family: river 0 (the automatic
// choice) to 10, lake 1 to 14, estuary 0 and 1.  A number outside its
// family's table would leave the gas transfer velocity uncomputed.
bool reaeration_equation_exists(const Keyword& type, Integer equation) {
    // The comparison includes the leading blanks: each family name is right-justified to eight
    // characters, in the same spelling that the REAERATION card passes to keyword(). Changing one
    // place without the other would send that family to the final return, which accepts every
    // number. As an example, equation 0 exists for a river and an estuary but not for a lake,
    // whose table starts at 1.
    if (type == "   RIVER") return 0 <= equation && equation <= 10;
    if (type == "    LAKE") return 1 <= equation && equation <= 14;
    if (type == " ESTUARY") return 0 <= equation && equation <= 1;
    return true;  // another text names no family and is taken as written
}

// A temperature rate curve needs two different temperatures per limb and
// fractions strictly between 0 and 1 at them; anything else makes the
// multiplier infinite or undefined.
void check_rate_curve(const CardReader& r, const std::string& what, Real t_low, Real t_high, Real k_low,
                      Real k_high, const char* t_field, const char* k_low_field, const char* k_high_field) {
    // Exact equality is the case refused, so 10 and 10 fail while 10 and 10.5 pass. The message
    // blames t_field, and the callers in this file pass the second temperature of the pair there.
    if (t_low == t_high)
        r.fail(t_field, what + ": the two temperatures of a rate-multiplier limb cannot be equal (both " +
                            std::to_string(t_low) + ")");
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // together with 0, 1 and everything beyond them. A fraction of 0.1 or 0.99 passes; 1.0 does
    // not.
    if (!(k_low > 0.0 && k_low < 1.0))
        r.fail(k_low_field, what + ": a rate-multiplier fraction must lie strictly between 0 and 1 (read " +
                                std::to_string(k_low) + ")");
    // Same test for the upper temperature's fraction, kept apart from the one above so that the
    // message names the field that is really at fault.
    if (!(k_high > 0.0 && k_high < 1.0))
        r.fail(k_high_field, what + ": a rate-multiplier fraction must lie strictly between 0 and 1 (read " +
                                 std::to_string(k_high) + ")");
}

// The ammonium preference has two forms; the second needs a positive
// half-saturation.
void check_ammonium_preference(const CardReader& r, const std::string& what, Integer form, Real half_saturation,
                               const char* form_field, const char* k_field) {
    // The form selects which rule applies to the half-saturation, so it is tested first: 0 or 3 is
    // refused whatever the half-saturation holds.
    if (form != 1 && form != 2)
        r.fail(form_field, what + ": the ammonium preference form must be 1 or 2 (read " + std::to_string(form) + ")");
    // Form 1 puts no demand on the half-saturation here, so a 0 passes with form 1 and is refused
    // with form 2. The callers also hold the value to zero or above through check_bound, whichever
    // form is chosen.
    if (form == 2 && !(half_saturation > 0.0))
        r.fail(k_field, what + ": the ammonium preference of form 2 needs a positive half-saturation (read " +
                            std::to_string(half_saturation) + ")");
}

// Stricter than Bound::non_negative, because 0 is refused as well. Algae and epiphyton share it,
// which is why their light fields go through read_reals without a bound and are tested here
// afterwards.
void check_saturating_light(const CardReader& r, const std::string& what, Real light, const char* field) {
    if (!(light > 0.0))
        r.fail(field, what + ": the saturating light must be positive (read " + std::to_string(light) + ")");
}

// What a coefficient can physically be.  Rates, half-saturations,
// extinction coefficients, oxygen ratios and releases per unit of sediment
// oxygen demand cannot be negative; a temperature coefficient (theta) of a
// rate that has one is above 0; a share of a whole (a fraction of biomass,
// of organic matter or of mortality, the share of short wave absorbed at the
// surface) lies from 0 to 1.  Settling velocities keep either sign (a
// buoyant group rises), and so do the generic decays (a negative one is a
// production).
enum class Bound { any, non_negative, positive, share };

// Refuses a value outside its bound, naming the record's line and the field.
void check_bound(const CardReader& r, const std::string& what, Real v, Bound b, const char* field) {
    // Each bound is spelled as the condition that must hold, so a NaN fails all of them except
    // `any`, which accepts whatever was read. Both ends of a share are allowed: 0 and 1 pass, 1.2
    // and -0.1 are refused.
    const bool ok = b == Bound::any || (b == Bound::non_negative && v >= 0.0) || (b == Bound::positive && v > 0.0) ||
                    (b == Bound::share && v >= 0.0 && v <= 1.0);
    if (ok) return;
    // Only a failed bound gets this far, and `any` cannot fail, so the last branch stands for
    // non_negative alone. A new enumerator needs its own condition above and its own wording here,
    // or it would be refused with the wrong rule.
    const char* rule = b == Bound::share ? "must lie from 0 to 1" : b == Bound::positive ? "must be above 0"
                                                                                          : "cannot be negative";
    r.fail(field, what + ": the value " + number_text(v) + " " + rule);
}

// One real field of an entity record, the array it goes to and its bound.
struct RealField {
    // A reference to the model's own array, so copying a RealField into an initializer list copies
    // no values and what read_reals writes lands in the model state. The array must outlive the
    // call, which the members of the model state do.
    Array1<Real>& array;
    // Text used for the field in messages; the HS_ macros make it from the member's name, so the
    // two cannot drift apart.
    const char* name;
    // Left at `any`, a field is stored without a range check, either because both signs are
    // allowed or because the caller tests it separately with a more specific rule.
    Bound bound = Bound::any;
};

// Reads consecutive real fields, starting at field `first`, into entry i;
// their bounds are checked when constituents are computed.
void read_reals(const CardReader& r, Integer i, std::initializer_list<RealField> fields, int first = 1,
                int implied_decimals = 0) {
    // The order of the list is the order of the fields on the record. Four entries with first = 3
    // take fields 3, 4, 5 and 6, so inserting or swapping an entry shifts which column group feeds
    // which array.
    int n = first;
    for (const RealField& f : fields) {
        // The value is stored before its check, and each field is checked before the next one is
        // read, so the leftmost value out of bounds is the one reported.
        f.array(i) = r.real(n++, f.name, implied_decimals);
        if (constituents_computed(r))
            check_bound(r, "entry " + std::to_string(i), f.array(i), f.bound, f.name);
    }
}

// An entity card whose records hold only reals.
void real_card(CardReader& r, const char* card, Integer count, std::initializer_list<RealField> fields) {
    // Entry i of every array comes from the i-th record of the card. Cards that mix in switches,
    // integers or checks across fields cannot use this helper and call read_reals inside their own
    // callback.
    r.card(card);
    r.records(count, [&](Integer i) { read_reals(r, i, fields); });
}

// A per-waterbody rising rate curve card: two temperatures and the fractions
// at them.
void curve_card(CardReader& r, const char* card, Integer count, Array1<Real>& t1, Array1<Real>& t2,
                Array1<Real>& k1, Array1<Real>& k2, const std::string& prefix) {
    // The field names are built from the prefix, so it has to match the stem of the arrays passed
    // in: "NITRIFICATION" gives "NITRIFICATION_TEMPERATURE_1" and
    // "NITRIFICATION_TEMPERATURE_FACTOR_1". They are named locals because the callback below hands
    // out their c_str() pointers, which must stay valid until the last record is read.
    const std::string n_t1 = prefix + "_TEMPERATURE_1", n_t2 = prefix + "_TEMPERATURE_2";
    const std::string n_k1 = prefix + "_TEMPERATURE_FACTOR_1", n_k2 = prefix + "_TEMPERATURE_FACTOR_2";
    r.card(card);
    r.records(count, [&](Integer w) {
        // Fields 1 and 2 are the temperatures, 3 and 4 the fractions at them in the same order.
        // All four are read before the check, since the curve can only be judged as a whole.
        t1(w) = r.real(1, n_t1);
        t2(w) = r.real(2, n_t2);
        k1(w) = r.real(3, n_k1);
        k2(w) = r.real(4, n_k2);
        if (constituents_computed(r))
            check_rate_curve(r, "waterbody " + std::to_string(w), t1(w), t2(w), k1(w), k2(w), n_t2.c_str(),
                             n_k1.c_str(), n_k2.c_str());
    });
}

// The # operator turns the member's name into the message text, so a renamed member renames its
// field in the messages too. `owner` is the local reference p or ws at the place of use. The
// macros are undefined after the last helper that needs them.
#define HS_REAL(owner, NAME) RealField{owner.NAME, #NAME}
#define HS_NONNEG(owner, NAME) RealField{owner.NAME, #NAME, Bound::non_negative}
#define HS_POSITIVE(owner, NAME) RealField{owner.NAME, #NAME, Bound::positive}
#define HS_SHARE(owner, NAME) RealField{owner.NAME, #NAME, Bound::share}

// Besides the algae, this reads the generic constituent and suspended solids cards, because they
// stand between the algal extinction and the algal rates. The calls follow the order of the cards
// and cannot be regrouped by subject.
void read_algal_cards(CardReader& r) {
    auto& p = r.state().param;
    const Integer na = r.dims().NALGAE;

    r.card("ALGAL EXTINCTION");
    // Unlike records(), which gives its callback one entity per record, list() gives the entity j
    // and the field n its value stands in. Consecutive fields belong to different groups here, so
    // read_reals, which fills one entry from several fields, does not fit and the bound is checked
    // by hand.
    r.list(na, [&](Integer j, int n) {
        p.ALGAL_LIGHT_EXTINCTION(j) = r.real(n, "ALGAL_LIGHT_EXTINCTION");
        if (constituents_computed(r))
            check_bound(r, "entry " + std::to_string(j), p.ALGAL_LIGHT_EXTINCTION(j), Bound::non_negative,
                        "ALGAL_LIGHT_EXTINCTION");
    });

    const Integer ng = r.dims().NGENERIC_CONSTITUENTS;
    // Three of the four fields carry no bound because either sign has a meaning for them. The
    // temperature coefficient may be 0 here, whereas the CBOD one must be above 0.
    real_card(r, "GENERIC CONSTITUENTS", ng,
              {HS_NONNEG(p, GENERIC_TEMPERATURE_COEFFICIENT), HS_REAL(p, GENERIC_ZERO_ORDER_DECAY),
               HS_REAL(p, GENERIC_FIRST_ORDER_DECAY), HS_REAL(p, GENERIC_SETTLING_VELOCITY)});

    r.card("SUSPENDED SOLIDS");
    // No bound is applied: a negative velocity is accepted just as for the other settling
    // velocities.
    r.list(r.dims().NSUSPENDED_SOLIDS, [&](Integer j, int n) {
        p.SUSPENDED_SOLIDS_SETTLING_VELOCITY(j) = r.real(n, "SUSPENDED_SOLIDS_SETTLING_VELOCITY");
    });

    r.card("ALGAL RATES");
    r.records(na, [&](Integer j) {
        // Nine reals in fields 1 to 9. The half-saturations may be 0, but the saturating light in
        // field 9 may not, so it is read without a bound and tested after the record is complete.
        read_reals(r, j,
                   {HS_NONNEG(p, ALGAL_MAX_GROWTH_RATE), HS_NONNEG(p, ALGAL_MAX_RESPIRATION_RATE),
                    HS_NONNEG(p, ALGAL_MAX_EXCRETION_RATE), HS_NONNEG(p, ALGAL_MAX_MORTALITY_RATE),
                    HS_REAL(p, ALGAL_SETTLING_VELOCITY), HS_NONNEG(p, ALGAL_PHOSPHORUS_HALF_SATURATION),
                    HS_NONNEG(p, ALGAL_NITROGEN_HALF_SATURATION), HS_NONNEG(p, ALGAL_SILICA_HALF_SATURATION),
                    HS_REAL(p, ALGAL_SATURATING_LIGHT)});
        if (constituents_computed(r))
            check_saturating_light(r, "algal group " + std::to_string(j), p.ALGAL_SATURATING_LIGHT(j),
                                   "ALGAL_SATURATING_LIGHT");
    });
    r.card("ALGAL TEMPERATURE");
    r.records(na, [&](Integer j) {
        // The four temperatures come first, then the four factors, so temperature k in field k
        // pairs with its factor in field k + 4: temperature 3 in field 3 goes with factor 3 in
        // field 7.
        read_reals(r, j,
                   {HS_REAL(p, ALGAL_TEMPERATURE_1), HS_REAL(p, ALGAL_TEMPERATURE_2), HS_REAL(p, ALGAL_TEMPERATURE_3),
                    HS_REAL(p, ALGAL_TEMPERATURE_4), HS_REAL(p, ALGAL_TEMPERATURE_FACTOR_1),
                    HS_REAL(p, ALGAL_TEMPERATURE_FACTOR_2), HS_REAL(p, ALGAL_TEMPERATURE_FACTOR_3),
                    HS_REAL(p, ALGAL_TEMPERATURE_FACTOR_4)});
        // Leaves the callback for this group only; the records of the remaining groups are still
        // read and stored.
        if (!constituents_computed(r)) return;
        const std::string what = "algal group " + std::to_string(j);
        // Temperatures 1 and 2 with their factors form one limb of the curve, 3 and 4 the other.
        // Each limb is checked alone, so temperatures 2 and 3 may be equal, which gives a curve
        // without a plateau between the limbs.
        check_rate_curve(r, what, p.ALGAL_TEMPERATURE_1(j), p.ALGAL_TEMPERATURE_2(j), p.ALGAL_TEMPERATURE_FACTOR_1(j),
                         p.ALGAL_TEMPERATURE_FACTOR_2(j), "ALGAL_TEMPERATURE_2", "ALGAL_TEMPERATURE_FACTOR_1",
                         "ALGAL_TEMPERATURE_FACTOR_2");
        check_rate_curve(r, what, p.ALGAL_TEMPERATURE_3(j), p.ALGAL_TEMPERATURE_4(j), p.ALGAL_TEMPERATURE_FACTOR_3(j),
                         p.ALGAL_TEMPERATURE_FACTOR_4(j), "ALGAL_TEMPERATURE_4", "ALGAL_TEMPERATURE_FACTOR_3",
                         "ALGAL_TEMPERATURE_FACTOR_4");
    });
    r.card("ALGAL STOICHIOMETRY");
    r.records(na, [&](Integer j) {
        // Six reals fill fields 1 to 6, which is why the integer form is read from field 7 and its
        // half-saturation from field 8. The chlorophyll ratio's bound still admits 0, so the
        // divisor gets a separate test at the end of the record.
        read_reals(r, j,
                   {HS_SHARE(p, ALGAL_PHOSPHORUS_FRACTION), HS_SHARE(p, ALGAL_NITROGEN_FRACTION),
                    HS_SHARE(p, ALGAL_CARBON_FRACTION), HS_SHARE(p, ALGAL_SILICA_FRACTION),
                    HS_NONNEG(p, ALGAL_CHLOROPHYLL_RATIO), HS_SHARE(p, ALGAL_POM_FRACTION)});
        p.ALGAL_AMMONIUM_PREFERENCE_FORM(j) = r.integer(7, "ALGAL_AMMONIUM_PREFERENCE_FORM");
        p.ALGAL_AMMONIUM_HALF_SATURATION(j) = r.real(8, "ALGAL_AMMONIUM_HALF_SATURATION");
        if (constituents_computed(r))
            check_bound(r, "entry " + std::to_string(j), p.ALGAL_AMMONIUM_HALF_SATURATION(j), Bound::non_negative,
                        "ALGAL_AMMONIUM_HALF_SATURATION");
        // Runs after the bound check, so a negative half-saturation is reported as such first, and
        // what remains for form 2 to refuse is a value of 0.
        if (constituents_computed(r))
            check_ammonium_preference(r, "algal group " + std::to_string(j), p.ALGAL_AMMONIUM_PREFERENCE_FORM(j),
                                      p.ALGAL_AMMONIUM_HALF_SATURATION(j), "ALGAL_AMMONIUM_PREFERENCE_FORM",
                                      "ALGAL_AMMONIUM_HALF_SATURATION");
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
    // The two epiphyton counts are not interchangeable: nx sizes the waterbody-by-group tables
    // below and the later EPIPHYTON OXYGEN card, while ne counts the records of the rate, light,
    // temperature and stoichiometry cards. Using one for the other would read a different number
    // of records wherever they differ.
    const Integer nx = d.NEPIPHYTON_EXTENT;
    const Integer ne = d.NEPIPHYTON;
    const Integer nw = d.NWATERBODIES;

    // Tables indexed (waterbody, group): one row per group 1 .. NEPIPHYTON_EXTENT.
    r.card("EPIPHYTON SWITCHES");
    // The group is the outer loop and each group has its own list() call over the waterbodies.
    // With 2 waterbodies and 3 groups that makes three lists of two values, stored as (1,1),
    // (2,1), then (1,2), (2,2), and so on.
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
            // Depends on the switch table read two cards earlier: whether the group is simulated
            // in this waterbody is passed along with the value's field and the upper limit for a
            // concentration.
            s.wbset.EPIPHYTON_INITIAL_VALUE(w, g) = r.initial_code(
                n, "EPIPHYTON_INITIAL_VALUE", s.wbset.EPIPHYTON_SWITCH(w, g) == ON_TEXT, bounds::CONCENTRATION_MAX);
        });

    real_card(r, "EPIPHYTON RATES", ne,
              {HS_NONNEG(p, EPIPHYTON_MAX_GROWTH_RATE), HS_NONNEG(p, EPIPHYTON_MAX_RESPIRATION_RATE),
               HS_NONNEG(p, EPIPHYTON_MAX_EXCRETION_RATE), HS_NONNEG(p, EPIPHYTON_MAX_MORTALITY_RATE),
               HS_NONNEG(p, EPIPHYTON_BURIAL_COEFFICIENT), HS_NONNEG(p, EPIPHYTON_PHOSPHORUS_HALF_SATURATION),
               HS_NONNEG(p, EPIPHYTON_NITROGEN_HALF_SATURATION), HS_NONNEG(p, EPIPHYTON_SILICA_HALF_SATURATION)});
    r.card("EPIPHYTON LIGHT");
    r.records(ne, [&](Integer j) {
        // The light has no bound in the list because zero must be refused too, which
        // check_saturating_light does below. These two reals take fields 1 and 2, ahead of the
        // integer form in field 3.
        read_reals(r, j, {HS_REAL(p, EPIPHYTON_SATURATING_LIGHT), HS_NONNEG(p, EPIPHYTON_HALF_SATURATION_DENSITY)});
        p.EPIPHYTON_AMMONIUM_PREFERENCE_FORM(j) = r.integer(3, "EPIPHYTON_AMMONIUM_PREFERENCE_FORM");
        p.EPIPHYTON_AMMONIUM_HALF_SATURATION(j) = r.real(4, "EPIPHYTON_AMMONIUM_HALF_SATURATION");
        // Everything after this return is checking only; all four fields are already stored, so a
        // run without constituents loses no data.
        if (!constituents_computed(r)) return;
        check_bound(r, "entry " + std::to_string(j), p.EPIPHYTON_AMMONIUM_HALF_SATURATION(j), Bound::non_negative,
                    "EPIPHYTON_AMMONIUM_HALF_SATURATION");
        const std::string what = "epiphyton group " + std::to_string(j);
        check_saturating_light(r, what, p.EPIPHYTON_SATURATING_LIGHT(j), "EPIPHYTON_SATURATING_LIGHT");
        check_ammonium_preference(r, what, p.EPIPHYTON_AMMONIUM_PREFERENCE_FORM(j),
                                  p.EPIPHYTON_AMMONIUM_HALF_SATURATION(j), "EPIPHYTON_AMMONIUM_PREFERENCE_FORM",
                                  "EPIPHYTON_AMMONIUM_HALF_SATURATION");
    });
    r.card("EPIPHYTON TEMPERATURE");
    r.records(ne, [&](Integer j) {
        read_reals(r, j,
                   {HS_REAL(p, EPIPHYTON_TEMPERATURE_1), HS_REAL(p, EPIPHYTON_TEMPERATURE_2),
                    HS_REAL(p, EPIPHYTON_TEMPERATURE_3), HS_REAL(p, EPIPHYTON_TEMPERATURE_4),
                    HS_REAL(p, EPIPHYTON_TEMPERATURE_FACTOR_1), HS_REAL(p, EPIPHYTON_TEMPERATURE_FACTOR_2),
                    HS_REAL(p, EPIPHYTON_TEMPERATURE_FACTOR_3), HS_REAL(p, EPIPHYTON_TEMPERATURE_FACTOR_4)});
        if (!constituents_computed(r)) return;
        const std::string what = "epiphyton group " + std::to_string(j);
        // Same pairing as for the algae: limb 1-2 and limb 3-4 are checked separately, each naming
        // its second temperature when the two are equal.
        check_rate_curve(r, what, p.EPIPHYTON_TEMPERATURE_1(j), p.EPIPHYTON_TEMPERATURE_2(j),
                         p.EPIPHYTON_TEMPERATURE_FACTOR_1(j), p.EPIPHYTON_TEMPERATURE_FACTOR_2(j),
                         "EPIPHYTON_TEMPERATURE_2", "EPIPHYTON_TEMPERATURE_FACTOR_1", "EPIPHYTON_TEMPERATURE_FACTOR_2");
        check_rate_curve(r, what, p.EPIPHYTON_TEMPERATURE_3(j), p.EPIPHYTON_TEMPERATURE_4(j),
                         p.EPIPHYTON_TEMPERATURE_FACTOR_3(j), p.EPIPHYTON_TEMPERATURE_FACTOR_4(j),
                         "EPIPHYTON_TEMPERATURE_4", "EPIPHYTON_TEMPERATURE_FACTOR_3", "EPIPHYTON_TEMPERATURE_FACTOR_4");
    });
    real_card(r, "EPIPHYTON STOICHIOMETRY", ne,
              {HS_SHARE(p, EPIPHYTON_PHOSPHORUS_FRACTION), HS_SHARE(p, EPIPHYTON_NITROGEN_FRACTION),
               HS_SHARE(p, EPIPHYTON_CARBON_FRACTION), HS_SHARE(p, EPIPHYTON_SILICA_FRACTION),
               HS_REAL(p, EPIPHYTON_CHLOROPHYLL_RATIO), HS_SHARE(p, EPIPHYTON_POM_FRACTION)});
}

// Three of the indexings used here differ: most cards have one record per waterbody and fill ws,
// the CBOD cards one per CBOD group, and the oxygen ratios of algae and epiphyton one per group,
// both of these filling p. The count passed must match the array's index.
void read_organic_and_nutrient_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& ws = s.wbset;
    auto& p = s.param;
    const Integer nw = d.NWATERBODIES;

    real_card(r, "DISSOLVED ORGANIC MATTER", nw,
              {HS_NONNEG(ws, LDOM_DECAY_RATE), HS_NONNEG(ws, RDOM_DECAY_RATE), HS_NONNEG(ws, LDOM_TO_RDOM_RATE)});
    // The settling velocity alone goes without a bound, since organic matter may also rise.
    real_card(r, "PARTICULATE ORGANIC MATTER", nw,
              {HS_NONNEG(ws, LPOM_DECAY_RATE), HS_NONNEG(ws, RPOM_DECAY_RATE), HS_NONNEG(ws, LPOM_TO_RPOM_RATE),
               HS_REAL(ws, POM_SETTLING_VELOCITY)});
    real_card(r, "ORGANIC STOICHIOMETRY", nw,
              {HS_SHARE(ws, ORGANIC_PHOSPHORUS_FRACTION), HS_SHARE(ws, ORGANIC_NITROGEN_FRACTION),
               HS_SHARE(ws, ORGANIC_CARBON_FRACTION), HS_SHARE(ws, ORGANIC_SILICA_FRACTION)});
    // The arrays go in as temperatures 1 and 2, then factors 1 and 2. All four have the same type,
    // so a swapped pair would compile and quietly exchange their values.
    curve_card(r, "ORGANIC MATTER TEMPERATURE", nw, ws.ORGANIC_MATTER_TEMPERATURE_1, ws.ORGANIC_MATTER_TEMPERATURE_2,
               ws.ORGANIC_MATTER_TEMPERATURE_FACTOR_1, ws.ORGANIC_MATTER_TEMPERATURE_FACTOR_2, "ORGANIC_MATTER");

    // Here nb counts CBOD groups, not branches as the same name does where the file names are
    // read.
    const Integer nb = d.NCBOD;
    // The temperature coefficient is the one field held strictly above 0; a decay coefficient or
    // oxygen ratio of 0 is accepted.
    real_card(r, "CBOD", nb,
              {HS_NONNEG(p, CBOD_DECAY_COEFFICIENT), HS_POSITIVE(p, CBOD_TEMPERATURE_COEFFICIENT),
               HS_NONNEG(p, CBOD_OXYGEN_RATIO)});
    real_card(r, "CBOD STOICHIOMETRY", nb,
              {HS_SHARE(p, CBOD_PHOSPHORUS_FRACTION), HS_SHARE(p, CBOD_NITROGEN_FRACTION),
               HS_SHARE(p, CBOD_CARBON_FRACTION)});

    real_card(r, "PHOSPHORUS", nw, {HS_NONNEG(ws, PO4_SOD_RELEASE), HS_NONNEG(ws, PO4_PARTITION_COEFFICIENT)});
    real_card(r, "AMMONIUM", nw, {HS_NONNEG(ws, NH4_SOD_RELEASE), HS_NONNEG(ws, NITRIFICATION_RATE)});
    curve_card(r, "NITRIFICATION TEMPERATURE", nw, ws.NITRIFICATION_TEMPERATURE_1, ws.NITRIFICATION_TEMPERATURE_2,
               ws.NITRIFICATION_TEMPERATURE_FACTOR_1, ws.NITRIFICATION_TEMPERATURE_FACTOR_2, "NITRIFICATION");
    real_card(r, "NITRATE", nw, {HS_NONNEG(ws, DENITRIFICATION_RATE), HS_NONNEG(ws, NO3_SEDIMENT_UPTAKE_RATE)});
    curve_card(r, "DENITRIFICATION TEMPERATURE", nw, ws.DENITRIFICATION_TEMPERATURE_1,
               ws.DENITRIFICATION_TEMPERATURE_2, ws.DENITRIFICATION_TEMPERATURE_FACTOR_1,
               ws.DENITRIFICATION_TEMPERATURE_FACTOR_2, "DENITRIFICATION");
    real_card(r, "SILICA", nw,
              {HS_NONNEG(ws, DSI_SOD_RELEASE), HS_REAL(ws, PBSI_SETTLING_VELOCITY), HS_NONNEG(ws, PBSI_DECAY_RATE),
               HS_NONNEG(ws, DSI_PARTITION_COEFFICIENT)});
    real_card(r, "IRON", nw, {HS_NONNEG(ws, FE_SOD_RELEASE), HS_REAL(ws, FE_SETTLING_VELOCITY)});
    real_card(r, "CARBON DIOXIDE", nw, {HS_NONNEG(ws, CO2_SOD_RELEASE)});
    real_card(r, "OXYGEN STOICHIOMETRY", nw,
              {HS_NONNEG(ws, OXYGEN_NITRIFICATION_RATIO), HS_NONNEG(ws, OXYGEN_ORGANIC_RATIO)});
    real_card(r, "ALGAL OXYGEN", d.NALGAE,
              {HS_NONNEG(p, ALGAL_OXYGEN_RESPIRATION_RATIO), HS_NONNEG(p, ALGAL_OXYGEN_GROWTH_RATIO)});
    // One record per epiphyton row up to NEPIPHYTON_EXTENT, as for the switch tables, and not up
    // to NEPIPHYTON as for the rates.
    real_card(r, "EPIPHYTON OXYGEN", d.NEPIPHYTON_EXTENT,
              {HS_NONNEG(p, EPIPHYTON_OXYGEN_RESPIRATION_RATIO), HS_NONNEG(p, EPIPHYTON_OXYGEN_GROWTH_RATIO)});

    r.card("OXYGEN LIMIT");
    r.record();
    // A single value for the whole run, so it goes to the run scalars and is checked directly
    // instead of through a RealField, which needs an array.
    s.run.OXYGEN_LIMIT = r.real(1, "OXYGEN_LIMIT");
    if (constituents_computed(r)) check_bound(r, "the oxygen limit", s.run.OXYGEN_LIMIT, Bound::non_negative, "OXYGEN_LIMIT");
}

void read_sediment_and_reaeration_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& ws = s.wbset;
    const Integer nw = d.NWATERBODIES;

    r.card("SEDIMENT");
    r.records(nw, [&](Integer w) {
        // Stored before the rest of the record because the tests further down ask whether this
        // waterbody's sediment compartment is on.
        ws.SEDIMENT_SWITCH(w) = r.on_switch(1, "SEDIMENT_SWITCH");
        s.out.SEDIMENT_OUTPUT_SWITCH(w) = r.on_switch(2, "SEDIMENT_OUTPUT_SWITCH");
        // The two switches take fields 1 and 2, so the reals start at field 3 and end at field 6.
        read_reals(r, w,
                   {HS_REAL(ws, SEDIMENT_INITIAL_VALUE), HS_NONNEG(ws, SEDIMENT_DECAY_RATE),
                    HS_NONNEG(ws, SEDIMENT_OXYGEN_DEMAND_FACTOR), HS_NONNEG(ws, SEDIMENT_FACTOR)},
                   3);
        // Reads field 3 a second time and drops the returned value: the initial value kept in the
        // state is the one read_reals stored just above.
        r.initial_code(3, "SEDIMENT_INITIAL_VALUE", ws.SEDIMENT_SWITCH(w) == ON_TEXT, bounds::CONCENTRATION_MAX);
        // The field's own bound lets a decay rate of 0 pass. This test narrows it to above 0 only
        // where the compartment is switched on, so a waterbody without one may leave the rate at
        // 0.
        if (constituents_computed(r) && ws.SEDIMENT_SWITCH(w) == ON_TEXT && !(ws.SEDIMENT_DECAY_RATE(w) > 0.0))
            r.fail("SEDIMENT_DECAY_RATE", "waterbody " + std::to_string(w) +
                                              ": the sediment compartment needs a positive decay rate (read " +
                                              std::to_string(ws.SEDIMENT_DECAY_RATE(w)) + ")");
    });
    curve_card(r, "SEDIMENT TEMPERATURE", nw, ws.SEDIMENT_TEMPERATURE_1, ws.SEDIMENT_TEMPERATURE_2,
               ws.SEDIMENT_TEMPERATURE_FACTOR_1, ws.SEDIMENT_TEMPERATURE_FACTOR_2, "SEDIMENT");

    // One value for every segment of the grid, boundary segments included.
    r.card("SEDIMENT OXYGEN DEMAND");
    // The index i runs over the whole grid and n is the field its value stands in, so the message
    // names the segment and not the position on the record.
    r.list(d.NSEGMENTS, [&](Integer i, int n) {
        s.seg.SEDIMENT_OXYGEN_DEMAND(i) = r.real(n, "SEDIMENT_OXYGEN_DEMAND");
        if (constituents_computed(r))
            check_bound(r, "segment " + std::to_string(i), s.seg.SEDIMENT_OXYGEN_DEMAND(i), Bound::non_negative,
                        "SEDIMENT_OXYGEN_DEMAND");
    });

    // The user coefficients carry two implied decimals.
    r.card("REAERATION");
    // The type is stored before the equation is judged, because the same number can be valid for
    // one family and not for another: 12 is a lake equation but not a river one.
    r.records(nw, [&](Integer w) {
        ws.REAERATION_TYPE(w) = r.keyword(1, "REAERATION_TYPE", {"   RIVER", "    LAKE", " ESTUARY"});
        ws.REAERATION_EQUATION(w) = r.integer(2, "REAERATION_EQUATION");
        if (constituents_computed(r) && !reaeration_equation_exists(ws.REAERATION_TYPE(w), ws.REAERATION_EQUATION(w)))
            r.fail("REAERATION_EQUATION", "waterbody " + std::to_string(w) + ": there is no equation " +
                                              std::to_string(ws.REAERATION_EQUATION(w)) + " for the type \"" +
                                              ws.REAERATION_TYPE(w).str() +
                                              "\" (river 0 to 10, lake 1 to 14, estuary 0 or 1)");
        // The two trailing arguments are the first field, 3, and the implied decimals, 2, in that
        // order; both are plain integers, so swapping them would compile and read the wrong
        // fields. The coefficients carry no bound.
        read_reals(r, w,
                   {HS_REAL(ws, REAERATION_USER_COEFFICIENT_1), HS_REAL(ws, REAERATION_USER_COEFFICIENT_2),
                    HS_REAL(ws, REAERATION_USER_COEFFICIENT_3), HS_REAL(ws, REAERATION_USER_COEFFICIENT_4)},
                   3, 2);
    });
}

#undef HS_REAL
#undef HS_NONNEG
#undef HS_POSITIVE
#undef HS_SHARE

}  // namespace

// The only function here visible to other files. It reads the extinction card itself and leaves
// the rest to the four helpers; the dimensions and the constituent switch must already be in the
// state, since they set the number of records and whether values are checked.
void read_kinetic_coefficient_cards(CardReader& r) {
    ModelState& s = r.state();
    auto& ws = s.wbset;
    r.card("LIGHT EXTINCTION");
    r.records(r.dims().NWATERBODIES, [&](Integer w) {
        // The heat budget uses the water's extinction and the surface share
        // of the short wave whether or not constituents are computed.
        const std::string what = "waterbody " + std::to_string(w);
        // The first and last field are listed without a bound because read_reals checks only when
        // constituents are computed. The other two keep theirs, as they matter only then.
        read_reals(r, w,
                   {RealField{ws.WATER_EXTINCTION, "WATER_EXTINCTION"},
                    RealField{ws.INORGANIC_EXTINCTION, "INORGANIC_EXTINCTION", Bound::non_negative},
                    RealField{ws.ORGANIC_EXTINCTION, "ORGANIC_EXTINCTION", Bound::non_negative},
                    RealField{ws.SURFACE_ABSORBED_FRACTION, "SURFACE_ABSORBED_FRACTION"}});
        // Called without asking constituents_computed, so these two values are refused when out of
        // range in a temperature-only run as well: a surface share of 1.1 stops any run.
        check_bound(r, what, ws.WATER_EXTINCTION(w), Bound::non_negative, "WATER_EXTINCTION");
        check_bound(r, what, ws.SURFACE_ABSORBED_FRACTION(w), Bound::share, "SURFACE_ABSORBED_FRACTION");
        ws.EXTINCTION_FILE_SWITCH(w) = r.on_switch(5, "EXTINCTION_FILE_SWITCH");
        ws.EXTINCTION_INTERPOLATION_SWITCH(w) = r.on_switch(6, "EXTINCTION_INTERPOLATION_SWITCH");
    });
    // The helpers consume the cards in sequence, each starting where the previous one stopped, so
    // this order is that of the control file and must change only with it.
    read_algal_cards(r);
    read_epiphyton_cards(r);
    read_organic_and_nutrient_cards(r);
    read_sediment_and_reaeration_cards(r);
}

}  // namespace hs

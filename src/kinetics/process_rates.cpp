// Work arrays, temperature rate multipliers, process rates and algal rates.
#include <algorithm>
#include <cmath>

#include "core/elementary.hpp"
#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_common.hpp"

namespace hs {

using namespace kinetics_detail;

// Computes the temperature multipliers and the kinetic rates and fluxes of the water quality
// constituents, column by column. KINETICS allocates the work arrays and has to run first.
// TEMPERATURE_MULTIPLIERS then turns the cell temperatures into multipliers between 0 and 1, and
// PROCESS_RATES reads those arrays to form the oxygen switches, decay fluxes, phosphate sorption
// and algal rates. Both take the current waterbody, top layer and branch from s.run, so the
// multipliers must be refreshed for the same branch before its rates are formed.
void Kinetics::KINETICS(const ModelState& s) {
    const Integer nl = s.dims.NLAYERS, ns = s.dims.NSEGMENTS;
    const Integer na = s.dims.NALGAE, ne = s.dims.NEPIPHYTON;
    ORGANIC_MATTER_TEMPERATURE_MULTIPLIER.allocate("ORGANIC_MATTER_TEMPERATURE_MULTIPLIER", nl, ns);
    SEDIMENT_TEMPERATURE_MULTIPLIER.allocate("SEDIMENT_TEMPERATURE_MULTIPLIER", nl, ns);
    NITRIFICATION_TEMPERATURE_MULTIPLIER.allocate("NITRIFICATION_TEMPERATURE_MULTIPLIER", nl, ns);
    DENITRIFICATION_TEMPERATURE_MULTIPLIER.allocate("DENITRIFICATION_TEMPERATURE_MULTIPLIER", nl, ns);
    DISSOLVED_ORGANIC_MATTER.allocate("DISSOLVED_ORGANIC_MATTER", nl, ns);
    PARTICULATE_ORGANIC_MATTER.allocate("PARTICULATE_ORGANIC_MATTER", nl, ns);
    PHOSPHATE_FROM_CBOD_DECAY.allocate("PHOSPHATE_FROM_CBOD_DECAY", nl, ns);
    AMMONIUM_FROM_CBOD_DECAY.allocate("AMMONIUM_FROM_CBOD_DECAY", nl, ns);
    CARBON_FROM_CBOD_DECAY.allocate("CARBON_FROM_CBOD_DECAY", nl, ns);
    ALGAE_TEMPERATURE_MULTIPLIER.allocate("ALGAE_TEMPERATURE_MULTIPLIER", nl, ns, na);
    ALGAE_RISING_LIMB.allocate("ALGAE_RISING_LIMB", nl, ns, na);
    ALGAE_FALLING_LIMB.allocate("ALGAE_FALLING_LIMB", nl, ns, na);
    EPIPHYTON_TEMPERATURE_MULTIPLIER.allocate("EPIPHYTON_TEMPERATURE_MULTIPLIER", nl, ns, ne);
    EPIPHYTON_RISING_LIMB.allocate("EPIPHYTON_RISING_LIMB", nl, ns, ne);
    EPIPHYTON_FALLING_LIMB.allocate("EPIPHYTON_FALLING_LIMB", nl, ns, ne);
    // light_scratch_for_threads only appends entries, so old ones would keep the dimensions of an
    // earlier run. Clearing makes every entry be rebuilt for the present nl and na.
    light_scratch_.clear();
    light_scratch_for_threads(nl, na);
    hydrogen_ion_exponent_.allocate("HYDROGEN_ION_EXPONENT", nl, ns);
    hydrogen_ion_activity_.allocate("HYDROGEN_ION_ACTIVITY", nl, ns);
    hydrogen_ion_activity_.fill(1.0);  // 10^0, with the exponents at 0
}

// Grows the scratch list to one entry per possible thread and leaves existing entries as they are,
// whatever their dimensions. Once the list is long enough a call does nothing, so PROCESS_RATES
// can repeat it each time in case the thread limit has risen. It changes a shared list and so
// belongs outside the threaded column loops.
void Kinetics::light_scratch_for_threads(const Integer nl, const Integer na) {
    while (static_cast<int>(light_scratch_.size()) < thread_limit()) {
        LightScratch& w = light_scratch_.emplace_back();
        w.extinction.allocate("LIGHT_EXTINCTION", nl);
        w.exponent.allocate("LIGHT_ATTENUATION_EXPONENT", nl);
        w.attenuation.allocate("LIGHT_ATTENUATION", nl);
        w.bottom.allocate("ALGAL_LIGHT_AT_CELL_BOTTOM", nl, na);
        w.bottom_exp.allocate("ALGAL_LIGHT_AT_CELL_BOTTOM_EXP", nl, na);
    }
}

namespace {

// A rising curve with its logarithmic slope computed once per call.  Two
// curves with the same coefficients give the same multiplier bit for bit.
// The multipliers of a column's n cells at temperatures t go to m, their
// exponentials in one batch.
struct RisingCurve {
    // The curve passes through k1 at t1 and k2 at t2. The constructor's k2 and t2 are not stored,
    // since they act only through the slope.
    Real t1, k1, slope;
    // Needs t1 and t2 to differ and both factors to lie strictly between 0 and 1, or the logarithm
    // or a division breaks down. With factors 0.1 at 5 degrees and 0.9 at 25, the logarithm is
    // ln(0.9 * 0.9 / (0.1 * 0.1)) = ln 81 = 4.394, and the slope 4.394 / 20 = 0.2197.
    RisingCurve(Real t1_, Real t2, Real k1_, Real k2)
        : t1(t1_), k1(k1_), slope(elementary::log(k2 * (1.0 - k1_) / (k1_ * (1.0 - k2))) / (t2 - t1_)) {}
    // Uses m first for the exponents, then for their exponentials, then for the result, so no
    // extra buffer is needed. For the curve 0.1 at 5 degrees and 0.9 at 25, a cell at 15 has
    // exponent 2.197 and exponential 9, hence r = 0.9 and m = 0.9 / (1 + 0.9 - 0.1) = 0.5.
    void column(const Real* t, Real* m, Integer n) const {
        for (Integer j = 0; j < n; ++j) m[j] = slope * (t[j] - t1);
        elementary::exp_batch(m, m, n);
        for (Integer j = 0; j < n; ++j) {
            const Real r = k1 * m[j];
            m[j] = r / (1.0 + r - k1);
        }
    }
    // Compares exactly, without a tolerance, because a match lets the caller copy results instead
    // of computing them. A slope that is not a number never matches, so such curves are evaluated
    // separately.
    bool same_as(const RisingCurve& o) const { return t1 == o.t1 && k1 == o.k1 && slope == o.slope; }
};

// Mirror image of RisingCurve: the temperature is measured back from t4, giving k4 at t4 and k3 at
// t3. The multiplier nears 1 in water much colder than t3 and 0 in water much warmer than t4. The
// same limits on the coefficients apply.
struct FallingCurve {
    Real t4, k4, slope;
    FallingCurve(Real t3, Real t4_, Real k3, Real k4_)
        : t4(t4_), k4(k4_), slope(elementary::log(k3 * (1.0 - k4_) / (k4_ * (1.0 - k3))) / (t4_ - t3)) {}
    void column(const Real* t, Real* m, Integer n) const {
        for (Integer j = 0; j < n; ++j) m[j] = slope * (t4 - t[j]);
        elementary::exp_batch(m, m, n);
        for (Integer j = 0; j < n; ++j) {
            const Real f = k4 * m[j];
            m[j] = f / (1.0 + f - k4);
        }
    }
};

}  // namespace

// Fills the multipliers for the current branch from T2. The curves depend only on the waterbody or
// on the group, so they are built once outside the column loops, and the threads only read them.
void Kinetics::TEMPERATURE_MULTIPLIERS(ModelState& s) {
    RunScalars& r = s.run;
    const Integer jw = r.IWATERBODY;
    const Integer kt = r.KT;
    const auto& ws = s.wbset;
    const auto& p = s.param;
    const RisingCurve nitrification(ws.NITRIFICATION_TEMPERATURE_1(jw), ws.NITRIFICATION_TEMPERATURE_2(jw),
                                    ws.NITRIFICATION_TEMPERATURE_FACTOR_1(jw),
                                    ws.NITRIFICATION_TEMPERATURE_FACTOR_2(jw));
    const RisingCurve denitrification(ws.DENITRIFICATION_TEMPERATURE_1(jw), ws.DENITRIFICATION_TEMPERATURE_2(jw),
                                      ws.DENITRIFICATION_TEMPERATURE_FACTOR_1(jw),
                                      ws.DENITRIFICATION_TEMPERATURE_FACTOR_2(jw));
    const RisingCurve organic(ws.ORGANIC_MATTER_TEMPERATURE_1(jw), ws.ORGANIC_MATTER_TEMPERATURE_2(jw),
                              ws.ORGANIC_MATTER_TEMPERATURE_FACTOR_1(jw), ws.ORGANIC_MATTER_TEMPERATURE_FACTOR_2(jw));
    const RisingCurve sediment(ws.SEDIMENT_TEMPERATURE_1(jw), ws.SEDIMENT_TEMPERATURE_2(jw),
                               ws.SEDIMENT_TEMPERATURE_FACTOR_1(jw), ws.SEDIMENT_TEMPERATURE_FACTOR_2(jw));
    // Processes that share a curve (the usual case for nitrification and
    // denitrification, organic matter and sediment) share its evaluation.
    const bool denitrification_shared = denitrification.same_as(nitrification);
    const bool sediment_shared = sediment.same_as(organic);
    for_branch_columns(s, [&](const Integer i) {
        // Counts the cells from KT to the bottom layer, both included: KT 3 and bottom 7 give 5. A
        // column whose bottom lies above KT has no cells and is left before any address into it is
        // taken.
        const Integer n = s.seg.BOTTOM_LAYER(i) - kt + 1;
        if (n <= 0) return;
        // From here the column is walked through plain pointers, which relies on the layers of a
        // segment lying next to each other in memory.
        const Real* t = &s.cell.T2(kt, i);
        Real* m_nitrification = &NITRIFICATION_TEMPERATURE_MULTIPLIER(kt, i);
        Real* m_denitrification = &DENITRIFICATION_TEMPERATURE_MULTIPLIER(kt, i);
        Real* m_organic = &ORGANIC_MATTER_TEMPERATURE_MULTIPLIER(kt, i);
        Real* m_sediment = &SEDIMENT_TEMPERATURE_MULTIPLIER(kt, i);
        nitrification.column(t, m_nitrification, n);
        organic.column(t, m_organic, n);
        // The copy reads what the nitrification curve has just written for this column, so that
        // evaluation has to come first. The same holds for organic matter and sediment below.
        if (denitrification_shared)
            std::copy(m_nitrification, m_nitrification + n, m_denitrification);
        else
            denitrification.column(t, m_denitrification, n);
        if (sediment_shared)
            std::copy(m_organic, m_organic + n, m_sediment);
        else
            sediment.column(t, m_sediment, n);
    });
    // The rising and falling limbs of a group's temperature curve down each
    // column, and their product.
    const auto limbs_of_group = [&](const RisingCurve& rise, const FallingCurve& fall, auto& rising_limb,
                                    auto& falling_limb, auto& multiplier, const Integer jg) {
        for_branch_columns(s, [&](const Integer i) {
            const Integer n = s.seg.BOTTOM_LAYER(i) - kt + 1;
            if (n <= 0) return;
            Real* rising = &rising_limb(kt, i, jg);
            Real* falling = &falling_limb(kt, i, jg);
            Real* product = &multiplier(kt, i, jg);
            rise.column(&s.cell.T2(kt, i), rising, n);
            fall.column(&s.cell.T2(kt, i), falling, n);
            // The limbs stay in arrays of their own beside the product, because algal mortality in
            // PROCESS_RATES combines them differently.
            for (Integer j = 0; j < n; ++j) product[j] = rising[j] * falling[j];
        });
    };
    for (Integer ja = 1; ja <= s.dims.NALGAE; ++ja) {
        const RisingCurve rise(p.ALGAL_TEMPERATURE_1(ja), p.ALGAL_TEMPERATURE_2(ja), p.ALGAL_TEMPERATURE_FACTOR_1(ja),
                               p.ALGAL_TEMPERATURE_FACTOR_2(ja));
        const FallingCurve fall(p.ALGAL_TEMPERATURE_3(ja), p.ALGAL_TEMPERATURE_4(ja),
                                p.ALGAL_TEMPERATURE_FACTOR_3(ja), p.ALGAL_TEMPERATURE_FACTOR_4(ja));
        limbs_of_group(rise, fall, ALGAE_RISING_LIMB, ALGAE_FALLING_LIMB, ALGAE_TEMPERATURE_MULTIPLIER, ja);
    }
    for (Integer je = 1; je <= s.dims.NEPIPHYTON; ++je) {
        const RisingCurve rise(p.EPIPHYTON_TEMPERATURE_1(je), p.EPIPHYTON_TEMPERATURE_2(je),
                               p.EPIPHYTON_TEMPERATURE_FACTOR_1(je), p.EPIPHYTON_TEMPERATURE_FACTOR_2(je));
        const FallingCurve fall(p.EPIPHYTON_TEMPERATURE_3(je), p.EPIPHYTON_TEMPERATURE_4(je),
                                p.EPIPHYTON_TEMPERATURE_FACTOR_3(je), p.EPIPHYTON_TEMPERATURE_FACTOR_4(je));
        limbs_of_group(rise, fall, EPIPHYTON_RISING_LIMB, EPIPHYTON_FALLING_LIMB, EPIPHYTON_TEMPERATURE_MULTIPLIER, je);
    }
    // Leaves ISEGMENT where a counted loop over the branch's segments would leave it, one past the
    // last. PROCESS_RATES ends the same way.
    r.ISEGMENT = r.IDOWNSTREAM_SEGMENT + 1;
}

// Works in four passes, each finished for all columns before the next begins. Pass 3 needs the
// aerobic switch from pass 1, and pass 4 needs the oxygen switch from pass 1 and the sorbed
// phosphate fractions from pass 3, so the passes cannot be reordered freely.
void Kinetics::PROCESS_RATES(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    auto& cell = s.cell;
    const auto& ws = s.wbset;
    const auto& p = s.param;
    const Integer jw = r.IWATERBODY;
    const Integer kt = r.KT;
    const Integer id = r.IDOWNSTREAM_SEGMENT;
    const Real o2_limit = r.OXYGEN_LIMIT;
    // Exactly 0 counts as on, which decides the cases at the thresholds below.
    auto step = [](Real x) { return x >= 0.0 ? 1.0 : 0.0; };

    // Pass 1: oxygen switches, decay rates.
    cbod_temperature_factor_.clear();
    // One temperature function per CBOD group, built here so that the cell loop only has to
    // evaluate it. The list counts from 0 and the groups from 1, hence the jc - 1 below.
    for (Integer jc = 1; jc <= s.dims.NCBOD; ++jc)
        cbod_temperature_factor_.emplace_back(p.CBOD_TEMPERATURE_COEFFICIENT(jc));
    // Taken only after the list is complete, since adding an entry could move the data and leave
    // the pointer dangling.
    const elementary::PowersOf* cbod_temperature_factor = cbod_temperature_factor_.data();
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            const Real dox = c.DO(k, i);
            // With a limit of 0.1, oxygen of 0.3 gives aerobic 1 and anoxic 0, and oxygen of 0.05
            // the reverse. At exactly 0.1 both are 1.
            cell.AEROBIC_FACTOR(k, i) = step(dox - o2_limit);
            cell.ANOXIC_FACTOR(k, i) = step(o2_limit - dox);
            // The small threshold makes zero or negative oxygen switch off the sediment, organic
            // matter and CBOD decay in this pass and algal respiration in pass 4.
            cell.OXYGEN_PRESENT_FACTOR(k, i) = step(dox - 1.0e-10);
            const Real ox = cell.OXYGEN_PRESENT_FACTOR(k, i);
            const Real om = ORGANIC_MATTER_TEMPERATURE_MULTIPLIER(k, i);
            c.FLUX_SEDIMENT_DECAY(k, i) = SEDIMENT_TEMPERATURE_MULTIPLIER(k, i) * ws.SEDIMENT_DECAY_RATE(jw) *
                                          cell.SEDIMENT(k, i) * ox;
            c.FLUX_NH4_NITRIFICATION(k, i) = NITRIFICATION_TEMPERATURE_MULTIPLIER(k, i) *
                                             ws.NITRIFICATION_RATE(jw) * c.NH4(k, i) * cell.AEROBIC_FACTOR(k, i);
            // Follows the anoxic switch, not the oxygen one, so denitrification runs only at or
            // below the oxygen limit, while nitrification above needs at least the limit.
            c.FLUX_NO3_DENITRIFICATION(k, i) = DENITRIFICATION_TEMPERATURE_MULTIPLIER(k, i) *
                                               ws.DENITRIFICATION_RATE(jw) * c.NO3(k, i) * cell.ANOXIC_FACTOR(k, i);
            c.FLUX_LDOM_DECAY(k, i) = om * ws.LDOM_DECAY_RATE(jw) * c.LDOM(k, i) * ox;
            c.FLUX_RDOM_DECAY(k, i) = om * ws.RDOM_DECAY_RATE(jw) * c.RDOM(k, i) * ox;
            c.FLUX_LPOM_DECAY(k, i) = om * ws.LPOM_DECAY_RATE(jw) * c.LPOM(k, i) * ox;
            c.FLUX_RPOM_DECAY(k, i) = om * ws.RPOM_DECAY_RATE(jw) * c.RPOM(k, i) * ox;
            c.FLUX_LDOM_DECAY_TO_RDOM(k, i) = om * ws.LDOM_TO_RDOM_RATE(jw) * c.LDOM(k, i) * ox;
            c.FLUX_LPOM_DECAY_TO_RPOM(k, i) = om * ws.LPOM_TO_RPOM_RATE(jw) * c.LPOM(k, i) * ox;
            Real cbod_decay = 0.0;
            for (Integer jc = 1; jc <= s.dims.NCBOD; ++jc) {
                // Where there is no CBOD there is no decay to weigh (every
                // use of the rate multiplies it by the concentration).
                c.CBOD_DECAY_RATE(k, i, jc) =
                    c.CBOD(k, i, jc) == 0.0
                        ? 0.0
                        : p.CBOD_DECAY_COEFFICIENT(jc) * cbod_temperature_factor[jc - 1](cell.T2(k, i) - 20.0) * ox;
                // The stored rate is per unit of concentration, while the sum over groups is
                // already multiplied by each group's concentration.
                cbod_decay += c.CBOD_DECAY_RATE(k, i, jc) * c.CBOD(k, i, jc);
            }
            c.FLUX_CBOD_DECAY(k, i) = cbod_decay;
        }
    });

    // Pass 2: zero-order sediment oxygen demand per unit volume, from the
    // sediment floor each cell touches.
    for_branch_columns(s, [&](const Integer i) {
        const Integer kb = s.seg.BOTTOM_LAYER(i);
        // The bottom cell is written after the loop without a further test, so a column without
        // cells has to leave here.
        if (kb < kt) return;
        const Real sod = s.seg.SEDIMENT_OXYGEN_DEMAND(i);
        for (Integer k = kt; k < kb; ++k)
            c.FLUX_SOD_DECAY(k, i) =
                sod / cell_area(s, k, i) * SEDIMENT_TEMPERATURE_MULTIPLIER(k, i) * exposed_floor(s, k, i);
        // The bottom cell rests on the sediment with its full width, whereas the cells above count
        // only the floor exposed beside the cell below them.
        c.FLUX_SOD_DECAY(kb, i) = sod / cell_area(s, kb, i) * SEDIMENT_TEMPERATURE_MULTIPLIER(kb, i) * cell.CELL_WIDTH(kb, i);
    });

    // Pass 3: inorganic suspended solids, phosphate sorption and the settling
    // of the sorbed phosphate.
    const Real kd = ws.PO4_PARTITION_COEFFICIENT(jw);
    const Real w_fe = ws.FE_SETTLING_VELOCITY(jw);
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            Real tiss = 0.0;
            for (Integer js = 1; js <= s.dims.NSUSPENDED_SOLIDS; ++js) tiss += c.SUSPENDED_SOLIDS(k, i, js);
            c.DERIVED_INORGANIC_SUSPENDED_SOLIDS(k, i) = tiss;
            // Solids and iron compete for phosphate with the same coefficient, and the 1 stands
            // for the dissolved share. With kd 0.2, solids 10 and iron 5, d is 2 + 1 + 1 = 4: half
            // is sorbed to solids, a quarter to iron and a quarter stays dissolved. For
            // concentrations and kd that are not negative, d is at least 1, so the divisions hold
            // even in clear water.
            const Real d = kd * tiss + kd * c.FE(k, i) + 1.0;
            const Real f = kd / d;
            cell.PO4_IRON_SORBED_FRACTION(k, i) = kd * c.FE(k, i) / d;
            const Real h = cell_thickness(s, k, i);
            // What leaves the cell above onto this one enters it, over this
            // cell's thickness.
            c.FLUX_TISS_SETTLING_IN(k, i) =
                k == kt ? 0.0
                        : c.FLUX_TISS_SETTLING_OUT(k - 1, i) * cell_thickness(s, k - 1, i) / h * settling_reach(s, k, i);
            Real settling = 0.0;
            for (Integer js = 1; js <= s.dims.NSUSPENDED_SOLIDS; ++js)
                settling += p.SUSPENDED_SOLIDS_SETTLING_VELOCITY(js) * f * c.SUSPENDED_SOLIDS(k, i, js);
            // Each settling velocity is weighted by the phosphate fraction its carrier holds, then
            // divided by the thickness, which gives a rate per unit of phosphate. Below the oxygen
            // limit the aerobic switch makes it 0, for solids as well as iron.
            c.FLUX_TISS_SETTLING_OUT(k, i) =
                (settling + w_fe * cell.PO4_IRON_SORBED_FRACTION(k, i)) / h * cell.AEROBIC_FACTOR(k, i);
            cell.PO4_SOLIDS_SORBED_FRACTION(k, i) = f * tiss;
        }
    });

    // Pass 4: algal limitation and rates, one walk down each column for all
    // groups.  The extinction of a cell and its attenuation over the cell
    // are the same for every group; the light at a cell's top is the light
    // at the bottom of the cell above.  The attenuations of a column, then
    // each group's light at every cell bottom, and their exponentials, are
    // computed first, the exponentials in batches.
    const Real dlt = r.DLT;
    const bool extinction_from_file = s.wb.EXTINCTION_FROM_FILE(jw);
    const Integer na = s.dims.NALGAE;
    // Light that passes the surface: an absorbed fraction of 0.45 and SRON 400 leave 220.
    const Real s0 = (1.0 - ws.SURFACE_ABSORBED_FRACTION(jw)) * s.wb.SRON(jw);
    // Has to precede the column loop, where each thread indexes the list by its own number and
    // must find an entry already there.
    light_scratch_for_threads(s.dims.NLAYERS, na);
    for_branch_columns(s, [&](const Integer i) {
        // A thread's scratch holds one column at a time. Each column overwrites layers kt to kb
        // before reading them, so nothing carries over from the column before.
        LightScratch& light = light_scratch_[static_cast<std::size_t>(thread_number())];
        const Integer kb = s.seg.BOTTOM_LAYER(i);
        if (kb < kt) return;
        for (Integer k = kt; k <= kb && na > 0; ++k) {
            Real e_ss = 0.0, e_alg = 0.0;
            // When the extinction comes from file, the solids and algae terms stay 0.
            if (!extinction_from_file) {
                for (Integer js = 1; js <= s.dims.NSUSPENDED_SOLIDS; ++js)
                    e_ss += ws.INORGANIC_EXTINCTION(jw) * c.SUSPENDED_SOLIDS(k, i, js);
                for (Integer jj = 1; jj <= na; ++jj) e_alg += p.ALGAL_LIGHT_EXTINCTION(jj) * c.ALGAE(k, i, jj);
            }
            // The parentheses fix the order of the additions. Regrouping them can change the last
            // bits of the result.
            const Real gamma =
                ((e_ss + s.wbset.WATER_EXTINCTION(jw)) + (c.LPOM(k, i) + c.RPOM(k, i)) * ws.ORGANIC_EXTINCTION(jw)) +
                e_alg;
            light.extinction(k) = gamma;
            // The top cell attenuates over the depth to its bottom, the others over their full
            // thickness.
            light.exponent(k) = -gamma * (k == kt ? cell.DEPTH_TO_LAYER_BOTTOM(kt, i) : cell_thickness(s, k, i));
        }
        const Integer n = kb - kt + 1;
        if (na > 0) elementary::exp_batch(&light.exponent(kt), &light.attenuation(kt), n);
        for (Integer ja = 1; ja <= na; ++ja) {
            // The attenuation applies only where some light enters a cell:
            // no light (the night) stays no light, of the same sign, through
            // a cell whose attenuation is at most 1.
            Real r_top = s0 * s.seg.SHADE_FACTOR(i) / p.ALGAL_SATURATING_LIGHT(ja);
            Real* r_bottom = &light.bottom(kt, ja);
            Real* e_bottom = &light.bottom_exp(kt, ja);
            // Carries the light, as a ratio to the group's saturating light, down the column. A
            // ratio of 2 at the surface and attenuations of 0.5 in two cells give bottoms of 1 and
            // 0.5. e_bottom first takes the negated ratios, which the batch call then replaces by
            // their exponentials, 0.368 and 0.607.
            for (Integer j = 0; j < n; ++j) {
                r_bottom[j] = r_top == 0.0 && light.exponent(kt + j) <= 0.0 ? r_top : r_top * light.attenuation(kt + j);
                r_top = r_bottom[j];
                e_bottom[j] = -r_top;
            }
            elementary::exp_batch(e_bottom, e_bottom, n);
        }
        for (Integer k = kt; k <= kb; ++k) {
            const Real h = cell_thickness(s, k, i);
            const Real reach = k == kt ? 1.0 : settling_reach(s, k, i);
            const Real gamma = light.extinction(k);
            const Real po4 = c.PO4(k, i), nh4 = c.NH4(k, i), no3 = c.NO3(k, i), dsi = c.DSI(k, i);
            for (Integer ja = 1; ja <= na; ++ja) {
                const Real khp = p.ALGAL_PHOSPHORUS_HALF_SATURATION(ja);
                const Real khn = p.ALGAL_NITROGEN_HALF_SATURATION(ja);
                const Real khs = p.ALGAL_SILICA_HALF_SATURATION(ja);
                Real r_top, e_top;
                // exp(-0) is 1 exactly.
                if (k == kt) {
                    // The scratch holds only cell bottoms, so the light at the top of the first
                    // cell is formed again, by the same expression as in the walk above.
                    r_top = s0 * s.seg.SHADE_FACTOR(i) / p.ALGAL_SATURATING_LIGHT(ja);
                    e_top = r_top == 0.0 ? 1.0 : elementary::exp(-r_top);
                } else {
                    r_top = light.bottom(k - 1, ja);
                    e_top = light.bottom_exp(k - 1, ja);
                }
                const Real e_bottom = light.bottom_exp(k, ja);
                // Hides the scratch of the same name from here to the end of the group loop, so
                // everything needed from the scratch must be read above this line.
                Real light;
                // Averages the light curve r * exp(1 - r), which peaks at 1 where the light equals
                // the saturating light, over the depth of the cell. For ratios of 2 at the top and
                // 1 at the bottom, gamma * h is 0.693 and the result 2.718 * (0.368 - 0.135) /
                // 0.693, about 0.91. Without extinction this would divide by 0, hence the other
                // branch.
                if (gamma * h > 0.0)
                    light = 2.718282 * (e_bottom - e_top) / (gamma * h);
                else  // clear water: the curve at the light of the cell
                    light = 2.718282 * r_top * e_top;
                c.ALGAL_LIGHT_LIMIT(k, i, ja) = light;

                // A half-saturation of 0 means the nutrient does not limit the group. Its factor
                // stays 1, which also avoids 0 / 0 where the nutrient is absent.
                Real plim = 1.0, nlim = 1.0, silim = 1.0;
                if (khp != 0.0) {
                    // Only dissolved phosphate feeds algae. With sorbed fractions of 0.5 and 0.25
                    // and PO4 at 0.08, pd is 0.02, and a half-saturation of 0.02 gives a limit of
                    // 0.5.
                    const Real pd = (1.0 - cell.PO4_SOLIDS_SORBED_FRACTION(k, i) - cell.PO4_IRON_SORBED_FRACTION(k, i)) * po4;
                    plim = pd / (pd + khp);
                }
                if (khn != 0.0) {
                    const Real n = nh4 + no3;
                    nlim = n / (n + khn);
                }
                if (khs != 0.0) silim = dsi / (dsi + khs);
                c.ALGAL_PHOSPHORUS_LIMIT(k, i, ja) = plim;
                c.ALGAL_NITROGEN_LIMIT(k, i, ja) = nlim;
                c.ALGAL_SILICA_LIMIT(k, i, ja) = silim;

                // The scarcest resource alone sets the growth. The factors are not multiplied
                // together.
                const Real limit = std::min({silim, light, nlim, plim});
                const Real tm = ALGAE_TEMPERATURE_MULTIPLIER(k, i, ja);
                const Real a = c.ALGAE(k, i, ja);
                // The second and third terms keep a group from taking up more phosphorus or
                // nitrogen in one time step than the cell holds. With a step of 100, a fraction of
                // 0.005 and algae at 2, uptake per unit rate is 1, so PO4 of 0.01 caps growth at
                // 0.01. The 1.0e-20 avoids a division by 0 where there are no algae. The cap
                // applies to each group on its own, not to their sum.
                const Real growth = std::min({tm * p.ALGAL_MAX_GROWTH_RATE(ja) * limit,
                                              po4 / (dlt * p.ALGAL_PHOSPHORUS_FRACTION(ja) * a + 1.0e-20),
                                              (nh4 + no3) / (dlt * p.ALGAL_NITROGEN_FRACTION(ja) * a + 1.0e-20)});
                c.ALGAL_GROWTH_RATE(k, i, ja) = growth;
                c.ALGAL_RESPIRATION_RATE(k, i, ja) =
                    tm * p.ALGAL_MAX_RESPIRATION_RATE(ja) * cell.OXYGEN_PRESENT_FACTOR(k, i);
                // Small in cold water, where the rising limb is low and the falling limb near 1,
                // and close to twice the maximum rate in hot water, where the two are reversed.
                // Limbs of 0.9 and 0.8 give a factor of 1.1.
                c.ALGAL_MORTALITY_RATE(k, i, ja) =
                    (ALGAE_RISING_LIMB(k, i, ja) + 1.0 - ALGAE_FALLING_LIMB(k, i, ja)) * p.ALGAL_MAX_MORTALITY_RATE(ja);
                // Excretion is strongest in poor light and vanishes where the light factor reaches
                // 1. The cap keeps it from exceeding growth.
                c.ALGAL_EXCRETION_RATE(k, i, ja) =
                    std::min((1.0 - light) * p.ALGAL_MAX_EXCRETION_RATE(ja) * tm, growth);
                const Real ws_alg = p.ALGAL_SETTLING_VELOCITY(ja);
                // Net change by settling, positive for a gain. Algae of 3 above and 1 here, with
                // reach 1, velocity 0.5 and thickness 2, give (3 - 1) * 0.5 / 2 = 0.5. The top
                // cell receives nothing and only loses.
                c.ALGAL_SETTLING_RATE(k, i, ja) =
                    k == kt ? -ws_alg * a / h : (c.ALGAE(k - 1, i, ja) * reach - a) * ws_alg / h;
            }
        }
    });
    r.ISEGMENT = id + 1;
}

}  // namespace hs

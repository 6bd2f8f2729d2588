// Sources and sinks of the generic constituents, suspended solids, nutrients,
// silica, iron, organic matter, algae and CBOD.
#include <algorithm>
#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_common.hpp"

namespace hs {

using namespace kinetics_detail;

namespace {

// Settling of concentration field c at velocity ws through the column of
// segment i: the surface cell only loses, every cell below gains what the
// cell above loses onto it and loses its own, both over its own thickness.
template <class F>
Real settling(const ModelState& s, const F& c, Real ws, Integer k, Integer i) {
    const Real h = cell_thickness(s, k, i);
    // The surface cell returns first because nothing settles in from above it, and k - 1 would be
    // a layer above the water.
    if (k == s.run.KT) return -(ws * c(k, i) / h);
    // A positive result is a gain. With ws = 1e-5, h = 2, 3 in the cell above, 5 in this one and a
    // reach of 0.5, the rate is 1e-5 * (1.5 - 5) / 2 = -1.75e-5. The bottom cell has the loss term
    // too, so what settles there leaves the water column.
    return ws * (c(k - 1, i) * settling_reach(s, k, i) - c(k, i)) / h;
}

}  // namespace

// Stores a rate of change for constituent j and leaves the concentration itself untouched. The
// rate is the settling gain or loss less a zero-order and a first-order decay.
void Kinetics::GENERIC_KINETICS(ModelState& s, Integer j) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const Real k0 = p.GENERIC_ZERO_ORDER_DECAY(j);
    const Real k1 = p.GENERIC_FIRST_ORDER_DECAY(j);
    const Real theta = p.GENERIC_TEMPERATURE_COEFFICIENT(j);
    // Built once, ahead of the loops, because theta is the same for every cell of one constituent.
    const elementary::PowersOf temperature_factor(theta);
    const Real ws = p.GENERIC_SETTLING_VELOCITY(j);
    // Fixes the constituent index, so that the three-index array looks like the (k, i) field that
    // settling() reads, in this cell and the one above.
    auto conc = [&](Integer k, Integer i) { return c.GENERIC_CONSTITUENTS(k, i, j); };
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = r.KT; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            const Real cc = conc(k, i);
            // A theta of 0 switches the temperature correction off instead of being used as a
            // base. Only the first-order part is corrected; k0 acts whatever the concentration or
            // temperature, so a negative k0 is a constant source. With theta = 0, k0 = 2e-6, k1 =
            // 1e-6 and a concentration of 10, the decay is 1.2e-5.
            const Real decay =
                theta != 0.0 ? k0 + k1 * temperature_factor(s.cell.T2(k, i) - 20.0) * cc : k0 + k1 * cc;
            c.GENERIC_KINETIC_SOURCE_SINK(k, i, j) = settling(s, conc, ws, k, i) - decay;
        }
    });
}

// Settling is the whole budget of a solids group here: there is no decay and no exchange with the
// other groups.
void Kinetics::SUSPENDED_SOLIDS_KINETICS(ModelState& s, Integer j) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const Real ws = s.param.SUSPENDED_SOLIDS_SETTLING_VELOCITY(j);
    auto conc = [&](Integer k, Integer i) { return c.SUSPENDED_SOLIDS(k, i, j); };
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = r.KT; k <= s.seg.BOTTOM_LAYER(i); ++k)
            c.SUSPENDED_SOLIDS_KINETIC_SOURCE_SINK(k, i, j) = settling(s, conc, ws, k, i);
    });
}

// Adds up the phosphate budget of each cell from rates and decay fluxes that it only reads. The
// algal, epiphyton and CBOD rates, the organic matter and sediment decay and the solids settling
// rates must therefore be current before the call. Each term is also stored in its own flux plane.
void Kinetics::PO4_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const auto& ws = s.wbset;
    const Integer jw = r.IWATERBODY, kt = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    // The sums over groups are built in the active cells; the planes are 0
    // elsewhere in the branch's columns.
    zero_outside_active(c.FLUX_PO4_ALGAL_RESPIRATION, s, iu, id);
    zero_outside_active(c.FLUX_PO4_ALGAL_GROWTH, s, iu, id);
    zero_outside_active(c.FLUX_PO4_EPIPHYTON_RESPIRATION, s, iu, id);
    zero_outside_active(c.FLUX_PO4_EPIPHYTON_GROWTH, s, iu, id);
    zero_outside_active(PHOSPHATE_FROM_CBOD_DECAY, s, iu, id);
    const Real opf = ws.ORGANIC_PHOSPHORUS_FRACTION(jw);
    const Real sod_release = ws.PO4_SOD_RELEASE(jw);
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            // The sums are gathered in locals that restart at 0 for each cell and are then
            // assigned to the planes, so a repeated call cannot add to the values of the last one.
            Real cbod = 0.0, algal_growth = 0.0, algal_respiration = 0.0, epi_growth = 0.0, epi_respiration = 0.0;
            for (Integer j = 1; j <= s.dims.NCBOD; ++j)
                cbod += c.CBOD_DECAY_RATE(k, i, j) * c.CBOD(k, i, j) * p.CBOD_PHOSPHORUS_FRACTION(j);
            for (Integer j = 1; j <= s.dims.NALGAE; ++j) {
                // The phosphorus fraction turns a biomass rate into a phosphorus rate, so uptake
                // and release by one group use the same fraction.
                const Real a = c.ALGAE(k, i, j), f = p.ALGAL_PHOSPHORUS_FRACTION(j);
                algal_growth += c.ALGAL_GROWTH_RATE(k, i, j) * a * f;
                algal_respiration += c.ALGAL_RESPIRATION_RATE(k, i, j) * a * f;
            }
            for (Integer j = 1; j <= s.dims.NEPIPHYTON; ++j) {
                const Real e = c.EPIPHYTON_CONCENTRATION(k, i, j), f = p.EPIPHYTON_PHOSPHORUS_FRACTION(j);
                epi_growth += c.EPIPHYTON_GROWTH_RATE(k, i, j) * e * f;
                epi_respiration += c.EPIPHYTON_RESPIRATION_RATE(k, i, j) * e * f;
            }
            PHOSPHATE_FROM_CBOD_DECAY(k, i) = cbod;
            c.FLUX_PO4_ALGAL_GROWTH(k, i) = algal_growth;
            c.FLUX_PO4_ALGAL_RESPIRATION(k, i) = algal_respiration;
            c.FLUX_PO4_EPIPHYTON_GROWTH(k, i) = epi_growth;
            c.FLUX_PO4_EPIPHYTON_RESPIRATION(k, i) = epi_respiration;
            // Respiration gives phosphate back and growth takes it up, so a positive net is a
            // source. The same sign holds for the algae below.
            const Real epi_net = epi_respiration - epi_growth;
            const Real algal_net = algal_respiration - algal_growth;
            // Decaying organic matter releases its phosphorus share: with opf = 0.005 and decay
            // fluxes of 2e-6 and 1e-6, pom is 1.5e-8.
            const Real pom = opf * (c.FLUX_LPOM_DECAY(k, i) + c.FLUX_RPOM_DECAY(k, i));
            const Real dom = opf * (c.FLUX_LDOM_DECAY(k, i) + c.FLUX_RDOM_DECAY(k, i));
            const Real om = pom + dom;
            const Real sediment = c.FLUX_SEDIMENT_DECAY(k, i) * opf;
            // The release from the sediment follows the sediment oxygen demand and is scaled by
            // the cell's anoxic factor, so a factor of 0 stops it.
            const Real sod = sod_release * c.FLUX_SOD_DECAY(k, i) * s.cell.ANOXIC_FACTOR(k, i);
            // This local hides the settling() helper for the rest of the block. Phosphate moves
            // with the solids, through ready-made rates in and out rather than a velocity. With
            // 1e-6 in and 0.04 above, 2e-6 out and 0.03 here, the net is 4e-8 - 6e-8 = -2e-8. The
            // surface cell has no inflow term.
            const Real settling =
                k == kt ? -c.FLUX_TISS_SETTLING_OUT(kt, i) * c.PO4(kt, i)
                        : c.FLUX_TISS_SETTLING_IN(k, i) * c.PO4(k - 1, i) - c.FLUX_TISS_SETTLING_OUT(k, i) * c.PO4(k, i);
            c.FLUX_PO4_EPIPHYTON_NET(k, i) = epi_net;
            c.FLUX_PO4_ALGAL_NET(k, i) = algal_net;
            c.FLUX_PO4_POM_DECAY(k, i) = pom;
            c.FLUX_PO4_DOM_DECAY(k, i) = dom;
            c.FLUX_PO4_OM_DECAY(k, i) = om;
            c.FLUX_PO4_SEDIMENT_DECAY(k, i) = sediment;
            c.FLUX_PO4_SOD_RELEASE(k, i) = sod;
            c.FLUX_PO4_NET_SETTLING(k, i) = settling;
            // om already holds pom and dom, so those two are stored for their own sake and must
            // not be added here again.
            c.PO4_KINETIC_SOURCE_SINK(k, i) = algal_net + epi_net + om + sediment + sod + settling + cbod;
        }
    });
}

// Builds the ammonium budget as PO4_KINETICS builds that of phosphate, with two differences: plant
// uptake is only the ammonium share of the nitrogen demand, and nitrification takes ammonium away.
// There is no settling term.
void Kinetics::NH4_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const auto& ws = s.wbset;
    const Integer jw = r.IWATERBODY, kt = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    zero_outside_active(c.FLUX_NH4_ALGAL_RESPIRATION, s, iu, id);
    zero_outside_active(c.FLUX_NH4_ALGAL_GROWTH, s, iu, id);
    zero_outside_active(c.FLUX_NH4_EPIPHYTON_RESPIRATION, s, iu, id);
    zero_outside_active(c.FLUX_NH4_EPIPHYTON_GROWTH, s, iu, id);
    zero_outside_active(AMMONIUM_FROM_CBOD_DECAY, s, iu, id);
    const Real onf = ws.ORGANIC_NITROGEN_FRACTION(jw);
    const Real sod_release = ws.NH4_SOD_RELEASE(jw);
    // The preference is carried from group to group and cell to cell down
    // each column, from the value the last kinetics step left; the last
    // column's is kept for the next step.
    const Real carried = AMMONIUM_PREFERENCE;
    // Starts at the old value, so the stored preference stays as it was if the loop never reaches
    // segment id.
    Real last_preference = carried;
    for_branch_columns(s, [&](const Integer i) {
        // Each column begins from the same carried value and not from its neighbour's result,
        // which keeps the columns independent of the order in which they are visited.
        Real preference = carried;
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            const Real nh4 = c.NH4(k, i), no3 = c.NO3(k, i);
            Real cbod = 0.0, algal_growth = 0.0, algal_respiration = 0.0, epi_growth = 0.0, epi_respiration = 0.0;
            for (Integer j = 1; j <= s.dims.NCBOD; ++j)
                cbod += c.CBOD_DECAY_RATE(k, i, j) * c.CBOD(k, i, j) * p.CBOD_NITROGEN_FRACTION(j);
            for (Integer j = 1; j <= s.dims.NALGAE; ++j) {
                // The value of the previous group goes in as the last argument, so the order of
                // the groups matters, and the algae must come before the epiphyton.
                preference = ammonium_preference(p.ALGAL_AMMONIUM_PREFERENCE_FORM(j), nh4, no3,
                                                 p.ALGAL_AMMONIUM_HALF_SATURATION(j), preference);
                const Real a = c.ALGAE(k, i, j), f = p.ALGAL_NITROGEN_FRACTION(j);
                // A group with a nitrogen half-saturation of 0 draws no ammonium for its growth,
                // yet its respiration below still releases nitrogen. NO3_KINETICS makes the same
                // test, so such a group takes no nitrate either.
                if (p.ALGAL_NITROGEN_HALF_SATURATION(j) > 0.0)
                    algal_growth += c.ALGAL_GROWTH_RATE(k, i, j) * a * f * preference;
                algal_respiration += c.ALGAL_RESPIRATION_RATE(k, i, j) * a * f;
            }
            for (Integer j = 1; j <= s.dims.NEPIPHYTON; ++j) {
                preference = ammonium_preference(p.EPIPHYTON_AMMONIUM_PREFERENCE_FORM(j), nh4, no3,
                                                 p.EPIPHYTON_AMMONIUM_HALF_SATURATION(j), preference);
                const Real e = c.EPIPHYTON_CONCENTRATION(k, i, j), f = p.EPIPHYTON_NITROGEN_FRACTION(j);
                epi_growth += c.EPIPHYTON_GROWTH_RATE(k, i, j) * e * f * preference;
                // Respired nitrogen returns wholly as ammonium, so the preference, which only
                // divides the uptake, is not applied here.
                epi_respiration += c.EPIPHYTON_RESPIRATION_RATE(k, i, j) * e * f;
            }
            AMMONIUM_FROM_CBOD_DECAY(k, i) = cbod;
            c.FLUX_NH4_ALGAL_GROWTH(k, i) = algal_growth;
            c.FLUX_NH4_ALGAL_RESPIRATION(k, i) = algal_respiration;
            c.FLUX_NH4_EPIPHYTON_GROWTH(k, i) = epi_growth;
            c.FLUX_NH4_EPIPHYTON_RESPIRATION(k, i) = epi_respiration;
            const Real epi_net = epi_respiration - epi_growth;
            const Real algal_net = algal_respiration - algal_growth;
            const Real dom = onf * (c.FLUX_LDOM_DECAY(k, i) + c.FLUX_RDOM_DECAY(k, i));
            const Real pom = onf * (c.FLUX_LPOM_DECAY(k, i) + c.FLUX_RPOM_DECAY(k, i));
            const Real om = pom + dom;
            const Real sediment = c.FLUX_SEDIMENT_DECAY(k, i) * onf;
            const Real sod = sod_release * c.FLUX_SOD_DECAY(k, i) * s.cell.ANOXIC_FACTOR(k, i);
            c.FLUX_NH4_EPIPHYTON_NET(k, i) = epi_net;
            c.FLUX_NH4_ALGAL_NET(k, i) = algal_net;
            c.FLUX_NH4_DOM_DECAY(k, i) = dom;
            c.FLUX_NH4_POM_DECAY(k, i) = pom;
            c.FLUX_NH4_OM_DECAY(k, i) = om;
            c.FLUX_NH4_SEDIMENT_DECAY(k, i) = sediment;
            c.FLUX_NH4_SOD_RELEASE(k, i) = sod;
            // The nitrification flux subtracted here is the one NO3_KINETICS adds, so the nitrogen
            // passes from one budget to the other without loss.
            c.NH4_KINETIC_SOURCE_SINK(k, i) =
                algal_net + epi_net + om + sediment + sod - c.FLUX_NH4_NITRIFICATION(k, i) + cbod;
        }
        // Only the downstream segment writes the shared variable, so the columns do not compete
        // for it.
        if (i == id) last_preference = preference;
    });
    AMMONIUM_PREFERENCE = last_preference;
}

// Builds the nitrate budget: nitrification is the one source, against denitrification, plant
// uptake and uptake by the sediment. Respiration does not appear because its nitrogen goes to
// ammonium.
void Kinetics::NO3_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const Integer jw = r.IWATERBODY, kt = r.KT;
    zero_outside_active(c.FLUX_NO3_ALGAL_GROWTH, s, r.IUPSTREAM_SEGMENT, r.IDOWNSTREAM_SEGMENT);
    zero_outside_active(c.FLUX_NO3_EPIPHYTON_GROWTH, s, r.IUPSTREAM_SEGMENT, r.IDOWNSTREAM_SEGMENT);
    const Real rate = s.wbset.NO3_SEDIMENT_UPTAKE_RATE(jw);
    // Carried down each column as the ammonium preference is.
    const Real carried = NITRATE_PREFERENCE;
    Real last_preference = carried;
    const Integer id = r.IDOWNSTREAM_SEGMENT;
    for_branch_columns(s, [&](const Integer i) {
        Real preference = carried;
        const Integer kb = s.seg.BOTTOM_LAYER(i);
        // A column whose bottom lies above the surface layer has no active cell. Without this
        // return the bottom-cell statement below would still write to layer kb.
        if (kb < kt) return;
        // Uptake by the sediment floor under each cell, as a share of the
        // cell's width; the bottom cell's whole width is sediment.
        for (Integer k = kt; k < kb; ++k) {
            // A cell 50 wide with 10 of exposed floor takes up 10 / 50 = 0.2 of the full rate. A
            // width of 0 gives no uptake instead of a division by zero.
            const Real b = cell_width(s, k, i);
            c.FLUX_NO3_SEDIMENT_UPTAKE(k, i) = rate * c.NO3(k, i) * DENITRIFICATION_TEMPERATURE_MULTIPLIER(k, i) /
                                               cell_thickness(s, k, i) * (b > 0.0 ? exposed_floor(s, k, i) / b : 0.0);
        }
        // The bottom cell stands apart from the loop because its share is 1 and needs no exposed
        // floor.
        c.FLUX_NO3_SEDIMENT_UPTAKE(kb, i) =
            rate * c.NO3(kb, i) * DENITRIFICATION_TEMPERATURE_MULTIPLIER(kb, i) / cell_thickness(s, kb, i);
        for (Integer k = kt; k <= kb; ++k) {
            const Real nh4 = c.NH4(k, i), no3 = c.NO3(k, i);
            Real algal_growth = 0.0, epi_growth = 0.0;
            for (Integer j = 1; j <= s.dims.NALGAE; ++j) {
                const Integer form = p.ALGAL_AMMONIUM_PREFERENCE_FORM(j);
                // Nitrate covers what ammonium does not: an ammonium preference of 0.7 leaves 0.3
                // here. With any other form the value of the previous group or cell stays in
                // force, or, at the top of the column, the carried one.
                if (form == 1 || form == 2)
                    preference = 1.0 - ammonium_preference(form, nh4, no3, p.ALGAL_AMMONIUM_HALF_SATURATION(j), 0.0);
                if (p.ALGAL_NITROGEN_HALF_SATURATION(j) > 0.0)
                    algal_growth += c.ALGAL_GROWTH_RATE(k, i, j) * c.ALGAE(k, i, j) * p.ALGAL_NITROGEN_FRACTION(j) *
                                    preference;
            }
            for (Integer j = 1; j <= s.dims.NEPIPHYTON; ++j) {
                const Integer form = p.EPIPHYTON_AMMONIUM_PREFERENCE_FORM(j);
                if (form == 1 || form == 2)
                    preference = 1.0 - ammonium_preference(form, nh4, no3, p.EPIPHYTON_AMMONIUM_HALF_SATURATION(j), 0.0);
                epi_growth += c.EPIPHYTON_GROWTH_RATE(k, i, j) * c.EPIPHYTON_CONCENTRATION(k, i, j) *
                              p.EPIPHYTON_NITROGEN_FRACTION(j) * preference;
            }
            c.FLUX_NO3_ALGAL_GROWTH(k, i) = algal_growth;
            c.FLUX_NO3_EPIPHYTON_GROWTH(k, i) = epi_growth;
            c.NO3_KINETIC_SOURCE_SINK(k, i) = c.FLUX_NH4_NITRIFICATION(k, i) - c.FLUX_NO3_DENITRIFICATION(k, i) -
                                              algal_growth - epi_growth - c.FLUX_NO3_SEDIMENT_UPTAKE(k, i);
        }
        if (i == id) last_preference = preference;
    });
    // Kept apart from AMMONIUM_PREFERENCE, since this one holds the nitrate share.
    NITRATE_PREFERENCE = last_preference;
}

// Builds the dissolved silica budget. The cells of a column must be taken from the top down,
// because the settling into a cell is derived from the rate out of the one above.
void Kinetics::DSI_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const auto& ws = s.wbset;
    const Integer jw = r.IWATERBODY, kt = r.KT, nl = s.dims.NLAYERS;
    // The growth sums below are added straight into these planes, so they must be cleared first or
    // each call would pile onto the last.
    zero_columns(c.FLUX_DSI_ALGAL_GROWTH, nl, r.IUPSTREAM_SEGMENT, r.IDOWNSTREAM_SEGMENT);
    zero_columns(c.FLUX_DSI_EPIPHYTON_GROWTH, nl, r.IUPSTREAM_SEGMENT, r.IDOWNSTREAM_SEGMENT);
    const Real kd = ws.DSI_PARTITION_COEFFICIENT(jw);
    const Real w_fe = ws.FE_SETTLING_VELOCITY(jw);
    for_branch_columns(s, [&](const Integer i) {
        Real settling_out_above = 0.0;  // 1/s, the rate out of the cell above
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            // The sorbed share of silica settles with the particles, like
            // sorbed phosphate, with silica's own partition coefficient.
            Real tiss = 0.0, settling = 0.0;
            for (Integer js = 1; js <= s.dims.NSUSPENDED_SOLIDS; ++js) tiss += c.SUSPENDED_SOLIDS(k, i, js);
            // Solids and iron share one partition coefficient. With kd = 0.1, solids of 6 and iron
            // of 4, d is 2 and the sorbed share is (0.6 + 0.4) / 2 = 0.5. The added 1 stands for
            // the dissolved part and keeps d from being 0 when there are no particles.
            const Real d = kd * tiss + kd * c.FE(k, i) + 1.0;
            for (Integer js = 1; js <= s.dims.NSUSPENDED_SOLIDS; ++js)
                settling += p.SUSPENDED_SOLIDS_SETTLING_VELOCITY(js) * kd / d * c.SUSPENDED_SOLIDS(k, i, js);
            const Real h = cell_thickness(s, k, i);
            // The aerobic factor scales the settling on solids and on iron alike.
            const Real settling_out = (settling + w_fe * kd * c.FE(k, i) / d) / h * s.cell.AEROBIC_FACTOR(k, i);
            // The rate out of the cell above is per volume of that cell, so it is rescaled by
            // thickness: 1e-5 from a cell 2 m thick becomes 2e-5 in one 1 m thick, before the
            // reach is applied.
            const Real settling_in = k == kt ? 0.0 : settling_out_above * cell_thickness(s, k - 1, i) / h *
                                                    settling_reach(s, k, i);

            for (Integer j = 1; j <= s.dims.NALGAE; ++j)
                c.FLUX_DSI_ALGAL_GROWTH(k, i) += c.ALGAL_GROWTH_RATE(k, i, j) * c.ALGAE(k, i, j) * p.ALGAL_SILICA_FRACTION(j);
            for (Integer j = 1; j <= s.dims.NEPIPHYTON; ++j)
                c.FLUX_DSI_EPIPHYTON_GROWTH(k, i) +=
                    c.EPIPHYTON_GROWTH_RATE(k, i, j) * c.EPIPHYTON_CONCENTRATION(k, i, j) * p.EPIPHYTON_SILICA_FRACTION(j);
            // The same product as the decay in PBSI_KINETICS. A change to one needs the same
            // change to the other, or silica is gained or lost between the two budgets.
            c.FLUX_DSI_PBSI_DECAY(k, i) = ws.PBSI_DECAY_RATE(jw) * c.PBSI(k, i);
            c.FLUX_DSI_SEDIMENT_DECAY(k, i) = c.FLUX_SEDIMENT_DECAY(k, i) * ws.ORGANIC_SILICA_FRACTION(jw);
            c.FLUX_DSI_SOD_RELEASE(k, i) = ws.DSI_SOD_RELEASE(jw) * c.FLUX_SOD_DECAY(k, i) * s.cell.ANOXIC_FACTOR(k, i);
            c.FLUX_DSI_NET_SETTLING(k, i) =
                k == kt ? -settling_out * c.DSI(k, i)
                        : settling_in * c.DSI(k - 1, i) - settling_out * c.DSI(k, i);
            // Set only after settling_in has been used, so that the next layer down finds this
            // cell's rate.
            settling_out_above = settling_out;
            c.DSI_KINETIC_SOURCE_SINK(k, i) = c.FLUX_DSI_PBSI_DECAY(k, i) + c.FLUX_DSI_SEDIMENT_DECAY(k, i) +
                                              c.FLUX_DSI_SOD_RELEASE(k, i) + c.FLUX_DSI_NET_SETTLING(k, i) -
                                              c.FLUX_DSI_ALGAL_GROWTH(k, i) - c.FLUX_DSI_EPIPHYTON_GROWTH(k, i);
        }
    });
}

// Particulate silica gains from dying algae and loses by decay to dissolved silica; settling moves
// it down the column.
void Kinetics::PBSI_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const Integer jw = r.IWATERBODY, kt = r.KT;
    zero_columns(c.FLUX_PBSI_ALGAL_MORTALITY, s.dims.NLAYERS, r.IUPSTREAM_SEGMENT, r.IDOWNSTREAM_SEGMENT);
    const Real w = s.wbset.PBSI_SETTLING_VELOCITY(jw);
    const Real decay = s.wbset.PBSI_DECAY_RATE(jw);
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            for (Integer j = 1; j <= s.dims.NALGAE; ++j)
                c.FLUX_PBSI_ALGAL_MORTALITY(k, i) +=
                    c.ALGAL_MORTALITY_RATE(k, i, j) * c.ALGAE(k, i, j) * p.ALGAL_SILICA_FRACTION(j);
            c.FLUX_PBSI_DECAY(k, i) = decay * c.PBSI(k, i);
            // Only the part weighted by the aerobic factor settles. The cell above is weighted by
            // its own factor, so a cell with a factor of 0 keeps its silica but can still receive
            // some.
            const Real own = c.PBSI(k, i) * s.cell.AEROBIC_FACTOR(k, i);
            c.FLUX_PBSI_NET_SETTLING(k, i) =
                k == kt ? -(w * own / s.seg.SURFACE_LAYER_THICKNESS_OLD(i))
                        : w * (c.PBSI(k - 1, i) * s.cell.AEROBIC_FACTOR(k - 1, i) * settling_reach(s, k, i) - own) /
                              cell_thickness(s, k, i);
            c.PBSI_KINETIC_SOURCE_SINK(k, i) =
                c.FLUX_PBSI_ALGAL_MORTALITY(k, i) - c.FLUX_PBSI_DECAY(k, i) + c.FLUX_PBSI_NET_SETTLING(k, i);
        }
    });
}

// Iron has two terms governed by opposite conditions: the sediment releases it in proportion to
// the anoxic factor, and it settles in proportion to the aerobic one.
void Kinetics::FE_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const Integer jw = r.IWATERBODY, kt = r.KT;
    const Real w = s.wbset.FE_SETTLING_VELOCITY(jw);
    const Real release = s.wbset.FE_SOD_RELEASE(jw);
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            const Real own = c.FE(k, i) * s.cell.AEROBIC_FACTOR(k, i);
            c.FLUX_FE_NET_SETTLING(k, i) =
                k == kt ? -(w * own / s.seg.SURFACE_LAYER_THICKNESS_OLD(i))
                        : w * (c.FE(k - 1, i) * s.cell.AEROBIC_FACTOR(k - 1, i) * settling_reach(s, k, i) - own) /
                              cell_thickness(s, k, i);
            c.FLUX_FE_SEDIMENT_RELEASE(k, i) = release * c.FLUX_SOD_DECAY(k, i) * s.cell.ANOXIC_FACTOR(k, i);
            c.FE_KINETIC_SOURCE_SINK(k, i) = c.FLUX_FE_SEDIMENT_RELEASE(k, i) + c.FLUX_FE_NET_SETTLING(k, i);
        }
    });
}

// Labile dissolved organic matter comes from dying and excreting algae and epiphyton, and is lost
// by decay and by conversion to the refractory form.
void Kinetics::LDOM_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    zero_columns(c.FLUX_LDOM_ALGAL_MORTALITY, s.dims.NLAYERS, r.IUPSTREAM_SEGMENT, r.IDOWNSTREAM_SEGMENT);
    zero_columns(c.FLUX_LDOM_EPIPHYTON_MORTALITY, s.dims.NLAYERS, r.IUPSTREAM_SEGMENT, r.IDOWNSTREAM_SEGMENT);
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = r.KT; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            // Mortality is split with LPOM_KINETICS by the POM fraction, while excretion enters
            // here whole. With a fraction of 0.8, mortality 1e-6, excretion 2e-7 and algae of 5,
            // this gains (2e-7 + 2e-7) * 5 = 2e-6 and LPOM gains 4e-6.
            for (Integer j = 1; j <= s.dims.NALGAE; ++j)
                c.FLUX_LDOM_ALGAL_MORTALITY(k, i) +=
                    ((1.0 - p.ALGAL_POM_FRACTION(j)) * c.ALGAL_MORTALITY_RATE(k, i, j) + c.ALGAL_EXCRETION_RATE(k, i, j)) *
                    c.ALGAE(k, i, j);
            for (Integer j = 1; j <= s.dims.NEPIPHYTON; ++j)
                c.FLUX_LDOM_EPIPHYTON_MORTALITY(k, i) += ((1.0 - p.EPIPHYTON_POM_FRACTION(j)) *
                                                              c.EPIPHYTON_MORTALITY_RATE(k, i, j) +
                                                          c.EPIPHYTON_EXCRETION_RATE(k, i, j)) *
                                                         c.EPIPHYTON_CONCENTRATION(k, i, j);
            c.LDOM_KINETIC_SOURCE_SINK(k, i) = c.FLUX_LDOM_ALGAL_MORTALITY(k, i) + c.FLUX_LDOM_EPIPHYTON_MORTALITY(k, i) -
                                               c.FLUX_LDOM_DECAY(k, i) - c.FLUX_LDOM_DECAY_TO_RDOM(k, i);
        }
    });
}

// The conversion from LDOM is the only source, and it is the same flux that LDOM_KINETICS
// subtracts.
void Kinetics::RDOM_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = r.KT; k <= s.seg.BOTTOM_LAYER(i); ++k)
            c.RDOM_KINETIC_SOURCE_SINK(k, i) = c.FLUX_LDOM_DECAY_TO_RDOM(k, i) - c.FLUX_RDOM_DECAY(k, i);
    });
}

void Kinetics::LPOM_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    zero_columns(c.FLUX_LPOM_ALGAL_PRODUCTION, s.dims.NLAYERS, r.IUPSTREAM_SEGMENT, r.IDOWNSTREAM_SEGMENT);
    const Real w = s.wbset.POM_SETTLING_VELOCITY(r.IWATERBODY);
    auto lpom = [&](Integer k, Integer i) { return c.LPOM(k, i); };
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = r.KT; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            for (Integer j = 1; j <= s.dims.NALGAE; ++j)
                c.FLUX_LPOM_ALGAL_PRODUCTION(k, i) +=
                    c.ALGAL_MORTALITY_RATE(k, i, j) * c.ALGAE(k, i, j) * p.ALGAL_POM_FRACTION(j);
            c.FLUX_LPOM_NET_SETTLING(k, i) = settling(s, lpom, w, k, i);
            // The particulate share of epiphyton mortality is not in this sum: SEDIMENT_KINETICS
            // puts it into the sediment.
            c.LPOM_KINETIC_SOURCE_SINK(k, i) = c.FLUX_LPOM_ALGAL_PRODUCTION(k, i) - c.FLUX_LPOM_DECAY(k, i) -
                                               c.FLUX_LPOM_DECAY_TO_RPOM(k, i) + c.FLUX_LPOM_NET_SETTLING(k, i);
        }
    });
}

// Mirrors LPOM_KINETICS, with the same settling velocity, but its only source besides settling is
// the LPOM conversion flux, which leaves that budget and enters this one.
void Kinetics::RPOM_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const Real w = s.wbset.POM_SETTLING_VELOCITY(r.IWATERBODY);
    auto rpom = [&](Integer k, Integer i) { return c.RPOM(k, i); };
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = r.KT; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            c.FLUX_RPOM_NET_SETTLING(k, i) = settling(s, rpom, w, k, i);
            c.RPOM_KINETIC_SOURCE_SINK(k, i) =
                c.FLUX_LPOM_DECAY_TO_RPOM(k, i) + c.FLUX_RPOM_NET_SETTLING(k, i) - c.FLUX_RPOM_DECAY(k, i);
        }
    });
}

// The four rates are per unit of biomass and are multiplied by it; the settling rate is already a
// change in concentration and stays outside the brackets. A net rate of 1.6e-5 on algae of 3 with
// settling of -1e-5 gives 3.8e-5.
void Kinetics::ALGAE_KINETICS(ModelState& s, Integer j) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = r.KT; k <= s.seg.BOTTOM_LAYER(i); ++k)
            c.ALGAE_KINETIC_SOURCE_SINK(k, i, j) =
                (c.ALGAL_GROWTH_RATE(k, i, j) - c.ALGAL_EXCRETION_RATE(k, i, j) - c.ALGAL_MORTALITY_RATE(k, i, j) -
                 c.ALGAL_RESPIRATION_RATE(k, i, j)) *
                    c.ALGAE(k, i, j) +
                c.ALGAL_SETTLING_RATE(k, i, j);
    });
}

// Decay is the only term, with no settling. The phosphorus and nitrogen it frees are added in
// PO4_KINETICS and NH4_KINETICS from the same rate and concentration.
void Kinetics::CBOD_KINETICS(ModelState& s, Integer j) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    for_branch_columns(s, [&](const Integer i) {
        for (Integer k = r.KT; k <= s.seg.BOTTOM_LAYER(i); ++k)
            c.CBOD_KINETIC_SOURCE_SINK(k, i, j) = -(c.CBOD_DECAY_RATE(k, i, j) * c.CBOD(k, i, j));
    });
}

}  // namespace hs

// Dissolved oxygen with surface reaeration; inorganic carbon with the
// carbon-dioxide exchange; the pH and carbonate species.
#include <algorithm>
#include <cmath>

#include "core/elementary.hpp"
#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_common.hpp"

namespace hs {

using namespace kinetics_detail;

// Builds the oxygen source of each active cell from growth, respiration and decay terms, then adds
// surface exchange to the top cell. The decay fluxes and group rates are read and not computed
// here, so they must be current before the call, as must the branch's pressure ratio.
void Kinetics::DO_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const auto& ws = s.wbset;
    const Integer jw = r.IWATERBODY, kt = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    // Clearing only the inactive layers is enough for these six planes because the loop below
    // assigns every active cell outright instead of adding to it.
    zero_outside_active(c.FLUX_DO_ALGAL_PRODUCTION, s, iu, id);
    zero_outside_active(c.FLUX_DO_ALGAL_RESPIRATION, s, iu, id);
    zero_outside_active(c.FLUX_DO_EPIPHYTON_PRODUCTION, s, iu, id);
    zero_outside_active(c.FLUX_DO_EPIPHYTON_RESPIRATION, s, iu, id);
    zero_outside_active(c.FLUX_DO_CBOD_UPTAKE, s, iu, id);
    zero_outside_active(c.FLUX_DO_REAERATION, s, iu, id);
    const Real o_om = ws.OXYGEN_ORGANIC_RATIO(jw);
    const Real o_nit = ws.OXYGEN_NITRIFICATION_RATIO(jw);
    for_branch_columns(s, [&](const Integer i) {
        // A segment whose bottom lies above KT has no active cell; the calls above have already
        // cleared all its layers in those six planes.
        if (s.seg.BOTTOM_LAYER(i) < kt) return;
        c.DO_KINETIC_SOURCE_SINK(kt, i) = 0.0;
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            Real cbod = 0.0, algal_production = 0.0, algal_respiration = 0.0, epi_production = 0.0,
                 epi_respiration = 0.0;
            for (Integer j = 1; j <= s.dims.NCBOD; ++j)
                cbod += p.CBOD_OXYGEN_RATIO(j) * c.CBOD_DECAY_RATE(k, i, j) * c.CBOD(k, i, j);
            // Production and respiration are summed apart because each has its own oxygen ratio
            // and its own flux plane.
            for (Integer j = 1; j <= s.dims.NALGAE; ++j) {
                const Real a = c.ALGAE(k, i, j);
                algal_production += c.ALGAL_GROWTH_RATE(k, i, j) * a * p.ALGAL_OXYGEN_GROWTH_RATIO(j);
                algal_respiration += c.ALGAL_RESPIRATION_RATE(k, i, j) * a * p.ALGAL_OXYGEN_RESPIRATION_RATIO(j);
            }
            for (Integer j = 1; j <= s.dims.NEPIPHYTON; ++j) {
                const Real e = c.EPIPHYTON_CONCENTRATION(k, i, j);
                epi_production += c.EPIPHYTON_GROWTH_RATE(k, i, j) * e * p.EPIPHYTON_OXYGEN_GROWTH_RATIO(j);
                epi_respiration += c.EPIPHYTON_RESPIRATION_RATE(k, i, j) * e * p.EPIPHYTON_OXYGEN_RESPIRATION_RATIO(j);
            }
            c.FLUX_DO_CBOD_UPTAKE(k, i) = cbod;
            c.FLUX_DO_ALGAL_PRODUCTION(k, i) = algal_production;
            c.FLUX_DO_ALGAL_RESPIRATION(k, i) = algal_respiration;
            c.FLUX_DO_EPIPHYTON_PRODUCTION(k, i) = epi_production;
            c.FLUX_DO_EPIPHYTON_RESPIRATION(k, i) = epi_respiration;
            // Stays 0 below the surface and under ice; only an open surface cell gets a value
            // after the layer loop.
            c.FLUX_DO_REAERATION(k, i) = 0.0;
            const Real pom = (c.FLUX_LPOM_DECAY(k, i) + c.FLUX_RPOM_DECAY(k, i)) * o_om;
            const Real dom = (c.FLUX_LDOM_DECAY(k, i) + c.FLUX_RDOM_DECAY(k, i)) * o_om;
            // The CBOD demand is folded in here, so the balance below subtracts om and must not
            // subtract cbod again.
            const Real om = pom + dom + cbod;
            const Real nitrification = c.FLUX_NH4_NITRIFICATION(k, i) * o_nit;
            const Real sediment = c.FLUX_SEDIMENT_DECAY(k, i) * o_om;
            // Of the oxygen sinks here, only this one is scaled by the oxygen-present factor at
            // this point.
            const Real sod = c.FLUX_SOD_DECAY(k, i) * s.cell.OXYGEN_PRESENT_FACTOR(k, i);
            c.FLUX_DO_POM_DECAY(k, i) = pom;
            c.FLUX_DO_DOM_DECAY(k, i) = dom;
            c.FLUX_DO_OM_DECAY(k, i) = om;
            c.FLUX_DO_NITRIFICATION(k, i) = nitrification;
            c.FLUX_DO_SEDIMENT_UPTAKE(k, i) = sediment;
            c.FLUX_DO_SOD_UPTAKE(k, i) = sod;
            // The flux planes hold sinks as positive amounts; the signs are applied only in this
            // sum.
            c.DO_KINETIC_SOURCE_SINK(k, i) = algal_production + epi_production - algal_respiration - epi_respiration -
                                             om - nitrification - sod - sediment;
        }
        const Real saturation = SATO(s.cell.T2(kt, i), c.TOTAL_DISSOLVED_SOLIDS(kt, i), r.BAROMETRIC_PRESSURE_RATIO,
                                     s.wb.SALT_WATER(jw));
        if (!s.seg.ICE_COVERED(i)) {
            // The overload taking i is needed because columns may run on several threads and must
            // not write the shared ISEGMENT.
            GAS_TRANSFER(s, i);
            // Velocity over thickness turns the deficit into a rate: 2 g/m^3 below saturation at
            // 1e-5 m/s over 2 m gives 1e-5 g/m^3/s. Supersaturated water gives a negative rate and
            // loses oxygen.
            const Real reaeration =
                (saturation - c.DO(kt, i)) * s.seg.REAERATION_RATE(i) / s.seg.SURFACE_LAYER_THICKNESS_OLD(i);
            c.FLUX_DO_REAERATION(kt, i) = reaeration;
            c.DO_KINETIC_SOURCE_SINK(kt, i) += reaeration;
        }
    });
    // Set after the column loop, so no thread writes it. Ice-covered segments were skipped, but
    // TIC_KINETICS skips them too.
    transfer_velocity_current_ = true;
}

void Kinetics::TIC_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const auto& ws = s.wbset;
    const Integer jw = r.IWATERBODY, kt = r.KT, nl = s.dims.NLAYERS;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    // These planes are built with += below, so without clearing they would carry over the sums of
    // the previous call.
    zero_columns(c.FLUX_TIC_ALGAL_UPTAKE, nl, iu, id);
    zero_columns(c.FLUX_TIC_EPIPHYTON_UPTAKE, nl, iu, id);
    zero_columns(CARBON_FROM_CBOD_DECAY, nl, iu, id);
    const Real ocf = ws.ORGANIC_CARBON_FRACTION(jw);
    for_branch_columns(s, [&](const Integer i) {
        if (s.seg.BOTTOM_LAYER(i) < kt) return;
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            for (Integer j = 1; j <= s.dims.NCBOD; ++j)
                CARBON_FROM_CBOD_DECAY(k, i) += c.CBOD_DECAY_RATE(k, i, j) * c.CBOD(k, i, j) * p.CBOD_CARBON_FRACTION(j);
            // Respiration minus growth, so net uptake is negative: rates of 0.5e-5 and 2e-5 1/s, a
            // carbon fraction of 0.45 and 2 g/m^3 of algae give -1.35e-5 g/m^3/s.
            for (Integer j = 1; j <= s.dims.NALGAE; ++j)
                c.FLUX_TIC_ALGAL_UPTAKE(k, i) += (c.ALGAL_RESPIRATION_RATE(k, i, j) - c.ALGAL_GROWTH_RATE(k, i, j)) *
                                                 p.ALGAL_CARBON_FRACTION(j) * c.ALGAE(k, i, j);
            for (Integer j = 1; j <= s.dims.NEPIPHYTON; ++j)
                c.FLUX_TIC_EPIPHYTON_UPTAKE(k, i) +=
                    (c.EPIPHYTON_RESPIRATION_RATE(k, i, j) - c.EPIPHYTON_GROWTH_RATE(k, i, j)) *
                    p.EPIPHYTON_CARBON_FRACTION(j) * c.EPIPHYTON_CONCENTRATION(k, i, j);
            // The organic carbon fraction applies only to the organic matter decay; the algal,
            // epiphyton and CBOD terms have already been converted with their own fractions.
            c.TIC_KINETIC_SOURCE_SINK(k, i) =
                c.FLUX_TIC_ALGAL_UPTAKE(k, i) + c.FLUX_TIC_EPIPHYTON_UPTAKE(k, i) +
                (c.FLUX_LPOM_DECAY(k, i) + c.FLUX_RPOM_DECAY(k, i) + c.FLUX_LDOM_DECAY(k, i) + c.FLUX_RDOM_DECAY(k, i) +
                 c.FLUX_SEDIMENT_DECAY(k, i)) *
                    ocf +
                ws.CO2_SOD_RELEASE(jw) * c.FLUX_SOD_DECAY(k, i) * s.cell.OXYGEN_PRESENT_FACTOR(k, i) +
                CARBON_FROM_CBOD_DECAY(k, i);
        }
        if (!s.seg.ICE_COVERED(i)) {
            // The transfer velocity of this kinetics step: the oxygen's, where
            // it has been computed for the branch already.
            if (!transfer_velocity_current_) GAS_TRANSFER(s, i);
            const Real velocity = 0.923 * s.seg.REAERATION_RATE(i);
            // Carbon-dioxide saturation, g/m^3 as C, in proportion to the
            // barometric pressure.
            const Real saturation =
                0.286 * elementary::exp(-0.0314 * s.cell.TEMPERATURE(kt, i)) * r.BAROMETRIC_PRESSURE_RATIO;
            // The dissolved carbon dioxide is that of the last pH search, since
            // PH_CARBONATE_EQUILIBRIUM runs after this entry. At 20 deg C and a pressure ratio of
            // 1 the saturation is about 0.153 g/m^3.
            c.TIC_KINETIC_SOURCE_SINK(kt, i) +=
                (saturation - c.DERIVED_CARBON_DIOXIDE(kt, i)) * velocity / s.seg.SURFACE_LAYER_THICKNESS_OLD(i);
        }
    });
}

// Splits each cell's inorganic carbon into its species and finds the pH, without adding to any
// source.
void Kinetics::PH_CARBONATE_EQUILIBRIUM(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const bool salt = s.wb.SALT_WATER(r.IWATERBODY);
    // The constants of a column at once (their powers of ten in vector
    // registers), then the search cell by cell.
    constexpr Integer block = 64;
    for_branch_columns(s, [&](const Integer i) {
        // Local to the column's work, so columns on different threads do not share it.
        CarbonateConstants constants[block];
        const Integer kb = s.seg.BOTTOM_LAYER(i);
        for (Integer k = r.KT; k <= kb; ++k) {
            const Integer j = (k - r.KT) % block;
            // Refills at the start of each block: 100 active layers take 64 constants, then 36.
            // Passing the address of the first cell relies on the layers of a segment lying next
            // to each other in memory.
            if (j == 0)
                carbonate_constants(&s.cell.T2(k, i), &c.TOTAL_DISSOLVED_SOLIDS(k, i), salt,
                                    std::min(block, kb - k + 1), constants);
            // The stored pH is the starting point of the search, so it must be read before it is
            // overwritten below; a value of 0 or less starts the search from pH 14.
            const CarbonateState e = carbonate_equilibrium(c.TIC(k, i), c.ALKALINITY(k, i), constants[j],
                                                           c.DERIVED_PH(k, i), hydrogen_ion_exponent_(k, i),
                                                           hydrogen_ion_activity_(k, i));
            // Stored unrounded, it equals the negative of the kept exponent exactly, which lets
            // the next search reuse the kept activity.
            c.DERIVED_PH(k, i) = e.ph;
            c.DERIVED_CARBON_DIOXIDE(k, i) = e.carbon_dioxide;
            c.DERIVED_BICARBONATE(k, i) = e.bicarbonate;
            c.DERIVED_CARBONATE(k, i) = e.carbonate;
        }
    });
}

}  // namespace hs

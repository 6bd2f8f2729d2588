// The dispatch of the constituent entries, the kinetics of one branch, the
// kinetic flux sums and the derived constituents.
#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_common.hpp"

namespace hs {

using namespace kinetics_detail;

// The constituent number comes from s.run.ICONSTITUENT, not from an argument, so the caller must
// set it first. The tests are independent rather than an else chain: an index that satisfies
// several of them runs each matching routine, and one that satisfies none passes through without
// effect.
void Kinetics::CONSTITUENT_KINETICS(ModelState& s) {
    const Dimensions& d = s.dims;
    const Integer jc = s.run.ICONSTITUENT;
    if (jc == d.PO4_INDEX) PO4_KINETICS(s);
    if (jc == d.NH4_INDEX) NH4_KINETICS(s);
    if (jc == d.NO3_INDEX) NO3_KINETICS(s);
    if (jc == d.DSI_INDEX) DSI_KINETICS(s);
    if (jc == d.PBSI_INDEX) PBSI_KINETICS(s);
    if (jc == d.FE_INDEX) FE_KINETICS(s);
    if (jc == d.LDOM_INDEX) LDOM_KINETICS(s);
    if (jc == d.RDOM_INDEX) RDOM_KINETICS(s);
    if (jc == d.LPOM_INDEX) LPOM_KINETICS(s);
    if (jc == d.RPOM_INDEX) RPOM_KINETICS(s);
    if (jc == d.DO_INDEX) DO_KINETICS(s);
    // Constituent 1 is excluded here, and the generic number starts one below the constituent
    // index: constituent 2 is generic 1.
    if (jc >= 2 && jc <= d.GENERIC_LAST_INDEX) GENERIC_KINETICS(s, jc - 1);
    // Group members are numbered from 1: with a first index of 5, constituent 7 is passed on as
    // group 3. A range whose last index is below its first matches nothing. The algae and CBOD
    // ranges work the same way.
    if (jc >= d.SUSPENDED_SOLIDS_FIRST_INDEX && jc <= d.SUSPENDED_SOLIDS_LAST_INDEX)
        SUSPENDED_SOLIDS_KINETICS(s, jc - d.SUSPENDED_SOLIDS_FIRST_INDEX + 1);
    if (jc >= d.ALGAE_FIRST_INDEX && jc <= d.ALGAE_LAST_INDEX) ALGAE_KINETICS(s, jc - d.ALGAE_FIRST_INDEX + 1);
    if (jc >= d.CBOD_FIRST_INDEX && jc <= d.CBOD_LAST_INDEX) CBOD_KINETICS(s, jc - d.CBOD_FIRST_INDEX + 1);
}

// Requires IWATERBODY and IBRANCH to be set for the branch. The constituent block runs only on
// steps flagged for kinetics, whereas sediment and epiphyton are called on every step in which
// they are switched on.
void Kinetics::BRANCH_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    const Integer jw = r.IWATERBODY;
    // Cleared here and again after the constituent block, so a true value set by the constituent
    // routines does not carry over to the sediment and epiphyton calls or to the next branch.
    transfer_velocity_current_ = false;
    if (r.KINETICS_THIS_STEP) {
        r.BAROMETRIC_PRESSURE_RATIO = branch_pressure_ratio(s, r.IBRANCH);
        // With the rates off, both calls are skipped but the constituent loop below still runs, on
        // whatever rates the state already holds.
        if (r.KINETIC_RATES_ON) {
            TEMPERATURE_MULTIPLIERS(s);
            PROCESS_RATES(s);
        }
        for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
            // The list holds constituent indices, so its order is the order of calculation.
            // ICONSTITUENT keeps the last entry after the loop.
            r.ICONSTITUENT = s.param.ACTIVE_CONSTITUENT_LIST(n);
            CONSTITUENT_KINETICS(s);
        }
        if (s.wb.CARBONATE_EQUILIBRIUM_ON(jw)) {
            TIC_KINETICS(s);
            PH_CARBONATE_EQUILIBRIUM(s);
        }
    }
    transfer_velocity_current_ = false;
    if (s.wb.SEDIMENT_ON(jw)) SEDIMENT_KINETICS(s);
    for (Integer je = 1; je <= s.dims.NEPIPHYTON; ++je)
        if (s.wb.EPIPHYTON_ON(jw, je)) EPIPHYTON_KINETICS(s, je);
}

void Kinetics::ACCUMULATE_KINETIC_FLUXES(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const Integer jw = r.IWATERBODY;
    const Integer kt = s.wb.KTWB(jw);
    // Rates in g/m^3/s times volume and time, summed in kg.
    const Real scale = r.DLT / 1000.0;
    // Each cell's sum takes one term a step, so the columns go one to a
    // thread with every selected flux of the column.
    for (Integer ib = s.wbset.WATERBODY_FIRST_BRANCH(jw); ib <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++ib) {
        const Integer iu = s.branch.CUS(ib), id = s.branch.BRANCH_DOWNSTREAM_SEGMENT(ib);
        const bool parallel = s.out.FLUX_OUTPUT_COUNT(jw) > 0 &&
                              columns_in_parallel(active_cells_of_columns(s.seg.BOTTOM_LAYER, kt, iu, id));
        for_each_column(iu, id, parallel, [&](const Integer i) {
            // A column whose bottom lies above layer kt has no active cell. The surface term below
            // stands outside the layer loop, so without this return it would still be added.
            if (s.seg.BOTTOM_LAYER(i) < kt) return;
            for (Integer j = 1; j <= s.out.FLUX_OUTPUT_COUNT(jw); ++j) {
                const Integer n = s.out.FLUX_OUTPUT_LIST(j, jw);
                // The surface layer has its own volume array; the layers beneath use CELL_VOLUME.
                // A rate of 0.002 g/m^3/s in 5000 m^3 over a step of 100 s adds 0.002 * 5000 * 0.1
                // = 1 kg.
                c.KINETIC_FLUX_SUM(kt, i, n) += c.KINETIC_FLUX_RATE(kt, i, n) * s.seg.SURFACE_CELL_VOLUME(i) * scale;
                for (Integer k = kt + 1; k <= s.seg.BOTTOM_LAYER(i); ++k)
                    c.KINETIC_FLUX_SUM(k, i, n) += c.KINETIC_FLUX_RATE(k, i, n) * s.cell.CELL_VOLUME(k, i) * scale;
            }
        });
        // Leaves the value a serial loop counter would end with: 8 for segments 3 to 7, or iu
        // itself when the range is empty. It is set after the columns because threads must not
        // write the shared scalar.
        if (s.out.FLUX_OUTPUT_COUNT(jw) > 0) r.ISEGMENT = std::max(iu, id + 1);
    }
}

void Kinetics::DERIVED_CONSTITUENTS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const auto& ws = s.wbset;
    const Dimensions& d = s.dims;
    // Net production, total algae, chlorophyll a and total suspended solids
    // are 0 outside the active cells.  Nothing else writes them, so only the
    // layers above the surface, which the surface may just have left, need
    // clearing: beneath the bed and outside the branches they are still 0.
    const auto clear_above_surface = [&c](Integer kt, Integer i) {
        for (Integer k = 1; k < kt; ++k) {
            c.DERIVED_NET_PRODUCTION(k, i) = 0.0;
            c.DERIVED_TOTAL_ALGAE(k, i) = 0.0;
            c.DERIVED_TOTAL_SUSPENDED_SOLIDS(k, i) = 0.0;
            c.DERIVED_CHLOROPHYLL_A(k, i) = 0.0;
        }
    };
    // The loop counters are the shared run scalars themselves, so IWATERBODY ends at NWATERBODIES
    // + 1. Code that runs afterwards has to set it again.
    for (r.IWATERBODY = 1; r.IWATERBODY <= d.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        r.KT = s.wb.KTWB(jw);
        const Integer kt = r.KT;
        const Real ocf = ws.ORGANIC_CARBON_FRACTION(jw), onf = ws.ORGANIC_NITROGEN_FRACTION(jw);
        const Real opf = ws.ORGANIC_PHOSPHORUS_FRACTION(jw), oor = ws.OXYGEN_ORGANIC_RATIO(jw);
        const bool salt = s.wb.SALT_WATER(jw);
        for (r.IBRANCH = ws.WATERBODY_FIRST_BRANCH(jw); r.IBRANCH <= ws.WATERBODY_LAST_BRANCH(jw); ++r.IBRANCH) {
            const Integer ib = r.IBRANCH;
            // The saturation of each branch at its own surface pressure.
            const Real pressure = branch_pressure_ratio(s, ib);
            const Integer iu = s.branch.CUS(ib), id = s.branch.BRANCH_DOWNSTREAM_SEGMENT(ib);
            const bool parallel = columns_in_parallel(active_cells_of_columns(s.seg.BOTTOM_LAYER, kt, iu, id));
            for_each_column(iu, id, parallel, [&](const Integer i) {
                // Done before the layer loop so that a column without active cells is cleared too.
                clear_above_surface(kt, i);
                for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
                    const Real h = cell_thickness(s, k, i);
                    // Local to the cell, so columns on different threads share no sums.
                    Real net = 0.0, total_algae = 0.0, chl = 0.0, c_alg = 0.0, n_alg = 0.0, p_alg = 0.0;
                    for (Integer ja = 1; ja <= d.NALGAE; ++ja) {
                        const Real a = c.ALGAE(k, i, ja);
                        // The rates are per second; 86400 makes them daily and the thickness makes
                        // them areal. A net rate of 0.000015 on 2 g/m^3 in a 1.5 m layer gives
                        // 3.888 g/m^2/day. The sum is negative where respiration exceeds growth.
                        net += (c.ALGAL_GROWTH_RATE(k, i, ja) - c.ALGAL_RESPIRATION_RATE(k, i, ja)) * a * h * 86400.0;
                        total_algae += a;
                        // The ratio is biomass per chlorophyll, hence a division where the
                        // fractions below multiply; it must not be zero.
                        chl += a / p.ALGAL_CHLOROPHYLL_RATIO(ja);
                        c_alg += a * p.ALGAL_CARBON_FRACTION(ja);
                        n_alg += a * p.ALGAL_NITROGEN_FRACTION(ja);
                        p_alg += a * p.ALGAL_PHOSPHORUS_FRACTION(ja);
                    }
                    Real c_cbod = 0.0, n_cbod = 0.0, p_cbod = 0.0, cbod_sum = 0.0;
                    for (Integer jc = 1; jc <= d.NCBOD; ++jc) {
                        const Real b = c.CBOD(k, i, jc);
                        c_cbod += b * p.CBOD_CARBON_FRACTION(jc);
                        n_cbod += b * p.CBOD_NITROGEN_FRACTION(jc);
                        p_cbod += b * p.CBOD_PHOSPHORUS_FRACTION(jc);
                        cbod_sum += b;
                    }
                    const Real dom = c.LDOM(k, i) + c.RDOM(k, i);
                    const Real pom = c.LPOM(k, i) + c.RPOM(k, i);
                    const Real nh4 = c.NH4(k, i);
                    DISSOLVED_ORGANIC_MATTER(k, i) = dom;
                    PARTICULATE_ORGANIC_MATTER(k, i) = pom;
                    c.DERIVED_NET_PRODUCTION(k, i) = net;
                    c.DERIVED_TOTAL_ALGAE(k, i) = total_algae;
                    // CBOD counts towards the dissolved pools and algae towards the particulate
                    // ones, here and for phosphorus and nitrogen below.
                    const Real doc = dom * ocf + c_cbod, poc = pom * ocf + c_alg;
                    c.DERIVED_DISSOLVED_ORGANIC_CARBON(k, i) = doc;
                    c.DERIVED_PARTICULATE_ORGANIC_CARBON(k, i) = poc;
                    c.DERIVED_TOTAL_ORGANIC_CARBON(k, i) = doc + poc;
                    const Real dop = dom * opf + p_cbod, don = dom * onf + n_cbod;
                    const Real pop = pom * opf + p_alg, pon = pom * onf + n_alg;
                    c.DERIVED_DISSOLVED_ORGANIC_PHOSPHORUS(k, i) = dop;
                    c.DERIVED_DISSOLVED_ORGANIC_NITROGEN(k, i) = don;
                    c.DERIVED_PARTICULATE_ORGANIC_PHOSPHORUS(k, i) = pop;
                    c.DERIVED_PARTICULATE_ORGANIC_NITROGEN(k, i) = pon;
                    const Real top = dop + pop, ton = don + pon;
                    c.DERIVED_TOTAL_ORGANIC_PHOSPHORUS(k, i) = top;
                    c.DERIVED_TOTAL_ORGANIC_NITROGEN(k, i) = ton;
                    c.DERIVED_KJELDAHL_NITROGEN(k, i) = don + pon + nh4;
                    // Organic matter is converted to oxygen demand by the ratio, while CBOD is
                    // added as it stands. With 2 g/m^3 of matter, a ratio of 1.4 and 3 g/m^3 of
                    // CBOD the total is 5.8.
                    c.DERIVED_TOTAL_CBOD(k, i) = (dom + pom + total_algae) * oor + cbod_sum;
                    // Total phosphorus: organic phosphorus plus phosphate.
                    c.DERIVED_TOTAL_PHOSPHORUS(k, i) = top + c.PO4(k, i);
                    c.DERIVED_TOTAL_NITROGEN(k, i) = ton + nh4 + c.NO3(k, i);
                    c.DERIVED_CHLOROPHYLL_A(k, i) = chl;
                    c.DERIVED_TOTAL_SUSPENDED_SOLIDS(k, i) =
                        total_algae + c.DERIVED_INORGANIC_SUSPENDED_SOLIDS(k, i) + pom;
                }
                // The saturation apart, the column's at once.
                const Integer n = s.seg.BOTTOM_LAYER(i) - kt + 1;
                // Layers kt = 3 to 10 give n = 8. An empty column leaves before any address is
                // taken at its surface layer.
                if (n <= 0) return;
                // The output array doubles as work space: it first receives the saturation
                // concentration, then the percentage that replaces it.
                Real* saturation = &c.DERIVED_OXYGEN_SATURATION(kt, i);
                SATO_OF_COLUMN(&s.cell.T2(kt, i), &c.TOTAL_DISSOLVED_SOLIDS(kt, i), pressure, salt, n, saturation);
                // Indexing by j from the surface cell relies on the layers of a segment being
                // contiguous in memory.
                const Real* dox = &c.DO(kt, i);
                // Each element is read before it is overwritten, so one pass suffices: 8 over a
                // saturation of 10 becomes 80 percent. Values above 100 are kept.
                for (Integer j = 0; j < n; ++j) saturation[j] = dox[j] / saturation[j] * 100.0;
            });
            r.ISEGMENT = std::max(iu, id + 1);
        }
    }
}

}  // namespace hs

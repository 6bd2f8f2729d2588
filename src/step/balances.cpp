// Downstream-head links and the water, energy and mass balances of every
// branch and waterbody: what the grid holds now beside what has entered and
// left since the start of the run.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>

#include "core/number_format.hpp"
#include "driver/model.hpp"
#include "step/step_internal.hpp"

namespace hs::step {

namespace {

// Constituents whose mass sums are formed side by side, so that their
// additions overlap instead of each waiting on the one before.
constexpr Integer MASS_SUMS_SIDE_BY_SIDE = 4;

// Mass held in branch jb (CMBRS) and mass passed into it since the start of
// the run (CMBRT) of constituents jc[0 .. N): each summed cell by cell in the
// same order and with the same terms as on its own, in local sums.
template <int N>
void mass_sums(ModelState& s, Integer jb, Integer kt, const Integer* jc) {
    auto& b = s.branch;
    const auto& g = s.seg;
    const auto& c = s.cell;
    const auto& q = s.conc;
    const Real dlt = s.run.DLT;
    Real held[N], passed[N];
    for (int m = 0; m < N; ++m) {
        // Held mass is rebuilt from zero on each call, while passed mass continues from the stored
        // CMBRT. A second call within one step would leave CMBRS as it was but count the step's
        // sources twice in CMBRT.
        held[m] = 0.0;
        passed[m] = b.CMBRT(jc[m], jb);
    }
    for (Integer i = b.CUS(jb); i <= b.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i) {
        const Real dlx = g.SEGMENT_LENGTH(i);
        const Integer kb = g.BOTTOM_LAYER(i);
        // Layers are numbered downward, so a bottom layer above kt means the column has no cell to
        // sum.
        if (kb < kt) continue;
        // The columns from the surface layer down, constituent by constituent.
        const Real* held_in[N];
        const Real* boundary[N];
        const Real* kinetic[N];
        for (int m = 0; m < N; ++m) {
            // Each pointer marks the surface cell of a column. Deeper cells are reached by the
            // offset k - kt, which relies on consecutive layers lying next to each other in
            // memory.
            held_in[m] = &q.CONCENTRATION_NEW(kt, i, jc[m]);
            boundary[m] = &q.CONSTITUENT_BOUNDARY_SOURCE_SINK(kt, i, jc[m]);
            kinetic[m] = &q.CONSTITUENT_KINETIC_SOURCE_SINK(kt, i, jc[m]);
        }
        for (Integer k = kt; k <= kb; ++k) {
            const Real v = dlx * (k == kt ? g.SURFACE_CELL_AREA(i) : c.CELL_AREA(k, i));
            const std::size_t at = static_cast<std::size_t>(k - kt);
            for (int m = 0; m < N; ++m) {
                held[m] += held_in[m][at] * v;
                // The boundary term already covers the whole cell, while the kinetic term is per
                // unit volume and needs v. With boundary 2, kinetic 0.01, v 100 and dlt 10, the
                // cell adds (2 + 1) x 10 = 30.
                passed[m] += (boundary[m][at] + kinetic[m][at] * v) * dlt;
            }
        }
    }
    for (int m = 0; m < N; ++m) {
        b.CMBRS(jc[m], jb) = held[m];
        b.CMBRT(jc[m], jb) = passed[m];
    }
}

}  // namespace

// For each branch with a positive downstream head segment, searches for the branch whose segment
// range contains it and stops at the first match. IBRANCH_JOINED keeps the last match found, and
// stays unchanged if there is none.
void downstream_head_links(ModelState& s) {
    auto& b = s.branch;
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) {
        const Integer d = b.DOWNSTREAM_HEAD_SEGMENT(jb);
        if (d <= 0) continue;
        for (Integer j = 1; j <= s.dims.NBRANCHES; ++j)
            if (b.BRANCH_UPSTREAM_SEGMENT(j) <= d && d <= b.BRANCH_DOWNSTREAM_SEGMENT(j)) {
                s.run.IBRANCH_JOINED = j;
                // The linked segment must not lie upstream of the joined branch's current first
                // segment. With d = 4 and CUS(j) = 6 the link moves to 6; with CUS(j) = 3 it is
                // left as it stands.
                if (b.CUS(j) > d) b.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb) = b.CUS(j);
                break;
            }
    }
}

// Works through the waterbodies in turn, each balance under its own switch. Volume and mass keep
// running totals across calls, so this must run once per timestep; the energy sums are rebuilt
// each time.
void balances(Model& m) {
    ModelState& s = m.state;
    auto& b = s.branch;
    auto& wb = s.wb;
    auto& g = s.seg;
    auto& c = s.cell;
    auto& r = s.run;
    const Integer nw = s.dims.NWATERBODIES;

    for (Integer jw = 1; jw <= nw; ++jw) {
        wb.VOLSR(jw) = 0.0;
        wb.VOLTR(jw) = 0.0;
    }
    for (Integer jw = 1; jw <= nw; ++jw) {
        const Integer kt = wb.KTWB(jw);
        r.KT = kt;
        const Integer first = s.wbset.WATERBODY_FIRST_BRANCH(jw), last = s.wbset.WATERBODY_LAST_BRANCH(jw);
        for (Integer jb = first; jb <= last; ++jb) {
            if (wb.VOLUME_BALANCE_ON(jw)) {
                // The spatial side grows by this step's change, whereas the temporal side below is
                // reassembled from its component volumes.
                b.VOLSBR(jb) += b.BRANCH_STEP_VOLUME_CHANGE(jb);
                b.VOLTBR(jb) = b.VOLEV(jb) + b.VOLUME_PRECIPITATION(jb) + b.VOLUME_TRIBUTARY(jb) +
                               b.VOLUME_DISTRIBUTED_TRIBUTARY(jb) + b.VOLUME_WITHDRAWAL(jb) +
                               b.VOLUME_UPSTREAM_HEAD(jb) + b.VOLUME_DOWNSTREAM_HEAD(jb) + b.VOLUME_INFLOW(jb) +
                               b.VOLUME_OUTFLOW(jb);
                wb.VOLSR(jw) += b.VOLSBR(jb);
                wb.VOLTR(jw) += b.VOLTBR(jb);
                // The test is on the absolute branch difference, in m^3. Clearing
                // VOLUME_WARNING_ALLOWED silences further warnings, for other branches too, until
                // it is set again elsewhere.
                if (std::fabs(b.VOLSBR(jb) - b.VOLTBR(jb)) > 1000.0 && r.VOLUME_WARNING_ALLOWED) {
                    std::ostream& w = m.run_files.warning;
                    w << "Computational warning at Julian day = " << format_fixed_min(r.JDAY, 3) << "\n";
                    w << "spatial change  =" << format_exponent(b.VOLSBR(jb), 15, 8) << " m^3\n";
                    w << "temporal change =" << format_exponent(b.VOLTBR(jb), 15, 8) << " m^3\n";
                    w << "volume error    =" << format_exponent(b.VOLSBR(jb) - b.VOLTBR(jb), 15, 8) << " m^3\n";
                    r.WARNING_WRITTEN = true;
                    r.VOLUME_WARNING_ALLOWED = false;
                }
            }
            // Recomputed after each branch, so the value left after the last one covers the whole
            // waterbody. VOLSR 2000 and VOLTR 2010 give 0.5 %. A zero VOLSR, as with the balance
            // off, keeps the previous percentage and avoids dividing by zero.
            if (wb.VOLSR(jw) != 0.0)
                wb.VOLUME_ERROR_PERCENT(jw) = (wb.VOLTR(jw) - wb.VOLSR(jw)) / wb.VOLSR(jw) * 100.0;
        }

        if (wb.ENERGY_BALANCE_ON(jw)) {
            wb.ESR(jw) = 0.0;
            wb.ETR(jw) = 0.0;
            for (Integer jb = first; jb <= last; ++jb) {
                // The initial energy is included because ESBR below is the total content now, not
                // a change since the start.
                b.ETBR(jb) = b.ENERGY_INITIAL(jb) + b.ENERGY_TRIBUTARY(jb) + b.ENERGY_EVAPORATION(jb) +
                             b.ENERGY_PRECIPITATION(jb) + b.ENERGY_DISTRIBUTED_TRIBUTARY(jb) +
                             b.ENERGY_WITHDRAWAL(jb) + b.ENERGY_UPSTREAM_HEAD(jb) + b.ENERGY_DOWNSTREAM_HEAD(jb) +
                             b.ENERGY_INFLOW(jb) + b.ENERGY_OUTFLOW(jb) + b.ENERGY_SURFACE(jb) +
                             b.ENERGY_SEDIMENT(jb) + b.ENERGY_ICE(jb);
                Real e = 0.0;
                for (Integer i = b.CUS(jb); i <= b.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i) {
                    // Energy is summed as temperature times cell volume, without density or heat
                    // capacity. The surface layer stands apart because it has its own area array.
                    e += c.T2(kt, i) * g.SEGMENT_LENGTH(i) * g.SURFACE_CELL_AREA(i);
                    for (Integer k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k)
                        e += c.T2(k, i) * g.SEGMENT_LENGTH(i) * c.CELL_AREA(k, i);
                }
                b.ESBR(jb) = e;
                wb.ETR(jw) += b.ETBR(jb);
                wb.ESR(jw) += b.ESBR(jb);
            }
        }

        if (wb.MASS_BALANCE_ON(jw))
            for (Integer jb = first; jb <= last; ++jb) {
                const Integer nac = s.param.NACTIVE_CONSTITUENTS;
                // Ten active constituents are taken as groups of 4, 4 and 2, starting at n = 1, 5
                // and 9. The switch is needed because the group size is a template argument, fixed
                // at compile time.
                for (Integer n = 1; n <= nac; n += MASS_SUMS_SIDE_BY_SIDE) {
                    Integer jc[MASS_SUMS_SIDE_BY_SIDE];
                    const Integer count = std::min<Integer>(MASS_SUMS_SIDE_BY_SIDE, nac - n + 1);
                    for (Integer m = 0; m < count; ++m) jc[m] = s.param.ACTIVE_CONSTITUENT_LIST(n + m);
                    switch (count) {
                        case 4: mass_sums<4>(s, jb, kt, jc); break;
                        case 3: mass_sums<3>(s, jb, kt, jc); break;
                        case 2: mass_sums<2>(s, jb, kt, jc); break;
                        default: mass_sums<1>(s, jb, kt, jc); break;
                    }
                    // Left at the position of the last constituent summed in the active list, not
                    // its constituent number; after the final group it equals nac.
                    r.ICONSTITUENT = n + count - 1;
                }
            }
    }
}

}  // namespace hs::step

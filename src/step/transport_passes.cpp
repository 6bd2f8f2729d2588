// The transport of temperature and of every active constituent through each
// branch, with the constituents' kinetics and boundary sources.

#include <algorithm>
#include <cmath>

#include "driver/model.hpp"
#include "step/kinetics_calls.hpp"
#include "step/step_common.hpp"
#include "step/step_internal.hpp"

namespace hs::step {

// Each term is a flow times a concentration, added to the boundary source plane of one constituent
// after another, so the planes must hold nothing left from the step before. set_branch must have
// run for this branch, since the waterbody, surface layer and active range come from the run's
// current indices. What enters a cell is added and what leaves it is subtracted.
void branch_constituent_sources(Model& m) {
    ModelState& s = m.state;
    auto& r = s.run;
    auto& g = s.seg;
    auto& c = s.cell;
    auto& b = s.branch;
    auto& rel = s.rel;
    auto& q = s.conc;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, kt = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const Real dlt = r.DLT;

    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
        r.ICONSTITUENT = jc;
        auto S = q.CONSTITUENT_BOUNDARY_SOURCE_SINK.plane(jc);
        auto old_level = q.CONCENTRATION_OLD.plane(jc);
        const auto& cnew = q.CONCENTRATION_NEW;

        if (r.TRIBUTARIES_PRESENT)
            for (Integer jt = 1; jt <= r.NTRIBUTARIES_THIS_STEP; ++jt) {
                if (rel.TRIBUTARY_BRANCH(jt) != jb) continue;
                // A tributary whose segment lies above the active range enters the first active
                // segment instead: with CUS 5 and ITR 3 it goes to 5.
                const Integer i = std::max(b.CUS(jb), rel.ITR(jt));
                // A positive inflow brings the tributary's concentration, a negative one takes the
                // cell's: with a layer fraction of 0.25, a flow of 2 at concentration 8 adds 4,
                // and -2 from a cell holding 6 removes 3.
                const Real qtr = rel.QTR(jt);
                for (Integer k = rel.TRIBUTARY_TOP_LAYER(jt); k <= rel.TRIBUTARY_BOTTOM_LAYER(jt); ++k)
                    S(k, i) += qtr * rel.TRIBUTARY_LAYER_FRACTION(k, jt) * (qtr < 0.0 ? cnew(k, i, jc) : rel.CTR(jc, jt));
            }
        if (b.DISTRIBUTED_TRIBUTARY_ON(jb))
            for (Integer i = iu; i <= id; ++i) {
                const Real qd = g.DISTRIBUTED_TRIBUTARY_INFLOW(i);
                S(kt, i) += qd * (qd < 0.0 ? cnew(kt, i, jc) : b.CDT(jc, jb));
            }
        if (r.WITHDRAWALS_PRESENT)
            for (Integer jd = 1; jd <= r.NWITHDRAWALS_THIS_STEP; ++jd) {
                if (rel.QWD(jd) == 0.0 || rel.WITHDRAWAL_BRANCH(jd) != jb) continue;
                const Integer i = std::max(b.CUS(jb), rel.IWD(jd));
                // Withdrawn water carries the start-of-step concentration, not the new level that
                // a negative tributary uses.
                for (Integer k = rel.WITHDRAWAL_ZONE_TOP_LAYER(jd); k <= rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(jd); ++k)
                    S(k, i) -= old_level(k, i) * rel.QSW(k, jd);
            }
        if (s.wb.PRECIPITATION_ON(jw))
            for (Integer i = iu; i <= id; ++i) S(kt, i) += g.PR(i) * b.PRECIPITATION_CONCENTRATION(jc, jb);
        if (b.UPSTREAM_FLOW_BOUNDARY(jb))
            for (Integer k = kt; k <= g.BOTTOM_LAYER(iu); ++k) {
                if (!b.UPSTREAM_LINKED_HEADS(jb)) {
                    S(k, iu) += b.INFLOW_LAYER_FRACTION(k, jb) * b.QIN(jb) * b.CIN(jc, jb);
                } else {
                    // With linked heads the inflow follows from the velocity at iu - 1, with the
                    // surface layer's area taken from BHRKT1. The concentration comes from the
                    // side the water leaves: iu - 1 when u is zero or positive, iu when it is
                    // negative.
                    const Real u = c.U(k, iu - 1);
                    const Real a = k == kt ? g.BHRKT1(iu - 1) : c.BHR(k, iu - 1);
                    S(k, iu) += u * a * (u >= 0.0 ? old_level(k, iu - 1) : old_level(k, iu));
                }
            }
        if (b.DOWNSTREAM_FLOW_BOUNDARY(jb))
            for (Integer k = kt; k <= g.BOTTOM_LAYER(id); ++k) S(k, id) -= old_level(k, id) * b.QOUT(k, jb);

        if (b.UPSTREAM_HEAD_BOUNDARY(jb)) {
            for (Integer k = kt; k <= g.BOTTOM_LAYER(iu); ++k) {
                const Real qh = b.UPSTREAM_HEAD_LAYER_FLOW(k, jb);
                b.UPSTREAM_HEAD_CONSTITUENT_FLUX(k, jc, jb) = qh * (qh >= 0.0 ? old_level(k, iu - 1) : old_level(k, iu));
                S(k, iu) += b.UPSTREAM_HEAD_CONSTITUENT_FLUX(k, jc, jb);
            }
            if (b.UPSTREAM_INTERNAL_HEAD(jb)) {
                const Integer jj = b.UPSTREAM_HEAD_BRANCH(jb);
                // Two branches are end to end when each one's head segment is the other's end
                // segment. Only a junction of another kind, such as one into the side of jj, gets
                // the opposite source in the joined segment here.
                const bool end_to_end = b.UPSTREAM_HEAD_SEGMENT(jb) == b.BRANCH_DOWNSTREAM_SEGMENT(jj) &&
                                        b.DOWNSTREAM_HEAD_SEGMENT(jj) == b.BRANCH_UPSTREAM_SEGMENT(jb);
                if (!end_to_end) {
                    if (branch_in_waterbody(s, jj, jw)) {
                        const Integer joined = b.UPSTREAM_HEAD_SEGMENT(jb);
                        // What this branch gains the joined segment loses, hence the minus sign.
                        // Dividing by dlt turns the transfer into a rate: 600 over a dlt of 60
                        // takes off 10.
                        for (Integer k = kt; k <= g.BOTTOM_LAYER(iu - 1); ++k)
                            S(k, joined) -= b.UPSTREAM_HEAD_CONSTITUENT_TRANSFER(k, jc, jb) / dlt;
                    } else {
                        m.links.UPSTREAM_HEAD_SOURCES(s, &b.UPSTREAM_HEAD_CONSTITUENT_TRANSFER(1, jc, jb), S);
                    }
                }
            }
        }
        if (b.DOWNSTREAM_HEAD_BOUNDARY(jb)) {
            for (Integer k = kt; k <= g.BOTTOM_LAYER(id); ++k) {
                // Positive flow leaves through the lower end, so the signs are the reverse of the
                // upstream ones: subtracting a negative flux, drawn from id + 1, adds to the cell.
                const Real qh = b.DOWNSTREAM_HEAD_LAYER_FLOW(k, jb);
                b.DOWNSTREAM_HEAD_CONSTITUENT_FLUX(k, jc, jb) = qh * (qh >= 0.0 ? old_level(k, id) : old_level(k, id + 1));
                S(k, id) -= b.DOWNSTREAM_HEAD_CONSTITUENT_FLUX(k, jc, jb);
            }
            if (b.DOWNSTREAM_INTERNAL_HEAD(jb)) {
                const Integer jj = b.DOWNSTREAM_HEAD_BRANCH(jb);
                const bool end_to_end = b.DOWNSTREAM_HEAD_SEGMENT(jb) == b.BRANCH_UPSTREAM_SEGMENT(jj) &&
                                        b.UPSTREAM_HEAD_SEGMENT(jj) == b.BRANCH_DOWNSTREAM_SEGMENT(jb);
                if (!end_to_end) {
                    if (branch_in_waterbody(s, jj, jw)) {
                        // The source goes to the current head segment, not to the
                        // DOWNSTREAM_HEAD_SEGMENT tested above, and is added because this branch's
                        // outflow is a gain there.
                        const Integer joined = b.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb);
                        for (Integer k = kt; k <= g.BOTTOM_LAYER(id + 1); ++k)
                            S(k, joined) += b.DOWNSTREAM_HEAD_CONSTITUENT_TRANSFER(k, jc, jb) / dlt;
                    } else {
                        m.links.DOWNSTREAM_HEAD_SOURCES(s, &b.DOWNSTREAM_HEAD_CONSTITUENT_TRANSFER(1, jc, jb), S);
                    }
                }
            }
        }
    }
}

}  // namespace hs::step

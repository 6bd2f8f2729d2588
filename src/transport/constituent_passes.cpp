// The passes of every active constituent of a branch together.
//
// A constituent pass that follows the temperature pass of its step only
// applies what that pass left (the faces' stencils and QUICKEST weights, the
// Courant numbers, the eliminated implicit systems) to its own field: the
// decode of a stencil, the weights and the limiter coefficients are the same
// for every slot.  So the slots go through the branch column by column
// together, each field with its own arithmetic in the order of its own pass:
//
//   per column I:  fluxes through the right face of I (every slot);
//                  fluxes through the bottom faces of I (every slot);
//                  explicit update of I (every slot);
//                  implicit solution of I (every slot).
//
// A column's explicit update needs the fluxes through its left face, which
// the column before it computed; the fluxes read only the old levels, which
// no slot writes.  The last slot's fluxes go to the shared flux arrays as
// its own pass would leave them, the others' to two rotating face columns
// and a vertical column per slot.
#include <algorithm>
#include <cstring>

#include "transport/columns.hpp"
#include "transport/explicit_column.hpp"
#include "transport/transport.hpp"

namespace hs {

using transport::Column;
using transport::column;

namespace {

inline bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void Transport::ACTIVE_CONSTITUENT_PASSES(ModelState& s) {
    require_allocated("ACTIVE_CONSTITUENT_PASSES");
    const int n = s.param.NACTIVE_CONSTITUENTS;
    if (n == 0) return;
    if (!slots_together(s)) {
        for (int m = 1; m <= n; ++m) {
            const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(m);
            s.run.ICONSTITUENT = jc;
            CONSTITUENT_PASS(s, jc);
        }
        return;
    }
    slots_pass(s);
    const Integer last = s.param.ACTIVE_CONSTITUENT_LIST(n);
    s.run.ICONSTITUENT = last;
    bind_constituent_old(s, last);
    bind_constituent_new(s, last);
}

// The slots go together when each of their own passes would reuse all the
// temperature pass left: the stencils and weights of the faces and
// interfaces, and the eliminated system of every column it solves (none
// with a vanishing pivot, whose stop the passes one by one make in their
// own order).  Every slot's pass would find the same: a constituent pass
// that reuses the weights changes none of what decides the reuse.
bool Transport::slots_together(const ModelState& s) const {
    const RunScalars& run = s.run;
    const int jw = run.IWATERBODY, kt = run.KT, iu = run.IUPSTREAM_SEGMENT, id = run.IDOWNSTREAM_SEGMENT;
    if (s.wb.UPWIND_TRANSPORT(jw)) return false;
    if (!record_matches(horizontal_record_[static_cast<std::size_t>(iu)], s)) return false;
    const PassRecord& v = vertical_record_[static_cast<std::size_t>(iu)];
    if (!record_matches(v, s)) return false;
    if (v.read_centre_distance && !same_bits(v.centre_distance_below_surface, w_.VERTICAL_CENTRE_DISTANCE(kt + 1, jw)))
        return false;
    for (int i = iu; i <= id; ++i) {
        const int kb_i = s.seg.BOTTOM_LAYER(i);
        if (s.seg.SINGLE_LAYER_SEGMENT(i) || kb_i <= kt) continue;
        if (eliminated_top_(i) != kt || eliminated_bottom_(i) != kb_i || failed_pivot_(i) != 0) return false;
    }
    return true;
}

void Transport::slots_pass(ModelState& s) {
    RunScalars& run = s.run;
    const int jw = run.IWATERBODY, kt = run.KT, iu = run.IUPSTREAM_SEGMENT, id = run.IDOWNSTREAM_SEGMENT;
    const int nl = s.dims.NLAYERS;
    const Real dlt = run.DLT;
    const bool kinetics = run.CONSTITUENT_COMPUTATION_ON;
    const Real explicit_share = 1.0 - s.wbset.VERTICAL_IMPLICIT_WEIGHT(jw);

    // The slots' fields and the private flux columns.
    SlotPass& p = slots_;
    const int n = s.param.NACTIVE_CONSTITUENTS;
    const std::size_t un = static_cast<std::size_t>(n);
    p.count = n;
    p.slot.resize(un);
    p.old_level.resize(un);
    p.new_level.resize(un);
    p.sources.resize(un);
    p.kinetic.resize(un);
    for (int m = 0; m < n; ++m) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(m + 1);
        const std::size_t um = static_cast<std::size_t>(m);
        p.slot[um] = jc;
        p.old_level[um] = s.conc.CONCENTRATION_OLD.plane(jc);
        p.new_level[um] = s.conc.CONCENTRATION_NEW.plane(jc);
        p.sources[um] = s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK.plane(jc);
        p.kinetic[um] = s.conc.CONSTITUENT_KINETIC_SOURCE_SINK.plane(jc);
    }
    p.face_flux.resize(2 * un * static_cast<std::size_t>(nl));
    p.vertical_flux.resize(un * static_cast<std::size_t>(nl));
    p.field.resize(4 * un);
    p.face.resize(un);
    p.face_upstream.resize(un);
    p.vertical.resize(un);
    p.solution.resize(un);

    auto& F = s.cell.HORIZONTAL_TRANSPORT_FLUX;
    auto& V = w_.VERTICAL_TRANSPORT_FLUX;
    // The flux column of slot m through the right face of `face`: the shared
    // array for the last slot and for the faces no pass of the branch
    // computes (the ends of the branch), else the slot's own.
    const auto face_column = [&](int m, int face) {
        if (m == n - 1 || face < iu || face >= id) return column(F, face);
        const std::size_t at = ((static_cast<std::size_t>(face & 1) * un) + static_cast<std::size_t>(m)) *
                               static_cast<std::size_t>(nl);
        return Column<Real>(&p.face_flux[at], nl, "slot face flux");
    };
    if (s.wb.ULTIMATE_TRANSPORT(jw)) vertical_limiter_ratios(s);

    const auto& kb = s.seg.BOTTOM_LAYER;
    int last_surface_1 = 0, last_surface_2 = 0, last_below_1 = 0;
    for (int m = 0; m < n; ++m) p.face[static_cast<std::size_t>(m)] = face_column(m, iu - 1);
    for (run.ISEGMENT = iu; run.ISEGMENT <= id; ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        const int kb_i = kb(i);
        for (int m = 0; m < n; ++m) {
            const std::size_t um = static_cast<std::size_t>(m);
            p.face_upstream[um] = p.face[um];
            p.face[um] = face_column(m, i);
            p.vertical[um] = m == n - 1 ? column(V, i)
                                        : Column<Real>(&p.vertical_flux[um * static_cast<std::size_t>(nl)], nl,
                                                       "slot vertical flux");
        }
        if (i <= id - 1) horizontal_face_of_slots(s, i, p.face.data());

        // The surface rows the interfaces of this column use.
        if (kb_i - 1 >= kt) {
            const Column<const Real> W = column(s.cell.VERTICAL_VELOCITY, i);
            if (W[kt] >= 0.0)
                last_surface_1 = i;
            else
                last_surface_2 = i;
            if (kt + 1 <= kb_i - 1 && W[kt + 1] >= 0.0) last_below_1 = i;
        }
        vertical_column_of_slots(s, i, p.vertical.data());

        const transport::ExplicitColumn g{kt,
                                          kb_i,
                                          dlt,
                                          s.seg.SEGMENT_LENGTH(i),
                                          explicit_share,
                                          s.seg.SURFACE_CELL_AREA_OLD(i),
                                          s.seg.SURFACE_CELL_AREA(i),
                                          s.seg.BHRKT1(i),
                                          s.seg.BHRKT1(i - 1),
                                          column(s.cell.CELL_AREA, i),
                                          column(s.cell.CELL_WIDTH_BOTTOM_FACE, i),
                                          column(s.cell.BHR, i),
                                          column(s.cell.BHR, i - 1)};
        for (int m = 0; m < n; ++m) {
            const std::size_t um = static_cast<std::size_t>(m);
            const Column<Real> Ni = column(p.new_level[um], i);
            transport::explicit_column(g, column(p.old_level[um], i), p.face[um], p.face_upstream[um],
                                       p.vertical[um], column(p.sources[um], i), Ni);
            if (kinetics) {
                const Column<const Real> Ri = column(p.kinetic[um], i);
                for (int k = kt; k <= kb_i; ++k) Ni[k] += dlt * Ri[k];
            }
        }
        solve_column_of_slots(s, i);
    }
    keep_surface_rows(s, last_surface_1, last_surface_2, last_below_1);
}

}  // namespace hs

/*
 * Joins the end of a branch to a segment of another branch when the layers on the two sides do not
 * line up. Each link builds two layer columns, moves them by half a segment's slope drop where an
 * end face is meant, and lets `walk` share the source layers over the target layers by overlap.
 * The head flow routines store these shares per branch and the source routines replay them, so
 * flows must run before sources, and WATERBODY before everything else. The profile and velocity
 * routines fill the boundary cells just beyond a branch's ends, and the momentum routines add a
 * joining branch's push to the current segment. The two face arrays are scratch space that every
 * link refills, and the current branch and segments come from s.run.
 */
#include "structures/waterbody_links.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/errors.hpp"

namespace hs {

namespace {

constexpr Real INF = std::numeric_limits<Real>::infinity();

// The branch whose active segments hold segment js, else the branch that
// set-up recorded for the link (its geometry stands even while the segment
// is inactive), else 0.
Integer joined_branch(const ModelState& s, Integer js, Integer recorded) {
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb)
        if (s.branch.CUS(jb) <= js && js <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb)) return jb;
    // For a branch of segments 2 to 10 whose first active segment is 5, js = 3 fails the search
    // above but is accepted here, because the test uses the full range of the recorded branch.
    if (recorded >= 1 && recorded <= s.dims.NBRANCHES && s.branch.BRANCH_UPSTREAM_SEGMENT(recorded) <= js &&
        js <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(recorded))
        return recorded;
    return 0;
}

// Relies on each waterbody owning an unbroken range of branch numbers. A branch found in no range
// gives 0, and the callers then leave their link undone.
Integer waterbody_of(const ModelState& s, Integer jb) {
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        if (s.wbset.WATERBODY_FIRST_BRANCH(jw) <= jb && jb <= s.wbset.WATERBODY_LAST_BRANCH(jw)) return jw;
    return 0;
}

// Bottom layer of a linked segment; its face column reaches one layer below.
Integer linked_bottom(const ModelState& s, Integer i) {
    // With 30 layers the result is at most 29, so face(bottom + 1) is face(30), the last one
    // allocated. std::clamp needs its bounds in order, so NLAYERS must be at least 2.
    return std::clamp<Integer>(s.seg.BOTTOM_LAYER(i), 1, s.dims.NLAYERS - 1);
}

// Half the slope drop of segment i along branch jb.
Real half_drop(const ModelState& s, Integer i, Integer jb) {
    // Carries elevations from the middle of a segment to its end: added for the upstream face,
    // subtracted for the downstream one. A sine of 0.001 over 1000 m gives 0.5 m.
    return s.branch.BRANCH_SLOPE_SINE(jb) * s.seg.SEGMENT_LENGTH(i) * 0.5;
}

// A layer column: layers top..bottom, faces face(top..bottom + 1), the
// surface layer's top at `surface`.
struct Column {
    Integer top = 0, bottom = 0;
    // Not owned, and read anew at each call, so the array must stay unchanged while the column is
    // in use. Two columns in one walk therefore need two different arrays.
    const Array1<Real>* face = nullptr;
    Real layer_top(Integer k, Real surface) const { return k == top ? surface : (*face)(k); }
    Real layer_bottom(Integer k) const { return (*face)(k + 1); }
};

// Fills face(top..bottom+1) with the layer tops of segment i moved by `shift`.
void fill_faces(const ModelState& s, Array1<Real>& face, Integer i, Integer top, Integer bottom, Real shift) {
    // The loop goes one past the bottom layer because layer_bottom(bottom) reads that face.
    for (Integer k = top; k <= bottom + 1; ++k) face(k) = s.cell.LAYER_TOP_ELEVATION(k, i) + shift;
}

// The overlap walk: f(target k, source m, fraction of source layer m that
// lies in target layer k) for every overlapping pair.  The target surface
// layer reaches up without bound; with `extend` the target bottom layer
// reaches down without bound too, so every source layer is handed out whole.
// A source layer without thickness goes whole to the target layer at its
// level.
template <class F>
void walk(const Column& src, const Column& tgt, Real surface, bool extend, F&& f) {
    for (Integer m = src.top; m <= src.bottom; ++m) {
        const Real top_m = src.layer_top(m, surface);
        const Real bot_m = src.layer_bottom(m);
        const Real extent = top_m - bot_m;
        // Negated so that a NaN extent also ends up here instead of in the division by extent.
        if (!(extent > 0.0)) {
            if (!extend) continue;
            // The search stops at the bottom layer even if that layer lies above bot_m, so the
            // source layer always finds a home.
            Integer k = tgt.top;
            while (k < tgt.bottom && tgt.layer_bottom(k) > bot_m) ++k;
            f(k, m, 1.0);
            continue;
        }
        for (Integer k = tgt.top; k <= tgt.bottom; ++k) {
            const Real top_k = k == tgt.top ? INF : tgt.layer_top(k, surface);
            const Real bot_k = extend && k == tgt.bottom ? -INF : tgt.layer_bottom(k);
            if (bot_k >= top_m) continue;
            // Elevations fall as k rises, so once a target layer starts at or below the source
            // layer's bottom, none after it can overlap.
            if (top_k <= bot_m) break;
            // A source layer from 10 m to 8 m over target layers that meet at 9.5 m is split into
            // 0.5 / 2 = 0.25 for the upper one and 1.5 / 2 = 0.75 for the lower one.
            const Real overlap = std::min(top_k, top_m) - std::max(bot_k, bot_m);
            if (overlap > 0.0) f(k, m, overlap / extent);
        }
    }
}

}  // namespace

void WaterbodyLinks::WATERBODY(ModelState& s) {
    const Dimensions& d = s.dims;
    UPSTREAM_SIDE_FACE_ELEVATION.allocate("UPSTREAM_SIDE_FACE_ELEVATION", d.NLAYERS);
    DOWNSTREAM_SIDE_FACE_ELEVATION.allocate("DOWNSTREAM_SIDE_FACE_ELEVATION", d.NLAYERS);
    HEAD_CONCENTRATION_SUM.allocate("HEAD_CONCENTRATION_SUM", d.NCONSTITUENTS);
    UPSTREAM_HEAD_REMAPPED_FLOW.allocate("UPSTREAM_HEAD_REMAPPED_FLOW", d.NLAYERS, d.NSEGMENTS);
    DOWNSTREAM_HEAD_REMAPPED_FLOW.allocate("DOWNSTREAM_HEAD_REMAPPED_FLOW", d.NLAYERS, d.NSEGMENTS);
    // One list more than there are branches, since branch numbers start at 1 and index the vector
    // directly; list 0 stays empty.
    upstream_shares_.assign(static_cast<std::size_t>(std::max(d.NBRANCHES, 0)) + 1, {});
    downstream_shares_.assign(static_cast<std::size_t>(std::max(d.NBRANCHES, 0)) + 1, {});
}

// ---------------------------------------------------------------------------
// Head flows and their sources

void WaterbodyLinks::UPSTREAM_HEAD_FLOWS(ModelState& s) {
    RunScalars& r = s.run;
    const Integer jb = r.IBRANCH, iu = r.IUPSTREAM_SEGMENT;
    const Integer js = s.branch.UPSTREAM_HEAD_SEGMENT(jb);
    std::vector<Share>& shares = upstream_shares_[jb];
    // Cleared before the early return below, so that a link without a joined branch leaves no old
    // shares for UPSTREAM_HEAD_SOURCES to replay.
    shares.clear();
    r.IBRANCH_JOINED = joined_branch(s, js, s.branch.UPSTREAM_HEAD_BRANCH(jb));
    const Integer jw = waterbody_of(s, r.IBRANCH_JOINED);
    if (r.IBRANCH_JOINED == 0 || jw == 0) return;

    // Source: the branch's upstream face; target: the joined segment's layers.
    const Real h = half_drop(s, iu, jb);
    // The face arrays are named after the side of the joint. At its upstream head the branch lies
    // downstream of the joint, so its faces go into DOWNSTREAM_SIDE_FACE_ELEVATION.
    Column src{r.KT, linked_bottom(s, iu), &DOWNSTREAM_SIDE_FACE_ELEVATION};
    fill_faces(s, DOWNSTREAM_SIDE_FACE_ELEVATION, iu, src.top, src.bottom, h);
    Column tgt{s.wb.KTWB(jw), linked_bottom(s, js), &UPSTREAM_SIDE_FACE_ELEVATION};
    // The joined segment is taken without a slope shift here, unlike in UPSTREAM_HEAD_PROFILES,
    // which moves it to its downstream face.
    fill_faces(s, UPSTREAM_SIDE_FACE_ELEVATION, js, tgt.top, tgt.bottom, 0.0);
    const Real surface =
        s.cell.LAYER_TOP_ELEVATION(r.KT, iu) - s.seg.Z(iu) * s.branch.BRANCH_SLOPE_COSINE(jb) + h;

    // Several branches may join the same segment and share this column. Clearing it leaves this
    // link's flow alone in it, so the subtraction below does not take an earlier link's water
    // twice.
    for (Integer k = 1; k <= s.dims.NLAYERS; ++k) UPSTREAM_HEAD_REMAPPED_FLOW(k, js) = 0.0;
    walk(src, tgt, surface, true, [&](Integer k, Integer m, Real fraction) {
        // Volume of the step turned into a flow: a quarter of 1200 m^3 over a DLT of 60 s is 5
        // m^3/s.
        const Real q = fraction * s.branch.UPSTREAM_HEAD_LAYER_VOLUME(m, jb) / r.DLT;
        // Both the fraction and the flow are kept, because one source routine weights a field with
        // the flow and the other splits a ready transfer by the fraction.
        shares.push_back({k, m, fraction, q});
        UPSTREAM_HEAD_REMAPPED_FLOW(k, js) += q;
    });
    // A positive flow enters the branch, so the joined segment loses it.
    for (Integer k = tgt.top; k <= tgt.bottom; ++k) s.cell.SOURCE_SINK_FLOW(k, js) -= UPSTREAM_HEAD_REMAPPED_FLOW(k, js);
}

// Mirrors UPSTREAM_HEAD_FLOWS at the other end: the branch's faces drop by half its slope fall
// instead of rising, the scratch arrays trade places, and a positive flow leaves the branch, so
// the joined segment gains it.
void WaterbodyLinks::DOWNSTREAM_HEAD_FLOWS(ModelState& s) {
    RunScalars& r = s.run;
    const Integer jb = r.IBRANCH, id = r.IDOWNSTREAM_SEGMENT;
    const Integer js = s.branch.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb);
    std::vector<Share>& shares = downstream_shares_[jb];
    shares.clear();
    r.IBRANCH_JOINED = joined_branch(s, js, s.branch.DOWNSTREAM_HEAD_BRANCH(jb));
    const Integer jw = waterbody_of(s, r.IBRANCH_JOINED);
    if (r.IBRANCH_JOINED == 0 || jw == 0) return;

    const Real h = half_drop(s, id, jb);
    Column src{r.KT, linked_bottom(s, id), &UPSTREAM_SIDE_FACE_ELEVATION};
    fill_faces(s, UPSTREAM_SIDE_FACE_ELEVATION, id, src.top, src.bottom, -h);
    Column tgt{s.wb.KTWB(jw), linked_bottom(s, js), &DOWNSTREAM_SIDE_FACE_ELEVATION};
    fill_faces(s, DOWNSTREAM_SIDE_FACE_ELEVATION, js, tgt.top, tgt.bottom, 0.0);
    const Real surface =
        s.cell.LAYER_TOP_ELEVATION(r.KT, id) - s.seg.Z(id) * s.branch.BRANCH_SLOPE_COSINE(jb) - h;

    for (Integer k = 1; k <= s.dims.NLAYERS; ++k) DOWNSTREAM_HEAD_REMAPPED_FLOW(k, js) = 0.0;
    walk(src, tgt, surface, true, [&](Integer k, Integer m, Real fraction) {
        const Real q = fraction * s.branch.DOWNSTREAM_HEAD_LAYER_VOLUME(m, jb) / r.DLT;
        shares.push_back({k, m, fraction, q});
        DOWNSTREAM_HEAD_REMAPPED_FLOW(k, js) += q;
    });
    for (Integer k = tgt.top; k <= tgt.bottom; ++k) s.cell.SOURCE_SINK_FLOW(k, js) += DOWNSTREAM_HEAD_REMAPPED_FLOW(k, js);
}

// Uses the shares of the last UPSTREAM_HEAD_FLOWS call for this branch. The field is read at the
// branch's layer, sh.source, and the result lands in the joined segment's layer, sh.target, which
// may be a different number. An empty share list leaves `sources` untouched.
void WaterbodyLinks::UPSTREAM_HEAD_SOURCES(ModelState& s, const ArrayBase<Real, 2>& field,
                                           ArrayBase<Real, 2>& sources) {
    const RunScalars& r = s.run;
    const Integer jb = r.IBRANCH, iu = r.IUPSTREAM_SEGMENT;
    const Integer js = s.branch.UPSTREAM_HEAD_SEGMENT(jb);
    // Water that enters the branch (positive) leaves the joined segment with
    // the values of the branch's boundary cell, which hold the joined
    // segment's remapped profile; water that leaves the branch carries the
    // values of its first active segment.
    for (const Share& sh : upstream_shares_[jb]) {
        const Integer cell = sh.flow >= 0.0 ? iu - 1 : iu;
        sources(sh.target, js) -= sh.flow * field(sh.source, cell);
    }
}

void WaterbodyLinks::DOWNSTREAM_HEAD_SOURCES(ModelState& s, const ArrayBase<Real, 2>& field,
                                             ArrayBase<Real, 2>& sources) {
    const RunScalars& r = s.run;
    const Integer jb = r.IBRANCH, id = r.IDOWNSTREAM_SEGMENT;
    const Integer js = s.branch.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb);
    for (const Share& sh : downstream_shares_[jb]) {
        // Water leaving the branch carries the values of its last segment; water coming back
        // carries those of the boundary cell id + 1.
        const Integer cell = sh.flow >= 0.0 ? id : id + 1;
        sources(sh.target, js) += sh.flow * field(sh.source, cell);
    }
}

// For a transfer already worked out per branch layer over the whole step: it is split by fraction
// and divided by DLT to give a rate. The pointer counts from 0 and the layers from 1, so layer 5
// reads transfer[4].
void WaterbodyLinks::UPSTREAM_HEAD_SOURCES(ModelState& s, const Real* transfer, ArrayBase<Real, 2>& sources) {
    const Integer jb = s.run.IBRANCH;
    const Integer js = s.branch.UPSTREAM_HEAD_SEGMENT(jb);
    for (const Share& sh : upstream_shares_[jb])
        sources(sh.target, js) -= sh.fraction * transfer[sh.source - 1] / s.run.DLT;
}

// Same split at the downstream end, where a positive transfer is a gain for the joined segment.
void WaterbodyLinks::DOWNSTREAM_HEAD_SOURCES(ModelState& s, const Real* transfer, ArrayBase<Real, 2>& sources) {
    const Integer jb = s.run.IBRANCH;
    const Integer js = s.branch.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb);
    for (const Share& sh : downstream_shares_[jb])
        sources(sh.target, js) += sh.fraction * transfer[sh.source - 1] / s.run.DLT;
}

// ---------------------------------------------------------------------------
// Boundary columns: profiles and the upstream boundary-face velocity

namespace {

// Writes one boundary cell (k, g) from the area-weighted values of the joined
// segment's cells that overlap it.
struct ProfileTarget {
    ModelState& s;
    Array1<Real>& sums;
    Integer js, g;
    // Plain copy of joined cell m, used where no overlap gives a mean. Only active constituents
    // are copied, from CONCENTRATION_OLD.
    void write_copy(Integer k, Integer m) {
        s.cell.T2(k, g) = s.cell.T2(m, js);
        s.cell.TEMPERATURE(k, g) = s.cell.TEMPERATURE(m, js);
        for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
            const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
            set_concentration(k, c, s.conc.CONCENTRATION_OLD(m, js, c));
        }
    }
    void set_concentration(Integer k, Integer c, Real v) {
        // All three concentration arrays get one value, so the boundary cell reads the same
        // whichever of them a later step uses.
        s.conc.CONCENTRATION_OLD(k, g, c) = v;
        s.conc.CONCENTRATION_NEW(k, g, c) = v;
        s.conc.CONCENTRATION(k, g, c) = v;
    }
};

void head_profiles(ModelState& s, Array1<Real>& sums, const Column& src, const Column& tgt, Real surface, Integer js,
                   Integer g) {
    ProfileTarget out{s, sums, js, g};
    const Integer nlayers = s.dims.NLAYERS;
    // Per target layer: weight, T2 and TEMPERATURE sums; constituent sums in
    // `sums` are kept per layer in a small buffer.
    std::vector<Real> weight(static_cast<std::size_t>(nlayers) + 2, 0.0), t2(weight), t1(weight);
    const Integer nc = s.dims.NCONSTITUENTS;
    std::vector<Real> csum(static_cast<std::size_t>(nlayers + 2) * static_cast<std::size_t>(std::max(nc, 1)), 0.0);
    // One row of nc values per layer, with constituents counted from 1: for nc = 10, layer 3 and
    // constituent 2 fall on index 31.
    auto cidx = [nc](Integer k, Integer c) { return static_cast<std::size_t>(k) * nc + static_cast<std::size_t>(c - 1); };
    // `extend` is false because a mean does not have to use up every source layer; stretching the
    // target's bottom layer would mix deeper water into it.
    walk(src, tgt, surface, false, [&](Integer k, Integer m, Real fraction) {
        // fraction times extent gives back the overlap height, and the cell width makes it an
        // area: 0.25 of a 2 m layer, 100 m wide, weighs 50 m^2.
        const Real extent = src.layer_top(m, surface) - src.layer_bottom(m);
        const Real w = fraction * extent * s.cell.CELL_WIDTH(m, js);
        weight[k] += w;
        t2[k] += w * s.cell.T2(m, js);
        t1[k] += w * s.cell.TEMPERATURE(m, js);
        for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
            const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
            csum[cidx(k, c)] += w * s.conc.CONCENTRATION_OLD(m, js, c);
        }
    });
    for (Integer k = tgt.top; k <= tgt.bottom; ++k) {
        if (weight[k] > 0.0) {
            s.cell.T2(k, g) = t2[k] / weight[k];
            s.cell.TEMPERATURE(k, g) = t1[k] / weight[k];
            for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
                const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
                sums(c) = csum[cidx(k, c)];
                out.set_concentration(k, c, sums(c) / weight[k]);
            }
        } else {
            // No water of the joined segment at this level: the nearest cell's
            // values (the bottom cell below the joined column, the surface
            // cell above it).
            const Real mid = 0.5 * ((k == tgt.top ? surface : tgt.layer_top(k, surface)) + tgt.layer_bottom(k));
            // One comparison picks the side. If the joined surface layer ends at 98 m, a target
            // layer centred at 99 m copies the surface cell and one centred at 80 m copies the
            // bottom cell.
            out.write_copy(k, mid >= src.layer_bottom(src.top) ? src.top : src.bottom);
        }
    }
}

}  // namespace

void WaterbodyLinks::UPSTREAM_HEAD_PROFILES(ModelState& s) {
    RunScalars& r = s.run;
    const Integer jb = r.IBRANCH, iu = r.IUPSTREAM_SEGMENT;
    const Integer js = s.branch.UPSTREAM_HEAD_SEGMENT(jb);
    r.IBRANCH_JOINED = joined_branch(s, js, s.branch.UPSTREAM_HEAD_BRANCH(jb));
    const Integer jw = waterbody_of(s, r.IBRANCH_JOINED);
    if (r.IBRANCH_JOINED == 0 || jw == 0) return;
    Column src{s.wb.KTWB(jw), linked_bottom(s, js), &UPSTREAM_SIDE_FACE_ELEVATION};
    // Both columns are moved to the face they share: the joined segment's downstream end, with its
    // own branch's slope, and the upstream end of iu.
    fill_faces(s, UPSTREAM_SIDE_FACE_ELEVATION, js, src.top, src.bottom, -half_drop(s, js, r.IBRANCH_JOINED));
    Column tgt{r.KT, linked_bottom(s, iu), &DOWNSTREAM_SIDE_FACE_ELEVATION};
    fill_faces(s, DOWNSTREAM_SIDE_FACE_ELEVATION, iu, tgt.top, tgt.bottom, half_drop(s, iu, jb));
    // The face array already contains the slope shift, so it is not applied again here.
    const Real surface = UPSTREAM_SIDE_FACE_ELEVATION(src.top) - s.seg.Z(js) * s.branch.BRANCH_SLOPE_COSINE(r.IBRANCH_JOINED);
    HEAD_CONCENTRATION_SUM.fill(0.0);
    // Cell iu - 1 is the one UPSTREAM_HEAD_SOURCES reads when water enters the branch.
    head_profiles(s, HEAD_CONCENTRATION_SUM, src, tgt, surface, js, iu - 1);
}

void WaterbodyLinks::DOWNSTREAM_HEAD_PROFILES(ModelState& s) {
    RunScalars& r = s.run;
    const Integer jb = r.IBRANCH, id = r.IDOWNSTREAM_SEGMENT;
    const Integer js = s.branch.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb);
    r.IBRANCH_JOINED = joined_branch(s, js, s.branch.DOWNSTREAM_HEAD_BRANCH(jb));
    const Integer jw = waterbody_of(s, r.IBRANCH_JOINED);
    if (r.IBRANCH_JOINED == 0 || jw == 0) return;
    const Real h = half_drop(s, id, jb);
    Column tgt{r.KT, linked_bottom(s, id), &UPSTREAM_SIDE_FACE_ELEVATION};
    fill_faces(s, UPSTREAM_SIDE_FACE_ELEVATION, id, tgt.top, tgt.bottom, -h);
    Column src{s.wb.KTWB(jw), linked_bottom(s, js), &DOWNSTREAM_SIDE_FACE_ELEVATION};
    // The joined segment meets the branch with its upstream face, so its half drop is added here,
    // where the upstream-end routine subtracts it.
    fill_faces(s, DOWNSTREAM_SIDE_FACE_ELEVATION, js, src.top, src.bottom, half_drop(s, js, r.IBRANCH_JOINED));
    const Real surface = s.cell.LAYER_TOP_ELEVATION(s.wb.KTWB(r.IWATERBODY), id) -
                         s.seg.Z(id) * s.branch.BRANCH_SLOPE_COSINE(jb) - h;
    HEAD_CONCENTRATION_SUM.fill(0.0);
    // Cell id + 1 is the one DOWNSTREAM_HEAD_SOURCES reads when water flows back into the branch.
    head_profiles(s, HEAD_CONCENTRATION_SUM, src, tgt, surface, js, id + 1);
}

void WaterbodyLinks::UPSTREAM_HEAD_VELOCITY(ModelState& s) {
    RunScalars& r = s.run;
    const Integer jb = r.IBRANCH, iu = r.IUPSTREAM_SEGMENT;
    const Integer js = s.branch.UPSTREAM_HEAD_SEGMENT(jb);
    r.IBRANCH_JOINED = joined_branch(s, js, s.branch.UPSTREAM_HEAD_BRANCH(jb));
    const Integer jw = waterbody_of(s, r.IBRANCH_JOINED);
    if (r.IBRANCH_JOINED == 0 || jw == 0) return;
    Column src{s.wb.KTWB(jw), linked_bottom(s, js), &UPSTREAM_SIDE_FACE_ELEVATION};
    fill_faces(s, UPSTREAM_SIDE_FACE_ELEVATION, js, src.top, src.bottom, -half_drop(s, js, r.IBRANCH_JOINED));
    Column tgt{r.KT, linked_bottom(s, iu), &DOWNSTREAM_SIDE_FACE_ELEVATION};
    fill_faces(s, DOWNSTREAM_SIDE_FACE_ELEVATION, iu, tgt.top, tgt.bottom, half_drop(s, iu, jb));
    const Real surface = UPSTREAM_SIDE_FACE_ELEVATION(src.top) - s.seg.Z(js) * s.branch.BRANCH_SLOPE_COSINE(r.IBRANCH_JOINED);

    // Flow through each layer of the joined segment's downstream face, at the
    // new level, shared over the branch's upstream boundary face.
    const Integer g = iu - 1;
    std::vector<Real> flow(static_cast<std::size_t>(s.dims.NLAYERS) + 2, 0.0);
    // Flow is shared out, not velocity, because the face areas on the two sides differ. `extend`
    // is true so that no source layer's flow is dropped below the target's bottom.
    walk(src, tgt, surface, true, [&](Integer k, Integer m, Real fraction) {
        // The surface layer has its own face area, BHRKT1, and the layers below use BHR; the
        // target side makes the same choice.
        const Real area = m == src.top ? s.seg.BHRKT1(js) : s.cell.BHR(m, js);
        flow[k] += fraction * s.cell.U(m, js) * area;
    });
    for (Integer k = tgt.top; k <= tgt.bottom; ++k) {
        const Real area = k == tgt.top ? s.seg.BHRKT1(g) : s.cell.BHR(k, g);
        // A flow of 20 m^3/s through a 100 m^2 face becomes 0.2 m/s. A face without area gets zero
        // velocity instead of a division by zero.
        s.cell.U(k, g) = area > 0.0 ? flow[k] / area : 0.0;
    }
}

// ---------------------------------------------------------------------------
// Momentum of a joining branch of another waterbody

namespace {

// Serves both ends of the joining branch. IBRANCH_JOINED and ISEGMENT are inputs here, whereas the
// head routines above write IBRANCH_JOINED, so the caller has to set both before the call.
void branch_momentum(ModelState& s, WaterbodyLinks& links, Real angle, bool upstream_end) {
    const RunScalars& r = s.run;
    const Integer jb = r.IBRANCH_JOINED, i = r.ISEGMENT;
    if (jb < 1 || jb > s.dims.NBRANCHES) return;
    const Integer jw = waterbody_of(s, jb);
    if (jw == 0) return;
    // The upstream end is the first active segment, which may lie below the branch's nominal first
    // one.
    const Integer seg = upstream_end ? s.branch.CUS(jb) : s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb);
    const Integer f = upstream_end ? seg - 1 : seg;  // cell whose right face is the end face
    const Real h = upstream_end ? half_drop(s, seg, jb) : -half_drop(s, seg, jb);
    Array1<Real>& src_faces = upstream_end ? links.DOWNSTREAM_SIDE_FACE_ELEVATION : links.UPSTREAM_SIDE_FACE_ELEVATION;
    Array1<Real>& tgt_faces = upstream_end ? links.UPSTREAM_SIDE_FACE_ELEVATION : links.DOWNSTREAM_SIDE_FACE_ELEVATION;
    const Integer kt_joined = s.wb.KTWB(jw);
    Column src{kt_joined, linked_bottom(s, seg), &src_faces};
    fill_faces(s, src_faces, seg, src.top, src.bottom, h);
    Column tgt{r.KT, linked_bottom(s, i), &tgt_faces};
    fill_faces(s, tgt_faces, i, tgt.top, tgt.bottom, 0.0);
    const Real surface = s.cell.LAYER_TOP_ELEVATION(kt_joined, seg) - s.seg.Z(seg) * s.branch.BRANCH_SLOPE_COSINE(jb) + h;
    const Array2<Real>& layer_flow = upstream_end ? s.branch.UPSTREAM_HEAD_LAYER_FLOW : s.branch.DOWNSTREAM_HEAD_LAYER_FLOW;

    const std::size_t n = static_cast<std::size_t>(s.dims.NLAYERS) + 2;
    std::vector<Real> q(n, 0.0), face_flow(n, 0.0);
    walk(src, tgt, surface, true, [&](Integer k, Integer m, Real fraction) {
        // The surface layer uses the face area of the old time level, here and for the receiving
        // segment below.
        const Real a = m == kt_joined ? s.seg.BHRKT1_OLD(f) : s.cell.BHR(m, f);
        // The head flow and the flow through the end face are gathered separately: the first is
        // the amount that joins, the second only gives the speed it arrives with.
        q[k] += fraction * layer_flow(m, jb);
        face_flow[k] += fraction * a * s.cell.U(m, f);
    });
    // std::cos and std::sin take radians, so the junction angle must be in radians.
    const Real c = std::cos(angle), sn = std::sin(angle);
    const Integer kt_here = s.wb.KTWB(r.IWATERBODY);
    for (Integer k = tgt.top; k <= tgt.bottom; ++k) {
        const Real b = k == kt_here ? s.seg.BHRKT1_OLD(i) : s.cell.BHR(k, i);
        // Skips layers without face area, which would otherwise be divided by below.
        if (!(b > 0.0)) continue;
        const Real v = face_flow[k] / b;
        // Only the part along the segment counts, spread over its length: q = 10, v = 0.2, a
        // cosine of 0.5 and a length of 500 m add 1 / 500 = 0.002. The magnitude is taken, so the
        // term adds whatever the flow's sign, and several joining branches pile up.
        s.cell.BRANCH_INFLOW_MOMENTUM(k, i) += std::abs(c * v * q[k]) / s.seg.SEGMENT_LENGTH(i);
        // The cross part of the same inflow, without the speed: q = 10 and a sine of 0.5 add 5.
        s.cell.LATERAL_INFLOW_MAGNITUDE(k, i) += std::abs(q[k] * sn);
    }
}

}  // namespace

// Works on the face between CUS - 1 and CUS, with the layers raised by half the slope drop.
void WaterbodyLinks::UPSTREAM_BRANCH_MOMENTUM(ModelState& s, Real junction_angle) {
    branch_momentum(s, *this, junction_angle, true);
}

// Works on the right face of the branch's last segment, with the layers lowered by half the slope
// drop.
void WaterbodyLinks::DOWNSTREAM_BRANCH_MOMENTUM(ModelState& s, Real junction_angle) {
    branch_momentum(s, *this, junction_angle, false);
}

}  // namespace hs

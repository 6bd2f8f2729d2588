#include "setup/geometry.hpp"

#include <algorithm>
#include <string>

#include "core/errors.hpp"
#include "core/number_format.hpp"
#include "setup/setup_common.hpp"

namespace hs {

namespace {

using std::to_string;

// Shorthands of one pass over the grid.
struct Grid {
    ModelState& s;
    Array2<Real>& EL;         // LAYER_TOP_ELEVATION, m
    Array2<Real>& B;          // CELL_WIDTH, m
    Array2<Real>& H;          // LAYER_THICKNESS (layer, waterbody), m
    Array1<Real>& DLX;        // SEGMENT_LENGTH, m
    Array1<Integer>& KB;      // BOTTOM_LAYER
    Array1<Integer>& KTI;     // SURFACE_LAYER_OF_SEGMENT
    Array1<Integer>& US;      // BRANCH_UPSTREAM_SEGMENT
    Array1<Integer>& DS;      // BRANCH_DOWNSTREAM_SEGMENT
    Array1<Integer>& UHS;     // UPSTREAM_HEAD_SEGMENT
    Array1<Integer>& DHS;     // DOWNSTREAM_HEAD_SEGMENT
    Array1<Real>& SINA;       // BRANCH_SLOPE_SINE
    Array1<Real>& COSA;       // BRANCH_SLOPE_COSINE
    const Integer kmx;        // NLAYERS

    explicit Grid(ModelState& st)
        : s(st),
          EL(st.cell.LAYER_TOP_ELEVATION),
          B(st.cell.CELL_WIDTH),
          H(st.wb.LAYER_THICKNESS),
          DLX(st.seg.SEGMENT_LENGTH),
          KB(st.seg.BOTTOM_LAYER),
          KTI(st.seg.SURFACE_LAYER_OF_SEGMENT),
          US(st.branch.BRANCH_UPSTREAM_SEGMENT),
          DS(st.branch.BRANCH_DOWNSTREAM_SEGMENT),
          UHS(st.branch.UPSTREAM_HEAD_SEGMENT),
          DHS(st.branch.DOWNSTREAM_HEAD_SEGMENT),
          SINA(st.branch.BRANCH_SLOPE_SINE),
          COSA(st.branch.BRANCH_SLOPE_COSINE),
          kmx(st.dims.NLAYERS) {}

    Integer first_branch(Integer jw) const { return s.wbset.WATERBODY_FIRST_BRANCH(jw); }
    Integer last_branch(Integer jw) const { return s.wbset.WATERBODY_LAST_BRANCH(jw); }
    bool in_waterbody(Integer jb, Integer jw) const { return first_branch(jw) <= jb && jb <= last_branch(jw); }
    // The bathymetry file of waterbody jw as messages name it.
    std::string bathymetry_file(Integer jw) const {
        const std::string shown = s.input_lines.bathymetry(jw);
        return shown.empty() ? s.files.BATHYMETRY_FILE(jw).trimmed() : shown;
    }
    const InputLines& lines() const { return s.input_lines; }

    // Layer tops of column I above its grid bottom EL(KMX, I).
    void fill_column(Integer jw, Integer jb, Integer i) {
        for (Integer k = kmx - 1; k >= 1; --k) EL(k, i) = EL(k + 1, i) + H(k, jw) * COSA(jb);
    }
};

// ---------------------------------------------------------------------------
// Layer-top elevations of a sloped waterbody

enum class Traversal { downstream_first, upstream_first, junction_first };

// Grid bottoms along branch jb from the column the traversal starts at, then
// the branch's two boundary columns.
void traverse_branch(Grid& g, Integer jw, Integer jb, Traversal order, Integer x) {
    auto& EL = g.EL;
    const Integer kmx = g.kmx, us = g.US(jb), ds = g.DS(jb);
    const Real sina = g.SINA(jb);
    const auto& DLX = g.DLX;
    switch (order) {
        case Traversal::downstream_first:
            for (Integer i = ds; i >= us; --i) {
                EL(kmx, i) = i == ds ? EL(kmx, i + 1) : EL(kmx, i + 1) + sina * (DLX(i) + DLX(i + 1)) * 0.5;
                g.fill_column(jw, jb, i);
            }
            break;
        case Traversal::upstream_first:
            for (Integer i = us; i <= ds; ++i) {
                EL(kmx, i) = i == us ? EL(kmx, i - 1) : EL(kmx, i - 1) - sina * (DLX(i) + DLX(i - 1)) * 0.5;
                g.fill_column(jw, jb, i);
            }
            break;
        case Traversal::junction_first:
            g.fill_column(jw, jb, x);
            for (Integer i = x + 1; i <= ds; ++i) {
                EL(kmx, i) = EL(kmx, i - 1) - sina * (DLX(i) + DLX(i - 1)) * 0.5;
                g.fill_column(jw, jb, i);
            }
            for (Integer i = x - 1; i >= us; --i) {
                EL(kmx, i) = EL(kmx, i + 1) + sina * (DLX(i) + DLX(i + 1)) * 0.5;
                g.fill_column(jw, jb, i);
            }
            break;
    }
    // Boundary columns: a head boundary lies a full segment length along the
    // slope, a flow boundary level with its neighbour.
    const bool up_head = g.s.branch.UPSTREAM_HEAD_BOUNDARY(jb);
    const bool down_head = g.s.branch.DOWNSTREAM_HEAD_BOUNDARY(jb);
    for (Integer k = kmx; k >= 1; --k) {
        EL(k, us - 1) = up_head ? EL(k, us) + sina * DLX(us) : EL(k, us);
        EL(k, ds + 1) = down_head ? EL(k, ds) - sina * DLX(ds) : EL(k, ds);
    }
}

void sloped_layer_elevations(Grid& g, Integer jw) {
    auto& EL = g.EL;
    auto& done = g.s.branch.BRANCH_ELEVATION_DONE;
    const Integer kmx = g.kmx, bs = g.first_branch(jw), be = g.last_branch(jw);
    const Integer nbw = be - bs + 1;
    const auto& US = g.US;
    const auto& DS = g.DS;
    const auto& UHS = g.UHS;
    const auto& DHS = g.DHS;
    const auto& DLX = g.DLX;
    const auto& SINA = g.SINA;

    const Integer j0 = g.s.wbset.BOTTOM_ELEVATION_BRANCH(jw);
    if (!g.in_waterbody(j0, jw))
        throw InputError(g.lines().control_file, g.lines().line("BOTTOM_ELEVATION_BRANCH", jw), "WATERBODY",
                         "BOTTOM_ELEVATION_BRANCH",
                         "waterbody " + to_string(jw) + ": the bottom elevation is given at branch " +
                             to_string(j0) + ", which is not one of its branches " + to_string(bs) + " to " +
                             to_string(be));
    EL(kmx, DS(j0) + 1) = g.s.wbset.BOTTOM_ELEVATION(jw);
    done(j0) = 1;
    Integer placed = 1;
    Integer jb = j0;
    Traversal order = Traversal::downstream_first;
    Integer x = 0;

    // Each pass places one more branch, so the loop ends after nbw passes.
    for (;;) {
        traverse_branch(g, jw, jb, order, x);
        if (placed == nbw) return;

        bool found = false;
        for (Integer jn = bs; jn <= be && !found; ++jn) {
            if (done(jn) == 1) continue;
            for (Integer jj = bs; jj <= be && !found; ++jj) {
                if (done(jj) != 1) continue;
                if (US(jj) <= DHS(jn) && DHS(jn) <= DS(jj)) {
                    // jn's downstream end joins the side of jj.
                    EL(kmx, DS(jn) + 1) = EL(kmx, DHS(jn)) + (DLX(DS(jn)) + DLX(DHS(jn))) * SINA(jn) * 0.5;
                    order = Traversal::downstream_first;
                } else if (UHS(jj) == DS(jn)) {
                    // jn ends where jj begins.
                    EL(kmx, DS(jn) + 1) = EL(kmx, US(jj)) + (SINA(jn) * DLX(DS(jn)) + SINA(jj) * DLX(US(jj))) * 0.5;
                    order = Traversal::downstream_first;
                } else if (US(jn) <= UHS(jj) && UHS(jj) <= DS(jn)) {
                    // jj begins at the side of jn.
                    EL(kmx, UHS(jj)) = EL(kmx, US(jj)) + SINA(jj) * DLX(US(jj)) * 0.5;
                    order = Traversal::junction_first;
                    x = UHS(jj);
                } else if (US(jj) <= UHS(jn) && UHS(jn) <= DS(jj)) {
                    // jn begins at the side of jj.
                    EL(kmx, US(jn) - 1) = EL(kmx, UHS(jn)) - SINA(jn) * DLX(US(jn)) * 0.5;
                    order = Traversal::upstream_first;
                } else {
                    continue;
                }
                found = true;
                done(jn) = 1;
                placed += 1;
                jb = jn;
            }
        }
        if (!found) {
            std::string missing;
            for (Integer jn = bs; jn <= be; ++jn)
                if (done(jn) != 1) missing += (missing.empty() ? "" : ", ") + to_string(jn);
            Integer first_missing = be;
            for (Integer jn = be; jn >= bs; --jn)
                if (done(jn) != 1) first_missing = jn;
            throw InputError(g.lines().control_file, g.lines().line("UPSTREAM_HEAD_SEGMENT", first_missing), "BRANCH",
                             "UPSTREAM_HEAD_SEGMENT",
                             "waterbody " + to_string(jw) + " is sloped, but branch(es) " + missing +
                                 " are joined by no head segment to the branches reached from branch " +
                                 to_string(j0) + " (BOTTOM_ELEVATION_BRANCH), so their elevations are undefined");
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------

void LAYER_ELEVATIONS_AND_SURFACE(ModelState& s) {
    setup::check_grid_layout(s);
    Grid g(s);
    auto& r = s.run;
    auto& EL = g.EL;
    const Integer kmx = g.kmx;
    const Integer nw = s.dims.NWATERBODIES;
    const bool fresh = !r.RESTART_INPUT_ON;
    auto& Z = s.seg.Z;
    const auto& ELWS = s.seg.ELWS;
    auto& KTWB = s.wb.KTWB;

    // 1. Layer-top elevations.
    s.branch.BRANCH_ELEVATION_DONE.fill(0);
    for (r.IWATERBODY = 1; r.IWATERBODY <= nw; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        if (s.wb.HORIZONTAL_WATERBODY(jw)) {
            for (Integer i = g.US(g.first_branch(jw)) - 1; i <= g.DS(g.last_branch(jw)) + 1; ++i) {
                EL(kmx, i) = s.wbset.BOTTOM_ELEVATION(jw);
                for (Integer k = kmx - 1; k >= 1; --k) EL(k, i) = EL(k + 1, i) + g.H(k, jw);
            }
        } else {
            sloped_layer_elevations(g, jw);
        }
    }

    // 2. Layer-height extremes (the boundary layer KMX is left out).
    for (Integer jw = 1; jw <= nw; ++jw)
        for (Integer k = kmx - 1; k >= 1; --k) {
            r.LAYER_HEIGHT_MIN = std::min(r.LAYER_HEIGHT_MIN, g.H(k, jw));
            r.LAYER_HEIGHT_MAX = std::max(r.LAYER_HEIGHT_MAX, g.H(k, jw));
        }
    r.LAYER_HEIGHT_MAX_SQUARED = r.LAYER_HEIGHT_MAX * r.LAYER_HEIGHT_MAX;

    // 3. Surface and bottom layers.
    for (r.IWATERBODY = 1; r.IWATERBODY <= nw; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        const Integer bs = g.first_branch(jw), be = g.last_branch(jw);
        s.wb.ZMIN(jw) = -1000.0;
        if (fresh) KTWB(jw) = 2;
        Integer lowest_layer_segment = 0;  // first segment whose surface lies in layer KMX - 1
        for (r.IBRANCH = bs; r.IBRANCH <= be; ++r.IBRANCH) {
            const Integer jb = r.IBRANCH;
            for (Integer i = g.US(jb) - 1; i <= g.DS(jb) + 1; ++i) {
                if (fresh) {
                    // The first layer whose top is at or below the water
                    // surface; the grid bottom must lie at or below it.
                    Integer k = 1;
                    while (EL(k, i) > ELWS(i)) {
                        if (k == kmx)
                            throw InputError(g.bathymetry_file(jw), g.lines().line("ELWS", i), "WATER SURFACE ELEVATIONS", "ELWS",
                                             "segment " + to_string(i) + ": the water surface " +
                                                 std::to_string(ELWS(i)) + " m lies below the grid bottom " +
                                                 std::to_string(EL(kmx, i)) + " m");
                        ++k;
                    }
                    if (k == kmx && lowest_layer_segment == 0) lowest_layer_segment = i;
                    Z(i) = (EL(k, i) - ELWS(i)) / g.COSA(jb);
                    if (Z(i) > s.wb.ZMIN(jw)) s.wb.IZMIN(jw) = i;
                    s.wb.ZMIN(jw) = std::max(s.wb.ZMIN(jw), Z(i));
                    KTWB(jw) = std::max({KTWB(jw), k, Integer{2}});
                    g.KTI(i) = std::max(k - 1, Integer{1});
                }
                // The bottom layer is the last of the positive widths below
                // layer 1; the bathymetry must end them above the grid bottom.
                for (Integer k = 2; k <= kmx && g.B(k, i) > 0.0; ++k) {
                    if (k == kmx)
                        throw InputError(g.bathymetry_file(jw), g.lines().line("CELL_WIDTH", static_cast<long>(i - 1) * kmx + kmx),
                                         "CELL WIDTHS", "CELL_WIDTH",
                                         "segment " + to_string(i) + " has a positive width in every layer down "
                                         "to layer " + to_string(kmx) + "; the width of layer " + to_string(kmx) +
                                         " (below the grid bottom) must be 0");
                    g.KB(i) = k;
                }
                s.wb.WATERBODY_DEEPEST_LAYER(jw) = std::max(s.wb.WATERBODY_DEEPEST_LAYER(jw), g.KB(i));
            }
            g.KB(g.US(jb) - 1) = g.KB(g.US(jb));
            g.KB(g.DS(jb) + 1) = g.KB(g.DS(jb));
        }
        for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) s.seg.INITIAL_BOTTOM_LAYER(i) = g.KB(i);

        r.KT = KTWB(jw);
        const Integer kt = r.KT;
        if (fresh) {
            // Z from the top of the layer below the surface to the top of KT.
            for (Integer jb = bs; jb <= be; ++jb)
                for (Integer i = g.US(jb) - 1; i <= g.DS(jb) + 1; ++i)
                    for (Integer k = g.KTI(i) + 1; k <= kt - 1; ++k) Z(i) -= g.H(k, jw);
            // Water standing more than 80 % of the layer above KT over the top
            // of KT everywhere: the surface layer rises by one.
            if (!s.wb.VERTICAL_PROFILE_NEEDED(jw) && kt - 1 >= 2 && s.wb.ZMIN(jw) < -0.8 * g.H(kt - 1, jw)) {
                KTWB(jw) = kt - 1;
                for (Integer jb = bs; jb <= be; ++jb)
                    for (Integer i = g.US(jb) - 1; i <= g.DS(jb) + 1; ++i) Z(i) += g.H(KTWB(jw), jw);
            }
        }
        // A surface layer below layer KMX - 1 would be the boundary layer
        // under the grid: the surface cell needs a layer of water below its top.
        if (!fresh && (KTWB(jw) < 2 || KTWB(jw) > kmx - 1))
            throw InputError(r.RESTART_INPUT_FILE.trimmed(), 0, "", "KTWB",
                             "waterbody " + to_string(jw) + ": the restored surface layer " + to_string(KTWB(jw)) +
                                 " is not a layer from 2 to " + to_string(kmx - 1));
        if (fresh && KTWB(jw) > kmx - 1) {
            const Integer i = lowest_layer_segment;
            throw InputError(g.bathymetry_file(jw), g.lines().line("ELWS", i), "WATER SURFACE ELEVATIONS", "ELWS",
                             "segment " + to_string(i) + ": the water surface " + std::to_string(ELWS(i)) +
                                 " m lies in the lowest layer " + to_string(kmx - 1) + ", below its top " +
                                 std::to_string(EL(kmx - 1, i)) + " m, which leaves waterbody " + to_string(jw) +
                                 " no surface layer above the grid bottom");
        }
        const Integer dsl = g.DS(be);
        s.wb.ELKT(jw) = EL(KTWB(jw), dsl) - Z(dsl) * g.COSA(be);
    }

    // 4. The reverse-flow source band ends at the source branch's bottom.
    if (r.REVERSE_FLOW_SOURCE_BRANCH > 0) {
        if (r.REVERSE_FLOW_SOURCE_BRANCH > s.dims.NBRANCHES)
            throw InputError(s.input_lines.control_file, s.input_lines.line("REVERSE_FLOW_SOURCE_BRANCH"), "REVERSE FLOW",
                             "REVERSE_FLOW_SOURCE_BRANCH",
                             "the reverse-flow source branch " + to_string(r.REVERSE_FLOW_SOURCE_BRANCH) +
                                 " is not a branch (there are " + to_string(s.dims.NBRANCHES) + ")");
        r.REVERSE_FLOW_SOURCE_BOTTOM_LAYER =
            std::min(r.REVERSE_FLOW_SOURCE_BOTTOM_LAYER, g.KB(g.US(r.REVERSE_FLOW_SOURCE_BRANCH)));
    }
}

// ---------------------------------------------------------------------------

namespace {

// The branch that holds a head segment; a head joined to no branch leaves
// the grid undefined.
Integer head_branch(const ModelState& s, Integer jb, Integer seg, bool upstream) {
    const Integer j = setup::branch_holding_segment(s, seg);
    if (j == 0)
        throw InputError(s.input_lines.control_file,
                         s.input_lines.line(upstream ? "UPSTREAM_HEAD_SEGMENT" : "DOWNSTREAM_HEAD_SEGMENT", jb), "BRANCH",
                         upstream ? "UPSTREAM_HEAD_SEGMENT" : "DOWNSTREAM_HEAD_SEGMENT",
                         "branch " + to_string(jb) + ": the " + (upstream ? "upstream" : "downstream") +
                             " head segment " + to_string(seg) + " lies in no branch");
    return j;
}

// Bottom layer of the boundary segment `bnd` next to segment `c` of branch
// jb, whose head joins segment `joined` of branch `jj`.
void head_bottom_layer(Grid& g, Integer jw, Integer jb, Integer c, Integer bnd, Integer joined, Integer jj,
                       bool upstream) {
    auto& KB = g.KB;
    if (g.in_waterbody(jj, jw)) {
        KB(bnd) = std::min(KB(joined), KB(c));
        return;
    }
    if (KB(c) < 1 || KB(joined) < 1)
        throw InputError(g.bathymetry_file(KB(c) < 1 ? jw : setup::waterbody_holding_branch(g.s, jj)),
                         g.lines().line("CELL_WIDTH", static_cast<long>((KB(c) < 1 ? c : joined) - 1) * g.kmx + 2),
                         "CELL WIDTHS", "CELL_WIDTH",
                         "branch " + to_string(jb) + ": its " + (upstream ? "upstream" : "downstream") +
                             " head joins segment " + to_string(joined) + " from segment " + to_string(c) +
                             ", but " + (KB(c) < 1 ? "segment " + to_string(c) : "segment " + to_string(joined)) +
                             " has no water (zero width in layer 2)");
    // In another waterbody the layer grids differ: compare elevations.
    const Real joined_bottom = g.EL(KB(joined), joined);
    if (g.EL(KB(c), c) >= joined_bottom) {
        KB(bnd) = KB(c);
        return;
    }
    for (Integer k = g.s.run.KT; k <= KB(c); ++k)
        if (g.EL(k, c) <= joined_bottom) {
            KB(bnd) = k;
            return;
        }
}

}  // namespace

void ACTIVE_SEGMENTS_AND_BOUNDARY_CELLS(ModelState& s) {
    setup::check_grid_layout(s);
    Grid g(s);
    auto& r = s.run;
    auto& b = s.branch;
    auto& rel = s.rel;
    auto& KB = g.KB;
    auto& DLX = g.DLX;
    const Integer nw = s.dims.NWATERBODIES;

    for (r.IWATERBODY = 1; r.IWATERBODY <= nw; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        r.KT = s.wb.KTWB(jw);
        const Integer kt = r.KT;
        for (r.IBRANCH = g.first_branch(jw); r.IBRANCH <= g.last_branch(jw); ++r.IBRANCH) {
            const Integer jb = r.IBRANCH;
            const Integer us = g.US(jb), ds = g.DS(jb);
            r.IUPSTREAM_SEGMENT = us;
            r.IDOWNSTREAM_SEGMENT = ds;

            // 1. The last segment with too few active layers decides where the
            // active part of the branch begins.
            Integer first_active = us;
            for (Integer i = us; i <= ds; ++i) {
                if (KB(i) - kt < b.BRANCH_MINIMUM_LAYERS(jb) - 1) first_active = i + 1;
                s.seg.SINGLE_LAYER_SEGMENT(i) = KB(i) == kt;
            }
            // The downstream segment too shallow leaves the branch without
            // an active segment, and so without water or initial values.
            if (first_active > ds)
                throw InputError(s.input_lines.control_file, s.input_lines.line("BRANCH_MINIMUM_LAYERS", jb), "BRANCHES",
                                 "BRANCH_MINIMUM_LAYERS",
                                 "branch " + to_string(jb) + ": its downstream segment " + to_string(ds) + " holds " +
                                     to_string(std::max<Integer>(KB(ds) - kt + 1, 0)) +
                                     " active layer(s), fewer than the branch's minimum " +
                                     to_string(b.BRANCH_MINIMUM_LAYERS(jb)) + ", so no segment of the branch is active");
            b.CUS(jb) = first_active;
            const Integer cus = first_active;

            // 2. External heads.
            if (b.UPSTREAM_EXTERNAL_HEAD(jb)) KB(cus - 1) = KB(cus);
            if (b.DOWNSTREAM_EXTERNAL_HEAD(jb)) KB(ds + 1) = KB(ds);

            // 3. The control file's tributaries and withdrawals.
            if (r.TRIBUTARIES_PRESENT)
                for (Integer jt = 1; jt <= s.dims.NTRIBUTARIES; ++jt)
                    if (us <= rel.ITR(jt) && rel.ITR(jt) <= ds) rel.TRIBUTARY_BRANCH(jt) = jb;
            if (r.WITHDRAWALS_PRESENT)
                for (Integer jwd = 1; jwd <= s.dims.NWITHDRAWALS; ++jwd)
                    if (us <= rel.IWD(jwd) && rel.IWD(jwd) <= ds) rel.WITHDRAWAL_BRANCH(jwd) = jb;

            // 4. Branches of the internal heads.
            if (b.UPSTREAM_INTERNAL_HEAD(jb) || (b.UPSTREAM_FLOW_FROM_BRANCH(jb) && b.UPSTREAM_LINKED_HEADS(jb)))
                b.UPSTREAM_HEAD_BRANCH(jb) = head_branch(s, jb, g.UHS(jb), true);
            if (b.DOWNSTREAM_INTERNAL_HEAD(jb)) b.DOWNSTREAM_HEAD_BRANCH(jb) = head_branch(s, jb, g.DHS(jb), false);

            // 5. Bottom layers of the boundary segments at internal heads.
            if (b.UPSTREAM_INTERNAL_HEAD(jb))
                head_bottom_layer(g, jw, jb, cus, cus - 1, g.UHS(jb), b.UPSTREAM_HEAD_BRANCH(jb), true);
            if (b.DOWNSTREAM_INTERNAL_HEAD(jb))
                head_bottom_layer(g, jw, jb, ds, ds + 1, g.DHS(jb), b.DOWNSTREAM_HEAD_BRANCH(jb), false);

            // 6. Lengths and faces.
            DLX(us - 1) = DLX(us);
            DLX(ds + 1) = DLX(ds);
            for (Integer i = us - 1; i <= ds; ++i) {
                s.seg.BOTTOM_LAYER_RIGHT_FACE(i) = std::min(KB(i), KB(i + 1));
                s.seg.SEGMENT_CENTRE_DISTANCE(i) = (DLX(i) + DLX(i + 1)) * 0.5;
            }
            s.seg.BOTTOM_LAYER_RIGHT_FACE(ds + 1) = s.seg.BOTTOM_LAYER_RIGHT_FACE(ds);
            s.seg.SEGMENT_CENTRE_DISTANCE(ds + 1) = DLX(ds);

            // 7. Segment-length extremes.
            for (Integer i = us; i <= ds; ++i) {
                r.SEGMENT_LENGTH_MIN = std::min(r.SEGMENT_LENGTH_MIN, DLX(i));
                r.SEGMENT_LENGTH_MAX = std::max(r.SEGMENT_LENGTH_MAX, DLX(i));
            }
        }
    }

    // A tributary or withdrawal outside every branch would have no branch to
    // enter or leave.
    if (r.TRIBUTARIES_PRESENT)
        for (Integer jt = 1; jt <= s.dims.NTRIBUTARIES; ++jt)
            if (setup::branch_holding_segment(s, rel.ITR(jt)) == 0)
                throw InputError(s.input_lines.control_file, s.input_lines.line("ITR", jt), "TRIBUTARIES", "ITR",
                                 "tributary " + to_string(jt) + " enters segment " + to_string(rel.ITR(jt)) +
                                     ", which lies in no branch");
    if (r.WITHDRAWALS_PRESENT)
        for (Integer jwd = 1; jwd <= s.dims.NWITHDRAWALS; ++jwd)
            if (setup::branch_holding_segment(s, rel.IWD(jwd)) == 0)
                throw InputError(s.input_lines.control_file, s.input_lines.line("IWD", jwd), "WITHDRAWALS", "IWD",
                                 "withdrawal " + to_string(jwd) + " draws from segment " + to_string(rel.IWD(jwd)) +
                                     ", which lies in no branch");

    // 8. Layer 1 takes the width of layer 2; below the bottom a sloped branch
    // has a sliver of 0.01 m and a level branch the bottom layer's width.
    for (Integer jw = 1; jw <= nw; ++jw)
        for (Integer jb = g.first_branch(jw); jb <= g.last_branch(jw); ++jb)
            for (Integer i = g.US(jb) - 1; i <= g.DS(jb) + 1; ++i) {
                g.B(1, i) = g.B(2, i);
                const Real w = b.BRANCH_SLOPE(jb) != 0.0 ? 0.01 : (KB(i) >= 1 ? g.B(KB(i), i) : 0.0);
                for (Integer k = KB(i) + 1; k <= g.kmx; ++k) g.B(k, i) = w;
            }
}

// ---------------------------------------------------------------------------

namespace {

// Width of layer K of the boundary segment `bnd` beside segment `own` of
// branch jb, taken from the joined segment `joined` of branch jj in another
// waterbody by the overlap of the layer's band with the joined layers.
Real overlapped_width(Grid& g, Integer jw, Integer jb, Integer k, Integer own, Integer bnd, Integer joined, Integer jj,
                      bool upstream) {
    const Integer kmx = g.kmx;
    const auto& EL = g.EL;
    const auto& B = g.B;
    // The band of layer K at the boundary face of `own`, and the layer tops of
    // the joined segment at its face, both moved half a segment along their
    // slopes.
    const Real shift = g.SINA(jb) * g.DLX(own) * 0.5;
    const Real elt = upstream ? EL(k, own) + shift : EL(k, own) - shift;
    const Real elb = upstream ? EL(k + 1, own) + shift : EL(k + 1, own) - shift;
    const Real dz = g.SINA(jj) * g.DLX(joined) * 0.5;
    const auto e = [&](Integer l) { return upstream ? EL(l, joined) - dz : EL(l, joined) + dz; };

    Real width = B(k, bnd);
    if (elt >= e(2)) {
        width = B(2, joined);
    } else {
        Integer l = 0;
        for (Integer m = 2; m <= kmx - 1 && l == 0; ++m) {
            const bool holds = upstream ? (e(m) > elt && elt >= e(m + 1)) : (e(m) >= elt && elt > e(m + 1));
            if (holds) l = m;
        }
        if (l != 0) {
            if (elb >= e(l + 1)) {
                width = B(l, joined);
            } else {
                Real area = 0.0;
                for (Integer m = l; m <= kmx - 1; ++m) {
                    const Real top = std::min(e(m), elt);
                    const Real bottom = std::max(e(m + 1), elb);
                    area += (top - bottom) * B(m, joined);
                    if (e(m + 1) <= elb) break;
                }
                width = area / g.H(k, jw);
            }
        }
    }
    if (k >= 2) {
        // Below the joined segment's grid bottom, or where the joined layers
        // give no width, the layer above carries on.
        if (EL(kmx, joined) > EL(k, own)) width = B(k - 1, bnd);
        if (width == 0.0) width = B(k - 1, bnd);
    }
    return width;
}

void boundary_widths(Grid& g, Integer jw, Integer jb) {
    auto& b = g.s.branch;
    auto& B = g.B;
    const Integer us = g.US(jb), ds = g.DS(jb);
    for (Integer k = 1; k <= g.kmx - 1; ++k) {
        B(k, us - 1) = B(k, us);
        if (b.UPSTREAM_INTERNAL_HEAD(jb) || b.UPSTREAM_LINKED_HEADS(jb)) {
            const Integer uhs = g.UHS(jb), uhb = b.UPSTREAM_HEAD_BRANCH(jb);
            B(k, us - 1) = g.in_waterbody(uhb, jw) ? B(k, uhs)
                                                    : overlapped_width(g, jw, jb, k, us, us - 1, uhs, uhb, true);
        }
        B(k, ds + 1) = B(k, ds);
        if (b.DOWNSTREAM_INTERNAL_HEAD(jb)) {
            const Integer dhs = g.DHS(jb), dhb = b.DOWNSTREAM_HEAD_BRANCH(jb);
            B(k, ds + 1) = g.in_waterbody(dhb, jw) ? B(k, dhs)
                                                    : overlapped_width(g, jw, jb, k, ds, ds + 1, dhs, dhb, false);
        }
    }
}

void cell_areas(Grid& g, Integer jw, Integer jb) {
    ModelState& s = g.s;
    auto& c = s.cell;
    auto& sg = s.seg;
    auto& B = g.B;
    auto& BH = c.CELL_AREA;
    auto& HKT1 = sg.SURFACE_LAYER_THICKNESS_OLD;
    auto& BHKT1 = sg.SURFACE_CELL_AREA_OLD;
    const Integer kmx = g.kmx, kt = s.wb.KTWB(jw), us = g.US(jb), ds = g.DS(jb);
    const Real cosa = g.COSA(jb);
    const auto H = [&](Integer k) { return g.H(k, jw); };

    // 1. Cell areas and the widths at the bottom faces.
    for (Integer i = us - 1; i <= ds + 1; ++i) {
        for (Integer k = 1; k <= kmx - 1; ++k) {
            BH(k, i) = B(k, i) * H(k);
            c.CELL_WIDTH_BOTTOM_FACE(k, i) = 0.5 * (B(k, i) + B(k + 1, i));
        }
        BH(kmx, i) = BH(kmx - 1, i);
    }

    // 2. The surface cell: from the water surface down to the bottom of KT.
    for (Integer i = us - 1; i <= ds + 1; ++i) {
        HKT1(i) = H(kt) - sg.Z(i);
        sg.SURFACE_LAYER_CENTRE_DISTANCE(i) = (HKT1(i) + H(kt + 1)) * 0.5;
        const Integer kti = g.KTI(i);
        if (kti == kt)
            BHKT1(i) = HKT1(i) * B(kt, i);
        else  // the wet part of the layer that holds the surface
            BHKT1(i) = (g.EL(kt, i) - g.EL(kti + 1, i) - sg.Z(i) * cosa) * B(kti, i) / cosa;
        for (Integer k = kti + 1; k <= kt; ++k) BHKT1(i) += BH(k, i);
        sg.SURFACE_CELL_AREA(i) = BHKT1(i);
        sg.SURFACE_LAYER_WIDTH(i) = BHKT1(i) / HKT1(i);
    }

    // 3. Faces; the last face of the branch takes its segment's own values.
    for (Integer i = us - 1; i <= ds; ++i) {
        sg.SURFACE_LAYER_THICKNESS_RIGHT_FACE(i) = (HKT1(i) + HKT1(i + 1)) * 0.5;
        sg.BHRKT1_OLD(i) = (BHKT1(i) + BHKT1(i + 1)) * 0.5;
        for (Integer k = 1; k <= kmx; ++k) {
            c.CELL_WIDTH_RIGHT_FACE(k, i) = (B(k, i) + B(k, i + 1)) * 0.5;
            c.BHR(k, i) = (BH(k, i) + BH(k, i + 1)) * 0.5;
        }
    }
    sg.SURFACE_LAYER_THICKNESS_RIGHT_FACE(ds + 1) = HKT1(ds + 1);
    sg.BHRKT1_OLD(ds + 1) = BHKT1(ds + 1);
    for (Integer k = 1; k <= kmx - 1; ++k) {
        c.CELL_WIDTH_RIGHT_FACE(k, ds + 1) = B(k, ds + 1);
        c.BHR(k, ds + 1) = BH(k, ds + 1);
    }
    for (Integer k = 1; k <= kmx - 1; ++k) s.wb.LAYER_CENTRE_DISTANCE(k, jw) = (H(k) + H(k + 1)) * 0.5;

    // 4. Volumes and depths; the upstream boundary cell only at a head.
    const Integer i0 = s.branch.UPSTREAM_HEAD_BOUNDARY(jb) ? us - 1 : us;
    for (Integer i = i0; i <= ds; ++i) {
        const Real dlx = g.DLX(i);
        sg.SURFACE_CELL_VOLUME(i) = BHKT1(i) * dlx;
        for (Integer k = 1; k <= kmx - 1; ++k) c.CELL_VOLUME(k, i) = BH(k, i) * dlx;
        auto& bottom = c.DEPTH_TO_LAYER_BOTTOM;
        auto& middle = c.DEPTH_TO_LAYER_MIDDLE;
        bottom(kt, i) = HKT1(i);
        middle(kt, i) = 0.5 * HKT1(i);
        bottom(kt + 1, i) = HKT1(i) + H(kt + 1);
        middle(kt + 1, i) = middle(kt, i) + (HKT1(i) + H(kt + 1)) * 0.5;
        for (Integer k = kt + 2; k <= kmx; ++k) {
            bottom(k, i) = bottom(k - 1, i) + H(k);
            middle(k, i) = middle(k - 1, i) + (H(k - 1) + H(k)) * 0.5;
        }
    }
}

}  // namespace

void BOUNDARY_WIDTHS_AND_CELL_AREAS(ModelState& s) {
    Grid g(s);
    auto& r = s.run;
    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        r.KT = s.wb.KTWB(jw);
        for (r.IBRANCH = g.first_branch(jw); r.IBRANCH <= g.last_branch(jw); ++r.IBRANCH) {
            r.IUPSTREAM_SEGMENT = g.US(r.IBRANCH);
            r.IDOWNSTREAM_SEGMENT = g.DS(r.IBRANCH);
            boundary_widths(g, jw, r.IBRANCH);
            cell_areas(g, jw, r.IBRANCH);
        }
    }
}

void ONE_TIME_TABLES(ModelState& s) {
    Grid g(s);
    auto& r = s.run;
    auto& sg = s.seg;
    auto& b = s.branch;
    const Integer nw = s.dims.NWATERBODIES;

    // 5. The new level starts equal to the old.
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) {
        sg.SURFACE_LAYER_THICKNESS(i) = sg.SURFACE_LAYER_THICKNESS_OLD(i);
        sg.SURFACE_CELL_AREA(i) = sg.SURFACE_CELL_AREA_OLD(i);
        sg.BHRKT1(i) = sg.BHRKT1_OLD(i);
    }

    // 6. A downstream head joined to an inactive segment moves to the joined
    // branch's first active segment.
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) {
        if (g.DHS(jb) <= 0) continue;
        r.IBRANCH_JOINED = head_branch(s, jb, g.DHS(jb), false);
        if (b.CUS(r.IBRANCH_JOINED) > g.DHS(jb)) b.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb) = b.CUS(r.IBRANCH_JOINED);
    }

    // 7. Plan area of each layer of a branch.
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb)
        for (Integer k = g.kmx - 1; k >= 2; --k)
            for (Integer i = g.US(jb); i <= g.DS(jb); ++i) b.BRANCH_LAYER_PLAN_AREA(k, jb) += g.B(k, i) * g.DLX(i);

    // 8. Active cells and wind fetches.
    r.ACTIVE_CELL_COUNT = 0;
    for (Integer jw = 1; jw <= nw; ++jw) {
        const Integer kt = s.wb.KTWB(jw);
        for (Integer jb = g.first_branch(jw); jb <= g.last_branch(jw); ++jb) {
            for (Integer i = b.CUS(jb); i <= g.DS(jb); ++i)
                if (g.KB(i) >= kt) r.ACTIVE_CELL_COUNT += g.KB(i) - kt + 1;
            r.ACTIVE_CELLS_MAX = r.ACTIVE_CELL_COUNT;
            r.ACTIVE_CELLS_MIN = r.ACTIVE_CELL_COUNT;
            for (Integer i = g.US(jb); i <= g.DS(jb); ++i)
                b.FETCH_FROM_UPSTREAM_END(i, jb) = b.FETCH_FROM_UPSTREAM_END(i - 1, jb) + g.DLX(i);
            for (Integer i = g.DS(jb); i >= g.US(jb); --i)
                b.FETCH_FROM_DOWNSTREAM_END(i, jb) = b.FETCH_FROM_DOWNSTREAM_END(i + 1, jb) + g.DLX(i);
        }
    }

    // 9. The deepest layer of the snapshot tables.
    Integer listed = 0;  // snapshot segments of the waterbodies before jw
    for (Integer jw = 1; jw <= nw; listed += std::max<Integer>(s.out.SNAPSHOT_SEGMENT_COUNT(jw), 0), ++jw)
        for (Integer n = 1; n <= s.out.SNAPSHOT_SEGMENT_COUNT(jw); ++n) {
            const Integer i = s.out.SNAPSHOT_SEGMENT(n, jw);
            if (i < 1 || i > s.dims.NSEGMENTS)
                throw InputError(s.input_lines.control_file, s.input_lines.line("SNAPSHOT_SEGMENT", listed + n),
                                 "SNAPSHOT", "SNAPSHOT_SEGMENT",
                                 "waterbody " + to_string(jw) + ": snapshot segment " + to_string(i) +
                                     " is not a segment of the grid (1 .. " + to_string(s.dims.NSEGMENTS) + ")");
            s.out.SNAPSHOT_DEEPEST_LAYER(jw) = std::max(s.out.SNAPSHOT_DEEPEST_LAYER(jw), g.KB(i));
        }

    // 10. Density times specific heat of water, J/(m^3 K).
    r.VOLUMETRIC_HEAT_CAPACITY = 4.186e6;

    // 11. Pressure-gradient factors.
    for (Integer jw = 1; jw <= nw; ++jw)
        for (Integer jb = g.first_branch(jw); jb <= g.last_branch(jw); ++jb) {
            for (Integer i = g.US(jb); i <= g.DS(jb); ++i)
                sg.PRESSURE_GRADIENT_FACTOR(i) = 0.5 / (sg.SEGMENT_CENTRE_DISTANCE(i) * 1000.0);
            if (b.UPSTREAM_HEAD_BOUNDARY(jb)) {
                const Integer i = g.US(jb) - 1;
                sg.PRESSURE_GRADIENT_FACTOR(i) = 0.5 / (sg.SEGMENT_CENTRE_DISTANCE(i) * 1000.0);
            }
        }
}

namespace {

// A starting surface above the top of layer 1 lies above the whole grid: no
// layer holds it, and its depth below the surface layer's top could not be
// measured.
void INITIAL_SURFACES_WITHIN_GRID(ModelState& s) {
    if (s.run.RESTART_INPUT_ON) return;
    Grid g(s);
    const auto& EL = s.cell.LAYER_TOP_ELEVATION;
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        for (Integer jb = g.first_branch(jw); jb <= g.last_branch(jw); ++jb)
            for (Integer i = g.US(jb) - 1; i <= g.DS(jb) + 1; ++i)
                if (s.seg.ELWS(i) > EL(1, i)) {
                    const int d = decimals_to_tell_apart(s.seg.ELWS(i), EL(1, i), 3);
                    throw InputError(g.bathymetry_file(jw), g.lines().line("ELWS", i), "WATER SURFACE ELEVATIONS",
                                     "ELWS",
                                     "segment " + to_string(i) + ": the water surface " +
                                         format_fixed_min(s.seg.ELWS(i), d) + " m lies above the top of the grid, " +
                                         format_fixed_min(EL(1, i), d) + " m (the top of layer 1)");
                }
}

}  // namespace

void DERIVE_GRID_GEOMETRY(ModelState& s) {
    LAYER_ELEVATIONS_AND_SURFACE(s);
    INITIAL_SURFACES_WITHIN_GRID(s);
    ACTIVE_SEGMENTS_AND_BOUNDARY_CELLS(s);
    BOUNDARY_WIDTHS_AND_CELL_AREAS(s);
    ONE_TIME_TABLES(s);
}

}  // namespace hs

// The downstream head of a sloped branch that joins the side of a segment of
// another waterbody: its last segment's layers meet the joined column at its
// downstream face, half the segment's drop below the segment's centre, and
// each layer's flow lands in the joined layers at that elevation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "state/model_state.hpp"
#include "structures/waterbody_links.hpp"

namespace hs {
namespace {

constexpr int NL = 24;

// Branch 1 (segments 2-4) in waterbody 1, sloped, its downstream head joined
// to segment 8 in the middle of branch 2 (segments 7-9) of waterbody 2; both
// surfaces at 17.5 m at the segment centres, bottoms near 8 m.
struct SlopedLink {
    ModelState s;
    WaterbodyLinks links;

    SlopedLink(const std::vector<double>& thick1, const std::vector<double>& thick2, double sine) {
        Dimensions& d = s.dims;
        d.NWATERBODIES = 2;
        d.NBRANCHES = 2;
        d.NSEGMENTS = 10;
        d.NLAYERS = NL;
        d.NGENERIC_CONSTITUENTS = 1;
        LAYOUT_CONSTITUENT_SLOTS(d);
        ALLOCATE_MODEL_STATE(s);
        links.WATERBODY(s);
        const std::vector<double>* thick[] = {&thick1, &thick2};
        const int first[] = {2, 7}, last[] = {4, 9};
        const double surface = 17.5, bottom = 8.0;
        for (int jw = 1; jw <= 2; ++jw) {
            const int jb = jw;
            s.wbset.WATERBODY_FIRST_BRANCH(jw) = jw;
            s.wbset.WATERBODY_LAST_BRANCH(jw) = jw;
            s.branch.BRANCH_UPSTREAM_SEGMENT(jb) = first[jb - 1];
            s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) = last[jb - 1];
            s.branch.CUS(jb) = first[jb - 1];
            const double sn = jb == 1 ? sine : 0.0;
            s.branch.BRANCH_SLOPE_SINE(jb) = sn;
            s.branch.BRANCH_SLOPE_COSINE(jb) = std::sqrt(1.0 - sn * sn);
            std::vector<double> top(NL + 2);
            top[1] = 20.0 + (*thick[jw - 1])[0];
            for (int k = 1; k <= NL; ++k) {
                s.wb.LAYER_THICKNESS(k, jw) = (*thick[jw - 1])[k - 1];
                top[k + 1] = top[k] - s.wb.LAYER_THICKNESS(k, jw);
            }
            int kt = 1;
            while (top[kt + 1] >= surface) ++kt;
            int kb = kt;
            while (kb < NL - 1 && top[kb + 1] > bottom) ++kb;
            s.wb.KTWB(jw) = kt;
            for (int i = first[jb - 1] - 1; i <= last[jb - 1] + 1; ++i) {
                s.seg.SEGMENT_LENGTH(i) = 800.0;
                s.seg.BOTTOM_LAYER(i) = kb;
                s.seg.Z(i) = (top[kt] - surface) / s.branch.BRANCH_SLOPE_COSINE(jb);
                s.seg.SURFACE_LAYER_THICKNESS_OLD(i) = surface - top[kt + 1];
                for (int k = 1; k <= NL; ++k) {
                    s.cell.LAYER_TOP_ELEVATION(k, i) = top[k];
                    s.cell.CELL_WIDTH(k, i) = k <= kb && k >= 2 ? 30.0 + k : 0.0;
                    const double h = k == kt ? surface - top[kt + 1] : s.wb.LAYER_THICKNESS(k, jw);
                    s.cell.BHR(k, i) = k <= kb && k >= kt ? s.cell.CELL_WIDTH(k, i) * h : 0.0;
                }
                s.seg.BHRKT1(i) = s.cell.BHR(kt, i);
                s.seg.BHRKT1_OLD(i) = s.cell.BHR(kt, i);
            }
        }
        s.branch.CURRENT_DOWNSTREAM_HEAD_SEGMENT(1) = 8;
        s.branch.DOWNSTREAM_HEAD_SEGMENT(1) = 8;
        s.branch.DOWNSTREAM_HEAD_BRANCH(1) = 2;
        s.run.DLT = 30.0;
    }

    // The flows that reach the layers of segment 8 from layer flows q(m) of
    // branch 1's downstream face.
    std::vector<double> remapped(const std::vector<double>& q) {
        for (int m = 1; m <= NL; ++m) s.branch.DOWNSTREAM_HEAD_LAYER_VOLUME(m, 1) = q[m] * s.run.DLT;
        s.run.IWATERBODY = 1;
        s.run.IBRANCH = 1;
        s.run.KT = s.wb.KTWB(1);
        s.run.IUPSTREAM_SEGMENT = s.branch.CUS(1);
        s.run.IDOWNSTREAM_SEGMENT = 4;
        for (int k = 1; k <= NL; ++k) s.cell.SOURCE_SINK_FLOW(k, 8) = 0.0;
        links.DOWNSTREAM_HEAD_FLOWS(s);
        std::vector<double> r(NL + 1, 0.0);
        for (int k = s.wb.KTWB(2); k <= s.seg.BOTTOM_LAYER(8); ++k) r[k] = links.DOWNSTREAM_HEAD_REMAPPED_FLOW(k, 8);
        return r;
    }
};

// Every layer of the sloped branch between its surface and bottom layers,
// alone: its flow is shared among the joined layers by the overlap of the
// joined layers with the layer as it lies at the downstream face.
TEST(SlopedBranchJoinedAtTheSide, HandsEachLayerFlowDownByHalfTheDropOfItsLastSegment) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> thickness(0.4, 2.0);
    int checked = 0, moved = 0;
    for (double sine : {0.0, 0.0008, 0.002, 0.004}) {
        for (int trial = 0; trial < 8; ++trial) {
            std::vector<double> t1(NL), t2(NL);
            for (auto& t : t1) t = thickness(rng);
            for (auto& t : t2) t = thickness(rng);
            SlopedLink c(t1, t2, sine);
            const auto& el = c.s.cell.LAYER_TOP_ELEVATION;
            const double drop = 0.5 * sine * c.s.seg.SEGMENT_LENGTH(4);  // m
            const int kt1 = c.s.wb.KTWB(1), kb1 = c.s.seg.BOTTOM_LAYER(4);
            const int kt2 = c.s.wb.KTWB(2), kb2 = c.s.seg.BOTTOM_LAYER(8);
            for (int m = kt1 + 1; m <= kb1; ++m) {
                const double top = el(m, 4) - drop, bottom = el(m + 1, 4) - drop;
                // Only a layer that lies wholly within the joined column.
                if (top > el(kt2 + 1, 8) || bottom < el(kb2 + 1, 8)) continue;
                std::vector<double> q(NL + 1, 0.0);
                q[m] = 3.0;
                const std::vector<double> r = c.remapped(q);
                double total = 0.0;
                for (int k = kt2; k <= kb2; ++k) {
                    const double overlap = std::max(0.0, std::min(top, el(k, 8)) - std::max(bottom, el(k + 1, 8)));
                    EXPECT_NEAR(r[k], 3.0 * overlap / (top - bottom), 1e-12)
                        << "slope " << sine << ", trial " << trial << ", layer " << m << " (" << bottom << " - " << top
                        << " m at the face), joined layer " << k;
                    total += r[k];
                }
                EXPECT_NEAR(total, 3.0, 1e-12);
                ++checked;
                // The drop moves the share of some joined layer.
                double level = 0.0;
                for (int k = kt2; k <= kb2; ++k) {
                    const double at_centre =
                        std::max(0.0, std::min(el(m, 4), el(k, 8)) - std::max(el(m + 1, 4), el(k + 1, 8)));
                    level = std::max(level, std::fabs(r[k] - 3.0 * at_centre / (top - bottom)));
                }
                if (level > 0.01) ++moved;
            }
        }
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(moved, 100);
}

}  // namespace
}  // namespace hs

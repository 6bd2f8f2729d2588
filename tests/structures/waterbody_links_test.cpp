// Remapping across waterbody links between different layer grids.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "state/model_state.hpp"
#include "structures/waterbody_links.hpp"

namespace hs {
namespace {

// Two waterbodies of one level branch each: branch 1 (segments 2-4) in
// waterbody 1, branch 2 (segments 7-9) in waterbody 2.  Each waterbody has
// its own layer thicknesses below a common top of layer 2 at 20 m; both
// surfaces stand at 17.5 m and both bottoms at or just below 10 m.
struct LinkCase {
    ModelState s;
    WaterbodyLinks links;
    static constexpr int NL = 24;

    LinkCase(const std::vector<double>& thick1, const std::vector<double>& thick2, double surface = 17.5,
             double bottom = 10.0) {
        Dimensions& d = s.dims;
        d.NWATERBODIES = 2;
        d.NBRANCHES = 2;
        d.NSEGMENTS = 10;
        d.NLAYERS = NL;
        d.NGENERIC_CONSTITUENTS = 2;
        LAYOUT_CONSTITUENT_SLOTS(d);
        ALLOCATE_MODEL_STATE(s);
        links.WATERBODY(s);
        const std::vector<double>* thick[] = {&thick1, &thick2};
        const int first[] = {2, 7}, last[] = {4, 9};
        for (int jw = 1; jw <= 2; ++jw) {
            s.wbset.WATERBODY_FIRST_BRANCH(jw) = jw;
            s.wbset.WATERBODY_LAST_BRANCH(jw) = jw;
            const int jb = jw;
            s.branch.BRANCH_UPSTREAM_SEGMENT(jb) = first[jb - 1];
            s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) = last[jb - 1];
            s.branch.CUS(jb) = first[jb - 1];
            s.branch.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb) = 0;
            s.branch.BRANCH_SLOPE_COSINE(jb) = 1.0;
            // Layer tops of the waterbody's grid.
            // Layer 1 (never active) lies above 20 m, layer 2 starts at 20 m.
            std::vector<double> top(NL + 2);
            top[1] = 20.0 + (*thick[jw - 1])[0];
            for (int k = 1; k <= NL; ++k) {
                const double t = k - 1 < static_cast<int>(thick[jw - 1]->size()) ? (*thick[jw - 1])[k - 1] : 1.0;
                s.wb.LAYER_THICKNESS(k, jw) = t;
                top[k + 1] = top[k] - t;
            }
            int kt = 1;
            while (top[kt + 1] >= surface) ++kt;
            int kb = kt;
            while (kb < NL - 1 && top[kb + 1] > bottom) ++kb;
            s.wb.KTWB(jw) = kt;
            for (int i = first[jb - 1] - 1; i <= last[jb - 1] + 1; ++i) {
                s.seg.SEGMENT_LENGTH(i) = 500.0;
                s.seg.BOTTOM_LAYER(i) = kb;
                s.seg.Z(i) = top[kt] - surface;
                s.seg.SURFACE_LAYER_THICKNESS_OLD(i) = surface - top[kt + 1];
                for (int k = 1; k <= NL; ++k) {
                    s.cell.LAYER_TOP_ELEVATION(k, i) = top[k];
                    const double width = k <= kb && k >= 2 ? 30.0 + k : 0.0;
                    s.cell.CELL_WIDTH(k, i) = width;
                    const double h = k == kt ? surface - top[kt + 1] : s.wb.LAYER_THICKNESS(k, jw);
                    s.cell.BHR(k, i) = k <= kb && k >= kt ? width * h : 0.0;
                }
                s.seg.BHRKT1(i) = s.cell.BHR(kt, i);
                s.seg.BHRKT1_OLD(i) = s.cell.BHR(kt, i);
            }
        }
        s.run.DLT = 30.0;
    }
    // Current indices of branch jb.
    void at_branch(int jb) {
        s.run.IWATERBODY = jb;
        s.run.IBRANCH = jb;
        s.run.KT = s.wb.KTWB(jb);
        s.run.IUPSTREAM_SEGMENT = s.branch.CUS(jb);
        s.run.IDOWNSTREAM_SEGMENT = s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb);
    }
    int kt(int jw) const { return s.wb.KTWB(jw); }
    int kb(int i) const { return s.seg.BOTTOM_LAYER(i); }
};

const std::vector<double> ones(30, 1.0);
const std::vector<double> twos(30, 2.0);

// Upstream head of branch `jb` joined to segment js; layer flows q(m) of its
// face, m^3/s.
std::vector<double> upstream_head_flows(LinkCase& c, int jb, int js, const std::vector<double>& q) {
    c.s.branch.UPSTREAM_HEAD_SEGMENT(jb) = js;
    c.s.branch.UPSTREAM_HEAD_BRANCH(jb) = 3 - jb;
    for (int m = 1; m <= LinkCase::NL; ++m) c.s.branch.UPSTREAM_HEAD_LAYER_VOLUME(m, jb) = q[m] * c.s.run.DLT;
    c.at_branch(jb);
    c.links.UPSTREAM_HEAD_FLOWS(c.s);
    std::vector<double> r(LinkCase::NL + 1, 0.0);
    for (int k = 1; k <= LinkCase::NL; ++k) r[k] = c.links.UPSTREAM_HEAD_REMAPPED_FLOW(k, js);
    return r;
}

std::vector<double> layer_flows(int n, double scale = 1.0) {
    std::vector<double> q(LinkCase::NL + 1, 0.0);
    for (int m = 1; m <= LinkCase::NL && m <= n; ++m) q[m] = scale * (1.0 + 0.1 * m);
    return q;
}

TEST(WaterbodyLinks, IdenticalGridsCopyLayerForLayer) {
    LinkCase c(ones, ones);
    const std::vector<double> q = layer_flows(LinkCase::NL);
    const std::vector<double> r = upstream_head_flows(c, 1, 8, q);
    for (int k = c.kt(2); k <= c.kb(8); ++k) EXPECT_NEAR(r[k], q[k], 1e-14) << k;
    EXPECT_EQ(c.s.run.IBRANCH_JOINED, 2);
    for (int k = c.kt(2); k <= c.kb(8); ++k) EXPECT_EQ(c.s.cell.SOURCE_SINK_FLOW(k, 8), -r[k]);

    // Profiles copy the joined segment's values into the boundary cells.
    for (int k = 1; k <= LinkCase::NL; ++k) {
        c.s.cell.T2(k, 8) = 10.0 + k;
        c.s.cell.TEMPERATURE(k, 8) = 5.0 + k;
    }
    c.s.param.NACTIVE_CONSTITUENTS = 1;
    c.s.param.ACTIVE_CONSTITUENT_LIST(1) = 2;
    for (int k = 1; k <= LinkCase::NL; ++k) c.s.conc.CONCENTRATION_OLD(k, 8, 2) = 100.0 * k;
    c.links.UPSTREAM_HEAD_PROFILES(c.s);
    for (int k = c.kt(1); k <= c.kb(2); ++k) {
        EXPECT_DOUBLE_EQ(c.s.cell.T2(k, 1), 10.0 + k);
        EXPECT_DOUBLE_EQ(c.s.cell.TEMPERATURE(k, 1), 5.0 + k);
        EXPECT_DOUBLE_EQ(c.s.conc.CONCENTRATION_NEW(k, 1, 2), 100.0 * k);
        EXPECT_EQ(c.s.conc.CONCENTRATION(k, 1, 1), 0.0);  // not active: untouched
    }
    // Velocities: the joined layer's flow over the branch's face area.
    for (int k = 1; k <= LinkCase::NL; ++k) c.s.cell.U(k, 8) = 0.01 * k;
    c.links.UPSTREAM_HEAD_VELOCITY(c.s);
    for (int k = c.kt(1); k <= c.kb(2); ++k)
        EXPECT_NEAR(c.s.cell.U(k, 1), 0.01 * k * c.s.cell.BHR(k, 8) / c.s.cell.BHR(k, 1), 1e-15);
}

TEST(WaterbodyLinks, TwiceAndHalfAsThickLayersSumAndShare) {
    // Branch 1 with 1 m layers joined to waterbody 2 with 2 m layers: each
    // joined layer takes two branch layers whole.
    {
        LinkCase c(ones, twos);
        const std::vector<double> q = layer_flows(LinkCase::NL);
        const std::vector<double> r = upstream_head_flows(c, 1, 8, q);
        ASSERT_EQ(c.kt(1), 4);  // 17.5 .. 17, then 1 m layers down to 10 m
        ASSERT_EQ(c.kt(2), 3);  // 17.5 .. 16, then 2 m layers
        for (int k = 3; k <= c.kb(8); ++k) EXPECT_NEAR(r[k], q[2 * k - 2] + q[2 * k - 1], 1e-13) << k;
    }
    // Branch 2 with 2 m layers joined to waterbody 1 with 1 m layers: the
    // surface layer (1.5 m) shares 1/3 and 2/3; each deeper layer halves.
    {
        LinkCase c(ones, twos);
        const std::vector<double> q = layer_flows(LinkCase::NL);
        const std::vector<double> r = upstream_head_flows(c, 2, 3, q);
        EXPECT_NEAR(r[4], q[3] / 3.0, 1e-14);
        EXPECT_NEAR(r[5], 2.0 * q[3] / 3.0, 1e-14);
        for (int k = 6; k <= c.kb(3); ++k) EXPECT_NEAR(r[k], 0.5 * q[(k + 2) / 2], 1e-14) << k;
    }
}

TEST(WaterbodyLinks, ProfilesAreAreaWeightedAcrossThickerLayers) {
    LinkCase c(twos, ones);  // branch 1 has 2 m layers, the joined segment 1 m layers
    c.s.branch.UPSTREAM_HEAD_SEGMENT(1) = 8;
    for (int k = 1; k <= LinkCase::NL; ++k) c.s.cell.T2(k, 8) = c.s.cell.TEMPERATURE(k, 8) = 10.0 + k;
    c.at_branch(1);
    c.links.UPSTREAM_HEAD_PROFILES(c.s);
    // Branch layer 4 (16 .. 14 m) spans joined layers 6 (16 .. 15) and 7.
    const double w6 = c.s.cell.CELL_WIDTH(6, 8), w7 = c.s.cell.CELL_WIDTH(7, 8);
    EXPECT_NEAR(c.s.cell.T2(4, 1), (w6 * 16.0 + w7 * 17.0) / (w6 + w7), 1e-12);
    // And the other way: both halves of a thick layer take its value.
    LinkCase h(ones, twos);
    h.s.branch.UPSTREAM_HEAD_SEGMENT(1) = 8;
    for (int k = 1; k <= LinkCase::NL; ++k) h.s.cell.T2(k, 8) = h.s.cell.TEMPERATURE(k, 8) = 10.0 + k;
    h.at_branch(1);
    h.links.UPSTREAM_HEAD_PROFILES(h.s);
    EXPECT_DOUBLE_EQ(h.s.cell.T2(6, 1), 14.0);
    EXPECT_DOUBLE_EQ(h.s.cell.T2(7, 1), 14.0);
}

// Random layer grids, surfaces and bottoms: the remapped head flows add up
// to the head flow, the boundary-face velocities carry the joined flow, and
// the head sources move exactly the mass the head flows carry.
TEST(WaterbodyLinks, RemappingConservesOnRandomGrids) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> thick(0.3, 2.5), level(14.0, 18.5), depth(6.0, 12.0), flow(-2.0, 3.0);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<double> t1(30), t2(30);
        for (auto& t : t1) t = thick(rng);
        for (auto& t : t2) t = thick(rng);
        LinkCase c(t1, t2, level(rng), depth(rng));
        // Different bottoms on the two sides.
        c.s.seg.BOTTOM_LAYER(8) = std::max(c.kt(2) + 1, c.kb(8) - static_cast<int>(trial % 3));
        std::vector<double> q(LinkCase::NL + 1, 0.0);
        for (int m = c.kt(1); m <= c.kb(2); ++m) q[m] = flow(rng);
        const std::vector<double> r = upstream_head_flows(c, 1, 8, q);
        const double total = std::accumulate(q.begin(), q.end(), 0.0);
        double remapped = 0.0;
        for (int k = c.kt(2); k <= c.kb(8); ++k) remapped += r[k];
        EXPECT_NEAR(remapped, total, 1e-12 * (1.0 + std::abs(total))) << trial;

        // Mass: a tracer of different values in the boundary cell and the
        // first segment, valued where each share's water comes from.
        for (int k = 1; k <= LinkCase::NL; ++k) {
            c.s.cell.TEMPERATURE(k, 1) = 10.0 + k;
            c.s.cell.TEMPERATURE(k, 2) = 30.0 - k;
        }
        c.s.cell.TEMPERATURE_SOURCE_SINK.fill(0.0);
        c.links.UPSTREAM_HEAD_SOURCES(c.s, c.s.cell.TEMPERATURE, c.s.cell.TEMPERATURE_SOURCE_SINK);
        double carried = 0.0, booked = 0.0;
        for (int m = c.kt(1); m <= c.kb(2); ++m)
            carried += q[m] * (q[m] >= 0.0 ? c.s.cell.TEMPERATURE(m, 1) : c.s.cell.TEMPERATURE(m, 2));
        for (int k = 1; k <= LinkCase::NL; ++k) booked += c.s.cell.TEMPERATURE_SOURCE_SINK(k, 8);
        EXPECT_NEAR(booked, -carried, 1e-11 * (1.0 + std::abs(carried))) << trial;

        // What the branch's transport moved through each of its layers
        // reaches the joined segment whole.
        std::vector<double> transfer(LinkCase::NL, 0.0);
        double moved = 0.0;
        for (int m = c.kt(1); m <= c.kb(2); ++m) moved += transfer[m - 1] = 600.0 * flow(rng);
        c.s.cell.TEMPERATURE_SOURCE_SINK.fill(0.0);
        c.links.UPSTREAM_HEAD_SOURCES(c.s, transfer.data(), c.s.cell.TEMPERATURE_SOURCE_SINK);
        booked = 0.0;
        for (int k = 1; k <= LinkCase::NL; ++k) booked += c.s.cell.TEMPERATURE_SOURCE_SINK(k, 8);
        EXPECT_NEAR(booked, -moved / c.s.run.DLT, 1e-11 * (1.0 + std::abs(moved))) << trial;

        // Velocity: flow through the joined face reaches the boundary face.
        double joined_flow = 0.0;
        for (int k = c.kt(2); k <= c.kb(8); ++k) {
            c.s.cell.U(k, 8) = flow(rng) * 0.1;
            joined_flow += c.s.cell.U(k, 8) * (k == c.kt(2) ? c.s.seg.BHRKT1(8) : c.s.cell.BHR(k, 8));
        }
        c.links.UPSTREAM_HEAD_VELOCITY(c.s);
        double face_flow = 0.0;
        for (int k = c.kt(1); k <= c.kb(2); ++k)
            face_flow += c.s.cell.U(k, 1) * (k == c.kt(1) ? c.s.seg.BHRKT1(1) : c.s.cell.BHR(k, 1));
        EXPECT_NEAR(face_flow, joined_flow, 1e-12 * (1.0 + std::abs(joined_flow))) << trial;
    }
}

TEST(WaterbodyLinks, DownstreamHeadFlowsAndSourcesFollowTheSameShares) {
    LinkCase c(twos, ones);
    c.s.branch.CURRENT_DOWNSTREAM_HEAD_SEGMENT(1) = 8;
    c.s.branch.DOWNSTREAM_HEAD_BRANCH(1) = 2;
    std::vector<double> q = layer_flows(LinkCase::NL, -0.5);
    for (int m = 1; m <= LinkCase::NL; ++m) c.s.branch.DOWNSTREAM_HEAD_LAYER_VOLUME(m, 1) = q[m] * c.s.run.DLT;
    c.at_branch(1);
    c.links.DOWNSTREAM_HEAD_FLOWS(c.s);
    double total = 0.0, remapped = 0.0;
    for (int m = c.kt(1); m <= c.kb(4); ++m) total += q[m];
    for (int k = 1; k <= LinkCase::NL; ++k) {
        remapped += c.links.DOWNSTREAM_HEAD_REMAPPED_FLOW(k, 8);
        EXPECT_EQ(c.s.cell.SOURCE_SINK_FLOW(k, 8), c.links.DOWNSTREAM_HEAD_REMAPPED_FLOW(k, 8));
    }
    EXPECT_NEAR(remapped, total, 1e-13);
    // Every joined layer that receives flow receives its heat too, down to
    // the bottom: a uniform temperature gives heat = temperature x flow.
    c.s.cell.TEMPERATURE.fill(12.0);
    c.links.DOWNSTREAM_HEAD_SOURCES(c.s, c.s.cell.TEMPERATURE, c.s.cell.TEMPERATURE_SOURCE_SINK);
    for (int k = 1; k <= LinkCase::NL; ++k)
        EXPECT_NEAR(c.s.cell.TEMPERATURE_SOURCE_SINK(k, 8), 12.0 * c.links.DOWNSTREAM_HEAD_REMAPPED_FLOW(k, 8), 1e-12)
            << k;
}

TEST(WaterbodyLinks, BranchMomentumAddsMagnitudesByJunctionAngle) {
    const double pi = 3.14159265359;
    struct Case {
        double angle;
        bool momentum, lateral;
    };
    const Case cases[] = {{0.0, true, false}, {pi / 2.0, false, true}, {pi, true, false}, {pi / 4.0, true, true}};
    for (const Case& k : cases) {
        for (double sign : {1.0, -1.0}) {
            LinkCase c(ones, twos);
            // Branch 2 joins segment 3 of branch 1 with its upstream end.
            const int f = c.s.branch.CUS(2) - 1;
            for (int m = 1; m <= LinkCase::NL; ++m) {
                c.s.branch.UPSTREAM_HEAD_LAYER_FLOW(m, 2) = sign * 0.5 * m;
                c.s.cell.U(m, f) = sign * 0.02 * m;
            }
            c.at_branch(1);
            c.s.run.ISEGMENT = 3;
            c.s.run.IBRANCH_JOINED = 2;
            c.links.UPSTREAM_BRANCH_MOMENTUM(c.s, k.angle);
            EXPECT_EQ(c.s.run.IBRANCH_JOINED, 2);
            EXPECT_EQ(c.s.run.ISEGMENT, 3);
            double mom = 0.0, lat = 0.0;
            for (int l = 1; l <= LinkCase::NL; ++l) {
                EXPECT_GE(c.s.cell.BRANCH_INFLOW_MOMENTUM(l, 3), 0.0);
                mom += c.s.cell.BRANCH_INFLOW_MOMENTUM(l, 3);
                lat += c.s.cell.LATERAL_INFLOW_MAGNITUDE(l, 3);
            }
            EXPECT_EQ(mom > 1e-9, k.momentum) << k.angle;
            EXPECT_EQ(lat > 1e-9, k.lateral) << k.angle;
            if (k.lateral) {
                // The lateral inflow is the whole joining flow times |sin|.
                double q = 0.0;
                for (int m = c.kt(2); m <= c.kb(7); ++m) q += std::abs(c.s.branch.UPSTREAM_HEAD_LAYER_FLOW(m, 2));
                EXPECT_NEAR(lat, q * std::abs(std::sin(k.angle)), 1e-9);
            }
        }
    }
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

// A flow through one layer of the head face lands in the joined segment's
// layers that lie at its elevations, each taking the share of the source
// layer that it overlaps: a layer at 12-13 m on one grid reaches the layers
// between 12 and 13 m on the other, nowhere else.
TEST(WaterbodyLinks, ALayerFlowLandsAtItsOwnElevation) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> thick(0.3, 2.5);
    int checked = 0;
    for (int trial = 0; trial < 30; ++trial) {
        std::vector<double> t1(30), t2(30);
        for (auto& t : t1) t = thick(rng);
        for (auto& t : t2) t = thick(rng);
        LinkCase c(t1, t2, 17.5, 8.0);
        const int kt1 = c.kt(1), kb1 = c.kb(2), kt2 = c.kt(2), kb2 = c.kb(8);
        const auto& el = c.s.cell.LAYER_TOP_ELEVATION;
        for (int m = kt1 + 1; m < kb1; ++m) {
            // The source layer must lie within the joined column.
            const double top = el(m, 1), bottom = el(m + 1, 1);
            if (top > el(kt2 + 1, 8) || bottom < el(kb2 + 1, 8)) continue;
            std::vector<double> q(LinkCase::NL + 1, 0.0);
            q[m] = 2.0;
            const std::vector<double> r = upstream_head_flows(c, 1, 8, q);
            for (int k = 1; k <= LinkCase::NL; ++k) {
                const double overlap =
                    k < kt2 || k > kb2 ? 0.0 : std::max(0.0, std::min(top, el(k, 8)) - std::max(bottom, el(k + 1, 8)));
                EXPECT_NEAR(r[k], 2.0 * overlap / (top - bottom), 1e-12)
                    << "trial " << trial << ", source layer " << m << " (" << bottom << " - " << top << " m), layer " << k;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace hs

// Gate and spillway flows against the textbook orifice and weir laws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "structure_fixture.hpp"
#include "structures/structure_flows.hpp"

namespace hs {
namespace {

constexpr double g = 9.81;
constexpr double cd = 0.6, gate_width = 3.0;   // orifice discharge coefficient and gate width
constexpr double cw = 1.7, weir_width = 10.0;  // broad-crested weir coefficient (m^0.5/s) and width
const double none = std::numeric_limits<double>::quiet_NaN();  // no downstream segment

// Orifice: Q = Cd b o sqrt(2 g h).  Weir: Q = Cw b h^1.5.
double orifice(double o, double h) { return cd * gate_width * o * std::sqrt(2.0 * g * h); }
double weir(double h) { return cw * weir_width * std::pow(h, 1.5); }

GateLaw textbook_gate(double sill, double opening) {
    GateLaw law;
    law.sill = sill;
    law.opening = opening;
    law.free_coefficient = cd * gate_width * std::sqrt(2.0 * g);
    law.free_head_exponent = 0.5;
    law.free_opening_exponent = 1.0;
    law.submerged_coefficient = cd * gate_width * std::sqrt(2.0 * g);
    law.submerged_head_exponent = 0.5;
    law.submerged_opening_exponent = 1.0;
    law.weir_free_coefficient = cw * gate_width;
    law.weir_free_exponent = 1.5;
    law.weir_submerged_coefficient = 2.0;
    law.weir_submerged_exponent = 0.5;
    return law;
}

WeirLaw textbook_spillway(double crest) {
    WeirLaw law;
    law.crest = crest;
    law.free_coefficient = cw * weir_width;
    law.free_exponent = 1.5;
    law.submerged_coefficient = 25.0;
    law.submerged_exponent = 0.5;
    return law;
}

struct GateCase {
    const char* name;
    double sill, opening, u, d, bottom, expected;
};

TEST(GateFlow, TextbookOrificeAndWeirLaws) {
    const GateCase cases[] = {
        {"free orifice, tail below the sill", 6.0, 0.5, 8.0, 5.0, 6.0, orifice(0.5, 2.0)},
        {"free orifice, tail above the sill", 6.0, 0.5, 8.0, 7.0, 6.0, orifice(0.5, 1.0)},
        {"submerged orifice", 6.0, 0.5, 8.0, 7.5, 6.0, orifice(0.5, 0.5)},
        {"ratio exactly 0.67 is free", 10.0, 0.5, 100.0, 67.0, 0.0, orifice(0.5, 33.0)},
        {"ratio above 0.67 is submerged", 10.0, 0.5, 100.0, 67.5, 0.0, orifice(0.5, 32.5)},
        {"tail at the bottom is free", 6.0, 0.5, 8.0, 6.0, 6.0, orifice(0.5, 2.0)},
        {"opening 0.8 of the head: free weir", 6.0, 1.6, 8.0, 5.0, 6.0, cw * gate_width * std::pow(2.0, 1.5)},
        {"large opening, submerged weir", 6.0, 3.0, 8.0, 7.5, 6.0, 2.0 * std::sqrt(0.5)},
        {"both levels at the sill", 6.0, 0.5, 6.0, 6.0, 6.0, 0.0},
        {"head at the sill, tail below", 6.0, 0.5, 6.0, 5.0, 6.0, 0.0},
        {"closed gate", 6.0, 0.0, 8.0, 5.0, 6.0, 0.0},
        {"negative opening counts as closed", 6.0, -0.5, 8.0, 5.0, 6.0, 0.0},
        {"reversed, upstream below the sill", 6.0, 0.5, 5.0, 8.0, 6.0, -orifice(0.5, 2.0)},
        {"reversed, both above the sill", 6.0, 0.5, 7.0, 8.0, 6.0, -orifice(0.5, 1.0)},
        {"reversed and submerged", 6.0, 0.5, 7.5, 8.0, 6.0, -orifice(0.5, 0.5)},
        {"free outfall", 6.0, 0.5, 8.0, none, 6.0, orifice(0.5, 2.0)},
        {"free outfall below its sill", 6.0, 0.5, 5.0, none, 6.0, 0.0},
        {"free outfall with a sill below -100 m", -200.0, 0.5, 8.0, none, 6.0, orifice(0.5, 208.0)},
    };
    for (const GateCase& c : cases) {
        const bool has_down = !std::isnan(c.d);
        const double q = gate_law_flow(textbook_gate(c.sill, c.opening), c.u, has_down ? c.d : 0.0, has_down,
                                       c.bottom, 0.0);
        EXPECT_NEAR(q, c.expected, 1e-12 * (1.0 + std::abs(c.expected))) << c.name;
    }
}

TEST(GateFlow, SubmergedOpeningExponentAsElevation) {
    // Without a submerged law, a submerged opening exponent is the level the
    // free head is measured from.
    GateLaw law = textbook_gate(6.0, 0.5);
    law.submerged_coefficient = 0.0;
    law.submerged_opening_exponent = 7.0;
    EXPECT_NEAR(gate_law_flow(law, 8.0, 5.0, true, 6.0, 0.0), orifice(0.5, 1.0), 1e-12);
    // The velocity head of the approach flow keeps a gate free.
    law = textbook_gate(6.0, 0.5);
    EXPECT_NEAR(gate_law_flow(law, 8.0, 7.5, true, 6.0, 0.0), orifice(0.5, 0.5), 1e-12);
    EXPECT_NEAR(gate_law_flow(law, 8.0, 7.5, true, 6.0, 4.0), orifice(0.5, 0.5), 1e-12);  // 1.5/2.82 < 0.67: free
}

struct SpillwayCase {
    const char* name;
    double crest, u, d, bottom, expected;
};

TEST(SpillwayFlow, TextbookWeirLaws) {
    const SpillwayCase cases[] = {
        {"free weir", 6.0, 8.0, 5.0, 6.0, weir(2.0)},
        {"tail above the crest, free", 6.0, 8.0, 7.0, 6.0, weir(1.0)},
        {"submerged", 6.0, 8.0, 7.5, 6.0, 25.0 * std::sqrt(0.5)},
        {"ratio exactly 0.67 is free", 10.0, 100.0, 67.0, 0.0, weir(33.0)},
        {"both levels below the crest", 6.0, 5.5, 5.0, 6.0, 0.0},
        {"both levels at the crest", 6.0, 6.0, 6.0, 6.0, 0.0},
        {"tail at the crest, head below", 6.0, 5.5, 6.0, 6.0, 0.0},
        {"reversed, upstream below the crest", 6.0, 5.0, 8.0, 6.0, -weir(2.0)},
        {"reversed, both above the crest", 6.0, 7.0, 8.0, 6.0, -weir(1.0)},
        {"free outfall", 6.0, 8.0, none, 6.0, weir(2.0)},
        {"free outfall with a crest below -1 m", -5.0, 8.0, none, 6.0, weir(13.0)},
        {"free outfall below its crest", 6.0, 5.0, none, 6.0, 0.0},
    };
    for (const SpillwayCase& c : cases) {
        const bool has_down = !std::isnan(c.d);
        const double q =
            spillway_law_flow(textbook_spillway(c.crest), c.u, has_down ? c.d : 0.0, has_down, c.bottom, 0.0);
        EXPECT_NEAR(q, c.expected, 1e-12 * (1.0 + std::abs(c.expected))) << c.name;
    }
}

// Free and submerged laws that give different numbers, so that each case can
// only pass on the branch of the law it names.  Gate: free 2 h^0.5 o^1.0,
// submerged 3 dh^0.7 o^1.2, free weir 4 h^1.5, submerged weir 5 dh^0.6.
GateLaw distinct_gate(double opening) {
    GateLaw law;
    law.sill = 6.0;
    law.opening = opening;
    law.free_coefficient = 2.0;
    law.free_head_exponent = 0.5;
    law.free_opening_exponent = 1.0;
    law.submerged_coefficient = 3.0;
    law.submerged_head_exponent = 0.7;
    law.submerged_opening_exponent = 1.2;
    law.weir_free_coefficient = 4.0;
    law.weir_free_exponent = 1.5;
    law.weir_submerged_coefficient = 5.0;
    law.weir_submerged_exponent = 0.6;
    return law;
}

struct DistinctCase {
    const char* name;
    double opening, u, d, bottom, v, expected;
};

TEST(GateFlow, FreeSubmergedAndWeirLawsAreToldApart) {
    const double o = 0.5;
    const double free_2 = 2.0 * std::sqrt(2.0) * o;                     // free, head 2 over the sill
    const double free_half = 2.0 * std::sqrt(0.5) * o;                  // free, head u - d = 0.5
    const double sub_half = 3.0 * std::pow(0.5, 0.7) * std::pow(o, 1.2);  // submerged, u - d = 0.5
    const DistinctCase cases[] = {
        {"free orifice below the sill", o, 8.0, 5.0, 6.0, 0.0, free_2},
        {"free orifice, tail above the sill: head u - d", o, 8.0, 7.0, 6.0, 0.0, 2.0 * 1.0 * o},
        {"ratio 0.75: submerged law", o, 8.0, 7.5, 6.0, 0.0, sub_half},
        {"slow approach (v = 1): ratio 0.73, still submerged", o, 8.0, 7.5, 6.0, 1.0, sub_half},
        {"fast approach (v = 3): the velocity head frees it", o, 8.0, 7.5, 6.0, 3.0, free_half},
        {"velocity head counts with either sign", o, 8.0, 7.5, 6.0, -3.0, free_half},
        {"a higher bottom frees it: ratio 0.5 above 7 m", o, 8.0, 7.5, 7.0, 0.0, free_half},
        {"tail at the bottom is free", o, 8.0, 7.5, 7.5, 0.0, free_half},
        {"reversed and submerged", o, 7.5, 8.0, 6.0, 0.0, -sub_half},
        {"opening exactly 0.8 of the head: free weir", 1.6, 8.0, 5.0, 6.0, 0.0, 4.0 * std::pow(2.0, 1.5)},
        {"opening just under 0.8 of the head: orifice", 1.59, 8.0, 5.0, 6.0, 0.0, 2.0 * std::sqrt(2.0) * 1.59},
        {"weir, submerged", 3.0, 8.0, 7.5, 6.0, 0.0, 5.0 * std::pow(0.5, 0.6)},
        {"weir, fast approach frees it", 3.0, 8.0, 7.5, 6.0, 3.0, 4.0 * std::pow(0.5, 1.5)},
    };
    for (const DistinctCase& c : cases) {
        const double q = gate_law_flow(distinct_gate(c.opening), c.u, c.d, true, c.bottom, c.v);
        EXPECT_NEAR(q, c.expected, 1e-12 * (1.0 + std::abs(c.expected))) << c.name;
    }
}

TEST(SpillwayFlow, VelocityHeadAndBottomDecideSubmergence) {
    const WeirLaw law = textbook_spillway(6.0);  // free 17 h^1.5, submerged 25 dh^0.5
    const DistinctCase cases[] = {
        {"submerged at rest", 0.0, 8.0, 7.5, 6.0, 0.0, 25.0 * std::sqrt(0.5)},
        {"fast approach frees it", 0.0, 8.0, 7.5, 6.0, 3.0, weir(0.5)},
        {"a higher bottom frees it", 0.0, 8.0, 7.5, 7.0, 0.0, weir(0.5)},
        {"reversed, submerged", 0.0, 7.5, 8.0, 6.0, 0.0, -25.0 * std::sqrt(0.5)},
    };
    for (const DistinctCase& c : cases) {
        const double q = spillway_law_flow(law, c.u, c.d, true, c.bottom, c.v);
        EXPECT_NEAR(q, c.expected, 1e-12 * (1.0 + std::abs(c.expected))) << c.name;
    }
}

TEST(StructureFlows, LevelsFromTheStateAndFreeOutfalls) {
    ModelState s;
    test::build_structure_state(s);
    StructureArrays& st = s.struc;
    const GateLaw gl = textbook_gate(6.5, 0.5);
    st.GATE_SILL_ELEVATION(1) = gl.sill;
    st.GATE_OPENING(1) = gl.opening;
    st.GATE_FREE_COEFFICIENT(1) = gl.free_coefficient;
    st.GATE_FREE_HEAD_EXPONENT(1) = 0.5;
    st.GATE_FREE_OPENING_EXPONENT(1) = 1.0;
    st.SPILLWAY_CREST_ELEVATION(1) = 6.5;
    st.SPILLWAY_FREE_COEFFICIENT(1) = cw * weir_width;
    st.SPILLWAY_FREE_EXPONENT(1) = 1.5;

    test::set_level(s, 3, 8.5);
    test::set_level(s, 6, 6.0);
    GATE_FLOW(s);
    SPILLWAY_FLOW(s);
    EXPECT_NEAR(st.GATE_DISCHARGE(1), orifice(0.5, 2.0), 1e-12);
    EXPECT_NEAR(st.SPILLWAY_DISCHARGE(1), weir(2.0), 1e-12);

    // Levels swapped: the same flows, reversed.
    test::set_level(s, 3, 6.0);
    test::set_level(s, 6, 8.5);
    GATE_FLOW(s);
    SPILLWAY_FLOW(s);
    EXPECT_NEAR(st.GATE_DISCHARGE(1), -orifice(0.5, 2.0), 1e-12);
    EXPECT_NEAR(st.SPILLWAY_DISCHARGE(1), -weir(2.0), 1e-12);

    // Without a downstream segment, a structure whose sill or crest lies far
    // below the old fixed tail levels still drains only downstream.
    st.GATE_DOWNSTREAM_SEGMENT(1) = 0;
    st.SPILLWAY_DOWNSTREAM_SEGMENT(1) = 0;
    st.GATE_SILL_ELEVATION(1) = -150.0;
    st.SPILLWAY_CREST_ELEVATION(1) = -3.0;
    GATE_FLOW(s);
    SPILLWAY_FLOW(s);
    EXPECT_NEAR(st.GATE_DISCHARGE(1), orifice(0.5, 156.0), 1e-9);
    EXPECT_NEAR(st.SPILLWAY_DISCHARGE(1), weir(9.0), 1e-9);

    // An in-line structure on a sloping branch reads its level at the
    // downstream face of its segment: half a segment lower.
    s.branch.BRANCH_SLOPE_SINE(1) = 0.001;
    st.SPILLWAY_LATERAL(1) = false;
    st.SPILLWAY_CREST_ELEVATION(1) = 4.0;
    SPILLWAY_FLOW(s);
    EXPECT_NEAR(st.SPILLWAY_DISCHARGE(1), weir(6.0 - 4.0 - 0.5), 1e-9);
}

TEST(StructureFlows, ReceivingLevelAtTheUpstreamFaceOfASlopedBranch) {
    // A lateral spillway from segment 3 into segment 6, the first segment of a
    // sloping branch: the receiving level is read half a segment upstream of
    // the centre, 0.5 m higher at a slope of 0.001 over 1000 m.  Crest 6 m,
    // upstream level 8 m, the centre of segment 6 at 6.5 m, so the tail level
    // 7 m stands above the crest and the free head is u - d = 1 m.
    ModelState s;
    test::build_structure_state(s);
    StructureArrays& st = s.struc;
    st.SPILLWAY_CREST_ELEVATION(1) = 6.0;
    st.SPILLWAY_FREE_COEFFICIENT(1) = cw * weir_width;
    st.SPILLWAY_FREE_EXPONENT(1) = 1.5;
    s.branch.BRANCH_SLOPE_SINE(2) = 0.001;
    test::set_level(s, 3, 8.0);
    test::set_level(s, 6, 6.5);
    SPILLWAY_FLOW(s);
    EXPECT_NEAR(st.SPILLWAY_DISCHARGE(1), weir(1.0), 1e-9);
    // The same segment inside its branch (not its first) reads the centre.
    s.branch.BRANCH_UPSTREAM_SEGMENT(2) = 5;
    SPILLWAY_FLOW(s);
    EXPECT_NEAR(st.SPILLWAY_DISCHARGE(1), weir(1.5), 1e-9);
}

}  // namespace
}  // namespace hs

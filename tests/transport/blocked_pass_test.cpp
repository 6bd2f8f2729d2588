// A pass made block of columns by block (as step completion makes it) must
// give, bit for bit, what the five operations give one after the other over
// the whole branch: the new fields, the face fluxes, the weights the
// temperature pass keeps and the coefficient rows the vertical sweep leaves,
// over two steps (the second with every flow turned), for every scheme.  The
// grid is a deep one, so that a block holds only a few of its columns and
// the branch spans several blocks, the last one short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "transport_fixture.hpp"

namespace hs {
namespace {

using testing::GridLayout;
using testing::TransportCase;

constexpr int kLayers = 200, kSegments = 33, kFirst = 2, kLast = 32;
constexpr int kFilledSlots = 12;  // constituent slots 2 .. 12 hold fields

GridLayout deep_branch() {
    GridLayout g;
    g.nlayers = kLayers;
    g.nsegments = kSegments;
    g.branches = {{kFirst, kLast}};
    g.segment_length.clear();
    g.bottom_layer.clear();
    for (int i = 1; i <= kSegments; ++i) {
        g.segment_length.push_back(300.0 + 120.0 * std::sin(0.9 * i));
        // Stepped bottoms, a few columns of one or two layers among them.
        int kb = kLayers - 1 - static_cast<int>(60.0 * (1.0 + std::sin(0.7 * i)));
        if (i == 9) kb = 2;
        if (i == 10) kb = 3;
        g.bottom_layer.push_back(kb);
    }
    g.layer_thickness = {std::vector<Real>(kLayers)};
    for (int k = 1; k <= kLayers; ++k) g.layer_thickness[0][k - 1] = 0.4 + 0.3 * std::sin(0.37 * k) * std::sin(0.37 * k);
    g.dlt = 40.0;
    return g;
}

struct DeepRun {
    TransportCase c{deep_branch()};
    explicit DeepRun(bool upwind, bool ultimate) {
        ModelState& s = c.s();
        for (int i = kFirst; i <= kLast; ++i) s.seg.SURFACE_LAYER_THICKNESS(i) = 0.2 + 0.01 * i;
        s.cell.INTERNAL_WEIR_CELL(3, 15) = true;
        c.derive_geometry();
        s.wbset.VERTICAL_IMPLICIT_WEIGHT(1) = 0.55;
        c.set_scheme(upwind, ultimate);
        s.run.CONSTITUENT_COMPUTATION_ON = true;
        set_flows(1.0);
    }
    void set_flows(Real scale) {
        ModelState& s = c.s();
        for (int i = 1; i <= kSegments; ++i)
            for (int k = 1; k <= kLayers; ++k) {
                s.cell.U(k, i) = scale * 0.3 * std::sin(1.1 * i + 0.05 * k);
                s.cell.VERTICAL_VELOCITY(k, i) = scale * 1e-3 * std::cos(0.8 * i - 0.13 * k);
                s.cell.LONGITUDINAL_DISPERSION(k, i) = 1.5 + std::sin(0.3 * i * k);
                s.cell.VERTICAL_DIFFUSIVITY(k, i) = 1e-4 * (1.5 + std::cos(0.2 * k + i));
                s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = 0.9 * s.cell.VERTICAL_DIFFUSIVITY(k, i);
                s.cell.TEMPERATURE(k, i) = 8.0 + 10.0 * std::exp(-0.03 * k) + std::sin(0.9 * i) * std::cos(0.21 * k);
                s.cell.TEMPERATURE_SOURCE_SINK(k, i) = 0.3 * std::cos(i + 0.5 * k);
                for (int jc = 2; jc <= kFilledSlots; ++jc) {
                    // Steps in the field, so that the limiter meets every case.
                    s.conc.CONCENTRATION_OLD(k, i, jc) = jc + ((k / 7 + i / 3 + jc) % 3) * 2.5 + 0.01 * k;
                    // Columns without sources among them, some of them signed zeros.
                    s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, jc) =
                        i % 3 == 0 ? (i % 2 == 0 ? -0.0 : 0.0) : 0.1 * std::sin(jc * i + k);
                    s.conc.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, jc) = 1e-6 * std::cos(k - jc * i);
                }
                s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, 1) = 0.0;
            }
    }
    void set_branch() {
        RunScalars& run = c.s().run;
        run.IWATERBODY = 1;
        run.KT = c.s().wb.KTWB(1);
        run.IBRANCH = 1;
        run.IUPSTREAM_SEGMENT = kFirst;
        run.IDOWNSTREAM_SEGMENT = kLast;
    }
    // Temperature, then the two constituents, as the step takes them.
    void step(bool blocked) {
        ModelState& s = c.s();
        Transport& t = c.transport;
        set_branch();
        if (blocked) {
            t.TEMPERATURE_PASS(s);
        } else {
            t.bind_temperature_old(s);
            t.HORIZONTAL_FLUXES(s);
            t.VERTICAL_FLUXES(s);
            t.bind_temperature_new(s);
            t.EXPLICIT_UPDATE(s);
            t.VERTICAL_IMPLICIT_COEFFICIENTS(s);
            t.TRIDIAGONAL_SOLUTION(s);
        }
        for (int jc = 2; jc <= 3; ++jc) {
            set_branch();
            if (blocked) {
                t.CONSTITUENT_PASS(s, jc);
            } else {
                t.bind_constituent_old(s, jc);
                t.HORIZONTAL_FLUXES(s);
                t.VERTICAL_FLUXES(s);
                t.bind_constituent_new(s, jc);
                t.EXPLICIT_UPDATE(s);
                t.TRIDIAGONAL_SOLUTION(s);
            }
        }
    }
};

template <class A>
void expect_same_bits(const A& a, const A& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    const std::size_t n = a.size();
    for (std::size_t m = 0; m < n; ++m)
        if (std::memcmp(a.data() + m, b.data() + m, sizeof(*a.data())) != 0) {
            ADD_FAILURE() << what << " differs at element " << m << ": " << a.data()[m] << " " << b.data()[m];
            return;
        }
}

TEST(BlockedPass, GivesTheWholeBranchOperationsResultsBitForBit) {
    ASSERT_LT(Transport::block_columns(kLayers), (kLast - kFirst + 1) / 2);  // several blocks
    const struct {
        const char* name;
        bool upwind, ultimate;
    } schemes[] = {{"upwind", true, false}, {"QUICKEST", false, false}, {"ULTIMATE", false, true}};
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        DeepRun staged(scheme.upwind, scheme.ultimate), blocked(scheme.upwind, scheme.ultimate);
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE("step " + std::to_string(n));
            if (n == 2) {
                staged.set_flows(-0.6);
                blocked.set_flows(-0.6);
            }
            staged.step(false);
            blocked.step(true);
            const ModelState &a = staged.c.s(), &b = blocked.c.s();
            expect_same_bits(a.cell.T2, b.cell.T2, "T2");
            expect_same_bits(a.conc.CONCENTRATION_NEW, b.conc.CONCENTRATION_NEW, "CONCENTRATION_NEW");
            expect_same_bits(a.cell.HORIZONTAL_TRANSPORT_FLUX, b.cell.HORIZONTAL_TRANSPORT_FLUX,
                             "HORIZONTAL_TRANSPORT_FLUX");
            const TransportWorkArrays &wa = staged.c.transport.work(), &wb = blocked.c.transport.work();
            expect_same_bits(wa.VERTICAL_TRANSPORT_FLUX, wb.VERTICAL_TRANSPORT_FLUX, "VERTICAL_TRANSPORT_FLUX");
            expect_same_bits(wa.HORIZONTAL_ADVECTION_WEIGHT_1, wb.HORIZONTAL_ADVECTION_WEIGHT_1,
                             "HORIZONTAL_ADVECTION_WEIGHT_1");
            expect_same_bits(wa.VERTICAL_ADVECTION_WEIGHT_3, wb.VERTICAL_ADVECTION_WEIGHT_3,
                             "VERTICAL_ADVECTION_WEIGHT_3");
            expect_same_bits(wa.VERTICAL_CENTRE_DISTANCE, wb.VERTICAL_CENTRE_DISTANCE, "VERTICAL_CENTRE_DISTANCE");
            expect_same_bits(wa.VERTICAL_CURVATURE_NUMERATOR_1, wb.VERTICAL_CURVATURE_NUMERATOR_1,
                             "VERTICAL_CURVATURE_NUMERATOR_1");
            expect_same_bits(wa.ELIMINATION_DIAGONAL, wb.ELIMINATION_DIAGONAL, "ELIMINATION_DIAGONAL");
            EXPECT_EQ(a.run.ISEGMENT, b.run.ISEGMENT);
        }
    }
}

// All the active slots of a branch in one pass must give, bit for bit, what
// the slots' passes one after the other give: the new fields, and the face
// fluxes and coefficient rows as the last slot's pass leaves them.  Slot
// lists that fill the vectors of lanes or not (the lanes past the last slot
// repeat it), of more slots than a vector holds, of slots that are not
// neighbours, of so few that they go one by one; and a pass whose timestep
// is not the temperature pass's, which must not take that pass's weights.
TEST(BlockedPass, AllSlotsTogetherGiveTheSlotsPassesOneByOneBitForBit) {
    const struct {
        const char* name;
        bool upwind, ultimate;
    } schemes[] = {{"upwind", true, false}, {"QUICKEST", false, false}, {"ULTIMATE", false, true}};
    const struct {
        const char* name;
        std::vector<int> slots;
        bool changed_timestep;
    } cases[] = {{"one slot", {2}, false},
                 {"two slots", {2, 3}, false},
                 {"three slots", {4, 6, 10}, false},
                 {"four slots", {2, 5, 8, 9}, false},
                 {"eleven slots", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false},
                 {"scattered slots", {3, 6, 7, 11, 12}, false},
                 {"timestep changed", {2, 4, 5}, true}};
    for (const auto& scheme : schemes)
        for (const auto& cs : cases) {
            SCOPED_TRACE(std::string(scheme.name) + ", " + cs.name);
            DeepRun one_by_one(scheme.upwind, scheme.ultimate), together(scheme.upwind, scheme.ultimate);
            for (DeepRun* run : {&one_by_one, &together}) {
                ModelState& s = run->c.s();
                s.param.NACTIVE_CONSTITUENTS = static_cast<Integer>(cs.slots.size());
                for (std::size_t m = 0; m < cs.slots.size(); ++m)
                    s.param.ACTIVE_CONSTITUENT_LIST(static_cast<int>(m) + 1) = cs.slots[m];
            }
            for (int n = 1; n <= 2; ++n) {
                SCOPED_TRACE("step " + std::to_string(n));
                for (DeepRun* run : {&one_by_one, &together}) {
                    ModelState& s = run->c.s();
                    if (n == 2) run->set_flows(-0.6);
                    s.run.DLT = 40.0;
                    run->set_branch();
                    run->c.transport.TEMPERATURE_PASS(s);
                    if (cs.changed_timestep) s.run.DLT = 30.0;
                    run->set_branch();
                    if (run == &together) {
                        run->c.transport.ACTIVE_CONSTITUENT_PASSES(s);
                    } else {
                        for (const int jc : cs.slots) {
                            s.run.ICONSTITUENT = jc;
                            run->c.transport.CONSTITUENT_PASS(s, jc);
                        }
                    }
                }
                const ModelState &a = one_by_one.c.s(), &b = together.c.s();
                expect_same_bits(a.conc.CONCENTRATION_NEW, b.conc.CONCENTRATION_NEW, "CONCENTRATION_NEW");
                expect_same_bits(a.cell.HORIZONTAL_TRANSPORT_FLUX, b.cell.HORIZONTAL_TRANSPORT_FLUX,
                                 "HORIZONTAL_TRANSPORT_FLUX");
                const TransportWorkArrays &wa = one_by_one.c.transport.work(), &wb = together.c.transport.work();
                expect_same_bits(wa.VERTICAL_TRANSPORT_FLUX, wb.VERTICAL_TRANSPORT_FLUX, "VERTICAL_TRANSPORT_FLUX");
                expect_same_bits(wa.VERTICAL_CENTRE_DISTANCE, wb.VERTICAL_CENTRE_DISTANCE, "VERTICAL_CENTRE_DISTANCE");
                expect_same_bits(wa.VERTICAL_CURVATURE_NUMERATOR_1, wb.VERTICAL_CURVATURE_NUMERATOR_1,
                                 "VERTICAL_CURVATURE_NUMERATOR_1");
                expect_same_bits(wa.VERTICAL_LENGTH_SQUARED, wb.VERTICAL_LENGTH_SQUARED, "VERTICAL_LENGTH_SQUARED");
                EXPECT_EQ(a.run.ISEGMENT, b.run.ISEGMENT);
                EXPECT_EQ(a.run.ICONSTITUENT, b.run.ICONSTITUENT);
                EXPECT_EQ(together.c.transport.TRANSPORT_FIELD_NEW.data(),
                          together.c.s().conc.CONCENTRATION_NEW.plane(cs.slots.back()).data());
            }
        }
}

}  // namespace
}  // namespace hs

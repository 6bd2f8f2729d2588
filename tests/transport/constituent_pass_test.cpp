// A constituent pass applies the face weights and the eliminated implicit
// systems that the temperature pass of the same step left for its branch.
// Whatever it reuses, it must give exactly what a pass that built everything
// anew gives: a constituent whose field and sources are the temperature's
// must come out equal to the temperature, bit for bit, when it follows the
// temperature pass, when no temperature pass came before it, and when the
// timestep or the surface layer changed after the temperature pass (the kept
// weights no longer serve and are rebuilt; the implicit systems, which every
// pass takes as the step's, are built again for the new timestep or surface).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "transport_fixture.hpp"

namespace hs {
namespace {

using testing::GridLayout;
using testing::TransportCase;

constexpr int kSlot = 2;  // the constituent that mirrors the temperature

// A branch of uneven segments and layers, stepped bottoms, a weir, flows
// both ways and a surface cell thinner than its layer.
struct MirrorCase {
    TransportCase c;

    explicit MirrorCase(bool upwind, bool ultimate) : c(layout()) {
        ModelState& s = c.s();
        for (int i = 2; i <= 8; ++i) s.seg.SURFACE_LAYER_THICKNESS(i) = 0.55 + 0.05 * i;
        s.cell.INTERNAL_WEIR_CELL(3, 5) = true;
        c.derive_geometry();
        s.wbset.VERTICAL_IMPLICIT_WEIGHT(1) = 0.6;
        c.set_scheme(upwind, ultimate);
        s.run.CONSTITUENT_COMPUTATION_ON = true;
        set_flows(1.0);
    }

    static GridLayout layout() {
        GridLayout g;
        g.nlayers = 11;
        g.nsegments = 10;
        g.branches = {{2, 9}};
        g.segment_length = {300, 250, 420, 180, 350, 500, 260, 310, 400, 280};
        g.layer_thickness = {{1.0, 1.2, 0.8, 1.5, 0.9, 1.1, 1.3, 0.7, 1.0, 1.4, 1.0}};
        g.bottom_layer = {10, 10, 7, 10, 2, 3, 9, 10, 10, 10};
        g.dlt = 45.0;
        return g;
    }

    // Velocities, dispersion and diffusivity (scaled by `scale`), a field
    // and its sources; the constituent slot mirrors the temperature.
    void set_flows(Real scale) {
        ModelState& s = c.s();
        for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
            for (int k = 1; k <= s.dims.NLAYERS; ++k) {
                s.cell.U(k, i) = scale * 0.4 * std::sin(1.3 * i + 0.7 * k);
                s.cell.VERTICAL_VELOCITY(k, i) = scale * 2e-3 * std::cos(0.9 * i - 1.1 * k);
                s.cell.LONGITUDINAL_DISPERSION(k, i) = 2.0 + std::sin(0.5 * i * k);
                s.cell.VERTICAL_DIFFUSIVITY(k, i) = 1e-3 * (1.5 + std::cos(0.3 * k + i));
                s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = 0.8 * s.cell.VERTICAL_DIFFUSIVITY(k, i);
                s.cell.TEMPERATURE(k, i) = 12.0 + 3.0 * std::sin(0.8 * i) * std::cos(0.6 * k) + 0.1 * k;
                s.cell.TEMPERATURE_SOURCE_SINK(k, i) = 0.5 * std::cos(i + 2.0 * k);
                s.conc.CONCENTRATION_OLD(k, i, kSlot) = s.cell.TEMPERATURE(k, i);
                s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, kSlot) = s.cell.TEMPERATURE_SOURCE_SINK(k, i);
                s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, 1) = 0.0;  // the temperature's kinetic source
                s.conc.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, kSlot) = 0.0;
            }
    }

    void set_branch() {
        RunScalars& run = c.s().run;
        run.IWATERBODY = 1;
        run.KT = c.s().wb.KTWB(1);
        run.IBRANCH = 1;
        run.IUPSTREAM_SEGMENT = 2;
        run.IDOWNSTREAM_SEGMENT = 9;
    }

    // The implicit systems of the branch built anew, as the temperature pass
    // builds them.
    void rebuild_systems() {
        set_branch();
        c.transport.VERTICAL_IMPLICIT_COEFFICIENTS(c.s());
    }

    void constituent_pass() {
        ModelState& s = c.s();
        set_branch();
        c.transport.bind_constituent_old(s, kSlot);
        c.transport.HORIZONTAL_FLUXES(s);
        c.transport.VERTICAL_FLUXES(s);
        c.transport.bind_constituent_new(s, kSlot);
        c.transport.EXPLICIT_UPDATE(s);
        c.transport.TRIDIAGONAL_SOLUTION(s);
    }

    // The constituent's new field equals the temperature's, bit for bit.
    void expect_mirror() {
        const ModelState& s = c.s();
        for (int i = 2; i <= 9; ++i)
            for (int k = s.wb.KTWB(1); k <= s.seg.BOTTOM_LAYER(i); ++k) {
                const Real t = s.cell.T2(k, i), n = s.conc.CONCENTRATION_NEW(k, i, kSlot);
                EXPECT_EQ(std::memcmp(&t, &n, sizeof t), 0) << "cell " << k << "," << i << ": " << t << " " << n;
            }
    }
};

TEST(ConstituentPass, GivesWhatAFreshPassGivesHoweverItFollowsTheTemperature) {
    struct Sequence {
        const char* name;
        std::function<void(MirrorCase&)> run;
    };
    const Sequence sequences[] = {
        {"after the temperature pass of the step",
         [](MirrorCase& m) {
             m.c.temperature_pass();
             m.constituent_pass();
         }},
        {"with no temperature pass before it",
         [](MirrorCase& m) {
             m.rebuild_systems();
             m.constituent_pass();
             m.c.temperature_pass();
         }},
        {"after a temperature pass of another timestep",
         [](MirrorCase& m) {
             m.c.temperature_pass();
             m.c.s().run.DLT = 30.0;
             m.rebuild_systems();
             m.constituent_pass();
             m.c.temperature_pass();
         }},
        {"after a temperature pass of another surface layer",
         [](MirrorCase& m) {
             ModelState& s = m.c.s();
             s.wb.KTWB(1) = 3;
             for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
                 s.seg.SINGLE_LAYER_SEGMENT(i) = s.seg.BOTTOM_LAYER(i) <= 3;
             s.seg.BOTTOM_LAYER(5) = 3;  // a column that keeps a layer below the lower surface
             m.c.temperature_pass();
             s.wb.KTWB(1) = 2;
             for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
                 s.seg.SINGLE_LAYER_SEGMENT(i) = s.seg.BOTTOM_LAYER(i) == 2;
             m.rebuild_systems();
             m.constituent_pass();
             m.c.temperature_pass();
         }},
        {"in the step after the temperature pass, with new flows",
         [](MirrorCase& m) {
             m.c.temperature_pass();
             m.constituent_pass();
             m.set_flows(-0.7);  // the next step: every flow turned and slowed
             m.c.temperature_pass();
             m.constituent_pass();
         }},
    };
    const struct {
        const char* name;
        bool upwind, ultimate;
    } schemes[] = {{"upwind", true, false}, {"QUICKEST", false, false}, {"ULTIMATE", false, true}};
    for (const auto& scheme : schemes)
        for (const Sequence& q : sequences) {
            SCOPED_TRACE(std::string(scheme.name) + ", " + q.name);
            MirrorCase m(scheme.upwind, scheme.ultimate);
            q.run(m);
            m.expect_mirror();
        }
}

}  // namespace
}  // namespace hs

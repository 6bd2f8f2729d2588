// Which cells a face flux may depend on.  A stencil cell that is missing
// (below its segment's bottom), closed (an internal weir), flowing away from
// the face, or beyond the branch's last face is replaced by the upwind value,
// so the flux must not change when that cell's value changes; a cell that the
// stencil does use must change it.  And every segment's vertical fluxes are
// built from its own surface cell, whatever segment came before it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "transport_fixture.hpp"

namespace hs {
namespace {

using testing::GridLayout;
using testing::TransportCase;

// A branch of segments 2 .. 8 (uneven lengths), layers 2 .. 5, a smooth
// field, and the same velocity at every face; `adjust` places weirs, raises
// bottoms or turns single velocities before the coefficients are computed.
// Returns the flux through face (3, face) with cell (3, cell) raised by `bump`.
Real face_flux(bool ultimate, Real u, int face, int cell, Real bump,
               const std::function<void(ModelState&)>& adjust) {
    GridLayout g;
    g.nlayers = 6;
    g.nsegments = 9;
    g.branches = {{2, 8}};
    g.segment_length = {90.0, 120.0, 80.0, 100.0, 140.0, 70.0, 110.0, 95.0, 130.0};
    TransportCase c(g);
    ModelState& s = c.s();
    for (int i = 1; i <= g.nsegments; ++i)
        for (int k = 1; k <= g.nlayers; ++k) {
            s.cell.U(k, i) = u;
            s.cell.LONGITUDINAL_DISPERSION(k, i) = 2.0;
            s.cell.TEMPERATURE(k, i) = 10.0 + 0.4 * i + 0.05 * i * i + 0.2 * k;
        }
    if (adjust) adjust(s);
    c.derive_geometry();
    c.set_scheme(false, ultimate);
    s.cell.TEMPERATURE(3, cell) += bump;
    RunScalars& run = s.run;
    run.IWATERBODY = 1;
    run.KT = 2;
    run.IUPSTREAM_SEGMENT = 2;
    run.IDOWNSTREAM_SEGMENT = 8;
    c.transport.bind_temperature_old(s);
    c.transport.HORIZONTAL_FLUXES(s);
    return s.cell.HORIZONTAL_TRANSPORT_FLUX(3, face);
}

TEST(HorizontalStencil, DroppedCellsDoNotReachTheFace) {
    struct Case {
        const char* what;
        Real u;     // m/s at every face
        int face;   // face (3, face)
        int cell;   // perturbed cell (3, cell)
        bool used;  // the face flux depends on that cell
        std::function<void(ModelState&)> adjust;
    };
    const Case cases[] = {
        // Downstream flow: stencil face-1, face, face+1.
        {"far-upstream cell present and feeding", 0.5, 4, 3, true, nullptr},
        {"far-upstream cell below its bottom", 0.5, 4, 3, false,
         [](ModelState& s) { s.seg.BOTTOM_LAYER(3) = 2; }},
        {"far-upstream cell behind a weir", 0.5, 4, 3, false,
         [](ModelState& s) { s.cell.INTERNAL_WEIR_CELL(3, 3) = true; }},
        {"far-upstream cell at rest", 0.5, 4, 3, false, [](ModelState& s) { s.cell.U(3, 3) = 0.0; }},
        {"far-upstream cell flowing away", 0.5, 4, 3, false, [](ModelState& s) { s.cell.U(3, 3) = -0.2; }},
        {"boundary segment before the branch as far-upstream cell", 0.5, 2, 1, true, nullptr},
        {"downstream cell of a weir cell", 0.5, 4, 5, false,
         [](ModelState& s) { s.cell.INTERNAL_WEIR_CELL(3, 4) = true; }},
        // Upstream flow: stencil face, face+1, face+2.
        {"far-upstream cell present and feeding (upstream flow)", -0.5, 4, 6, true, nullptr},
        {"far-upstream cell below its bottom (upstream flow)", -0.5, 4, 6, false,
         [](ModelState& s) { s.seg.BOTTOM_LAYER(6) = 2; }},
        {"upwind cell is a weir cell (upstream flow)", -0.5, 4, 6, false,
         [](ModelState& s) { s.cell.INTERNAL_WEIR_CELL(3, 5) = true; }},
        {"far-upstream cell flowing away (upstream flow)", -0.5, 4, 6, false,
         [](ModelState& s) { s.cell.U(3, 6) = 0.1; }},
        {"last face but one keeps its far-upstream cell", -0.5, 6, 8, true, nullptr},
        {"last face: the boundary segment after the branch is dropped", -0.5, 7, 9, false, nullptr},
        {"face of a weir cell: upwind cell dropped", -0.5, 4, 5, false,
         [](ModelState& s) { s.cell.INTERNAL_WEIR_CELL(3, 4) = true; }},
        {"face of a weir cell: far-upstream cell dropped", -0.5, 4, 6, false,
         [](ModelState& s) { s.cell.INTERNAL_WEIR_CELL(3, 4) = true; }},
    };
    for (bool ultimate : {false, true})
        for (const Case& c : cases) {
            // The limiter may fall back on the upwind value, which hides the
            // far-upstream cell on its own; the cells used are shown with
            // plain QUICKEST.
            if (ultimate && c.used) continue;
            SCOPED_TRACE(std::string(ultimate ? "ULTIMATE: " : "QUICKEST: ") + c.what);
            const Real base = face_flux(ultimate, c.u, c.face, c.cell, 0.0, c.adjust);
            const Real bumped = face_flux(ultimate, c.u, c.face, c.cell, 0.75, c.adjust);
            ASSERT_TRUE(std::isfinite(base));
            if (c.used)
                EXPECT_NE(bumped, base);
            else
                EXPECT_EQ(bumped, base);
        }
}

// Against an upstream flow the face of a weir cell carries that cell's own
// value and nothing else: no dispersion crosses it.
TEST(HorizontalStencil, WeirCellFaceAgainstTheFlowCarriesTheCellsValue) {
    const auto weir = [](ModelState& s) { s.cell.INTERNAL_WEIR_CELL(3, 4) = true; };
    for (bool ultimate : {false, true}) {
        const Real f = face_flux(ultimate, -0.5, 4, 4, 0.0, weir);
        const Real c4 = 10.0 + 0.4 * 4 + 0.05 * 16 + 0.2 * 3;
        EXPECT_NEAR(f, 0.5 * c4, 1e-12 * c4) << (ultimate ? "ULTIMATE" : "QUICKEST");
    }
}

// The vertical fluxes of a segment do not depend on which segment was
// treated before it: the rows next to the surface are rebuilt from each
// segment's own surface cell.  After the call those rows hold the last
// segment's values.
TEST(VerticalStencil, EachSegmentUsesItsOwnSurfaceCell) {
    for (bool ultimate : {false, true}) {
        SCOPED_TRACE(ultimate ? "ULTIMATE" : "QUICKEST");
        GridLayout g;
        g.nlayers = 9;
        g.nsegments = 7;
        g.branches = {{2, 6}};
        g.layer_thickness = {{1.0, 1.2, 0.8, 1.5, 0.9, 1.1, 1.3, 0.7, 1.0}};
        g.bottom_layer = {8, 8, 3, 6, 8, 4, 8};  // a two-layer segment among them
        TransportCase c(g);
        ModelState& s = c.s();
        const Real surface[] = {0.0, 0.0, 0.4, 1.9, 0.7, 1.4, 1.1, 0.0};
        for (int i = 2; i <= 6; ++i) s.seg.SURFACE_LAYER_THICKNESS(i) = surface[i];
        c.derive_geometry();
        c.set_scheme(false, ultimate);
        for (int i = 1; i <= g.nsegments; ++i)
            for (int k = 1; k <= g.nlayers; ++k) {
                // Alternating directions, so every surface row is used.
                s.cell.VERTICAL_VELOCITY(k, i) = ((k + i) % 2 == 0 ? 1.0 : -1.0) * 3e-3 * (1.0 + 0.1 * k);
                s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = 1e-4 * k;
                s.cell.TEMPERATURE(k, i) = 20.0 - 1.5 * k + 0.3 * i + 0.2 * std::sin(1.7 * k * i);
            }
        RunScalars& run = s.run;
        run.IWATERBODY = 1;
        run.KT = 2;
        c.transport.bind_temperature_old(s);
        const auto& flux = c.transport.work().VERTICAL_TRANSPORT_FLUX;

        run.IUPSTREAM_SEGMENT = 2;
        run.IDOWNSTREAM_SEGMENT = 6;
        c.transport.VERTICAL_FLUXES(s);
        const std::vector<Real> whole(flux.begin(), flux.end());
        EXPECT_EQ(c.transport.work().VERTICAL_CENTRE_DISTANCE(2, 1), (surface[6] + 0.8) / 2);  // layer 3: 0.8 m

        // Each segment alone, in reverse order, after its neighbours have
        // left their own surface rows behind.
        for (int i = 6; i >= 2; --i) {
            run.IUPSTREAM_SEGMENT = i;
            run.IDOWNSTREAM_SEGMENT = i;
            c.transport.VERTICAL_FLUXES(s);
        }
        const std::vector<Real> alone(flux.begin(), flux.end());
        EXPECT_EQ(alone, whole);
    }
}

}  // namespace
}  // namespace hs

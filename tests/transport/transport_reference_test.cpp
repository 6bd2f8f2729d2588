// Whole steps of transport, temperature and constituents, on a grid that
// exercises every path of the passes: two waterbodies with their own layer
// thicknesses and surface layers, three branches (one whose current upstream
// segment lies below its first segment), uneven segments and layers, stepped
// bottoms with single-layer and two-layer segments, internal-weir cells,
// random flows both ways that change every step, a surface thickness that
// moves every step, a layer added at the top of one waterbody half-way,
// boundary and kinetic sources.  The fields, face fluxes and
// implicit coefficients of every step are hashed bit by bit: any change in the
// arithmetic or in its order shows as a different hash.  The hashes were taken
// from the straightforward cell-by-cell form of the passes (the implicit
// solution followed by its re-formation from the interface transfers).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "transport_fixture.hpp"

namespace hs {
namespace {

using testing::GridLayout;
using testing::TransportCase;

// splitmix64: the same numbers on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : x_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (x_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi).
    Real uniform(Real lo, Real hi) { return lo + (hi - lo) * (static_cast<Real>(next() >> 11) * 0x1.0p-53); }

private:
    std::uint64_t x_;
};

// FNV-1a over the bit patterns of the values.
class Hash {
public:
    void add(const ArrayBase<Real, 2>& a) { add_bytes(a.data(), a.size() * sizeof(Real)); }
    void add(const ArrayBase<Real, 3>& a) { add_bytes(a.data(), a.size() * sizeof(Real)); }
    std::uint64_t value() const { return h_; }

private:
    void add_bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t j = 0; j < n; ++j) h_ = (h_ ^ b[j]) * 0x100000001B3ull;
    }
    std::uint64_t h_ = 0xCBF29CE484222325ull;
};

struct ReferenceCase {
    const char* name;
    bool upwind[2];    // per waterbody
    bool ultimate[2];  // per waterbody
    Real theta[2];     // implicit share of the vertical advection, per waterbody
    int constituents;  // active constituents (slots 1 .. n)
    std::uint64_t expected;
    bool long_branches = false;  // two long branches, one per waterbody, in place of three short ones
};

// Runs `steps` whole transport steps and returns the hash of every step's
// results; `finite` tells whether every active value stayed finite.
std::uint64_t run_case(const ReferenceCase& rc, int steps, bool& finite) {
    Random rng(20261226);
    GridLayout g;
    if (rc.long_branches) {
        g.nlayers = 14;
        g.nsegments = 26;
        g.branches = {{2, 12}, {14, 25}};
        g.waterbody_last_branch = {1, 2};
        g.bottom_layer = {13, 13, 12, 9, 13, 2, 11, 13, 10, 13, 3, 12, 13,
                          13, 8, 13, 12, 3, 13, 11, 13, 13, 6, 12, 13, 13};
    } else {
        g.nlayers = 12;
        g.nsegments = 17;
        g.branches = {{2, 7}, {9, 11}, {13, 16}};
        g.waterbody_last_branch = {2, 3};
        //                 1   2   3  4  5  6   7   8  9  10 11 12  13 14 15 16  17
        g.bottom_layer = {11, 11, 9, 2, 3, 10, 11, 11, 6, 11, 5, 11, 11, 3, 8, 11, 11};
    }
    for (int i = 0; i < g.nsegments; ++i) g.segment_length.push_back(rng.uniform(150.0, 500.0));
    g.layer_thickness.resize(2);
    for (int jw = 0; jw < 2; ++jw)
        for (int k = 0; k < g.nlayers; ++k) g.layer_thickness[jw].push_back(rng.uniform(0.4, 2.5));
    g.dlt = 40.0;
    TransportCase c(g);
    ModelState& s = c.s();
    const int nl = s.dims.NLAYERS, ns = s.dims.NSEGMENTS;

    s.wb.KTWB(2) = 3;  // the second waterbody's surface one layer lower
    s.branch.CUS(1) = 3;  // the first branch's head segment is dry
    for (int i = 1; i <= ns; ++i)
        for (int k = 2; k <= s.seg.BOTTOM_LAYER(i); ++k) s.cell.CELL_WIDTH(k, i) = rng.uniform(4.0, 40.0);
    for (int i = 1; i <= ns; ++i) s.cell.CELL_WIDTH(1, i) = s.cell.CELL_WIDTH(2, i);
    for (int k = 2; k <= 4; ++k) s.cell.INTERNAL_WEIR_CELL(k, 5) = true;    // a weir at the top
    for (int k = 6; k <= 8; ++k) s.cell.INTERNAL_WEIR_CELL(k, 15) = true;   // a submerged sill
    s.cell.INTERNAL_WEIR_CELL(7, 10) = true;
    for (int i = 1; i <= ns; ++i) s.seg.SURFACE_LAYER_THICKNESS(i) = 0.0;
    c.derive_geometry();
    for (int jw = 1; jw <= 2; ++jw) {
        s.wb.UPWIND_TRANSPORT(jw) = rc.upwind[jw - 1];
        s.wb.ULTIMATE_TRANSPORT(jw) = rc.ultimate[jw - 1];
        s.wbset.VERTICAL_IMPLICIT_WEIGHT(jw) = rc.theta[jw - 1];
    }
    c.transport.INTERPOLATION_COEFFICIENTS(s);
    s.run.CONSTITUENT_COMPUTATION_ON = rc.constituents > 0;

    const int nc = rc.constituents;
    for (int i = 1; i <= ns; ++i)
        for (int k = 1; k <= nl; ++k) {
            const bool wet = k >= s.wb.KTWB(c.segment_waterbody[i]) && k <= s.seg.BOTTOM_LAYER(i);
            s.cell.TEMPERATURE(k, i) = wet ? rng.uniform(4.0, 26.0) : 7.0;
            s.cell.T2(k, i) = s.cell.TEMPERATURE(k, i);
            for (int jc = 1; jc <= nc; ++jc) {
                s.conc.CONCENTRATION_OLD(k, i, jc) = wet ? rng.uniform(0.0, 10.0 * jc) : 3.0;
                s.conc.CONCENTRATION_NEW(k, i, jc) = s.conc.CONCENTRATION_OLD(k, i, jc);
            }
        }

    Hash hash;
    finite = true;
    for (int step = 0; step < steps; ++step) {
        RunScalars& run = s.run;
        run.DLT = 30.0 + 5.0 * (step % 5);
        if (step == steps / 2) {
            // A layer is added at the top of the second waterbody: the
            // vertical rows once next to the surface keep what they held.
            s.wb.KTWB(2) = 2;
            for (int i = 1; i <= ns; ++i)
                if (c.segment_waterbody[i] == 2) s.seg.SINGLE_LAYER_SEGMENT(i) = s.seg.BOTTOM_LAYER(i) == 2;
        }
        // Hydrodynamics of the step: velocities both ways everywhere (walls
        // and dry cells included), a new surface thickness per segment.
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k) {
                s.cell.U(k, i) = rng.uniform(-0.8, 0.8);
                s.cell.VERTICAL_VELOCITY(k, i) = rng.uniform(-3e-3, 3e-3);
                s.cell.LONGITUDINAL_DISPERSION(k, i) = rng.uniform(0.0, 6.0);
                s.cell.VERTICAL_DIFFUSIVITY(k, i) = rng.uniform(0.0, 1e-2);
                s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = rng.uniform(0.0, 1e-2);
                s.cell.TEMPERATURE_SOURCE_SINK(k, i) = rng.uniform(-1.0, 1.0);
                for (int jc = 1; jc <= nc; ++jc) {
                    s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, jc) = rng.uniform(-2.0, 2.0);
                    s.conc.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, jc) = rng.uniform(-1e-4, 1e-4);
                }
            }
        for (int i = 1; i <= ns; ++i) {
            const int jw = c.segment_waterbody[i], kt = s.wb.KTWB(jw);
            s.seg.SURFACE_CELL_AREA_OLD(i) = s.seg.SURFACE_CELL_AREA(i);
            const Real hs = s.wb.LAYER_THICKNESS(kt, jw) * rng.uniform(0.5, 1.5);
            s.seg.SURFACE_LAYER_THICKNESS(i) = hs;
            s.seg.SURFACE_CELL_AREA(i) = s.cell.CELL_WIDTH(kt, i) * hs;
            s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i) = (hs + s.wb.LAYER_THICKNESS(kt + 1, jw)) / 2;
        }
        for (int i = 1; i < ns; ++i)
            s.seg.BHRKT1(i) = (s.seg.SURFACE_CELL_AREA(i) + s.seg.SURFACE_CELL_AREA(i + 1)) / 2;

        // The temperature pass of every branch, then the constituents', as
        // step completion makes them.  The kinetic-source view of the
        // temperature pass must read zeros: slot 1 of the boundary sources
        // is cleared for it and refilled after.
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k) s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, 1) = 0.0;
        c.temperature_pass();
        hash.add(s.cell.T2);
        hash.add(s.cell.HORIZONTAL_TRANSPORT_FLUX);
        hash.add(c.transport.work().VERTICAL_TRANSPORT_FLUX);
        hash.add(c.transport.work().TRIDIAGONAL_LOWER);
        hash.add(c.transport.work().TRIDIAGONAL_DIAGONAL);
        hash.add(c.transport.work().TRIDIAGONAL_UPPER);
        hash.add(c.transport.work().ELIMINATION_DIAGONAL);
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k)
                s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, 1) = rng.uniform(-2.0, 2.0);
        for (run.IWATERBODY = 1; run.IWATERBODY <= s.dims.NWATERBODIES; ++run.IWATERBODY) {
            const int jw = run.IWATERBODY;
            run.KT = s.wb.KTWB(jw);
            for (run.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(jw); run.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(jw);
                 ++run.IBRANCH) {
                run.IUPSTREAM_SEGMENT = s.branch.CUS(run.IBRANCH);
                run.IDOWNSTREAM_SEGMENT = s.branch.BRANCH_DOWNSTREAM_SEGMENT(run.IBRANCH);
                for (int jc = 1; jc <= nc; ++jc) {
                    run.ICONSTITUENT = jc;
                    c.transport.bind_constituent_old(s, jc);
                    c.transport.HORIZONTAL_FLUXES(s);
                    c.transport.VERTICAL_FLUXES(s);
                    c.transport.bind_constituent_new(s, jc);
                    c.transport.EXPLICIT_UPDATE(s);
                    c.transport.TRIDIAGONAL_SOLUTION(s);
                    hash.add(s.cell.HORIZONTAL_TRANSPORT_FLUX);
                    hash.add(c.transport.work().VERTICAL_TRANSPORT_FLUX);
                }
            }
        }
        hash.add(s.conc.CONCENTRATION_NEW);

        // End of the step.
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k) {
                const int kt = s.wb.KTWB(c.segment_waterbody[i]);
                const bool wet = k >= kt && k <= s.seg.BOTTOM_LAYER(i) && i >= 2 && i <= ns - 1;
                if (wet && !std::isfinite(s.cell.T2(k, i))) finite = false;
                s.cell.TEMPERATURE(k, i) = s.cell.T2(k, i);
                for (int jc = 1; jc <= nc; ++jc) {
                    if (wet && !std::isfinite(s.conc.CONCENTRATION_NEW(k, i, jc))) finite = false;
                    s.conc.CONCENTRATION_OLD(k, i, jc) = s.conc.CONCENTRATION_NEW(k, i, jc);
                }
            }
    }
    return hash.value();
}

TEST(TransportReference, WholeStepsReproduceTheirResultsBitForBit) {
    const ReferenceCase cases[] = {
        {"upwind", {true, true}, {false, false}, {0.55, 0.55}, 3, 0x2f5e6e9d88c675a1ull},
        {"QUICKEST", {false, false}, {false, false}, {0.55, 0.3}, 3, 0x48ed0a980671a081ull},
        {"ULTIMATE", {false, false}, {true, true}, {0.55, 1.0}, 3, 0x3265eb243a4c38ffull},
        {"ULTIMATE with theta 0, upwind second waterbody", {false, true}, {true, false}, {0.0, 0.55}, 4, 0xa7a78ffba3257af6ull},
        {"QUICKEST and ULTIMATE, temperature only", {false, false}, {false, true}, {0.7, 0.55}, 0, 0xbee6b815935f60acull},
        {"upwind, long branches", {true, true}, {false, false}, {0.55, 0.45}, 2, 0xa5549e460f54c664ull, true},
        {"QUICKEST, long branches", {false, false}, {false, false}, {0.55, 0.8}, 3, 0x205907a955418a68ull, true},
        {"ULTIMATE, long branches", {false, false}, {true, true}, {0.3, 0.55}, 3, 0xfc7317d7b41c3d12ull, true},
    };
    for (const ReferenceCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        bool finite = false;
        const std::uint64_t h = run_case(rc, 40, finite);
        EXPECT_TRUE(finite);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(h));
        EXPECT_EQ(h, rc.expected) << "hash " << text;
    }
}

}  // namespace
}  // namespace hs

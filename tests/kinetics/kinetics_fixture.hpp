// Small hand-made states for the kinetics tests: one waterbody and one branch
// (or a few), rectangular columns of equal cells below a surface cell of its
// own thickness, reasonable coefficients, and a plain explicit step of the
// concentrations by their kinetic sources (no transport).
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "kinetics/kinetics.hpp"
#include "state/model_state.hpp"

namespace hs::testing {

// Sizes for KineticsCase, set before it is built. One boundary layer above and one below, and one
// boundary segment at each end of a branch, are added to these counts: the defaults of 3 layers, 1
// segment and 1 branch give 5 layers and 3 segments, with cells active in layers 2 to 4 of segment
// 2.
struct ColumnLayout {
    int active_layers = 3;       // layers 2 .. active_layers + 1
    int segments = 1;            // computational segments per branch
    int branches = 1;            // each with its own boundary segments
    Real width = 10.0;           // m, every active cell unless widths is given
    // Empty means width applies everywhere. Otherwise it needs at least active_layers entries,
    // because width_of indexes it without a bounds check.
    std::vector<Real> widths;    // m, per active layer from the surface down
    Real length = 100.0;         // m
    Real thickness = 1.0;        // m, layer thickness
    // Goes into the per-segment surface fields and the depths; the per-cell area and volume of the
    // top layer still use thickness.
    Real surface_thickness = 1.0;  // m, the surface cell's own
    int algae = 1, cbod = 1, suspended_solids = 1, epiphyton = 0, generic = 0;
    Real dlt = 600.0;            // s
};

// Multiplying turns a per-day rate into per second, and m/day into m/s: 0.1 * PER_DAY is about
// 1.16e-6.
constexpr Real PER_DAY = 1.0 / 86400.0;

// A test builds the case, overrides what it needs through s(), picks constituents with activate,
// sets them with fill and calls step. The state sits behind a unique_ptr, so the case can be
// returned by value from a helper while references to the state stay valid; it also makes the case
// movable but not copyable.
struct KineticsCase {
    std::unique_ptr<ModelState> state = std::make_unique<ModelState>();
    Kinetics kin;
    ColumnLayout g;

    ModelState& s() { return *state; }

    int kt() const { return 2; }
    int kb() const { return g.active_layers + 1; }
    // Each branch takes segments + 2 numbers, its boundary segments included. With 3 segments per
    // branch, branch 1 computes 2 to 4 between boundaries 1 and 5, and branch 2 computes 7 to 9
    // between 6 and 10.
    int first_segment(int ib = 1) const { return 2 + (ib - 1) * (g.segments + 2); }
    int last_segment(int ib = 1) const { return first_segment(ib) + g.segments - 1; }

    // The order matters: the counts are set before the slots are laid out and the arrays
    // allocated, and the geometry is written before set_run, whose for_branch reads the surface
    // layer and segment range back from it.
    explicit KineticsCase(const ColumnLayout& layout) : g(layout) {
        ModelState& st = *state;
        Dimensions& d = st.dims;
        d.NWATERBODIES = 1;
        d.NBRANCHES = g.branches;
        d.NSEGMENTS = g.branches * (g.segments + 2);
        d.NLAYERS = g.active_layers + 2;
        d.NALGAE = g.algae;
        d.NCBOD = g.cbod;
        d.NSUSPENDED_SOLIDS = g.suspended_solids;
        d.NEPIPHYTON = g.epiphyton;
        d.NGENERIC_CONSTITUENTS = g.generic;
        LAYOUT_CONSTITUENT_SLOTS(d);
        ALLOCATE_MODEL_STATE(st);
        kin.KINETICS(st);
        build_geometry();
        set_coefficients();
        set_run();
    }

    // Layer 2 maps to widths[0]. Valid only for k from kt() to kb(); a boundary layer would index
    // outside a non-empty list.
    Real width_of(int k) const {
        const int n = k - kt();
        return g.widths.empty() ? g.width : g.widths[n];
    }

    void build_geometry() {
        ModelState& st = *state;
        const int nl = st.dims.NLAYERS;
        for (int k = 1; k <= nl; ++k) st.wb.LAYER_THICKNESS(k, 1) = g.thickness;
        st.wb.KTWB(1) = kt();
        st.wbset.WATERBODY_FIRST_BRANCH(1) = 1;
        st.wbset.WATERBODY_LAST_BRANCH(1) = g.branches;
        st.wb.FRESH_WATER(1) = true;
        for (int ib = 1; ib <= g.branches; ++ib) {
            st.branch.BRANCH_UPSTREAM_SEGMENT(ib) = first_segment(ib);
            st.branch.BRANCH_DOWNSTREAM_SEGMENT(ib) = last_segment(ib);
            // The first computed segment equals the upstream end, so for_branch, which starts its
            // range here, covers the whole branch.
            st.branch.CUS(ib) = first_segment(ib);
            st.branch.BRANCH_SLOPE_COSINE(ib) = 1.0;
        }
        // Boundary segments get the same geometry as computed ones, so a look at a neighbouring
        // segment finds ordinary values. Boundary layers get only a thickness.
        for (int i = 1; i <= st.dims.NSEGMENTS; ++i) {
            st.seg.SEGMENT_LENGTH(i) = g.length;
            st.seg.BOTTOM_LAYER(i) = kb();
            st.seg.SURFACE_LAYER_OF_SEGMENT(i) = kt();
            st.seg.SHADE_FACTOR(i) = 1.0;
            st.seg.BOTTOM_LAYER_RIGHT_FACE(i) = kb();
            Real depth = 0.0;
            for (int k = kt(); k <= kb(); ++k) {
                // h only feeds the depth. With a 0.5 m surface cell over 1 m layers, the layer
                // bottoms lie at 0.5, 1.5 and 2.5 m.
                const Real h = k == kt() ? g.surface_thickness : g.thickness;
                const Real b = width_of(k);
                depth += h;
                st.cell.CELL_WIDTH(k, i) = b;
                st.cell.CELL_WIDTH_RIGHT_FACE(k, i) = b;
                // Nominal sizes at full layer thickness, in the surface layer too. For a width of
                // 10, a length of 100 and a 0.5 m surface cell over 1 m layers, CELL_VOLUME at
                // kt() is 1000 while SURFACE_CELL_VOLUME below is 500, so surface amounts must use
                // the latter.
                st.cell.CELL_AREA(k, i) = b * g.thickness;
                st.cell.BHR(k, i) = b * g.thickness;
                st.cell.CELL_VOLUME(k, i) = b * g.thickness * g.length;
                st.cell.DEPTH_TO_LAYER_BOTTOM(k, i) = depth;
                st.cell.LAYER_TOP_ELEVATION(k, i) = 100.0 - (k - kt()) * g.thickness;
                // Both temperature fields start equal; a test that changes the temperature sets
                // both, as the nitrification test does.
                st.cell.T2(k, i) = 20.0;
                st.cell.TEMPERATURE(k, i) = 20.0;
            }
            const Real bs = width_of(kt());
            // The surface cell's real size, kept per segment because its thickness may differ from
            // that of the layers below.
            st.seg.SURFACE_LAYER_THICKNESS_OLD(i) = g.surface_thickness;
            st.seg.SURFACE_LAYER_WIDTH(i) = bs;
            st.seg.SURFACE_CELL_AREA_OLD(i) = bs * g.surface_thickness;
            st.seg.SURFACE_CELL_VOLUME(i) = bs * g.surface_thickness * g.length;
            st.seg.BHRKT1(i) = bs * g.surface_thickness;
        }
    }

    // Coefficients of a temperate reservoir, rates converted to per second.
    void set_coefficients() {
        ModelState& st = *state;
        auto& ws = st.wbset;
        auto& p = st.param;
        ws.WATER_EXTINCTION(1) = 0.45;
        ws.INORGANIC_EXTINCTION(1) = 0.01;
        ws.ORGANIC_EXTINCTION(1) = 0.01;
        ws.SURFACE_ABSORBED_FRACTION(1) = 0.45;
        // Stores one limb of a temperature curve at index j: the multiplier is fa at temperature a
        // and fb at b. For nitrification, with 5, 25, 0.1 and 0.99, the hand formula in the rate
        // tests gives 0.1 / 1.0 = 0.1 at 5 degrees and 89.1 / 90 = 0.99 at 25.
        auto curve = [](Array1<Real>& t1, Array1<Real>& t2, Array1<Real>& k1, Array1<Real>& k2, int j, Real a,
                        Real b, Real fa, Real fb) {
            t1(j) = a;
            t2(j) = b;
            k1(j) = fa;
            k2(j) = fb;
        };
        // These four processes get a rising limb only, unlike algae and epiphyton, which also get
        // a falling one.
        curve(ws.NITRIFICATION_TEMPERATURE_1, ws.NITRIFICATION_TEMPERATURE_2, ws.NITRIFICATION_TEMPERATURE_FACTOR_1,
              ws.NITRIFICATION_TEMPERATURE_FACTOR_2, 1, 5, 25, 0.1, 0.99);
        curve(ws.DENITRIFICATION_TEMPERATURE_1, ws.DENITRIFICATION_TEMPERATURE_2,
              ws.DENITRIFICATION_TEMPERATURE_FACTOR_1, ws.DENITRIFICATION_TEMPERATURE_FACTOR_2, 1, 5, 25, 0.1, 0.99);
        curve(ws.ORGANIC_MATTER_TEMPERATURE_1, ws.ORGANIC_MATTER_TEMPERATURE_2,
              ws.ORGANIC_MATTER_TEMPERATURE_FACTOR_1, ws.ORGANIC_MATTER_TEMPERATURE_FACTOR_2, 1, 4, 25, 0.1, 0.99);
        curve(ws.SEDIMENT_TEMPERATURE_1, ws.SEDIMENT_TEMPERATURE_2, ws.SEDIMENT_TEMPERATURE_FACTOR_1,
              ws.SEDIMENT_TEMPERATURE_FACTOR_2, 1, 4, 25, 0.1, 0.99);
        ws.SEDIMENT_DECAY_RATE(1) = 0.1 * PER_DAY;
        // The hand-worked nitrification test repeats this 0.12 per day, the curve above and the
        // oxygen ratio of 4.57 below as literals, so a change here must be made there too.
        ws.NITRIFICATION_RATE(1) = 0.12 * PER_DAY;
        ws.DENITRIFICATION_RATE(1) = 0.03 * PER_DAY;
        ws.LDOM_DECAY_RATE(1) = 0.1 * PER_DAY;
        ws.RDOM_DECAY_RATE(1) = 0.001 * PER_DAY;
        ws.LDOM_TO_RDOM_RATE(1) = 0.01 * PER_DAY;
        ws.LPOM_DECAY_RATE(1) = 0.08 * PER_DAY;
        ws.RPOM_DECAY_RATE(1) = 0.001 * PER_DAY;
        ws.LPOM_TO_RPOM_RATE(1) = 0.01 * PER_DAY;
        ws.POM_SETTLING_VELOCITY(1) = 0.1 * PER_DAY;
        ws.ORGANIC_PHOSPHORUS_FRACTION(1) = 0.005;
        ws.ORGANIC_NITROGEN_FRACTION(1) = 0.08;
        ws.ORGANIC_CARBON_FRACTION(1) = 0.45;
        ws.ORGANIC_SILICA_FRACTION(1) = 0.18;
        ws.PO4_PARTITION_COEFFICIENT(1) = 0.2;
        ws.DSI_PARTITION_COEFFICIENT(1) = 0.1;
        ws.FE_SETTLING_VELOCITY(1) = 2.0 * PER_DAY;
        ws.PBSI_SETTLING_VELOCITY(1) = 0.1 * PER_DAY;
        ws.PBSI_DECAY_RATE(1) = 0.3 * PER_DAY;
        ws.NO3_SEDIMENT_UPTAKE_RATE(1) = 0.001 * PER_DAY;
        ws.PO4_SOD_RELEASE(1) = 0.001;
        ws.NH4_SOD_RELEASE(1) = 0.001;
        ws.DSI_SOD_RELEASE(1) = 0.1;
        ws.FE_SOD_RELEASE(1) = 0.5;
        ws.CO2_SOD_RELEASE(1) = 1.2;
        ws.OXYGEN_NITRIFICATION_RATIO(1) = 4.57;
        ws.OXYGEN_ORGANIC_RATIO(1) = 1.4;
        ws.REAERATION_TYPE(1) = Keyword("    LAKE");
        // The carbon dioxide test works this lake equation by hand as 0.05 W^2 + 0.5 m/day, which
        // is 3.7 m/day at 8 m/s; another equation number would invalidate its expected values.
        ws.REAERATION_EQUATION(1) = 6;
        for (int i = 1; i <= st.dims.NSEGMENTS; ++i) st.seg.SEDIMENT_OXYGEN_DEMAND(i) = 0.5 * PER_DAY;
        for (int j = 1; j <= st.dims.NALGAE; ++j) {
            p.ALGAL_MAX_GROWTH_RATE(j) = 2.0 * PER_DAY;
            p.ALGAL_MAX_RESPIRATION_RATE(j) = 0.04 * PER_DAY;
            p.ALGAL_MAX_EXCRETION_RATE(j) = 0.04 * PER_DAY;
            p.ALGAL_MAX_MORTALITY_RATE(j) = 0.1 * PER_DAY;
            p.ALGAL_SETTLING_VELOCITY(j) = 0.1 * PER_DAY;
            p.ALGAL_PHOSPHORUS_HALF_SATURATION(j) = 0.003;
            p.ALGAL_NITROGEN_HALF_SATURATION(j) = 0.014;
            p.ALGAL_SILICA_HALF_SATURATION(j) = 0.0;
            p.ALGAL_SATURATING_LIGHT(j) = 75.0;
            // Rises from 0.1 at 5 degrees to 0.99 at 18; the next call falls from 0.99 at 22 to
            // 0.1 at 30. The default 20 degrees lies between the limbs, where growth is close to
            // its maximum.
            curve(p.ALGAL_TEMPERATURE_1, p.ALGAL_TEMPERATURE_2, p.ALGAL_TEMPERATURE_FACTOR_1,
                  p.ALGAL_TEMPERATURE_FACTOR_2, j, 5, 18, 0.1, 0.99);
            curve(p.ALGAL_TEMPERATURE_3, p.ALGAL_TEMPERATURE_4, p.ALGAL_TEMPERATURE_FACTOR_3,
                  p.ALGAL_TEMPERATURE_FACTOR_4, j, 22, 30, 0.99, 0.1);
            p.ALGAL_PHOSPHORUS_FRACTION(j) = 0.005;
            p.ALGAL_NITROGEN_FRACTION(j) = 0.08;
            p.ALGAL_CARBON_FRACTION(j) = 0.45;
            p.ALGAL_SILICA_FRACTION(j) = 0.18;
            p.ALGAL_CHLOROPHYLL_RATIO(j) = 65.0;
            p.ALGAL_POM_FRACTION(j) = 0.8;
            p.ALGAL_AMMONIUM_PREFERENCE_FORM(j) = 1;
            p.ALGAL_AMMONIUM_HALF_SATURATION(j) = 0.001;
            p.ALGAL_LIGHT_EXTINCTION(j) = 0.1;
            p.ALGAL_OXYGEN_RESPIRATION_RATIO(j) = 1.1;
            p.ALGAL_OXYGEN_GROWTH_RATIO(j) = 1.4;
        }
        // Does nothing by default, since the layout has no epiphyton unless a test asks for it.
        for (int j = 1; j <= st.dims.NEPIPHYTON; ++j) {
            p.EPIPHYTON_MAX_GROWTH_RATE(j) = 2.0 * PER_DAY;
            p.EPIPHYTON_MAX_RESPIRATION_RATE(j) = 0.04 * PER_DAY;
            p.EPIPHYTON_MAX_EXCRETION_RATE(j) = 0.04 * PER_DAY;
            p.EPIPHYTON_MAX_MORTALITY_RATE(j) = 0.1 * PER_DAY;
            p.EPIPHYTON_BURIAL_COEFFICIENT(j) = 0.1 * PER_DAY;
            p.EPIPHYTON_SATURATING_LIGHT(j) = 75.0;
            p.EPIPHYTON_HALF_SATURATION_DENSITY(j) = 25.0;
            p.EPIPHYTON_PHOSPHORUS_HALF_SATURATION(j) = 0.003;
            p.EPIPHYTON_NITROGEN_HALF_SATURATION(j) = 0.014;
            p.EPIPHYTON_PHOSPHORUS_FRACTION(j) = 0.005;
            p.EPIPHYTON_NITROGEN_FRACTION(j) = 0.08;
            p.EPIPHYTON_CARBON_FRACTION(j) = 0.45;
            p.EPIPHYTON_POM_FRACTION(j) = 0.8;
            p.EPIPHYTON_AMMONIUM_PREFERENCE_FORM(j) = 1;
            curve(p.EPIPHYTON_TEMPERATURE_1, p.EPIPHYTON_TEMPERATURE_2, p.EPIPHYTON_TEMPERATURE_FACTOR_1,
                  p.EPIPHYTON_TEMPERATURE_FACTOR_2, j, 5, 15, 0.1, 0.99);
            // The falling limb starts at 20 degrees, the default water temperature, so any warming
            // of the fixture slows epiphyton growth.
            curve(p.EPIPHYTON_TEMPERATURE_3, p.EPIPHYTON_TEMPERATURE_4, p.EPIPHYTON_TEMPERATURE_FACTOR_3,
                  p.EPIPHYTON_TEMPERATURE_FACTOR_4, j, 20, 30, 0.99, 0.1);
        }
        for (int j = 1; j <= st.dims.NCBOD; ++j) {
            p.CBOD_DECAY_COEFFICIENT(j) = 0.25 * PER_DAY;
            p.CBOD_TEMPERATURE_COEFFICIENT(j) = 1.0147;
            p.CBOD_OXYGEN_RATIO(j) = 1.4;
            p.CBOD_PHOSPHORUS_FRACTION(j) = 0.004;
            p.CBOD_NITROGEN_FRACTION(j) = 0.06;
            p.CBOD_CARBON_FRACTION(j) = 0.32;
        }
        for (int j = 1; j <= st.dims.NSUSPENDED_SOLIDS; ++j)
            p.SUSPENDED_SOLIDS_SETTLING_VELOCITY(j) = 1.0 * PER_DAY;
    }

    void set_run() {
        RunScalars& r = state->run;
        r.DLT = g.dlt;
        // In the units of dissolved oxygen. The test of nitrification without oxygen sets 0.05 to
        // fall below it.
        r.OXYGEN_LIMIT = 0.1;
        r.KINETIC_RATES_ON = true;
        r.KINETICS_THIS_STEP = true;
        r.CONSTITUENT_COMPUTATION_ON = true;
        r.BAROMETRIC_PRESSURE_RATIO = 1.0;
        // Leaves branch 1 selected, so a test can call a single kinetic routine without going
        // through step.
        for_branch(1);
    }

    // The kinetic routines receive only the state, so the branch to work on is passed through
    // these run scalars. Select a branch before each direct call; after step the last branch
    // remains selected.
    void for_branch(int ib) {
        RunScalars& r = state->run;
        r.IWATERBODY = 1;
        r.IBRANCH = ib;
        r.KT = state->wb.KTWB(1);
        r.IUPSTREAM_SEGMENT = state->branch.CUS(ib);
        r.IDOWNSTREAM_SEGMENT = state->branch.BRANCH_DOWNSTREAM_SEGMENT(ib);
    }

    // The computed constituents, ascending.
    void activate(std::vector<int> slots) {
        ModelState& st = *state;
        // The count decides how much of the list is used: an empty argument computes no
        // constituent and leaves old entries in place. The list is one-based, hence n + 1 below.
        st.param.NACTIVE_CONSTITUENTS = static_cast<Integer>(slots.size());
        for (size_t n = 0; n < slots.size(); ++n) st.param.ACTIVE_CONSTITUENT_LIST(n + 1) = slots[n];
    }
    // Every slot from the suspended solids to alkalinity.
    void activate_all() {
        std::vector<int> v;
        for (int jc = 1; jc <= state->dims.NCONSTITUENTS; ++jc) v.push_back(jc);
        activate(v);
    }

    // Sets constituent slot jc to value in every active cell.
    void fill(int jc, Real value) {
        ModelState& st = *state;
        // Boundary segments are filled too, boundary layers are not. Only CONCENTRATION is
        // written.
        for (int i = 1; i <= st.dims.NSEGMENTS; ++i)
            for (int k = kt(); k <= kb(); ++k) st.conc.CONCENTRATION(k, i, jc) = value;
    }

    // The volume to use in mass balances: it takes the surface cell's own volume in layer kt(),
    // where CELL_VOLUME assumes a full layer.
    Real volume(int k, int i) const {
        return k == kt() ? state->seg.SURFACE_CELL_VOLUME(i) : state->cell.CELL_VOLUME(k, i);
    }

    // The kinetics of every branch, then the concentrations stepped by their
    // sources over DLT (inorganic carbon too when the carbonate system is on).
    void step() {
        ModelState& st = *state;
        // All sources are computed before any concentration changes, so every branch sees the
        // values from the start of the step.
        for (int ib = 1; ib <= g.branches; ++ib) {
            for_branch(ib);
            kin.BRANCH_KINETICS(st);
        }
        apply_sources();
    }

    // One explicit Euler step of the active constituents in the computed segments; boundary
    // segments keep their values. Nothing is clipped at zero, so a strong sink over a long DLT can
    // go negative. For ammonium at 0.5 and 20 degrees the source is about -6.58e-7 per second,
    // which over 600 s takes 0.5 to about 0.4996.
    void apply_sources() {
        ModelState& st = *state;
        std::vector<int> slots;
        for (int n = 1; n <= st.param.NACTIVE_CONSTITUENTS; ++n) slots.push_back(st.param.ACTIVE_CONSTITUENT_LIST(n));
        for (int ib = 1; ib <= g.branches; ++ib)
            for (int i = first_segment(ib); i <= last_segment(ib); ++i)
                for (int k = kt(); k <= kb(); ++k)
                    for (int jc : slots)
                        st.conc.CONCENTRATION(k, i, jc) += st.run.DLT * st.conc.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, jc);
    }
};

}  // namespace hs::testing

// Transport of one scalar field (temperature or one constituent) through the
// layer-by-segment grid of one branch over one timestep: advection and
// longitudinal dispersion along the branch (upwind, QUICKEST, or QUICKEST with
// the ULTIMATE limiter, chosen per waterbody), advection between layers by the
// same scheme, and an implicit vertical solution that carries the vertical
// diffusion and the implicit share of the vertical advection.
//
// One Transport object serves the whole run.  TRANSPORT allocates its work
// arrays once, INTERPOLATION_COEFFICIENTS fills the grid coefficients once per
// run (NOMINAL_VERTICAL_ROWS restores a waterbody's vertical ones when its
// surface layer changes), and a pass over one branch, with IWATERBODY, KT (= KTWB),
// IUPSTREAM_SEGMENT (= CUS) and IDOWNSTREAM_SEGMENT of state.run set for it, is
//
//   temperature:    bind_temperature_old; HORIZONTAL_FLUXES; VERTICAL_FLUXES;
//                   bind_temperature_new; EXPLICIT_UPDATE;
//                   VERTICAL_IMPLICIT_COEFFICIENTS; TRIDIAGONAL_SOLUTION
//   constituent JC: bind_constituent_old(JC); HORIZONTAL_FLUXES; VERTICAL_FLUXES;
//                   bind_constituent_new(JC); EXPLICIT_UPDATE; TRIDIAGONAL_SOLUTION
//
// The constituent passes of a step reuse what the temperature pass of the
// same step left for the branch, so every branch's temperature pass comes
// first: the tridiagonal coefficients, eliminated once by
// VERTICAL_IMPLICIT_COEFFICIENTS, and, when constituents are computed, the
// stencils and QUICKEST weights of the faces (the limiter still runs on each
// field).  A pass is the temperature's when TRANSPORT_FIELD_OLD is bound to
// TEMPERATURE.  The kept weights serve only a pass of the same branch, surface
// layer, waterbody scheme and timestep; any other pass builds its own, so a
// constituent pass made without a temperature pass before it is still right.
// Like the coefficients, the kept weights assume the flows, dispersion and
// geometry unchanged since the temperature pass of the step.  The segment
// loops run in state.run.ISEGMENT and leave it changed.
//
// Face fluxes are per unit face area and are gains of the cell with the lower
// index: HORIZONTAL_TRANSPORT_FLUX(K,I) through the right face of cell (K,I),
// VERTICAL_TRANSPORT_FLUX(K,I) through its bottom face.
#pragma once

#include "state/model_state.hpp"
#include "core/array.hpp"
#include "core/types.hpp"
#include "transport/columns.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace hs {

// The work arrays of the transport schemes.  Horizontal quantities at (K,I)
// belong to the right face of cell (K,I); vertical quantities at K to the
// bottom face of layer K.  The direction index is 1 where the face's upstream
// cell has the lower index and 2 where it has the higher one.
struct TransportWorkArrays {
    // Horizontal grid coefficients (layer x segment [x direction]).
    Array2<Real> HORIZONTAL_CENTRE_DISTANCE;             // m
    Array3<Real> HORIZONTAL_INTERPOLATION_WEIGHT_1;      // weight of the downstream value
    Array3<Real> HORIZONTAL_INTERPOLATION_WEIGHT_2;      // weight of the upstream value
    Array3<Real> HORIZONTAL_LENGTH_SQUARED;              // m^2
    Array3<Real> HORIZONTAL_CURVATURE_DENOMINATOR_1;     // m^2
    Array3<Real> HORIZONTAL_CURVATURE_DENOMINATOR_2;
    Array3<Real> HORIZONTAL_CURVATURE_DENOMINATOR_3;
    Array3<Real> HORIZONTAL_CURVATURE_NUMERATOR_1;       // m^2
    Array3<Real> HORIZONTAL_CURVATURE_NUMERATOR_2;
    Array3<Real> HORIZONTAL_CURVATURE_NUMERATOR_3;
    Array3<Real> HORIZONTAL_GRADIENT_COEFFICIENT_1;      // 1/m
    Array3<Real> HORIZONTAL_GRADIENT_COEFFICIENT_2;
    Array3<Real> HORIZONTAL_GRADIENT_COEFFICIENT_3;
    // Horizontal limiter coefficients (segment).
    Array1<Real> ULTIMATE_HORIZONTAL_RATIO;
    Array1<Real> ULTIMATE_HORIZONTAL_COEFFICIENT_1;
    Array1<Real> ULTIMATE_HORIZONTAL_COEFFICIENT_2;
    Array1<Real> ULTIMATE_HORIZONTAL_COEFFICIENT_3;
    // Vertical grid coefficients (layer [x direction] x waterbody).
    Array2<Real> VERTICAL_CENTRE_DISTANCE;               // m
    Array3<Real> VERTICAL_INTERPOLATION_WEIGHT_1;
    Array3<Real> VERTICAL_INTERPOLATION_WEIGHT_2;
    Array3<Real> VERTICAL_LENGTH_SQUARED;                // m^2
    Array3<Real> VERTICAL_CURVATURE_DENOMINATOR_1;       // m^2
    Array3<Real> VERTICAL_CURVATURE_DENOMINATOR_2;
    Array3<Real> VERTICAL_CURVATURE_DENOMINATOR_3;
    Array3<Real> VERTICAL_CURVATURE_NUMERATOR_1;         // m^2
    Array3<Real> VERTICAL_CURVATURE_NUMERATOR_2;
    Array3<Real> VERTICAL_CURVATURE_NUMERATOR_3;
    // Vertical limiter coefficients (layer x waterbody).
    Array2<Real> ULTIMATE_VERTICAL_RATIO;
    Array2<Real> ULTIMATE_VERTICAL_COEFFICIENT_1;
    Array2<Real> ULTIMATE_VERTICAL_COEFFICIENT_2;
    Array2<Real> ULTIMATE_VERTICAL_COEFFICIENT_3;
    // Stencil weights (layer x segment), kept by a temperature pass for the
    // constituent passes that follow it: the advective weights of the
    // ULTIMATE faces horizontally and of every QUICKEST interface vertically.
    // The dispersive weights are formed where they are used.
    Array2<Real> HORIZONTAL_DIFFUSION_WEIGHT_1;          // m/s
    Array2<Real> HORIZONTAL_DIFFUSION_WEIGHT_2;
    Array2<Real> HORIZONTAL_DIFFUSION_WEIGHT_3;
    Array2<Real> HORIZONTAL_ADVECTION_WEIGHT_1;          // dimensionless
    Array2<Real> HORIZONTAL_ADVECTION_WEIGHT_2;
    Array2<Real> HORIZONTAL_ADVECTION_WEIGHT_3;
    Array2<Real> VERTICAL_ADVECTION_WEIGHT_1;
    Array2<Real> VERTICAL_ADVECTION_WEIGHT_2;
    Array2<Real> VERTICAL_ADVECTION_WEIGHT_3;
    // Vertical advective flux through the bottom face of each cell, field units x m/s.
    Array2<Real> VERTICAL_TRANSPORT_FLUX;
    // Implicit vertical system, one tridiagonal system per segment.
    Array2<Real> TRIDIAGONAL_LOWER;      // coefficient of the cell above
    Array2<Real> TRIDIAGONAL_DIAGONAL;   // coefficient of the cell itself
    Array2<Real> TRIDIAGONAL_UPPER;      // coefficient of the cell below
    Array2<Real> TRIDIAGONAL_RIGHT_SIDE; // explicit level of each solved column, kept for its transfers
    Array2<Real> ELIMINATION_DIAGONAL;   // eliminated diagonal, written with the coefficients
    Array1<Real> ELIMINATION_RIGHT_SIDE; // unused: the forward pass works in place in the field
};

class Transport {
public:
    // The field of the current pass (layer x segment views of the caller's
    // storage; writes go to the caller's arrays).
    View2<Real> TRANSPORT_FIELD_OLD;       // field at the start of the step
    View2<Real> TRANSPORT_FIELD_NEW;       // field at the new level (written)
    View2<Real> TRANSPORT_SOURCE_SINK;     // boundary sources, field units x m^3/s per cell
    View2<Real> TRANSPORT_KINETIC_SOURCE;  // kinetic source, field units per s

    // Start-up: allocates the work arrays from NLAYERS, NSEGMENTS and
    // NWATERBODIES and zeroes them and the state's HORIZONTAL_TRANSPORT_FLUX.
    // Once per process; a second call is a ModelStop.
    void TRANSPORT(ModelState& state);

    // Set-up, once per run after the grid geometry is final: the grid and
    // limiter coefficients.  Leaves IWATERBODY at NWATERBODIES + 1 and IBRANCH
    // and ISEGMENT changed.
    void INTERPOLATION_COEFFICIENTS(ModelState& state);

    // The vertical QUICKEST rows of waterbody jw back at their nominal
    // values, as INTERPOLATION_COEFFICIENTS made them: called when the
    // waterbody's surface layer changes, so that no row a pass wrote for an
    // earlier surface cell is read under the new surface (and a run restarted
    // from a restart file, whose set-up makes nominal rows, continues the run
    // that wrote it).
    void NOMINAL_VERTICAL_ROWS(ModelState& state, int jw);

    // The pass over the current branch, in this order.
    void HORIZONTAL_FLUXES(ModelState& state);
    void VERTICAL_FLUXES(ModelState& state);
    void EXPLICIT_UPDATE(ModelState& state);
    void VERTICAL_IMPLICIT_COEFFICIENTS(ModelState& state);  // temperature pass only
    void TRIDIAGONAL_SOLUTION(ModelState& state);

    // The same passes made in blocks of neighbouring columns: all five (four)
    // operations on one block before the next, so that a block's columns
    // stay in the cache from the fluxes to the solution.  Each cell gets the
    // same operations as from the five calls above, so the results are the
    // same; these bind the views themselves.  The constituent pass of slot
    // `slot` follows the temperature pass of the step as above.
    void TEMPERATURE_PASS(ModelState& state);
    void CONSTITUENT_PASS(ModelState& state, int slot);
    // The passes of every active constituent of the branch (ICONSTITUENT
    // left at the last), as CONSTITUENT_PASS gives them one after the other.
    // When the temperature pass of the step left its stencils, weights and
    // eliminated systems for the branch, and there are slots enough to fill
    // most of the vector lanes, the slots go through each column together:
    // a face's stencil, weights and limiter coefficients are read once for
    // every field, and the fields' own arithmetic runs transport::kLanes
    // fields to a vector (each field gets the operations of its own pass, in
    // the same order).  Otherwise the slots go one after the other.  Either
    // way the fields, the face fluxes and the coefficient rows end as the
    // last slot's pass leaves them.
    void ACTIVE_CONSTITUENT_PASSES(ModelState& state);
    // Columns of a block of NLAYERS layers: a multiple of 8 (the columns the
    // implicit solution carries together) whose columns of the pass's some
    // 24 layer x segment arrays take about BLOCK_BYTES.
    static constexpr long BLOCK_BYTES = 256 * 1024;
    static int block_columns(int nlayers);

    // Bindings of the four views for the two kinds of pass.  The old level is
    // all the flux entries read, so it is bound first; the other three may be
    // bound after VERTICAL_FLUXES.
    void bind_temperature_old(ModelState& state);
    // T2, TEMPERATURE_SOURCE_SINK and, as the kinetic source, slot 1 of
    // CONSTITUENT_BOUNDARY_SOURCE_SINK (all zeros before the constituents'
    // boundary sources of the step are added).
    void bind_temperature_new(ModelState& state);
    void bind_constituent_old(ModelState& state, int slot);
    // Slot `slot` of CONCENTRATION_NEW, CONSTITUENT_BOUNDARY_SOURCE_SINK and
    // CONSTITUENT_KINETIC_SOURCE_SINK.
    void bind_constituent_new(ModelState& state, int slot);

    bool allocated() const { return allocated_; }
    const TransportWorkArrays& work() const { return w_; }

    // The QUICKEST coefficients of one face and flow direction (see
    // transport::QuickestCoefficients), held per segment: they depend only on
    // the segment lengths and on whether the far-upstream length is replaced.
    struct FaceCoefficients {
        Real weight_1, weight_2, length_squared;
        Real denominator_1, denominator_2, denominator_3;
        Real numerator_1, numerator_2, numerator_3;
        Real gradient_1, gradient_2, gradient_3;
    };

    // What a pass of the temperature left for the constituent passes of the
    // same step and branch: the pass it was made for.
    struct PassRecord {
        bool valid = false;
        int downstream = 0, surface = 0, waterbody = 0;
        Real dlt = 0.0;
        bool ultimate = false;
        // Vertical passes only: the centre distance of the layer below the
        // surface as the pass found it, when the pass read it.
        bool read_centre_distance = false;
        Real centre_distance_below_surface = 0.0;
    };

private:
    void require_allocated(const char* entry) const;
    void require_bound(const View2<Real>& v, const char* view, const ModelState& state,
                       const char* entry) const;
    bool temperature_pass(const ModelState& state) const;
    bool record_matches(const PassRecord& r, const ModelState& state) const;

    void blocked_pass(ModelState& state, bool temperature);

    // The horizontal limiter's coefficients of the two cells that can be
    // upwind of the right face of segment i (i and i + 1), by the face's
    // flow direction less one.
    void upwind_limiters(int i, Real ratio[2], Real inverse_ratio[2], Real limiter_1[2], Real limiter_2[2],
                         Real limiter_3[2]) const {
        for (int n = 0; n < 2; ++n) {
            ratio[n] = w_.ULTIMATE_HORIZONTAL_RATIO(i + n);
            inverse_ratio[n] = ultimate_horizontal_inverse_ratio_(i + n);
            limiter_1[n] = w_.ULTIMATE_HORIZONTAL_COEFFICIENT_1(i + n);
            limiter_2[n] = w_.ULTIMATE_HORIZONTAL_COEFFICIENT_2(i + n);
            limiter_3[n] = w_.ULTIMATE_HORIZONTAL_COEFFICIENT_3(i + n);
        }
    }
    void keep_surface_rows(ModelState& state, int last_surface_1, int last_surface_2, int last_below_1);
    void vertical_limiter_ratios(const ModelState& state);

    // The pass of every active slot together (ACTIVE_CONSTITUENT_PASSES).
    bool slots_together(const ModelState& state) const;
    void slots_pass(ModelState& state);
    // The slots' fields and fluxes of that pass, packed by cell: the values
    // of the slots at one cell side by side, in vectors of
    // transport::kLanes lanes (the lanes past the last slot repeat it).
    struct SlotPass {
        int count = 0, vectors = 0;
        std::vector<Real> old_level;        // four columns x layer
        std::vector<Real> face_flux;        // two faces x layer (the face on the left and the right)
        std::vector<Real> vertical_flux;    // layer, one column
        std::vector<Real> new_level;        // layer, one column
        std::vector<const Real*> old_columns, sources, kinetic;  // per lane, the slot's column at hand
        std::vector<Real*> new_columns;             // per lane, the slot's column at hand (past the last: scratch)
        std::vector<Real> scratch;                  // layer
    };
    // The last segments of a run of columns whose interfaces used the rows
    // next to the surface: (KT, 1), (KT, 2), (KT+1, 1); 0 for none.
    struct SurfaceRows {
        int surface_1 = 0, surface_2 = 0, below_1 = 0;
    };
    // The columns first .. last of the pass of every slot, with buffers p.
    void slots_run(ModelState& state, int first, int last, SlotPass& p, SurfaceRows& rows);
    std::vector<SlotPass> slot_passes_;  // one per run of columns (thread)

    TransportWorkArrays w_;
    bool allocated_ = false;

    // The segments the five operations work on: the whole branch, or one
    // block of a blocked pass.
    int block_first_ = std::numeric_limits<int>::min();
    int block_last_ = std::numeric_limits<int>::max();

    // What VERTICAL_FLUXES carries from segment to segment of a branch.
    struct VerticalSweep {
        Real centre_distance_below = 0.0;     // as the sweep has rewritten it so far
        Real centre_distance_at_start = 0.0;  // as the coefficient arrays held it
        bool reuse = false;
        bool read_start_value = false;
        bool rewritten = false;
        int last_surface_1 = 0, last_surface_2 = 0, last_below_1 = 0;
    };
    VerticalSweep vertical_sweep_;

    // Horizontal grid coefficients by segment: [(I * 2 + J - 1) * 2 + variant],
    // variant 1 where the far-upstream length is replaced by the upwind one.
    std::vector<FaceCoefficients> horizontal_faces_;
    Array1<Real> horizontal_centre_distance_;     // m, by segment
    Array2<std::uint8_t> horizontal_replaced_;    // per face: bit 0 direction 1, bit 1 direction 2

    // Field-independent results of the temperature pass, reused by the
    // constituent passes of the step.
    Array2<Real> horizontal_flux_weight_1_;       // m/s, DF_n - U AD_n (QUICKEST)
    Array2<Real> horizontal_flux_weight_2_;
    Array2<Real> horizontal_flux_weight_3_;
    Array2<std::uint8_t> horizontal_stencil_;     // per face: direction and source of C1, C2, C3
    Array1<Real> ultimate_horizontal_inverse_ratio_;  // 1 / ULTIMATE_HORIZONTAL_RATIO
    Array2<Real> vertical_courant_;               // |c| per interface (ULTIMATE)
    // Of the current waterbody by layer: q(K) / q(K+1), its inverse, and the
    // inverse of ULTIMATE_VERTICAL_RATIO.
    Array2<Real> vertical_ratios_;
    std::vector<PassRecord> horizontal_record_;   // by the branch's first active segment
    std::vector<PassRecord> vertical_record_;

    // The eliminated implicit systems: the factor a(K) / beta(K-1) of every
    // row, and per segment the rows it was eliminated over and the first row
    // with a vanishing pivot (0 for none).
    Array2<Real> elimination_factor_;
    Array1<Integer> eliminated_top_;
    Array1<Integer> eliminated_bottom_;
    Array1<Integer> failed_pivot_;
};

}  // namespace hs

// The hydrodynamic half of a time step: the loop head, the outflows, sources
// and sinks of every cell, the momentum terms, the water surface, the
// velocities and the stability scan that accepts or rejects the attempt.
//
// The driver calls, once per step:
//   LOOP_HEAD(model);
// and then, from the repeat point, once per attempt until one is accepted:
//   OUTLETS_OF_BRANCHES(model);          // internal inflows, outlet structures, release lists
//   STRUCTURE_RELEASES(model);           // pumps, pipes, spillways, gates (structure_releases.hpp)
//   SOURCES_AND_SINKS(model);            // evaporation, precipitation, tributaries, withdrawals, heads
//   MOMENTUM_TERMS(model);               // boundary columns, wind, eddy viscosity, momentum, column sums
//   WATER_SURFACE_AND_VELOCITIES(model); // surface solution, surface layer, inflow placement, U and W
//   STABILITY_SCAN(model);               // accept, or restore and repeat with a shorter step
#pragma once

#include "core/array.hpp"
#include "core/types.hpp"
#include "state/model_state.hpp"

namespace hs {

struct Model;

inline constexpr Real GRAVITY = 9.81;  // m/s^2
inline constexpr Real PI = 3.14159265359;

// Work arrays of the hydrodynamic step that the model state does not hold.
class Hydrodynamics {
public:
    // Start-up: allocates the work arrays, once, after the state.
    void HYDRODYNAMICS(const ModelState& s);

    // The layer flows through the head boundaries at the start of the step:
    // the junction momentum of an attempt reads them, so a rejected attempt
    // puts them back.
    Array2<Real> UPSTREAM_HEAD_LAYER_FLOW_START;
    Array2<Real> DOWNSTREAM_HEAD_LAYER_FLOW_START;
    // Per-segment work values of the eddy viscosity (depth of the column).
    // The hydraulic radius of each face cell below the surface layer at its
    // last Manning friction, m, and that radius to the power 0.3333333: the
    // radius follows the fixed geometry there, so the power is taken again
    // only when the radius differs (NaN until the first).
    Array2<Real> MANNING_RADIUS;
    Array2<Real> MANNING_RADIUS_POWER;
    // The longitudinal momentum flux and the area times velocity gradient
    // through the middle of each layer's cell of the segment last passed
    // (layer), for the next face of the branch.
    Array1<Real> CELL_MIDDLE_MOMENTUM_FLUX;
    Array1<Real> CELL_MIDDLE_MOMENTUM_GRADIENT;
    // Height above the bed of each interface of the column after the face
    // last passed by the eddy viscosity (layer), m.
    Array1<Real> INTERFACE_HEIGHT;
    // Per segment: the cosine of the wind's angle to the segment in this
    // pass; the wind fetch at its last wave period, m, and its power 0.233
    // (NaN until the first).
    Array1<Real> WIND_ANGLE_COSINE;
    Array1<Real> WAVE_FETCH;
    Array1<Real> WAVE_FETCH_POWER;
    // The implicit vertical viscosity of two face columns at a time (layer,
    // column 1..2): diagonal, right-hand side, and right-hand side after the
    // forward elimination.
    Array2<Real> VISCOSITY_DIAGONAL;
    Array2<Real> VISCOSITY_RIGHT_SIDE;
    Array2<Real> VISCOSITY_ELIMINATED_RIGHT_SIDE;
    // The first segment of the attempt whose surface rose above the top of
    // the grid (0: none), and that surface, m.  The stability scan rejects
    // the attempt for it.
    Integer SURFACE_ABOVE_GRID_SEGMENT = 0;
    Real SURFACE_ABOVE_GRID_ELEVATION = 0.0;
};

enum class AttemptOutcome { ACCEPTED, REJECTED };

// Loop head (once per step): reads the boundary files forward when a record
// is due, interpolates the boundary values, cuts DLT to the next input time,
// and keeps the start-of-step values that a rejected attempt restores.
void LOOP_HEAD(Model& model);

// Repeat point: clears the internal inflows, spreads every branch's outlet
// structures over layers (reversed outlets included), sums each branch's
// outflow and delivers it to a receiving branch, then resets the release
// lists for the structure releases.
void OUTLETS_OF_BRANCHES(Model& model);

// Evaporation, precipitation, tributaries, distributed tributaries,
// withdrawals and internal-head exchanges into SOURCE_SINK_FLOW; the lateral
// inflow magnitudes.
void SOURCES_AND_SINKS(Model& model);

// First branch loop: boundary columns, densities and pressure gradient; wind,
// waves and junction momentum; vertical eddy viscosity; momentum terms; the
// column sums of the surface equation.
void MOMENTUM_TERMS(Model& model);

// Second branch loop: the water surface of each branch, its surface layer and
// new-surface pressure gradient, the inflow placement and the velocities.
void WATER_SURFACE_AND_VELOCITIES(Model& model);

// Accepts the attempt, or cuts DLT, restores the start of the step and
// returns REJECTED.  A negative surface thickness at DLT_FLOOR stops the run
// (ModelStop, with its table in hs.err).
AttemptOutcome STABILITY_SCAN(Model& model);

// Scans the planes that the accepted hydrodynamic half wrote and throws
// NonFiniteValue naming the array, the cell and the step.
void CHECK_HYDRODYNAMICS_FINITE(ModelState& s);

// Single stages, for the tests and for the branch loops above.  Each works on
// the current indices (IWATERBODY, IBRANCH, IUPSTREAM_SEGMENT,
// IDOWNSTREAM_SEGMENT, KT).
void BOUNDARY_COLUMNS_AND_PRESSURE(Model& model);
void WIND_AND_JUNCTION_MOMENTUM(Model& model);
void VERTICAL_EDDY_VISCOSITY_OF_BRANCH(Model& model);
void MOMENTUM_TERMS_OF_BRANCH(Model& model);
void SURFACE_EQUATION_SUMS(ModelState& s);
void WATER_SURFACE_OF_BRANCH(Model& model);
void INFLOW_PLACEMENT(Model& model);
void VELOCITIES_OF_BRANCH(Model& model);

// A new surface of the current branch (its boundary segments included) above
// the top of the grid: with DLT above DLT_FLOOR the segment is noted for the
// stability scan, which rejects the attempt; at DLT_FLOOR the run stops
// (ModelStop).  Either way nothing of the attempt reads a layer above layer 1.
void CHECK_SURFACE_WITHIN_GRID(Model& model);

}  // namespace hs

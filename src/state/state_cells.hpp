// Model state: cell fields on the layer-by-segment grid.
//
// A cell (k, i) is layer k of segment i; layer 1 is the top.  A value "at the
// right face" of (k, i) lies between segments i and i + 1, a value "at the
// bottom interface" between layers k and k + 1.  Layer 1 and the segments
// before and after each branch are boundary cells that are never active.
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct CellFields {
    // The fifteen hydrodynamic fields in their fixed order; outputs and graphs
    // select a plane by its number, everything else uses the views below.
    Array3<Real> HYDRODYNAMIC_FIELDS;  // (layer, segment, field 1..15)

    // Planes 1..15 of HYDRODYNAMIC_FIELDS (layer, segment), in plane order.
    View2<Real> TIMESTEP_LIMIT_COUNT;           // times the cell limited the timestep or had a negative surface thickness
    View2<Real> U;                              // m/s, longitudinal velocity at the right face, positive downstream
    View2<Real> VERTICAL_VELOCITY;              // m/s, vertical velocity at the bottom interface, positive downwards
    View2<Real> TEMPERATURE;                    // deg C, water temperature at the start of the step
    View2<Real> WATER_DENSITY;                  // kg/m^3, density from temperature and dissolved and suspended solids
    View2<Real> VERTICAL_EDDY_VISCOSITY;        // m^2/s, at the bottom interface
    View2<Real> VERTICAL_SHEAR_SQUARED;         // 1/s^2, squared vertical shear of U against the layer above
    View2<Real> SHEAR_STRESS_TOP;               // shear at the top face times width (wind at the surface, eddy shear below)
    View2<Real> SHEAR_STRESS_BOTTOM;            // bed friction plus eddy shear at the bottom face
    View2<Real> HORIZONTAL_MOMENTUM_ADVECTION;  // longitudinal momentum advection, upwind-weighted
    View2<Real> HORIZONTAL_MOMENTUM_DIFFUSION;  // longitudinal momentum diffusion by the horizontal eddy viscosity
    View2<Real> PRESSURE_GRADIENT_OLD;          // hydrostatic pressure-gradient term with the start-of-step surface
    View2<Real> VERTICAL_MOMENTUM_ADVECTION;    // momentum advected through the top interface, upwind-weighted
    View2<Real> PRESSURE_GRADIENT_NEW;          // pressure-gradient term with the new water surface
    View2<Real> GRAVITY_SLOPE_TERM;             // along-channel gravity on a sloping branch (g x face area x sine)

    // Work vectors of the implicit vertical viscosity solve (layer, of the current segment)
    Array1<Real> VISCOSITY_TRIDIAGONAL_DIAGONAL;    // diagonal coefficients
    Array1<Real> VISCOSITY_TRIDIAGONAL_RIGHT_SIDE;  // right-hand side from the explicit terms
    Array1<Real> VISCOSITY_ELIMINATION_RIGHT_SIDE;  // right-hand side after forward elimination

    // Layer x segment
    Array2<Real> CELL_WIDTH;                      // m, width of the cell from the bathymetry; 0 below the bottom
    Array2<Real> LAYER_TOP_ELEVATION;             // m, elevation of the top of the cell
    Array2<Real> VERTICAL_DIFFUSIVITY;            // m^2/s, at the bottom interface, from the eddy viscosity
    Array2<Real> VERTICAL_DIFFUSIVITY_LIMITED;    // m^2/s, capped diffusivity for vertical transport
    Array2<Real> LONGITUDINAL_DISPERSION;         // m^2/s, dispersion coefficient for transport
    Array2<Real> HYDROSTATIC_PRESSURE;            // pressure at the cell bottom: sum of g x density x thickness above
    Array2<Real> U_OLD;                           // m/s, U at the start of the step; restored on a repeated step
    Array2<Real> VERTICAL_VELOCITY_OLD;           // m/s, vertical velocity at the start of the step
    Array2<Real> VERTICAL_EDDY_VISCOSITY_OLD;     // m^2/s, eddy viscosity at the start of the step
    Array2<Real> T2;                              // deg C, water temperature at the new time level
    Array2<Real> TEMPERATURE_SOURCE_SINK;         // deg C m^3/s, heat sources and sinks of the step
    Array2<Real> SOURCE_SINK_FLOW;                // m^3/s, net volume source of the cell, positive into the cell
    Array2<Real> CELL_WIDTH_BOTTOM_FACE;          // m, mean width of the cell and the cell below
    Array2<Real> CELL_WIDTH_RIGHT_FACE;           // m, mean width of the cell and its downstream neighbour
    Array2<Real> CELL_AREA;                       // m^2, width x layer thickness
    Array2<Real> BHR;                             // m^2, flow area at the right face: mean of the two cell areas
    Array2<Real> CELL_VOLUME;                     // m^3, cell area x segment length
    Array2<Real> WIND_SHEAR_DECAY;                // decay of the wind-wave shear with depth
    Array2<Real> DEPTH_TO_LAYER_BOTTOM;           // m, from the water surface to the cell bottom
    Array2<Real> DEPTH_TO_LAYER_MIDDLE;           // m, from the water surface to the cell middle
    Array2<Real> PO4_SOLIDS_SORBED_FRACTION;      // share of the phosphate sorbed to inorganic suspended solids
    Array2<Real> PO4_IRON_SORBED_FRACTION;        // share of the phosphate sorbed to iron
    Array2<Real> LATERAL_INFLOW_SHEAR;            // shear of lateral inflows added to the eddy viscosity
    Array2<Real> BRANCH_INFLOW_MOMENTUM;          // momentum of joining branches per unit segment length; zeroed each step
    Array2<Real> LATERAL_INFLOW_MAGNITUDE;        // m^3/s, sum of lateral inflow magnitudes; zeroed each step
    Array2<Real> HORIZONTAL_TRANSPORT_FLUX;       // transport scratch: flux of the field through the right face
    Array2<Real> AEROBIC_FACTOR;                  // 1 where oxygen is at or above the anoxic limit, else 0
    Array2<Real> ANOXIC_FACTOR;                   // 1 where oxygen is at or below the anoxic limit, else 0
    Array2<Real> OXYGEN_PRESENT_FACTOR;           // 1 where dissolved oxygen is present, else 0
    Array2<Real> SEDIMENT;                        // g/m^3, first-order sediment organic matter
    Array2<Real> VISCOSITY_TRIDIAGONAL_UPPER;     // implicit viscosity solve: super-diagonal
    Array2<Real> VISCOSITY_TRIDIAGONAL_LOWER;     // implicit viscosity solve: sub-diagonal
    Array2<Real> VISCOSITY_ELIMINATION_DIAGONAL;  // implicit viscosity solve: diagonal after elimination
    Array2<Logical> INTERNAL_WEIR_CELL;           // cell closed by an internal weir: no flow, no transport across
    Array2<Real> BED_FRICTION_COEFFICIENT;        // m^2/s, F x wetted perimeter x |U| of the step start at the right face

    // Allocates every owned array; every element starts at 0 or false.
    void allocate(const Dimensions& d);
    // Points the fifteen hydrodynamic views at their planes (after allocate).
    void bind_views(const Dimensions& d);

    // Calls f(array) for every owned array (not the views).
    template <class F>
    void for_each_array(F&& f) {
        f(HYDRODYNAMIC_FIELDS);
        f(VISCOSITY_TRIDIAGONAL_DIAGONAL);
        f(VISCOSITY_TRIDIAGONAL_RIGHT_SIDE);
        f(VISCOSITY_ELIMINATION_RIGHT_SIDE);
        f(CELL_WIDTH);
        f(LAYER_TOP_ELEVATION);
        f(VERTICAL_DIFFUSIVITY);
        f(VERTICAL_DIFFUSIVITY_LIMITED);
        f(LONGITUDINAL_DISPERSION);
        f(HYDROSTATIC_PRESSURE);
        f(U_OLD);
        f(VERTICAL_VELOCITY_OLD);
        f(VERTICAL_EDDY_VISCOSITY_OLD);
        f(T2);
        f(TEMPERATURE_SOURCE_SINK);
        f(SOURCE_SINK_FLOW);
        f(CELL_WIDTH_BOTTOM_FACE);
        f(CELL_WIDTH_RIGHT_FACE);
        f(CELL_AREA);
        f(BHR);
        f(CELL_VOLUME);
        f(WIND_SHEAR_DECAY);
        f(DEPTH_TO_LAYER_BOTTOM);
        f(DEPTH_TO_LAYER_MIDDLE);
        f(PO4_SOLIDS_SORBED_FRACTION);
        f(PO4_IRON_SORBED_FRACTION);
        f(LATERAL_INFLOW_SHEAR);
        f(BRANCH_INFLOW_MOMENTUM);
        f(LATERAL_INFLOW_MAGNITUDE);
        f(HORIZONTAL_TRANSPORT_FLUX);
        f(AEROBIC_FACTOR);
        f(ANOXIC_FACTOR);
        f(OXYGEN_PRESENT_FACTOR);
        f(SEDIMENT);
        f(VISCOSITY_TRIDIAGONAL_UPPER);
        f(VISCOSITY_TRIDIAGONAL_LOWER);
        f(VISCOSITY_ELIMINATION_DIAGONAL);
        f(INTERNAL_WEIR_CELL);
        f(BED_FRICTION_COEFFICIENT);
    }
};

}  // namespace hs

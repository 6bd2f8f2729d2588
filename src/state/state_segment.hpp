// Model state: per-segment arrays (boundary segments included) and the
// shading arrays.
//
// The *_OLD arrays hold the value at the end of the previous accepted step,
// which a rejected step restores.  The surface cell of a segment spans from
// the water surface to the bottom of its surface layer.
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct SegmentArrays {
    // Per segment: surface heat exchange
    Array1<Real> WIND_SHELTERING;        // multiplies the wind speed
    Array1<Logical> DYNAMIC_SHADING;     // shade factor computed each step (negative shade input)
    Array1<Real> CSHE;                   // m/s, surface heat-exchange coefficient
    Array1<Real> ET;                     // deg C, equilibrium temperature
    Array1<Real> SURFACE_SHORT_WAVE;     // W/m^2, short wave reaching the water surface
    Array1<Real> SURFACE_HEAT_FLUX;      // W/m^2, net surface heat flux
    Array1<Real> BACK_RADIATION_FLUX;    // W/m^2, long-wave back radiation
    Array1<Real> CONDUCTIVE_HEAT_FLUX;   // W/m^2
    Array1<Real> EVAPORATIVE_HEAT_FLUX;  // W/m^2
    Array1<Real> SHADE_FACTOR;           // share of short wave reaching the surface, 1 = no shade
    Array1<Real> REAERATION_RATE;        // 1/s, temperature-corrected surface reaeration

    // Per segment: water surface and surface cell
    Array1<Real> Z;                                       // m, surface below the top of the surface layer, positive down
    Array1<Integer> BOTTOM_LAYER;                         // bottom active layer (last with width > 0)
    Array1<Real> SURFACE_LAYER_THICKNESS;                 // m, new level
    Array1<Real> SURFACE_LAYER_THICKNESS_OLD;             // m, start of the step
    Array1<Real> SURFACE_LAYER_CENTRE_DISTANCE;           // m, centre of the surface layer to the centre below
    Array1<Real> SURFACE_LAYER_WIDTH;                     // m
    Array1<Real> SURFACE_CELL_AREA;                       // m^2, width x thickness, new level
    Array1<Real> SURFACE_CELL_AREA_OLD;                   // m^2, start of the step
    Array1<Real> SURFACE_LAYER_CENTRE_DISTANCE_OLD;       // m
    Array1<Real> SURFACE_LAYER_THICKNESS_RIGHT_FACE_OLD;  // m
    Array1<Real> BHRKT1;                                  // m^2, right-face area of the surface cell, new level
    Array1<Real> BHRKT1_OLD;                              // m^2, start of the step
    Array1<Real> SEGMENT_LENGTH;                          // m, from the bathymetry
    Array1<Real> SEGMENT_CENTRE_DISTANCE;                 // m, to the centre of the next segment
    Array1<Real> SURFACE_CELL_VOLUME;                     // m^3, surface cell area x length
    Array1<Integer> SURFACE_LAYER_OF_SEGMENT_OLD;         // surface layer at the end of the previous step
    Array1<Integer> BOTTOM_LAYER_RIGHT_FACE;              // smaller BOTTOM_LAYER of the segment and the next

    // Per segment: sources and sinks
    Array1<Real> EV;                            // m^3/s, evaporation (0 under ice or when negative)
    Array1<Real> DISTRIBUTED_TRIBUTARY_INFLOW;  // m^3/s, share of the branch's distributed tributary
    Array1<Real> PR;                            // m^3/s, precipitation
    Array1<Real> SURFACE_LAYER_WIDTH_OLD;       // m

    // Per segment: water-surface system
    Array1<Real> SURFACE_EQUATION_AREA_SUM;               // column sum of area / density at the face
    Array1<Real> ELWS;                                    // m, water-surface elevation
    Array1<Real> SURFACE_EQUATION_LOWER;                  // sub-diagonal
    Array1<Real> SURFACE_EQUATION_UPPER;                  // super-diagonal
    Array1<Real> SURFACE_EQUATION_FLOW_SUM;               // explicit net outflow of the column
    Array1<Real> SURFACE_EQUATION_MOMENTUM_SUM;           // explicit momentum terms summed over the right face
    Array1<Real> SURFACE_EQUATION_DIAGONAL;               // diagonal
    Array1<Real> SURFACE_EQUATION_PIVOT;                  // pivots of the elimination
    Array1<Real> SURFACE_EQUATION_ELIMINATED_RIGHT_SIDE;  // right side after elimination
    Array1<Real> Z_OLD;                                   // m, Z at the end of the previous step

    // Per segment: wind and bathymetry
    Array1<Real> WIND_STRESS_LONGITUDINAL;  // along-channel surface wind stress
    Array1<Real> WIND_STRESS_LATERAL;       // cross-channel surface wind stress
    Array1<Real> WIND_SPEED_10M;            // m/s, sheltered and fetch-corrected wind at 10 m
    Array1<Real> WIND_DRAG_COEFFICIENT;     // drag coefficient of the wind
    Array1<Real> WIND_FETCH;                // m, from the upwind branch end
    Array1<Real> SEGMENT_ORIENTATION;       // rad, axis orientation, from the bathymetry
    Array1<Real> BOTTOM_FRICTION;           // Manning's n or Chezy value, from the bathymetry

    // Per segment: ice
    Array1<Real> ICETH;               // m, ice thickness
    Array1<Logical> ICE_COVERED;      // segment is ice-covered
    Array1<Real> WIND_STRESS_FACTOR;  // 1 on open water, 0 under ice

    // Per segment: surface layer, face geometry and flows
    Array1<Integer> SURFACE_LAYER_OF_SEGMENT;         // layer holding the water surface
    Array1<Real> SURFACE_LAYER_THICKNESS_RIGHT_FACE;  // m, mean surface thickness of the segment and the next
    Array1<Real> PRESSURE_GRADIENT_FACTOR;            // pressure-gradient factor from the distance to the next centre
    Array1<Real> MOMENTUM_FLOW;                       // m^3/s, right-face flow before the continuity correction
    Array1<Real> Q;                                   // m^3/s, right-face flow after the continuity correction
    Array1<Real> SEGMENT_SOURCE_SINK_TOTAL;           // m^3/s, SOURCE_SINK_FLOW summed over the column
    Array1<Real> SEDIMENT_OXYGEN_DEMAND;              // g/m^2/s (g/m^2/day as read), zero-order SOD
    Array1<Logical> PARTIAL_ICE_KEPT;                 // ice kept while the branch is not fully covered
    Array1<Logical> SINGLE_LAYER_SEGMENT;             // only one active layer

    // Per segment: shade file
    Array1<Real> VEGETATION_TOP_LEFT;            // m, top elevation of the left-bank vegetation
    Array1<Real> VEGETATION_TOP_RIGHT;           // m, top elevation of the right-bank vegetation
    Array1<Real> VEGETATION_DISTANCE_LEFT;       // m, left-bank vegetation from the centreline
    Array1<Real> VEGETATION_DISTANCE_RIGHT;      // m, right-bank vegetation from the centreline
    Array1<Real> SHADE_REDUCTION_LEFT_INSIDE;    // left-bank shade reduction inside the date window
    Array1<Real> SHADE_REDUCTION_RIGHT_INSIDE;   // right-bank shade reduction inside the date window
    Array1<Real> SHADE_REDUCTION_LEFT_OUTSIDE;   // left-bank shade reduction outside the date window
    Array1<Real> SHADE_REDUCTION_RIGHT_OUTSIDE;  // right-bank shade reduction outside the date window
    Array1<Real> SHADE_WINDOW_START_DAY;         // day of year the date window opens
    Array1<Real> SHADE_INPUT;                    // shade value; < 0 selects the dynamic shading
    Array1<Real> SHADE_WINDOW_END_DAY;           // day of year the date window closes
    Array1<Real> INITIAL_BOTTOM_LAYER;           // bottom layer at the start, held as a real

    // 18 azimuth sectors of 20 degrees
    Array1<Real> AZIMUTH_ANGLE;  // rad, (j - 1) x 20 degrees

    // Segment x sector
    Array2<Real> TOPOGRAPHIC_ANGLE;  // rad, topographic shading angle

    // Allocates every array; every element starts at 0 or false.
    void allocate(const Dimensions& d);

    // Calls f(array) for every array.
    template <class F>
    void for_each_array(F&& f) {
        f(WIND_SHELTERING);
        f(DYNAMIC_SHADING);
        f(CSHE);
        f(ET);
        f(SURFACE_SHORT_WAVE);
        f(SURFACE_HEAT_FLUX);
        f(BACK_RADIATION_FLUX);
        f(CONDUCTIVE_HEAT_FLUX);
        f(EVAPORATIVE_HEAT_FLUX);
        f(SHADE_FACTOR);
        f(REAERATION_RATE);
        f(Z);
        f(BOTTOM_LAYER);
        f(SURFACE_LAYER_THICKNESS);
        f(SURFACE_LAYER_THICKNESS_OLD);
        f(SURFACE_LAYER_CENTRE_DISTANCE);
        f(SURFACE_LAYER_WIDTH);
        f(SURFACE_CELL_AREA);
        f(SURFACE_CELL_AREA_OLD);
        f(SURFACE_LAYER_CENTRE_DISTANCE_OLD);
        f(SURFACE_LAYER_THICKNESS_RIGHT_FACE_OLD);
        f(BHRKT1);
        f(BHRKT1_OLD);
        f(SEGMENT_LENGTH);
        f(SEGMENT_CENTRE_DISTANCE);
        f(SURFACE_CELL_VOLUME);
        f(SURFACE_LAYER_OF_SEGMENT_OLD);
        f(BOTTOM_LAYER_RIGHT_FACE);
        f(EV);
        f(DISTRIBUTED_TRIBUTARY_INFLOW);
        f(PR);
        f(SURFACE_LAYER_WIDTH_OLD);
        f(SURFACE_EQUATION_AREA_SUM);
        f(ELWS);
        f(SURFACE_EQUATION_LOWER);
        f(SURFACE_EQUATION_UPPER);
        f(SURFACE_EQUATION_FLOW_SUM);
        f(SURFACE_EQUATION_MOMENTUM_SUM);
        f(SURFACE_EQUATION_DIAGONAL);
        f(SURFACE_EQUATION_PIVOT);
        f(SURFACE_EQUATION_ELIMINATED_RIGHT_SIDE);
        f(Z_OLD);
        f(WIND_STRESS_LONGITUDINAL);
        f(WIND_STRESS_LATERAL);
        f(WIND_SPEED_10M);
        f(WIND_DRAG_COEFFICIENT);
        f(WIND_FETCH);
        f(SEGMENT_ORIENTATION);
        f(BOTTOM_FRICTION);
        f(ICETH);
        f(ICE_COVERED);
        f(WIND_STRESS_FACTOR);
        f(SURFACE_LAYER_OF_SEGMENT);
        f(SURFACE_LAYER_THICKNESS_RIGHT_FACE);
        f(PRESSURE_GRADIENT_FACTOR);
        f(MOMENTUM_FLOW);
        f(Q);
        f(SEGMENT_SOURCE_SINK_TOTAL);
        f(SEDIMENT_OXYGEN_DEMAND);
        f(PARTIAL_ICE_KEPT);
        f(SINGLE_LAYER_SEGMENT);
        f(VEGETATION_TOP_LEFT);
        f(VEGETATION_TOP_RIGHT);
        f(VEGETATION_DISTANCE_LEFT);
        f(VEGETATION_DISTANCE_RIGHT);
        f(SHADE_REDUCTION_LEFT_INSIDE);
        f(SHADE_REDUCTION_RIGHT_INSIDE);
        f(SHADE_REDUCTION_LEFT_OUTSIDE);
        f(SHADE_REDUCTION_RIGHT_OUTSIDE);
        f(SHADE_WINDOW_START_DAY);
        f(SHADE_INPUT);
        f(SHADE_WINDOW_END_DAY);
        f(INITIAL_BOTTOM_LAYER);
        f(AZIMUTH_ANGLE);
        f(TOPOGRAPHIC_ANGLE);
    }
};

}  // namespace hs

/*
 * Connects the model state to the pure functions of surface_physics: each entry point copies its
 * inputs from the state at the current indices, calls one or two of those functions and stores the
 * results back. The order of calls matters, because the steps meet only in the state.
 * SOLAR_RADIATION leaves the sun's position for SHADING, and SHADING leaves the shade factor for
 * EQUILIBRIUM_HEAT_EXCHANGE. The caller must set the indices before each call.
 */
#include "boundary/surface_heat.hpp"

#include <cmath>

#include "boundary/surface_physics.hpp"
#include "state/model_state.hpp"

namespace hs {

namespace {

boundary::SurfaceWeather weather_of(const ModelState& s, Integer w, Integer i) {
    boundary::SurfaceWeather x;
    x.air_temperature = s.wb.TAIR(w);
    x.dew_point = s.wb.TDEW(w);
    x.wind = s.wb.WIND(w);
    x.wind_sheltering = s.seg.WIND_SHELTERING(i);
    x.wind_height = s.wbset.WIND_HEIGHT(w);
    x.wind_constant = s.wbset.WIND_FUNCTION_CONSTANT(w);
    x.wind_slope = s.wbset.WIND_FUNCTION_SLOPE(w);
    x.wind_exponent = s.wbset.WIND_FUNCTION_EXPONENT(w);
    x.free_convection = s.wb.FREE_CONVECTION_EVAPORATION(w);
    return x;
}

// Three of the values are kept per waterbody, but the equation of time has a single place in the
// state and holds whatever the last call wrote.
void store_sun(ModelState& s, Integer w, const boundary::SunPosition& sun) {
    s.wb.HOUR_ANGLE(w) = sun.hour_angle;
    s.wb.SOLAR_DECLINATION(w) = sun.declination;
    s.wb.SUN_ALTITUDE(w) = sun.altitude;
    s.run.EQUATION_OF_TIME = sun.equation_of_time;
}

}  // namespace

void SOLAR_RADIATION(ModelState& s, Real jday) {
    const Integer w = s.run.IWATERBODY;
    const boundary::SunPosition sun = boundary::sun_position(jday, s.wbset.LATITUDE(w), s.wbset.LONGITUDE(w));
    store_sun(s, w, sun);
    s.wb.SRON(w) = boundary::clear_sky_short_wave(sun.altitude, s.wb.CLOUD(w));
}

void EQUILIBRIUM_HEAT_EXCHANGE(ModelState& s) {
    const Integer w = s.run.IWATERBODY;
    const Integer i = s.run.ISEGMENT;
    const boundary::EquilibriumExchange e = boundary::equilibrium_exchange(
        weather_of(s, w, i), s.wb.SRON(w), s.seg.SHADE_FACTOR(i), s.run.VOLUMETRIC_HEAT_CAPACITY);
    s.seg.ET(i) = e.equilibrium_temperature;
    s.seg.CSHE(i) = e.exchange_coefficient;
    // The factor depends on the wind exponent alone; it is stored for use outside the exchange
    // calculation, which works out its own.
    s.run.WIND_FUNCTION_UNIT_FACTOR = boundary::wind_function_unit_factor(s.wbset.WIND_FUNCTION_EXPONENT(w));
}

void SURFACE_HEAT_FLUXES(ModelState& s, Real T) {
    boundary::SurfaceAir air = SURFACE_AIR(s);
    SURFACE_HEAT_FLUXES(s, T, air);
}

boundary::SurfaceAir SURFACE_AIR(const ModelState& s) {
    return boundary::surface_air(weather_of(s, s.run.IWATERBODY, s.run.ISEGMENT));
}

// `air` is not const because the free-convection branch of surface_fluxes keeps its last power in
// it. Pass the same object through one search, and form a new one when the segment or the weather
// changes.
void SURFACE_HEAT_FLUXES(ModelState& s, Real T, boundary::SurfaceAir& air) {
    const Integer w = s.run.IWATERBODY;
    const Integer i = s.run.ISEGMENT;
    const boundary::SurfaceFluxes f = boundary::surface_fluxes(weather_of(s, w, i), air, T);
    s.seg.EVAPORATIVE_HEAT_FLUX(i) = f.evaporation;
    s.seg.CONDUCTIVE_HEAT_FLUX(i) = f.conduction;
    s.seg.BACK_RADIATION_FLUX(i) = f.back_radiation;
}

void SHADING(ModelState& s) {
    using boundary::PI;
    const Integer w = s.run.IWATERBODY;
    const Integer b = s.run.IBRANCH;
    const Integer i = s.run.ISEGMENT;
    const Integer kt = s.run.KT;
    // With short wave from a file the sun's position is worked out here. Otherwise the angles read
    // below are those SOLAR_RADIATION stored, so it must have run for this waterbody first.
    if (s.wb.SHORT_WAVE_FROM_FILE(w))
        store_sun(s, w, boundary::sun_position(s.run.JDAY, s.wbset.LATITUDE(w), s.wbset.LONGITUDE(w)));
    for (int j = 1; j <= 18; ++j) s.seg.AZIMUTH_ANGLE(j) = (j - 1) * 20 * PI / 180.0;

    boundary::SunPosition sun;
    sun.hour_angle = s.wb.HOUR_ANGLE(w);
    sun.declination = s.wb.SOLAR_DECLINATION(w);
    sun.altitude = s.wb.SUN_ALTITUDE(w);
    // Below the horizon no sun reaches the water, and the segment's geometry need not be gathered.
    if (sun.altitude < 0.0) {
        s.seg.SHADE_FACTOR(i) = 0.0;
        return;
    }
    boundary::SegmentShade seg;
    for (int j = 1; j <= 18; ++j) seg.topographic_angle[static_cast<std::size_t>(j - 1)] = s.seg.TOPOGRAPHIC_ANGLE(i, j);
    seg.vegetation_top_left = s.seg.VEGETATION_TOP_LEFT(i);
    seg.vegetation_top_right = s.seg.VEGETATION_TOP_RIGHT(i);
    seg.vegetation_distance_left = s.seg.VEGETATION_DISTANCE_LEFT(i);
    seg.vegetation_distance_right = s.seg.VEGETATION_DISTANCE_RIGHT(i);
    seg.reduction_left_inside = s.seg.SHADE_REDUCTION_LEFT_INSIDE(i);
    seg.reduction_left_outside = s.seg.SHADE_REDUCTION_LEFT_OUTSIDE(i);
    seg.reduction_right_inside = s.seg.SHADE_REDUCTION_RIGHT_INSIDE(i);
    seg.reduction_right_outside = s.seg.SHADE_REDUCTION_RIGHT_OUTSIDE(i);
    seg.window_start_day = s.seg.SHADE_WINDOW_START_DAY(i);
    seg.window_end_day = s.seg.SHADE_WINDOW_END_DAY(i);
    seg.orientation = s.seg.SEGMENT_ORIENTATION(i);
    // Z is measured down from the top of the surface layer, and the cosine turns it from the
    // sloping grid to the vertical: a top at 100 m, Z of 0.5 m and no slope give 99.5 m.
    seg.water_surface_elevation = s.cell.LAYER_TOP_ELEVATION(kt, i) - s.seg.Z(i) * std::cos(s.branch.BRANCH_SLOPE_ANGLE(b));
    seg.surface_width = s.cell.CELL_WIDTH(s.seg.SURFACE_LAYER_OF_SEGMENT(i), i);
    seg.day_of_year = s.run.DAY_OF_YEAR;
    s.seg.SHADE_FACTOR(i) = boundary::segment_shade(sun, s.wbset.LATITUDE(w), seg).shade_factor;
}

void GREGORIAN_DATE(ModelState& s) {
    // The flag must already match CALENDAR_YEAR, because the fold recomputes it only when it
    // changes the year.
    bool leap = s.run.LEAP_YEAR_FLAG;
    boundary::fold_into_year(s.run.DAY_OF_YEAR, s.run.CALENDAR_YEAR, leap);
    s.run.LEAP_YEAR_FLAG = leap;
    const boundary::MonthDay md = boundary::month_and_day(s.run.DAY_OF_YEAR, leap);
    s.run.GDAY = md.day;
    s.run.MONTH_NAME = md.month;
}

}  // namespace hs

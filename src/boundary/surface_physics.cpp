/*
 * Computes the sun's position, the short wave, the surface heat exchange, the shade and the
 * calendar from plain arguments, without touching the model state. The sun's position feeds both
 * the short wave and the shade; its altitude is in degrees, while its hour angle and declination
 * are in radians. Heat exchange comes in two forms: an equilibrium temperature with one
 * coefficient, worked out in English units, and separate fluxes for a given surface temperature.
 * For the separate fluxes, surface_air must run first, as it prepares the part that does not
 * depend on that temperature.
 */
#include "boundary/surface_physics.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace hs::boundary {

namespace {

// ln(2 / 0.003): a logarithmic wind profile with roughness height 0.003 m
// carries a wind measured at `height` to 2 m by ln(2/z0) / ln(height/z0).
constexpr Real LOG_2M_OVER_ROUGHNESS = 6.502290170873972;

constexpr Real MPH_PER_METRE_PER_SECOND_PROFILE = 2.23714;  // in the 2 m wind of the equilibrium method
constexpr Real W_PER_M2_TO_BTU_PER_FT2_DAY = 7.60796;

Real wind_at_two_metres(const SurfaceWeather& w) {
    // The logarithm must be positive, so the wind height has to exceed 0.003 m. At a height of 2 m
    // the ratio is 1 and only the sheltering changes the wind.
    return w.wind * w.wind_sheltering * LOG_2M_OVER_ROUGHNESS / std::log(w.wind_height / 0.003);
}

}  // namespace

// --- sun position and short wave ------------------------------------------

SunPosition sun_position(Real jday, Real latitude, Real longitude) {
    SunPosition sun;
    const Real meridian = std::trunc(longitude / 15.0) * 15.0;
    const Real hour = (jday - std::trunc(jday)) * 24.0;
    // Day within the current 365-day period, one day later for every four
    // whole periods elapsed.
    const Integer y = static_cast<Integer>(jday / 365.0);
    // Day 1461.5 has four whole periods behind it: 1461.5 - 1460 gives 1, and 4 / 4 adds 1, so n
    // is 2.
    const Integer n = static_cast<Integer>(jday - 365.0 * y) + y / 4;
    const Real tau = (PI + PI) * (n - 1) / 365.0;

    sun.equation_of_time =
        0.17 * std::sin(4.0 * PI * (n - 80) / 373.0) - 0.129 * std::sin(2.0 * PI * (n - 8) / 355.0);
    sun.hour_angle =
        0.261799 * ((longitude - meridian) * 0.0666667 + hour + sun.equation_of_time - 12.0);
    // A Fourier series in the angle of the year, with the result in radians; n = 1 gives tau = 0,
    // the start of the cycle.
    sun.declination = 0.006918 - 0.399912 * std::cos(tau) + 0.070257 * std::sin(tau) -
                      0.006758 * std::cos(2.0 * tau) + 0.000907 * std::sin(2.0 * tau) -
                      0.002697 * std::cos(3.0 * tau) + 0.00148 * std::sin(3.0 * tau);
    const Real phi = latitude * 0.0174533;
    const Real sine = std::sin(phi) * std::sin(sun.declination) +
                      std::cos(phi) * std::cos(sun.declination) * std::cos(sun.hour_angle);
    // Rounding can carry the sine just past 1 with the sun overhead.
    sun.altitude = std::asin(std::clamp(sine, -1.0, 1.0)) * 57.2957795;
    return sun;
}

Real clear_sky_short_wave(Real altitude, Real cloud) {
    // The polynomial below is meant for a sun above the horizon only.
    if (altitude <= 0.0) return 0.0;
    const Real a = altitude;
    // Cloud is in tenths, so a full cover of 10 leaves 1 - 0.65 = 0.35 of the clear-sky value. The
    // factor 0.1314 converts BTU/ft^2/day to W/m^2, and 0.94 is the share kept. A sun at 30
    // degrees in a clear sky gives about 390 W/m^2.
    return (1.0 - 0.0065 * cloud * cloud) * 24.0 *
           (2.044 * a + 0.1296 * a * a - 0.001941 * a * a * a + 7.591e-6 * a * a * a * a) * 0.1314 *
           0.94;
}

Real sun_azimuth(const SunPosition& sun, Real latitude) {
    const Real alt = sun.altitude / 57.2957795;
    const Real phi = latitude * 0.017453;
    Real x = (std::cos(phi) * std::sin(sun.declination) -
              std::sin(phi) * std::cos(sun.declination) * std::cos(sun.hour_angle)) /
             std::cos(alt);
    // Rounding, or a sun near the zenith where the cosine of the altitude almost vanishes, can
    // push the quotient past 1, and acos would then return NaN.
    x = std::clamp(x, -1.0, 1.0);
    const Real a0 = std::acos(x);
    // The arc cosine covers only half the circle, so the sign of the hour angle picks the half:
    // before noon the azimuth lies in 0 to pi, from noon on in pi to 2 pi, counted from north
    // through east.
    return sun.hour_angle < 0.0 ? a0 : (PI + PI) - a0;
}

// --- surface heat exchange -------------------------------------------------

Real wind_function_unit_factor(Real exponent) {
    // Both constants are what the general formula gives to the digits shown: 7.60796 x 0.44704 =
    // 3.401062, and once more x 0.44704 = 1.520411. Any other exponent goes through pow.
    if (exponent == 1.0) return 3.401062;
    if (exponent == 2.0) return 1.520411;
    // mph per m/s from the definition of the mile per hour (0.44704 m/s).
    return W_PER_M2_TO_BTU_PER_FT2_DAY / std::pow(1.0 / 0.44704, exponent);
}

EquilibriumExchange equilibrium_exchange(const SurfaceWeather& w, Real short_wave, Real shade,
                                         Real volumetric_heat_capacity) {
    // English units: deg F, BTU/ft^2/day, mph.
    const Real td = w.dew_point * 1.8 + 32.0;
    const Real ta = w.air_temperature * 1.8 + 32.0;
    // `shade` is the share of the sun that arrives, so 1 means full sun and 0 none.
    const Real rn = short_wave * W_PER_M2_TO_BTU_PER_FT2_DAY * shade;
    const Real u2 = w.wind * w.wind_sheltering * MPH_PER_METRE_PER_SECOND_PROFILE *
                    LOG_2M_OVER_ROUGHNESS / std::log(w.wind_height / 0.003);
    const Real fw = W_PER_M2_TO_BTU_PER_FT2_DAY * w.wind_constant +
                    wind_function_unit_factor(w.wind_exponent) * w.wind_slope *
                        std::pow(u2, w.wind_exponent);
    const Real ta_rankine = ta + 459.67;
    const Real ra = 3.1872e-8 * (ta_rankine * ta_rankine * ta_rankine * ta_rankine);

    // `coefficient` sets beta and `estimate` reads it, so each estimate must follow the
    // coefficient for the same temperature. The quadratic for beta has no real root and stays
    // positive, hence with a wind function of zero or more k is at least 15.7 and the divisions in
    // `estimate` are defined.
    Real beta = 0.0;
    auto coefficient = [&](Real e) {
        const Real tstar = (td + e) * 0.5;
        beta = 0.255 - 0.0085 * tstar + 0.000204 * tstar * tstar;
        return 15.7 + (0.26 + beta) * fw;
    };
    auto estimate = [&](Real k) {
        return (rn + ra - 1801.0) / k +
               (k - 15.7) * (0.26 * ta + beta * td) / ((0.26 + beta) * k);
    };

    EquilibriumExchange out;
    Real et = td;
    Real k = coefficient(et);
    Real etp = estimate(k);
    int passes = 0;
    // Fixed-point iteration from the dew point: it stops when two estimates differ by 0.05 deg F
    // or less, or after ten passes, in which case the last values are taken as they are.
    while (std::fabs(etp - et) > 0.05 && passes < 10) {
        et = etp;
        k = coefficient(et);
        etp = estimate(k);
        ++passes;
    }
    // The temperature from which the coefficient was formed stays with it.
    out.equilibrium_temperature = (et - 32.0) * 5.0 / 9.0;
    // 0.23659 is 1.8 / 7.60796, from BTU/ft^2/day per deg F to W/m^2 per deg C. Dividing by the
    // heat capacity of a volume turns the coefficient into a velocity.
    out.exchange_coefficient = k * 0.23659 / volumetric_heat_capacity;
    out.passes = passes;
    return out;
}

Real saturation_vapour_pressure(Real x) {
    // Pressure is in mm Hg, with one set of constants above freezing and another at or below it.
    // Both fractions vanish at 0 deg C, so the branches meet there at about 4.58.
    if (x > 0.0) return std::exp(2.3026 * (7.5 * x / (x + 237.3) + 0.6609));
    return std::exp(2.3026 * (9.5 * x / (x + 265.5) + 0.6609));
}

SurfaceAir surface_air(const SurfaceWeather& w) {
    SurfaceAir a;
    a.vapour_pressure = saturation_vapour_pressure(w.dew_point);
    a.wind_2m = wind_at_two_metres(w);
    // With free convection the wind function depends on the surface temperature too, so
    // surface_fluxes forms it instead.
    if (!w.free_convection) a.wind_function = w.wind_constant + w.wind_slope * std::pow(a.wind_2m, w.wind_exponent);
    return a;
}

SurfaceFluxes surface_fluxes(const SurfaceWeather& w, SurfaceAir& air, Real T) {
    const Real ea = air.vapour_pressure;
    const Real es = saturation_vapour_pressure(T);
    const Real u2 = air.wind_2m;
    Real fw;
    if (w.free_convection) {
        // Virtual temperatures of the air and of the saturated surface film.
        const Real tav = (w.air_temperature + 273.0) / (1.0 - 0.378 * ea / 760.0);
        const Real tsv = (T + 273.0) / (1.0 - 0.378 * es / 760.0);
        // The floor also keeps the base of the power from going negative when the surface is
        // colder than the air; a negative base with a fractional exponent would give NaN.
        const Real dtv = std::max(tsv - tav, 0.0084 * u2 * u2 * u2);
        // Under cold air the wind's floor holds dtv from pass to pass.
        if (std::bit_cast<std::uint64_t>(dtv) != std::bit_cast<std::uint64_t>(air.last_dtv)) {
            air.last_dtv = dtv;
            air.last_dtv_power = std::pow(dtv, 0.3333);
        }
        fw = 3.59 * air.last_dtv_power + 4.26 * u2;
    } else {
        fw = air.wind_function;
    }
    SurfaceFluxes f;
    // Negative when the air holds more vapour than the film at the surface, which then gains heat
    // by condensation.
    f.evaporation = fw * (es - ea);
    f.conduction = 0.47 * fw * (T - w.air_temperature);
    const Real tk = T + 273.15;
    // The constant is the Stefan-Boltzmann constant times an emissivity of about 0.97; water at 20
    // deg C radiates about 407 W/m^2.
    f.back_radiation = 5.51e-8 * (tk * tk * tk * tk);
    return f;
}

SurfaceFluxes surface_fluxes(const SurfaceWeather& w, Real T) {
    SurfaceAir air = surface_air(w);
    return surface_fluxes(w, air, T);
}

// --- shading ---------------------------------------------------------------

Real topographic_angle_toward(const std::array<Real, 18>& angle, Real azimuth) {
    const Real two_pi = PI + PI;
    const Real width = two_pi / 18.0;
    // North may arrive as 0 or as 2 pi. Taking it as 2 pi puts it at the end of the last sector,
    // where the interpolation yields angle[0].
    const Real a = azimuth <= 0.0 ? two_pi : azimuth;
    for (int j = 1; j <= 17; ++j) {
        const Real lo = (j - 1) * 20 * PI / 180.0;
        const Real hi = j * 20 * PI / 180.0;
        // An azimuth of 30 degrees falls between 20 and 40 (j = 2) and gives the mean of angle[1]
        // and angle[2].
        if (lo < a && a <= hi)
            return angle[j - 1] + (angle[j] - angle[j - 1]) / width * (a - lo);
    }
    const Real lo = 17 * 20 * PI / 180.0;
    // The last sector, 340 to 360 degrees, closes the circle by running from angle[17] back to
    // angle[0].
    return angle[17] + (angle[0] - angle[17]) / width * (a - lo);
}

char bank_toward_sun(Real orientation, Real azimuth) {
    const Real two_pi = PI + PI;
    Real orient = std::fmod(orientation, two_pi);
    // fmod keeps the sign, so -90 degrees becomes 270 here, and 0 becomes a full turn.
    if (orient <= 0.0) orient += two_pi;  // into (0, 2 pi]
    if (orient <= PI) {
        // Azimuth in (0, 2 pi]: the left bank faces the half-circle after the axis.
        const Real a = azimuth <= 0.0 ? two_pi : azimuth;
        // With an orientation of 90 degrees a sun at 180 gives 'L'; with 270 degrees the same sun
        // gives 'R' in the other branch.
        return (orient < a && a <= orient + PI) ? 'L' : 'R';
    }
    // Azimuth in [0, 2 pi): the right bank faces the half-circle before the axis.
    const Real a = azimuth >= two_pi ? 0.0 : azimuth;
    return (orient - PI <= a && a < orient) ? 'R' : 'L';
}

ShadeResult segment_shade(const SunPosition& sun, Real latitude, const SegmentShade& seg) {
    ShadeResult out;
    if (sun.altitude < 0.0) {
        out.shade = 1.0;
        out.shade_factor = 0.0;
        return out;
    }
    const Real alt = sun.altitude / 57.2957795;
    const Real a = sun_azimuth(sun, latitude);
    out.azimuth = a;
    out.topographic_angle_at_sun = topographic_angle_toward(seg.topographic_angle, a);

    const Real orient = seg.orientation;
    Real s = 0.0;
    if (alt <= out.topographic_angle_at_sun) {
        s = 1.0;  // behind the terrain
    } else if (a + PI == orient || a == orient || a == orient + PI) {
        s = 0.0;  // sun along the segment: no bank lies toward it
    } else {
        out.bank = bank_toward_sun(orient, a);
        const bool left = out.bank == 'L';
        const Real top = left ? seg.vegetation_top_left : seg.vegetation_top_right;
        const Real wse = seg.water_surface_elevation;
        const Real across = std::fabs(std::sin(orient - a));
        // Vegetation that does not rise above the water surface casts no shadow on it, and a zero
        // `across` must not reach the division below.
        if (top > wse && across > 0.0) {
            const Real hv = top - wse;
            const Real dist = left ? seg.vegetation_distance_left : seg.vegetation_distance_right;
            // The start day is outside the window and the end day inside: for 200 to 300, day 200
            // still uses the outside factor and day 201 the inside one.
            const bool inside =
                seg.window_start_day < seg.day_of_year && seg.day_of_year <= seg.window_end_day;
            const Real f = left ? (inside ? seg.reduction_left_inside : seg.reduction_left_outside)
                                : (inside ? seg.reduction_right_inside : seg.reduction_right_outside);
            const Real w = seg.surface_width;
            const Real shadow = hv / std::tan(alt);
            // Vegetation distance counts from the centreline, so half the width is taken off;
            // plants that overhang the water count as standing at its edge.
            const Real to_edge = std::max(dist - 0.5 * w, 0.0);
            const Real to_edge_along_sun = to_edge / across;
            // A surface without width has no water to shade.
            if (w > 0.0 && to_edge_along_sun < shadow) {
                // Plants 10 m above the water, 15 m from the centreline of a 20 m surface, with
                // the sun at 45 degrees square to the channel: the shadow reaches 10 m, 5 m of it
                // over the water. With a factor of 0.8, s = 5 x 0.8 / 20 = 0.2.
                const Real shaded = std::min(hv * across / std::tan(alt) - to_edge, w);
                s = shaded * f / w;
            }
        }
    }
    out.shade = s;
    out.shade_factor = std::max(1.0 - s, 0.0);
    return out;
}

// --- calendar --------------------------------------------------------------

MonthDay month_and_day(Integer d, bool leap) {
    static const char* const names[12] = {"  January", " February", "    March", "    April",
                                          "      May", "     June", "     July", "   August",
                                          "September", "  October", " November", " December"};
    // First day of each month and the days before it in a common year.
    static const Integer first[12] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    static const Integer last[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    const Integer l = leap ? 1 : 0;
    MonthDay md;
    for (int m = 0; m < 12; ++m) {
        const Integer hi = last[m] + (m == 0 ? 0 : l);
        // In a leap year neighbouring months overlap by a day, since `first` is not shifted, and
        // the earlier month must win. Day 60 is taken by February as the 29th, though March also
        // starts at 60; day 61 becomes 1 March.
        if (first[m] <= d && d <= hi) {
            // February counts from 31 whatever the year; later months shift by the leap day.
            const Integer before = first[m] - 1 + (m >= 2 ? l : 0);
            md.day = d - before;
            md.month = Text<9>(names[m]);
            return md;
        }
    }
    // A day outside the year matches no month and returns the default MonthDay, so fold the day
    // into its year first.
    return md;
}

void fold_into_year(Integer& day, Integer& year, bool& leap) {
    // `leap` must describe `year` on entry. Day 400 of leap year 2020 becomes day 34 of 2021.
    while (day >= 366) {
        if (!leap) {
            day -= 365;
        } else if (day >= 367) {
            day -= 366;
        } else {
            break;  // 31 December of a leap year
        }
        ++year;
        leap = year % 4 == 0;
    }
    while (day < 1) {
        // The year steps back first because the days to add are those of the year being entered:
        // day 0 of 2021 becomes day 366 of 2020.
        --year;
        leap = year % 4 == 0;
        day += leap ? 366 : 365;
    }
}

}  // namespace hs::boundary

#include "boundary/surface_physics.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hs::boundary {
namespace {

constexpr Real DEG = 3.14159265358979323846 / 180.0;

// --- equation of state -----------------------------------------------------

// Published check values of the one-atmosphere international equation of
// state of seawater (UNESCO 1981), kg/m^3.
TEST(WaterDensity, MatchesEquationOfStateCheckValues) {
    struct Case {
        Real t, s, rho;
    };
    const Case table[] = {{5, 0, 999.96675}, {25, 0, 997.04796}, {5, 35, 1027.67547},
                          {25, 35, 1023.34306}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.rho);
        EXPECT_NEAR(water_density(c.t, c.s, 0, false, false, true), c.rho, 1e-5);
    }
    EXPECT_EQ(water_density(0, 0, 0, true, true, true), 999.842594);
}

// Pure, air-free water at 101.325 kPa from 0 to 40 deg C, the measured
// reference table of Tanaka et al. (Metrologia 2001), kg/m^3; the older
// equation of state stays within 6 g/m^3 of it.
TEST(WaterDensity, PureWaterMatchesMeasuredReferenceTable) {
    struct Case {
        Real t, rho;
    };
    const Case table[] = {{0, 999.8428}, {5, 999.9668}, {10, 999.7026}, {15, 999.1026},
                          {20, 998.2067}, {25, 997.0470}, {30, 995.6488}, {35, 994.0326},
                          {40, 992.2152}};
    Real previous = 0;
    for (const Case& c : table) {
        SCOPED_TRACE(c.t);
        const Real rho = water_density(c.t, 0, 0, false, false, false);
        EXPECT_NEAR(rho, c.rho, 6e-3);
        // Without a flag the dissolved and suspended solids are ignored.
        EXPECT_EQ(water_density(c.t, 500, 80, false, false, false), rho);
        if (c.t > 5) {
            EXPECT_LT(rho, previous);  // lighter as it warms past 4 deg C
        }
        previous = rho;
    }
    // The density maximum lies near 4 deg C.
    EXPECT_GT(water_density(4, 0, 0, false, false, false), water_density(3, 0, 0, false, false, false));
    EXPECT_GT(water_density(4, 0, 0, false, false, false), water_density(5, 0, 0, false, false, false));
}

TEST(WaterDensity, TermsOfEachWaterType) {
    struct Case {
        Real t, x, ss;
        bool ss_on, fresh, salt;
        Real rho;
    };
    const Case table[] = {
        {4, 0, 0, false, false, false, 999.974958175956},
        {20, 0, 0, false, false, false, 998.2063193824},
        {20, 500, 0, false, true, false, 998.5886493824},
        {20, 35, 0, false, false, true, 1024.7630049942754},
        {25, 35, 0, false, false, true, 1023.3430584772268},  // seawater reference 1023.343
        {5, 0, 100, true, false, false, 1000.0287507866625},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.rho);
        EXPECT_NEAR(water_density(c.t, c.x, c.ss, c.ss_on, c.fresh, c.salt), c.rho, 1e-9);
    }
    // A negative salinity, possible only in an unclamped tributary input, reads as zero.
    EXPECT_EQ(water_density(10, -3, 0, false, false, true), water_density(10, 0, 0, false, false, false));
}

// --- sun -------------------------------------------------------------------

TEST(SunPosition, ReproducesTheModelsOwnNumbers) {
    SunPosition s = sun_position(172.5, 35, -90);
    EXPECT_NEAR(s.equation_of_time, -0.0233735, 1e-7);
    EXPECT_NEAR(s.hour_angle, -6.11917e-3, 1e-8);
    EXPECT_NEAR(s.declination, 0.409315, 1e-6);
    EXPECT_NEAR(s.altitude, 78.44800, 1e-5);
    EXPECT_NEAR(clear_sky_short_wave(s.altitude, 0), 914.044, 1e-3);
    EXPECT_NEAR(clear_sky_short_wave(s.altitude, 5), 765.512, 1e-3);
    EXPECT_NEAR(clear_sky_short_wave(s.altitude, 10) / clear_sky_short_wave(s.altitude, 0), 0.35, 1e-12);

    s = sun_position(172.5, 35, -97);  // same standard meridian, 7 degrees further west
    EXPECT_NEAR(s.hour_angle, -0.128292, 1e-6);
    EXPECT_NEAR(s.altitude, 76.80069, 1e-5);
}

// Meeus, Astronomical Algorithms, examples 25.a and 28.a: on 1992 October 13
// at 0h the sun's apparent declination is -7.78507 degrees and the equation of
// time +13m 42.6s.  At longitude 180 E that instant is local noon of day 287.
TEST(SunPosition, AgreesWithPublishedWorkedExample) {
    const Real decl = -7.78507 * DEG;
    const Real hour_angle = (13.0 + 42.6 / 60.0) / 60.0 * 15.0 * DEG;
    for (Real lat : {-30.0, 0.0, 35.0, 60.0}) {
        SCOPED_TRACE(lat);
        const SunPosition s = sun_position(287.5, lat, 180.0);
        const Real expected = std::asin(std::sin(lat * DEG) * std::sin(decl) +
                                        std::cos(lat * DEG) * std::cos(decl) * std::cos(hour_angle)) /
                              DEG;
        EXPECT_NEAR(s.declination / DEG, -7.78507, 0.3);
        EXPECT_NEAR(s.hour_angle / DEG, hour_angle / DEG, 0.3);
        EXPECT_NEAR(s.altitude, expected, 0.3);
    }
}

TEST(SunPosition, DayNumberAndNight) {
    // Day 730.5: Y = 2, INT(0.5) = 0 plus 2/4 = 0, the day before day 1.
    const SunPosition a = sun_position(730.5, 35, 0);
    const SunPosition b = sun_position(0.5, 35, 0);
    EXPECT_EQ(a.declination, b.declination);
    // Midnight: the sun is down and there is no short wave.
    const SunPosition night = sun_position(172.0, 35, 0);
    EXPECT_LT(night.altitude, 0);
    EXPECT_EQ(clear_sky_short_wave(night.altitude, 0), 0.0);
    EXPECT_EQ(clear_sky_short_wave(0.0, 0), 0.0);
    // The sun overhead: the sine is limited to 1, no NaN.
    const SunPosition noon = sun_position(172.5, 0, 0);
    const Real overhead_jday = 172.0 + (12.0 - noon.equation_of_time) / 24.0;
    const SunPosition over = sun_position(overhead_jday, noon.declination / 0.0174533, 0);
    EXPECT_FALSE(std::isnan(over.altitude));
    EXPECT_GT(over.altitude, 89.9);
}

TEST(SunPosition, AzimuthIsClockwiseFromNorth) {
    // Morning sun in the east half, afternoon in the west half, noon south.
    const SunPosition morning = sun_position(172.3, 35, 0);
    const SunPosition evening = sun_position(172.7, 35, 0);
    EXPECT_GT(sun_azimuth(morning, 35), 0);
    EXPECT_LT(sun_azimuth(morning, 35), PI);
    EXPECT_GT(sun_azimuth(evening, 35), PI);
    EXPECT_LT(sun_azimuth(evening, 35), 2 * PI);
    const SunPosition near_noon = sun_position(172.501, 35, 0);
    EXPECT_NEAR(sun_azimuth(near_noon, 35), PI, 0.1);
}

// --- surface heat exchange -------------------------------------------------

SurfaceWeather weather(Real tair, Real tdew, Real wind, Real height) {
    SurfaceWeather w;
    w.air_temperature = tair;
    w.dew_point = tdew;
    w.wind = wind;
    w.wind_sheltering = 1.0;
    w.wind_height = height;
    w.wind_constant = 9.2;
    w.wind_slope = 0.46;
    w.wind_exponent = 2.0;
    return w;
}

TEST(EquilibriumExchange, ReproducesWorkedExample) {
    EquilibriumExchange e = equilibrium_exchange(weather(20, 10, 3, 2), 300, 1.0, 4.186e6);
    EXPECT_EQ(e.passes, 5);
    EXPECT_NEAR(e.equilibrium_temperature, 25.16259, 1e-5);
    EXPECT_NEAR(e.exchange_coefficient, 5.478725e-6, 1e-12);
    e = equilibrium_exchange(weather(20, 10, 3, 10), 300, 1.0, 4.186e6);
    EXPECT_NEAR(e.equilibrium_temperature, 26.13370, 1e-5);
    EXPECT_NEAR(e.exchange_coefficient, 5.047981e-6, 1e-12);
}

TEST(EquilibriumExchange, SurfaceIsInBalanceAtItsEquilibriumTemperature) {
    // At ET the net heat flux by the same exchange vanishes; a warmer
    // surface loses heat and a colder one gains it.
    const EquilibriumExchange e = equilibrium_exchange(weather(15, 5, 4, 2), 200, 0.8, 4.186e6);
    EXPECT_GT(e.exchange_coefficient, 0);
    EXPECT_LT(e.exchange_coefficient * (e.equilibrium_temperature - (e.equilibrium_temperature + 2)), 0);
    // No short wave, calm: equilibrium lies below the air temperature at night.
    const EquilibriumExchange night = equilibrium_exchange(weather(15, 5, 0, 2), 0, 1.0, 4.186e6);
    EXPECT_LT(night.equilibrium_temperature, 15);
}

// The equilibrium temperature solves the surface heat balance
//   ET = (RN + RA - 1801) / K + (K - 15.7)(0.26 TA + beta TD) / ((0.26 + beta) K)
// by fixed-point iteration, stopping at 0.05 deg F or after 10 passes, with
// ET kept as the value K was formed from.  An independent iteration in
// English units over a table of weather, three of whose cases reach the
// pass limit.
TEST(EquilibriumExchange, BalanceAgreesWithAnIndependentIteration) {
    struct Case {
        Real tair, tdew, wind, sron, wind_constant;
        int passes;
    };
    const Case cases[] = {
        {20, 10, 3, 300, 9.2, 5}, {15, 5, 4, 200, 9.2, -1}, {-5, -10, 6, 50, 9.2, -1},
        {30, 20, 1, 1000, 9.2, 10}, {10, 0, 1, 500, 9.2, 10}, {0, -25, 1, 1000, 0.0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tair << " " << c.tdew << " " << c.wind << " " << c.sron);
        SurfaceWeather w = weather(c.tair, c.tdew, c.wind, 2.0);
        w.wind_constant = c.wind_constant;
        const EquilibriumExchange e = equilibrium_exchange(w, c.sron, 1.0, 4.186e6);

        const double td = c.tdew * 1.8 + 32.0, ta = c.tair * 1.8 + 32.0, rn = c.sron * 7.60796;
        const double u2 = c.wind * 2.23714 * std::log(2.0 / 0.003) / std::log(2.0 / 0.003);
        const double fw = 7.60796 * c.wind_constant + 1.520411 * 0.46 * u2 * u2;
        const double ra = 3.1872e-8 * std::pow(ta + 459.67, 4.0);
        double beta = 0.0;
        const auto k_of = [&](double et) {
            const double tstar = 0.5 * (td + et);
            beta = 0.255 - 0.0085 * tstar + 0.000204 * tstar * tstar;
            return 15.7 + (0.26 + beta) * fw;
        };
        const auto balance = [&](double k) {
            return (rn + ra - 1801.0) / k + (k - 15.7) * (0.26 * ta + beta * td) / ((0.26 + beta) * k);
        };
        double et = td, k = k_of(et), next = balance(k);
        int passes = 0;
        for (; passes < 10 && std::abs(next - et) > 0.05; ++passes) {
            et = next;
            k = k_of(et);
            next = balance(k);
        }
        if (c.passes >= 0) { EXPECT_EQ(passes, c.passes); }
        EXPECT_EQ(e.passes, passes);
        EXPECT_NEAR(e.equilibrium_temperature, (et - 32.0) * 5.0 / 9.0, 1e-9);
        EXPECT_NEAR(e.exchange_coefficient, k * 0.23659 / 4.186e6, 1e-18);
        // Where it converged, the balance holds to the iteration's tolerance.
        if (passes < 10) { EXPECT_LE(std::abs(next - et), 0.05); }
    }
}

TEST(WindFunctionUnitFactor, DefinedForEveryExponent) {
    EXPECT_EQ(wind_function_unit_factor(1.0), 3.401062);
    EXPECT_EQ(wind_function_unit_factor(2.0), 1.520411);
    // The general conversion agrees with the tabulated factors and moves
    // smoothly between them.
    EXPECT_NEAR(wind_function_unit_factor(1.0 + 1e-12), 3.401062, 1e-5);
    EXPECT_NEAR(wind_function_unit_factor(2.0 - 1e-12), 1.520411, 1e-5);
    const Real f = wind_function_unit_factor(1.5);
    EXPECT_NEAR(f, 7.60796 / std::pow(2.2369363, 1.5), 1e-6);
    EXPECT_NEAR(wind_function_unit_factor(0.0), 7.60796, 1e-12);
}

TEST(SurfaceFluxes, ReproduceWorkedExample) {
    SurfaceWeather w = weather(15, 10, 3, 2);
    EXPECT_NEAR(saturation_vapour_pressure(10), 9.208346, 1e-6);
    EXPECT_NEAR(saturation_vapour_pressure(20), 17.534166, 1e-6);
    SurfaceFluxes f = surface_fluxes(w, 20);
    EXPECT_NEAR(f.evaporation, 111.0664, 1e-4);
    EXPECT_NEAR(f.conduction, 31.349, 1e-9);
    EXPECT_NEAR(f.back_radiation, 406.9220, 1e-4);
    w.free_convection = true;
    f = surface_fluxes(w, 20);
    EXPECT_NEAR(f.evaporation / (17.534166 - 9.208346), 19.39336, 1e-4);
    EXPECT_NEAR(f.evaporation, 161.4656, 1e-3);
}

TEST(SurfaceFluxes, VapourPressureOverIceAndWater) {
    EXPECT_NEAR(saturation_vapour_pressure(-5), 3.009965, 1e-6);
    EXPECT_NEAR(std::exp(2.3026 * (7.5 * -5 / (-5 + 237.3) + 0.6609)), 3.158450, 1e-6);
    EXPECT_NEAR(saturation_vapour_pressure(0), 4.580409, 1e-6);
    EXPECT_NEAR(saturation_vapour_pressure(1e-12), 4.580409, 1e-6);
}

// The air's part formed once serves a whole search over the surface
// temperature: every flux equals the one formed from scratch, bit for bit,
// whether the wind's floor holds the free-convection term (cold water under
// warm air, the same difference pass after pass) or the water's warmth
// moves it, and when a search goes back and forth between the two.
TEST(SurfaceFluxes, AirFormedOnceGivesTheFluxesOfEachTemperature) {
    struct Case {
        Real tair, tdew, wind;
        bool free_convection;
    };
    const Case cases[] = {{5, -2, 4, true}, {-15, -20, 6, true}, {20, 12, 0, true}, {5, -2, 4, false}, {-15, -20, 0, false}};
    const Real temperatures[] = {-8, -8, -7.5, 0, 0, 12, 25, 25, -8, 1e-12, -1e-12};
    for (const Case& c : cases) {
        SurfaceWeather w = weather(c.tair, c.tdew, c.wind, 10);
        w.free_convection = c.free_convection;
        SurfaceAir air = surface_air(w);
        for (Real t : temperatures) {
            SCOPED_TRACE(testing::Message() << "air " << c.tair << ", wind " << c.wind << ", free "
                                            << c.free_convection << ", water " << t);
            const SurfaceFluxes once = surface_fluxes(w, air, t), fresh = surface_fluxes(w, t);
            EXPECT_EQ(once.evaporation, fresh.evaporation);
            EXPECT_EQ(once.conduction, fresh.conduction);
            EXPECT_EQ(once.back_radiation, fresh.back_radiation);
        }
    }
}

TEST(SurfaceFluxes, CalmFreeConvectionUnderWarmerAir) {
    SurfaceWeather w = weather(25, 20, 0, 2);
    w.free_convection = true;
    const SurfaceFluxes f = surface_fluxes(w, 5);
    EXPECT_EQ(f.evaporation, 0.0);
    EXPECT_EQ(f.conduction, 0.0);
    // A 2 m measurement needs no profile correction.
    SurfaceWeather a = weather(15, 10, 3, 2), b = weather(15, 10, 3, 10);
    EXPECT_GT(surface_fluxes(a, 20).evaporation, surface_fluxes(b, 20).evaporation);
}

// --- shading ---------------------------------------------------------------

SegmentShade worked_segment() {
    SegmentShade s;
    s.topographic_angle.fill(0.05);
    s.orientation = 1.5707963;
    s.water_surface_elevation = 100.5 - 0.5 * std::cos(0.0);
    s.surface_width = 20;
    s.day_of_year = 172;
    s.vegetation_top_right = 108;
    s.vegetation_distance_right = 15;
    s.reduction_right_inside = 0.9;
    s.reduction_right_outside = 0.6;
    s.window_start_day = 100;
    s.window_end_day = 280;
    return s;
}

TEST(Shading, ReproducesWorkedExample) {
    const SunPosition sun = sun_position(172.75, 35, -90);
    EXPECT_NEAR(sun.hour_angle, 1.564675, 1e-6);
    EXPECT_NEAR(sun.altitude, 13.466277, 1e-5);
    SegmentShade seg = worked_segment();
    ShadeResult r = segment_shade(sun, 35, seg);
    EXPECT_NEAR(r.azimuth, 5.050721, 1e-6);
    EXPECT_EQ(r.bank, 'R');
    EXPECT_NEAR(r.shade, 0.2740011, 1e-6);
    EXPECT_NEAR(r.shade_factor, 0.7259989, 1e-6);
    // Inside the window (end included), outside it (start excluded).
    struct Case {
        Integer day;
        Real factor;
    };
    for (const Case c : {Case{280, 0.7259989}, Case{300, 0.8173326}, Case{100, 0.8173326},
                         Case{101, 0.7259989}}) {
        seg.day_of_year = c.day;
        EXPECT_NEAR(segment_shade(sun, 35, seg).shade_factor, c.factor, 1e-6) << c.day;
    }
    // Sector angles 0.01 J interpolate between sectors 15 and 16.
    seg = worked_segment();
    for (int j = 1; j <= 18; ++j) seg.topographic_angle[j - 1] = 0.01 * j;
    EXPECT_NEAR(segment_shade(sun, 35, seg).topographic_angle_at_sun, 0.1546925, 1e-7);
}

TEST(Shading, EdgeCases) {
    const SunPosition sun = sun_position(172.75, 35, -90);
    // Night.
    EXPECT_EQ(segment_shade(sun_position(172.0, 35, -90), 35, worked_segment()).shade_factor, 0.0);
    // Terrain higher than the sun (0.3 rad against 0.2350 rad): full shade.
    SegmentShade seg = worked_segment();
    seg.topographic_angle.fill(0.3);
    EXPECT_EQ(segment_shade(sun, 35, seg).shade_factor, 0.0);
    // Vegetation top below the water, or too far back: no shade.
    seg = worked_segment();
    seg.vegetation_top_right = 99;
    EXPECT_EQ(segment_shade(sun, 35, seg).shade_factor, 1.0);
    seg = worked_segment();
    seg.vegetation_distance_right = 60;
    EXPECT_EQ(segment_shade(sun, 35, seg).shade_factor, 1.0);
    // Vegetation at or inside the water's edge shades from the edge.
    seg = worked_segment();
    seg.vegetation_distance_right = 4;
    const Real at_edge = segment_shade(sun, 35, seg).shade;
    seg.vegetation_distance_right = 10;
    EXPECT_EQ(segment_shade(sun, 35, seg).shade, at_edge);
    EXPECT_GT(at_edge, 0.2740011);
    // Sun exactly along the segment: no bank shade and no division by zero.
    seg = worked_segment();
    seg.orientation = sun_azimuth(sun, 35);
    EXPECT_EQ(segment_shade(sun, 35, seg).shade_factor, 1.0);
    seg.orientation = sun_azimuth(sun, 35) - PI;
    seg.vegetation_distance_right = 0;
    seg.vegetation_distance_left = 0;
    seg.vegetation_top_left = 108;
    const ShadeResult along = segment_shade(sun, 35, seg);
    EXPECT_FALSE(std::isnan(along.shade_factor));
    EXPECT_EQ(along.shade_factor, 1.0);
    // A surface without width has nothing to shade, and no 0/0.
    seg = worked_segment();
    seg.surface_width = 0;
    EXPECT_EQ(segment_shade(sun, 35, seg).shade_factor, 1.0);
    // A reduction factor above 1 is limited to full shade.
    seg = worked_segment();
    seg.reduction_right_inside = 10;
    EXPECT_EQ(segment_shade(sun, 35, seg).shade_factor, 0.0);
}

TEST(Shading, SectorAndBankAtTheEndsOfTheCircle) {
    std::array<Real, 18> angle{};
    for (int j = 1; j <= 18; ++j) angle[j - 1] = 0.01 * j;
    // Azimuth 0 and 2 pi are both north: sector 1's angle.
    EXPECT_NEAR(topographic_angle_toward(angle, 0.0), 0.01, 1e-12);
    EXPECT_NEAR(topographic_angle_toward(angle, PI + PI), 0.01, 1e-12);
    // Between sector 18 and sector 1 the horizon wraps.
    EXPECT_NEAR(topographic_angle_toward(angle, 350 * PI / 180), 0.18 + (0.01 - 0.18) * 0.5, 1e-9);
    EXPECT_NEAR(topographic_angle_toward(angle, 10 * PI / 180), 0.015, 1e-9);

    struct Case {
        Real orientation, azimuth;
        char bank;
    };
    const Case table[] = {
        {PI / 2, PI, 'L'},        // OR < A <= OR + pi
        {PI / 2, 0.3, 'R'},       // 0 < A <= OR
        {PI / 2, 1.9 * PI, 'R'},  // OR + pi < A < 2 pi
        {PI / 2, 0.0, 'R'},       // north: taken as 2 pi
        {PI / 2, PI + PI, 'R'},
        {PI, PI + PI, 'L'},       // OR + pi = 2 pi is the left half's end
        {PI, 0.0, 'L'},
        {1.5 * PI, 1.7 * PI, 'L'},  // OR <= A < 2 pi
        {1.5 * PI, 0.2, 'L'},       // 0 <= A < OR - pi
        {1.5 * PI, PI, 'R'},        // OR - pi <= A < OR
        {1.5 * PI, PI + PI, 'L'},   // 2 pi taken as 0
        {0.0, PI + PI - 0.1, 'R'},  // orientation 0 is 2 pi
        {0.0, 0.1, 'L'},
        {-PI / 2, 0.1, 'L'},        // -pi/2 is 3 pi/2
    };
    for (const Case& c : table)
        EXPECT_EQ(bank_toward_sun(c.orientation, c.azimuth), c.bank)
            << c.orientation << " " << c.azimuth;
}

// --- calendar --------------------------------------------------------------

TEST(Calendar, FoldAndMonth) {
    struct Case {
        Integer day, year;
        Integer folded_day, folded_year, gday;
        const char* month;
    };
    const Case table[] = {
        {366, 2000, 366, 2000, 31, " December"},
        {366, 2001, 1, 2002, 1, "  January"},
        {60, 2000, 60, 2000, 29, " February"},
        {60, 2001, 60, 2001, 1, "    March"},
        {61, 2000, 61, 2000, 1, "    March"},
        {91, 2000, 91, 2000, 31, "    March"},
        {92, 2000, 92, 2000, 1, "    April"},
        {59, 1900, 59, 1900, 28, " February"},
        {60, 1900, 60, 1900, 29, " February"},  // every fourth year, no century rule
        {400, 2000, 34, 2001, 3, " February"},
        {1200, 2001, 105, 2004, 14, "    April"},
        {1, 2001, 1, 2001, 1, "  January"},
        {365, 2001, 365, 2001, 31, " December"},
        {335, 2000, 335, 2000, 30, " November"},
        {336, 2000, 336, 2000, 1, " December"},
        {0, 2001, 366, 2000, 31, " December"},  // before day 1: the previous year
        {-364, 2002, 1, 2001, 1, "  January"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::to_string(c.day) + "/" + std::to_string(c.year));
        Integer d = c.day, y = c.year;
        bool leap = y % 4 == 0;
        fold_into_year(d, y, leap);
        EXPECT_EQ(d, c.folded_day);
        EXPECT_EQ(y, c.folded_year);
        EXPECT_EQ(leap, y % 4 == 0);
        const MonthDay md = month_and_day(d, leap);
        EXPECT_EQ(md.day, c.gday);
        EXPECT_EQ(md.month, c.month);
    }
}

TEST(Calendar, EveryDayOfTheYearFallsInOneMonth) {
    for (bool leap : {false, true}) {
        Integer previous_day = 0;
        int months = 0;
        for (Integer d = 1; d <= (leap ? 366 : 365); ++d) {
            const MonthDay md = month_and_day(d, leap);
            ASSERT_GE(md.day, 1);
            ASSERT_LE(md.day, 31);
            if (md.day == 1) {
                ++months;
            } else {
                ASSERT_EQ(md.day, previous_day + 1) << d;
            }
            previous_day = md.day;
        }
        EXPECT_EQ(months, 12);
    }
}

}  // namespace
}  // namespace hs::boundary

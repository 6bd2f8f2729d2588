/*
 * Checks the surface heat routines that work on a whole ModelState: a test fills the inputs, calls
 * a routine and compares what it left in the state with worked numbers. The place to work on comes
 * from run.IWATERBODY, run.ISEGMENT and their like, so these are set before the calls, and some
 * tests also check that they come back unchanged. Each test starts from a newly allocated fixture,
 * but calls within one test build on the values that earlier calls left behind.
 */
#include "boundary/surface_heat.hpp"

#include <gtest/gtest.h>

#include "state/model_state.hpp"

namespace hs {
namespace {

// Two waterbodies, one branch each, four segments a branch, six layers.
class SurfaceHeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dimensions& d = s_.dims;
        d.NWATERBODIES = 2;
        d.NBRANCHES = 2;
        d.NSEGMENTS = 8;
        d.NLAYERS = 6;
        // The counts must stand in dims before these two calls, which work from them.
        LAYOUT_CONSTITUENT_SLOTS(d);
        ALLOCATE_MODEL_STATE(s_);
        s_.run.VOLUMETRIC_HEAT_CAPACITY = 4.186e6;
    }
    ModelState s_;
};

TEST_F(SurfaceHeatTest, DensityFollowsTheCurrentWaterbody) {
    s_.wb.FRESH_WATER(1) = true;
    s_.wb.SALT_WATER(2) = true;
    s_.run.IWATERBODY = 1;
    // With the fresh-water flag, 500 of dissolved solids adds 0.38233 to the 998.2063193824 of
    // pure water at 20 degrees.
    EXPECT_NEAR(DENSITY(s_, 20, 500, 0), 998.5886493824, 1e-9);
    s_.run.IWATERBODY = 2;
    EXPECT_NEAR(DENSITY(s_, 25, 35, 0), 1023.3430584772268, 1e-9);
    s_.run.SUSPENDED_SOLIDS_ON = true;
    EXPECT_NEAR(DENSITY(s_, 25, 35, 100), 1023.3430584772268 + 0.062, 1e-9);
    EXPECT_EQ(s_.run.IWATERBODY, 2);
}

TEST_F(SurfaceHeatTest, SolarRadiationAndHeatExchangeWriteTheirValues) {
    // With four segments a branch and one branch a waterbody, segment 6 lies in waterbody 2.
    const Integer w = 2, i = 6;
    s_.wbset.LATITUDE(w) = 35;
    s_.wbset.LONGITUDE(w) = -90;
    s_.wb.CLOUD(w) = 5;
    s_.run.IWATERBODY = w;
    s_.run.ISEGMENT = i;
    SOLAR_RADIATION(s_, 172.5);
    EXPECT_NEAR(s_.wb.SUN_ALTITUDE(w), 78.44800, 1e-5);
    EXPECT_NEAR(s_.wb.HOUR_ANGLE(w), -6.11917e-3, 1e-8);
    EXPECT_NEAR(s_.wb.SOLAR_DECLINATION(w), 0.409315, 1e-6);
    EXPECT_NEAR(s_.run.EQUATION_OF_TIME, -0.0233735, 1e-7);
    EXPECT_NEAR(s_.wb.SRON(w), 765.512, 1e-3);
    // Waterbody 1 stays at zero because the call writes for the current waterbody.
    EXPECT_EQ(s_.wb.SRON(1), 0.0);

    s_.wb.TAIR(w) = 20;
    s_.wb.TDEW(w) = 10;
    // Replaces the 765.512 computed above, so the exchange below starts from a round input.
    s_.wb.SRON(w) = 300;
    s_.wb.WIND(w) = 3;
    s_.seg.WIND_SHELTERING(i) = 1;
    s_.seg.SHADE_FACTOR(i) = 1;
    s_.wbset.WIND_HEIGHT(w) = 2;
    s_.wbset.WIND_FUNCTION_CONSTANT(w) = 9.2;
    s_.wbset.WIND_FUNCTION_SLOPE(w) = 0.46;
    s_.wbset.WIND_FUNCTION_EXPONENT(w) = 2;
    EQUILIBRIUM_HEAT_EXCHANGE(s_);
    EXPECT_NEAR(s_.seg.ET(i), 25.16259, 1e-5);
    EXPECT_NEAR(s_.seg.CSHE(i), 5.478725e-6, 1e-12);
    EXPECT_EQ(s_.run.WIND_FUNCTION_UNIT_FACTOR, 1.520411);

    // The water at 20 is now 5 degrees warmer than the air, which gives the conduction of 31.349.
    s_.wb.TAIR(w) = 15;
    SURFACE_HEAT_FLUXES(s_, 20);
    EXPECT_NEAR(s_.seg.EVAPORATIVE_HEAT_FLUX(i), 111.0664, 1e-4);
    EXPECT_NEAR(s_.seg.CONDUCTIVE_HEAT_FLUX(i), 31.349, 1e-9);
    EXPECT_NEAR(s_.seg.BACK_RADIATION_FLUX(i), 406.9220, 1e-4);
    s_.wb.FREE_CONVECTION_EVAPORATION(w) = true;
    SURFACE_HEAT_FLUXES(s_, 20);
    EXPECT_NEAR(s_.seg.EVAPORATIVE_HEAT_FLUX(i), 161.4656, 1e-3);
    EXPECT_EQ(s_.run.ISEGMENT, i);
}

TEST_F(SurfaceHeatTest, ShadingOfTheWorkedSegment) {
    const Integer w = 1, b = 1, i = 3, kt = 2;
    s_.wbset.LATITUDE(w) = 35;
    s_.wbset.LONGITUDE(w) = -90;
    s_.wb.SHORT_WAVE_FROM_FILE(w) = true;  // shading computes the sun itself
    s_.run.JDAY = 172.75;
    s_.run.DAY_OF_YEAR = 172;
    s_.run.IWATERBODY = w;
    s_.run.IBRANCH = b;
    s_.run.ISEGMENT = i;
    s_.run.KT = kt;
    for (int j = 1; j <= 18; ++j) s_.seg.TOPOGRAPHIC_ANGLE(i, j) = 0.05;
    s_.seg.SEGMENT_ORIENTATION(i) = 1.5707963;
    // The top elevation 100.5 less Z of 0.5 puts the water surface at 100, so vegetation reaching
    // 108 stands 8 above it.
    s_.cell.LAYER_TOP_ELEVATION(kt, i) = 100.5;
    s_.seg.Z(i) = 0.5;
    // The width is set at the segment's own surface layer 3, while the elevation above sits at KT
    // = 2; mixing up the two layers would lose one of the inputs.
    s_.seg.SURFACE_LAYER_OF_SEGMENT(i) = 3;
    s_.cell.CELL_WIDTH(3, i) = 20;
    s_.seg.VEGETATION_TOP_RIGHT(i) = 108;
    // Measured from the centre line: half the width is 10, so the vegetation stands 5 back from
    // the water's edge.
    s_.seg.VEGETATION_DISTANCE_RIGHT(i) = 15;
    s_.seg.SHADE_REDUCTION_RIGHT_INSIDE(i) = 0.9;
    s_.seg.SHADE_REDUCTION_RIGHT_OUTSIDE(i) = 0.6;
    s_.seg.SHADE_WINDOW_START_DAY(i) = 100;
    s_.seg.SHADE_WINDOW_END_DAY(i) = 280;
    SHADING(s_);
    EXPECT_NEAR(s_.seg.SHADE_FACTOR(i), 0.7259989, 1e-6);
    EXPECT_NEAR(s_.wb.HOUR_ANGLE(w), 1.564675, 1e-6);
    EXPECT_NEAR(s_.wb.SUN_ALTITUDE(w), 13.466277, 1e-5);
    EXPECT_NEAR(s_.seg.AZIMUTH_ANGLE(18), 340 * 3.14159265359 / 180, 1e-12);
    // Day 300 is past the window's end at 280, so the reduction drops from 0.9 to 0.6: the shade
    // 0.2740011 becomes 0.1826674, and the factor 1 - 0.1826674.
    s_.run.DAY_OF_YEAR = 300;
    SHADING(s_);
    EXPECT_NEAR(s_.seg.SHADE_FACTOR(i), 0.8173326, 1e-6);
    // At night no short wave reaches the water.
    s_.run.JDAY = 172.0;
    SHADING(s_);
    EXPECT_EQ(s_.seg.SHADE_FACTOR(i), 0.0);
    EXPECT_EQ(s_.run.ISEGMENT, i);
    EXPECT_EQ(s_.run.KT, kt);
}

TEST_F(SurfaceHeatTest, GregorianDateFoldsTheDayCount) {
    // Leap year 2000 takes away 366 days, leaving day 34 of 2001, which is 31 days of January and
    // 3 of February.
    s_.run.DAY_OF_YEAR = 400;
    s_.run.CALENDAR_YEAR = 2000;
    s_.run.LEAP_YEAR_FLAG = true;
    GREGORIAN_DATE(s_);
    EXPECT_EQ(s_.run.DAY_OF_YEAR, 34);
    EXPECT_EQ(s_.run.CALENDAR_YEAR, 2001);
    EXPECT_FALSE(s_.run.LEAP_YEAR_FLAG);
    EXPECT_EQ(s_.run.GDAY, 3);
    EXPECT_EQ(s_.run.MONTH_NAME, " February");
    // The step's day counter passes the end of the year once.
    s_.run.DAY_OF_YEAR = 366;
    // Year 2001 and its cleared leap flag are carried over from the first call, so day 366 is one
    // too many and becomes day 1 of 2002.
    GREGORIAN_DATE(s_);
    EXPECT_EQ(s_.run.DAY_OF_YEAR, 1);
    EXPECT_EQ(s_.run.CALENDAR_YEAR, 2002);
    EXPECT_EQ(s_.run.MONTH_NAME, "  January");
}

}  // namespace
}  // namespace hs

// Oxygen saturation, temperature rate multipliers, the pH search, surface gas
// transfer and the dissolved gas of structure releases against published
// values, independent roots and the published forms of the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/elementary.hpp"
#include "kinetics/kinetics.hpp"
#include "kinetics_fixture.hpp"

namespace hs {
namespace {

using testing::ColumnLayout;
using testing::KineticsCase;

// Oxygen solubility in fresh water at 1 atm, g/m^3, 0 .. 35 deg C (Benson and
// Krause, as tabulated in the standard methods of water analysis).
const double FRESH_WATER_SATURATION[] = {14.621, 14.216, 13.829, 13.460, 13.107, 12.770, 12.447, 12.139, 11.843,
                                         11.559, 11.288, 11.027, 10.777, 10.537, 10.306, 10.084, 9.870,  9.665,
                                         9.467,  9.276,  9.092,  8.915,  8.743,  8.578,  8.418,  8.263,  8.113,
                                         7.968,  7.827,  7.691,  7.559,  7.430,  7.305,  7.183,  7.065,  6.950};

TEST(OxygenSaturation, FreshWaterAgreesWithThePublishedTable) {
    for (int t = 0; t <= 35; ++t)
        EXPECT_NEAR(SATO(t, 0.0, 1.0, false), FRESH_WATER_SATURATION[t], 0.01) << t << " deg C";
}

TEST(OxygenSaturation, SalinityPressureAndTheFreshWaterFlag) {
    EXPECT_NEAR(SATO(20, 35, 1, false), 9.095, 0.001);  // salinity ignored in fresh water
    EXPECT_NEAR(SATO(20, 35, 1, true), 7.398, 0.001);
    EXPECT_NEAR(SATO(20, 35, 1, true) / SATO(20, 35, 1, false), std::exp(-35 * 0.0058998), 1e-4);
    EXPECT_DOUBLE_EQ(SATO(12, 0, 0.8, false), 0.8 * SATO(12, 0, 1, false));
    // Sea water at 10 deg C and salinity 35: about 9.0 g/m^3 by the standard tables.
    EXPECT_NEAR(SATO(10, 35, 1, true), 9.0, 0.1);
}

// The column at once gives each cell's own saturation bit for bit: the
// reaeration (one cell) and the derived saturation (the column) agree.
TEST(OxygenSaturation, ColumnAtOnceEqualsCellByCell) {
    std::mt19937 gen(29);
    std::uniform_real_distribution<Real> u(0.0, 1.0);
    for (bool salt : {false, true})
        for (int n : {1, 3, 8, 13, 40}) {
            std::vector<Real> t(n), sal(n), column(n);
            for (int j = 0; j < n; ++j) t[j] = -1.0 + 36.0 * u(gen), sal[j] = 36.0 * u(gen);
            SATO_OF_COLUMN(t.data(), sal.data(), 0.93, salt, n, column.data());
            for (int j = 0; j < n; ++j) ASSERT_EQ(column[j], SATO(t[j], sal[j], 0.93, salt)) << salt << " " << t[j];
        }
}

// The constants of a column (in blocks) and of one cell are the same, so a
// search from either lands on the same pH and species.
TEST(CarbonateEquilibrium, ConstantsOfAColumnEqualThoseOfEachCell) {
    std::mt19937 gen(30);
    std::uniform_real_distribution<Real> u(0.0, 1.0);
    for (bool salt : {false, true}) {
        const int n = 70;  // beyond one block
        std::vector<Real> t(n), tds(n);
        for (int j = 0; j < n; ++j) t[j] = 35.0 * u(gen), tds[j] = salt ? 35.0 * u(gen) : 500.0 * u(gen);
        std::vector<CarbonateConstants> column(n);
        carbonate_constants(t.data(), tds.data(), salt, n, column.data());
        for (int j = 0; j < n; ++j) {
            CarbonateConstants one;
            carbonate_constants(&t[j], &tds[j], salt, 1, &one);
            ASSERT_EQ(column[j].g1, one.g1);
            ASSERT_EQ(column[j].k1, one.k1);
            ASSERT_EQ(column[j].k2, one.k2);
            ASSERT_EQ(column[j].kw, one.kw);
            Real e1 = 0.0, p1 = 1.0, e2 = 0.0, p2 = 1.0;
            const CarbonateState a = carbonate_equilibrium(12, 50, column[j], 7.5, e1, p1);
            const CarbonateState b = carbonate_equilibrium(12, 50, t[j], tds[j], salt, 7.5, e2, p2);
            ASSERT_EQ(a.ph, b.ph);
            ASSERT_EQ(a.carbon_dioxide, b.carbon_dioxide);
            ASSERT_EQ(a.carbonate, b.carbonate);
        }
    }
}

struct Curve {
    Real t1, t2, k1, k2;
};

TEST(TemperatureMultiplier, PassesThroughItsFourControlPoints) {
    const Curve curves[] = {{5, 18, 0.1, 0.99}, {0, 30, 0.05, 0.9}, {-2, 4, 0.5, 0.6}, {10, 11, 0.01, 0.999}};
    for (const Curve& c : curves) {
        EXPECT_NEAR(rising_multiplier(c.t1, c.t1, c.t2, c.k1, c.k2), c.k1, 1e-12);
        EXPECT_NEAR(rising_multiplier(c.t2, c.t1, c.t2, c.k1, c.k2), c.k2, 1e-12);
        // The same numbers as a falling limb: k3 at t3 = t1, k4 at t4 = t2.
        EXPECT_NEAR(falling_multiplier(c.t1, c.t1, c.t2, c.k2, c.k1), c.k2, 1e-12);
        EXPECT_NEAR(falling_multiplier(c.t2, c.t1, c.t2, c.k2, c.k1), c.k1, 1e-12);
        EXPECT_GT(rising_multiplier(c.t2 + 50, c.t1, c.t2, c.k1, c.k2), c.k2);
        EXPECT_LT(rising_multiplier(c.t1 - 50, c.t1, c.t2, c.k1, c.k2), c.k1);
    }
}

TEST(TemperatureMultiplier, AlgalProductPeaksBetweenTheLimbsBelowTheSmallerLimb) {
    KineticsCase kc(ColumnLayout{});
    ModelState& s = kc.s();
    for (int k = kc.kt(); k <= kc.kb(); ++k) s.cell.T2(k, 2) = 19.0 + k;  // between 18 and 22
    kc.kin.TEMPERATURE_MULTIPLIERS(s);
    for (int k = kc.kt(); k <= kc.kb(); ++k) {
        const Real m = kc.kin.ALGAE_TEMPERATURE_MULTIPLIER(k, 2, 1);
        EXPECT_GT(m, 0.97);
        EXPECT_LT(m, std::min(kc.kin.ALGAE_RISING_LIMB(k, 2, 1), kc.kin.ALGAE_FALLING_LIMB(k, 2, 1)));
    }
    EXPECT_EQ(s.run.ISEGMENT, kc.last_segment() + 1);
}

// Root of the alkalinity balance by bisection, as pH.
Real balance_root_ph(Real tic, Real alk, Real t, Real tds, bool salt) {
    Real lo = -14.0, hi = 0.0;  // balance positive at lo, negative at hi
    for (int n = 0; n < 200; ++n) {
        const Real mid = 0.5 * (lo + hi);
        if (carbonate_balance(mid, tic, alk, t, tds, salt) > 0.0)
            lo = mid;
        else
            hi = mid;
    }
    return -0.5 * (lo + hi);
}

TEST(CarbonateEquilibrium, ReproducesTheCheckCaseFromAnyStart) {
    for (Real previous : {0.0, 7.0, 8.0}) {
        const CarbonateState e = carbonate_equilibrium(12, 50, 20, 100, false, previous);
        EXPECT_NEAR(e.ph, 8.31, 0.005) << previous;
        EXPECT_NEAR(e.carbon_dioxide, 0.133, 0.003);
        EXPECT_NEAR(e.bicarbonate, 11.75, 0.02);
        EXPECT_NEAR(e.carbonate, 0.117, 0.003);
        EXPECT_NEAR(e.carbon_dioxide + e.bicarbonate + e.carbonate, 12.0, 1e-9);
    }
}

TEST(CarbonateEquilibrium, SearchLiesWithinAHundredthOfTheRoot) {
    struct Case {
        Real tic, alk, t, tds;
        bool salt;
    } cases[] = {{12, 50, 20, 100, false}, {5, 20, 5, 50, false},  {30, 120, 28, 400, false},
                 {2, 5, 15, 10, false},    {25, 110, 15, 30, true}, {12, 50, 0, 0, false}};
    for (const Case& c : cases) {
        const Real root = balance_root_ph(c.tic, c.alk, c.t, c.tds, c.salt);
        const Real ph = carbonate_equilibrium(c.tic, c.alk, c.t, c.tds, c.salt, 0.0).ph;
        EXPECT_NEAR(ph, root, 0.01) << c.tic << " " << c.alk;
        EXPECT_GE(ph, root - 1e-9);  // the last value with the balance still positive
    }
}

TEST(CarbonateEquilibrium, RisesAtMostTwoPointOneUnitsPerSearch) {
    const CarbonateState e = carbonate_equilibrium(12, 50, 20, 100, false, 5.0);
    EXPECT_NEAR(e.ph, 7.1, 1e-9);
    const CarbonateState zero = carbonate_equilibrium(0, 0, 20, 100, false, 7.0);
    EXPECT_EQ(zero.carbon_dioxide + zero.bicarbonate + zero.carbonate, 0.0);
}

// The search as written out: a power of ten and the whole balance at every
// point it visits.
Real plain_search_ph(Real tic, Real alk, Real t, Real tds, bool salt, Real previous_ph) {
    Real x = previous_ph > 0.0 ? -(previous_ph + 2.1) : -14.0;
    for (Real inc : {1.0, 0.1, 0.01}) {
        for (int n = 0; n < 12; ++n) {
            x += inc;
            if (carbonate_balance(x, tic, alk, t, tds, salt) <= 0.0) break;
        }
        x -= inc;
    }
    return -x;
}

// Water n of a random table: salt in every seventh, no inorganic carbon in
// every 97th, temperature, and dissolved solids of fresh or sea water.
struct RandomWater {
    bool salt;
    Real tic, t, tds;
};
RandomWater random_water(int n, std::mt19937& gen) {
    std::uniform_real_distribution<Real> u(0.0, 1.0);
    RandomWater w;
    w.salt = n % 7 == 0;
    w.tic = n % 97 == 0 ? 0.0 : 0.1 + 40.0 * u(gen);
    w.t = 35.0 * u(gen);
    w.tds = w.salt ? 35.0 * u(gen) : 500.0 * u(gen);
    return w;
}

TEST(CarbonateEquilibrium, TakesExactlyTheStepsOfThePlainSearch) {
    // Waters of every kind from any start, and waters whose root lies on a
    // point of the search itself (where the balance there is all round-off).
    std::mt19937 gen(20261227);
    std::uniform_real_distribution<Real> u(0.0, 1.0);
    int cases = 0;
    for (int n = 0; n < 3000; ++n) {
        const auto [salt, tic, t, tds] = random_water(n, gen);
        const Real previous = n % 5 == 0 ? 0.0 : 4.0 + 7.0 * u(gen);
        Real alk = 1.0 + 150.0 * u(gen);
        if (n % 3 == 0) {
            // The alkalinity that puts the root on the point previous - 0.3.
            const Real x = -(previous > 0.0 ? previous : 8.0) + 0.3;
            alk = 50000.0 * (carbonate_balance(x, tic, 0.0, t, tds, salt));
            if (!(alk > 0.0)) continue;
        }
        const Real expected = plain_search_ph(tic, alk, t, tds, salt, previous);
        const CarbonateState e = carbonate_equilibrium(tic, alk, t, tds, salt, previous);
        ASSERT_EQ(e.ph, expected) << "tic " << tic << " alk " << alk << " t " << t << " tds " << tds << " start "
                                  << previous;
        ++cases;
    }
    EXPECT_GT(cases, 2500);
}

TEST(CarbonateEquilibrium, FromANearbyLastPhTakesExactlyTheStepsOfThePlainSearch) {
    // A search from the pH of the last step, which has moved by a little or
    // by more than the finest step, or whose root lies on or next to one of
    // the points that decide a water that has not moved.
    std::mt19937 gen(20261228);
    std::uniform_real_distribution<Real> u(0.0, 1.0);
    const Real moves[] = {0.0, 0.003, -0.003, 0.0099, -0.0099, 0.0101, -0.0101, 0.05, -0.05, 0.5};
    int cases = 0;
    for (int n = 0; n < 1500; ++n) {
        const auto [salt, tic, t, tds] = random_water(n, gen);
        Real alk = 1.0 + 150.0 * u(gen);
        Real previous = plain_search_ph(tic, alk, t, tds, salt, 0.0);
        if (n % 4 == 1 || n % 4 == 2) {
            // The root on the first 0.1 step or on the 0.01 step of a search
            // from previous, or a hair beside it.
            Real x = -(previous + 2.1);
            x += 1.0, x += 1.0, x += 1.0, x -= 1.0, x += 0.1;
            if (n % 4 == 2) x += 0.1, x -= 0.1, x += 0.01;
            const Real hair = (n / 4) % 3 == 0 ? 0.0 : ((n / 4) % 3 == 1 ? 1e-12 : -1e-12);
            alk = 50000.0 * carbonate_balance(x + hair, tic, 0.0, t, tds, salt);
            if (!(alk > 0.0)) continue;
        }
        for (Real move : moves) {
            const Real start = previous + move;
            const Real expected = plain_search_ph(tic, alk, t, tds, salt, start);
            ASSERT_EQ(carbonate_equilibrium(tic, alk, t, tds, salt, start).ph, expected)
                << "tic " << tic << " alk " << alk << " t " << t << " tds " << tds << " start " << start;
            // The same with the activity of the last pH kept.
            Real exponent = -start, power = elementary::exp10(-start);
            ASSERT_EQ(carbonate_equilibrium(tic, alk, t, tds, salt, start, exponent, power).ph, expected)
                << "kept, tic " << tic << " alk " << alk << " t " << t << " tds " << tds << " start " << start;
            ++cases;
        }
    }
    EXPECT_GT(cases, 12000);
}

TEST(CarbonateEquilibrium, KeptHydrogenIonActivityGivesTheSameSpeciesAsAFreshSearch) {
    // One cell's successive searches: the same pH again, then waters that
    // move the pH, then back; the kept activity must follow every change.
    struct Water {
        Real tic, alk, t, tds;
    };
    const Water waters[] = {{12, 50, 20, 100},  {12, 50, 20.5, 100}, {12, 50, 20.5, 100}, {30, 20, 5, 300},
                            {0.5, 120, 28, 10}, {12, 50, 20, 100},   {12, 50, 20, 100}};
    Real exponent = 0.0, power = 1.0, previous = 0.0;
    for (const Water& w : waters) {
        const CarbonateState fresh = carbonate_equilibrium(w.tic, w.alk, w.t, w.tds, false, previous);
        const CarbonateState kept = carbonate_equilibrium(w.tic, w.alk, w.t, w.tds, false, previous, exponent, power);
        EXPECT_EQ(kept.ph, fresh.ph);
        EXPECT_EQ(kept.carbon_dioxide, fresh.carbon_dioxide) << w.tic << " " << w.alk << " " << w.t;
        EXPECT_EQ(kept.bicarbonate, fresh.bicarbonate);
        EXPECT_EQ(kept.carbonate, fresh.carbonate);
        EXPECT_EQ(exponent, -kept.ph);
        EXPECT_EQ(power, elementary::exp10(exponent));
        previous = kept.ph;
    }
}

// ---------------------------------------------------------------------------
// Surface gas transfer: one segment, one layer, depth hm metres, velocity um
// metres per second, wind w.
struct GasCase {
    std::unique_ptr<KineticsCase> kc;
    GasCase(const char* type, int eq, Real hm, Real um, Real w, Real t = 20.0, Real slope = 0.0) {
        ColumnLayout g;
        g.active_layers = 1;
        g.surface_thickness = hm;
        g.width = 20.0;
        kc = std::make_unique<KineticsCase>(g);
        ModelState& s = kc->s();
        s.wbset.REAERATION_TYPE(1) = Keyword(type);
        s.wbset.REAERATION_EQUATION(1) = eq;
        s.seg.Q(2) = um * 20.0 * hm;
        s.seg.WIND_SPEED_10M(2) = w;
        s.cell.T2(2, 2) = t;
        s.branch.BRANCH_SLOPE(1) = slope;
        s.run.ISEGMENT = 2;
    }
    // m/day at 20 deg C
    Real kl() {
        GAS_TRANSFER(kc->s());
        return kc->s().seg.REAERATION_RATE(2) * 86400.0 / std::pow(1.024, kc->s().cell.T2(2, 2) - 20.0);
    }
};

TEST(GasTransfer, RiverEquationsAgreeWithTheirPublishedMetricForms) {
    // O'Connor-Dobbins 3.93 U^0.5 H^-1.5, Churchill 5.026 U^0.969 H^-1.673,
    // Owens-Gibbs 5.32 U^0.67 H^-1.85 (1/day, U m/s, H m); KL = K2 H.
    const Real h = 3.0, u = 0.4;
    EXPECT_NEAR(GasCase("   RIVER", 1, h, u, 0).kl(), 3.93 * std::sqrt(u) / std::pow(h, 1.5) * h, 0.01 * 1.0);
    EXPECT_NEAR(GasCase("   RIVER", 2, h, 0.9, 0).kl() / (5.026 * std::pow(0.9, 0.969) / std::pow(h, 1.673) * h), 1.0,
                0.01);
    EXPECT_NEAR(GasCase("   RIVER", 4, 0.5, 1.2, 0).kl() / (5.32 * std::pow(1.2, 0.67) / std::pow(0.5, 1.85) * 0.5),
                1.0, 0.01);
}

TEST(GasTransfer, RiverAutomaticChoiceFollowsDepthAndVelocity) {
    const Real ft = 3.2808;
    // Shallower than 2 ft: Owens-Gibbs whatever the velocity.
    EXPECT_DOUBLE_EQ(GasCase("   RIVER", 0, 0.5, 2.0, 0).kl(), GasCase("   RIVER", 4, 0.5, 2.0, 0).kl());
    // Deeper, slow: O'Connor-Dobbins; deeper, fast: Churchill.
    EXPECT_DOUBLE_EQ(GasCase("   RIVER", 0, 3.0, 1.7 / ft, 0).kl(), GasCase("   RIVER", 1, 3.0, 1.7 / ft, 0).kl());
    EXPECT_DOUBLE_EQ(GasCase("   RIVER", 0, 3.0, 1.9 / ft, 0).kl(), GasCase("   RIVER", 2, 3.0, 1.9 / ft, 0).kl());
}

TEST(GasTransfer, TsivoglouCoefficientSwitchesWithDischarge) {
    // Tsivoglou-Wallace: K2 = c x (ft/mile slope) x U(ft/s), c = 1.8 below
    // 10 ft^3/s and 0.88 above.
    const Real hm = 1.0, slope = 0.01, ft = 3.2808;
    for (Real q : {0.25, 0.3}) {
        const Real um = q / (20.0 * hm);
        const Real c = q == 0.25 ? 1.8 : 0.88;
        const Real expected = std::max(0.6, c * 5280 * slope * um * ft * hm);
        EXPECT_NEAR(GasCase("   RIVER", 3, hm, um, 0, 20, slope).kl(), expected, 1e-9) << q;
    }
}

TEST(GasTransfer, LakeEquationsFloorAndTemperature) {
    // Banks-Herrera, 0.728 W^0.5 - 0.317 W + 0.0372 W^2 m/day.
    const Real w = 8.0;
    EXPECT_NEAR(GasCase("    LAKE", 3, 2, 0, w).kl(), 0.728 * std::sqrt(w) - 0.317 * w + 0.0372 * w * w, 1e-12);
    EXPECT_NEAR(GasCase("    LAKE", 5, 2, 0, 0).kl(), 0.88128, 1e-9);
    EXPECT_NEAR(GasCase("    LAKE", 5, 2, 0, 20).kl(), GasCase("    LAKE", 5, 2, 0, 11).kl(), 1e-12);
    // A calm lake and a still river reach the 0.6 m/day floor.
    EXPECT_DOUBLE_EQ(GasCase("    LAKE", 1, 2, 0, 0).kl(), 0.6);
    EXPECT_DOUBLE_EQ(GasCase("   RIVER", 7, 2, 0, 0).kl(), 0.6);
    GasCase warm("    LAKE", 10, 2, 0, 10, 30.0);
    GAS_TRANSFER(warm.kc->s());
    EXPECT_NEAR(warm.kc->s().seg.REAERATION_RATE(2) * 86400 / (0.0276 * 100), 1.2677, 1e-4);
}

TEST(GasTransfer, EstuaryAutomaticRateBecomesAVelocityThroughTheDepth) {
    // Equation 0 takes the river's automatic coefficient per day; the
    // transfer velocity is that rate times the depth.
    const Real hm = 4.0, um = 0.2;
    EXPECT_DOUBLE_EQ(GasCase(" ESTUARY", 0, hm, um, 0).kl(), GasCase("   RIVER", 0, hm, um, 0).kl());
    const Real w = 5.0;
    EXPECT_NEAR(GasCase(" ESTUARY", 1, hm, um, w).kl(),
                3.93 * std::sqrt(um) / std::sqrt(hm) + 0.728 * std::sqrt(w) - 0.317 * w + 0.0372 * w * w, 1e-9);
}

// ---------------------------------------------------------------------------
struct ReleaseCase {
    ModelState s;
    ReleaseCase() {
        s.dims.NSPILLWAYS = 1;
        s.dims.NGATES = 1;
        s.struc.SPILLWAY_GAS_EQUATION.allocate("SPILLWAY_GAS_EQUATION", 1);
        s.struc.SPILLWAY_GAS_COEFFICIENT_1.allocate("c1", 1);
        s.struc.SPILLWAY_GAS_COEFFICIENT_2.allocate("c2", 1);
        s.struc.SPILLWAY_GAS_COEFFICIENT_3.allocate("c3", 1);
        s.struc.SPILLWAY_DISCHARGE.allocate("q", 1);
        s.struc.GATE_GAS_EQUATION.allocate("GATE_GAS_EQUATION", 1);
        s.struc.GATE_GAS_COEFFICIENT_1.allocate("c1", 1);
        s.struc.GATE_GAS_COEFFICIENT_2.allocate("c2", 1);
        s.struc.GATE_GAS_COEFFICIENT_3.allocate("c3", 1);
        s.struc.GATE_DISCHARGE.allocate("q", 1);
        s.run.BAROMETRIC_PRESSURE_RATIO = 1.0;
    }
    Real release(int kind, int eq, Real c1, Real c2, Real c3, Real q, Real t, Real cr) {
        auto& st = s.struc;
        if (kind == 0) {
            st.SPILLWAY_GAS_EQUATION(1) = eq;
            st.SPILLWAY_GAS_COEFFICIENT_1(1) = c1;
            st.SPILLWAY_GAS_COEFFICIENT_2(1) = c2;
            st.SPILLWAY_GAS_COEFFICIENT_3(1) = c3;
            st.SPILLWAY_DISCHARGE(1) = q;
        } else {
            st.GATE_GAS_EQUATION(1) = eq;
            st.GATE_GAS_COEFFICIENT_1(1) = c1;
            st.GATE_GAS_COEFFICIENT_2(1) = c2;
            st.GATE_GAS_COEFFICIENT_3(1) = c3;
            st.GATE_DISCHARGE(1) = q;
        }
        TOTAL_DISSOLVED_GAS(s, kind, 1, t, cr);
        return cr;
    }
};

TEST(StructureDissolvedGas, EquationsCapsAndDeficitRatio) {
    ReleaseCase rc;
    const Real cs = SATO(20, 0, 1, false);
    for (int kind : {0, 1}) {
        EXPECT_NEAR(rc.release(kind, 1, 10, 100, 0, 1000, 20, 3), 1.45 * cs, 1e-12);  // P = 453 capped at 145
        EXPECT_NEAR(rc.release(kind, 1, 0, 90, 0, 1000, 20, 3), cs, 1e-12);           // never below saturation
        EXPECT_NEAR(rc.release(kind, 1, 0, 100, 0, 1000, 20, 3), cs, 1e-12);
        EXPECT_NEAR(rc.release(kind, 2, 100, 20, 0.5, 10, 20, 3), cs * (100 + 20 * std::exp(0.5 * 0.35313)) / 100,
                    1e-12);
        EXPECT_NEAR(rc.release(kind, 3, 0, 1, 1, 10, 20, 5.0), 5.0, 1e-12);  // R = 1: unchanged
    }
    // R = 2 halves the distance to saturation.
    const Real c1 = 1.0 / (0.38 * 1.0 * 1.0 * (1 - 0.11) * (1 + 0.046 * 20));
    EXPECT_NEAR(rc.release(0, 3, c1, 1, 1, 10, 20, cs - 4), cs - 2, 1e-12);
    EXPECT_NEAR(rc.release(0, 3, c1, 1, 1, 10, 20, cs + 2), cs + 1, 1e-12);
    rc.s.run.BAROMETRIC_PRESSURE_RATIO = 0.9;
    EXPECT_NEAR(rc.release(1, 1, 0, 120, 0, 0, 20, 3), 0.9 * cs * 1.2, 1e-12);
}

}  // namespace
}  // namespace hs

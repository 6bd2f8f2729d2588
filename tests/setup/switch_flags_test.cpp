// Initial-condition modes, the start switches, the state reset and the
// keyword flags.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "setup/start_switches.hpp"
#include "setup/switch_flags.hpp"
#include "setup_fixture.hpp"

namespace hs::setup_testing {
namespace {

// Eight characters with the text at the right end, the only form that SET_SWITCH_FLAGS and
// DECODE_INITIAL_CONDITIONS take as on.
const Keyword ON("      ON");

// One initial-value code with its constituent switch, and the three flags that must come out. At
// most one flag is true in a row, and all three false means the code selects no mode.
struct CodeCase {
    Real code;
    bool switch_on;
    bool uniform, vertical, longitudinal;
};

// Constituent slot 3's code and switch decide its three flags and whether the
// waterbody needs its profile files; every other code is a uniform 0.
TEST(InitialConditionModes, ConstituentCodes) {
    // A code of 0 or more is a uniform value whether or not the switch is on. The profile codes
    // need the switch: -1 with it on asks for the vertical profile, -1 with it off for nothing.
    // -0.5 lies between the two ranges and selects no mode.
    const CodeCase cases[] = {
        {0.0, true, true, false, false},  {5.0, false, true, false, false}, {-1.0, true, false, true, false},
        {-1.0, false, false, false, false}, {-2.0, true, false, false, true}, {-0.5, true, false, false, false},
    };
    for (const auto& t : cases) {
        SetupCase c(CaseSpec{});
        auto& s = c.s();
        s.wbset.CONSTITUENT_INITIAL_VALUE(3, 1) = t.code;
        if (t.switch_on) s.param.CONSTITUENT_SWITCH(3) = ON;
        DECODE_INITIAL_CONDITIONS(s);
        EXPECT_EQ(bool(s.wb.CONSTITUENT_INITIAL_UNIFORM(3, 1)), t.uniform) << t.code << " " << t.switch_on;
        EXPECT_EQ(bool(s.wb.CONSTITUENT_INITIAL_VERTICAL_PROFILE(3, 1)), t.vertical) << t.code;
        EXPECT_EQ(bool(s.wb.CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE(3, 1)), t.longitudinal) << t.code;
        EXPECT_EQ(bool(s.wb.VERTICAL_PROFILE_NEEDED(1)), t.vertical) << t.code;
        EXPECT_EQ(bool(s.wb.LONGITUDINAL_PROFILE_NEEDED(1)), t.longitudinal) << t.code;
    }
}

TEST(InitialConditionModes, TemperatureSedimentAndStartSwitches) {
    SetupCase c(CaseSpec{});
    auto& s = c.s();
    s.wbset.TEMPERATURE_INITIAL_VALUE(1) = 0.0;  // a uniform 0 deg C
    // A vertical-profile code that must be ignored: without the sediment switch neither a sediment
    // mode nor a need for the profile file may result.
    s.wbset.SEDIMENT_INITIAL_VALUE(1) = -1.0;    // with the sediment switch off
    s.run.RESTART_INPUT_SWITCH = Keyword("ON      ");
    s.run.CONSTITUENT_COMPUTATION_SWITCH = ON;
    DECODE_INITIAL_CONDITIONS(s);
    EXPECT_TRUE(s.wb.TEMPERATURE_INITIAL_UNIFORM(1));
    EXPECT_FALSE(s.wb.SEDIMENT_INITIAL_VERTICAL_PROFILE(1));
    EXPECT_FALSE(s.wb.SEDIMENT_INITIAL_UNIFORM(1));
    EXPECT_FALSE(s.wb.VERTICAL_PROFILE_NEEDED(1));
    EXPECT_FALSE(s.run.RESTART_INPUT_ON);  // "ON" at the left of its field
    EXPECT_TRUE(s.run.CONSTITUENT_COMPUTATION_ON);

    // The same state is decoded a second time, so the new codes must take effect over the first
    // result. Sediment's -1 now counts, and -3 for temperature is read as a longitudinal profile
    // just like -2 in the table above.
    s.wbset.SEDIMENT_SWITCH(1) = ON;
    s.wbset.TEMPERATURE_INITIAL_VALUE(1) = -3.0;
    DECODE_INITIAL_CONDITIONS(s);
    EXPECT_TRUE(s.wb.SEDIMENT_INITIAL_VERTICAL_PROFILE(1));
    EXPECT_TRUE(s.wb.VERTICAL_PROFILE_NEEDED(1));
    EXPECT_TRUE(s.wb.TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE(1));
    EXPECT_TRUE(s.wb.LONGITUDINAL_PROFILE_NEEDED(1));
}

TEST(SwitchFlags, OnlyTheRightJustifiedTextSwitchesOn) {
    // Only the first text fills the field with "ON" at its right end; the others move it, change
    // its case or leave the field blank, and none of them is an error.
    const struct {
        const char* text;
        bool on;
    } cases[] = {{"      ON", true}, {"ON      ", false}, {"      on", false}, {"     ON ", false}, {"        ", false}};
    for (const auto& t : cases) {
        SetupCase c(CaseSpec{});
        c.s().wbset.EVAPORATION_SWITCH(1) = Keyword(t.text);
        c.s().wbset.WIND_SWITCH(1) = Keyword(t.text);
        SET_SWITCH_FLAGS(c.s());
        EXPECT_EQ(bool(c.s().wb.EVAPORATION_ON(1)), t.on) << '"' << t.text << '"';
        // The forcing switches are off only when they read "     OFF".
        EXPECT_FALSE(c.s().wb.WIND_OFF(1)) << '"' << t.text << '"';
    }
    SetupCase c(CaseSpec{});
    c.s().wbset.WIND_SWITCH(1) = Keyword("     OFF");
    c.s().wbset.TRANSPORT_SCHEME(1) = Keyword("QUICKEST");  // no such keyword: the default scheme
    SET_SWITCH_FLAGS(c.s());
    EXPECT_TRUE(c.s().wb.WIND_OFF(1));
    EXPECT_FALSE(c.s().wb.UPWIND_TRANSPORT(1));
    EXPECT_FALSE(c.s().wb.ULTIMATE_TRANSPORT(1));
}

// Each keyword switch turns its flag on for its exact text only: the same
// letters shifted, in lower case, or another switch's text leave it as the
// default.  (The structures' lateral flags are the other way round: lateral
// unless the position reads "    DOWN".)
TEST(SwitchFlags, EveryKeywordTextOfItsOwn) {
    using Set = std::function<void(ModelState&, const Keyword&)>;
    using Get = std::function<bool(const ModelState&)>;
    // A row pairs the setter of one keyword with the getter of the flag it governs. With inverted
    // true the exact text turns the flag off and every other text leaves it on, as for the lateral
    // flags.
    const struct Row {
        const char* name;
        const char* text;
        Set set;
        Get flag;
        bool inverted;
    } rows[] = {
        {"printer II", "      II", [](ModelState& s, const Keyword& k) { s.run.PRINTER_TYPE = k; },
         [](const ModelState& s) { return bool(s.run.PRINTER_TYPE_II); }, false},
        {"printer III", "     III", [](ModelState& s, const Keyword& k) { s.run.PRINTER_TYPE = k; },
         [](const ModelState& s) { return bool(s.run.PRINTER_TYPE_III); }, false},
        {"printer IV", "      IV", [](ModelState& s, const Keyword& k) { s.run.PRINTER_TYPE = k; },
         [](const ModelState& s) { return bool(s.run.PRINTER_TYPE_IV); }, false},
        {"tributary by elevation", " SPECIFY", [](ModelState& s, const Keyword& k) { s.rel.TRIBUTARY_PLACEMENT(1) = k; },
         [](const ModelState& s) { return bool(s.rel.TRIBUTARY_PLACED_BY_ELEVATION(1)); }, false},
        {"tributary by density", " DENSITY", [](ModelState& s, const Keyword& k) { s.rel.TRIBUTARY_PLACEMENT(1) = k; },
         [](const ModelState& s) { return bool(s.rel.TRIBUTARY_PLACED_BY_DENSITY(1)); }, false},
        {"spillway in line", "    DOWN", [](ModelState& s, const Keyword& k) { s.struc.SPILLWAY_POSITION(1) = k; },
         [](const ModelState& s) { return bool(s.struc.SPILLWAY_LATERAL(1)); }, true},
        {"pump in line", "    DOWN", [](ModelState& s, const Keyword& k) { s.struc.PUMP_POSITION(1) = k; },
         [](const ModelState& s) { return bool(s.struc.PUMP_LATERAL(1)); }, true},
        {"gate in line", "    DOWN", [](ModelState& s, const Keyword& k) { s.struc.GATE_POSITION(1) = k; },
         [](const ModelState& s) { return bool(s.struc.GATE_LATERAL(1)); }, true},
        {"pipe in line", "    DOWN", [](ModelState& s, const Keyword& k) { s.struc.PIPE_POSITION(1) = k; },
         [](const ModelState& s) { return bool(s.struc.PIPE_LATERAL(1)); }, true},
        {"timestep-limit count", "      ON",
         [](ModelState& s, const Keyword& k) { s.out.HYDRODYNAMIC_OUTPUT_SWITCH(1, 1) = k; },
         [](const ModelState& s) { return bool(s.out.TIMESTEP_LIMIT_COUNT_ON(1)); }, false},
        {"implicit viscosity", "     IMP", [](ModelState& s, const Keyword& k) { s.wbset.IMPLICIT_VISCOSITY_SWITCH(1) = k; },
         [](const ModelState& s) { return bool(s.wb.IMPLICIT_VISCOSITY(1)); }, false},
        {"Manning friction", "    MANN", [](ModelState& s, const Keyword& k) { s.wbset.FRICTION_TYPE(1) = k; },
         [](const ModelState& s) { return bool(s.wb.MANNING_FRICTION(1)); }, false},
        {"detailed ice balance", "  DETAIL", [](ModelState& s, const Keyword& k) { s.wbset.ICE_BALANCE_METHOD(1) = k; },
         [](const ModelState& s) { return bool(s.wb.DETAILED_ICE_BALANCE(1)); }, false},
        {"term-by-term heat exchange", "    TERM",
         [](ModelState& s, const Keyword& k) { s.wbset.HEAT_EXCHANGE_METHOD(1) = k; },
         [](const ModelState& s) { return bool(s.wb.TERM_BY_TERM_HEAT_EXCHANGE(1)); }, false},
        {"limiting-factor output", "      ON", [](ModelState& s, const Keyword& k) { s.run.LIMITING_FACTOR_SWITCH = k; },
         [](const ModelState& s) { return bool(s.out.ALGAL_LIMIT_OUTPUT(1)); }, false},
        {"any ice cover", "      ON", [](ModelState& s, const Keyword& k) { s.wbset.ICE_COVER_SWITCH(1) = k; },
         [](const ModelState& s) { return bool(s.run.ICE_COVER_ANY) && bool(s.wb.ICE_COVER_ON(1)); }, false},
    };
    for (const Row& row : rows) {
        const std::string exact = row.text;
        // For "    DOWN" the loop below tries "    DOWN", "DOWN    ", "    down" and "      XX".
        // The left-justified form is padded back to eight characters, so that only the place of
        // the text differs.
        std::string left = exact.substr(exact.find_first_not_of(' '));
        left.resize(8, ' ');
        std::string lower = exact;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const std::string& text : {exact, left, lower, std::string("      XX")}) {
            // One structure of each kind, one tributary and one algal group give every setter and
            // getter an entry 1 to use.
            SetupCase c(CaseSpec{}, [](Dimensions& d) {
                d.NTRIBUTARIES = 1;
                d.NGATES = d.NSPILLWAYS = d.NPIPES = d.NPUMPS = 1;
                d.NALGAE = 1;
            });
            auto& s = c.s();
            // These two switches put an algal constituent under computation for the
            // limiting-factor row; ALGAE_FIRST_INDEX is known once the constructor has laid out
            // the slots.
            s.run.CONSTITUENT_COMPUTATION_SWITCH = ON;
            s.param.CONSTITUENT_SWITCH(s.dims.ALGAE_FIRST_INDEX) = ON;
            // This has to come before the flags are set: it turns the computation keyword into
            // CONSTITUENT_COMPUTATION_ON, which gates some of them.
            DECODE_INITIAL_CONDITIONS(s);
            row.set(s, Keyword(text.c_str()));
            RESET_STATE_AND_SET_FLAGS(s);
            const bool matches = text == exact;
            // Comparing the two bools with != flips the expectation for inverted rows: there the
            // exact text expects false and a shifted text expects true.
            EXPECT_EQ(row.flag(s), matches != row.inverted) << row.name << ": \"" << text << '"';
        }
    }
}

// With constituent computation off every constituent-gated flag is false,
// whatever its switch says.
TEST(SwitchFlags, ConstituentComputationGatesItsFlags) {
    // The run with cc true shows that the switches below are enough to raise the flags, so that
    // their being false in the other run is due to the gate.
    for (const bool cc : {false, true}) {
        SetupCase c(CaseSpec{}, [](Dimensions& d) { d.NSUSPENDED_SOLIDS = 1; });
        auto& s = c.s();
        s.run.CONSTITUENT_COMPUTATION_ON = cc;
        // Slot 1 is dissolved solids, without which "   FRESH" would not give fresh water.
        s.param.CONSTITUENT_SWITCH(1) = ON;
        s.param.CONSTITUENT_SWITCH(s.dims.SUSPENDED_SOLIDS_FIRST_INDEX) = ON;
        s.param.CONSTITUENT_SWITCH(s.dims.DO_INDEX) = ON;
        s.wbset.WATER_TYPE(1) = Keyword("   FRESH");
        s.wbset.SEDIMENT_SWITCH(1) = ON;
        s.wbset.MASS_BALANCE_SWITCH(1) = ON;
        s.out.SEDIMENT_OUTPUT_SWITCH(1) = ON;
        // The format keyword alone turns on both FLUX_ACCUMULATE_ON and FLUX_OUTPUT_ON.
        s.out.FLUX_FILE_FORMAT(1) = Keyword("   ASCII");
        s.out.CONSTITUENT_GRAPH_SWITCH(1) = ON;
        s.out.CONSTITUENT_GRAPH_SWITCH(3) = ON;  // its constituent is not computed
        s.out.DERIVED_OUTPUT_SWITCH(20, 1) = ON;
        RESET_STATE_AND_SET_FLAGS(s);
        EXPECT_EQ(bool(s.wb.FRESH_WATER(1)), cc);
        EXPECT_FALSE(s.wb.SALT_WATER(1));
        EXPECT_EQ(bool(s.wb.SEDIMENT_ON(1)), cc);
        EXPECT_EQ(bool(s.wb.MASS_BALANCE_ON(1)), cc);
        EXPECT_EQ(bool(s.out.SEDIMENT_OUTPUT(1)), cc);
        EXPECT_EQ(bool(s.out.FLUX_ACCUMULATE_ON(1)), cc);
        EXPECT_EQ(bool(s.out.FLUX_OUTPUT_ON(1)), cc);
        EXPECT_EQ(bool(s.out.CONSTITUENT_GRAPH_ON(1)), cc);
        EXPECT_FALSE(s.out.CONSTITUENT_GRAPH_ON(3));
        // This flag and the run-wide ones below have no switch of their own here; they follow from
        // the settings above.
        EXPECT_EQ(bool(s.wb.CARBONATE_EQUILIBRIUM_ON(1)), cc);
        EXPECT_EQ(bool(s.out.DERIVED_OUTPUT(20, 1)), cc);
        EXPECT_EQ(bool(s.run.SUSPENDED_SOLIDS_ON), cc);
        EXPECT_EQ(bool(s.run.KINETIC_RATES_ON), cc);
        EXPECT_EQ(bool(s.run.DISSOLVED_OXYGEN_ON), cc);
        EXPECT_EQ(bool(s.run.DERIVED_CONSTITUENTS_ON), cc);
        EXPECT_EQ(bool(s.run.KINETICS_THIS_STEP), cc);
    }
}

TEST(SwitchFlags, FreshWaterNeedsTheDissolvedSolidsSlot) {
    SetupCase c(CaseSpec{});
    auto& s = c.s();
    s.run.CONSTITUENT_COMPUTATION_ON = true;
    // Slot 1 is left off, so "   FRESH" has no effect, and the waterbody does not fall back to
    // salt water either. The lower-case flux format matches nothing.
    s.wbset.WATER_TYPE(1) = Keyword("   FRESH");
    s.out.FLUX_FILE_FORMAT(1) = Keyword("   ascii");
    RESET_STATE_AND_SET_FLAGS(s);
    EXPECT_FALSE(s.wb.FRESH_WATER(1));
    EXPECT_FALSE(s.wb.SALT_WATER(1));
    EXPECT_FALSE(s.out.FLUX_ACCUMULATE_ON(1));
}

TEST(SwitchFlags, LeapYearByDivisibilityByFourAndExtinctionFromFile) {
    SetupCase c(CaseSpec{});
    auto& s = c.s();
    // 1900 divides by 4, so the flag is true; the Gregorian exception for centuries is not
    // applied.
    s.run.CALENDAR_YEAR = 1900;
    // With the extinction file switched on, the two coefficients given below are cleared to 0.
    s.wbset.EXTINCTION_FILE_SWITCH(1) = ON;
    s.wbset.ORGANIC_EXTINCTION(1) = 0.2;
    s.wbset.INORGANIC_EXTINCTION(1) = 0.1;
    RESET_STATE_AND_SET_FLAGS(s);
    EXPECT_TRUE(s.run.LEAP_YEAR_FLAG);
    EXPECT_DOUBLE_EQ(s.wbset.ORGANIC_EXTINCTION(1), 0.0);
    EXPECT_DOUBLE_EQ(s.wbset.INORGANIC_EXTINCTION(1), 0.0);
}

TEST(StateReset, ARestartKeepsTheRestoredStateSedimentIncluded) {
    for (const bool restart : {false, true}) {
        SetupCase c(CaseSpec{});
        auto& s = c.s();
        // Everything set from here to SEDIMENT is state that a restart brings back: a cold start
        // must wipe it, a restart must leave it alone.
        s.run.RESTART_INPUT_ON = restart;
        s.wb.KTWB(1) = 5;
        s.seg.Z(3) = -0.4;
        s.seg.ICE_COVERED(3) = true;
        s.cell.TEMPERATURE(4, 3) = 12.0;
        s.branch.VOLUME_INFLOW(1) = 3.0e6;
        s.cell.SEDIMENT(4, 3) = 7.0;
        // Not part of what a restart keeps: the 6 is cleared to 0 on both kinds of start.
        s.seg.BOTTOM_LAYER(3) = 6;
        s.param.CONSTITUENT_NAME(1) = Text<8>("TDS");
        RESET_STATE_AND_SET_FLAGS(s);
        // A cold start puts the layer index at 2, the first layer with a width in this case, and
        // not at 0 like the values below.
        EXPECT_EQ(s.wb.KTWB(1), restart ? 5 : 2);
        EXPECT_DOUBLE_EQ(s.seg.Z(3), restart ? -0.4 : 0.0);
        EXPECT_EQ(bool(s.seg.ICE_COVERED(3)), restart);
        EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE(4, 3), restart ? 12.0 : 0.0);
        EXPECT_DOUBLE_EQ(s.branch.VOLUME_INFLOW(1), restart ? 3.0e6 : 0.0);
        EXPECT_DOUBLE_EQ(s.cell.SEDIMENT(4, 3), restart ? 7.0 : 0.0);
        EXPECT_EQ(s.seg.BOTTOM_LAYER(3), 0);
        // From here on the result is the same for both kinds of start; the name, for one, is moved
        // to the right end of its eight characters.
        EXPECT_EQ(s.param.CONSTITUENT_NAME(1).str(), "     TDS");
        EXPECT_DOUBLE_EQ(s.seg.WIND_STRESS_FACTOR(3), 1.0);
        EXPECT_DOUBLE_EQ(s.run.LAYER_HEIGHT_MIN, 1.0e10);
        EXPECT_FALSE(s.run.RUN_FINISHED);
        EXPECT_TRUE(s.run.GRAPH_WINDOWS_PENDING);
    }
}

}  // namespace
}  // namespace hs::setup_testing

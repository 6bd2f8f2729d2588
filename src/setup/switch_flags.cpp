/*
 * Puts the model state into its starting condition and turns the control file's keyword texts into
 * logical flags. Everything passes through the one ModelState: the reset fills its arrays and
 * scalars, and the flag routines then read keyword arrays and counts from it and write flags back
 * beside them. Whether the run is a restart decides how much the reset clears, and whether
 * constituents are computed gates the water-quality flags. The routines build on each other's
 * results, so they have to run in the order that the last function fixes.
 */
#include "setup/switch_flags.hpp"

#include <stdexcept>
#include <string>

#include "setup/boundary_classes.hpp"
#include "setup/setup_common.hpp"

namespace hs {

namespace {

using setup::is_off;
using setup::is_on;

// Fills with a value-initialised element, which is 0 for the arithmetic types, so one helper
// serves real and integer arrays alike.
template <class A>
void zero(A& a) {
    a.fill(typename A::value_type{});
}

// The text with its trailing blanks moved to the front.
template <int N>
Text<N> right_adjusted(const Text<N>& t) {
    // n ends as the length without trailing blanks; leading blanks are kept as part of the text.
    // For N = 8 and "ON" followed by six blanks, n stops at 2, and the two letters land in
    // positions 6 and 7. A wholly blank text gives n = 0 and nothing is copied.
    int n = N;
    while (n > 0 && t.c[n - 1] == ' ') --n;
    // The result relies on a default Text being blank, because the loop below writes only the last
    // n characters.
    Text<N> out;
    for (int i = 0; i < n; ++i) out.c[N - n + i] = t.c[i];
    return out;
}

// Every element of a flag array from its keyword array, element by element.
template <class Flags, class Keywords, class Test>
void flags_from(Flags& flags, const Keywords& keywords, Test test) {
    // Only the total sizes are compared, so two arrays with equal sizes but different shapes would
    // pass. The check must come before the loop, which walks both arrays by raw pointer and would
    // otherwise run past the end of the shorter keyword array.
    if (flags.size() != keywords.size())
        throw std::logic_error(std::string("flag array ") + flags.name() + " does not match " + keywords.name());
    // Elements are paired by their position in storage, which is right only while a flag array and
    // its keyword array list their indices in the same order.
    const Keyword* k = keywords.data();
    Logical* f = flags.data();
    for (std::size_t n = 0; n < flags.size(); ++n) f[n] = test(k[n]);
}

bool on(const Keyword& k) { return is_on(k); }

}  // namespace

// Needs allocated arrays with their views bound, RESTART_INPUT_ON already decided, and the
// constituent names and slot count in place, since the names are rewritten here rather than read.
void RESET_MODEL_STATE(ModelState& s) {
    auto& r = s.run;
    auto& c = s.cell;
    auto& q = s.conc;
    auto& b = s.branch;
    auto& g = s.seg;
    auto& w = s.wb;
    auto& st = s.struc;
    auto& rel = s.rel;
    auto& o = s.out;

    // On every start.
    zero(g.BOTTOM_LAYER);
    zero(o.SNAPSHOT_DEEPEST_LAYER);
    zero(o.NSELECTED_DERIVED_CONSTITUENTS);
    zero(w.WATERBODY_DEEPEST_LAYER);
    zero(o.FLUX_OUTPUT_COUNT);
    zero(b.NINFLOW_CONSTITUENTS);
    zero(b.NDISTRIBUTED_TRIBUTARY_CONSTITUENTS);
    zero(b.NPRECIPITATION_CONSTITUENTS);
    zero(b.KQIN_BOTTOM);
    zero(b.KQIN_TOP);
    zero(rel.NTRIBUTARY_CONSTITUENTS);
    s.param.NACTIVE_CONSTITUENTS = 0;

    r.LAYER_HEIGHT_MAX = 0.0;
    r.SEGMENT_LENGTH_MAX = 0.0;
    r.DLT_TO_NEXT_INPUT = 0.0;
    r.ICE_CHANGE_SURFACE = 0.0;
    r.ICE_CHANGE_CONDUCTION = 0.0;
    r.MASS_BALANCE_PERCENT_ERROR = 0.0;
    r.HORIZONTAL_VISCOUS_RATE = 0.0;
    r.VERTICAL_VISCOUS_RATE = 0.0;
    r.INTERNAL_WAVE_SPEED = 0.0;

    zero(st.PIPE_NODE_VELOCITY);
    zero(st.PIPE_NODE_VELOCITY_SAVED);
    zero(st.PIPE_NODE_VELOCITY_PREVIOUS);
    zero(st.PIPE_NODE_VELOCITY_PREVIOUS_SAVED);
    zero(st.PIPE_SOLUTION);
    zero(st.PIPE_SOLUTION_SAVED);
    zero(st.PIPE_SOLUTION_PREVIOUS);
    zero(st.PIPE_SOLUTION_PREVIOUS_SAVED);
    zero(st.PIPE_SUBSTEP_PREVIOUS);
    zero(st.PIPE_SUBSTEP_PREVIOUS_SAVED);
    zero(st.PIPE_DISCHARGE_PREVIOUS);
    zero(st.PIPE_DISCHARGE_PREVIOUS_SAVED);

    zero(g.CSHE);
    zero(g.EV);
    zero(g.ET);
    zero(g.SURFACE_EQUATION_LOWER);
    zero(g.SURFACE_EQUATION_MOMENTUM_SUM);
    zero(g.SURFACE_EQUATION_FLOW_SUM);
    zero(g.SURFACE_EQUATION_DIAGONAL);
    zero(g.SURFACE_EQUATION_UPPER);
    zero(g.SURFACE_EQUATION_AREA_SUM);
    zero(g.WIND_FETCH);
    zero(b.TIN);
    zero(b.QDTR);
    zero(b.TDTR);
    zero(b.CIN);
    zero(w.SRON);
    zero(rel.TTR);
    zero(rel.CTR);

    zero(c.LAYER_TOP_ELEVATION);
    zero(c.VERTICAL_DIFFUSIVITY);
    zero(c.LONGITUDINAL_DISPERSION);
    zero(c.VERTICAL_DIFFUSIVITY_LIMITED);
    zero(c.TEMPERATURE_SOURCE_SINK);
    zero(c.SOURCE_SINK_FLOW);
    zero(c.LATERAL_INFLOW_MAGNITUDE);
    zero(c.BRANCH_INFLOW_MOMENTUM);
    zero(q.DERIVED_INORGANIC_SUSPENDED_SOLIDS);
    zero(c.VERTICAL_SHEAR_SQUARED);
    zero(c.SHEAR_STRESS_TOP);
    zero(c.SHEAR_STRESS_BOTTOM);
    zero(c.HORIZONTAL_MOMENTUM_ADVECTION);
    zero(c.HORIZONTAL_MOMENTUM_DIFFUSION);
    zero(c.PRESSURE_GRADIENT_OLD);
    zero(c.VERTICAL_MOMENTUM_ADVECTION);
    zero(c.PRESSURE_GRADIENT_NEW);
    zero(b.UPSTREAM_HEAD_LAYER_FLOW);
    zero(b.DOWNSTREAM_HEAD_LAYER_FLOW);
    zero(b.BRANCH_LAYER_PLAN_AREA);
    zero(b.FETCH_FROM_DOWNSTREAM_END);
    zero(b.FETCH_FROM_UPSTREAM_END);

    // On a fresh start only: a restart file restores these.
    if (!r.RESTART_INPUT_ON) {
        // KTWB is the surface layer that for_each_branch hands out as KT. A fresh start puts it at
        // layer 2 in every waterbody; on a restart this fill is skipped and the value is left
        // alone.
        w.KTWB.fill(2);
        zero(g.Z);
        zero(g.ICE_COVERED);
        r.FLUX_INTERVAL_SECONDS = 0.0;

        // The energy and volume sums run on through a simulation. A restart leaves them untouched
        // here, so the balances can continue from the restored values instead of from zero.
        zero(b.ENERGY_EVAPORATION);
        zero(b.ENERGY_PRECIPITATION);
        zero(b.ENERGY_TRIBUTARY);
        zero(b.ENERGY_DISTRIBUTED_TRIBUTARY);
        zero(b.ENERGY_WITHDRAWAL);
        zero(b.ENERGY_UPSTREAM_HEAD);
        zero(b.ENERGY_DOWNSTREAM_HEAD);
        zero(b.ENERGY_INFLOW);
        zero(b.ENERGY_OUTFLOW);
        zero(b.ENERGY_SURFACE);
        zero(b.ENERGY_SEDIMENT);
        zero(b.ENERGY_ICE);
        zero(b.ESBR);
        zero(b.ETBR);
        zero(b.ENERGY_INITIAL);
        zero(b.VOLEV);
        zero(b.VOLUME_PRECIPITATION);
        zero(b.VOLUME_DISTRIBUTED_TRIBUTARY);
        zero(b.VOLUME_WITHDRAWAL);
        zero(b.VOLUME_UPSTREAM_HEAD);
        zero(b.VOLUME_DOWNSTREAM_HEAD);
        zero(b.VOLUME_INFLOW);
        zero(b.VOLUME_OUTFLOW);
        zero(b.VOLUME_TRIBUTARY);
        zero(b.QIN);
        zero(b.QIN_FILE_VALUE);
        zero(b.TIN_FILE_VALUE);
        zero(b.CIN_FILE_VALUE);
        zero(b.CMBRT);
        zero(w.VOLTR);
        zero(w.VOLSR);

        zero(b.UPSTREAM_HEAD_LAYER_VOLUME);
        zero(b.DOWNSTREAM_HEAD_LAYER_VOLUME);
        zero(b.UPSTREAM_HEAD_TEMPERATURE_FLUX);
        zero(b.DOWNSTREAM_HEAD_TEMPERATURE_FLUX);
        zero(b.UPSTREAM_HEAD_CONSTITUENT_FLUX);
        zero(b.DOWNSTREAM_HEAD_CONSTITUENT_FLUX);

        zero(g.Q);
        zero(g.SURFACE_LAYER_CENTRE_DISTANCE_OLD);
        zero(g.SURFACE_LAYER_THICKNESS_RIGHT_FACE_OLD);

        zero(c.T2);
        zero(c.WIND_SHEAR_DECAY);
        zero(c.VERTICAL_EDDY_VISCOSITY_OLD);
        zero(c.TIMESTEP_LIMIT_COUNT);
        zero(c.U);
        zero(c.VERTICAL_VELOCITY);
        zero(c.TEMPERATURE);
        zero(c.WATER_DENSITY);
        zero(c.VERTICAL_EDDY_VISCOSITY);
        zero(q.CONCENTRATION_NEW);
        zero(q.CONCENTRATION);
        zero(q.CONCENTRATION_OLD);
        zero(q.CONSTITUENT_BOUNDARY_SOURCE_SINK);
        zero(q.CONSTITUENT_KINETIC_SOURCE_SINK);
        zero(q.DERIVED_CONCENTRATION);
        zero(q.KINETIC_FLUX_RATE);
        zero(q.KINETIC_FLUX_SUM);
        zero(q.EPIPHYTON_RATES);
        zero(q.EPIPHYTON_CONCENTRATION);
        zero(q.EPIPHYTON_AREAL_DENSITY);
        zero(c.SEDIMENT);
        zero(o.PROFILE_RECORD_COUNT);
        o.ALGAL_LIMIT_TEXT.fill(Text<10>());
        o.EPIPHYTON_LIMIT_TEXT.fill(Text<10>());
    }

    // Seeds and texts, on every start.
    g.WIND_STRESS_FACTOR.fill(1.0);
    // Gives the limiting-cell indices a valid one-based value before a limiting cell has been
    // found.
    r.KLOC = r.ILOC = r.KLIM = r.ILIM = 1;
    // A search for a minimum needs a start value above every real height or length, just as the
    // two maxima start from 0.0. Starting the minima at 0.0 would leave them there, since no
    // positive size is smaller.
    r.LAYER_HEIGHT_MIN = 1.0e10;
    r.SEGMENT_LENGTH_MIN = 1.0e10;
    o.GRID_PRINT_TEXT.fill(Text<10>());
    o.TABLE_TEXT.fill(Text<9>());
    // The names are shifted in place. A second reset does no harm, because a name that already
    // ends in a nonblank character is copied unchanged.
    for (Integer jc = 1; jc <= s.dims.NCONSTITUENTS; ++jc)
        s.param.CONSTITUENT_NAME(jc) = right_adjusted(s.param.CONSTITUENT_NAME(jc));
    for (Integer jd = 1; jd <= Dimensions::NDERIVED_CONSTITUENTS; ++jd)
        s.param.DERIVED_CONSTITUENT_NAME(jd) = right_adjusted(s.param.DERIVED_CONSTITUENT_NAME(jd));
    // RUN_TITLE is a std::array and counts from 0, so index 10 is the eleventh line. The ten title
    // lines from the file are kept.
    s.dims.RUN_TITLE[10] = Text<72>();
}

// Works in two passes: fixed starting values first, then the flags that depend on keywords or
// counts. It reads the constituent slot indices, so LAYOUT_CONSTITUENT_SLOTS must have run.
void SET_SWITCH_FLAGS(ModelState& s) {
    auto& r = s.run;
    const auto& d = s.dims;
    auto& w = s.wb;
    const auto& ws = s.wbset;
    auto& b = s.branch;
    auto& o = s.out;
    auto& rel = s.rel;
    auto& st = s.struc;
    const bool cc = r.CONSTITUENT_COMPUTATION_ON;

    // Run-wide logicals.
    r.FLUX_TITLE_PENDING = true;
    r.VOLUME_WARNING_ALLOWED = true;
    r.GRAPH_WINDOWS_PENDING = true;
    r.GRAPH_UPDATE_DUE = true;
    r.RUN_FINISHED = false;
    r.ICE_SEASON = false;
    r.KINETIC_RATES_ON = false;
    r.LAYER2_WARNING_WRITTEN = false;
    r.WARNING_WRITTEN = false;
    // The flux flags, like the constituent, derived and algal-limit output flags below, get their
    // final values in SET_CONSTITUENT_FLAGS. That routine returns early when constituents are off,
    // so the false set here is what then remains.
    o.FLUX_OUTPUT_ON.fill(false);
    o.FLUX_ACCUMULATE_ON.fill(false);
    w.EXTERNAL_HEAD_IN_WATERBODY.fill(false);
    // The one flag array in this group that starts true: a waterbody counts as horizontal until
    // something clears its flag.
    w.HORIZONTAL_WATERBODY.fill(true);
    o.CONSTITUENT_OUTPUT.fill(false);
    o.DERIVED_OUTPUT.fill(false);
    o.HYDRODYNAMIC_OUTPUT.fill(false);
    o.ALGAL_LIMIT_OUTPUT.fill(false);
    s.cell.INTERNAL_WEIR_CELL.fill(false);
    s.seg.SINGLE_LAYER_SEGMENT.fill(false);
    b.REVERSED_STRUCTURE_FLOW.fill(false);
    b.INFLOW_TEMPERATURE_FROM_COLUMN.fill(false);
    b.INFLOW_FROM_STRUCTURE_OUTFLOW.fill(false);
    st.SPILLWAY_GAS_RELEASE.fill(false);
    st.GATE_GAS_RELEASE.fill(false);
    b.UPSTREAM_FLOW_FROM_BRANCH.fill(false);
    b.UPSTREAM_FLOW_FROM_BRANCH_INPUT.fill(false);
    b.UPSTREAM_LINKED_HEADS.fill(false);
    r.INTERNAL_WEIRS_PRESENT = d.NINTERNAL_WEIRS > 0;
    r.GATES_PRESENT = d.NGATES > 0;
    r.PIPES_PRESENT = d.NPIPES > 0;
    r.PUMPS_PRESENT = d.NPUMPS > 0;
    r.SPILLWAYS_PRESENT = d.NSPILLWAYS > 0;
    // Counts only the tributaries of the control file. LOCATE_STRUCTURES also turns this flag and
    // the next one on for lateral structures, and repeating these assignments after it would set
    // both back to what the counts say.
    r.TRIBUTARIES_PRESENT = d.NTRIBUTARIES > 0;
    r.WITHDRAWALS_PRESENT = d.NWITHDRAWALS > 0;

    // Keyword flags.
    flags_from(w.INFLOW_DENSITY_PLACEMENT, ws.INFLOW_DENSITY_PLACEMENT_SWITCH, on);
    flags_from(w.EVAPORATION_ON, ws.EVAPORATION_SWITCH, on);
    flags_from(w.ENERGY_BALANCE_ON, ws.ENERGY_BALANCE_SWITCH, on);
    flags_from(w.FREE_CONVECTION_EVAPORATION, ws.FREE_CONVECTION_EVAPORATION_SWITCH, on);
    flags_from(w.PRECIPITATION_ON, ws.PRECIPITATION_SWITCH, on);
    r.RESTART_OUTPUT_ON = is_on(r.RESTART_OUTPUT_SWITCH);
    flags_from(rel.TRIBUTARY_INTERPOLATION_ON, rel.TRIBUTARY_INTERPOLATION_SWITCH, on);
    flags_from(b.DISTRIBUTED_TRIBUTARY_INTERPOLATION_ON, b.DISTRIBUTED_TRIBUTARY_INTERPOLATION_SWITCH, on);
    flags_from(b.HEAD_INTERPOLATION_ON, b.HEAD_INTERPOLATION_SWITCH, on);
    flags_from(b.INFLOW_INTERPOLATION_ON, b.INFLOW_INTERPOLATION_SWITCH, on);
    flags_from(rel.STRUCTURE_INTERPOLATION_ON, rel.STRUCTURE_INTERPOLATION_SWITCH, on);
    flags_from(rel.WITHDRAWAL_INTERPOLATION_ON, rel.WITHDRAWAL_INTERPOLATION_SWITCH, on);
    flags_from(w.METEOROLOGY_INTERPOLATION_ON, ws.METEOROLOGY_INTERPOLATION_SWITCH, on);
    r.WITHDRAWAL_OUTPUT_ON = is_on(r.WITHDRAWAL_OUTPUT_SWITCH);
    flags_from(w.TIMESTEP_WAVE_LIMIT_ON, ws.TIMESTEP_WAVE_LIMIT_SWITCH, on);
    flags_from(w.TIMESTEP_VISCOSITY_LIMIT_ON, ws.TIMESTEP_VISCOSITY_LIMIT_SWITCH, on);
    flags_from(o.HYDRODYNAMIC_GRAPH_ON, o.HYDRODYNAMIC_GRAPH_SWITCH, on);
    flags_from(o.HYDRODYNAMIC_OUTPUT, o.HYDRODYNAMIC_OUTPUT_SWITCH, on);
    // The count of time-step limits has no switch of its own: the first hydrodynamic field's
    // output switch decides it for each waterbody.
    for (Integer jw = 1; jw <= d.NWATERBODIES; ++jw)
        o.TIMESTEP_LIMIT_COUNT_ON(jw) = is_on(o.HYDRODYNAMIC_OUTPUT_SWITCH(1, jw));
    flags_from(w.FETCH_CORRECTION_ON, ws.FETCH_CORRECTION_SWITCH, on);
    flags_from(o.SCREEN_ON, o.SCREEN_SWITCH, on);
    flags_from(o.SNAPSHOT_ON, o.SNAPSHOT_SWITCH, on);
    flags_from(o.CONTOUR_ON, o.CONTOUR_SWITCH, on);
    flags_from(o.VECTOR_PLOT_ON, o.VECTOR_PLOT_SWITCH, on);
    flags_from(o.PROFILE_ON, o.PROFILE_SWITCH, on);
    flags_from(o.TABLE_ON, o.TABLE_SWITCH, on);
    r.TIME_SERIES_ON = is_on(r.TIME_SERIES_SWITCH);
    flags_from(w.SHORT_WAVE_FROM_FILE, ws.SHORT_WAVE_FROM_FILE_SWITCH, on);
    flags_from(w.ICE_COVER_ON, ws.ICE_COVER_SWITCH, on);
    flags_from(b.DISTRIBUTED_TRIBUTARY_ON, b.DISTRIBUTED_TRIBUTARY_SWITCH, on);
    flags_from(w.EXTINCTION_INTERPOLATION_ON, ws.EXTINCTION_INTERPOLATION_SWITCH, on);
    flags_from(w.EXTINCTION_FROM_FILE, ws.EXTINCTION_FILE_SWITCH, on);
    flags_from(w.VOLUME_BALANCE_ON, ws.VOLUME_BALANCE_SWITCH, on);
    // These four flags have the opposite sense, true meaning that the forcing is removed. A blank
    // or misspelt field therefore leaves the forcing acting, whereas under the `on` test it leaves
    // an option out.
    flags_from(w.INFLOW_OFF, ws.INFLOW_SWITCH, is_off);
    flags_from(w.OUTFLOW_OFF, ws.OUTFLOW_SWITCH, is_off);
    flags_from(w.HEAT_EXCHANGE_OFF, ws.HEAT_EXCHANGE_SWITCH, is_off);
    flags_from(w.WIND_OFF, ws.WIND_SWITCH, is_off);
    // The literals carry the leading blanks that fill the eight-character field, six before II and
    // five before III. A printer type that matches none of the three leaves all three flags false.
    r.PRINTER_TYPE_II = r.PRINTER_TYPE == "      II";
    r.PRINTER_TYPE_III = r.PRINTER_TYPE == "     III";
    r.PRINTER_TYPE_IV = r.PRINTER_TYPE == "      IV";
    flags_from(rel.TRIBUTARY_PLACED_BY_ELEVATION, rel.TRIBUTARY_PLACEMENT,
               [](const Keyword& k) { return k == " SPECIFY"; });
    flags_from(rel.TRIBUTARY_PLACED_BY_DENSITY, rel.TRIBUTARY_PLACEMENT,
               [](const Keyword& k) { return k == " DENSITY"; });
    flags_from(w.IMPLICIT_VISCOSITY, ws.IMPLICIT_VISCOSITY_SWITCH,
               [](const Keyword& k) { return k == "     IMP"; });
    // One keyword feeds two flags, so at most one of them is true. "  UPWIND" gives true and
    // false, "ULTIMATE" gives false and true, and other texts give false for both, which callers
    // must treat as a third scheme.
    flags_from(w.UPWIND_TRANSPORT, ws.TRANSPORT_SCHEME, [](const Keyword& k) { return k == "  UPWIND"; });
    flags_from(w.ULTIMATE_TRANSPORT, ws.TRANSPORT_SCHEME, [](const Keyword& k) { return k == "ULTIMATE"; });
    flags_from(w.TERM_BY_TERM_HEAT_EXCHANGE, ws.HEAT_EXCHANGE_METHOD,
               [](const Keyword& k) { return k == "    TERM"; });
    flags_from(w.MANNING_FRICTION, ws.FRICTION_TYPE, [](const Keyword& k) { return k == "    MANN"; });
    flags_from(w.DETAILED_ICE_BALANCE, ws.ICE_BALANCE_METHOD, [](const Keyword& k) { return k == "  DETAIL"; });
    // The test is negated, so a blank or unknown position counts as lateral; only the exact text "
    // DOWN" makes a structure in-line.
    const auto lateral = [](const Keyword& k) { return !(k == "    DOWN"); };
    flags_from(st.SPILLWAY_LATERAL, st.SPILLWAY_POSITION, lateral);
    flags_from(st.PUMP_LATERAL, st.PUMP_POSITION, lateral);
    flags_from(st.GATE_LATERAL, st.GATE_POSITION, lateral);
    flags_from(st.PIPE_LATERAL, st.PIPE_POSITION, lateral);

    // Constituent-related flags: false whenever constituents are not computed.
    const auto cc_on = [cc](const Keyword& k) { return cc && is_on(k); };
    r.KINETICS_THIS_STEP = cc;
    flags_from(w.EPIPHYTON_ON, ws.EPIPHYTON_SWITCH, cc_on);
    flags_from(o.EPIPHYTON_OUTPUT, o.EPIPHYTON_OUTPUT_SWITCH, cc_on);
    flags_from(w.MASS_BALANCE_ON, ws.MASS_BALANCE_SWITCH, cc_on);
    flags_from(w.SEDIMENT_ON, ws.SEDIMENT_SWITCH, cc_on);
    flags_from(o.DERIVED_GRAPH_ON, o.DERIVED_GRAPH_SWITCH, cc_on);
    // A constituent is graphed only if it is itself active, so a graph switch left on for an
    // inactive constituent has no effect.
    for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc)
        o.CONSTITUENT_GRAPH_ON(jc) = cc && is_on(o.CONSTITUENT_GRAPH_SWITCH(jc)) && is_on(s.param.CONSTITUENT_SWITCH(jc));
    // DO_INDEX moves with the group sizes. With one generic constituent, one suspended solid, one
    // CBOD group and one alga, the solids take slot 3, CBOD slot 14 and the alga slot 15, which
    // puts DO_INDEX at 16.
    const bool do_on = cc && is_on(s.param.CONSTITUENT_SWITCH(d.DO_INDEX));
    // Leaves cc out because both uses below test it themselves.
    const bool slot1_on = is_on(s.param.CONSTITUENT_SWITCH(1));
    r.DISSOLVED_OXYGEN_ON = do_on;
    r.SUSPENDED_SOLIDS_ON = false;
    // With no suspended solids the last index is one below the first, for example 3 and 2 with one
    // generic constituent, so the loop does not run and the flag stays false.
    for (Integer jc = d.SUSPENDED_SOLIDS_FIRST_INDEX; jc <= d.SUSPENDED_SOLIDS_LAST_INDEX; ++jc)
        if (cc && is_on(s.param.CONSTITUENT_SWITCH(jc))) r.SUSPENDED_SOLIDS_ON = true;
    r.DERIVED_CONSTITUENTS_ON = false;
    // Runs over the switches of all waterbodies together: a single one that is on, anywhere,
    // enables the derived constituents for the run.
    for (const Keyword& k : o.DERIVED_OUTPUT_SWITCH)
        if (cc && is_on(k)) r.DERIVED_CONSTITUENTS_ON = true;
    for (Integer jw = 1; jw <= d.NWATERBODIES; ++jw) {
        // Tied to derived constituent 20 by its number, so a change in the order of the derived
        // constituents has to carry this index along.
        w.CARBONATE_EQUILIBRIUM_ON(jw) = cc && is_on(o.DERIVED_OUTPUT_SWITCH(20, jw));
        o.FLUX_FILE_ASCII(jw) = cc && o.FLUX_FILE_FORMAT(jw) == "   ASCII";
        o.FLUX_FILE_BINARY(jw) = cc && o.FLUX_FILE_FORMAT(jw) == "  BINARY";
        // Both water-type flags need slot 1 active. Without it, or with another type text, a
        // waterbody is marked neither fresh nor salt.
        w.FRESH_WATER(jw) = cc && ws.WATER_TYPE(jw) == "   FRESH" && slot1_on;
        w.SALT_WATER(jw) = cc && ws.WATER_TYPE(jw) == "    SALT" && slot1_on;
        o.SEDIMENT_OUTPUT(jw) = cc && is_on(o.SEDIMENT_OUTPUT_SWITCH(jw)) && do_on;
    }

    // Calendar and ice.
    r.LEAP_YEAR_FLAG = r.CALENDAR_YEAR % 4 == 0;
    // Reads ICE_COVER_ON, so it has to stay below the call that fills that array.
    r.ICE_COVER_ANY = false;
    for (Integer jw = 1; jw <= d.NWATERBODIES; ++jw)
        if (w.ICE_COVER_ON(jw)) r.ICE_COVER_ANY = true;
}

void SET_CONSTITUENT_FLAGS(ModelState& s) {
    auto& r = s.run;
    const auto& d = s.dims;
    auto& w = s.wb;
    auto& ws = s.wbset;
    auto& o = s.out;

    // The extinction file gives the whole extinction of the water.
    for (Integer jw = 1; jw <= d.NWATERBODIES; ++jw)
        if (w.EXTINCTION_FROM_FILE(jw)) {
            ws.ORGANIC_EXTINCTION(jw) = 0.0;
            ws.INORGANIC_EXTINCTION(jw) = 0.0;
        }

    // The extinction step stands above this return because it applies whether or not constituents
    // are computed.
    if (!r.CONSTITUENT_COMPUTATION_ON) return;
    for (Integer jw = 1; jw <= d.NWATERBODIES; ++jw) {
        // Fluxes are accumulated only where a file will receive them. A format text that is
        // neither ASCII nor BINARY left both file flags false, and so turns off accumulation and
        // output alike.
        o.FLUX_ACCUMULATE_ON(jw) = o.FLUX_FILE_ASCII(jw) || o.FLUX_FILE_BINARY(jw);
        o.FLUX_OUTPUT_ON(jw) = o.FLUX_ACCUMULATE_ON(jw);
        for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc)
            o.CONSTITUENT_OUTPUT(jc, jw) = is_on(o.CONSTITUENT_OUTPUT_SWITCH(jc, jw));
        for (Integer jd = 1; jd <= Dimensions::NDERIVED_CONSTITUENTS; ++jd)
            o.DERIVED_OUTPUT(jd, jw) = is_on(o.DERIVED_OUTPUT_SWITCH(jd, jw));
    }
    r.SUSPENDED_SOLIDS_ON = false;
    for (Integer jc = d.SUSPENDED_SOLIDS_FIRST_INDEX; jc <= d.SUSPENDED_SOLIDS_LAST_INDEX; ++jc)
        if (is_on(s.param.CONSTITUENT_SWITCH(jc))) r.SUSPENDED_SOLIDS_ON = true;
    r.KINETIC_RATES_ON = false;
    // Starts after slot 1 and the generic constituents, so a run with only those active leaves the
    // kinetic rates off. With one generic constituent the search begins at slot 3.
    for (Integer jc = d.SUSPENDED_SOLIDS_FIRST_INDEX; jc <= d.NCONSTITUENTS; ++jc)
        if (is_on(s.param.CONSTITUENT_SWITCH(jc))) r.KINETIC_RATES_ON = true;
    // Alga ja sits in slot ALGAE_FIRST_INDEX + ja - 1, so with a first index of 15, alga 2 is slot
    // 16. Its limitation output needs both the run-wide switch and that slot to be on.
    for (Integer ja = 1; ja <= d.NALGAE; ++ja)
        o.ALGAL_LIMIT_OUTPUT(ja) =
            is_on(r.LIMITING_FACTOR_SWITCH) && is_on(s.param.CONSTITUENT_SWITCH(d.ALGAE_FIRST_INDEX + ja - 1));
}

// SET_SWITCH_FLAGS clears INTERNAL_WEIR_CELL and ICE_SEASON, so the weir and ice calls must follow
// it or their results would be lost. SET_CONSTITUENT_FLAGS reads the extinction and flux-file
// flags made there.
void RESET_STATE_AND_SET_FLAGS(ModelState& s) {
    RESET_MODEL_STATE(s);
    SET_SWITCH_FLAGS(s);
    SET_INTERNAL_WEIR_CELLS(s);
    SET_ICE_SEASON(s);
    SET_CONSTITUENT_FLAGS(s);
}

}  // namespace hs

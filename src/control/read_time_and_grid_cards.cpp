// Control file: time limits and timestep control, the branch and waterbody
// layout, initial conditions and the per-waterbody and per-branch options.
#include <algorithm>

#include "state/grid_lookup.hpp"
#include "control/read_control_support.hpp"
#include "core/errors.hpp"

namespace hs {

namespace {

// Reads one stretch of the control file, from the time limits to the vertical eddy viscosity, into
// the run, file-list, branch and waterbody parts of the model state. The card functions share one
// CardReader: each names a card, takes its records and refuses a bad value while the reader still
// stands at the record, so that the message can name the line. Later cards lean on earlier ones,
// as the waterbodies are checked against the branch segments already stored. A check that needs a
// whole table runs after its card and uses the lines kept in r.lines, or a plain field name.
std::string range_text(Integer first, Integer last) {
    return std::to_string(first) + " to " + std::to_string(last);
}

// Refuses a coefficient of waterbody w outside [lo, hi] (a NaN too), naming
// the record's line and the field.
void check_range(const CardReader& r, Integer w, Real v, Real lo, Real hi, const char* field, const char* unit) {
    if (bounds::within(v, lo, hi)) return;
    // The unit must be a valid string, empty for a pure number. An empty one adds nothing, not
    // even a blank, while "m" is put after the value and after the upper limit.
    const std::string u = *unit ? std::string(" ") + unit : std::string();
    r.fail(field, "waterbody " + std::to_string(w) + ": the value " + number_text(v) + u + " lies outside " +
                      number_text(lo) + " to " + number_text(hi) + u);
}

// The grid needs a waterbody, and layers for a boundary layer at the top and
// at the bottom with water between them.  The counts come from the grid
// dimension record, which is always line 16 of the file (three title headers,
// ten title lines, two card headers).
void check_grid_dimensions(const CardReader& r) {
    constexpr int grid_line = 16;
    const Dimensions& d = r.dims();
    if (d.NWATERBODIES < 1)
        throw InputError(r.file_name(), grid_line, "GRID DIMENSIONS", "NWATERBODIES",
                         "the grid needs at least one waterbody");
    if (d.NLAYERS < 3)
        throw InputError(r.file_name(), grid_line, "GRID DIMENSIONS", "NLAYERS",
                         "the grid needs at least three layers (a boundary layer at the top and at the "
                         "bottom and one layer of water), not " + std::to_string(d.NLAYERS));
}

// Time limits, timestep control and the three timestep-control lists.
void read_time_cards(CardReader& r) {
    // The order of reading matters inside this function: the entry count comes before the three
    // lists it measures, and DLT_FLOOR before the maximum timesteps that are compared with it.
    ModelState& s = r.state();
    const Dimensions& d = r.dims();

    r.card("TIME LIMITS");
    r.record();
    s.run.START_JDAY = r.real(1, "START_JDAY");
    s.run.END_JDAY = r.real(2, "END_JDAY");
    s.run.CALENDAR_YEAR = r.integer(3, "CALENDAR_YEAR");
    // The clock and the schedules count days and whole days from the start.
    if (!bounds::within(s.run.START_JDAY, -bounds::JDAY_MAX, bounds::JDAY_MAX))
        r.fail("START_JDAY", "the start day " + number_text(s.run.START_JDAY) + " lies beyond day " +
                                 number_text(bounds::JDAY_MAX) + " (either sign)");
    if (!bounds::within(s.run.END_JDAY, -bounds::JDAY_MAX, bounds::JDAY_MAX))
        r.fail("END_JDAY", "the end day " + number_text(s.run.END_JDAY) + " lies beyond day " +
                               number_text(bounds::JDAY_MAX) + " (either sign)");
    // Equal days pass, so a run from day 10 to day 10 is accepted. A NaN would slip through this
    // comparison, which is why it must stay behind the two bounds tests that refuse one.
    if (s.run.END_JDAY < s.run.START_JDAY)
        r.fail("END_JDAY", "the end day " + number_text(s.run.END_JDAY) + " comes before the start day " +
                               number_text(s.run.START_JDAY));

    r.card("TIMESTEP CONTROL");
    r.record();
    s.run.NDLT_DATES = r.count(1, "NDLT_DATES", d.NLIST_ENTRIES_MAX, "NLIST_ENTRIES_MAX");
    // The first timestep is the first maximum timestep: without an entry the
    // run would start with a timestep of 0 s.
    if (s.run.NDLT_DATES < 1)
        r.fail("NDLT_DATES", "the timestep control needs at least one entry (date, maximum timestep, fraction)");
    s.run.DLT_FLOOR = r.real(2, "DLT_FLOOR");
    // DLT is cut to whole seconds and never below the floor; a floor of 0
    // would let a rejected step repeat for ever.
    if (!(s.run.DLT_FLOOR > 0.0)) r.fail("DLT_FLOOR", "the smallest timestep must be above 0 s");
    // The negated test above has already refused a NaN, which this plain comparison would let
    // through. A floor can be above 0 and still too short to change the stored time, hence the
    // second limit.
    if (s.run.DLT_FLOOR < bounds::TIMESTEP_MIN)
        r.fail("DLT_FLOOR", "the smallest timestep " + number_text(s.run.DLT_FLOOR) + " s is below " +
                                number_text(bounds::TIMESTEP_MIN) + " s: the clock could not advance");

    // One count serves all three lists, so entry i of the dates, the maxima and the fractions
    // belong together. In the callbacks i is the entry, counted from 1, and fld the field of the
    // record it is read from.
    const Integer n = s.run.NDLT_DATES;
    auto& f = s.files;
    r.card("TIMESTEP DATES");
    r.list(n, [&](Integer i, int fld) { f.DLT_DATE(i) = r.real(fld, "DLT_DATE"); });
    r.card("MAXIMUM TIMESTEPS");
    // Each entry is stored first and then checked in place. A maximum equal to the floor passes:
    // with a floor of 1 s, an entry of 1 s is accepted and one of 0.5 s is refused.
    r.list(n, [&](Integer i, int fld) {
        f.DLT_MAXIMUM(i) = r.real(fld, "DLT_MAXIMUM");
        if (!(f.DLT_MAXIMUM(i) > 0.0))
            r.fail("DLT_MAXIMUM", "entry " + std::to_string(i) + ": the maximum timestep must be above 0 s");
        // The timestep is never cut below the floor, so a maximum below it
        // leaves no timestep to take.
        if (f.DLT_MAXIMUM(i) < s.run.DLT_FLOOR)
            r.fail("DLT_MAXIMUM", "entry " + std::to_string(i) + ": the maximum timestep " +
                                      number_text(f.DLT_MAXIMUM(i)) + " s is below the smallest timestep " +
                                      number_text(s.run.DLT_FLOOR) + " s (DLT_FLOOR)");
    });
    r.card("TIMESTEP FRACTIONS");
    // The test is written as a negated "inside the range" so that a NaN is refused as well. A
    // fraction of 1 is accepted and one of 0 is not, since it would leave no timestep at all.
    r.list(n, [&](Integer i, int fld) {
        f.DLT_FRACTION(i) = r.real(fld, "DLT_FRACTION");
        if (!(f.DLT_FRACTION(i) > 0.0 && f.DLT_FRACTION(i) <= 1.0))
            r.fail("DLT_FRACTION", "entry " + std::to_string(i) +
                                       ": the fraction of the stable timestep must lie in (0, 1]");
    });

    r.card("TIMESTEP LIMITS");
    r.records(d.NWATERBODIES, [&](Integer w) {
        s.wbset.TIMESTEP_VISCOSITY_LIMIT_SWITCH(w) = r.on_switch(1, "TIMESTEP_VISCOSITY_LIMIT_SWITCH");
        s.wbset.TIMESTEP_WAVE_LIMIT_SWITCH(w) = r.on_switch(2, "TIMESTEP_WAVE_LIMIT_SWITCH");
    });
}

// A head code of a branch end: 0 a flow boundary, -1 an external head, any
// other value names (by its absolute value) a segment of a branch.
void check_head_code(const CardReader& r, Integer code, Integer b, int line, const char* field) {
    // Neither of these two codes names a segment, so there is nothing to look up. This means that
    // a head at segment 1 cannot be written as -1.
    if (code == 0 || code == -1) return;
    const Integer seg = code < 0 ? -code : code;
    // The sign is gone by now, so codes 12 and -12 both ask for segment 12. The line is passed in
    // and fail_at is used because the reader has moved past the branch's record by the time the
    // codes are checked.
    if (r.branch_of_segment(seg) == 0)
        r.fail_at(line, field,
                  "branch " + std::to_string(b) + ": code " + std::to_string(code) +
                      " names segment " + std::to_string(seg) +
                      ", which is not a computational segment of any branch");
}

// Works in two passes. The first stores each branch and checks its segments against the grid and
// the branches before it; the second checks the head codes, which have to wait until all segments
// are known.
void read_branch_card(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& br = s.branch;
    // Sized before the records are read, because the callback writes straight to index b - 1.
    // Taking the maximum with 0 keeps a negative count from turning into a huge unsigned size.
    r.lines.branch.assign(static_cast<std::size_t>(std::max<Integer>(d.NBRANCHES, 0)), 0);

    r.card("BRANCHES");
    r.records(d.NBRANCHES, [&](Integer b) {
        br.BRANCH_UPSTREAM_SEGMENT(b) = r.integer(1, "BRANCH_UPSTREAM_SEGMENT");
        br.BRANCH_DOWNSTREAM_SEGMENT(b) = r.integer(2, "BRANCH_DOWNSTREAM_SEGMENT");
        br.UPSTREAM_HEAD_SEGMENT(b) = r.integer(3, "UPSTREAM_HEAD_SEGMENT");
        br.DOWNSTREAM_HEAD_SEGMENT(b) = r.integer(4, "DOWNSTREAM_HEAD_SEGMENT");
        br.BRANCH_UPSTREAM_FLOW_LINK(b) = r.integer(5, "BRANCH_UPSTREAM_FLOW_LINK");
        br.BRANCH_DOWNSTREAM_FLOW_LINK(b) = r.integer(6, "BRANCH_DOWNSTREAM_FLOW_LINK");
        br.BRANCH_MINIMUM_LAYERS(b) = r.integer(7, "BRANCH_MINIMUM_LAYERS");
        br.BRANCH_SLOPE(b) = r.real(8, "BRANCH_SLOPE", 3);
        r.lines.branch[static_cast<std::size_t>(b - 1)] = r.line();

        const Integer us = br.BRANCH_UPSTREAM_SEGMENT(b);
        const Integer ds = br.BRANCH_DOWNSTREAM_SEGMENT(b);
        // Every branch has a boundary segment before its first and after its
        // last segment, which no other branch may use.
        if (us < 2)
            r.fail("BRANCH_UPSTREAM_SEGMENT",
                   "branch " + std::to_string(b) + " starts at segment " + std::to_string(us) +
                       ", which leaves no room for its upstream boundary segment (the first segment is 2 or more)");
        // With NSEGMENTS at 20 the last segment may be 19 at most, which leaves 20 for the
        // boundary segment.
        if (ds > d.NSEGMENTS - 1)
            r.fail("BRANCH_DOWNSTREAM_SEGMENT",
                   "branch " + std::to_string(b) + " ends at segment " + std::to_string(ds) +
                       ", which leaves no room for its downstream boundary segment (NSEGMENTS is " +
                       std::to_string(d.NSEGMENTS) + ")");
        if (ds < us)
            r.fail("BRANCH_DOWNSTREAM_SEGMENT", "branch " + std::to_string(b) + " ends at segment " +
                                                    std::to_string(ds) + ", before its first segment " +
                                                    std::to_string(us));
        // Comparing with the earlier branches alone tests each pair once, when the later of the
        // two is read. Both ranges are widened by their boundary segments. If branch 1 runs from 2
        // to 10 it occupies 1 to 11, so a branch starting at 12 is refused, as its boundary
        // segment would be 11, while one starting at 13 passes. The branches may lie in any order
        // along the grid.
        for (Integer o = 1; o < b; ++o) {
            const Integer ous = br.BRANCH_UPSTREAM_SEGMENT(o), ods = br.BRANCH_DOWNSTREAM_SEGMENT(o);
            if (us - 1 <= ods + 1 && ous - 1 <= ds + 1)
                r.fail("BRANCH_UPSTREAM_SEGMENT",
                       "the segments of branch " + std::to_string(b) + " with its boundary segments (" +
                           range_text(us - 1, ds + 1) + ") overlap those of branch " + std::to_string(o) +
                           " (" + range_text(ous - 1, ods + 1) + ")");
        }
        if (br.BRANCH_MINIMUM_LAYERS(b) < 0)
            r.fail("BRANCH_MINIMUM_LAYERS", "the smallest number of active layers cannot be negative");
    });

    // A head code may name a segment of a branch that comes later in the card, so testing it
    // inside the loop above would refuse valid links. The stored line lets the message still point
    // to the branch's own record.
    for (Integer b = 1; b <= d.NBRANCHES; ++b) {
        const int line = r.lines.branch[static_cast<std::size_t>(b - 1)];
        check_head_code(r, br.UPSTREAM_HEAD_SEGMENT(b), b, line, "UPSTREAM_HEAD_SEGMENT");
        check_head_code(r, br.DOWNSTREAM_HEAD_SEGMENT(b), b, line, "DOWNSTREAM_HEAD_SEGMENT");
    }
}

// Needs the segments stored by read_branch_card. Each record is checked by itself and against the
// waterbodies before it, and a last pass looks for branches that no record claims. Together with
// the overlap test this leaves each branch in exactly one waterbody, which code that looks up a
// branch's waterbody can build on.
void read_waterbody_card(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& ws = s.wbset;
    const auto& br = s.branch;
    r.lines.waterbody.assign(static_cast<std::size_t>(std::max<Integer>(d.NWATERBODIES, 0)), 0);

    r.card("WATERBODIES");
    r.records(d.NWATERBODIES, [&](Integer w) {
        ws.LATITUDE(w) = r.real(1, "LATITUDE");
        ws.LONGITUDE(w) = r.real(2, "LONGITUDE");
        ws.BOTTOM_ELEVATION(w) = r.real(3, "BOTTOM_ELEVATION");
        ws.WATERBODY_FIRST_BRANCH(w) = r.integer(4, "WATERBODY_FIRST_BRANCH");
        ws.WATERBODY_LAST_BRANCH(w) = r.integer(5, "WATERBODY_LAST_BRANCH");
        ws.BOTTOM_ELEVATION_BRANCH(w) = r.integer(6, "BOTTOM_ELEVATION_BRANCH");
        if (!bounds::within(ws.BOTTOM_ELEVATION(w), -bounds::ELEVATION_MAX, bounds::ELEVATION_MAX))
            r.fail("BOTTOM_ELEVATION", "waterbody " + std::to_string(w) + ": the grid bottom " +
                                           number_text(ws.BOTTOM_ELEVATION(w)) + " m lies beyond " +
                                           number_text(bounds::ELEVATION_MAX) + " m (either sign)");
        r.lines.waterbody[static_cast<std::size_t>(w - 1)] = r.line();

        const Integer bs = ws.WATERBODY_FIRST_BRANCH(w);
        const Integer be = ws.WATERBODY_LAST_BRANCH(w);
        // Both numbers serve as indexes into the branch arrays a few lines below, so they have to
        // be checked before the segment range is formed.
        r.require_branch(bs, "WATERBODY_FIRST_BRANCH");
        r.require_branch(be, "WATERBODY_LAST_BRANCH");
        if (be < bs)
            r.fail("WATERBODY_LAST_BRANCH", "waterbody " + std::to_string(w) + " ends at branch " +
                                                std::to_string(be) + ", before its first branch " +
                                                std::to_string(bs));
        // The bathymetry file covers the segments from the first branch's
        // upstream boundary segment to the last branch's downstream one; every
        // branch of the waterbody must lie in that range.
        const Integer first_seg = br.BRANCH_UPSTREAM_SEGMENT(bs) - 1;
        const Integer last_seg = br.BRANCH_DOWNSTREAM_SEGMENT(be) + 1;
        // Branch numbers need not follow the order of the segments, so the two ends do not
        // guarantee that the rest fits. If branch 1 covers 13 to 20 and branch 2 covers 2 to 10,
        // the range comes out as 12 to 11, and branch 1 is refused because its boundary segment 21
        // lies beyond 11.
        for (Integer b = bs; b <= be; ++b)
            if (br.BRANCH_UPSTREAM_SEGMENT(b) - 1 < first_seg || br.BRANCH_DOWNSTREAM_SEGMENT(b) + 1 > last_seg)
                r.fail("WATERBODY_LAST_BRANCH",
                       "branch " + std::to_string(b) + " of waterbody " + std::to_string(w) +
                           " lies outside the waterbody's segments " + range_text(first_seg, last_seg) +
                           " (from its first branch's upstream boundary segment to its last branch's downstream one)");
        for (Integer o = 1; o < w; ++o) {
            const Integer obs = ws.WATERBODY_FIRST_BRANCH(o), obe = ws.WATERBODY_LAST_BRANCH(o);
            if (bs <= obe && obs <= be)
                r.fail("WATERBODY_FIRST_BRANCH", "the branches of waterbody " + std::to_string(w) + " (" +
                                                     range_text(bs, be) + ") overlap those of waterbody " +
                                                     std::to_string(o) + " (" + range_text(obs, obe) + ")");
            // Separate branch numbers can still give overlapping segments. If waterbody 1 holds
            // branches at 2 to 10 and 25 to 30, its range is 1 to 31; a second waterbody with a
            // branch at 13 to 20 has the range 12 to 21 and is refused, though it fits in the gap.
            const Integer ofs = br.BRANCH_UPSTREAM_SEGMENT(obs) - 1;
            const Integer ols = br.BRANCH_DOWNSTREAM_SEGMENT(obe) + 1;
            if (first_seg <= ols && ofs <= last_seg)
                r.fail("WATERBODY_FIRST_BRANCH", "the segments of waterbody " + std::to_string(w) + " (" +
                                                     range_text(first_seg, last_seg) +
                                                     ") overlap those of waterbody " + std::to_string(o) + " (" +
                                                     range_text(ofs, ols) + ")");
        }
        // The layer elevations of a sloped waterbody are laid out from this
        // branch through the links of the waterbody's branches.
        const Integer eb = ws.BOTTOM_ELEVATION_BRANCH(w);
        // The branch number is tested only when the waterbody slopes, so a level one may carry any
        // number here. Code that uses this field for a level waterbody cannot count on a valid
        // branch.
        if (!waterbody_is_level(s, w) && (eb < bs || eb > be))
            r.fail("BOTTOM_ELEVATION_BRANCH", "branch " + std::to_string(eb) + " is not a branch of waterbody " +
                                                  std::to_string(w) + " (branches " + range_text(bs, be) +
                                                  "), whose branches slope");
    });

    // Every branch belongs to a waterbody.
    for (Integer b = 1; b <= d.NBRANCHES; ++b)
        if (waterbody_holding_branch(r.state(), b) == 0)
            r.fail("WATERBODY_LAST_BRANCH", "branch " + std::to_string(b) + " belongs to no waterbody");
}

// Nearly every card here has one record per waterbody. A record's numbers are stored before they
// are checked, so a refused value is already in the state when the error is raised.
void read_option_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& ws = s.wbset;
    const Integer nw = d.NWATERBODIES;

    r.card("INITIAL CONDITIONS");
    r.records(nw, [&](Integer w) {
        ws.TEMPERATURE_INITIAL_VALUE(w) =
            r.initial_code(1, "TEMPERATURE_INITIAL_VALUE", true, bounds::TEMPERATURE_MAX);
        ws.ICE_INITIAL_THICKNESS(w) = r.real(2, "ICE_INITIAL_THICKNESS");
        // Keywords are compared at a fixed width of eight characters, right-justified, so the
        // leading blanks in the choices are part of the word. The first list holds the words with
        // a meaning of their own, the second the known names of the default, and the text says
        // what holds otherwise.
        ws.WATER_TYPE(w) = r.keyword_of(3, "WATER_TYPE", KeywordChoices{{"   FRESH", "    SALT"}, {}, "neither: the density follows from temperature alone"});
    });

    r.card("BALANCES AND SOURCES");
    r.records(nw, [&](Integer w) {
        ws.VOLUME_BALANCE_SWITCH(w) = r.on_switch(1, "VOLUME_BALANCE_SWITCH");
        ws.ENERGY_BALANCE_SWITCH(w) = r.on_switch(2, "ENERGY_BALANCE_SWITCH");
        ws.MASS_BALANCE_SWITCH(w) = r.on_switch(3, "MASS_BALANCE_SWITCH");
        ws.INFLOW_DENSITY_PLACEMENT_SWITCH(w) = r.on_switch(4, "INFLOW_DENSITY_PLACEMENT_SWITCH");
        ws.EVAPORATION_SWITCH(w) = r.on_switch(5, "EVAPORATION_SWITCH");
        ws.PRECIPITATION_SWITCH(w) = r.on_switch(6, "PRECIPITATION_SWITCH");
    });

    // Forcing switches are on unless they read "     OFF".
    r.card("FORCING SWITCHES");
    r.records(nw, [&](Integer w) {
        // A misspelt OFF leaves the forcing on, because only the exact word turns it off. ON is
        // listed as a known name for what is already the default.
        ws.WIND_SWITCH(w) = r.keyword_of(1, "WIND_SWITCH", KeywordChoices{{OFF_TEXT}, {ON_TEXT}, "ON (the wind stays on)"});
        ws.INFLOW_SWITCH(w) = r.keyword_of(2, "INFLOW_SWITCH", KeywordChoices{{OFF_TEXT}, {ON_TEXT}, "ON (the inflows stay on)"});
        ws.OUTFLOW_SWITCH(w) = r.keyword_of(3, "OUTFLOW_SWITCH", KeywordChoices{{OFF_TEXT}, {ON_TEXT}, "ON (the outflows stay on)"});
        ws.HEAT_EXCHANGE_SWITCH(w) = r.keyword_of(4, "HEAT_EXCHANGE_SWITCH", KeywordChoices{{OFF_TEXT}, {ON_TEXT}, "ON (heat exchange stays on)"});
    });

    auto& br = s.branch;
    r.card("INPUT INTERPOLATION");
    // This card has one record per branch, not per waterbody, so its loop runs over NBRANCHES.
    r.records(d.NBRANCHES, [&](Integer b) {
        br.INFLOW_INTERPOLATION_SWITCH(b) = r.on_switch(1, "INFLOW_INTERPOLATION_SWITCH");
        br.DISTRIBUTED_TRIBUTARY_INTERPOLATION_SWITCH(b) =
            r.on_switch(2, "DISTRIBUTED_TRIBUTARY_INTERPOLATION_SWITCH");
        br.HEAD_INTERPOLATION_SWITCH(b) = r.on_switch(3, "HEAD_INTERPOLATION_SWITCH");
    });

    r.card("HEAT EXCHANGE");
    r.records(nw, [&](Integer w) {
        ws.HEAT_EXCHANGE_METHOD(w) = r.keyword_of(1, "HEAT_EXCHANGE_METHOD", KeywordChoices{{"    TERM"}, {"      ET"}, "the equilibrium-temperature method"});
        ws.SHORT_WAVE_FROM_FILE_SWITCH(w) = r.on_switch(2, "SHORT_WAVE_FROM_FILE_SWITCH");
        ws.FREE_CONVECTION_EVAPORATION_SWITCH(w) = r.on_switch(3, "FREE_CONVECTION_EVAPORATION_SWITCH");
        ws.METEOROLOGY_INTERPOLATION_SWITCH(w) = r.on_switch(4, "METEOROLOGY_INTERPOLATION_SWITCH");
        ws.FETCH_CORRECTION_SWITCH(w) = r.on_switch(5, "FETCH_CORRECTION_SWITCH");
        ws.WIND_FUNCTION_CONSTANT(w) = r.real(6, "WIND_FUNCTION_CONSTANT");
        ws.WIND_FUNCTION_SLOPE(w) = r.real(7, "WIND_FUNCTION_SLOPE");
        ws.WIND_FUNCTION_EXPONENT(w) = r.real(8, "WIND_FUNCTION_EXPONENT");
        ws.WIND_HEIGHT(w) = r.real(9, "WIND_HEIGHT");
        // The wind is carried to 2 m by a log profile with a roughness of
        // 0.003 m and to 10 m by one with a roughness of 0.01 m, which divide
        // by ln(height / 0.003) and ln(height / 0.01).
        if (!(ws.WIND_HEIGHT(w) > 0.01))
            r.fail("WIND_HEIGHT", "the height of the wind measurement must be above 0.01 m");
        // The test above already keeps the height over 0.01 m, where ln(height / 0.01) would be 0
        // and the division would fail. This call therefore adds just the upper limit.
        check_range(r, w, ws.WIND_HEIGHT(w), 0.0, bounds::WIND_HEIGHT_MAX, "WIND_HEIGHT", "m");
        check_range(r, w, ws.WIND_FUNCTION_CONSTANT(w), 0.0, bounds::WIND_FUNCTION_COEFFICIENT_MAX,
                    "WIND_FUNCTION_CONSTANT", "");
        check_range(r, w, ws.WIND_FUNCTION_SLOPE(w), 0.0, bounds::WIND_FUNCTION_COEFFICIENT_MAX,
                    "WIND_FUNCTION_SLOPE", "");
        check_range(r, w, ws.WIND_FUNCTION_EXPONENT(w), 0.0, bounds::WIND_FUNCTION_EXPONENT_MAX,
                    "WIND_FUNCTION_EXPONENT", "");
    });

    r.card("ICE");
    r.records(nw, [&](Integer w) {
        ws.ICE_COVER_SWITCH(w) = r.on_switch(1, "ICE_COVER_SWITCH");
        ws.ICE_BALANCE_METHOD(w) = r.keyword_of(2, "ICE_BALANCE_METHOD", KeywordChoices{{"  DETAIL"}, {"  SIMPLE"}, "the simple ice growth"});
        ws.ICE_ALBEDO(w) = r.real(3, "ICE_ALBEDO");
        ws.ICE_WATER_HEAT_COEFFICIENT(w) = r.real(4, "ICE_WATER_HEAT_COEFFICIENT");
        ws.ICE_SURFACE_ABSORPTION(w) = r.real(5, "ICE_SURFACE_ABSORPTION");
        ws.ICE_EXTINCTION(w) = r.real(6, "ICE_EXTINCTION");
        ws.ICE_MINIMUM_THICKNESS(w) = r.real(7, "ICE_MINIMUM_THICKNESS");
        ws.ICE_TEMPERATURE_THRESHOLD(w) = r.real(8, "ICE_TEMPERATURE_THRESHOLD");
        // Checked where ice is computed: otherwise nothing reads them.
        if (!is_on(ws.ICE_COVER_SWITCH(w))) return;
        // The return above leaves the callback for this waterbody alone, and the records of the
        // others are still read and checked. Values of a waterbody without ice stay in the state
        // unchecked, so new code must look at ICE_COVER_SWITCH before it uses them.
        check_range(r, w, ws.ICE_ALBEDO(w), 0.0, 1.0, "ICE_ALBEDO", "");
        check_range(r, w, ws.ICE_WATER_HEAT_COEFFICIENT(w), 0.0, bounds::HEAT_TRANSFER_COEFFICIENT_MAX,
                    "ICE_WATER_HEAT_COEFFICIENT", "W/m^2/deg C");
        check_range(r, w, ws.ICE_SURFACE_ABSORPTION(w), 0.0, 1.0, "ICE_SURFACE_ABSORPTION", "");
        check_range(r, w, ws.ICE_EXTINCTION(w), 0.0, bounds::EXTINCTION_MAX, "ICE_EXTINCTION", "1/m");
        check_range(r, w, ws.ICE_MINIMUM_THICKNESS(w), 0.0, bounds::ICE_THICKNESS_MAX, "ICE_MINIMUM_THICKNESS", "m");
        check_range(r, w, ws.ICE_TEMPERATURE_THRESHOLD(w), bounds::WATER_TEMPERATURE_MIN,
                    bounds::WATER_TEMPERATURE_MAX, "ICE_TEMPERATURE_THRESHOLD", "deg C");
    });

    r.card("TRANSPORT");
    r.records(nw, [&](Integer w) {
        ws.TRANSPORT_SCHEME(w) = r.keyword_of(1, "TRANSPORT_SCHEME", KeywordChoices{{"  UPWIND", "ULTIMATE"}, {"QUICKEST"}, "QUICKEST without limiter"});
        ws.VERTICAL_IMPLICIT_WEIGHT(w) = r.real(2, "VERTICAL_IMPLICIT_WEIGHT");
        // The weight is checked whatever the transport scheme, and both ends, 0 and 1, are
        // allowed.
        check_range(r, w, ws.VERTICAL_IMPLICIT_WEIGHT(w), 0.0, 1.0, "VERTICAL_IMPLICIT_WEIGHT", "");
    });

    r.card("FRICTION AND SEDIMENT HEAT");
    r.records(nw, [&](Integer w) {
        ws.HORIZONTAL_EDDY_VISCOSITY(w) = r.real(1, "HORIZONTAL_EDDY_VISCOSITY");
        ws.HORIZONTAL_DIFFUSIVITY(w) = r.real(2, "HORIZONTAL_DIFFUSIVITY");
        ws.SEDIMENT_HEAT_COEFFICIENT(w) = r.real(3, "SEDIMENT_HEAT_COEFFICIENT");
        ws.SEDIMENT_TEMPERATURE(w) = r.real(4, "SEDIMENT_TEMPERATURE");
        ws.LATERAL_INFLOW_FRICTION_FACTOR(w) = r.real(5, "LATERAL_INFLOW_FRICTION_FACTOR");
        ws.SEDIMENT_SHORT_WAVE_FRACTION(w) = r.real(6, "SEDIMENT_SHORT_WAVE_FRACTION");
        // Both spellings of Chezy stand for the default, so MANN is the one word that selects
        // something else.
        ws.FRICTION_TYPE(w) = r.keyword_of(7, "FRICTION_TYPE", KeywordChoices{{"    MANN"}, {"    CHEZ", "   CHEZY"}, "Chezy coefficients"});
        check_range(r, w, ws.HORIZONTAL_EDDY_VISCOSITY(w), 0.0, bounds::HORIZONTAL_EDDY_MAX,
                    "HORIZONTAL_EDDY_VISCOSITY", "m^2/s");
        check_range(r, w, ws.HORIZONTAL_DIFFUSIVITY(w), 0.0, bounds::HORIZONTAL_EDDY_MAX, "HORIZONTAL_DIFFUSIVITY",
                    "m^2/s");
        // Shares its upper limit with ICE_WATER_HEAT_COEFFICIENT, so a change of that bound moves
        // both checks.
        check_range(r, w, ws.SEDIMENT_HEAT_COEFFICIENT(w), 0.0, bounds::HEAT_TRANSFER_COEFFICIENT_MAX,
                    "SEDIMENT_HEAT_COEFFICIENT", "W/m^2/deg C");
        check_range(r, w, ws.SEDIMENT_TEMPERATURE(w), bounds::WATER_TEMPERATURE_MIN, bounds::WATER_TEMPERATURE_MAX,
                    "SEDIMENT_TEMPERATURE", "deg C");
        check_range(r, w, ws.LATERAL_INFLOW_FRICTION_FACTOR(w), 0.0, bounds::FRICTION_FACTOR_MAX,
                    "LATERAL_INFLOW_FRICTION_FACTOR", "");
        check_range(r, w, ws.SEDIMENT_SHORT_WAVE_FRACTION(w), 0.0, 1.0, "SEDIMENT_SHORT_WAVE_FRACTION", "");
    });

    r.card("VERTICAL EDDY VISCOSITY");
    r.records(nw, [&](Integer w) {
        ws.VERTICAL_EDDY_FORMULA(w) =
            r.keyword_of(1, "VERTICAL_EDDY_FORMULA", KeywordChoices
                      {{"    NICK", "   PARAB", "     RNG", "     HSN"}, {}, "the default formula (the mixing length of the thickest layer)"});
        ws.IMPLICIT_VISCOSITY_SWITCH(w) = r.keyword_of(2, "IMPLICIT_VISCOSITY_SWITCH", KeywordChoices{{"     IMP"}, {"     EXP"}, "explicit"});
        ws.VERTICAL_EDDY_MAXIMUM(w) = r.real(3, "VERTICAL_EDDY_MAXIMUM");
        // The lower limit is not 0 as for most coefficients: a maximum under the smallest vertical
        // eddy viscosity would leave no valid range between the two.
        check_range(r, w, ws.VERTICAL_EDDY_MAXIMUM(w), bounds::VERTICAL_EDDY_MIN, bounds::VERTICAL_EDDY_MAX,
                    "VERTICAL_EDDY_MAXIMUM", "m^2/s");
    });
}

}  // namespace

// Each step relies on the ones before it. The dimension check comes first because a grid without
// waterbodies would make the per-waterbody loops pass without reading anything. Exchanging the
// branch and waterbody steps would check the waterbodies against segments that have not been read
// yet.
void read_time_and_grid_cards(CardReader& r) {
    check_grid_dimensions(r);
    read_time_cards(r);
    read_branch_card(r);
    read_waterbody_card(r);
    read_option_cards(r);
}

}  // namespace hs

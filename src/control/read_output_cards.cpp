// Control file: printer type, hydrodynamic output switches, the schedules
// and segment lists of the per-waterbody outputs, and the time-series,
// withdrawal-output and restart cards.
#include <algorithm>
#include <limits>

#include "control/read_control_support.hpp"

namespace hs {

namespace {

// The arrays of one per-waterbody output kind.  `segment_count` and
// `segments` are null for the kinds that list no segments.
struct OutputKind {
    // The title of the header card and the stem of the list cards after it: "SNAPSHOT" leads to
    // "SNAPSHOT DATES", "SNAPSHOT FREQUENCIES" and "SNAPSHOT SEGMENTS".
    std::string card;         // "SNAPSHOT", "VECTOR PLOT", ...
    // Kept apart from the card title because the two can differ: the card "RUN WINDOW" fills
    // fields named SCREEN_DATE_COUNT, SCREEN_DATE and so on. read_output_kind also compares this
    // text with "FLUX" to decide how the switch is tested, so renaming that kind changes
    // behaviour.
    std::string name;         // field-name prefix: "SNAPSHOT", "VECTOR_PLOT", ...
    std::string switch_field;
    KeywordChoices switch_choices;
    // The arrays are held by reference, so a value read through this struct lands straight in the
    // model state. Dates and frequencies are indexed (entry, waterbody).
    Array1<Keyword>& output_switch;
    Array1<Integer>& date_count;
    Array2<Real>& dates;
    Array2<Real>& frequencies;
    // Set both pointers or neither: the count is read when this one is not null, but the segment
    // lists are read when `segments` is not null, and that step dereferences this one.
    Array1<Integer>* segment_count;
    Array2<Integer>* segments;
};

// An output that is switched on needs a schedule: at least one date (its
// frequency in force would otherwise be an unset 0), read from the current
// record's field `n`.
void require_dates(CardReader& r, bool on, Integer count, const std::string& field) {
    if (on && count < 1)
        r.fail(field, "the output is switched on but its schedule has no date: give at least one date and "
                      "frequency, or switch the output off");
}

// Entry i of a frequency list, just read from the current record: the
// interval between outputs, which must move the next output day on when
// the output is switched on.
void require_frequency(CardReader& r, bool on, Integer i, Real frequency, const std::string& field) {
    // The negated comparison refuses a NaN along with 0 and negative values: for an output that is
    // on, 0.5 passes while 0 and -1 fail. An output that is off may carry any frequency.
    if (on && !(frequency > 0.0))
        r.fail(field, "entry " + std::to_string(i) + ": a frequency of " + number_text(frequency) +
                          " days would write the output at every step; the interval between outputs must be "
                          "above 0 days");
}

// A header card with one record per waterbody, then the date, frequency and
// (where the kind has them) segment lists, one list per waterbody.
void read_output_kind(CardReader& r, const OutputKind& k) {
    const Dimensions& d = r.dims();
    const Integer nw = d.NWATERBODIES;
    // The kinetic-flux switch is its file format.
    auto on = [&](Integer w) {
        // Looks the stored keyword up at each call, so the header record of waterbody w must have
        // been read first. The leading blanks of the keywords count in the comparison.
        const Keyword& s = k.output_switch(w);
        if (k.name == "FLUX") return s == "   ASCII" || s == "  BINARY";
        return s == ON_TEXT;
    };

    // The header card has to come first: its counts set the length of each list below, and its
    // switches decide whether a frequency of 0 is accepted.
    r.card(k.card);
    r.records(nw, [&](Integer w) {
        k.output_switch(w) = r.keyword_of(1, k.switch_field, k.switch_choices);
        k.date_count(w) = r.count(2, k.name + "_DATE_COUNT", d.NLIST_ENTRIES_MAX, "NLIST_ENTRIES_MAX");
        require_dates(r, on(w), k.date_count(w), k.name + "_DATE_COUNT");
        if (k.segment_count)
            (*k.segment_count)(w) =
                r.count(3, k.name + "_SEGMENT_COUNT", d.NSEGMENTS, "the number of segments (NSEGMENTS)");
    });

    r.card(k.card + " DATES");
    // The waterbodies follow one another, each with its own list length. Counts of 2 and 1 fill
    // the entries (1,1), (2,1) and then (1,2).
    for (Integer w = 1; w <= nw; ++w)
        r.list(k.date_count(w), [&](Integer i, int n) { k.dates(i, w) = r.real(n, k.name + "_DATE"); });
    // These lists take the same counts as the dates, so frequency i belongs to date i of the same
    // waterbody.
    r.card(k.card + " FREQUENCIES");
    for (Integer w = 1; w <= nw; ++w)
        r.list(k.date_count(w), [&](Integer i, int n) {
            const std::string field = k.name + "_FREQUENCY";
            k.frequencies(i, w) = r.real(n, field);
            require_frequency(r, on(w), i, k.frequencies(i, w), field);
        });
    // A kind without segments ends here and has no SEGMENTS card; asking for one would break the
    // expected card sequence.
    if (!k.segments) return;
    r.card(k.card + " SEGMENTS");
    for (Integer w = 1; w <= nw; ++w)
        r.list((*k.segment_count)(w), [&](Integer i, int n) {
            const std::string field = k.name + "_SEGMENT";
            (*k.segments)(i, w) = r.integer(n, field);
            r.require_waterbody_segment((*k.segments)(i, w), w, field);
        });
}

void read_waterbody_outputs(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& out = s.out;
    auto& f = s.files;

    r.card("PRINTER");
    r.record();
    s.run.PRINTER_TYPE = r.keyword_of(1, "PRINTER_TYPE", KeywordChoices{{"      II", "     III", "      IV"}, {}, "no printer: the snapshot gets no printer control header"});

    // One row per hydrodynamic field, each row the switches of all waterbodies.
    r.card("HYDRODYNAMIC OUTPUT");
    // The outer loop runs over the fields, not the waterbodies, unlike the other cards here. With
    // three waterbodies, the list for field 2 fills (2,1), (2,2) and (2,3).
    for (Integer p = 1; p <= Dimensions::NHYDRODYNAMIC_FIELDS; ++p)
        r.list(d.NWATERBODIES, [&](Integer w, int n) {
            out.HYDRODYNAMIC_OUTPUT_SWITCH(p, w) = r.on_switch(n, "HYDRODYNAMIC_OUTPUT_SWITCH");
        });

    const KeywordChoices on{{ON_TEXT}, {OFF_TEXT}, "OFF"};
    // The initialisers follow the member order of OutputKind. Dates and frequencies have the same
    // type, so swapping them would still compile and would fill the wrong arrays.
    read_output_kind(r, {"SNAPSHOT", "SNAPSHOT", "SNAPSHOT_SWITCH", on, out.SNAPSHOT_SWITCH,
                         f.SNAPSHOT_DATE_COUNT, f.SNAPSHOT_DATE, f.SNAPSHOT_FREQUENCY,
                         &out.SNAPSHOT_SEGMENT_COUNT, &out.SNAPSHOT_SEGMENT});
    read_output_kind(r, {"RUN WINDOW", "SCREEN", "SCREEN_SWITCH", on, out.SCREEN_SWITCH, f.SCREEN_DATE_COUNT,
                         f.SCREEN_DATE, f.SCREEN_FREQUENCY, nullptr, nullptr});
    read_output_kind(r, {"PROFILE", "PROFILE", "PROFILE_SWITCH", on, out.PROFILE_SWITCH, f.PROFILE_DATE_COUNT,
                         f.PROFILE_DATE, f.PROFILE_FREQUENCY, &out.PROFILE_SEGMENT_COUNT,
                         &out.PROFILE_SEGMENT});
    read_output_kind(r, {"COLUMN TABLE", "TABLE", "TABLE_SWITCH", on, out.TABLE_SWITCH, f.TABLE_DATE_COUNT,
                         f.TABLE_DATE, f.TABLE_FREQUENCY, &out.TABLE_SEGMENT_COUNT, &out.TABLE_SEGMENT});
    read_output_kind(r, {"VECTOR PLOT", "VECTOR_PLOT", "VECTOR_PLOT_SWITCH", on, out.VECTOR_PLOT_SWITCH,
                         f.VECTOR_PLOT_DATE_COUNT, f.VECTOR_PLOT_DATE, f.VECTOR_PLOT_FREQUENCY, nullptr,
                         nullptr});
    read_output_kind(r, {"CONTOUR", "CONTOUR", "CONTOUR_SWITCH", on, out.CONTOUR_SWITCH, f.CONTOUR_DATE_COUNT,
                         f.CONTOUR_DATE, f.CONTOUR_FREQUENCY, nullptr, nullptr});
    // This kind has no plain ON keyword: its file format doubles as the switch, which is why it
    // brings its own choices instead of the shared `on`.
    read_output_kind(r, {"KINETIC FLUX", "FLUX", "FLUX_FILE_FORMAT",
                         KeywordChoices{{"   ASCII", "  BINARY"}, {OFF_TEXT}, "OFF (no kinetic-flux file)"},
                         out.FLUX_FILE_FORMAT, f.FLUX_DATE_COUNT, f.FLUX_DATE, f.FLUX_FREQUENCY, nullptr,
                         nullptr});
}

void read_time_series_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& out = s.out;
    auto& f = s.files;
    RunScalars& run = s.run;

    // A time-series point is a cell: there are at most NLAYERS x NSEGMENTS.
    const long long cells = static_cast<long long>(std::max<Integer>(d.NLAYERS, 0)) *
                            static_cast<long long>(std::max<Integer>(d.NSEGMENTS, 0));
    // The product is formed in long long and cut to the largest Integer before the cast, so a
    // large grid cannot wrap to a small or negative limit. A grid of 30 layers and 100 segments
    // gives 3000. Each factor is raised to at least 0 first; otherwise two negative dimensions
    // would give a positive capacity.
    const Integer cell_capacity =
        static_cast<Integer>(std::min<long long>(cells, std::numeric_limits<Integer>::max()));

    r.card("TIME SERIES");
    r.record();
    run.TIME_SERIES_SWITCH = r.on_switch(1, "TIME_SERIES_SWITCH");
    run.NTIME_SERIES_DATES = r.count(2, "NTIME_SERIES_DATES", d.NLIST_ENTRIES_MAX, "NLIST_ENTRIES_MAX");
    require_dates(r, run.TIME_SERIES_SWITCH == ON_TEXT, run.NTIME_SERIES_DATES, "NTIME_SERIES_DATES");
    // Despite the field name this counts points, not distinct segments: several points may share a
    // segment at different depths, so the limit is the number of cells.
    run.NTIME_SERIES_SEGMENTS = r.count(3, "NTIME_SERIES_SEGMENTS", cell_capacity,
                                        "the number of cells (NLAYERS x NSEGMENTS)");
    const Integer np = run.NTIME_SERIES_SEGMENTS;
    // Both arrays can be sized only now that the count is known, and must exist before the segment
    // and depth lists below write to them. Entry i of each describes the same point.
    out.TIME_SERIES_SEGMENT.allocate("TIME_SERIES_SEGMENT", np);
    out.TIME_SERIES_DEPTH.allocate("TIME_SERIES_DEPTH", np);

    const Integer nd = run.NTIME_SERIES_DATES;
    r.card("TIME SERIES DATES");
    r.list(nd, [&](Integer i, int n) { f.TIME_SERIES_DATE(i) = r.real(n, "TIME_SERIES_DATE"); });
    r.card("TIME SERIES FREQUENCIES");
    r.list(nd, [&](Integer i, int n) {
        f.TIME_SERIES_FREQUENCY(i) = r.real(n, "TIME_SERIES_FREQUENCY");
        require_frequency(r, run.TIME_SERIES_SWITCH == ON_TEXT, i, f.TIME_SERIES_FREQUENCY(i), "TIME_SERIES_FREQUENCY");
    });
    r.card("TIME SERIES SEGMENTS");
    r.list(np, [&](Integer i, int n) {
        out.TIME_SERIES_SEGMENT(i) = r.integer(n, "TIME_SERIES_SEGMENT");
        r.require_branch_segment(out.TIME_SERIES_SEGMENT(i), "TIME_SERIES_SEGMENT");
    });
    r.card("TIME SERIES DEPTHS");
    r.list(np, [&](Integer i, int n) {
        const Real depth = r.real(n, "TIME_SERIES_DEPTH");
        out.TIME_SERIES_DEPTH(i) = depth;
        // A negative depth names the layer of the point directly.
        if (depth < 0.0) {
            // The sign is dropped and the layer may carry a fraction, hence the upper bound of
            // NLAYERS + 1. With 30 layers, -5 gives 5 and passes, and -30.7 gives 30.7, still
            // below 31; -0.5 and -31 are refused.
            const Real k = -depth;
            if (!(k >= 1.0 && k < static_cast<Real>(d.NLAYERS) + 1.0))
                r.fail("TIME_SERIES_DEPTH", "entry " + std::to_string(i) + ": " + std::to_string(depth) +
                                                " names no layer of the grid (layers 1 to " +
                                                std::to_string(d.NLAYERS) + ")");
        }
    });
}

void read_withdrawal_output_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& out = s.out;
    auto& f = s.files;
    RunScalars& run = s.run;

    r.card("WITHDRAWAL OUTPUT");
    r.record();
    run.WITHDRAWAL_OUTPUT_SWITCH = r.on_switch(1, "WITHDRAWAL_OUTPUT_SWITCH");
    run.NWITHDRAWAL_OUTPUT_DATES =
        r.count(2, "NWITHDRAWAL_OUTPUT_DATES", d.NLIST_ENTRIES_MAX, "NLIST_ENTRIES_MAX");
    require_dates(r, run.WITHDRAWAL_OUTPUT_SWITCH == ON_TEXT, run.NWITHDRAWAL_OUTPUT_DATES, "NWITHDRAWAL_OUTPUT_DATES");
    run.NWITHDRAWAL_OUTPUT_SEGMENTS =
        r.count(3, "NWITHDRAWAL_OUTPUT_SEGMENTS", d.NSEGMENTS, "the number of segments (NSEGMENTS)");
    // The results of a location are indexed by location, so every array of
    // the withdrawal outputs has one entry per location.
    const Integer nl = run.NWITHDRAWAL_OUTPUT_SEGMENTS;
    out.WITHDRAWAL_OUTPUT_SEGMENT.allocate("WITHDRAWAL_OUTPUT_SEGMENT", nl);
    out.WITHDRAWAL_OUTPUT_FLOW.allocate("WITHDRAWAL_OUTPUT_FLOW", nl);
    out.WITHDRAWAL_OUTPUT_TEMPERATURE.allocate("WITHDRAWAL_OUTPUT_TEMPERATURE", nl);
    // Constituent comes first and location second; the derived array below follows the same
    // layout, with its first extent fixed at compile time.
    out.WITHDRAWAL_OUTPUT_CONCENTRATION.allocate("WITHDRAWAL_OUTPUT_CONCENTRATION", d.NCONSTITUENTS, nl);
    out.WITHDRAWAL_OUTPUT_DERIVED.allocate("WITHDRAWAL_OUTPUT_DERIVED", Dimensions::NDERIVED_CONSTITUENTS, nl);
    // Needs the number of time-series points as well as the number of locations, so
    // read_time_series_cards must have run before this function.
    f.allocate_output_unit_tables(run.NTIME_SERIES_SEGMENTS, nl);

    const Integer nd = run.NWITHDRAWAL_OUTPUT_DATES;
    r.card("WITHDRAWAL OUTPUT DATES");
    r.list(nd, [&](Integer i, int n) { f.WITHDRAWAL_OUTPUT_DATE(i) = r.real(n, "WITHDRAWAL_OUTPUT_DATE"); });
    r.card("WITHDRAWAL OUTPUT FREQUENCIES");
    r.list(nd, [&](Integer i, int n) {
        f.WITHDRAWAL_OUTPUT_FREQUENCY(i) = r.real(n, "WITHDRAWAL_OUTPUT_FREQUENCY");
        require_frequency(r, run.WITHDRAWAL_OUTPUT_SWITCH == ON_TEXT, i, f.WITHDRAWAL_OUTPUT_FREQUENCY(i),
                          "WITHDRAWAL_OUTPUT_FREQUENCY");
    });
    r.card("WITHDRAWAL OUTPUT SEGMENTS");
    // Resets the table to one zero per location, which also drops earlier contents and makes the
    // indexed writes below valid.
    r.lines.withdrawal_output_segment.assign(static_cast<std::size_t>(nl), 0);
    r.list(nl, [&](Integer i, int n) {
        out.WITHDRAWAL_OUTPUT_SEGMENT(i) = r.integer(n, "WITHDRAWAL_OUTPUT_SEGMENT");
        r.require_branch_segment(out.WITHDRAWAL_OUTPUT_SEGMENT(i), "WITHDRAWAL_OUTPUT_SEGMENT");
        // Remembers the control-file line for this location. The list counts from 1 and the vector
        // from 0, so location 1 goes to slot 0. The line has to be taken here, while its entry is
        // the one being read.
        r.lines.withdrawal_output_segment[static_cast<std::size_t>(i - 1)] = r.line();
    });
}

void read_restart_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    RunScalars& run = s.run;
    auto& f = s.files;

    r.card("RESTART");
    r.record();
    run.RESTART_OUTPUT_SWITCH = r.on_switch(1, "RESTART_OUTPUT_SWITCH");
    run.NRESTART_DATES = r.count(2, "NRESTART_DATES", d.NLIST_ENTRIES_MAX, "NLIST_ENTRIES_MAX");
    require_dates(r, run.RESTART_OUTPUT_SWITCH == ON_TEXT, run.NRESTART_DATES, "NRESTART_DATES");
    // Independent of the schedule: the dates and frequencies below are required for writing
    // restarts, so a run may read a restart with the output switch off and no dates.
    run.RESTART_INPUT_SWITCH = r.on_switch(3, "RESTART_INPUT_SWITCH");

    const Integer nd = run.NRESTART_DATES;
    r.card("RESTART DATES");
    r.list(nd, [&](Integer i, int n) { f.RESTART_DATE(i) = r.real(n, "RESTART_DATE"); });
    r.card("RESTART FREQUENCIES");
    r.list(nd, [&](Integer i, int n) {
        f.RESTART_FREQUENCY(i) = r.real(n, "RESTART_FREQUENCY");
        require_frequency(r, run.RESTART_OUTPUT_SWITCH == ON_TEXT, i, f.RESTART_FREQUENCY(i), "RESTART_FREQUENCY");
    });
}

}  // namespace

// The calls follow the order in which the cards are requested. The time-series step must also
// precede the withdrawal step, which uses its point count to allocate the output unit tables.
void read_output_cards(CardReader& r) {
    read_waterbody_outputs(r);
    read_time_series_cards(r);
    read_withdrawal_output_cards(r);
    read_restart_cards(r);
}

}  // namespace hs

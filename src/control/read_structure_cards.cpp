// Control file: outlet structures, pipes, spillways, gates, pumps, internal
// weirs, withdrawals, tributaries, distributed tributaries and the
// reversed-outlet setting.
#include <cmath>

#include "control/read_control_support.hpp"

namespace hs {

namespace {

// Padded on the left to eight characters, like the other keywords here; the blanks are part of the
// value.
constexpr std::string_view DOWN_TEXT = "    DOWN";

// A structure's position: in line with the branch, or lateral.
const KeywordChoices POSITION{{DOWN_TEXT}, {"     LAT", " LATERAL"}, "lateral"};

// The placement of an inflow: into the layers of matching density, or
// between two given elevations.
Keyword placement(const CardReader& r, int n, const std::string& field) {
    // Returns the keyword and leaves storing it to the caller. The field number is a parameter
    // because a structure end has its placement in field 1, while the tributary card lists one
    // placement per tributary across its fields.
    return r.keyword_of(n, field, KeywordChoices{{" DENSITY", " SPECIFY"}, {"  DISTRB"}, "spread over the whole water column"});
}

// The arrays of one structure end: placement of a release delivered there,
// the receiving band, and the layer limits of a withdrawal made there.
struct StructureEnd {
    // Members are references into the model state, so passing this struct by value copies the
    // references and the prefix, not the arrays, and writes still reach the state.
    Array1<Keyword>& placement;
    Array1<Real>& top_elevation;
    Array1<Real>& bottom_elevation;
    Array1<Integer>& top_layer_limit;
    Array1<Integer>& bottom_layer_limit;
    // Completes the field names used in messages: "PIPE_UPSTREAM" with "_TOP_LAYER_LIMIT" gives
    // PIPE_UPSTREAM_TOP_LAYER_LIMIT. It should therefore match the arrays bound above.
    std::string prefix;  // "PIPE_UPSTREAM", "PUMP", ...
};

// One structure-end record.  The layer limits are checked where water can be
// drawn at this end.
void read_end(CardReader& r, Integer j, StructureEnd e, bool limits_used) {
    // Reads five fields of a record that the caller has already opened; the card title and the
    // loop over structures stay with the caller. On the right is the free function `placement`, on
    // the left the array of the same name.
    e.placement(j) = placement(r, 1, e.prefix + "_INFLOW_PLACEMENT");
    e.top_elevation(j) = r.real(2, e.prefix + "_INFLOW_TOP_ELEVATION");
    e.bottom_elevation(j) = r.real(3, e.prefix + "_INFLOW_BOTTOM_ELEVATION");
    e.top_layer_limit(j) = r.integer(4, e.prefix + "_TOP_LAYER_LIMIT");
    e.bottom_layer_limit(j) = r.integer(5, e.prefix + "_BOTTOM_LAYER_LIMIT");
    // Only the check depends on the flag. The limits are read and stored either way, so an end
    // that draws no water can hold values that were not checked against the grid.
    if (limits_used) {
        r.require_layer_limit(e.top_layer_limit(j), e.prefix + "_TOP_LAYER_LIMIT");
        r.require_layer_limit(e.bottom_layer_limit(j), e.prefix + "_BOTTOM_LAYER_LIMIT");
    }
}

// The arrays of a structure's dissolved-gas card.
struct DissolvedGas {
    // Bound by reference like StructureEnd, so that spillways and gates, whose gas cards have the
    // same five fields, can share one reader.
    Array1<Keyword>& gas_switch;
    Array1<Integer>& equation;
    Array1<Real>& coefficient_1;
    Array1<Real>& coefficient_2;
    Array1<Real>& coefficient_3;
    std::string prefix;  // "SPILLWAY" or "GATE"
};

// One dissolved-gas card: one record per structure.
void read_gas_card(CardReader& r, const std::string& card, Integer n, DissolvedGas g) {
    // Unlike read_end, this opens the card itself and loops over its records, so callers must not
    // request the card first.
    r.card(card);
    r.records(n, [&](Integer j) {
        g.gas_switch(j) = r.on_switch(1, g.prefix + "_GAS_SWITCH");
        // The equation number and the coefficients are read whether the gas switch is on or off,
        // so each record supplies the same five fields.
        g.equation(j) = r.integer(2, g.prefix + "_GAS_EQUATION");
        g.coefficient_1(j) = r.real(3, g.prefix + "_GAS_COEFFICIENT_1");
        g.coefficient_2(j) = r.real(4, g.prefix + "_GAS_COEFFICIENT_2");
        g.coefficient_3(j) = r.real(5, g.prefix + "_GAS_COEFFICIENT_3");
    });
}

void read_outlet_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& rel = s.rel;
    const Integer nb = d.NBRANCHES;

    r.card("OUTLET COUNTS");
    r.records(nb, [&](Integer b) {
        // These counts set the list lengths of the six groups below, so this card has to be read
        // before them. The upper limit is NOUTLETS_MAX, shared by all branches.
        rel.OUTLET_COUNT(b) = r.count(1, "OUTLET_COUNT", d.NOUTLETS_MAX, "NOUTLETS_MAX");
    });

    // Six groups, each one list per branch of OUTLET_COUNT values.
    auto group = [&](const char* card, auto&& read) {
        // Opens one card, then reads one list per branch and hands the callback the outlet, the
        // branch and the field number. With counts 2, 0 and 1, the callback runs for (1,1), (2,1)
        // and (1,3), in the (outlet, branch) index order of the arrays.
        r.card(card);
        for (Integer b = 1; b <= nb; ++b)
            r.list(rel.OUTLET_COUNT(b), [&](Integer j, int n) { read(j, b, n); });
    };
    group("OUTLET INTERPOLATION", [&](Integer j, Integer b, int n) {
        rel.STRUCTURE_INTERPOLATION_SWITCH(j, b) = r.on_switch(n, "STRUCTURE_INTERPOLATION_SWITCH");
    });
    group("OUTLET TOP LAYERS", [&](Integer j, Integer b, int n) {
        rel.STRUCTURE_TOP_LAYER_LIMIT_INPUT(j, b) = r.integer(n, "STRUCTURE_TOP_LAYER_LIMIT_INPUT");
        // The check follows the store and runs inside the callback, so a bad limit is met while
        // its own entry is current.
        r.require_layer_limit(rel.STRUCTURE_TOP_LAYER_LIMIT_INPUT(j, b), "STRUCTURE_TOP_LAYER_LIMIT_INPUT");
    });
    group("OUTLET BOTTOM LAYERS", [&](Integer j, Integer b, int n) {
        rel.STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT(j, b) = r.integer(n, "STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT");
        r.require_layer_limit(rel.STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT(j, b), "STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT");
    });
    // A point sink and a line sink are the two choices; the widths are read for each outlet below
    // whichever is chosen, so all six groups keep the same entry numbering.
    group("OUTLET SINK TYPES", [&](Integer j, Integer b, int n) {
        rel.STRUCTURE_SINK_TYPE_INPUT(j, b) = r.keyword_of(n, "STRUCTURE_SINK_TYPE_INPUT", KeywordChoices{{"   POINT"}, {"    LINE"}, "a line sink"});
    });
    group("OUTLET ELEVATIONS", [&](Integer j, Integer b, int n) {
        rel.STRUCTURE_ELEVATION_INPUT(j, b) = r.real(n, "STRUCTURE_ELEVATION_INPUT");
    });
    group("OUTLET WIDTHS", [&](Integer j, Integer b, int n) {
        rel.STRUCTURE_WIDTH_INPUT(j, b) = r.real(n, "STRUCTURE_WIDTH_INPUT");
    });
}

void read_pipe_cards(CardReader& r) {
    // Pipes, spillways, gates and pumps keep their data in this structure state, whereas outlets,
    // weirs, withdrawals and tributaries go to `rel`.
    auto& st = r.state().struc;
    const Integer np = r.dims().NPIPES;
    r.card("PIPES");
    r.records(np, [&](Integer j) {
        st.PIPE_UPSTREAM_SEGMENT(j) = r.integer(1, "PIPE_UPSTREAM_SEGMENT");
        st.PIPE_DOWNSTREAM_SEGMENT(j) = r.integer(2, "PIPE_DOWNSTREAM_SEGMENT");
        st.PIPE_UPSTREAM_INVERT(j) = r.real(3, "PIPE_UPSTREAM_INVERT");
        st.PIPE_DOWNSTREAM_INVERT(j) = r.real(4, "PIPE_DOWNSTREAM_INVERT");
        st.PIPE_DIAMETER(j) = r.real(5, "PIPE_DIAMETER");
        st.PIPE_LENGTH(j) = r.real(6, "PIPE_LENGTH");
        st.PIPE_FRICTION(j) = r.real(7, "PIPE_FRICTION");
        st.PIPE_MINOR_LOSS(j) = r.real(8, "PIPE_MINOR_LOSS");
        st.PIPE_POSITION(j) = r.keyword_of(9, "PIPE_POSITION", POSITION);
        // The upstream segment is mandatory, while the downstream one goes through the optional
        // check. The spillway and gate readers show the convention: a downstream segment of 0
        // means that there is none.
        r.require_branch_segment(st.PIPE_UPSTREAM_SEGMENT(j), "PIPE_UPSTREAM_SEGMENT");
        r.require_optional_branch_segment(st.PIPE_DOWNSTREAM_SEGMENT(j), "PIPE_DOWNSTREAM_SEGMENT");
        // An open pipe needs a length, and its inverts cannot drop more than
        // its length (the pipe's slope angle would not exist).
        if (st.PIPE_DIAMETER(j) < 0.0) r.fail("PIPE_DIAMETER", "a pipe diameter cannot be negative");
        // A diameter of 0 skips this test and the next, so a closed pipe may leave its length at
        // 0. The negated comparison also refuses a NaN length.
        if (st.PIPE_DIAMETER(j) > 0.0 && !(st.PIPE_LENGTH(j) > 0.0))
            r.fail("PIPE_LENGTH", "an open pipe needs a positive length");
        // The absolute value treats a pipe rising downstream like one that falls. Inverts of 100
        // and 97 differ by 3, which fits a length of 50 but not a length of 2; a difference equal
        // to the length still passes.
        if (st.PIPE_DIAMETER(j) > 0.0 &&
            std::abs(st.PIPE_UPSTREAM_INVERT(j) - st.PIPE_DOWNSTREAM_INVERT(j)) > st.PIPE_LENGTH(j))
            r.fail("PIPE_DOWNSTREAM_INVERT", "the drop between the pipe's inverts is longer than the pipe");
    });
    r.card("PIPE UPSTREAM ENDS");
    // A second pass over the same pipes: record j here belongs to pipe j of the PIPES card. The
    // limits are checked for each pipe, as its upstream segment is mandatory.
    r.records(np, [&](Integer j) {
        read_end(r, j,
                 {st.PIPE_UPSTREAM_INFLOW_PLACEMENT, st.PIPE_UPSTREAM_INFLOW_TOP_ELEVATION,
                  st.PIPE_UPSTREAM_INFLOW_BOTTOM_ELEVATION, st.PIPE_UPSTREAM_TOP_LAYER_LIMIT,
                  st.PIPE_UPSTREAM_BOTTOM_LAYER_LIMIT, "PIPE_UPSTREAM"},
                 true);
    });
    // A pipe release that leaves as an outlet structure takes the limits of
    // the downstream end, so they are used even without a downstream segment.
    r.card("PIPE DOWNSTREAM ENDS");
    r.records(np, [&](Integer j) {
        read_end(r, j,
                 {st.PIPE_DOWNSTREAM_INFLOW_PLACEMENT, st.PIPE_DOWNSTREAM_INFLOW_TOP_ELEVATION,
                  st.PIPE_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION, st.PIPE_DOWNSTREAM_TOP_LAYER_LIMIT,
                  st.PIPE_DOWNSTREAM_BOTTOM_LAYER_LIMIT, "PIPE_DOWNSTREAM"},
                 true);
    });
}

void read_spillway_cards(CardReader& r) {
    auto& st = r.state().struc;
    const Integer ns = r.dims().NSPILLWAYS;
    r.card("SPILLWAYS");
    // One record per spillway, with the free-flow pair of coefficient and exponent before the
    // submerged pair. The segment numbers are validated once the whole record is stored.
    r.records(ns, [&](Integer j) {
        st.SPILLWAY_UPSTREAM_SEGMENT(j) = r.integer(1, "SPILLWAY_UPSTREAM_SEGMENT");
        // Kept for more than this card: whether it is 0 decides below if the downstream layer
        // limits are checked.
        st.SPILLWAY_DOWNSTREAM_SEGMENT(j) = r.integer(2, "SPILLWAY_DOWNSTREAM_SEGMENT");
        st.SPILLWAY_CREST_ELEVATION(j) = r.real(3, "SPILLWAY_CREST_ELEVATION");
        st.SPILLWAY_FREE_COEFFICIENT(j) = r.real(4, "SPILLWAY_FREE_COEFFICIENT");
        st.SPILLWAY_FREE_EXPONENT(j) = r.real(5, "SPILLWAY_FREE_EXPONENT");
        st.SPILLWAY_SUBMERGED_COEFFICIENT(j) = r.real(6, "SPILLWAY_SUBMERGED_COEFFICIENT");
        st.SPILLWAY_SUBMERGED_EXPONENT(j) = r.real(7, "SPILLWAY_SUBMERGED_EXPONENT");
        st.SPILLWAY_POSITION(j) = r.keyword_of(8, "SPILLWAY_POSITION", POSITION);
        r.require_branch_segment(st.SPILLWAY_UPSTREAM_SEGMENT(j), "SPILLWAY_UPSTREAM_SEGMENT");
        r.require_optional_branch_segment(st.SPILLWAY_DOWNSTREAM_SEGMENT(j), "SPILLWAY_DOWNSTREAM_SEGMENT");
    });
    r.card("SPILLWAY UPSTREAM ENDS");
    r.records(ns, [&](Integer j) {
        read_end(r, j,
                 {st.SPILLWAY_UPSTREAM_INFLOW_PLACEMENT, st.SPILLWAY_UPSTREAM_INFLOW_TOP_ELEVATION,
                  st.SPILLWAY_UPSTREAM_INFLOW_BOTTOM_ELEVATION, st.SPILLWAY_UPSTREAM_TOP_LAYER_LIMIT,
                  st.SPILLWAY_UPSTREAM_BOTTOM_LAYER_LIMIT, "SPILLWAY_UPSTREAM"},
                 true);
    });
    r.card("SPILLWAY DOWNSTREAM ENDS");
    r.records(ns, [&](Integer j) {
        // The flag comes from the SPILLWAYS card, which must therefore be read first. With
        // downstream segment 0 the limits are stored unchecked; with segment 12 they must pass the
        // layer-limit check.
        read_end(r, j,
                 {st.SPILLWAY_DOWNSTREAM_INFLOW_PLACEMENT, st.SPILLWAY_DOWNSTREAM_INFLOW_TOP_ELEVATION,
                  st.SPILLWAY_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION, st.SPILLWAY_DOWNSTREAM_TOP_LAYER_LIMIT,
                  st.SPILLWAY_DOWNSTREAM_BOTTOM_LAYER_LIMIT, "SPILLWAY_DOWNSTREAM"},
                 st.SPILLWAY_DOWNSTREAM_SEGMENT(j) != 0);
    });
    read_gas_card(r, "SPILLWAY DISSOLVED GAS", ns,
                  {st.SPILLWAY_GAS_SWITCH, st.SPILLWAY_GAS_EQUATION, st.SPILLWAY_GAS_COEFFICIENT_1,
                   st.SPILLWAY_GAS_COEFFICIENT_2, st.SPILLWAY_GAS_COEFFICIENT_3, "SPILLWAY"});
}

void read_gate_cards(CardReader& r) {
    auto& st = r.state().struc;
    const Integer ng = r.dims().NGATES;
    // Ten fields: the record reaches column 88.
    r.card("GATES");
    // The exponents come in pairs, one for the head and one for the opening, first for free and
    // then for submerged flow. The position keyword is in field 10, one field later than for pipes
    // and pumps.
    r.records(ng, [&](Integer j) {
        st.GATE_UPSTREAM_SEGMENT(j) = r.integer(1, "GATE_UPSTREAM_SEGMENT");
        st.GATE_DOWNSTREAM_SEGMENT(j) = r.integer(2, "GATE_DOWNSTREAM_SEGMENT");
        st.GATE_SILL_ELEVATION(j) = r.real(3, "GATE_SILL_ELEVATION");
        st.GATE_FREE_COEFFICIENT(j) = r.real(4, "GATE_FREE_COEFFICIENT");
        st.GATE_FREE_HEAD_EXPONENT(j) = r.real(5, "GATE_FREE_HEAD_EXPONENT");
        st.GATE_FREE_OPENING_EXPONENT(j) = r.real(6, "GATE_FREE_OPENING_EXPONENT");
        st.GATE_SUBMERGED_COEFFICIENT(j) = r.real(7, "GATE_SUBMERGED_COEFFICIENT");
        st.GATE_SUBMERGED_HEAD_EXPONENT(j) = r.real(8, "GATE_SUBMERGED_HEAD_EXPONENT");
        st.GATE_SUBMERGED_OPENING_EXPONENT(j) = r.real(9, "GATE_SUBMERGED_OPENING_EXPONENT");
        st.GATE_POSITION(j) = r.keyword_of(10, "GATE_POSITION", POSITION);
        r.require_branch_segment(st.GATE_UPSTREAM_SEGMENT(j), "GATE_UPSTREAM_SEGMENT");
        r.require_optional_branch_segment(st.GATE_DOWNSTREAM_SEGMENT(j), "GATE_DOWNSTREAM_SEGMENT");
    });
    r.card("GATE WEIR FLOW");
    // Continues gate j with a second set of coefficients, which have a single exponent each
    // instead of the head and opening pair above.
    r.records(ng, [&](Integer j) {
        st.GATE_WEIR_FREE_COEFFICIENT(j) = r.real(1, "GATE_WEIR_FREE_COEFFICIENT");
        st.GATE_WEIR_FREE_EXPONENT(j) = r.real(2, "GATE_WEIR_FREE_EXPONENT");
        st.GATE_WEIR_SUBMERGED_COEFFICIENT(j) = r.real(3, "GATE_WEIR_SUBMERGED_COEFFICIENT");
        st.GATE_WEIR_SUBMERGED_EXPONENT(j) = r.real(4, "GATE_WEIR_SUBMERGED_EXPONENT");
        // Stored as a keyword for later use; it does not alter which gate cards or fields are read
        // here.
        st.GATE_TYPE(j) = r.keyword_of(5, "GATE_TYPE", KeywordChoices{{"     ZGT"}, {"    GATE"}, "a gate whose opening the gate file gives"});
    });
    r.card("GATE UPSTREAM ENDS");
    r.records(ng, [&](Integer j) {
        read_end(r, j,
                 {st.GATE_UPSTREAM_INFLOW_PLACEMENT, st.GATE_UPSTREAM_INFLOW_TOP_ELEVATION,
                  st.GATE_UPSTREAM_INFLOW_BOTTOM_ELEVATION, st.GATE_UPSTREAM_TOP_LAYER_LIMIT,
                  st.GATE_UPSTREAM_BOTTOM_LAYER_LIMIT, "GATE_UPSTREAM"},
                 true);
    });
    r.card("GATE DOWNSTREAM ENDS");
    r.records(ng, [&](Integer j) {
        // As for spillways, the downstream limits matter only when the gate has a downstream
        // segment, so gates with segment 0 skip the check. This relies on the GATES card having
        // filled the segment array.
        read_end(r, j,
                 {st.GATE_DOWNSTREAM_INFLOW_PLACEMENT, st.GATE_DOWNSTREAM_INFLOW_TOP_ELEVATION,
                  st.GATE_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION, st.GATE_DOWNSTREAM_TOP_LAYER_LIMIT,
                  st.GATE_DOWNSTREAM_BOTTOM_LAYER_LIMIT, "GATE_DOWNSTREAM"},
                 st.GATE_DOWNSTREAM_SEGMENT(j) != 0);
    });
    read_gas_card(r, "GATE DISSOLVED GAS", ng,
                  {st.GATE_GAS_SWITCH, st.GATE_GAS_EQUATION, st.GATE_GAS_COEFFICIENT_1,
                   st.GATE_GAS_COEFFICIENT_2, st.GATE_GAS_COEFFICIENT_3, "GATE"});
}

void read_pump_cards(CardReader& r) {
    auto& st = r.state().struc;
    const Integer nu = r.dims().NPUMPS;
    r.card("PUMPS");
    // The activation days, the on and off elevations and the discharge are stored as read; the
    // segment checks below are the validation done on this record.
    r.records(nu, [&](Integer j) {
        st.PUMP_UPSTREAM_SEGMENT(j) = r.integer(1, "PUMP_UPSTREAM_SEGMENT");
        st.PUMP_DOWNSTREAM_SEGMENT(j) = r.integer(2, "PUMP_DOWNSTREAM_SEGMENT");
        st.PUMP_ELEVATION(j) = r.real(3, "PUMP_ELEVATION");
        st.PUMP_START_JDAY(j) = r.real(4, "PUMP_START_JDAY");
        st.PUMP_END_JDAY(j) = r.real(5, "PUMP_END_JDAY");
        st.PUMP_ON_ELEVATION(j) = r.real(6, "PUMP_ON_ELEVATION");
        st.PUMP_OFF_ELEVATION(j) = r.real(7, "PUMP_OFF_ELEVATION");
        st.PUMP_DISCHARGE(j) = r.real(8, "PUMP_DISCHARGE");
        st.PUMP_POSITION(j) = r.keyword_of(9, "PUMP_POSITION", POSITION);
        r.require_branch_segment(st.PUMP_UPSTREAM_SEGMENT(j), "PUMP_UPSTREAM_SEGMENT");
        r.require_optional_branch_segment(st.PUMP_DOWNSTREAM_SEGMENT(j), "PUMP_DOWNSTREAM_SEGMENT");
    });
    // The layer limits of this card are those of the intake.
    r.card("PUMP ENDS");
    r.records(nu, [&](Integer j) {
        // A pump has one end card where the other structures have two. Since the limits belong to
        // the intake, and the upstream segment is mandatory, they are checked even when the
        // downstream segment is 0.
        read_end(r, j,
                 {st.PUMP_INFLOW_PLACEMENT, st.PUMP_INFLOW_TOP_ELEVATION, st.PUMP_INFLOW_BOTTOM_ELEVATION,
                  st.PUMP_TOP_LAYER_LIMIT, st.PUMP_BOTTOM_LAYER_LIMIT, "PUMP"},
                 true);
    });
}

void read_weir_withdrawal_tributary_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    auto& rel = s.rel;

    const Integer ni = d.NINTERNAL_WEIRS;
    r.card("INTERNAL WEIR SEGMENTS");
    // These cards are lists rather than records: j numbers the weir and n is the field holding it,
    // so one card carries one property of all weirs. Entry j of the three weir cards describes the
    // same weir.
    r.list(ni, [&](Integer j, int n) {
        rel.INTERNAL_WEIR_SEGMENT(j) = r.integer(n, "INTERNAL_WEIR_SEGMENT");
        r.require_branch_segment(rel.INTERNAL_WEIR_SEGMENT(j), "INTERNAL_WEIR_SEGMENT");
    });
    r.card("INTERNAL WEIR TOP LAYERS");
    r.list(ni, [&](Integer j, int n) {
        rel.INTERNAL_WEIR_TOP_LAYER(j) = r.integer(n, "INTERNAL_WEIR_TOP_LAYER");
        // Weirs use require_layer where withdrawals and outlets use require_layer_limit: these are
        // actual layers of the weir, not limits on a withdrawal zone.
        r.require_layer(rel.INTERNAL_WEIR_TOP_LAYER(j), "INTERNAL_WEIR_TOP_LAYER");
    });
    r.card("INTERNAL WEIR BOTTOM LAYERS");
    r.list(ni, [&](Integer j, int n) {
        rel.INTERNAL_WEIR_BOTTOM_LAYER(j) = r.integer(n, "INTERNAL_WEIR_BOTTOM_LAYER");
        r.require_layer(rel.INTERNAL_WEIR_BOTTOM_LAYER(j), "INTERNAL_WEIR_BOTTOM_LAYER");
    });

    const Integer nwd = d.NWITHDRAWALS;
    r.card("WITHDRAWAL INTERPOLATION");
    // Five parallel lists follow, each with one entry per withdrawal, so j must mean the same
    // withdrawal in all of them.
    r.list(nwd, [&](Integer j, int n) {
        rel.WITHDRAWAL_INTERPOLATION_SWITCH(j) = r.on_switch(n, "WITHDRAWAL_INTERPOLATION_SWITCH");
    });
    r.card("WITHDRAWAL SEGMENTS");
    r.list(nwd, [&](Integer j, int n) {
        rel.IWD(j) = r.integer(n, "IWD");
        r.require_branch_segment(rel.IWD(j), "IWD");
    });
    r.card("WITHDRAWAL ELEVATIONS");
    r.list(nwd, [&](Integer j, int n) { rel.WITHDRAWAL_ELEVATION(j) = r.real(n, "WITHDRAWAL_ELEVATION"); });
    r.card("WITHDRAWAL TOP LAYERS");
    r.list(nwd, [&](Integer j, int n) {
        rel.WITHDRAWAL_TOP_LAYER_LIMIT(j) = r.integer(n, "WITHDRAWAL_TOP_LAYER_LIMIT");
        r.require_layer_limit(rel.WITHDRAWAL_TOP_LAYER_LIMIT(j), "WITHDRAWAL_TOP_LAYER_LIMIT");
    });
    r.card("WITHDRAWAL BOTTOM LAYERS");
    r.list(nwd, [&](Integer j, int n) {
        rel.WITHDRAWAL_BOTTOM_LAYER_LIMIT(j) = r.integer(n, "WITHDRAWAL_BOTTOM_LAYER_LIMIT");
        r.require_layer_limit(rel.WITHDRAWAL_BOTTOM_LAYER_LIMIT(j), "WITHDRAWAL_BOTTOM_LAYER_LIMIT");
    });

    const Integer ntr = d.NTRIBUTARIES;
    r.card("TRIBUTARY PLACEMENT");
    r.list(ntr, [&](Integer j, int n) {
        // Uses the same keywords as a structure's inflow, but passes the running field number n,
        // because the placements of successive tributaries share the card.
        rel.TRIBUTARY_PLACEMENT(j) = placement(r, n, "TRIBUTARY_PLACEMENT");
    });
    r.card("TRIBUTARY INTERPOLATION");
    r.list(ntr, [&](Integer j, int n) {
        rel.TRIBUTARY_INTERPOLATION_SWITCH(j) = r.on_switch(n, "TRIBUTARY_INTERPOLATION_SWITCH");
    });
    r.card("TRIBUTARY SEGMENTS");
    r.list(ntr, [&](Integer j, int n) {
        rel.ITR(j) = r.integer(n, "ITR");
        r.require_branch_segment(rel.ITR(j), "ITR");
    });
    r.card("TRIBUTARY TOP ELEVATIONS");
    // Top and bottom elevations are read for each tributary whatever its placement, so that entry
    // j stays aligned across the cards even when only some tributaries use SPECIFY.
    r.list(ntr, [&](Integer j, int n) { rel.TRIBUTARY_TOP_ELEVATION(j) = r.real(n, "TRIBUTARY_TOP_ELEVATION"); });
    r.card("TRIBUTARY BOTTOM ELEVATIONS");
    r.list(ntr, [&](Integer j, int n) {
        rel.TRIBUTARY_BOTTOM_ELEVATION(j) = r.real(n, "TRIBUTARY_BOTTOM_ELEVATION");
    });

    r.card("DISTRIBUTED TRIBUTARIES");
    // Counted by branch, not by tributary: this is one switch record per branch, stored with the
    // branch data instead of in `rel`.
    r.records(d.NBRANCHES, [&](Integer b) {
        s.branch.DISTRIBUTED_TRIBUTARY_SWITCH(b) = r.on_switch(1, "DISTRIBUTED_TRIBUTARY_SWITCH");
    });
}

// The reverse-flow rule: branch 0 means that the run has none.
void read_reverse_flow_card(CardReader& r) {
    RunScalars& run = r.state().run;
    r.card("REVERSED OUTLET FLOW");
    // The length is fixed at six because the card is a single rule rather than a table; the
    // position in the list decides which setting a value belongs to.
    r.list(6, [&](Integer i, int n) {
        // The order must match the switch below, since both are selected by i. The list counts
        // from 1 and the array from 0, so i = 4 picks names[3], REVERSE_FLOW_SOURCE_BRANCH, and
        // case 4 stores it.
        static const char* const names[] = {"REVERSE_FLOW_BRANCH",        "REVERSE_FLOW_TOP_LAYER",
                                            "REVERSE_FLOW_BOTTOM_LAYER",  "REVERSE_FLOW_SOURCE_BRANCH",
                                            "REVERSE_FLOW_SOURCE_TOP_LAYER", "REVERSE_FLOW_SOURCE_BOTTOM_LAYER"};
        const Integer v = r.integer(n, names[i - 1]);
        switch (i) {
            case 1: run.REVERSE_FLOW_BRANCH = v; break;
            case 2: run.REVERSE_FLOW_TOP_LAYER = v; break;
            case 3: run.REVERSE_FLOW_BOTTOM_LAYER = v; break;
            case 4: run.REVERSE_FLOW_SOURCE_BRANCH = v; break;
            case 5: run.REVERSE_FLOW_SOURCE_TOP_LAYER = v; break;
            // Covers i = 6, the last value of the list. Lengthening the list without adding a case
            // would send the extra values here and overwrite this setting.
            default: run.REVERSE_FLOW_SOURCE_BOTTOM_LAYER = v; break;
        }
    });
    // Validation waits until the whole list is in, because the first value decides whether the
    // other five matter. A nonzero branch makes both branches and all four layers subject to
    // checks, while a list of six zeros passes with none.
    if (run.REVERSE_FLOW_BRANCH != 0) {
        r.require_branch(run.REVERSE_FLOW_BRANCH, "REVERSE_FLOW_BRANCH");
        r.require_layer(run.REVERSE_FLOW_TOP_LAYER, "REVERSE_FLOW_TOP_LAYER");
        r.require_layer(run.REVERSE_FLOW_BOTTOM_LAYER, "REVERSE_FLOW_BOTTOM_LAYER");
        r.require_branch(run.REVERSE_FLOW_SOURCE_BRANCH, "REVERSE_FLOW_SOURCE_BRANCH");
        r.require_layer(run.REVERSE_FLOW_SOURCE_TOP_LAYER, "REVERSE_FLOW_SOURCE_TOP_LAYER");
        r.require_layer(run.REVERSE_FLOW_SOURCE_BOTTOM_LAYER, "REVERSE_FLOW_SOURCE_BOTTOM_LAYER");
    } else if (run.REVERSE_FLOW_SOURCE_BRANCH != 0) {
        // Even with the rule off, a source branch that is given must exist. The values 0, 0, 0, 3,
        // 0, 0 check branch 3 and leave the layers alone.
        r.require_branch(run.REVERSE_FLOW_SOURCE_BRANCH, "REVERSE_FLOW_SOURCE_BRANCH");
    }
}

}  // namespace

// The calls fix the order in which the structure cards are requested. The readers take the numbers
// of structures and branches from r.dims(), so the dimensions must be set before this function
// runs.
void read_structure_cards(CardReader& r) {
    read_outlet_cards(r);
    read_pipe_cards(r);
    read_spillway_cards(r);
    read_gate_cards(r);
    read_pump_cards(r);
    read_weir_withdrawal_tributary_cards(r);
    read_reverse_flow_card(r);
}

}  // namespace hs

/*
 * Finds the branch and waterbody at the ends of each spillway, pipe, gate and pump, then sizes and
 * fills the outlet arrays of the branches. One routine serves all four kinds through a table of
 * references into the state, and raises NOUTLETS_MAX on the way. The outlet arrays are allocated
 * from the dimensions after that, so the structures must be located first.
 */
#include "setup/structure_locations.hpp"

#include <string>

#include "core/errors.hpp"
#include "setup/setup_common.hpp"

namespace hs {

namespace {

// The arrays of one structure kind.
struct StructureKind {
    const char* card;           // control-file card, for messages
    const char* name;           // "spillway", ...
    const char* upstream_field;
    const char* downstream_field;
    // A copy taken when the table is built; when false, the whole kind is skipped and its arrays
    // are neither read nor written.
    bool present;
    Integer count;
    // This and the members below refer to the state's own arrays, so what locate writes through
    // them lands in the ModelState, which must outlive the table.
    Array1<Integer>& upstream_segment;
    Array1<Integer>& downstream_segment;
    Array1<Logical>& lateral;
    Array1<Integer>& upstream_branch;
    Array1<Integer>& upstream_waterbody;
    Array1<Integer>& downstream_branch;
    Array1<Integer>& downstream_waterbody;
};

// The lookup is the same for both ends; `upstream` only picks the field and wording of the
// message. A result of 0 never reaches the caller, which uses the branch as an array index.
Integer branch_of_end(const ModelState& s, const StructureKind& k, Integer j, Integer seg, bool upstream) {
    const Integer jb = setup::branch_holding_segment(s, seg);
    if (jb == 0)
        throw InputError(s.input_lines.control_file,
                         s.input_lines.line(upstream ? k.upstream_field : k.downstream_field, j), k.card,
                         upstream ? k.upstream_field : k.downstream_field,
                         std::string(upstream ? "the upstream" : "the downstream") + " segment " +
                             std::to_string(seg) + " of " + k.name + " " + std::to_string(j) +
                             " lies in no branch");
    return jb;
}

// check_grid_layout has already refused a branch without a waterbody, so the 0 case is a second
// guard before the number is stored.
Integer waterbody_of(const ModelState& s, const StructureKind& k, Integer j, Integer jb) {
    const Integer jw = setup::waterbody_holding_branch(s, jb);
    if (jw == 0)
        throw InputError(s.input_lines.control_file, s.input_lines.line(k.upstream_field, j), k.card, k.upstream_field,
                         std::string("branch ") + std::to_string(jb) + " of " + k.name + " " +
                             std::to_string(j) + " lies in no waterbody");
    return jw;
}

void locate(ModelState& s, StructureKind& k) {
    if (!k.present) return;
    for (Integer j = 1; j <= k.count; ++j) {
        const Integer up = k.upstream_segment(j);
        const Integer down = k.downstream_segment(j);
        // A lateral structure turns on the withdrawal flag, and with a nonzero downstream segment
        // the tributary flag too. Both are only set here, never cleared, so a value from elsewhere
        // survives.
        if (k.lateral(j)) {
            if (down != 0) s.run.TRIBUTARIES_PRESENT = true;
            s.run.WITHDRAWALS_PRESENT = true;
        }
        const Integer jb = branch_of_end(s, k, j, up, true);
        k.upstream_branch(j) = jb;
        // An in-line structure at a branch's last segment may leave as an
        // extra outlet of that branch: reserve a slot for it in every branch.
        if (!k.lateral(j) && up == s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb)) s.dims.NOUTLETS_MAX += 1;
        k.upstream_waterbody(j) = waterbody_of(s, k, j, jb);
        // With a downstream segment of 0 there is no lookup, and the downstream branch and
        // waterbody keep the values they had.
        if (down > 0) {
            const Integer jbd = branch_of_end(s, k, j, down, false);
            k.downstream_branch(j) = jbd;
            k.downstream_waterbody(j) = waterbody_of(s, k, j, jbd);
        }
    }
}

}  // namespace

void LOCATE_STRUCTURES(ModelState& s) {
    // Comes first so that a bad branch range is reported against its own card, not as a structure
    // that lies in no branch.
    setup::check_grid_layout(s);
    auto& st = s.struc;
    auto& r = s.run;
    auto& rel = s.rel;
    // A reference, not a copy: the last loop below sees NOUTLETS_MAX as raised by locate.
    const auto& d = s.dims;

    // The initialisers bind by position. The last four arrays have the same type, so swapping two
    // of them still compiles and sends branch numbers into a waterbody array.
    StructureKind kinds[] = {
        {"SPILLWAY", "spillway", "SPILLWAY_UPSTREAM_SEGMENT", "SPILLWAY_DOWNSTREAM_SEGMENT",
         r.SPILLWAYS_PRESENT, d.NSPILLWAYS, st.SPILLWAY_UPSTREAM_SEGMENT, st.SPILLWAY_DOWNSTREAM_SEGMENT,
         st.SPILLWAY_LATERAL, st.SPILLWAY_UPSTREAM_BRANCH, st.SPILLWAY_UPSTREAM_WATERBODY,
         st.SPILLWAY_DOWNSTREAM_BRANCH, st.SPILLWAY_DOWNSTREAM_WATERBODY},
        {"PIPE", "pipe", "PIPE_UPSTREAM_SEGMENT", "PIPE_DOWNSTREAM_SEGMENT", r.PIPES_PRESENT, d.NPIPES,
         st.PIPE_UPSTREAM_SEGMENT, st.PIPE_DOWNSTREAM_SEGMENT, st.PIPE_LATERAL, st.PIPE_UPSTREAM_BRANCH,
         st.PIPE_UPSTREAM_WATERBODY, st.PIPE_DOWNSTREAM_BRANCH, st.PIPE_DOWNSTREAM_WATERBODY},
        {"GATE", "gate", "GATE_UPSTREAM_SEGMENT", "GATE_DOWNSTREAM_SEGMENT", r.GATES_PRESENT, d.NGATES,
         st.GATE_UPSTREAM_SEGMENT, st.GATE_DOWNSTREAM_SEGMENT, st.GATE_LATERAL, st.GATE_UPSTREAM_BRANCH,
         st.GATE_UPSTREAM_WATERBODY, st.GATE_DOWNSTREAM_BRANCH, st.GATE_DOWNSTREAM_WATERBODY},
        {"PUMP", "pump", "PUMP_UPSTREAM_SEGMENT", "PUMP_DOWNSTREAM_SEGMENT", r.PUMPS_PRESENT, d.NPUMPS,
         st.PUMP_UPSTREAM_SEGMENT, st.PUMP_DOWNSTREAM_SEGMENT, st.PUMP_LATERAL, st.PUMP_UPSTREAM_BRANCH,
         st.PUMP_UPSTREAM_WATERBODY, st.PUMP_DOWNSTREAM_BRANCH, st.PUMP_DOWNSTREAM_WATERBODY},
    };
    for (StructureKind& k : kinds) locate(s, k);

    // A source branch outside 1 .. NBRANCHES, such as 0, leaves REVERSE_FLOW_SOURCE_WATERBODY as
    // it was.
    if (r.REVERSE_FLOW_SOURCE_BRANCH >= 1 && r.REVERSE_FLOW_SOURCE_BRANCH <= d.NBRANCHES)
        r.REVERSE_FLOW_SOURCE_WATERBODY = setup::waterbody_holding_branch(s, r.REVERSE_FLOW_SOURCE_BRANCH);

    // The limit for OUTLET_COUNT is the size of the input arrays, not the raised NOUTLETS_MAX.
    // With 5 input slots and three in-line structures at branch ends, NOUTLETS_MAX grows from 5 to
    // 8, yet a count of 6 is refused because the copy below would read past the input.
    const Integer input_slots = rel.STRUCTURE_ELEVATION_INPUT.extent(1);
    rel.allocate_outlet_arrays(s.dims);
    for (Integer jb = 1; jb <= d.NBRANCHES; ++jb) {
        const Integer n = rel.OUTLET_COUNT(jb);
        if (n < 0 || n > input_slots)
            throw InputError(s.input_lines.control_file, s.input_lines.line("OUTLET_COUNT", jb), "OUTLETS", "OUTLET_COUNT",
                             "branch " + std::to_string(jb) + " has " + std::to_string(n) +
                                 " outlet structures; at most " + std::to_string(input_slots) +
                                 " (NOUTLETS_MAX) fit");
        // Only the first n slots are copied; a count of 0 copies nothing, and the slots reserved
        // for in-line structures receive no input values.
        for (Integer js = 1; js <= n; ++js) {
            rel.STRUCTURE_ELEVATION(js, jb) = rel.STRUCTURE_ELEVATION_INPUT(js, jb);
            rel.STRUCTURE_TOP_LAYER_LIMIT(js, jb) = rel.STRUCTURE_TOP_LAYER_LIMIT_INPUT(js, jb);
            rel.STRUCTURE_BOTTOM_LAYER_LIMIT(js, jb) = rel.STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT(js, jb);
            rel.STRUCTURE_WIDTH(js, jb) = rel.STRUCTURE_WIDTH_INPUT(js, jb);
            rel.STRUCTURE_SINK_TYPE(js, jb) = rel.STRUCTURE_SINK_TYPE_INPUT(js, jb);
        }
    }
    // Runs over all slots, not just the n filled ones, so that each flag is set. The three leading
    // blanks are part of the text compared.
    for (Integer jb = 1; jb <= d.NBRANCHES; ++jb)
        for (Integer js = 1; js <= d.NOUTLETS_MAX; ++js)
            rel.STRUCTURE_POINT_SINK(js, jb) = rel.STRUCTURE_SINK_TYPE(js, jb) == "   POINT";
    // Must stay after the copy loop, which reads these arrays.
    rel.release_outlet_input_arrays();
}

}  // namespace hs

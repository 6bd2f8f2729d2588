/*
 * Turns the water levels at both ends of spillways, gates and pipes into discharges, stored in the
 * model state's structure arrays. Spillways and gates are explicit: each pass derives the two
 * levels, copies the coefficients into a law and evaluates it, with no memory of earlier steps.
 * Pipes carry a solution from step to step, so PIPE_FLOW runs the culvert solver over sub-steps
 * and stores their mean flow. PIPE_FLOW_INITIALIZE must come before any other pipe call except the
 * solver's own start-up, and SAVE_PIPE_STATE before the RESTORE_PIPE_STATE that undoes an attempt.
 */
#include "structures/structure_flows.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.hpp"
#include "core/number_format.hpp"
#include "structures/pipe_section.hpp"

namespace hs {

namespace {

constexpr Real SUBMERGENCE_RATIO = 0.67;
constexpr Real TWO_GRAVITY = 19.62;  // m/s^2, 2 g of the velocity head

// a * |h|^b with the sign of h.
Real signed_power(Real a, Real h, Real b) {
    // A negative base with a fractional exponent would give NaN, so the power is taken of the
    // magnitude and the sign put back.
    return h >= 0.0 ? a * std::pow(h, b) : -a * std::pow(-h, b);
}

// Higher and lower of the two levels and the direction of the flow they
// drive: +1 downstream when u >= d, -1 otherwise.  A free outfall has no
// downstream level and drives downstream only.
struct Levels {
    // low is only a filler 0 when has_low is false, so has_low must be tested before low is used.
    Real high, low;
    Real sign;
    bool has_low;
};
Levels order_levels(Real u, Real d, bool has_downstream) {
    if (!has_downstream) return {u, 0.0, 1.0, false};
    // Equal levels count as downstream, with a level difference of 0.
    if (u >= d) return {u, d, 1.0, true};
    return {d, u, -1.0, true};
}

// The lower level submerges the structure when it stands well above the
// bottom: its height above the bottom is more than 0.67 of the driving
// level's (with the velocity head added).
bool submerged(const Levels& lv, Real bottom_top, Real v) {
    if (!lv.has_low) return false;
    const Real low = lv.low - bottom_top;
    if (!(low > 0.0)) return false;
    // With the bottom at 100, levels 110 and 107 and no velocity, 7 / 10 = 0.7 counts as
    // submerged; a lower level of 106 gives 0.6 and does not. The divisor is positive because high
    // is at least low, which is above the bottom here.
    return low / (v * v / TWO_GRAVITY + lv.high - bottom_top) > SUBMERGENCE_RATIO;
}

// Free head over the crest: the driving level above the crest, or above the
// lower level where that stands higher than the crest.
Real free_head(const Levels& lv, Real crest) {
    // For a crest at 100 and a high level of 103, a low level of 101 leaves a head of 2, while one
    // of 99 leaves 3. Both forms agree when low equals the crest, so the head does not jump there.
    if (lv.has_low && lv.low > crest) return lv.high - lv.low;
    return lv.high - crest;
}

Real bottom_layer_top(const ModelState& s, Integer iu, Integer id) {
    const Real eu = s.cell.LAYER_TOP_ELEVATION(s.seg.BOTTOM_LAYER(iu), iu);
    // Segment 0 means no downstream segment and must not be used as an index.
    if (id == 0) return eu;
    return std::max(eu, s.cell.LAYER_TOP_ELEVATION(s.seg.BOTTOM_LAYER(id), id));
}

}  // namespace

Real structure_upstream_level(const ModelState& s, Integer i, Integer jb, Integer jw, bool lateral) {
    Real el = s.cell.LAYER_TOP_ELEVATION(s.wb.KTWB(jw), i) - s.seg.Z(i) * s.branch.BRANCH_SLOPE_COSINE(jb);
    // Half a segment of slope leads from the centre to the downstream face: a sine of 0.001 over
    // 1000 m lowers the level by 0.5 m. A lateral intake keeps the level at the centre.
    if (!lateral) el -= s.branch.BRANCH_SLOPE_SINE(jb) * s.seg.SEGMENT_LENGTH(i) * 0.5;
    return el;
}

Real structure_downstream_level(const ModelState& s, Integer i, Integer jb, Integer jw) {
    Real el = s.cell.LAYER_TOP_ELEVATION(s.wb.KTWB(jw), i) - s.seg.Z(i) * s.branch.BRANCH_SLOPE_COSINE(jb);
    // Only the first segment of the branch receives at its upstream face, half a segment of slope
    // higher; elsewhere the centre level stands.
    if (s.branch.BRANCH_UPSTREAM_SEGMENT(jb) == i) el += s.branch.BRANCH_SLOPE_SINE(jb) * s.seg.SEGMENT_LENGTH(i) * 0.5;
    return el;
}

Real spillway_law_flow(const WeirLaw& law, Real u, Real d, bool has_downstream, Real bottom_top, Real v) {
    const Levels lv = order_levels(u, d, has_downstream);
    // Both levels at or below the crest: nothing flows over it.
    if (lv.high <= law.crest) return 0.0;
    // A zero submerged coefficient switches the submerged law off; the free law then also covers
    // high lower levels, through the reduced head of free_head.
    if (law.submerged_coefficient != 0.0 && submerged(lv, bottom_top, v))
        return lv.sign * law.submerged_coefficient * std::pow(lv.high - lv.low, law.submerged_exponent);
    // Crest 100, levels 103 and 99, coefficient 10 and exponent 1.5 give 10 * 3^1.5, about 52
    // m^3/s; swapping the two levels gives about -52 when the free law still applies.
    return lv.sign * signed_power(law.free_coefficient, free_head(lv, law.crest), law.free_exponent);
}

Real gate_law_flow(const GateLaw& law, Real u, Real d, bool has_downstream, Real bottom_top, Real v) {
    const Real o = std::max(law.opening, 0.0);
    // A closed gate passes nothing whatever its exponents; a power with exponent 0 would otherwise
    // yield 1 for a zero opening.
    if (o == 0.0) return 0.0;
    const Levels lv = order_levels(u, d, has_downstream);
    if (lv.high <= law.sill) return 0.0;
    // This one test, tied to submerged_coefficient, selects the submerged variant for both the
    // weir and the opening laws below.
    const bool sub = law.submerged_coefficient != 0.0 && submerged(lv, bottom_top, v);
    // A gate opened to at least 0.8 of the driving level's height over the sill acts as a weir,
    // and the opening drops out of the formula: with 2 m over the sill that starts at 1.6 m. A
    // zero weir coefficient keeps the gate on the opening laws.
    const bool weir = law.weir_free_coefficient != 0.0 && o >= 0.8 * (lv.high - law.sill);
    if (weir) {
        if (sub)
            return lv.sign * law.weir_submerged_coefficient * std::pow(lv.high - lv.low, law.weir_submerged_exponent);
        return lv.sign * signed_power(law.weir_free_coefficient, free_head(lv, law.sill), law.weir_free_exponent);
    }
    if (sub)
        return lv.sign * law.submerged_coefficient * std::pow(lv.high - lv.low, law.submerged_head_exponent) *
               std::pow(o, law.submerged_opening_exponent);
    // The reference elevation below replaces this head whenever it is nonzero, and GateLaw's
    // default of 1.0 counts as nonzero: a caller without a submerged law must set it to 0 to
    // measure from the sill. With a driving level of 103 and a reference of 98 the head is 5.
    Real h = free_head(lv, law.sill);
    // Without a submerged law a submerged opening exponent stands for the
    // elevation the free head is measured from.
    if (law.submerged_coefficient == 0.0 && law.submerged_opening_exponent != 0.0)
        h = lv.high - law.submerged_opening_exponent;
    // The head can be negative when the reference elevation lies above the driving level;
    // signed_power then turns the flow around.
    return lv.sign * signed_power(law.free_coefficient, h, law.free_head_exponent) *
           std::pow(o, law.free_opening_exponent);
}

void SPILLWAY_FLOW(ModelState& s) {
    StructureArrays& st = s.struc;
    for (Integer p = 1; p <= s.dims.NSPILLWAYS; ++p) {
        const Integer iu = st.SPILLWAY_UPSTREAM_SEGMENT(p), id = st.SPILLWAY_DOWNSTREAM_SEGMENT(p);
        const Real u = structure_upstream_level(s, iu, st.SPILLWAY_UPSTREAM_BRANCH(p),
                                                st.SPILLWAY_UPSTREAM_WATERBODY(p), st.SPILLWAY_LATERAL(p));
        // The 0 is never read as a level, since id != 0 is passed on as has_downstream.
        const Real d = id == 0 ? 0.0
                               : structure_downstream_level(s, id, st.SPILLWAY_DOWNSTREAM_BRANCH(p),
                                                            st.SPILLWAY_DOWNSTREAM_WATERBODY(p));
        WeirLaw law;
        law.crest = st.SPILLWAY_CREST_ELEVATION(p);
        law.free_coefficient = st.SPILLWAY_FREE_COEFFICIENT(p);
        law.free_exponent = st.SPILLWAY_FREE_EXPONENT(p);
        law.submerged_coefficient = st.SPILLWAY_SUBMERGED_COEFFICIENT(p);
        law.submerged_exponent = st.SPILLWAY_SUBMERGED_EXPONENT(p);
        // Velocity in the surface layer of the upstream waterbody; only its square enters, so its
        // direction does not matter.
        const Real v = s.cell.U(s.wb.KTWB(st.SPILLWAY_UPSTREAM_WATERBODY(p)), iu);
        st.SPILLWAY_DISCHARGE(p) = spillway_law_flow(law, u, d, id != 0, bottom_layer_top(s, iu, id), v);
    }
}

void GATE_FLOW(ModelState& s) {
    StructureArrays& st = s.struc;
    for (Integer g = 1; g <= s.dims.NGATES; ++g) {
        const Integer iu = st.GATE_UPSTREAM_SEGMENT(g), id = st.GATE_DOWNSTREAM_SEGMENT(g);
        const Real u = structure_upstream_level(s, iu, st.GATE_UPSTREAM_BRANCH(g), st.GATE_UPSTREAM_WATERBODY(g),
                                                st.GATE_LATERAL(g));
        const Real d = id == 0 ? 0.0
                               : structure_downstream_level(s, id, st.GATE_DOWNSTREAM_BRANCH(g),
                                                            st.GATE_DOWNSTREAM_WATERBODY(g));
        GateLaw law;
        law.sill = st.GATE_SILL_ELEVATION(g);
        // Passed on unclamped; gate_law_flow treats a negative opening as closed.
        law.opening = st.GATE_OPENING(g);
        law.free_coefficient = st.GATE_FREE_COEFFICIENT(g);
        law.free_head_exponent = st.GATE_FREE_HEAD_EXPONENT(g);
        law.free_opening_exponent = st.GATE_FREE_OPENING_EXPONENT(g);
        law.submerged_coefficient = st.GATE_SUBMERGED_COEFFICIENT(g);
        law.submerged_head_exponent = st.GATE_SUBMERGED_HEAD_EXPONENT(g);
        law.submerged_opening_exponent = st.GATE_SUBMERGED_OPENING_EXPONENT(g);
        law.weir_free_coefficient = st.GATE_WEIR_FREE_COEFFICIENT(g);
        law.weir_free_exponent = st.GATE_WEIR_FREE_EXPONENT(g);
        law.weir_submerged_coefficient = st.GATE_WEIR_SUBMERGED_COEFFICIENT(g);
        law.weir_submerged_exponent = st.GATE_WEIR_SUBMERGED_EXPONENT(g);
        const Real v = s.cell.U(s.wb.KTWB(st.GATE_UPSTREAM_WATERBODY(g)), iu);
        st.GATE_DISCHARGE(g) = gate_law_flow(law, u, d, id != 0, bottom_layer_top(s, iu, id), v);
    }
}

// ---------------------------------------------------------------------------
// Pipes

void PipeFlows::OPEN_CHANNEL_INITIALIZE(ModelState&) { culvert.OPEN_CHANNEL_INITIALIZE(case_dir_); }

void PipeFlows::PIPE_FLOW_INITIALIZE(ModelState& s) {
    const Integer n = s.dims.NPIPES;
    flags.PIPE_FIRST_CALL.allocate("PIPE_FIRST_CALL", n);
    flags.PIPE_RESTART.allocate("PIPE_RESTART", n);
    flags.PIPE_MAX_VELOCITY.allocate("PIPE_MAX_VELOCITY", n);
    flags.PIPE_FIRST_CALL.fill(true);
    flags.PIPE_RESTART.fill(true);
    // A small positive start value, so that pipe_substep has a velocity to divide by before the
    // first solution.
    flags.PIPE_MAX_VELOCITY.fill(0.01);
    first_call_saved_.allocate("PIPE_FIRST_CALL_SAVED", n);
    restart_saved_.allocate("PIPE_RESTART_SAVED", n);
    max_velocity_saved_.allocate("PIPE_MAX_VELOCITY_SAVED", n);
    substeps_taken.allocate("PIPE_SUBSTEPS_TAKEN", n);
}

// Copies six arrays of the model state and three kept in this class. Each pair must also appear,
// reversed, in RESTORE_PIPE_STATE, or a repeated attempt would start from values left by the
// rejected one. PIPE_DISCHARGE is left out because PIPE_FLOW sets it for every pipe.
void PipeFlows::SAVE_PIPE_STATE(ModelState& s) {
    StructureArrays& st = s.struc;
    // std::copy does not resize its target, so the saved arrays must already be allocated at least
    // as large as their sources.
    auto copy = [](auto& to, const auto& from) { std::copy(from.begin(), from.end(), to.begin()); };
    copy(st.PIPE_SOLUTION_SAVED, st.PIPE_SOLUTION);
    copy(st.PIPE_NODE_VELOCITY_SAVED, st.PIPE_NODE_VELOCITY);
    copy(st.PIPE_NODE_VELOCITY_PREVIOUS_SAVED, st.PIPE_NODE_VELOCITY_PREVIOUS);
    copy(st.PIPE_SOLUTION_PREVIOUS_SAVED, st.PIPE_SOLUTION_PREVIOUS);
    copy(st.PIPE_SUBSTEP_PREVIOUS_SAVED, st.PIPE_SUBSTEP_PREVIOUS);
    copy(st.PIPE_DISCHARGE_PREVIOUS_SAVED, st.PIPE_DISCHARGE_PREVIOUS);
    copy(first_call_saved_, flags.PIPE_FIRST_CALL);
    copy(restart_saved_, flags.PIPE_RESTART);
    copy(max_velocity_saved_, flags.PIPE_MAX_VELOCITY);
}

// Leaves the saved copies untouched, so the same starting state can be restored again after
// several rejections.
void PipeFlows::RESTORE_PIPE_STATE(ModelState& s) {
    StructureArrays& st = s.struc;
    auto copy = [](auto& to, const auto& from) { std::copy(from.begin(), from.end(), to.begin()); };
    copy(st.PIPE_SOLUTION, st.PIPE_SOLUTION_SAVED);
    copy(st.PIPE_NODE_VELOCITY, st.PIPE_NODE_VELOCITY_SAVED);
    copy(st.PIPE_NODE_VELOCITY_PREVIOUS, st.PIPE_NODE_VELOCITY_PREVIOUS_SAVED);
    copy(st.PIPE_SOLUTION_PREVIOUS, st.PIPE_SOLUTION_PREVIOUS_SAVED);
    copy(st.PIPE_SUBSTEP_PREVIOUS, st.PIPE_SUBSTEP_PREVIOUS_SAVED);
    copy(st.PIPE_DISCHARGE_PREVIOUS, st.PIPE_DISCHARGE_PREVIOUS_SAVED);
    copy(flags.PIPE_FIRST_CALL, first_call_saved_);
    copy(flags.PIPE_RESTART, restart_saved_);
    copy(flags.PIPE_MAX_VELOCITY, max_velocity_saved_);
}

Real pipe_substep(Real remaining, Real spacing, Real max_velocity) {
    // Written as a negation so that a NaN velocity also takes the whole remaining time.
    if (!(max_velocity > 0.0)) return remaining;
    // With 10 m spacing and 2 m/s the limit is 4 s. Of 20 s left it takes 4; of 6 s left it takes
    // 3, leaving another 3 instead of a sliver of 2; of 3 s left it takes all.
    Real dt = PipeFlows::PIPE_COURANT_FACTOR * spacing / max_velocity;
    if (dt > remaining)
        dt = remaining;
    else if (dt > 0.5 * remaining)
        dt = 0.5 * remaining;
    // A step of 0 would keep the loop in PIPE_FLOW from ever finishing.
    return dt > 0.0 ? dt : remaining;
}

void PipeFlows::PIPE_FLOW(ModelState& s, Integer nit, Real jday) {
    StructureArrays& st = s.struc;
    const Real dlt = s.run.DLT;
    // The step length divides the summed flow and bounds the sub-step loop, so zero, negative and
    // non-finite values stop the run here.
    if (!(dlt > 0.0) || !std::isfinite(dlt))
        throw ModelStop("the pipe flows were asked for a timestep of " + format_general(dlt, 12, 4) + " s");
    const Real first_substep = dlt / 10.0;

    for (Integer jp = 1; jp <= s.dims.NPIPES; ++jp) {
        substeps_taken(jp) = 0;
        // The solver receives the pipe through this shared record, which must describe pipe jp
        // before OPEN_CHANNEL is called.
        current.CURRENT_PIPE_DIAMETER = st.PIPE_DIAMETER(jp);
        current.CURRENT_PIPE_LENGTH = st.PIPE_LENGTH(jp);
        current.CURRENT_PIPE_FRICTION = st.PIPE_FRICTION(jp);
        current.CURRENT_PIPE_MINOR_LOSS = st.PIPE_MINOR_LOSS(jp);
        current.CURRENT_PIPE_UPSTREAM_INVERT = st.PIPE_UPSTREAM_INVERT(jp);
        current.CURRENT_PIPE_DOWNSTREAM_INVERT = st.PIPE_DOWNSTREAM_INVERT(jp);
        const Real D = current.CURRENT_PIPE_DIAMETER;
        const Real ui = current.CURRENT_PIPE_UPSTREAM_INVERT;
        const Real di = current.CURRENT_PIPE_DOWNSTREAM_INVERT;
        // Twice the length over NPIPE_NODES - 1; this is the distance the sub-step limit works
        // with.
        const Real spacing = current.CURRENT_PIPE_LENGTH / ((CulvertSolver::NPIPE_NODES - 1) * 0.5);

        const Real el_up = structure_upstream_level(s, st.PIPE_UPSTREAM_SEGMENT(jp), st.PIPE_UPSTREAM_BRANCH(jp),
                                                    st.PIPE_UPSTREAM_WATERBODY(jp), st.PIPE_LATERAL(jp));
        const bool has_down = st.PIPE_DOWNSTREAM_SEGMENT(jp) != 0;
        const Real el_down = has_down ? structure_downstream_level(s, st.PIPE_DOWNSTREAM_SEGMENT(jp),
                                                                   st.PIPE_DOWNSTREAM_BRANCH(jp),
                                                                   st.PIPE_DOWNSTREAM_WATERBODY(jp))
                                      : std::min(-1.0, di - 1.0);  // free outfall: below the invert
        const Real higher_invert = std::max(ui, di);

        // The head end is upstream when its level is strictly higher.
        const bool head_upstream = el_up > el_down;
        // Depth over the invert at the end with the higher level.
        const Real head_depth = head_upstream ? el_up - ui : el_down - di;
        // A free outfall (no downstream segment) never draws water back.
        const bool outfall_reverse = !has_down && !head_upstream;
        // Water must clear the higher invert by more than 1 mm at one end at least. With inverts
        // 10 and 9 and levels 9.2 and 9.5, the head end is 0.5 m deep, yet nothing can pass.
        const bool cut_off = D == 0.0 || current.CURRENT_PIPE_LENGTH <= 0.0 ||
                             (el_up <= higher_invert + 0.001 && el_down <= higher_invert + 0.001) ||
                             head_depth < 0.02 || outfall_reverse;
        if (cut_off) {
            st.PIPE_DISCHARGE(jp) = 0.0;
            flags.PIPE_RESTART(jp) = true;
        } else {
            // DEPTHCRIT returns 0 for no flow, so a nearly still pipe gets a small flow to
            // estimate its tail depth from.
            if (std::abs(st.PIPE_DISCHARGE_PREVIOUS(jp)) < 0.001) st.PIPE_DISCHARGE_PREVIOUS(jp) = 0.001;

            Real el1 = el_up, el2 = el_down;
            bool critical = false;
            bool tail_upstream = false;
            // With both ends covered to the crown, the two water levels themselves are the
            // boundaries.
            const bool full = el_up >= ui + D && el_down >= di + D;
            if (!full) {
                const Real tail_depth = head_upstream ? el_down - di : el_up - ui;
                const Real yc = DEPTHCRIT(std::abs(st.PIPE_DISCHARGE_PREVIOUS(jp)), D);
                // A tail shallower than critical depth cannot control the flow, so critical depth
                // becomes the boundary there. With the downstream invert at 9, a level of 9.1 and
                // yc of 0.4, el2 becomes 9.4.
                if (tail_depth <= yc) {
                    critical = true;
                    tail_upstream = el_up <= el_down;
                    if (tail_upstream)
                        el1 = ui + yc;
                    else
                        el2 = di + yc;
                }
            }

            Real flow_sum = 0.0, elapsed = 0.0;
            Real dt = first_substep;
            // Bounded only by the time left: each sub-step is positive and
            // never longer than what is left of the step.
            while (true) {
                // When nit is 0, dt stays at a tenth of the step. Otherwise the limit is worked
                // out anew on each pass from the time left and the pipe's current largest
                // velocity.
                if (nit != 0) dt = pipe_substep(dlt - elapsed, spacing, flags.PIPE_MAX_VELOCITY(jp));
                culvert.OPEN_CHANNEL(s, flags, current, el1, el2, st.PIPE_DISCHARGE(jp), jp, dt, jday);
                ++substeps_taken(jp);
                if (critical) {
                    // Without flow there is no critical depth: the tail keeps
                    // the boundary level it had.
                    const Real q = std::abs(st.PIPE_DISCHARGE(jp));
                    if (q > 0.0) {
                        // The boundary follows the discharge just computed, so the next sub-step
                        // sees the matching critical depth.
                        const Real yc = DEPTHCRIT(q, D);
                        if (tail_upstream)
                            el1 = ui + yc;
                        else
                            el2 = di + yc;
                    }
                }
                // Weighted by duration, as sub-steps may differ: 4 s at 5 and 6 s at 7 m^3/s
                // average 6.2 over a 10 s step.
                flow_sum += dt * st.PIPE_DISCHARGE(jp);
                elapsed += dt;
                // The tolerance absorbs rounding in elapsed; ten tenths may add up to slightly
                // less than dlt and would otherwise cost one more tiny sub-step.
                if (dlt - PIPE_TIME_TOLERANCE <= elapsed) break;
            }
            st.PIPE_DISCHARGE(jp) = flow_sum / dlt;
            // A free outfall delivers out of the model only.
            if (!has_down && st.PIPE_DISCHARGE(jp) < 0.0) st.PIPE_DISCHARGE(jp) = 0.0;
        }
        // Read by the next call to estimate the tail's critical depth; RESTORE_PIPE_STATE takes it
        // back if the attempt is rejected.
        st.PIPE_DISCHARGE_PREVIOUS(jp) = st.PIPE_DISCHARGE(jp);
        // Also catches a pipe that was solved but ended at exactly zero, such as an outfall whose
        // negative mean was cut off above.
        if (st.PIPE_DISCHARGE(jp) == 0.0) flags.PIPE_RESTART(jp) = true;
    }
}

}  // namespace hs

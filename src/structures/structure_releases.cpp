/*
 * Turns the flow of each pump, pipe, spillway and gate into things the rest of the step can
 * handle: outlets, withdrawals, tributaries and internal inflow. COMPUTE_STRUCTURE_RELEASES packs
 * each structure into a Release, and ROUTE_RELEASE takes its water out at one end, sums heat and
 * constituents over the layers it came from, and hands them in at the other. Entries are appended
 * after the control file's own, so RESET_RELEASE_LISTS has to run before the routing of every
 * attempt. The services find their place through scalars in s.run, set just before each call, and
 * constituent sums pass through the shared RELEASE_CONCENTRATION array.
 */
#include "structures/structure_releases.hpp"

#include <algorithm>
#include <string>

#include "core/errors.hpp"
#include "core/keywords.hpp"

namespace hs {

namespace {

// The leading blank is part of the text compared with a placement Keyword; it pads each
// seven-letter word to eight characters.
constexpr const char* DENSITY_TEXT = " DENSITY";
constexpr const char* SPECIFY_TEXT = " SPECIFY";

// Z counts downward from the top of the surface layer, so a positive Z lowers the surface: a layer
// top of 100 m, Z of 0.5 and a cosine of 1 give 99.5 m.
Real water_surface(const ModelState& s, Integer i, Integer jb, Integer jw) {
    return s.cell.LAYER_TOP_ELEVATION(s.wb.KTWB(jw), i) - s.seg.Z(i) * s.branch.BRANCH_SLOPE_COSINE(jb);
}

// Flow-weighted sums of a release leaving cells (K, is) with layer flows F(K).
struct Mix {
    // heat is flow times temperature, so it becomes a temperature only after division by q, which
    // callers first test for zero. The constituent sums are not held here but in
    // RELEASE_CONCENTRATION.
    Real q = 0.0, heat = 0.0;
};

// Callers test for room before they raise their counter, so a counter never points past its list
// when this throws. Entries appended earlier in the attempt stay where they are.
[[noreturn]] void list_full(const char* list, const Release& r) {
    // The order must follow Release::Kind. PUMP is -1, hence the shift by one in the index below:
    // SPILLWAY (0) reads kinds[1] and PIPE (2) reads kinds[3].
    static const char* const kinds[] = {"pump", "spillway", "gate", "pipe"};
    throw ModelStop(std::string("no free ") + list + " entry is left for the release of " +
                    kinds[static_cast<int>(r.kind) + 1] + " " + std::to_string(r.structure));
}

}  // namespace

void StructureReleases::RESET_RELEASE_LISTS(ModelState& s, ReleaseCounters counters) {
    // ReleaseCounters is passed by value but holds references, so these assignments, and the
    // increments in ROUTE_RELEASE, reach the caller's own counters.
    counters.withdrawals = s.dims.NWITHDRAWALS;
    counters.tributaries = s.dims.NTRIBUTARIES;
    // In-line releases are appended from OUTLET_COUNT + 1 on. Without this line a repeated attempt
    // would stack its outlets on those of the last one until the list ran full.
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) s.rel.OUTLET_COUNT_THIS_STEP(jb) = s.rel.OUTLET_COUNT(jb);
    // An appended withdrawal entry carries another release in the next
    // attempt: its gas flags belong to this attempt alone.
    for (Integer jw = s.dims.NWITHDRAWALS + 1; jw <= s.dims.NWITHDRAWAL_ENTRIES; ++jw) {
        // Entries up to NWITHDRAWALS are outside the loop because the routing sets no flags on
        // them: the first entry it appends is NWITHDRAWALS + 1.
        for (Integer p = 1; p <= s.dims.NSPILLWAYS; ++p) s.struc.SPILLWAY_GAS_RELEASE(jw, p) = false;
        for (Integer g = 1; g <= s.dims.NGATES; ++g) s.struc.GATE_GAS_RELEASE(jw, g) = false;
        s.rel.RELEASE_WITHDRAWAL(jw) = 0;
    }
}

bool StructureReleases::PUMP_RUNS(const ModelState& s, Integer jp) {
    const StructureArrays& st = s.struc;
    const Real jday = s.run.JDAY;
    // The window is half open: with start 10 and end 20 the pump can run at day 10.0 but not at
    // day 20.0, so two windows that meet at one day do not overlap.
    if (!(st.PUMP_START_JDAY(jp) <= jday && jday < st.PUMP_END_JDAY(jp))) return false;
    const Real el = structure_upstream_level(s, st.PUMP_UPSTREAM_SEGMENT(jp), st.PUMP_UPSTREAM_BRANCH(jp),
                                             st.PUMP_UPSTREAM_WATERBODY(jp), st.PUMP_LATERAL(jp));
    // Both elevations have to be met, so the higher one decides: with off at 100 m and on at 101
    // m, a level of 100.5 m gives false. The test on discharge also means that no pump reaches the
    // reversed part of the routing through COMPUTE_STRUCTURE_RELEASES.
    return st.PUMP_DISCHARGE(jp) > 0.0 && el > st.PUMP_OFF_ELEVATION(jp) && el >= st.PUMP_ON_ELEVATION(jp);
}

// The reverse and up-end placement fields keep their defaults, since a pump that passed PUMP_RUNS
// has a positive flow and the routing reads those fields for negative flows only.
Release StructureReleases::pump_release(const ModelState& s, Integer jp) {
    const StructureArrays& st = s.struc;
    Release r;
    r.kind = Release::PUMP;
    r.structure = jp;
    r.q = st.PUMP_DISCHARGE(jp);
    r.jwu = st.PUMP_UPSTREAM_WATERBODY(jp);
    r.jbu = st.PUMP_UPSTREAM_BRANCH(jp);
    r.ius = st.PUMP_UPSTREAM_SEGMENT(jp);
    r.jwd = st.PUMP_DOWNSTREAM_WATERBODY(jp);
    r.jbd = st.PUMP_DOWNSTREAM_BRANCH(jp);
    r.ids = st.PUMP_DOWNSTREAM_SEGMENT(jp);
    r.lateral = st.PUMP_LATERAL(jp);
    // One set of intake limits fills both the outlet and the withdrawal fields, because
    // ROUTE_RELEASE decides between the two exits later, from the geometry.
    r.outlet_top = r.withdrawal_top = st.PUMP_TOP_LAYER_LIMIT(jp);
    r.outlet_bottom = r.withdrawal_bottom = st.PUMP_BOTTOM_LAYER_LIMIT(jp);
    r.outlet_elevation = r.withdrawal_elevation = st.PUMP_ELEVATION(jp);
    r.down_placement = st.PUMP_INFLOW_PLACEMENT(jp);
    r.down_top = st.PUMP_INFLOW_TOP_ELEVATION(jp);
    r.down_bottom = st.PUMP_INFLOW_BOTTOM_ELEVATION(jp);
    return r;
}

// A pipe has its own invert and layer limits at each end and may flow either way, so the reverse
// fields come from the down end: a negative discharge is withdrawn at the downstream invert. The
// gas flag stays false, which keeps pipes out of every gas step.
Release StructureReleases::pipe_release(const ModelState& s, Integer jp) {
    const StructureArrays& st = s.struc;
    Release r;
    r.kind = Release::PIPE;
    r.structure = jp;
    r.q = st.PIPE_DISCHARGE(jp);
    r.jwu = st.PIPE_UPSTREAM_WATERBODY(jp);
    r.jbu = st.PIPE_UPSTREAM_BRANCH(jp);
    r.ius = st.PIPE_UPSTREAM_SEGMENT(jp);
    r.jwd = st.PIPE_DOWNSTREAM_WATERBODY(jp);
    r.jbd = st.PIPE_DOWNSTREAM_BRANCH(jp);
    r.ids = st.PIPE_DOWNSTREAM_SEGMENT(jp);
    r.lateral = st.PIPE_LATERAL(jp);
    // An outlet exit takes the down end's limits.
    r.outlet_top = st.PIPE_DOWNSTREAM_TOP_LAYER_LIMIT(jp);
    r.outlet_bottom = st.PIPE_DOWNSTREAM_BOTTOM_LAYER_LIMIT(jp);
    r.outlet_elevation = st.PIPE_UPSTREAM_INVERT(jp);
    r.withdrawal_top = st.PIPE_UPSTREAM_TOP_LAYER_LIMIT(jp);
    r.withdrawal_bottom = st.PIPE_UPSTREAM_BOTTOM_LAYER_LIMIT(jp);
    r.withdrawal_elevation = st.PIPE_UPSTREAM_INVERT(jp);
    r.reverse_top = st.PIPE_DOWNSTREAM_TOP_LAYER_LIMIT(jp);
    r.reverse_bottom = st.PIPE_DOWNSTREAM_BOTTOM_LAYER_LIMIT(jp);
    r.reverse_elevation = st.PIPE_DOWNSTREAM_INVERT(jp);
    r.down_placement = st.PIPE_DOWNSTREAM_INFLOW_PLACEMENT(jp);
    r.down_top = st.PIPE_DOWNSTREAM_INFLOW_TOP_ELEVATION(jp);
    r.down_bottom = st.PIPE_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION(jp);
    r.up_placement = st.PIPE_UPSTREAM_INFLOW_PLACEMENT(jp);
    r.up_top = st.PIPE_UPSTREAM_INFLOW_TOP_ELEVATION(jp);
    r.up_bottom = st.PIPE_UPSTREAM_INFLOW_BOTTOM_ELEVATION(jp);
    return r;
}

Release StructureReleases::spillway_release(const ModelState& s, Integer p) {
    const StructureArrays& st = s.struc;
    Release r;
    r.kind = Release::SPILLWAY;
    r.structure = p;
    r.q = st.SPILLWAY_DISCHARGE(p);
    r.jwu = st.SPILLWAY_UPSTREAM_WATERBODY(p);
    r.jbu = st.SPILLWAY_UPSTREAM_BRANCH(p);
    r.ius = st.SPILLWAY_UPSTREAM_SEGMENT(p);
    r.jwd = st.SPILLWAY_DOWNSTREAM_WATERBODY(p);
    r.jbd = st.SPILLWAY_DOWNSTREAM_BRANCH(p);
    r.ids = st.SPILLWAY_DOWNSTREAM_SEGMENT(p);
    r.lateral = st.SPILLWAY_LATERAL(p);
    r.outlet_top = r.withdrawal_top = st.SPILLWAY_UPSTREAM_TOP_LAYER_LIMIT(p);
    r.outlet_bottom = r.withdrawal_bottom = st.SPILLWAY_UPSTREAM_BOTTOM_LAYER_LIMIT(p);
    // One crest serves both directions; only the layer limits and the inflow placement differ
    // between the ends.
    r.outlet_elevation = r.withdrawal_elevation = r.reverse_elevation = st.SPILLWAY_CREST_ELEVATION(p);
    r.reverse_top = st.SPILLWAY_DOWNSTREAM_TOP_LAYER_LIMIT(p);
    r.reverse_bottom = st.SPILLWAY_DOWNSTREAM_BOTTOM_LAYER_LIMIT(p);
    r.down_placement = st.SPILLWAY_DOWNSTREAM_INFLOW_PLACEMENT(p);
    r.down_top = st.SPILLWAY_DOWNSTREAM_INFLOW_TOP_ELEVATION(p);
    r.down_bottom = st.SPILLWAY_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION(p);
    r.up_placement = st.SPILLWAY_UPSTREAM_INFLOW_PLACEMENT(p);
    r.up_top = st.SPILLWAY_UPSTREAM_INFLOW_TOP_ELEVATION(p);
    r.up_bottom = st.SPILLWAY_UPSTREAM_INFLOW_BOTTOM_ELEVATION(p);
    // The switch alone does not bring in the gas equation: ROUTE_RELEASE also wants a positive
    // flow and a total_dissolved_gas service that is set.
    r.gas = is_on(st.SPILLWAY_GAS_SWITCH(p));
    return r;
}

// Mapped field by field like spillway_release, with the sill in the crest's place. A change to how
// one of them fills its ends usually has to be made in the other as well.
Release StructureReleases::gate_release(const ModelState& s, Integer g) {
    const StructureArrays& st = s.struc;
    Release r;
    r.kind = Release::GATE;
    r.structure = g;
    r.q = st.GATE_DISCHARGE(g);
    r.jwu = st.GATE_UPSTREAM_WATERBODY(g);
    r.jbu = st.GATE_UPSTREAM_BRANCH(g);
    r.ius = st.GATE_UPSTREAM_SEGMENT(g);
    r.jwd = st.GATE_DOWNSTREAM_WATERBODY(g);
    r.jbd = st.GATE_DOWNSTREAM_BRANCH(g);
    r.ids = st.GATE_DOWNSTREAM_SEGMENT(g);
    r.lateral = st.GATE_LATERAL(g);
    r.outlet_top = r.withdrawal_top = st.GATE_UPSTREAM_TOP_LAYER_LIMIT(g);
    r.outlet_bottom = r.withdrawal_bottom = st.GATE_UPSTREAM_BOTTOM_LAYER_LIMIT(g);
    r.outlet_elevation = r.withdrawal_elevation = r.reverse_elevation = st.GATE_SILL_ELEVATION(g);
    r.reverse_top = st.GATE_DOWNSTREAM_TOP_LAYER_LIMIT(g);
    r.reverse_bottom = st.GATE_DOWNSTREAM_BOTTOM_LAYER_LIMIT(g);
    r.down_placement = st.GATE_DOWNSTREAM_INFLOW_PLACEMENT(g);
    r.down_top = st.GATE_DOWNSTREAM_INFLOW_TOP_ELEVATION(g);
    r.down_bottom = st.GATE_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION(g);
    r.up_placement = st.GATE_UPSTREAM_INFLOW_PLACEMENT(g);
    r.up_top = st.GATE_UPSTREAM_INFLOW_TOP_ELEVATION(g);
    r.up_bottom = st.GATE_UPSTREAM_INFLOW_BOTTOM_ELEVATION(g);
    r.gas = is_on(st.GATE_GAS_SWITCH(g));
    return r;
}

void StructureReleases::COMPUTE_STRUCTURE_RELEASES(ModelState& s, PipeFlows& pipes, const ReleaseServices& services,
                                                   ReleaseCounters counters) {
    const Dimensions& d = s.dims;
    // The decision and the routing alternate pump by pump, so each pump is judged after the pumps
    // before it have been routed.
    if (s.run.PUMPS_PRESENT)
        for (Integer jp = 1; jp <= d.NPUMPS; ++jp)
            if (PUMP_RUNS(s, jp)) ROUTE_RELEASE(s, pump_release(s, jp), services, counters);
    if (s.run.PIPES_PRESENT) {
        // Saving first keeps the pipe state as it stood before PIPE_FLOW works on it.
        pipes.SAVE_PIPE_STATE(s);
        pipes.PIPE_FLOW(s, s.run.NIT, s.run.JDAY);
        // No filter like PUMP_RUNS is needed here: ROUTE_RELEASE drops a zero flow itself and
        // sends a negative one backwards.
        for (Integer jp = 1; jp <= d.NPIPES; ++jp) ROUTE_RELEASE(s, pipe_release(s, jp), services, counters);
    }
    if (s.run.SPILLWAYS_PRESENT) {
        // Called before the loop because spillway_release reads SPILLWAY_DISCHARGE; the gates
        // below follow the same pattern.
        SPILLWAY_FLOW(s);
        for (Integer p = 1; p <= d.NSPILLWAYS; ++p) ROUTE_RELEASE(s, spillway_release(s, p), services, counters);
    }
    if (s.run.GATES_PRESENT) {
        GATE_FLOW(s);
        for (Integer g = 1; g <= d.NGATES; ++g) ROUTE_RELEASE(s, gate_release(s, g), services, counters);
    }
}

// A forward release goes through three stages: take the water out at the up end, sum what left,
// pass the sums to the down end. The flow passed on is the sum over the layers, mix.q, and not the
// nominal r.q, so the receiving end gains exactly what the layers gave up. A reversed release uses
// the same helpers with the ends swapped.
void StructureReleases::ROUTE_RELEASE(ModelState& s, const Release& r, const ReleaseServices& services,
                                      ReleaseCounters counters) {
    if (r.q == 0.0) return;
    // A reversed release needs a down end to leave from.
    if (r.q < 0.0 && r.ids == 0) return;
    RunScalars& run = s.run;
    ReleaseArrays& rel = s.rel;
    BranchArrays& br = s.branch;
    const Dimensions& d = s.dims;
    const Integer nac = s.param.NACTIVE_CONSTITUENTS;
    const Integer do_slot = d.DO_INDEX;
    // Pumps and pipes get 1 as well, but the value is read only where `gas` holds, which limits it
    // to spillways and gates.
    const int gas_kind = r.kind == Release::SPILLWAY ? 0 : 1;
    // The cast asks whether the service is set; calling an empty std::function would throw
    // std::bad_function_call.
    const bool gas = r.q > 0.0 && r.gas && (r.kind == Release::SPILLWAY || r.kind == Release::GATE) &&
                     static_cast<bool>(services.total_dissolved_gas);
    // A reference to shared storage, indexed by constituent number and not by position in the
    // active list. withdrawal_mix and layer_mix both clear and refill it, so the sums of one mix
    // must be used up before the next is taken.
    auto& conc_sum = s.param.RELEASE_CONCENTRATION;

    // A tributary entry at segment `at` of branch jb, placed by its keyword.
    auto append_tributary = [&](Real q, Integer at, Integer jb, const Keyword& placement, Real top, Real bottom) {
        if (counters.tributaries + 1 > d.NTRIBUTARY_ENTRIES) list_full("tributary", r);
        const Integer jt = ++counters.tributaries;
        rel.QTR(jt) = q;
        rel.ITR(jt) = at;
        rel.TRIBUTARY_BRANCH(jt) = jb;
        rel.TRIBUTARY_PLACEMENT(jt) = placement;
        // At most one of the two flags is true; any other keyword leaves both false. The
        // elevations are written for " SPECIFY" only, so they have a meaning only together with
        // the second flag.
        rel.TRIBUTARY_PLACED_BY_DENSITY(jt) = placement == DENSITY_TEXT;
        rel.TRIBUTARY_PLACED_BY_ELEVATION(jt) = placement == SPECIFY_TEXT;
        if (placement == SPECIFY_TEXT) {
            rel.TRIBUTARY_TOP_ELEVATION(jt) = top;
            rel.TRIBUTARY_BOTTOM_ELEVATION(jt) = bottom;
        }
        return jt;
    };
    // A withdrawal entry at segment `at` of branch jb in waterbody jw; the
    // water is taken from the first active segment at or below `at`, and the
    // segment it is taken from is returned.
    auto append_withdrawal = [&](Real q, Integer at, Integer jb, Integer jw, Integer top, Integer bottom,
                                 Real elevation, Integer& jw_entry) {
        if (counters.withdrawals + 1 > d.NWITHDRAWAL_ENTRIES) list_full("withdrawal", r);
        // Handed back by reference, because the gas flags and RELEASE_WITHDRAWAL are later set on
        // this same entry.
        jw_entry = ++counters.withdrawals;
        rel.WITHDRAWAL_BRANCH(jw_entry) = jb;
        rel.IWD(jw_entry) = at;
        rel.QWD(jw_entry) = q;
        rel.WITHDRAWAL_TOP_LAYER_LIMIT(jw_entry) = top;
        rel.WITHDRAWAL_BOTTOM_LAYER_LIMIT(jw_entry) = bottom;
        rel.WITHDRAWAL_ELEVATION(jw_entry) = elevation;
        rel.RELEASE_WITHDRAWAL(jw_entry) = 0;
        // With CUS at 5 and `at` at 3 the water comes from segment 5, while IWD still records 3.
        // Callers must therefore use the returned segment for anything they read from the cells.
        run.ISEGMENT = std::max(br.CUS(jb), at);
        run.IBRANCH = jb;
        run.IWATERBODY = jw;
        run.KT = s.wb.KTWB(jw);
        services.withdrawal_layer_flows(s, jw_entry);
        // The zone limits and QSW are read after the service call that fills them. Taking each
        // layer's flow from SOURCE_SINK_FLOW is what removes the water from the segment.
        for (Integer k = rel.WITHDRAWAL_ZONE_TOP_LAYER(jw_entry); k <= rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(jw_entry); ++k)
            s.cell.SOURCE_SINK_FLOW(k, run.ISEGMENT) -= rel.QSW(k, jw_entry);
        return run.ISEGMENT;
    };
    // Flow-weighted sums of the zone of withdrawal entry jw at segment `is`.
    auto withdrawal_mix = [&](Integer jw, Integer is) {
        // Needs an entry already spread by append_withdrawal. Two layers giving 2 and 3 m^3/s at
        // 10 and 20 degrees yield q = 5 and heat = 80, which the caller turns into 80 / 5 = 16
        // degrees.
        Mix m;
        for (Integer n = 1; n <= nac; ++n) conc_sum(s.param.ACTIVE_CONSTITUENT_LIST(n)) = 0.0;
        for (Integer k = rel.WITHDRAWAL_ZONE_TOP_LAYER(jw); k <= rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(jw); ++k) {
            const Real f = rel.QSW(k, jw);
            m.q += f;
            m.heat += f * s.cell.TEMPERATURE(k, is);
            for (Integer n = 1; n <= nac; ++n) {
                const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
                conc_sum(c) += f * s.conc.CONCENTRATION(k, is, c);
            }
        }
        return m;
    };
    // Flow-weighted sums over layer flows F(k) = flows(k), k = kt .. kb, at
    // segment `is`, the oxygen through the gas equation when it applies.
    auto layer_mix = [&](const auto& flows, Integer kt, Integer kb, Integer is, Integer jb, Integer jw) {
        Mix m;
        for (Integer n = 1; n <= nac; ++n) conc_sum(s.param.ACTIVE_CONSTITUENT_LIST(n)) = 0.0;
        const Real surface = water_surface(s, is, jb, jw);
        for (Integer k = kt; k <= kb; ++k) {
            const Real f = flows(k);
            m.q += f;
            m.heat += f * s.cell.TEMPERATURE(k, is);
            for (Integer n = 1; n <= nac; ++n) {
                const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
                run.ICONSTITUENT = c;
                // A local copy, because total_dissolved_gas overwrites its last argument: the
                // release gets the new oxygen and the cell keeps its own.
                Real value = s.conc.CONCENTRATION(k, is, c);
                if (gas && c == do_slot)
                    services.total_dissolved_gas(s, gas_kind, r.structure, s.cell.TEMPERATURE(k, is), surface, value);
                conc_sum(c) += f * value;
            }
        }
        return m;
    };

    if (r.q > 0.0) {
        // Forward: out at the up end, in at the down end.
        const bool outlet_exit = !r.lateral && !br.DOWNSTREAM_HEAD_BOUNDARY(r.jbu) &&
                                 r.ius == br.BRANCH_DOWNSTREAM_SEGMENT(r.jbu);
        Mix mix;
        Integer jw_entry = 0;
        Integer is = r.ius;
        if (outlet_exit) {
            // Room is counted per branch along the first dimension of QSTR, so one full branch
            // stops the run even when others have free slots.
            if (rel.OUTLET_COUNT_THIS_STEP(r.jbu) + 1 > rel.QSTR.extent(1)) list_full("outlet", r);
            const Integer js = ++rel.OUTLET_COUNT_THIS_STEP(r.jbu);
            rel.STRUCTURE_TOP_LAYER_LIMIT(js, r.jbu) = r.outlet_top;
            rel.STRUCTURE_BOTTOM_LAYER_LIMIT(js, r.jbu) = r.outlet_bottom;
            rel.STRUCTURE_POINT_SINK(js, r.jbu) = true;
            rel.QSTR(js, r.jbu) = r.q;
            rel.STRUCTURE_ELEVATION(js, r.jbu) = r.outlet_elevation;
            run.IBRANCH = r.jbu;
            run.IDOWNSTREAM_SEGMENT = r.ius;
            run.KT = s.wb.KTWB(r.jwu);
            run.IWATERBODY = r.jwu;
            services.outlet_layer_flows(s, js);
            // STRUCTURE_LAYER_FLOW holds this outlet alone, whereas QOUT also contains the
            // branch's other outlets, whose water must not enter this release's mean.
            mix = layer_mix(rel.STRUCTURE_LAYER_FLOW, run.KT, s.seg.BOTTOM_LAYER(r.ius), r.ius, r.jbu, r.jwu);
        } else {
            is = append_withdrawal(r.q, r.ius, r.jbu, r.jwu, r.withdrawal_top, r.withdrawal_bottom,
                                   r.withdrawal_elevation, jw_entry);
            // Averaged at `is` and not at r.ius, which may lie upstream of the first active
            // segment.
            mix = withdrawal_mix(jw_entry, is);
        }

        if (r.ids != 0) {
            const bool internal = r.ids == br.BRANCH_UPSTREAM_SEGMENT(r.jbd) && !br.UPSTREAM_HEAD_BOUNDARY(r.jbd) &&
                                  !br.UPSTREAM_LINKED_HEADS(r.jbd);
            if (internal) {
                if (mix.q != 0.0) {
                    // The release is blended with the inflow already gathered for the branch: 10
                    // m^3/s at 12 degrees plus 5 m^3/s at 18 degrees (heat 90) give (120 + 90) /
                    // 15 = 14 degrees.
                    const Real qn = mix.q + br.QIN_INTERNAL(r.jbd);
                    br.TIN_INTERNAL(r.jbd) = (br.TIN_INTERNAL(r.jbd) * br.QIN_INTERNAL(r.jbd) + mix.heat) / qn;
                    for (Integer n = 1; n <= nac; ++n) {
                        const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
                        br.CIN_INTERNAL(c, r.jbd) = (br.CIN_INTERNAL(c, r.jbd) * br.QIN_INTERNAL(r.jbd) + conc_sum(c)) / qn;
                    }
                    // Stored last, since the temperature and concentration lines above still
                    // weight with the old QIN_INTERNAL.
                    br.QIN_INTERNAL(r.jbd) = qn;
                }
                // Marks a withdrawal whose water became internal inflow; the others keep the 0 set
                // by append_withdrawal. An outlet exit has no entry to mark, its jw_entry being 0.
                if (!outlet_exit) rel.RELEASE_WITHDRAWAL(jw_entry) = 1;
            } else if (mix.q != 0.0) {
                // What arrives is what left.
                const Integer jt = append_tributary(mix.q, r.ids, r.jbd, r.down_placement, r.down_top, r.down_bottom);
                rel.TTR(jt) = mix.heat / mix.q;
                for (Integer n = 1; n <= nac; ++n) {
                    const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
                    rel.CTR(c, jt) = conc_sum(c) / mix.q;
                }
                // layer_mix has already applied the gas equation for an outlet exit, but
                // withdrawal_mix does not, so here the mixed oxygen is replaced once, at the mixed
                // temperature. CTR must be filled before this point or the loop above would
                // overwrite the result.
                if (gas && !outlet_exit && do_slot >= 1 && run.DISSOLVED_OXYGEN_ON) {
                    if (r.kind == Release::SPILLWAY)
                        s.struc.SPILLWAY_GAS_RELEASE(jw_entry, r.structure) = true;
                    else
                        s.struc.GATE_GAS_RELEASE(jw_entry, r.structure) = true;
                    services.total_dissolved_gas(s, gas_kind, r.structure, rel.TTR(jt),
                                                 water_surface(s, is, r.jbu, r.jwu), rel.CTR(do_slot, jt));
                }
            }
        } else if (!outlet_exit && r.gas && run.DISSOLVED_OXYGEN_ON &&
                   (r.kind == Release::SPILLWAY || r.kind == Release::GATE)) {
            // Out of the model: the withdrawal outputs value the gas later.
            if (r.kind == Release::SPILLWAY)
                s.struc.SPILLWAY_GAS_RELEASE(jw_entry, r.structure) = true;
            else
                s.struc.GATE_GAS_RELEASE(jw_entry, r.structure) = true;
        }

        // This second mix overwrites RELEASE_CONCENTRATION, so it has to come after the hand-over
        // to the down end, which needs the release's own sums.
        if (outlet_exit) {
            // The branch's outflow and its mean values, with this release in it.
            const Integer jb = r.jbu;
            const Mix all = layer_mix([&](Integer k) { return br.QOUT(k, jb); }, s.wb.KTWB(r.jwu),
                                      s.seg.BOTTOM_LAYER(r.ius), r.ius, jb, r.jwu);
            // Assigned and not added: QOUT already includes earlier in-line releases, so each one
            // recomputes the total and the last leaves it complete.
            br.TOTAL_OUTFLOW(jb) = all.q;
            if (all.q != 0.0) {
                br.OUTFLOW_TEMPERATURE(jb) = all.heat / all.q;
                for (Integer n = 1; n <= nac; ++n) {
                    const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
                    br.OUTFLOW_CONCENTRATION(c, jb) = conc_sum(c) / all.q;
                }
            }
        }
        return;
    }

    // Reversed: out at the down end as a withdrawal, in at the up end as a
    // tributary; no gas.
    const Real q = -r.q;
    // The nominal flow is only a first value; QTR is replaced below once the withdrawal has been
    // spread over its layers. Both helpers take the flow as a positive amount, hence the sign
    // change.
    const Integer jt = append_tributary(q, r.ius, r.jbu, r.up_placement, r.up_top, r.up_bottom);
    Integer jw_entry = 0;
    const Integer is =
        append_withdrawal(q, r.ids, r.jbd, r.jwd, r.reverse_top, r.reverse_bottom, r.reverse_elevation, jw_entry);
    const Mix mix = withdrawal_mix(jw_entry, is);
    rel.QTR(jt) = mix.q;  // what arrives is what left
    // If nothing was drawn, the tributary stays in the list with a flow of 0 and the division is
    // avoided.
    if (mix.q != 0.0) {
        rel.TTR(jt) = mix.heat / mix.q;
        for (Integer n = 1; n <= nac; ++n) {
            const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
            rel.CTR(c, jt) = conc_sum(c) / mix.q;
        }
    }
}

}  // namespace hs

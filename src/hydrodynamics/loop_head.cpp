// The head of the time loop, the repeat point and the outlets of every branch.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/clock_tolerance.hpp"
#include "core/errors.hpp"
#include "driver/model.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "structures/selective_withdrawal.hpp"

namespace hs {

void Hydrodynamics::HYDRODYNAMICS(const ModelState& s) {
    const Dimensions& d = s.dims;
    UPSTREAM_HEAD_LAYER_FLOW_START.allocate("UPSTREAM_HEAD_LAYER_FLOW_START", d.NLAYERS, d.NBRANCHES);
    DOWNSTREAM_HEAD_LAYER_FLOW_START.allocate("DOWNSTREAM_HEAD_LAYER_FLOW_START", d.NLAYERS, d.NBRANCHES);
    MANNING_RADIUS.allocate("MANNING_RADIUS", d.NLAYERS, d.NSEGMENTS);
    MANNING_RADIUS.fill(std::numeric_limits<Real>::quiet_NaN());
    MANNING_RADIUS_POWER.allocate("MANNING_RADIUS_POWER", d.NLAYERS, d.NSEGMENTS);
    CELL_MIDDLE_MOMENTUM_FLUX.allocate("CELL_MIDDLE_MOMENTUM_FLUX", d.NLAYERS);
    CELL_MIDDLE_MOMENTUM_GRADIENT.allocate("CELL_MIDDLE_MOMENTUM_GRADIENT", d.NLAYERS);
    INTERFACE_HEIGHT.allocate("INTERFACE_HEIGHT", d.NLAYERS);
    WIND_ANGLE_COSINE.allocate("WIND_ANGLE_COSINE", d.NSEGMENTS);
    WAVE_FETCH.allocate("WAVE_FETCH", d.NSEGMENTS);
    WAVE_FETCH.fill(std::numeric_limits<Real>::quiet_NaN());
    WAVE_FETCH_POWER.allocate("WAVE_FETCH_POWER", d.NSEGMENTS);
    VISCOSITY_DIAGONAL.allocate("VISCOSITY_DIAGONAL", d.NLAYERS, 2);
    VISCOSITY_RIGHT_SIDE.allocate("VISCOSITY_RIGHT_SIDE", d.NLAYERS, 2);
    VISCOSITY_ELIMINATED_RIGHT_SIDE.allocate("VISCOSITY_ELIMINATED_RIGHT_SIDE", d.NLAYERS, 2);
}

void LOOP_HEAD(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    if (model.hydro.UPSTREAM_HEAD_LAYER_FLOW_START.empty()) model.hydro.HYDRODYNAMICS(s);

    // A record whose day lies within the rounding of its written value (or
    // within the smallest timestep) of the clock is read now, rather than
    // met by a step of a few seconds.  A record on or after the end day is
    // met by the clock itself, so that the last step ends on the end day.
    const Real tolerance = time_reached_tolerance(r.DLT_FLOOR);  // s
    const auto tolerance_before_end = [&](Real day) { return day < r.END_JDAY ? tolerance : 0.0; };
    const Real reach = std::min(r.JDAY + tolerance_before_end(r.NEXT_INPUT_JDAY) / 86400.0,
                                std::max(r.JDAY, std::nextafter(r.END_JDAY, -HUGE_VAL)));
    if (reach >= r.NEXT_INPUT_JDAY) model.boundary.ADVANCE_INPUT_RECORDS(s, r.NEXT_INPUT_JDAY, reach);
    model.boundary.INTERPOLATE_INPUT_VALUES(s);

    // The step ends one second past the next input record, so that the next
    // loop head reads it; a step that ends past the record by no more than
    // the tolerance already does, and is not cut for it.
    r.DLT_TO_NEXT_INPUT = (r.NEXT_INPUT_JDAY - r.JDAY) * 86400.0;
    const Real to_record = r.DLT_TO_NEXT_INPUT + 1.0;  // s
    if (r.DLT > to_record + tolerance_before_end(r.NEXT_INPUT_JDAY)) r.DLT = to_record;
    r.DLT_DISPLAYED = r.DLT;
    if (r.DLT != to_record) r.DLT_LAST_UNCUT = r.DLT;

    // Every attempt of this step uses the timestep-control entry of its start.
    r.STEP_DLT_DATE_INDEX = r.DLT_DATE_INDEX;

    // Start-of-step values that the attempt changes and a rejection restores
    // besides the *_OLD copies.
    std::copy(s.branch.UPSTREAM_HEAD_LAYER_FLOW.begin(), s.branch.UPSTREAM_HEAD_LAYER_FLOW.end(),
              model.hydro.UPSTREAM_HEAD_LAYER_FLOW_START.begin());
    std::copy(s.branch.DOWNSTREAM_HEAD_LAYER_FLOW.begin(), s.branch.DOWNSTREAM_HEAD_LAYER_FLOW.end(),
              model.hydro.DOWNSTREAM_HEAD_LAYER_FLOW_START.begin());
}

namespace {

// Outlet structures of branch IBRANCH at its downstream segment.
void outlets_of_branch(ModelState& s) {
    RunScalars& r = s.run;
    BranchArrays& br = s.branch;
    const Integer jb = r.IBRANCH;
    const Integer id = r.IDOWNSTREAM_SEGMENT;
    const Integer KT = r.KT;
    const Integer nac = s.param.NACTIVE_CONSTITUENTS;
    auto& CONC = s.conc.CONCENTRATION;
    auto& RC = s.param.RELEASE_CONCENTRATION;

    for (Integer k = 1; k <= s.dims.NLAYERS; ++k) br.QOUT(k, jb) = 0.0;
    br.TOTAL_OUTFLOW(jb) = 0.0;
    RC.fill(0.0);

    for (Integer js = 1; js <= s.rel.OUTLET_COUNT(jb); ++js) {
        const Real q = s.rel.QSTR(js, jb);
        if (q < 0.0) {
            // Reversed outlet: water enters the branch end over a fixed band,
            // drawn from the upstream end of the source branch.
            const Integer j0 = r.REVERSE_FLOW_SOURCE_BRANCH;
            if (j0 < 1 || j0 > s.dims.NBRANCHES || r.REVERSE_FLOW_BRANCH != jb)
                throw ModelStop("outlet structure " + std::to_string(js) + " of branch " + std::to_string(jb) +
                                " has a negative outflow, but no reverse-flow source branch is given for that branch");
            br.INFLOW_TEMPERATURE_FROM_COLUMN(j0) = true;
            br.REVERSED_STRUCTURE_FLOW(jb) = true;
            br.INFLOW_FROM_STRUCTURE_OUTFLOW(j0) = false;
            const Integer ka = std::max(KT, r.REVERSE_FLOW_TOP_LAYER);
            const Integer kz = r.REVERSE_FLOW_BOTTOM_LAYER;
            const Integer n = kz - ka + 1;
            if (n > 0)
                for (Integer k = ka; k <= kz; ++k) br.QOUT(k, jb) += q / n;
            br.KQIN_TOP(j0) = std::max(s.wb.KTWB(r.REVERSE_FLOW_SOURCE_WATERBODY), r.REVERSE_FLOW_SOURCE_TOP_LAYER);
            br.KQIN_BOTTOM(j0) = r.REVERSE_FLOW_SOURCE_BOTTOM_LAYER;
            const Integer m = br.KQIN_BOTTOM(j0) - br.KQIN_TOP(j0) + 1;
            const Integer is0 = br.BRANCH_UPSTREAM_SEGMENT(j0);
            Real hs = 0.0;
            for (Integer n2 = 1; n2 <= nac; ++n2) RC(s.param.ACTIVE_CONSTITUENT_LIST(n2)) = 0.0;
            for (Integer k = br.KQIN_TOP(j0); k <= br.KQIN_BOTTOM(j0) && m > 0; ++k) {
                hs += q * s.cell.TEMPERATURE(k, is0) / m;
                for (Integer n2 = 1; n2 <= nac; ++n2) {
                    const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n2);
                    RC(jc) += q * CONC(k, is0, jc) / m;
                }
            }
            const Real t = hs / q;
            br.REVERSED_STRUCTURE_TEMPERATURE(jb) = t;
            br.OUTFLOW_TEMPERATURE(jb) = t;
            br.TIN(j0) = t;
            for (Integer n2 = 1; n2 <= nac; ++n2) {
                const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n2);
                br.REVERSED_STRUCTURE_CONCENTRATION(jc, jb) = RC(jc) / q;
                br.OUTFLOW_CONCENTRATION(jc, jb) = RC(jc) / q;
            }
        } else if (q != 0.0) {
            OUTLET_LAYER_FLOWS(s, js);
            if (r.REVERSE_FLOW_BRANCH == jb) {
                const Integer j0 = r.REVERSE_FLOW_SOURCE_BRANCH;
                if (j0 >= 1 && j0 <= s.dims.NBRANCHES) {
                    br.INFLOW_TEMPERATURE_FROM_COLUMN(j0) = false;
                    br.REVERSED_STRUCTURE_FLOW(jb) = false;
                    br.INFLOW_FROM_STRUCTURE_OUTFLOW(j0) = true;
                    br.TIN(j0) = br.OUTFLOW_TEMPERATURE(jb);
                    for (Integer n2 = 1; n2 <= nac; ++n2) {
                        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n2);
                        br.CIN(jc, j0) = br.OUTFLOW_CONCENTRATION(jc, jb);
                    }
                }
            }
        }
    }

    // The branch's outflow and its flow-weighted temperature and
    // concentrations.
    Real hs = 0.0;
    for (Integer n2 = 1; n2 <= nac; ++n2) RC(s.param.ACTIVE_CONSTITUENT_LIST(n2)) = 0.0;
    for (Integer k = KT; k <= s.seg.BOTTOM_LAYER(id); ++k) {
        const Real q = br.QOUT(k, jb);
        br.TOTAL_OUTFLOW(jb) += q;
        hs += q * s.cell.TEMPERATURE(k, id);
        for (Integer n2 = 1; n2 <= nac; ++n2) {
            const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n2);
            RC(jc) += q * CONC(k, id, jc);
        }
    }
    const Real total = br.TOTAL_OUTFLOW(jb);
    if (total != 0.0) {
        br.OUTFLOW_TEMPERATURE(jb) = hs / total;
        for (Integer n2 = 1; n2 <= nac; ++n2) {
            const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n2);
            br.OUTFLOW_CONCENTRATION(jc, jb) = RC(jc) / total;
        }
    }

    // Delivery into the upstream end of the receiving branch.
    const Integer jr = br.OUTFLOW_RECEIVING_BRANCH(jb);
    if (jr != 0 && total != 0.0) {
        const Real qn = total + br.QIN_INTERNAL(jr);
        br.TIN_INTERNAL(jr) = (br.QIN_INTERNAL(jr) * br.TIN_INTERNAL(jr) + hs) / qn;
        for (Integer n2 = 1; n2 <= nac; ++n2) {
            const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n2);
            br.CIN_INTERNAL(jc, jr) = (br.QIN_INTERNAL(jr) * br.CIN_INTERNAL(jc, jr) + RC(jc)) / qn;
        }
        br.QIN_INTERNAL(jr) = qn;
    }
}

}  // namespace

void OUTLETS_OF_BRANCHES(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    BranchArrays& br = s.branch;

    // Repeat point: internal inflows start from nothing in every attempt.
    br.QIN_INTERNAL.fill(0.0);
    br.TIN_INTERNAL.fill(0.0);
    br.CIN_INTERNAL.fill(0.0);

    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        r.KT = s.wb.KTWB(jw);
        for (r.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(jw); r.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(jw);
             ++r.IBRANCH) {
            r.IUPSTREAM_SEGMENT = br.CUS(r.IBRANCH);
            r.IDOWNSTREAM_SEGMENT = br.BRANCH_DOWNSTREAM_SEGMENT(r.IBRANCH);
            outlets_of_branch(s);
        }
    }

    // The release lists start from the control file's entries.
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) s.rel.OUTLET_COUNT_THIS_STEP(jb) = s.rel.OUTLET_COUNT(jb);
    s.rel.RELEASE_WITHDRAWAL.fill(0);
    r.NWITHDRAWALS_THIS_STEP = s.dims.NWITHDRAWALS;
    r.NTRIBUTARIES_THIS_STEP = s.dims.NTRIBUTARIES;
}

}  // namespace hs

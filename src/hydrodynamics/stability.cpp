// The stability scan of an attempt: a negative surface-layer thickness or a
// cell whose stable timestep is shorter than the step rejects the attempt,
// which is then restored and repeated with a shorter timestep.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.hpp"
#include "core/finite.hpp"
#include "core/number_format.hpp"
#include "driver/model.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "state/grid_lookup.hpp"

namespace hs {

namespace {

// Largest gain of the lagged exchange of a side join over one step.
constexpr Real SIDE_JOIN_GAIN = 0.5;

// The start-of-step state that a rejected attempt puts back.
void restore_start_of_step(Model& model) {
    ModelState& s = model.state;
    CellFields& c = s.cell;
    SegmentArrays& sg = s.seg;
    RunScalars& r = s.run;
    std::copy(sg.Z_OLD.begin(), sg.Z_OLD.end(), sg.Z.begin());
    std::copy(c.U_OLD.begin(), c.U_OLD.end(), c.U.begin());
    std::copy(c.VERTICAL_VELOCITY_OLD.begin(), c.VERTICAL_VELOCITY_OLD.end(), c.VERTICAL_VELOCITY.begin());
    std::copy(c.VERTICAL_EDDY_VISCOSITY_OLD.begin(), c.VERTICAL_EDDY_VISCOSITY_OLD.end(),
              c.VERTICAL_EDDY_VISCOSITY.begin());
    std::copy(sg.SURFACE_LAYER_OF_SEGMENT_OLD.begin(), sg.SURFACE_LAYER_OF_SEGMENT_OLD.end(),
              sg.SURFACE_LAYER_OF_SEGMENT.begin());
    std::copy(sg.SURFACE_LAYER_WIDTH_OLD.begin(), sg.SURFACE_LAYER_WIDTH_OLD.end(), sg.SURFACE_LAYER_WIDTH.begin());
    c.SOURCE_SINK_FLOW.fill(0.0);
    c.LATERAL_INFLOW_MAGNITUDE.fill(0.0);
    c.BRANCH_INFLOW_MOMENTUM.fill(0.0);
    c.SHEAR_STRESS_BOTTOM.fill(0.0);
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i)
        sg.SURFACE_CELL_VOLUME(i) = sg.SURFACE_CELL_AREA_OLD(i) * sg.SEGMENT_LENGTH(i);
    std::copy(sg.SURFACE_LAYER_CENTRE_DISTANCE_OLD.begin(), sg.SURFACE_LAYER_CENTRE_DISTANCE_OLD.end(),
              sg.SURFACE_LAYER_CENTRE_DISTANCE.begin());
    std::copy(sg.SURFACE_LAYER_THICKNESS_RIGHT_FACE_OLD.begin(), sg.SURFACE_LAYER_THICKNESS_RIGHT_FACE_OLD.end(),
              sg.SURFACE_LAYER_THICKNESS_RIGHT_FACE.begin());
    // The junction momentum of the repeated attempt reads the head-layer
    // flows of the start of the step, not those of the rejected attempt.
    std::copy(model.hydro.UPSTREAM_HEAD_LAYER_FLOW_START.begin(), model.hydro.UPSTREAM_HEAD_LAYER_FLOW_START.end(),
              s.branch.UPSTREAM_HEAD_LAYER_FLOW.begin());
    std::copy(model.hydro.DOWNSTREAM_HEAD_LAYER_FLOW_START.begin(), model.hydro.DOWNSTREAM_HEAD_LAYER_FLOW_START.end(),
              s.branch.DOWNSTREAM_HEAD_LAYER_FLOW.begin());
    const Integer n = r.STEP_DLT_DATE_INDEX;
    r.DLT_STABLE = s.files.DLT_MAXIMUM(n) / s.files.DLT_FRACTION(n);
    // The whole pipe state, saved before each attempt's pipe flows: the
    // repeated attempt starts its pipes exactly like the rejected one.
    model.pipes.RESTORE_PIPE_STATE(s);
}

[[noreturn]] void unstable_surface_stop(Model& model, Integer jb) {
    ModelState& s = model.state;
    const RunScalars& r = s.run;
    const Integer jw = r.IWATERBODY;
    std::string m = "Unstable water surface elevation on day " + format_fixed_min(r.JDAY, 3) + "\n" +
                    "Negative surface layer thickness using the minimum timestep at iteration " + format_integer_min(r.NIT) +
                    "\n" + "Segment, Water surface elevation, m  Bottom elevation, m  Elevation difference, m\n";
    const Real cosa = s.branch.BRANCH_SLOPE_COSINE(jb);
    for (Integer i = s.branch.CUS(jb) - 1; i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) + 1; ++i) {
        const Real elws = s.cell.LAYER_TOP_ELEVATION(s.wb.KTWB(jw), i) - s.seg.Z(i) * cosa;
        const Real bottom = s.cell.LAYER_TOP_ELEVATION(s.seg.BOTTOM_LAYER(i), i);
        // An elevation too wide for its 8 columns keeps them in the exponent form.
        const auto f83 = [](Real x) { return format_fixed(x, 8, 3, FixedOverflow::exponent); };
        m += "     " + format_integer(i, 3) + std::string(12, ' ') + f83(elws) + std::string(18, ' ') + f83(bottom) +
             std::string(14, ' ') + f83(elws - bottom) + "\n";
    }
    model.run_files.warning.flush();
    m.pop_back();
    throw ModelStop(m);
}

// The longest timestep at which the lagged exchange of a side join stays
// damped.  A branch whose upstream end is an internal head on the side of
// another branch's segment takes in the water of a step through its head face
// at once, with the joined segment's surface as its boundary; the joined
// branch gives that water up at the joined segment in the next step.  Across
// the face the arm draws c = g A DLT / dx per metre of head (A the face's
// area, dx the distance to the arm's first centre), and at most what brings
// the reach of the arm that a long wave covers in the step to the joined
// surface; the joined branch gives it up over the reach a long wave covers
// from the joined segment both ways.  A fall of the joined surface by d thus
// returns, a step later, as G d with
//   G = (c DLT / P_joined) / (1 + c DLT / P_arm),
// P the plan areas of the two reaches; G near 1 or above swings the exchange
// from one step to the next.  Returns the longest step up to `longest` that
// keeps G below SIDE_JOIN_GAIN (`longest` itself when it does, or when the
// branch has no side join): kept below that limit in the step that follows,
// the timestep is not cut again at the next step.
Real side_join_limit(const ModelState& s, Integer jb, Real longest) {
    const Real dlt = longest;
    const BranchArrays& br = s.branch;
    const SegmentArrays& sg = s.seg;
    const CellFields& c = s.cell;
    if (!br.UPSTREAM_INTERNAL_HEAD(jb)) return longest;
    const Integer jr = br.UPSTREAM_HEAD_BRANCH(jb), ij = br.UPSTREAM_HEAD_SEGMENT(jb);
    if (jr < 1) return longest;
    if (ij == br.BRANCH_DOWNSTREAM_SEGMENT(jr) && br.DOWNSTREAM_HEAD_SEGMENT(jr) == br.BRANCH_UPSTREAM_SEGMENT(jb))
        return longest;  // linked end to end: the exchange is the branch inflow of the step
    const Integer jwa = waterbody_holding_branch(s, jb), jwr = waterbody_holding_branch(s, jr);
    if (jwa < 1 || jwr < 1) return longest;
    const Integer kta = s.wb.KTWB(jwa), ktr = s.wb.KTWB(jwr);
    const Integer iu = br.CUS(jb), face = iu - 1;
    Real area = sg.BHRKT1(face);
    for (Integer k = kta + 1; k <= sg.BOTTOM_LAYER(face); ++k) area += c.BHR(k, face);
    const Real dx = sg.SEGMENT_CENTRE_DISTANCE(face);
    if (!(area > 0.0) || !(dx > 0.0)) return longest;
    // Long-wave speed over a segment's mean depth (its section over its
    // surface width), and its plan area.
    auto column = [&](Integer i, Integer kt, Real& plan) {
        Real a = sg.SURFACE_CELL_AREA(i);
        for (Integer k = kt + 1; k <= sg.BOTTOM_LAYER(i); ++k) a += c.CELL_AREA(k, i);
        const Real b = c.CELL_WIDTH(sg.SURFACE_LAYER_OF_SEGMENT(i), i);
        plan = b * sg.SEGMENT_LENGTH(i);
        return b > 0.0 ? std::sqrt(GRAVITY * a / b) : 0.0;
    };
    auto gain = [&](Real dt) {
        // The joined reach: the joined segment, and its neighbours up and
        // down the joined branch while a long wave reaches them.
        Real plan = 0.0;
        const Real speed = column(ij, ktr, plan);
        Real joined = plan;
        const Integer first = br.CUS(jr), last = br.BRANCH_DOWNSTREAM_SEGMENT(jr);
        Real reach = speed * dt;
        for (Integer i = ij - 1; i >= first; --i) {
            const Real d = 0.5 * (sg.SEGMENT_LENGTH(i) + sg.SEGMENT_LENGTH(i + 1));
            if (reach < d) break;
            reach -= d;
            Real p = 0.0;
            column(i, ktr, p);
            joined += p;
        }
        reach = speed * dt;
        for (Integer i = ij + 1; i <= last; ++i) {
            const Real d = 0.5 * (sg.SEGMENT_LENGTH(i) + sg.SEGMENT_LENGTH(i - 1));
            if (reach < d) break;
            reach -= d;
            Real p = 0.0;
            column(i, ktr, p);
            joined += p;
        }
        // The arm's reach from its first segment down.
        Real arm = 0.0;
        const Real arm_speed = column(iu, kta, arm);
        reach = arm_speed * dt;
        for (Integer i = iu + 1; i <= br.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i) {
            const Real d = 0.5 * (sg.SEGMENT_LENGTH(i) + sg.SEGMENT_LENGTH(i - 1));
            if (reach < d) break;
            reach -= d;
            Real p = 0.0;
            column(i, kta, p);
            arm += p;
        }
        if (!(joined > 0.0) || !(arm > 0.0)) return 0.0;
        const Real drawn = GRAVITY * area * dt * dt / dx;
        return (drawn / joined) / (1.0 + drawn / arm);
    };
    if (gain(dlt) <= SIDE_JOIN_GAIN) return longest;
    // The longest step below the gain, by bisection to the second.
    Real lo = 0.0, hi = dlt;
    while (hi - lo > 0.5) {
        const Real mid = 0.5 * (lo + hi);
        (gain(mid) <= SIDE_JOIN_GAIN ? lo : hi) = mid;
    }
    return std::max(lo, 1.0);
}

}  // namespace

AttemptOutcome STABILITY_SCAN(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    SegmentArrays& sg = s.seg;
    CellFields& c = s.cell;
    std::ofstream& wrn = model.run_files.warning;
    const Integer n = r.STEP_DLT_DATE_INDEX;
    const Real fraction = s.files.DLT_FRACTION(n);

    // A surface above the top of the grid (noted by the surface solution;
    // at DLT_FLOOR it has already stopped the run): the step is repeated
    // with half the timestep.
    Hydrodynamics& h = model.hydro;
    if (h.SURFACE_ABOVE_GRID_SEGMENT > 0) {
        const Integer i = h.SURFACE_ABOVE_GRID_SEGMENT;
        wrn << "Water surface above the top of the grid in segment " << format_integer_min(i) << " on day "
            << format_fixed_min(r.JDAY, 3) << ": elevation " << format_fixed_min(h.SURFACE_ABOVE_GRID_ELEVATION, 3)
            << " m, timestep " << format_fixed_min(r.DLT, 3) << " s at iteration " << format_integer_min(r.NIT)
            << " is repeated shorter\n";
        r.WARNING_WRITTEN = true;
        h.SURFACE_ABOVE_GRID_SEGMENT = 0;
        r.DLT_STABLE = 0.5 * r.DLT;
        r.DLT = std::max(std::trunc(r.DLT_STABLE * fraction), r.DLT_FLOOR);
        restore_start_of_step(model);
        r.NV += 1;
        return AttemptOutcome::REJECTED;
    }

    // Negative surface-layer thickness anywhere.
    bool negative = false;
    Integer negative_segment = 0;
    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES && !negative; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        r.KT = s.wb.KTWB(jw);
        for (r.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(jw); r.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(jw) && !negative;
             ++r.IBRANCH) {
            const Integer jb = r.IBRANCH;
            for (Integer i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i) {
                if (!(sg.SURFACE_LAYER_THICKNESS(i) < 0.0)) continue;
                wrn << "Computational warning at Julian day = " << format_fixed_min(r.JDAY, 3) << " at segment "
                    << format_integer_min(i) << "\n"
                    << "timestep = " << format_fixed_min(r.DLT, 3) << " water surface deviation [Z] = "
                    << format_fixed_min(sg.Z(i), 3) << " m  layer thickness = "
                    << format_fixed_min(sg.SURFACE_LAYER_THICKNESS(i), 3) << " m\n";
                if (r.DLT <= r.DLT_FLOOR) unstable_surface_stop(model, jb);
                c.TIMESTEP_LIMIT_COUNT(r.KT, i) += 1.0;
                r.DLT_STABLE = 0.5 * r.DLT;
                negative = true;
                negative_segment = i;
                break;
            }
        }
    }

    // The stable timestep of every active cell.
    if (!negative) {
        for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
            const Integer jw = r.IWATERBODY;
            const Integer KT = s.wb.KTWB(jw);
            r.KT = KT;
            const bool viscous = s.wb.TIMESTEP_VISCOSITY_LIMIT_ON(jw);
            const bool implicit = s.wb.IMPLICIT_VISCOSITY(jw);
            for (r.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(jw); r.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(jw);
                 ++r.IBRANCH) {
                const Integer jb = r.IBRANCH;
                for (r.ISEGMENT = s.branch.CUS(jb); r.ISEGMENT <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++r.ISEGMENT) {
                    const Integer i = r.ISEGMENT;
                    const Real dx = sg.SEGMENT_LENGTH(i);
                    const Integer kb = sg.BOTTOM_LAYER(i);
                    if (viscous) {
                        r.HORIZONTAL_VISCOUS_RATE = 2.0 * std::max(s.wbset.HORIZONTAL_EDDY_VISCOSITY(jw),
                                                                   s.wbset.HORIZONTAL_DIFFUSIVITY(jw)) / (dx * dx);
                        if (!implicit)
                            r.VERTICAL_VISCOUS_RATE = 2.0 * c.VERTICAL_EDDY_VISCOSITY(KT, i) /
                                                      (sg.SURFACE_LAYER_THICKNESS(i) * sg.SURFACE_LAYER_THICKNESS(i));
                    }
                    if (s.wb.TIMESTEP_WAVE_LIMIT_ON(jw))
                        r.INTERNAL_WAVE_SPEED = std::sqrt(std::fabs(c.WATER_DENSITY(kb, i) - c.WATER_DENSITY(KT, i)) /
                                                          1000.0 * GRAVITY * c.DEPTH_TO_LAYER_BOTTOM(kb, i) * 0.5);
                    auto consider = [&](Integer k, Real q, Real area) {
                        r.DLT_CELL = 1.0 / ((q * 0.5 / area + r.INTERNAL_WAVE_SPEED) / dx + r.HORIZONTAL_VISCOUS_RATE +
                                            r.VERTICAL_VISCOUS_RATE + 1e-20);
                        if (r.DLT_CELL < r.DLT_STABLE) {
                            r.KLOC = k;
                            r.ILOC = i;
                            r.DLT_STABLE = std::trunc(r.DLT_CELL);
                            if (r.DLT_STABLE * fraction < r.MINDLT) {
                                r.KMIN = k;
                                r.IMIN = i;
                            }
                        }
                    };
                    const Real qs = std::fabs(c.SOURCE_SINK_FLOW(KT, i)) +
                                    std::fabs(sg.SURFACE_CELL_AREA_OLD(i) - sg.SURFACE_CELL_AREA(i)) * dx / r.DLT +
                                    std::fabs(c.VERTICAL_VELOCITY(KT, i)) * c.CELL_WIDTH_BOTTOM_FACE(KT, i) * dx +
                                    std::fabs(c.U(KT, i)) * sg.BHRKT1(i) + std::fabs(c.U(KT, i - 1)) * sg.BHRKT1(i - 1);
                    consider(KT, qs, sg.SURFACE_CELL_AREA(i));
                    for (Integer k = KT + 1; k <= kb; ++k) {
                        if (viscous && !implicit)
                            r.VERTICAL_VISCOUS_RATE = 2.0 * c.VERTICAL_EDDY_VISCOSITY(k, i) /
                                                      (s.wb.LAYER_THICKNESS(k, jw) * s.wb.LAYER_THICKNESS(k, jw));
                        const Real q = std::fabs(c.SOURCE_SINK_FLOW(k, i)) + std::fabs(c.U(k, i)) * c.BHR(k, i) +
                                       std::fabs(c.U(k, i - 1)) * c.BHR(k, i - 1) +
                                       (std::fabs(c.VERTICAL_VELOCITY(k, i)) * c.CELL_WIDTH_BOTTOM_FACE(k, i) +
                                        std::fabs(c.VERTICAL_VELOCITY(k - 1, i)) * c.CELL_WIDTH_BOTTOM_FACE(k - 1, i)) *
                                           dx;
                        consider(k, q, c.CELL_AREA(k, i));
                    }
                }
                if (s.out.TIMESTEP_LIMIT_COUNT_ON(jw) && r.KLOC >= 1 && r.ILOC >= 1) {
                    Real& count = c.TIMESTEP_LIMIT_COUNT(r.KLOC, r.ILOC);
                    count += 1.0;
                    if (static_cast<Integer>(count) > r.TIMESTEP_LIMIT_COUNT_MAX) {
                        r.KLIM = r.KLOC;
                        r.ILIM = r.ILOC;
                        r.TIMESTEP_LIMIT_COUNT_MAX = static_cast<Integer>(count);
                    }
                }
            }
        }
    }

    // Side joins, whose exchange lags a step behind.
    if (!negative) {
        for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb) {
            const Real limit = std::trunc(side_join_limit(s, jb, r.DLT_STABLE));
            if (limit < r.DLT_STABLE) {
                r.DLT_STABLE = limit;
                r.KLOC = s.wb.KTWB(std::max<Integer>(waterbody_holding_branch(s, jb), 1));
                r.ILOC = s.branch.UPSTREAM_HEAD_SEGMENT(jb);
            }
        }
    }

    // Decision.
    if (r.DLT_STABLE < r.DLT && r.DLT > r.DLT_FLOOR) {
        r.DLT = std::trunc(r.DLT_STABLE * fraction);
        const bool at_floor = r.DLT <= r.DLT_FLOOR;
        const Real cut = r.DLT;
        if (at_floor) r.DLT = r.DLT_FLOOR;
        if (negative) {
            // The warning names the timestep the repeated attempt takes.
            wrn << "Negative surface layer thickness in segment " << format_integer_min(negative_segment) << "\n"
                << "  time step reduced 90% to " << format_fixed_min(r.DLT, 3) << " s on day "
                << format_fixed_min(r.JDAY, 3) << " at iteration " << format_integer_min(r.NIT) << "\n";
            r.WARNING_WRITTEN = true;
        }
        if (at_floor) {
            wrn << "Computational warning at Julian day = " << format_fixed_min(r.JDAY, 3) << "\n"
                << " timestep = " << format_fixed_min(cut, 3) << " sec\n";
            r.WARNING_WRITTEN = true;
        }
        restore_start_of_step(model);
        r.NV += 1;
        return AttemptOutcome::REJECTED;
    }
    return AttemptOutcome::ACCEPTED;
}

void CHECK_HYDRODYNAMICS_FINITE(ModelState& s) {
    // The stage is named only when a value is not finite.
    const auto st = [&s] {
        return "after the hydrodynamics of step " + std::to_string(s.run.NIT + 1) + " (day " +
               format_fixed_min(s.run.JDAY, 3) + ")";
    };
    check_finite(s.seg.Z, st);
    check_finite(s.cell.U, st);
    check_finite(s.cell.VERTICAL_VELOCITY, st);
    check_finite(s.cell.VERTICAL_EDDY_VISCOSITY, st);
    check_finite(s.cell.VERTICAL_DIFFUSIVITY, st);
    check_finite(s.cell.WATER_DENSITY, st);
    check_finite(s.cell.SOURCE_SINK_FLOW, st);
    check_finite(s.seg.SURFACE_CELL_AREA, st);
    check_finite(s.seg.BHRKT1, st);
    check_finite(s.branch.QIN, st);
    check_finite(s.branch.QOUT, st);
    if (!std::isfinite(s.run.DLT)) check_finite(s.run.DLT, "DLT", st().c_str());
}

}  // namespace hs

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

namespace hs {

namespace {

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

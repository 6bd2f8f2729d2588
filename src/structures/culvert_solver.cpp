/*
 * Advances the water in one circular pipe by one sub-step and returns its mean flow. Each call
 * reloads the pipe's stored depths and velocities, sets up momentum equations at the odd nodes and
 * continuity at the even ones, solves them together and stores the result for the next call. The
 * work arrays are shared by all pipes, so what must last between calls lives in the model state
 * and the pipe flags. OPEN_CHANNEL_INITIALIZE must come first, because it allocates those arrays.
 */
#include "structures/culvert_solver.hpp"

#include <cmath>
#include <string>

#include "core/errors.hpp"
#include "core/number_format.hpp"
#include "structures/lu_decomposition.hpp"
#include "structures/pipe_section.hpp"

namespace hs {

void CulvertSolver::OPEN_CHANNEL_INITIALIZE(const std::filesystem::path& case_dir) {
    const int n = NPIPE_WORK_VALUES;
    CULVERT_DEPTH.allocate("CULVERT_DEPTH", n);
    CULVERT_VELOCITY.allocate("CULVERT_VELOCITY", n);
    CULVERT_VELOCITY_OLD.allocate("CULVERT_VELOCITY_OLD", n);
    CULVERT_VELOCITY_PREDICTED.allocate("CULVERT_VELOCITY_PREDICTED", n);
    CULVERT_AREA.allocate("CULVERT_AREA", n);
    CULVERT_TOP_WIDTH.allocate("CULVERT_TOP_WIDTH", n);
    CULVERT_HYDRAULIC_RADIUS.allocate("CULVERT_HYDRAULIC_RADIUS", n);
    CULVERT_FACE_AREA.allocate("CULVERT_FACE_AREA", n);
    CULVERT_NODE_FLOW.allocate("CULVERT_NODE_FLOW", n);
    CULVERT_RIGHT_SIDE.allocate("CULVERT_RIGHT_SIDE", n);
    CULVERT_PIVOT_SIGN.allocate("CULVERT_PIVOT_SIGN", n);
    CULVERT_MATRIX.allocate("CULVERT_MATRIX", n, n);
    CULVERT_PIVOT.allocate("CULVERT_PIVOT", n);
    CULVERT_WARNING_OPEN_PENDING = false;
    // warn opens the file only when it finds the stream closed, so a stream left open would go on
    // writing to the earlier path.
    if (warning_.is_open()) warning_.close();
    warnings_written_ = 0;
    warning_path_ = case_dir / "culvert.wrn";
    std::error_code ec;
    std::filesystem::remove(warning_path_, ec);
}

// Creates the file at the first warning, so a run without any leaves none, and flushes each line
// so that it survives a later abort.
void CulvertSolver::warn(Integer jp, Real jday) {
    if (!warning_.is_open()) {
        warning_.open(warning_path_, std::ios::out | std::ios::trunc);
        if (!warning_) throw ModelStop("cannot create the culvert warning file " + warning_path_.string());
    }
    warning_ << "water levels for culvert " << format_integer(jp, 3) << " on Julian Day "
             << format_fixed(jday, 10, 4, FixedOverflow::exponent) << " are <= 0 - predictions have been smoothed\n";
    warning_.flush();
    ++warnings_written_;
}

void CulvertSolver::OPEN_CHANNEL(ModelState& s, PipeFlags& flags, const CurrentPipe& pipe, Real el1, Real el2,
                                 Real& q, Integer jp, Real dt, Real jday) {
    StructureArrays& st = s.struc;
    const Real g = PIPE_GRAVITY;
    const Real w1 = IMPLICIT_WEIGHT;
    const Real w0 = EXPLICIT_WEIGHT;
    const Real D = pipe.CURRENT_PIPE_DIAMETER;
    const Real L = pipe.CURRENT_PIPE_LENGTH;
    const Real n_manning = pipe.CURRENT_PIPE_FRICTION;
    const Real K = pipe.CURRENT_PIPE_MINOR_LOSS;
    const Real UI = pipe.CURRENT_PIPE_UPSTREAM_INVERT;
    const Real DI = pipe.CURRENT_PIPE_DOWNSTREAM_INVERT;

    Array1<Real>& Y = CULVERT_DEPTH;
    Array1<Real>& V = CULVERT_VELOCITY;
    Array1<Real>& VOLD = CULVERT_VELOCITY_OLD;
    Array1<Real>& VP = CULVERT_VELOCITY_PREDICTED;
    Array2<Real>& M = CULVERT_MATRIX;
    Array1<Real>& B = CULVERT_RIGHT_SIDE;

    // 1. Fresh work vectors.
    for (auto* a : {&Y, &V, &VOLD, &VP, &CULVERT_AREA, &CULVERT_TOP_WIDTH, &CULVERT_HYDRAULIC_RADIUS,
                    &CULVERT_FACE_AREA, &B})
        a->fill(0.0);
    M.fill(0.0);

    // 2. Grid and slope.
    const Real dx = L / ((NPIPE_NODES - 1) * 0.5);
    const Real slope = (UI - DI) / L;
    const Real theta = std::asin(slope);
    const Real sin_t = std::sin(theta);
    const Real cos_t = std::cos(theta);
    // Like nodes lie dx = L / 3 apart: a 30 m pipe has velocities at 0, 10, 20 and 30 m and depths
    // at 5, 15 and 25 m. The boundary depths sit half a spacing beyond each end, so the invert is
    // extended along the slope.
    const Real ZU = UI + slope * dx / 2.0;
    const Real ZD = DI - slope * dx / 2.0;
    const Real c1 = w1 * dt / dx;
    const Real c0 = w0 * dt / dx;

    // 3. Boundary depths, normal to the axis.
    Real DU = (el1 - ZU) * cos_t;
    // A level just under the extended invert is measured from the pipe's own: with UI 10 and ZU
    // 10.05, a level of 10.03 gives 0.03.
    if (DU <= 0.0) DU = el1 - UI;
    Real DD = (el2 - ZD) * cos_t;
    if (DD <= 0.0) DD = el2 - DI;

    // 4. Straight start profile between the boundary depths.
    auto start_profile = [&]() {
        // The boundary depths are L + dx = 4 dx apart, so nodes 2, 4 and 6 take a quarter, half
        // and three quarters of the fall: 2 m to 1 m gives 1.75, 1.5 and 1.25 when cos_t is 1.
        for (int i = 2; i <= 6; i += 2) Y(i) = DU - (i * dx / 2.0) * cos_t * (DU - DD) / (L + dx);
    };

    // 5. Starting state of the pipe.
    if (!flags.PIPE_FIRST_CALL(jp)) {
        // A restart renews only the depths; the stored velocities are still loaded below.
        if (flags.PIPE_RESTART(jp)) {
            start_profile();
            st.PIPE_SUBSTEP_PREVIOUS(jp) = dt;
        } else {
            for (int i = 2; i <= 6; i += 2) Y(i) = st.PIPE_SOLUTION(i, jp);
        }
    }
    for (int i = 1; i <= 7; i += 2) {
        V(i) = st.PIPE_NODE_VELOCITY(i, jp);
        VOLD(i) = st.PIPE_NODE_VELOCITY_PREVIOUS(i, jp);
    }
    if (flags.PIPE_FIRST_CALL(jp)) {
        flags.PIPE_FIRST_CALL(jp) = false;
        start_profile();
        // Equal sub-steps make the ratio in step 8 one, and give it a divisor before any solve has
        // stored one.
        st.PIPE_SUBSTEP_PREVIOUS(jp) = dt;
        for (int i = 1; i <= 7; i += 2) {
            V(i) = 0.0;
            VOLD(i) = 0.0;
        }
        CULVERT_WARNING_OPEN_PENDING = true;
    }

    // Both read Y at the time of the call, so steps 6 and 11 see the old depths and step 14 the
    // new ones.
    auto depth_left = [&](int i) { return i == 1 ? DU : Y(i - 1); };
    auto depth_right = [&](int i) { return i == 7 ? DD : Y(i + 1); };

    // 6. Hydraulic radius at the velocity nodes.
    for (int i = 1; i <= 7; i += 2) {
        const Real yr = depth_right(i), yl = depth_left(i);
        CULVERT_HYDRAULIC_RADIUS(i) = (BAREA(yr, D) / WETPER(yr, D) + BAREA(yl, D) / WETPER(yl, D)) / 2.0;
    }
    // 7. Area and top width at the depth nodes.
    for (int i = 2; i <= 6; i += 2) {
        CULVERT_AREA(i) = BAREA(Y(i), D);
        CULVERT_TOP_WIDTH(i) = TWIDTH(Y(i), D);
    }
    // 8. Velocities extrapolated to the end of the sub-step.
    const Real ratio = dt / st.PIPE_SUBSTEP_PREVIOUS(jp);
    for (int i = 1; i <= 7; i += 2) VP(i) = V(i) + (V(i) - VOLD(i)) * ratio;

    // 9. Continuity at the depth nodes: dY/dt + V dY/dx + h dV/dx = 0.
    for (int i = 2; i <= 6; i += 2) {
        const Real h = CULVERT_AREA(i) / CULVERT_TOP_WIDTH(i);
        VP(i) = (VP(i - 1) + VP(i + 1)) / 2.0;
        V(i) = (V(i - 1) + V(i + 1)) / 2.0;
        const Real yl = i == 2 ? DU : Y(i - 2);
        const Real yr = i == 6 ? DD : Y(i + 2);
        if (i != 2) M(i, i - 2) = -0.5 * c1 * VP(i);
        M(i, i - 1) = -c1 * h;
        M(i, i) = 1.0;
        M(i, i + 1) = c1 * h;
        if (i != 6) M(i, i + 2) = 0.5 * c1 * VP(i);
        B(i) = Y(i) - c0 * h * (V(i + 1) - V(i - 1)) - 0.5 * c0 * V(i) * (yr - yl);
        // The boundary depths are known, so their terms go to the right side instead of into a
        // matrix column.
        if (i == 2) B(i) += 0.5 * c1 * VP(i) * DU;
        if (i == 6) B(i) -= 0.5 * c1 * VP(i) * DD;
    }

    // 10. One flow direction for the whole pipe, for the upwind advection.
    const Real vsum = V(1) + V(3) + V(5) + V(7);
    // Water at rest, as on a first call, takes its direction from the two levels.
    const bool positive = vsum > 0.0 || (vsum == 0.0 && el1 > el2);

    // 11. Momentum at the velocity nodes.
    const Real gc = g * cos_t * c1;
    const Real f1 = w1 * g * dt * n_manning * n_manning;
    const Real f0 = w0 * g * dt * n_manning * n_manning;
    const Real k1 = w1 * (K / 2.0) * dt / L;
    const Real k0 = w0 * (K / 2.0) * dt / L;
    for (int i = 1; i <= 7; i += 2) {
        const Real R = std::pow(CULVERT_HYDRAULIC_RADIUS(i), FRICTION_EXPONENT);
        const Real yl = depth_left(i), yr = depth_right(i);
        // Friction and minor loss are quadratic in velocity; taking one factor from VP keeps their
        // new-level part linear and on the diagonal.
        const Real diag = 1.0 + f1 * std::abs(VP(i)) / R + k1 * std::abs(VP(i));
        // The advection difference reaches to the side the flow comes from, node i - 2 or i + 2,
        // and a neighbour beyond the pipe end counts as zero velocity.
        if (positive) {
            if (i != 1) M(i, i - 2) = -c1 * VP(i);
            M(i, i) = diag + c1 * VP(i);
        } else {
            M(i, i) = diag - c1 * VP(i);
            if (i != 7) M(i, i + 2) = c1 * VP(i);
        }
        if (i != 1) M(i, i - 1) = -gc;
        if (i != 7) M(i, i + 1) = gc;
        const Real adv = positive ? c0 * V(i) * (V(i) - (i == 1 ? 0.0 : V(i - 2)))
                                  : c0 * V(i) * ((i == 7 ? 0.0 : V(i + 2)) - V(i));
        B(i) = V(i) - cos_t * w0 * g * (dt / dx) * (yr - yl) - adv - f0 * std::abs(V(i)) * V(i) / R +
               g * dt * sin_t - k0 * std::abs(V(i)) * V(i);
        if (i == 1) B(i) += gc * DU;
        if (i == 7) B(i) -= gc * DD;
    }

    // 12. Solve.
    LUDCMP(M.data(), NPIPE_NODES, NPIPE_WORK_VALUES, CULVERT_PIVOT.data(), CULVERT_PIVOT_SIGN(1));
    // B turns from right side into solution here, with depths at even places and velocities at odd
    // ones. M already holds the factors, so the next call has to clear it and build it anew.
    LUBKSB(M.data(), NPIPE_NODES, NPIPE_WORK_VALUES, CULVERT_PIVOT.data(), B.data());

    // 13. New depths; a non-positive one resets all three to the start profile.
    bool smoothed = false;
    for (int i = 2; i <= 6; i += 2) {
        Y(i) = B(i);
        // Written as a negation so that NaN also counts as non-positive.
        if (!(Y(i) > 0.0)) smoothed = true;
    }
    if (smoothed) {
        start_profile();
        warn(jp, jday);
        CULVERT_WARNING_OPEN_PENDING = false;
    }

    // 14. New velocities and node flows with the new depths.
    Real qsum = 0.0;
    Real vmax = 0.0;
    for (int i = 1; i <= 7; i += 2) {
        // V still holds the velocity from before the solve, so it must be saved before the next
        // line replaces it.
        st.PIPE_NODE_VELOCITY_PREVIOUS(i, jp) = V(i);
        V(i) = B(i);
        const Real yr = depth_right(i), yl = depth_left(i);
        CULVERT_FACE_AREA(i) = (BAREA(yr, D) + BAREA(yl, D)) / 2.0;
        CULVERT_NODE_FLOW(i) = V(i) * CULVERT_FACE_AREA(i);
        qsum += CULVERT_NODE_FLOW(i);
        if (std::abs(V(i)) > vmax) vmax = std::abs(V(i));
    }
    // 15. The pipe's flow is the mean of the four node flows.
    q = qsum / 4.0;
    // A NaN velocity fails the comparison for vmax but reaches q through the sum. The throw comes
    // before step 16, so PIPE_SOLUTION and PIPE_NODE_VELOCITY keep their earlier values.
    if (!std::isfinite(q) || !std::isfinite(vmax))
        throw NonFiniteValue("the flow through pipe " + std::to_string(jp) + " is not finite on Julian day " +
                             format_fixed(jday, 10, 4, FixedOverflow::exponent));

    // 16. Keep the solution for the next sub-step.
    for (int i = 2; i <= 6; i += 2) st.PIPE_SOLUTION(i, jp) = Y(i);
    for (int i = 1; i <= 7; i += 2) st.PIPE_NODE_VELOCITY(i, jp) = V(i);
    flags.PIPE_MAX_VELOCITY(jp) = vmax;
    st.PIPE_SUBSTEP_PREVIOUS(jp) = dt;
    st.PIPE_DISCHARGE_PREVIOUS(jp) = q;
    flags.PIPE_RESTART(jp) = false;
}

}  // namespace hs

// The water surface of each branch (one tridiagonal system, implicit in the
// surface slope), the surface layer and its geometry, the new-surface
// pressure gradient, the placement of the branch inflow, and the horizontal
// and vertical velocities; and the second branch loop that runs them.
#include <algorithm>
#include <cmath>

#include "boundary/surface_heat.hpp"
#include "core/number_format.hpp"
#include "driver/model.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "state/current_indices.hpp"
#include "state/grid_lookup.hpp"

namespace hs {

namespace {

bool in_waterbody(const ModelState& s, Integer jb, Integer jw) {
    return s.wbset.WATERBODY_FIRST_BRANCH(jw) <= jb && jb <= s.wbset.WATERBODY_LAST_BRANCH(jw);
}

// Surface layer of the waterbody holding branch jb (that of the current
// waterbody when the link names no branch of any).
Integer surface_layer_of_branch(const ModelState& s, Integer jb) {
    const Integer jw = waterbody_holding_branch(s, jb);
    return jw > 0 ? s.wb.KTWB(jw) : s.run.KT;
}

// The layer holding a boundary segment's surface: one above the first layer,
// counting down from layer 2, whose top is at or below the surface; at least 2.
Integer layer_holding_surface(const ModelState& s, Integer i, Real elws) {
    Integer k = 2;
    while (k < s.dims.NLAYERS && s.cell.LAYER_TOP_ELEVATION(k, i) > elws) ++k;
    return std::max(k - 1, 2);
}

}  // namespace

void WATER_SURFACE_OF_BRANCH(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    SegmentArrays& sg = s.seg;
    CellFields& c = s.cell;
    BranchArrays& br = s.branch;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, KT = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const auto& EL = c.LAYER_TOP_ELEVATION;
    const auto& H = s.wb.LAYER_THICKNESS;
    const auto& rho = c.WATER_DENSITY;
    const Real cosa = br.BRANCH_SLOPE_COSINE(jb), sina = br.BRANCH_SLOPE_SINE(jb);
    const Real dlt = r.DLT;
    auto& Z = sg.Z;
    auto& KTI = sg.SURFACE_LAYER_OF_SEGMENT;

    // Inflow of a branch fed by another branch: the flow through the joined face.
    if (br.UPSTREAM_FLOW_FROM_BRANCH(jb) && !br.UPSTREAM_FLOW_FROM_BRANCH_INPUT(jb)) {
        const Integer uhs = br.UPSTREAM_HEAD_SEGMENT(jb);
        const Integer ktu = surface_layer_of_branch(s, br.UPSTREAM_HEAD_BRANCH(jb));
        Real q = c.U(ktu, uhs) * sg.BHRKT1_OLD(uhs);
        for (Integer k = ktu + 1; k <= sg.BOTTOM_LAYER(uhs); ++k) q += c.U(k, uhs) * c.BHR(k, uhs);
        br.QIN(jb) = q;
    }
    if (br.UPSTREAM_FLOW_BOUNDARY(jb)) sg.SURFACE_EQUATION_FLOW_SUM(iu) -= br.QIN(jb);

    // Known surfaces of head boundaries.
    if (br.UPSTREAM_INTERNAL_HEAD(jb)) {
        const Integer uhs = br.UPSTREAM_HEAD_SEGMENT(jb), uhb = br.UPSTREAM_HEAD_BRANCH(jb);
        const Integer ktu = surface_layer_of_branch(s, uhb);
        Z(iu - 1) = (EL(KT, iu - 1) - (EL(ktu, uhs) - Z(uhs) * br.BRANCH_SLOPE_COSINE(uhb)) +
                     sina * sg.SEGMENT_CENTRE_DISTANCE(iu - 1)) /
                    cosa;
        sg.ELWS(iu - 1) = EL(KT, iu - 1) - Z(iu - 1) * cosa;
        KTI(iu - 1) = layer_holding_surface(s, iu - 1, sg.ELWS(iu - 1));
    } else if (br.UPSTREAM_EXTERNAL_HEAD(jb)) {
        Z(iu - 1) = (EL(KT, iu - 1) - (br.ELUH(jb) + sina * sg.SEGMENT_LENGTH(iu) * 0.5)) / cosa;
    }
    if (br.DOWNSTREAM_INTERNAL_HEAD(jb)) {
        const Integer dhs = br.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb), dhb = br.DOWNSTREAM_HEAD_BRANCH(jb);
        const Integer ktd = surface_layer_of_branch(s, dhb);
        Z(id + 1) = (EL(KT, id + 1) - (EL(ktd, dhs) - Z(dhs) * br.BRANCH_SLOPE_COSINE(dhb))) / cosa;
        sg.ELWS(id + 1) = EL(KT, id + 1) - Z(id + 1) * cosa;
        KTI(id + 1) = layer_holding_surface(s, id + 1, sg.ELWS(id + 1));
    } else if (br.DOWNSTREAM_EXTERNAL_HEAD(jb)) {
        Z(id + 1) = (EL(KT, id + 1) - (br.ELDH(jb) - sina * sg.SEGMENT_LENGTH(id) * 0.5)) / cosa;
    }

    // The tridiagonal system of the surface deviations.
    const Real cc = GRAVITY * cosa * dlt * dlt;
    auto& A = sg.SURFACE_EQUATION_AREA_SUM;
    auto& lower = sg.SURFACE_EQUATION_LOWER;
    auto& upper = sg.SURFACE_EQUATION_UPPER;
    auto& diag = sg.SURFACE_EQUATION_DIAGONAL;
    auto& rhs = sg.SURFACE_EQUATION_FLOW_SUM;
    auto& M = sg.SURFACE_EQUATION_MOMENTUM_SUM;
    // The system is solved for the change of each surface over the step,
    // with the right-hand side reduced by the system applied to the
    // start-of-step surfaces (and the known surfaces of head boundaries):
    // the same system as for the surfaces themselves, but a basin at rest
    // gives an exactly zero right-hand side, so that rounding cannot set it
    // in motion.
    for (Integer i = iu; i <= id; ++i) {
        const Real plan = sg.SEGMENT_LENGTH(i) * c.CELL_WIDTH(KTI(i), i);
        const Real right = cc * A(i) * 0.5 / sg.SEGMENT_CENTRE_DISTANCE(i);
        const Real left = cc * A(i - 1) * 0.5 / sg.SEGMENT_CENTRE_DISTANCE(i - 1);
        lower(i) = -rho(KT, i - 1) * left;
        upper(i) = -rho(KT, i + 1) * right;
        diag(i) = rho(KT, i) * cc *
                      (A(i) * 0.5 / sg.SEGMENT_CENTRE_DISTANCE(i) + A(i - 1) * 0.5 / sg.SEGMENT_CENTRE_DISTANCE(i - 1)) +
                  plan;
        const Real applied = right * (rho(KT, i) * Z(i) - rho(KT, i + 1) * Z(i + 1)) -
                             left * (rho(KT, i - 1) * Z(i - 1) - rho(KT, i) * Z(i));
        rhs(i) = ((M(i) - M(i - 1)) * dlt + rhs(i)) * dlt - applied;
    }

    auto& piv = sg.SURFACE_EQUATION_PIVOT;
    auto& elim = sg.SURFACE_EQUATION_ELIMINATED_RIGHT_SIDE;
    piv(iu) = diag(iu);
    elim(iu) = rhs(iu) / piv(iu);
    for (Integer i = iu + 1; i <= id; ++i) {
        piv(i) = diag(i) - lower(i) * upper(i - 1) / piv(i - 1);
        elim(i) = (rhs(i) - lower(i) * elim(i - 1)) / piv(i);
    }
    // Back substitution of the changes, then the new surfaces.
    for (Integer i = id - 1; i >= iu; --i) elim(i) = elim(i) - upper(i) * elim(i + 1) / piv(i);
    for (Integer i = iu; i <= id; ++i) Z(i) += elim(i);

    // Surfaces of flow boundaries follow the solution.
    if (br.UPSTREAM_FLOW_BOUNDARY(jb)) {
        if (br.UPSTREAM_LINKED_HEADS(jb)) {
            const Integer uhs = br.UPSTREAM_HEAD_SEGMENT(jb), uhb = br.UPSTREAM_HEAD_BRANCH(jb);
            const Integer ktu = surface_layer_of_branch(s, uhb);
            Z(iu - 1) = (Z(uhs) * br.BRANCH_SLOPE_COSINE(uhb) - EL(ktu, uhs) + EL(KT, iu - 1) +
                         br.BRANCH_SLOPE_SINE(uhb) * sg.SEGMENT_CENTRE_DISTANCE(iu - 1)) /
                        br.BRANCH_SLOPE_COSINE(uhb);
        } else {
            Z(iu - 1) = Z(iu);
        }
    }
    if (br.DOWNSTREAM_FLOW_BOUNDARY(jb)) Z(id + 1) = Z(id);
    CHECK_SURFACE_WITHIN_GRID(model);

    // The layer holding each surface, and the surface cell.
    const Real hkt = H(KT, jw);
    for (Integer i = iu - 1; i <= id + 1; ++i) {
        const Integer kb = sg.BOTTOM_LAYER(i);
        auto elws = [&] { return EL(KT, i) - Z(i) * cosa; };
        if (elws() > EL(KTI(i), i)) {
            while (KTI(i) != 2 && elws() > EL(KTI(i), i)) {
                const Real d = EL(KT, i) - EL(KTI(i), i);
                Z(i) = (d - (d - Z(i) * cosa) * c.CELL_WIDTH(KTI(i), i) / c.CELL_WIDTH(KTI(i) - 1, i)) / cosa;
                KTI(i) = std::max(KTI(i) - 1, 2);
            }
        } else if (elws() < EL(KTI(i) + 1, i)) {
            while (elws() < EL(KTI(i) + 1, i)) {
                const Real d = EL(KT, i) - EL(KTI(i) + 1, i);
                Z(i) = (d - (d - Z(i) * cosa) * c.CELL_WIDTH(KTI(i), i) / c.CELL_WIDTH(KTI(i) + 1, i)) / cosa;
                KTI(i) = KTI(i) + 1;
                if (KTI(i) >= kb) break;
            }
        }
        const Real h = hkt - Z(i);
        sg.SURFACE_LAYER_THICKNESS(i) = h;
        sg.SURFACE_LAYER_CENTRE_DISTANCE(i) = 0.5 * (hkt - Z(i) + H(KT + 1, jw));
        Real area;
        if (KT == KTI(i) || KTI(i) >= kb) {
            area = c.CELL_WIDTH(KT, i) * h;
        } else {
            area = (elws() - EL(KTI(i) + 1, i)) * c.CELL_WIDTH(KTI(i), i) / cosa;
            for (Integer k = KTI(i) + 1; k <= KT; ++k) area += c.CELL_AREA(k, i);
        }
        sg.SURFACE_CELL_AREA(i) = area;
        sg.SURFACE_LAYER_WIDTH(i) = area / h;
        sg.SURFACE_CELL_VOLUME(i) = area * sg.SEGMENT_LENGTH(i);
    }
    for (Integer i = iu - 1; i <= id; ++i) {
        sg.SURFACE_LAYER_THICKNESS_RIGHT_FACE(i) = 0.5 * (sg.SURFACE_LAYER_THICKNESS(i) + sg.SURFACE_LAYER_THICKNESS(i + 1));
        sg.BHRKT1(i) = 0.5 * (sg.SURFACE_CELL_AREA(i) + sg.SURFACE_CELL_AREA(i + 1));
    }
    sg.SURFACE_LAYER_THICKNESS_RIGHT_FACE(id + 1) = sg.SURFACE_LAYER_THICKNESS(id + 1);
    sg.BHRKT1(id + 1) = sg.SURFACE_CELL_AREA(id + 1);

    br.BRANCH_STEP_VOLUME_CHANGE(jb) = 0.0;
    for (Integer i = iu; i <= id; ++i) {
        br.BRANCH_STEP_VOLUME_CHANGE(jb) += (sg.SURFACE_CELL_AREA(i) - sg.SURFACE_CELL_AREA_OLD(i)) * sg.SEGMENT_LENGTH(i);
        if (KT == 2 && !r.LAYER2_WARNING_WRITTEN && sg.SURFACE_LAYER_THICKNESS(i) > H(2, jw)) {
            model.run_files.warning << "Water surface is above the top of layer 2 in segment " << format_integer_min(i)
                                    << " at day " << format_fixed_min(r.JDAY, 3) << "\n";
            r.WARNING_WRITTEN = true;
            r.LAYER2_WARNING_WRITTEN = true;
        }
    }

    // Pressure and pressure gradient with the new surface.
    const Integer iut = br.UPSTREAM_HEAD_BOUNDARY(jb) ? iu - 1 : iu;
    const Integer idt = br.DOWNSTREAM_HEAD_BOUNDARY(jb) ? id + 1 : id;
    auto& P = c.HYDROSTATIC_PRESSURE;
    for (Integer i = iut; i <= idt; ++i) {
        P(KT, i) = GRAVITY * rho(KT, i) * sg.SURFACE_LAYER_THICKNESS(i) * cosa;
        for (Integer k = KT + 1; k <= sg.BOTTOM_LAYER(i); ++k) P(k, i) = P(k - 1, i) + GRAVITY * rho(k, i) * H(k, jw) * cosa;
    }
    for (r.ISEGMENT = iut; r.ISEGMENT <= idt - 1; ++r.ISEGMENT) {
        const Integer i = r.ISEGMENT;
        const Real F = sg.PRESSURE_GRADIENT_FACTOR(i);
        c.PRESSURE_GRADIENT_NEW(KT, i) =
            F * 0.5 * (sg.SURFACE_LAYER_WIDTH(i) + sg.SURFACE_LAYER_WIDTH(i + 1)) *
            (sg.SURFACE_LAYER_THICKNESS(i + 1) * P(KT, i + 1) - sg.SURFACE_LAYER_THICKNESS(i) * P(KT, i));
        for (Integer k = KT + 1; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k)
            c.PRESSURE_GRADIENT_NEW(k, i) = F * c.BHR(k, i) * ((P(k - 1, i + 1) - P(k - 1, i)) + (P(k, i + 1) - P(k, i)));
    }
}

void INFLOW_PLACEMENT(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    SegmentArrays& sg = s.seg;
    CellFields& c = s.cell;
    BranchArrays& br = s.branch;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, KT = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    auto face_area = [&](Integer k, Integer i) { return k == KT ? sg.BHRKT1(i) : c.BHR(k, i); };

    if (br.UPSTREAM_FLOW_BOUNDARY(jb)) {
        const Integer kbu = sg.BOTTOM_LAYER(iu);
        auto& frac = br.INFLOW_LAYER_FRACTION;
        if (br.UPSTREAM_LINKED_HEADS(jb)) {
            br.KQIN_TOP(jb) = KT;
            br.KQIN_BOTTOM(jb) = kbu;
            const Integer uhs = br.UPSTREAM_HEAD_SEGMENT(jb);
            if (in_waterbody(s, br.UPSTREAM_HEAD_BRANCH(jb), jw)) {
                for (Integer k = KT; k <= kbu; ++k) c.U(k, iu - 1) = c.U(k, uhs) * face_area(k, uhs) / face_area(k, iu - 1);
            } else {
                model.links.UPSTREAM_HEAD_VELOCITY(s);
                r.IBRANCH = jb;
            }
        } else {
            for (Integer k = 1; k <= s.dims.NLAYERS; ++k) frac(k, jb) = 0.0;
            auto area = [&](Integer k) { return k == KT ? sg.SURFACE_CELL_AREA(iu) : c.CELL_AREA(k, iu); };
            if (s.wb.INFLOW_DENSITY_PLACEMENT(jw)) {
                Real ss = 0.0;
                for (Integer n = 0; n < s.dims.NSUSPENDED_SOLIDS; ++n)
                    ss += br.CIN(s.dims.SUSPENDED_SOLIDS_FIRST_INDEX + n, jb);
                const Real x = s.dims.NCONSTITUENTS >= 1 ? br.CIN(1, jb) : 0.0;
                const Real rho_in = DENSITY(s, br.TIN(jb), std::max(x, 0.0), std::max(ss, 0.0));
                Integer k0 = KT;
                while (k0 < kbu && rho_in > c.WATER_DENSITY(k0, iu)) ++k0;
                br.KQIN_TOP(jb) = br.KQIN_BOTTOM(jb) = k0;
                const Real v0 = br.QIN(jb) * r.DLT;
                Real v = v0, rest = 1.0;
                Integer d = -1, k = k0;
                while (rest > 0.0) {
                    if (k > kbu) {
                        frac(KT, jb) += rest;
                        rest = 0.0;
                        break;
                    }
                    const Real vc = k == KT ? sg.SURFACE_CELL_VOLUME(iu) : c.CELL_VOLUME(k, iu);
                    if (v > 0.5 * vc) {
                        const Real f = 0.5 * vc / v0;
                        frac(k, jb) = f;
                        rest -= f;
                        v -= v0 * f;
                        if (k == KT) {
                            d = 1;
                            k = br.KQIN_BOTTOM(jb);
                        }
                    } else {
                        frac(k, jb) = rest;
                        rest = 0.0;
                    }
                    if (d < 0) br.KQIN_TOP(jb) = k;
                    if (d > 0) br.KQIN_BOTTOM(jb) = std::min(k, kbu);
                    k += d;
                }
            } else if (br.INFLOW_TEMPERATURE_FROM_COLUMN(jb) || br.INFLOW_FROM_STRUCTURE_OUTFLOW(jb)) {
                const Integer top = std::max(r.REVERSE_FLOW_SOURCE_TOP_LAYER, KT);
                const Integer bottom = std::min(r.REVERSE_FLOW_SOURCE_BOTTOM_LAYER, s.dims.NLAYERS);
                br.KQIN_TOP(jb) = top;
                br.KQIN_BOTTOM(jb) = std::min(r.REVERSE_FLOW_SOURCE_BOTTOM_LAYER, kbu);
                Real sum = 0.0;
                for (Integer k = top; k <= bottom; ++k) sum += area(k);
                for (Integer k = top; k <= bottom; ++k) frac(k, jb) = sum > 0.0 ? area(k) / sum : 0.0;
            } else {
                br.KQIN_TOP(jb) = KT;
                br.KQIN_BOTTOM(jb) = kbu;
                Real sum = 0.0;
                for (Integer k = KT; k <= kbu; ++k) sum += area(k);
                for (Integer k = KT; k <= kbu; ++k) frac(k, jb) = sum > 0.0 ? area(k) / sum : 0.0;
            }
            for (Integer k = KT; k <= kbu; ++k) c.U(k, iu - 1) = frac(k, jb) * br.QIN(jb) / face_area(k, iu - 1);
        }
    }

    if (br.DOWNSTREAM_FLOW_BOUNDARY(jb))
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(id); ++k) c.U(k, id) = br.QOUT(k, jb) / face_area(k, id);
}

void VELOCITIES_OF_BRANCH(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    SegmentArrays& sg = s.seg;
    CellFields& c = s.cell;
    BranchArrays& br = s.branch;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, KT = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const Real dlt = r.DLT;
    const auto& H = s.wb.LAYER_THICKNESS;
    const auto& BR = c.CELL_WIDTH_RIGHT_FACE;
    const auto& BB = c.CELL_WIDTH_BOTTOM_FACE;
    auto& U = c.U;
    const auto& ST = c.SHEAR_STRESS_TOP;
    const auto& SB = c.SHEAR_STRESS_BOTTOM;
    const auto& HPG = c.PRESSURE_GRADIENT_NEW;
    const auto& GRAV = c.GRAVITY_SLOPE_TERM;
    const auto& ADZ = c.VERTICAL_MOMENTUM_ADVECTION;
    const auto& UXBR = c.BRANCH_INFLOW_MOMENTUM;
    auto A = [&](Integer k, Integer i) { return k == KT ? sg.BHRKT1(i) : c.BHR(k, i); };

    // Gravity along the slope on the surface layer of face i, taken on the
    // face that its pressure term with the new surface sees: the mean width
    // of the two surface cells times their mean thickness.  Taken on the
    // face area (the mean of the two cells' areas) instead, it exceeds the
    // pressure term of a sloped branch at rest by g S (B2 - B1)(h2 - h1) / 4
    // wherever the two columns differ in width, and drives a surface current
    // over a return flow that nothing damps at a head boundary.
    // Gravity carries the density of the face's water over 1000, the same
    // Boussinesq weight as the pressure terms (PRESSURE_GRADIENT_FACTOR holds
    // 1/1000): unweighted, the two differ by (rho/1000 - 1) g S A at rest.
    const Real sina = br.BRANCH_SLOPE_SINE(jb);
    const auto& rho = c.WATER_DENSITY;
    auto density_weight = [&](Integer k, Integer i) { return 0.5 * (rho(k, i) + rho(k, i + 1)) / 1000.0; };
    auto gravity_top = [&](Integer i) {
        return GRAVITY * sina * 0.5 * (sg.SURFACE_LAYER_WIDTH(i) + sg.SURFACE_LAYER_WIDTH(i + 1)) * 0.5 *
               (sg.SURFACE_LAYER_THICKNESS(i) + sg.SURFACE_LAYER_THICKNESS(i + 1)) * density_weight(KT, i);
    };
    auto gravity = [&](Integer k, Integer i) { return GRAV(k, i) * density_weight(k, i); };

    // Head-boundary faces: shear, pressure and gravity only.
    auto head_face = [&](Integer i, Integer kb) {
        U(KT, i) = (sg.BHRKT1_OLD(i) * U(KT, i) + (ST(KT, i) - SB(KT, i) - HPG(KT, i) + gravity_top(i)) * dlt) / sg.BHRKT1(i);
        for (Integer k = KT + 1; k <= kb; ++k)
            U(k, i) = (c.BHR(k, i) * U(k, i) + (ST(k, i) - SB(k, i) - HPG(k, i) + gravity(k, i)) * dlt) / c.BHR(k, i);
    };
    if (br.UPSTREAM_HEAD_BOUNDARY(jb)) head_face(iu - 1, sg.BOTTOM_LAYER(iu - 1));
    if (br.DOWNSTREAM_HEAD_BOUNDARY(jb)) head_face(id, sg.BOTTOM_LAYER(id + 1));

    // Interior faces.  The bed friction F P |U| U is taken implicitly,
    // linearised about the start-of-step velocity U0 by Newton's rule:
    // F P |U| U ~ 2 c U - c U0 with c = F P |U0| (BED_FRICTION_COEFFICIENT).
    // The explicit change of each layer keeps everything but the friction,
    // and the new velocity carries it through (1 + 2 DLT c / A): on the
    // diagonal of the implicit viscosity solve, or as a division where that
    // solve does not run.  Explicit friction limits the timestep to about
    // A / c, which the stability scan does not see; friction implicit through
    // c alone swings, once the timestep is long, between two velocities whose
    // product is the square of the steady one.  Newton's form damps at any
    // timestep and leaves a steady flow as it is.
    const auto& CF = c.BED_FRICTION_COEFFICIENT;
    const bool implicit_viscosity = s.wb.IMPLICIT_VISCOSITY(jw);
    auto friction_diagonal = [&](Integer k, Integer i) { return 2.0 * dlt * CF(k, i) / A(k, i); };
    for (Integer i = iu; i <= id - 1; ++i) {
        const bool solved = implicit_viscosity && !sg.SINGLE_LAYER_SEGMENT(i);
        auto take_friction_implicitly = [&](Integer k, Real u0) {
            U(k, i) += 2.0 * dlt * CF(k, i) * u0 / A(k, i);
            if (!solved) U(k, i) /= 1.0 + friction_diagonal(k, i);
        };
        const Real u0 = U(KT, i);
        U(KT, i) = (sg.BHRKT1_OLD(i) * U(KT, i) +
                    (UXBR(KT, i) / sg.SURFACE_LAYER_THICKNESS_OLD(i) + ST(KT, i) - SB(KT, i) - ADZ(KT, i) +
                     c.HORIZONTAL_MOMENTUM_DIFFUSION(KT, i) - c.HORIZONTAL_MOMENTUM_ADVECTION(KT, i) - HPG(KT, i) +
                     gravity_top(i)) *
                        dlt) /
                   sg.BHRKT1(i);
        take_friction_implicitly(KT, u0);
        if (c.INTERNAL_WEIR_CELL(KT, i)) U(KT, i) = 0.0;
        for (Integer k = KT + 1; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) {
            const Real uk = U(k, i);
            U(k, i) += dlt / c.BHR(k, i) *
                       (UXBR(k, i) / H(k, jw) + ST(k, i) - SB(k, i) - ADZ(k, i) + ADZ(k - 1, i) -
                        c.HORIZONTAL_MOMENTUM_ADVECTION(k, i) + c.HORIZONTAL_MOMENTUM_DIFFUSION(k, i) - HPG(k, i) +
                        gravity(k, i));
            take_friction_implicitly(k, uk);
            if (c.INTERNAL_WEIR_CELL(k, i)) U(k, i) = 0.0;
        }
    }

    // Implicit vertical viscosity.
    const Integer iut = br.UPSTREAM_HEAD_BOUNDARY(jb) ? iu - 1 : iu;
    const Integer idt = br.DOWNSTREAM_HEAD_BOUNDARY(jb) ? id + 1 : id;
    if (implicit_viscosity) {
        const auto& AZ = c.VERTICAL_EDDY_VISCOSITY;
        const auto& DZC = s.wb.LAYER_CENTRE_DISTANCE;
        auto& lo = c.VISCOSITY_TRIDIAGONAL_LOWER;
        auto& up = c.VISCOSITY_TRIDIAGONAL_UPPER;
        auto& E = c.VISCOSITY_ELIMINATION_DIAGONAL;
        // The columns are solved two at a time, side by side: each column's
        // elimination and substitution is a chain of divisions, and two
        // independent chains interleaved keep the processor busy.  Slot n
        // (1, 2) of the work vectors holds the column of the n-th face.
        auto& dgs = model.hydro.VISCOSITY_DIAGONAL;
        auto& rhss = model.hydro.VISCOSITY_RIGHT_SIDE;
        auto& Gs = model.hydro.VISCOSITY_ELIMINATED_RIGHT_SIDE;
        auto coefficients = [&](Integer i, Integer n) {
            const Integer kb = sg.BOTTOM_LAYER(i), kbr = sg.BOTTOM_LAYER_RIGHT_FACE(i);
            auto dg = [&](Integer k) -> Real& { return dgs(k, n); };
            const Real W = sg.BHRKT1(i) / sg.SURFACE_LAYER_THICKNESS_RIGHT_FACE(i);
            const Real S = sg.SURFACE_LAYER_CENTRE_DISTANCE(i) + sg.SURFACE_LAYER_CENTRE_DISTANCE(i + 1);
            for (Integer k = KT; k <= kb; ++k) rhss(k, n) = U(k, i);
            lo(KT, i) = 0.0;
            up(KT, i) = -dlt / sg.BHRKT1(i) * (W + BR(KT + 1, i)) * AZ(KT, i) / S;
            dg(KT) = 1.0 - up(KT, i);
            lo(KT + 1, i) = -(W + BR(KT + 1, i)) * dlt / c.BHR(KT + 1, i) * AZ(KT, i) / S;
            up(KT + 1, i) = -(BR(KT + 1, i) + BR(KT + 2, i)) * dlt / c.BHR(KT + 1, i) * AZ(KT + 1, i) /
                            (2.0 * DZC(KT + 1, jw));
            dg(KT + 1) = 1.0 - lo(KT + 1, i) - up(KT + 1, i);
            for (Integer k = KT + 2; k <= kb - 1; ++k) {
                lo(k, i) = -(BR(k - 1, i) + BR(k, i)) * dlt / c.BHR(k, i) * AZ(k - 1, i) / (2.0 * DZC(k - 1, jw));
                up(k, i) = -(BR(k, i) + BR(k + 1, i)) * dlt / c.BHR(k, i) * AZ(k, i) / (2.0 * DZC(k, jw));
                dg(k) = 1.0 - lo(k, i) - up(k, i);
            }
            up(kb, i) = 0.0;
            if (kb - KT > 1)
                lo(kb, i) = -(BR(kb - 1, i) + BR(kb, i)) * dlt / c.BHR(kb, i) * AZ(kb - 1, i) / (2.0 * DZC(kb - 1, jw));
            else
                lo(kb, i) = -(BR(KT, i) + BR(KT + 1, i)) * dlt / c.BHR(KT + 1, i) * AZ(KT, i) / S;
            dg(kb) = 1.0 - lo(kb, i);
            if (iu <= i && i <= id - 1)
                for (Integer k = KT; k <= kbr; ++k) dg(k) += friction_diagonal(k, i);
        };
        // Forward elimination and back substitution of the column of face i
        // in slot n, layer k of each.
        auto eliminate = [&](Integer k, Integer i, Integer n) {
            E(k, i) = dgs(k, n) - lo(k, i) / E(k - 1, i) * up(k - 1, i);
            Gs(k, n) = rhss(k, n) - lo(k, i) / E(k - 1, i) * Gs(k - 1, n);
        };
        auto substitute = [&](Integer k, Integer i, Integer n) {
            U(k, i) = (Gs(k, n) - up(k, i) * U(k + 1, i)) / E(k, i);
        };
        // Faces i and j (none when j is 0).
        auto solve = [&](Integer i, Integer j) {
            const Integer kbi = sg.BOTTOM_LAYER_RIGHT_FACE(i), kbj = j != 0 ? sg.BOTTOM_LAYER_RIGHT_FACE(j) : KT - 1;
            E(KT, i) = dgs(KT, 1);
            Gs(KT, 1) = rhss(KT, 1);
            if (j != 0) {
                E(KT, j) = dgs(KT, 2);
                Gs(KT, 2) = rhss(KT, 2);
            }
            const Integer kmax = std::max(kbi, kbj);
            for (Integer k = KT + 1; k <= kmax; ++k) {
                if (k <= kbi) eliminate(k, i, 1);
                if (k <= kbj) eliminate(k, j, 2);
            }
            U(kbi, i) = Gs(kbi, 1) / E(kbi, i);
            if (j != 0) U(kbj, j) = Gs(kbj, 2) / E(kbj, j);
            for (Integer k = kmax - 1; k >= KT; --k) {
                if (k <= kbi - 1) substitute(k, i, 1);
                if (k <= kbj - 1) substitute(k, j, 2);
            }
        };
        Integer waiting = 0;
        for (Integer i = iut; i <= idt - 1; ++i) {
            if (sg.SINGLE_LAYER_SEGMENT(i)) continue;
            if (waiting == 0) {
                coefficients(i, 1);
                waiting = i;
            } else {
                coefficients(i, 2);
                solve(waiting, i);
                waiting = 0;
            }
        }
        if (waiting != 0) solve(waiting, 0);
    }

    // Continuity: the face flows follow each segment's change of volume,
    // swept from the end whose flow is known.
    {
        auto& QF = sg.Q;
        auto& MF = sg.MOMENTUM_FLOW;
        auto& QSS = sg.SEGMENT_SOURCE_SINK_TOTAL;
        auto column_sources = [&](Integer i) {
            Real q = 0.0;
            for (Integer k = KT; k <= sg.BOTTOM_LAYER(i); ++k) q += c.SOURCE_SINK_FLOW(k, i);
            return q;
        };
        const bool upward = br.UPSTREAM_HEAD_BOUNDARY(jb);
        Integer is, ie, step;
        if (upward) {
            is = id;
            ie = iu - 1;
            step = -1;
            Real m = 0.0;
            for (Integer k = KT; k <= sg.BOTTOM_LAYER(id); ++k) m += U(k, id) * A(k, id);
            MF(id) = m;
            QSS(id) = column_sources(id);
        } else {
            is = iu - 1;
            ie = br.DOWNSTREAM_FLOW_BOUNDARY(jb) ? id - 1 : id;
            step = 1;
            Real m = 0.0;
            for (Integer k = KT; k <= sg.BOTTOM_LAYER(iu); ++k) m += U(k, iu - 1) * A(k, iu - 1);
            MF(iu - 1) = m;
        }
        QF(is) = MF(is);
        for (Integer i = is + step; step > 0 ? i <= ie : i >= ie; i += step) {
            QSS(i) = column_sources(i);
            Real aw = 0.0, m = 0.0;
            for (Integer k = KT; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) {
                if (c.INTERNAL_WEIR_CELL(k, i)) continue;
                aw += A(k, i);
                m += U(k, i) * A(k, i);
            }
            MF(i) = m;
            if (step > 0)
                QF(i) = QF(i - 1) - (sg.SURFACE_CELL_AREA(i) - sg.SURFACE_CELL_AREA_OLD(i)) * sg.SEGMENT_LENGTH(i) / dlt + QSS(i);
            else
                QF(i) = QF(i + 1) + (sg.SURFACE_CELL_AREA(i + 1) - sg.SURFACE_CELL_AREA_OLD(i + 1)) * sg.SEGMENT_LENGTH(i + 1) / dlt -
                        QSS(i + 1);
            // One correction for every open layer of the face.
            const Real du = aw > 0.0 ? (QF(i) - m) / aw : 0.0;
            for (Integer k = KT; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) {
                if (c.INTERNAL_WEIR_CELL(k, i)) U(k, i) = 0.0;
                else if (aw > 0.0) U(k, i) += du;
            }
        }
    }

    // Layer flows through the head boundaries.
    if (br.UPSTREAM_HEAD_BOUNDARY(jb))
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(iu - 1); ++k) br.UPSTREAM_HEAD_LAYER_FLOW(k, jb) = U(k, iu - 1) * A(k, iu - 1);
    if (br.DOWNSTREAM_HEAD_BOUNDARY(jb))
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(id + 1); ++k) br.DOWNSTREAM_HEAD_LAYER_FLOW(k, jb) = U(k, id) * A(k, id);

    // Vertical velocities from continuity, upwards from the closed bottom.
    // Two columns at a time, side by side, as in the viscosity solve.
    auto& W = c.VERTICAL_VELOCITY;
    auto vertical = [&](Integer k, Integer i) {
        W(k, i) = ((c.BHR(k + 1, i) * U(k + 1, i) - c.BHR(k + 1, i - 1) * U(k + 1, i - 1) - c.SOURCE_SINK_FLOW(k + 1, i)) /
                       sg.SEGMENT_LENGTH(i) +
                   W(k + 1, i) * BB(k + 1, i)) /
                  BB(k, i);
    };
    for (r.ISEGMENT = iu; r.ISEGMENT + 1 <= id; r.ISEGMENT += 2) {
        const Integer i = r.ISEGMENT;
        const Integer ki = sg.BOTTOM_LAYER(i) - 1, kj = sg.BOTTOM_LAYER(i + 1) - 1;
        for (Integer k = std::max(ki, kj); k >= KT; --k) {
            if (k <= ki) vertical(k, i);
            if (k <= kj) vertical(k, i + 1);
        }
    }
    for (; r.ISEGMENT <= id; ++r.ISEGMENT)
        for (Integer k = sg.BOTTOM_LAYER(r.ISEGMENT) - 1; k >= KT; --k) vertical(k, r.ISEGMENT);
}

void WATER_SURFACE_AND_VELOCITIES(Model& model) {
    ModelState& s = model.state;
    for_each_branch(s, [&] {
        WATER_SURFACE_OF_BRANCH(model);
        INFLOW_PLACEMENT(model);
        VELOCITIES_OF_BRANCH(model);
    });
}

}  // namespace hs

// Wind stress and waves, branch-junction momentum, vertical eddy viscosity,
// the explicit momentum terms of every face and the column sums of the
// surface equation; and the first branch loop that runs them in order.
#include <algorithm>
#include <cmath>
#include <limits>

#include "driver/model.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "state/current_indices.hpp"

namespace hs {

namespace {

bool in_waterbody(const ModelState& s, Integer jb, Integer jw) {
    return s.wbset.WATERBODY_FIRST_BRANCH(jw) <= jb && jb <= s.wbset.WATERBODY_LAST_BRANCH(jw);
}

constexpr Real AZ_MIN = 1.4e-6;  // m^2/s, molecular viscosity floor
constexpr Real DZ_MIN = 1.4e-7;  // m^2/s, molecular diffusivity floor

// exp(x) that keeps its last argument and value and evaluates again only
// when the argument changes.  Down a column the argument often stays put
// (the wave shear decay at its floor, the Richardson number at its cap), and
// an equal argument gives the identical value: +0 and -0 compare equal and
// have the same exponential, and NaN never compares equal.
class LastExp {
public:
    Real operator()(Real x) {
        if (!(x == arg_)) {
            arg_ = x;
            value_ = std::exp(x);
        }
        return value_;
    }

private:
    Real arg_ = std::numeric_limits<Real>::quiet_NaN();
    Real value_ = 0.0;
};

}  // namespace

void WIND_AND_JUNCTION_MOMENTUM(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    SegmentArrays& sg = s.seg;
    BranchArrays& br = s.branch;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, KT = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;

    // Wind over each segment: a logarithmic profile to 10 m, the fetch, the
    // drag coefficient.  The cosine of the wind's angle to the segment is
    // kept for the stresses below.
    auto& wind_cosine = model.hydro.WIND_ANGLE_COSINE;
    const Real profile = std::log(s.wbset.WIND_HEIGHT(jw) / 0.01);
    for (Integer i = iu - 1; i <= id + 1; ++i) {
        Real w10 = s.wb.WIND(jw) * sg.WIND_SHELTERING(i) * 6.907755278982137 / profile;
        wind_cosine(i) = std::cos(s.wb.PHI(jw) - sg.SEGMENT_ORIENTATION(i));
        Real fetch = wind_cosine(i) < 0.0 ? br.FETCH_FROM_DOWNSTREAM_END(i, jb) : br.FETCH_FROM_UPSTREAM_END(i, jb);
        if (fetch <= 0.0) fetch = sg.SEGMENT_LENGTH(i);
        sg.WIND_FETCH(i) = fetch;
        if (s.wb.FETCH_CORRECTION_ON(jw)) {
            const Real z = 0.8 * std::log(fetch * 0.5) - 1.0718;
            w10 *= (5.0 * z + 4.6052) / (3.0 * z + 9.2103);
        }
        sg.WIND_SPEED_10M(i) = w10;
        Real cd = 0.0;
        if (w10 >= 1.0) cd = 0.0005 * std::sqrt(w10);
        if (w10 >= 15.0) cd = 0.0026;
        sg.WIND_DRAG_COEFFICIENT(i) = cd;
    }

    auto& fetch_key = model.hydro.WAVE_FETCH;
    auto& fetch_power = model.hydro.WAVE_FETCH_POWER;
    for (r.ISEGMENT = iu - 1; r.ISEGMENT <= id; ++r.ISEGMENT) {
        const Integer i = r.ISEGMENT;
        const Real a = s.wb.PHI(jw) - sg.SEGMENT_ORIENTATION(i);
        const Real S = sg.WIND_SPEED_10M(i) * sg.WIND_SPEED_10M(i) * sg.WIND_DRAG_COEFFICIENT(i) * 1.25 / 1000.0 *
                       sg.WIND_STRESS_FACTOR(i);
        sg.WIND_STRESS_LONGITUDINAL(i) = wind_cosine(i) * S;
        sg.WIND_STRESS_LATERAL(i) = std::fabs(std::sin(a)) * S;
        // The fetch of a segment changes only with the wind's quarter: its
        // power is taken again only when it differs from the last.
        if (sg.WIND_SPEED_10M(i) != 0.0 && !(sg.WIND_FETCH(i) == fetch_key(i))) {
            fetch_key(i) = sg.WIND_FETCH(i);
            fetch_power(i) = std::pow(sg.WIND_FETCH(i), 0.233);
        }
        r.WAVE_PERIOD = sg.WIND_SPEED_10M(i) != 0.0 ? 0.0695 * fetch_power(i) * std::pow(sg.WIND_SPEED_10M(i), 0.534) : 0.0;
        r.WAVE_DECAY_RATE = -8.0 * PI * PI / (GRAVITY * r.WAVE_PERIOD * r.WAVE_PERIOD + 1e-20);

        // Branches that join this segment from the side.
        for (r.IBRANCH_JOINED = 1; r.IBRANCH_JOINED <= s.dims.NBRANCHES; ++r.IBRANCH_JOINED) {
            const Integer jj = r.IBRANCH_JOINED;
            if (!br.UPSTREAM_FLOW_FROM_BRANCH(jj) && br.UPSTREAM_HEAD_SEGMENT(jj) == i) {
                r.JUNCTION_ANGLE = sg.SEGMENT_ORIENTATION(i) - sg.SEGMENT_ORIENTATION(br.BRANCH_UPSTREAM_SEGMENT(jj));
                if (in_waterbody(s, jj, jw)) {
                    // The joining velocity is that of the joining branch's
                    // upstream face, through which its layer flows pass.
                    const Integer face = br.CUS(jj) - 1;
                    for (Integer k = KT; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) {
                        const Real u = s.cell.U(k, face);
                        if (u < 0.0) {
                            s.cell.BRANCH_INFLOW_MOMENTUM(k, i) += std::cos(r.JUNCTION_ANGLE) * std::fabs(u) *
                                                                   br.UPSTREAM_HEAD_LAYER_FLOW(k, jj) / sg.SEGMENT_LENGTH(i);
                            s.cell.LATERAL_INFLOW_MAGNITUDE(k, i) +=
                                std::fabs(std::sin(r.JUNCTION_ANGLE)) * std::fabs(br.UPSTREAM_HEAD_LAYER_FLOW(k, jj));
                        }
                    }
                } else {
                    model.links.UPSTREAM_BRANCH_MOMENTUM(s);
                }
            }
            const bool end_to_end = i == br.BRANCH_UPSTREAM_SEGMENT(jb) &&
                                    br.UPSTREAM_HEAD_SEGMENT(jb) == br.BRANCH_DOWNSTREAM_SEGMENT(jj);
            if (br.DOWNSTREAM_HEAD_SEGMENT(jj) == i && !end_to_end) {
                const Integer dj = br.BRANCH_DOWNSTREAM_SEGMENT(jj);
                r.JUNCTION_ANGLE = sg.SEGMENT_ORIENTATION(i) - sg.SEGMENT_ORIENTATION(dj);
                if (in_waterbody(s, jj, jw)) {
                    for (Integer k = KT; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) {
                        const Real u = s.cell.U(k, dj);
                        if (u >= 0.0) {
                            s.cell.BRANCH_INFLOW_MOMENTUM(k, i) += std::cos(r.JUNCTION_ANGLE) * u *
                                                                   br.DOWNSTREAM_HEAD_LAYER_FLOW(k, jj) / sg.SEGMENT_LENGTH(i);
                            s.cell.LATERAL_INFLOW_MAGNITUDE(k, i) +=
                                std::fabs(std::sin(r.JUNCTION_ANGLE)) * br.DOWNSTREAM_HEAD_LAYER_FLOW(k, jj);
                        }
                    }
                } else {
                    model.links.DOWNSTREAM_BRANCH_MOMENTUM(s);
                }
            }
        }

        // Shear of the lateral inflows, and the decay of wave shear with depth.
        const Real c = s.wbset.LATERAL_INFLOW_FRICTION_FACTOR(jw) * 0.125;
        LastExp decay;
        for (Integer k = KT; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) {
            const Real h = k == KT ? sg.SURFACE_LAYER_THICKNESS_OLD(i) : s.wb.LAYER_THICKNESS(k, jw);
            // Without lateral inflow the quotient is the zero itself.
            const Real lateral = s.cell.LATERAL_INFLOW_MAGNITUDE(k, i), length_h = sg.SEGMENT_LENGTH(i) * h;
            const Real v = lateral == 0.0 && length_h > 0.0 ? lateral : lateral / length_h;
            s.cell.LATERAL_INFLOW_SHEAR(k, i) = c * s.cell.WATER_DENSITY(k, i) * v * v;
            s.cell.WIND_SHEAR_DECAY(k, i) = decay(std::max(r.WAVE_DECAY_RATE * s.cell.DEPTH_TO_LAYER_BOTTOM(k, i), -30.0));
        }
    }
    r.IBRANCH = jb;
}

void VERTICAL_EDDY_VISCOSITY_OF_BRANCH(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    SegmentArrays& sg = s.seg;
    CellFields& c = s.cell;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, KT = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const auto& EL = c.LAYER_TOP_ELEVATION;
    const auto& H = s.wb.LAYER_THICKNESS;
    const auto& DZC = s.wb.LAYER_CENTRE_DISTANCE;
    auto& AZ = c.VERTICAL_EDDY_VISCOSITY;
    auto& DZ = c.VERTICAL_DIFFUSIVITY;
    auto& SHEAR2 = c.VERTICAL_SHEAR_SQUARED;
    const auto& rho = c.WATER_DENSITY;
    const Real cosa = s.branch.BRANCH_SLOPE_COSINE(jb);
    const Real azmax = s.wbset.VERTICAL_EDDY_MAXIMUM(jw);
    const auto& formula = s.wbset.VERTICAL_EDDY_FORMULA(jw);
    enum { NICK, PARAB, RNG, HSN, DEFAULT } method = DEFAULT;
    if (formula == "    NICK") method = NICK;
    else if (formula == "   PARAB") method = PARAB;
    else if (formula == "     RNG") method = RNG;
    else if (formula == "     HSN") method = HSN;

    LastExp damping;

    auto depth = [&](Integer i) {
        const Integer kb = sg.BOTTOM_LAYER(i);
        return (EL(KT, i) - sg.Z(i) * cosa - EL(kb, i) + H(kb, jw) * cosa) / cosa;
    };

    // Height of each interface of a column above its bed; those of column
    // i + 1 are kept for the next face, down to `kept_layer` (none when
    // the last face taken was not face i - 1), with the column's depth.
    auto height = [&](Integer k, Integer i) {
        const Integer kb = sg.BOTTOM_LAYER(i);
        return (EL(k + 1, i) - EL(kb, i) + H(kb, jw) * cosa) / cosa;
    };
    auto& next_height = model.hydro.INTERFACE_HEIGHT;
    Integer last_face = iu - 2, kept_layer = KT;
    Real next_depth = 0.0;

    for (Integer i = iu; i <= id - 1; ++i) {
        if (sg.SINGLE_LAYER_SEGMENT(i)) continue;
        const Integer kbr = sg.BOTTOM_LAYER_RIGHT_FACE(i);
        if (last_face != i - 1) kept_layer = KT;
        // Squared shear at every interface of the face.
        {
            const Real dz = 0.5 * (sg.SURFACE_LAYER_CENTRE_DISTANCE(i) + sg.SURFACE_LAYER_CENTRE_DISTANCE(i + 1));
            const Real du = (c.U(KT + 1, i) - c.U(KT, i)) / dz;
            SHEAR2(KT, i) = du * du;
            for (Integer k = KT + 1; k <= kbr - 1; ++k) {
                const Real d = (c.U(k + 1, i) - c.U(k, i)) / DZC(k, jw);
                SHEAR2(k, i) = d * d;
            }
        }
        const Real d1 = last_face == i - 1 ? next_depth : depth(i), d2 = depth(i + 1);
        const Real dm = 0.5 * (d1 + d2);

        // Friction velocity of the parabolic and RNG forms.  Along a sloping
        // bed it balances the weight of the water along the slope, g D S (a
        // bed falling either way).  On a level bed it is taken from the
        // stresses that drive the column: the bed friction of the face's mean
        // velocity at the start of the step and the wind on its surface.
        // (Taken from the viscosity and shear of the start of the step
        // instead, it is zero at a fresh start and stays near zero: the
        // viscosity feeds on itself.)
        Real ustar = 0.0;
        if (method == PARAB || method == RNG) {
            const Real slope = s.branch.BRANCH_SLOPE(jb);
            if (slope != 0.0) {
                ustar = std::sqrt(dm * GRAVITY * std::fabs(slope));
            } else {
                Real area = sg.BHRKT1_OLD(i), flow = c.U(KT, i) * sg.BHRKT1_OLD(i);
                for (Integer k = KT + 1; k <= kbr; ++k) {
                    area += c.BHR(k, i);
                    flow += c.U(k, i) * c.BHR(k, i);
                }
                const Real ubar = area > 0.0 ? flow / area : 0.0;
                const Real n = sg.BOTTOM_FRICTION(i);
                Real f = 0.0;
                if (s.wb.MANNING_FRICTION(jw)) {
                    const Real perimeter = c.CELL_WIDTH_RIGHT_FACE(sg.SURFACE_LAYER_OF_SEGMENT(i), i) + 2.0 * dm;
                    if (area > 0.0 && perimeter > 0.0) f = GRAVITY * n * n / std::cbrt(area / perimeter);
                } else if (n != 0.0) {
                    f = GRAVITY / (n * n);
                }
                const Real tl = sg.WIND_STRESS_LONGITUDINAL(i), tt = sg.WIND_STRESS_LATERAL(i);
                ustar = std::sqrt(f * ubar * ubar + std::sqrt(tl * tl + tt * tt));
            }
        }

        // The surface interface first, then those below it down to the face's bottom.
        for (Integer k = KT; k == KT || k <= kbr - 1; ++k) {
            Real z1, z2;
            if (k == KT) {
                z1 = d1 - sg.SURFACE_LAYER_THICKNESS_OLD(i);
                z2 = d2 - sg.SURFACE_LAYER_THICKNESS_OLD(i + 1);
            } else {
                z1 = k <= kept_layer ? next_height(k) : height(k, i);
                z2 = height(k, i + 1);
                next_height(k) = z2;
            }
            const Real zbar = 0.5 * (z1 + z2);
            const Real rr = (z1 + z2) / (d1 + d2);
            const Real q = (1.0 - rr) * (1.0 - rr);
            const Real mix = dm * (0.14 - 0.08 * q - 0.06 * q * q);

            Real a0;
            switch (method) {
                case NICK: a0 = std::max(std::sqrt(SHEAR2(k, i)) * mix * mix, AZ_MIN); break;
                case PARAB: a0 = std::max(0.41 * ustar * zbar * (1.0 - rr), AZ_MIN); break;
                case RNG: {
                    const Real t = c.T2(k, i);
                    const Real aa = t <= 30.0 ? 495.691 : 782.19;
                    const Real bb = t <= 30.0 ? -37.3877 : -57.76;
                    const Real nu = std::exp((aa + t) / bb);
                    const Real R = zbar * ustar / nu;
                    const Real m = 1.0 - zbar / dm;
                    a0 = std::max(nu * std::pow(1.0 + std::max(0.08477 * R * R * R * m * m * m - 100.0, 0.0),
                                                0.333333333333333),
                                  AZ_MIN);
                    break;
                }
                default: {
                    const Real l2 = method == HSN ? mix * mix : r.LAYER_HEIGHT_MAX_SQUARED;
                    const Real tau = sg.WIND_STRESS_LATERAL(i) * c.WIND_SHEAR_DECAY(k, i) + c.LATERAL_INFLOW_SHEAR(k, i);
                    const Real t = tau / (AZ(k, i) + 1e-20);
                    a0 = 0.4 * l2 * std::sqrt(SHEAR2(k, i) + t * t) + AZ_MIN;
                    break;
                }
            }

            const Real dz = k == KT ? sg.SURFACE_LAYER_CENTRE_DISTANCE(i) : DZC(k, jw);
            const Real buoyancy = GRAVITY * ((rho(k + 1, i) - rho(k, i)) + (rho(k + 1, i + 1) - rho(k, i + 1))) / (2.0 * dz);
            const Real shear = SHEAR2(k, i) * 1000.0 + 1e-20;
            Real ri;
            if (buoyancy > 10.000001 * shear) {
                // The quotient rounds to 10 or more, which the cap below
                // makes 10 whatever the floor: the cap itself.
                ri = 10.0;
            } else {
                ri = buoyancy / shear;
                // Where the water is stable (ri >= 0) and a0 <= azmax, the
                // logarithm is at most 0 and cannot raise ri: it is left out.
                if (!(ri >= 0.0 && a0 <= azmax)) ri = std::max(ri, std::log(a0 / azmax) / 1.5);
                ri = std::min(ri, 10.0);
            }
            const Real e = damping(-1.5 * ri);
            const Real az = std::max(e * a0 + (1.0 - e) * AZ_MIN, AZ_MIN);
            // The viscosity is built from the shear of the start of the step
            // and then damps that shear over the step: at long timesteps the
            // two swing against each other from step to step (a large
            // viscosity flattens the profile, the flat profile gives a small
            // viscosity, and so on, successive shears tending to S(n+1) S(n) =
            // S*^2).  Half the new value and half that of the start of the
            // step damps the swing; a steady viscosity is the same either way.
            AZ(k, i) = std::max(0.5 * (az + c.VERTICAL_EDDY_VISCOSITY_OLD(k, i)), AZ_MIN);
            const Real a = (k == KT && (method == NICK || method == PARAB || method == RNG)) ? az : a0;
            DZ(k, i) = std::max(0.14 * ((1.0 - e) * DZ_MIN + e * a), DZ_MIN);
        }
        last_face = i;
        kept_layer = kbr - 1;
        next_depth = d2;
        if (kbr <= KT + 1 && sg.BOTTOM_LAYER(i) > kbr) {
            AZ(kbr, i) = AZ_MIN;
            DZ(kbr, i) = DZ_MIN;
        }
    }

    // Internal weirs stop the momentum exchange across their cells.
    for (Integer i = iu; i <= id - 1; ++i)
        for (Integer k = KT; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k)
            if (c.INTERNAL_WEIR_CELL(k, i)) AZ(k, i) = 0.0;

    // Face diffusivities to segment columns.
    for (Integer k = KT; k <= sg.BOTTOM_LAYER(id); ++k) DZ(k, id) = DZ(k, id - 1);
    for (Integer i = iu; i <= id; ++i) {
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(i) - 1; ++k) {
            if (k < sg.BOTTOM_LAYER_RIGHT_FACE(i)) DZ(k, i) = 0.5 * (DZ(k, i) + DZ(k + 1, i));
            else if (i != iu && sg.BOTTOM_LAYER(i - 1) >= sg.BOTTOM_LAYER(i)) DZ(k, i) = DZ(k, i - 1);
            else DZ(k, i) = DZ_MIN;
        }
    }

    // Capped diffusivity, and convective mixing of unstable cells.
    for (Integer i = iu; i <= id; ++i)
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(i) - 1; ++k) {
            c.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = std::min(DZ(k, i), 1e-4);
            if (rho(k, i) > rho(k + 1, i)) DZ(k, i) = 1000.0;
        }
}

void MOMENTUM_TERMS_OF_BRANCH(Model& model) {
    ModelState& s = model.state;
    RunScalars& r = s.run;
    SegmentArrays& sg = s.seg;
    CellFields& c = s.cell;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, KT = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const auto& BR = c.CELL_WIDTH_RIGHT_FACE;
    const auto& H = s.wb.LAYER_THICKNESS;
    const auto& D = c.WIND_SHEAR_DECAY;
    auto& ST = c.SHEAR_STRESS_TOP;
    auto& SB = c.SHEAR_STRESS_BOTTOM;
    const auto& U = c.U;
    const bool implicit = s.wb.IMPLICIT_VISCOSITY(jw);
    const bool manning = s.wb.MANNING_FRICTION(jw);

    auto& CF = c.BED_FRICTION_COEFFICIENT;
    auto& radius_key = model.hydro.MANNING_RADIUS;
    auto& radius_power = model.hydro.MANNING_RADIUS_POWER;
    // Bed shear and friction start from nothing, but for the face layers
    // KT .. `top` that the bed friction below assigns whole.
    auto clear_rows = [&](Integer i, Integer top) {
        for (Integer k = 1; k < KT; ++k) SB(k, i) = CF(k, i) = 0.0;
        for (Integer k = std::max(top + 1, 1); k <= s.dims.NLAYERS; ++k) SB(k, i) = CF(k, i) = 0.0;
    };
    for (Integer i = iu; i <= id - 1; ++i)
        clear_rows(i, !sg.SINGLE_LAYER_SEGMENT(i) && sg.BOTTOM_LAYER_RIGHT_FACE(i) > KT ? sg.BOTTOM_LAYER_RIGHT_FACE(i) : KT);
    clear_rows(id, KT - 1);

    for (Integer i = iu; i <= id - 1; ++i) {
        const Integer kti = sg.SURFACE_LAYER_OF_SEGMENT(i);
        const Integer kbr = sg.BOTTOM_LAYER_RIGHT_FACE(i);
        const Integer kb = sg.BOTTOM_LAYER(i);
        const Real tw = sg.WIND_STRESS_LONGITUDINAL(i);
        const bool single = sg.SINGLE_LAYER_SEGMENT(i);

        ST(KT, i) = tw * BR(kti, i);
        if (!single) {
            for (Integer k = KT + 1; k <= kbr; ++k) {
                ST(k, i) = tw * D(k - 1, i) * BR(k, i);
                if (!implicit) {
                    const Real dz = k == KT + 1
                                        ? 0.5 * (sg.SURFACE_LAYER_CENTRE_DISTANCE(i) + sg.SURFACE_LAYER_CENTRE_DISTANCE(i + 1))
                                        : s.wb.LAYER_CENTRE_DISTANCE(k - 1, jw);
                    ST(k, i) += 0.5 * (BR(k - 1, i) + BR(k, i)) * c.VERTICAL_EDDY_VISCOSITY(k - 1, i) *
                                (U(k - 1, i) - U(k, i)) / dz;
                }
            }
        }

        // Bed friction on each layer's share of the wetted perimeter: the
        // sides of the layer and the bed the layer below leaves uncovered.
        // A layer over a wider one has water below it, not bed: its share
        // of the bed is never negative.  The coefficient F P |U| is kept for
        // the velocity update, which takes the friction implicitly.
        const Real n = sg.BOTTOM_FRICTION(i);
        auto friction = [&](Real radius, bool surface) {
            if (manning) return GRAVITY * n * n / std::pow(radius, surface ? 0.33333333 : 0.3333333);
            return n == 0.0 ? 0.0 : GRAVITY / (n * n);
        };
        // Below the surface layer: the power of the radius from the last
        // friction of this cell while the radius is the same.
        auto friction_below = [&](Integer k, Real radius) {
            if (!manning) return friction(radius, false);
            if (!(radius == radius_key(k, i))) {
                radius_key(k, i) = radius;
                radius_power(k, i) = std::pow(radius, 0.3333333);
            }
            return GRAVITY * n * n / radius_power(k, i);
        };
        auto bed_below = [&](Integer k, Integer k_below) { return std::max(BR(k, i) - BR(k_below, i), 0.0); };
        auto bed_shear = [&](Integer k, Real f, Real p) {
            CF(k, i) = f * p * std::fabs(U(k, i));
            SB(k, i) = CF(k, i) * U(k, i);
        };
        const Real hktr = sg.SURFACE_LAYER_THICKNESS_RIGHT_FACE(i);
        {
            const Real rad = sg.BHRKT1_OLD(i) / (2.0 * hktr + bed_below(kti, KT + 1));
            const Real p = single ? 2.0 * hktr + BR(kti, i) : 2.0 * hktr + bed_below(kti, KT + 1);
            bed_shear(KT, friction(rad, true), p);
        }
        if (!single) {
            for (Integer k = KT + 1; k <= kbr - 1; ++k) {
                const Real p = 2.0 * H(k, jw) + bed_below(k, k + 1);
                bed_shear(k, friction_below(k, c.BHR(k, i) / p), p);
            }
            if (kbr != KT) {
                const Integer k = kbr;
                const Real rad = c.BHR(k, i) / (2.0 * H(k, jw) + BR(k, i));
                const Real p = kbr != kb ? 2.0 * H(k, jw) + bed_below(k, k + 1) : 2.0 * H(k, jw) + BR(k, i);
                bed_shear(k, friction_below(k, rad), p);
            }
            SB(KT, i) += ST(KT + 1, i);
            for (Integer k = KT + 1; k <= kbr - 1; ++k) SB(k, i) += ST(k + 1, i);
        }
        SB(kbr, i) += tw * D(kbr, i) * 0.5 * (BR(kbr - 1, i) + BR(kbr, i));
    }

    // Longitudinal advection and diffusion of momentum.  Both are
    // differences of a flux through the middle of each cell, between the
    // face's two neighbours: the flux through the middle of cell i + 1 is
    // the right flux of face i and the left flux of face i + 1, taken once
    // and kept for the next face down to the bottom of both faces.
    const Real ax = s.wbset.HORIZONTAL_EDDY_VISCOSITY(jw);
    auto& advected = model.hydro.CELL_MIDDLE_MOMENTUM_FLUX;
    auto& diffused = model.hydro.CELL_MIDDLE_MOMENTUM_GRADIENT;
    // Through the middle of cell (k, j): the upwind momentum carried by the
    // mean velocity of its faces, and the velocity gradient times the area.
    auto advected_at = [&](Integer k, Integer j, Real a) {
        const Real u = 0.5 * (U(k, j - 1) + U(k, j));
        const Real w = u >= 0.0 ? 1.0 : 0.0;
        return a * u * (w * U(k, j - 1) + (1.0 - w) * U(k, j));
    };
    auto diffused_at = [&](Integer k, Integer j, Real a) { return (U(k, j) - U(k, j - 1)) * a / sg.SEGMENT_LENGTH(j); };
    for (Integer i = iu; i <= id - 1; ++i) {
        const Integer kept = i > iu ? sg.BOTTOM_LAYER_RIGHT_FACE(i - 1) : KT - 1;
        for (Integer k = KT; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) {
            const Real a1 = k == KT ? sg.SURFACE_CELL_AREA_OLD(i + 1) : c.CELL_AREA(k, i + 1);
            const Real a0 = k == KT ? sg.SURFACE_CELL_AREA_OLD(i) : c.CELL_AREA(k, i);
            const Real left_advected = k <= kept ? advected(k) : advected_at(k, i, a0);
            const Real left_diffused = k <= kept ? diffused(k) : diffused_at(k, i, a0);
            const Real right_advected = advected_at(k, i + 1, a1);
            const Real right_diffused = diffused_at(k, i + 1, a1);
            advected(k) = right_advected;
            diffused(k) = right_diffused;
            c.HORIZONTAL_MOMENTUM_ADVECTION(k, i) = (right_advected - left_advected) / sg.SEGMENT_CENTRE_DISTANCE(i);
            c.HORIZONTAL_MOMENTUM_DIFFUSION(k, i) = ax * (right_diffused - left_diffused) / sg.SEGMENT_CENTRE_DISTANCE(i);
        }
    }

    // Vertical advection through the bottom interface of each cell.
    const auto& W = c.VERTICAL_VELOCITY;
    for (Integer i = iu; i <= id - 1; ++i)
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(i) - 1; ++k) {
            const Real wbar = 0.5 * (W(k, i) + W(k, i + 1));
            const Real w = wbar >= 0.0 ? 1.0 : 0.0;
            c.VERTICAL_MOMENTUM_ADVECTION(k, i) =
                0.5 * (BR(k, i) + BR(k + 1, i)) * wbar * (w * U(k, i) + (1.0 - w) * U(k + 1, i));
        }

    // Gravity along a sloping channel.
    const Real sina = s.branch.BRANCH_SLOPE_SINE(jb);
    for (Integer i = iu - 1; i <= id + 1; ++i) {
        c.GRAVITY_SLOPE_TERM(KT, i) = GRAVITY * sg.BHRKT1_OLD(i) * sina;
        for (Integer k = KT + 1; k <= sg.BOTTOM_LAYER(i); ++k) c.GRAVITY_SLOPE_TERM(k, i) = GRAVITY * c.BHR(k, i) * sina;
    }
}

void SURFACE_EQUATION_SUMS(ModelState& s) {
    RunScalars& r = s.run;
    SegmentArrays& sg = s.seg;
    CellFields& c = s.cell;
    const BranchArrays& br = s.branch;
    const Integer jb = r.IBRANCH, KT = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const Real dlt = r.DLT;
    const auto& rho = c.WATER_DENSITY;
    const auto& U = c.U;
    const auto& UXBR = c.BRANCH_INFLOW_MOMENTUM;
    const auto& QSS = c.SOURCE_SINK_FLOW;
    auto face_area = [&](Integer k, Integer i) { return k == KT ? sg.BHRKT1_OLD(i) : c.BHR(k, i); };
    // Area over density of the face between i and i + 1, down to layer kz.
    auto area_sum = [&](Integer i, Integer kz) {
        Real a = sg.SURFACE_CELL_AREA_OLD(i + 1) / rho(KT, i + 1) + sg.SURFACE_CELL_AREA_OLD(i) / rho(KT, i);
        for (Integer k = KT + 1; k <= kz; ++k) a += c.CELL_AREA(k, i + 1) / rho(k, i + 1) + c.CELL_AREA(k, i) / rho(k, i);
        return a;
    };
    // Explicit momentum of the face's own layers.  Below the face's bottom
    // layer no velocity carries momentum, so nothing there may enter the
    // surface equation: a lake at rest over a stepped bed stays at rest.
    auto momentum_sum = [&](Integer i, Integer kz, bool interior) {
        Real m = 0.0;
        for (Integer k = KT; k <= kz; ++k) {
            m += c.SHEAR_STRESS_TOP(k, i) - c.SHEAR_STRESS_BOTTOM(k, i) - c.PRESSURE_GRADIENT_OLD(k, i) +
                 c.GRAVITY_SLOPE_TERM(k, i);
            if (interior) m += c.HORIZONTAL_MOMENTUM_DIFFUSION(k, i) - c.HORIZONTAL_MOMENTUM_ADVECTION(k, i);
        }
        return m;
    };
    // Net outflow of column i (its sources over the whole column).
    auto flow_sum = [&](Integer i) {
        Real f = 0.0;
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(i); ++k)
            f += (UXBR(k, i) - UXBR(k, i - 1)) * dlt + U(k, i) * face_area(k, i) - U(k, i - 1) * face_area(k, i - 1) -
                 QSS(k, i);
        return f;
    };

    // The bed friction of the face's depth-summed flow is taken implicitly,
    // as the velocity update takes it layer by layer: linearised about the
    // start-of-step flow by Newton's rule, the change of the face flow over
    // the step carries 1 / (1 + 2 DLT sum(F P |U|) / sum(A)).  The face flows
    // follow the surface solution through the continuity correction, so an
    // explicit friction here would step the depth-mean flow forward
    // explicitly whatever the layers do, and swing from one step to the
    // next beyond DLT ~ sum(A) / sum(F P |U|), a limit the stability scan
    // does not see.  A steady flow has a zero momentum sum and is left as it
    // is; a basin at rest has no friction.
    const auto& CF = c.BED_FRICTION_COEFFICIENT;
    auto friction_factor = [&](Integer i) {
        Real friction = 0.0, area = 0.0;
        for (Integer k = KT; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) {
            friction += CF(k, i);
            area += face_area(k, i);
        }
        return friction > 0.0 && area > 0.0 ? 1.0 / (1.0 + 2.0 * dlt * friction / area) : 1.0;
    };
    for (Integer i = iu; i <= id - 1; ++i) {
        const Real f = friction_factor(i);
        sg.SURFACE_EQUATION_AREA_SUM(i) = area_sum(i, sg.BOTTOM_LAYER_RIGHT_FACE(i)) * f;
        sg.SURFACE_EQUATION_FLOW_SUM(i) = flow_sum(i);
        sg.SURFACE_EQUATION_MOMENTUM_SUM(i) = momentum_sum(i, sg.BOTTOM_LAYER_RIGHT_FACE(i), true) * f;
    }

    // Upstream column: no flow through the face before it enters here.
    {
        Real f = 0.0;
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(iu); ++k)
            f += U(k, iu) * face_area(k, iu) - QSS(k, iu) + UXBR(k, iu) * dlt;
        sg.SURFACE_EQUATION_FLOW_SUM(iu) = f;
    }
    if (br.DOWNSTREAM_FLOW_BOUNDARY(jb)) {
        Real f = 0.0;
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(id); ++k)
            f += (UXBR(k, id) - UXBR(k, id - 1)) * dlt - U(k, id - 1) * face_area(k, id - 1) - QSS(k, id) +
                 br.QOUT(k, jb);
        sg.SURFACE_EQUATION_FLOW_SUM(id) = f;
    }
    if (br.UPSTREAM_HEAD_BOUNDARY(jb)) {
        sg.SURFACE_EQUATION_AREA_SUM(iu - 1) = area_sum(iu - 1, sg.BOTTOM_LAYER(iu - 1));
        Real f = 0.0;
        for (Integer k = KT; k <= sg.BOTTOM_LAYER(iu); ++k) f += U(k, iu - 1) * face_area(k, iu - 1);
        sg.SURFACE_EQUATION_FLOW_SUM(iu) -= f;
        sg.SURFACE_EQUATION_MOMENTUM_SUM(iu - 1) = momentum_sum(iu - 1, sg.BOTTOM_LAYER(iu), false);
    }
    if (br.DOWNSTREAM_HEAD_BOUNDARY(jb)) {
        sg.SURFACE_EQUATION_AREA_SUM(id) = area_sum(id, sg.BOTTOM_LAYER(id + 1));
        sg.SURFACE_EQUATION_FLOW_SUM(id) = flow_sum(id);
        sg.SURFACE_EQUATION_MOMENTUM_SUM(id) = momentum_sum(id, sg.BOTTOM_LAYER(id), false);
    }
}

void MOMENTUM_TERMS(Model& model) {
    ModelState& s = model.state;
    for_each_branch(s, [&] {
        BOUNDARY_COLUMNS_AND_PRESSURE(model);
        WIND_AND_JUNCTION_MOMENTUM(model);
        VERTICAL_EDDY_VISCOSITY_OF_BRANCH(model);
        MOMENTUM_TERMS_OF_BRANCH(model);
        SURFACE_EQUATION_SUMS(s);
    });
}

}  // namespace hs

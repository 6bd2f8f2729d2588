// Depth tables and the heat budget of an accepted step: the surface exchange
// (term by term or through an equilibrium temperature), the short wave
// absorbed down the column and at the bed, the heat exchanged with the
// sediment and with an ice cover, and the heat carried by every flow across
// a branch's boundaries.  Every source is in temperature units (deg C m^3/s)
// and, multiplied by the timestep, also goes into a per-branch energy sum.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "boundary/surface_heat.hpp"
#include "core/number_format.hpp"
#include "driver/model.hpp"
#include "step/step_common.hpp"
#include "step/step_internal.hpp"

namespace hs::step {

namespace {

constexpr Real LATENT_HEAT_OF_ICE = 305492412.0;  // J/m^3 of ice melted
constexpr Real ICE_HEAT_CAPACITY = 1917188.0;     // J/m^3/K
constexpr Real ICE_CONDUCTIVITY = 2.12;           // W/m/K
constexpr Real THINNEST_ICE = 0.005;              // m
constexpr Real WATER_SPECIFIC_HEAT = 4186.0;      // J/kg/K
constexpr Real INVERSE_HEAT_CAPACITY = 2.392e-7;  // m^3 K/J
constexpr Real KEPT_SHORT_WAVE = 0.94;            // share of the short wave held in SRON
constexpr int ICE_PASSES = 500;

// Light extinction of cell (k, i), 1/m.
Real extinction(const ModelState& s, Integer jw, Integer k, Integer i) {
    const auto& w = s.wbset;
    if (!s.run.CONSTITUENT_COMPUTATION_ON) return w.WATER_EXTINCTION(jw);
    const auto& q = s.conc;
    const auto& d = s.dims;
    Real g = w.WATER_EXTINCTION(jw) + w.ORGANIC_EXTINCTION(jw) * (q.LPOM(k, i) + q.RPOM(k, i));
    if (!s.wb.EXTINCTION_FROM_FILE(jw)) {
        Real solids = 0.0;
        for (Integer j = d.SUSPENDED_SOLIDS_FIRST_INDEX; j <= d.SUSPENDED_SOLIDS_LAST_INDEX && j > 0; ++j)
            solids += q.CONCENTRATION(k, i, j);
        g += w.INORGANIC_EXTINCTION(jw) * solids;
    }
    for (Integer ja = 1; ja <= d.NALGAE; ++ja)
        g += s.param.ALGAL_LIGHT_EXTINCTION(ja) * q.CONCENTRATION(k, i, d.ALGAE_FIRST_INDEX + ja - 1);
    return g;
}

// Adds q at cell (k, i) to the heat sources and q x DLT to `sum`.
inline void add_heat(ModelState& s, Integer k, Integer i, Real q, Real& sum) {
    s.cell.TEMPERATURE_SOURCE_SINK(k, i) += q;
    sum += q * s.run.DLT;
}

void warn_ice_iteration(Model& m, Integer i, Real imbalance) {
    ModelState& s = m.state;
    if (s.run.ICE_ITERATION_WARNED) return;
    s.run.ICE_ITERATION_WARNED = true;
    if (!m.run_files.warning.is_open()) return;
    m.run_files.warning << "Ice surface temperature not converged in segment " << format_integer_min(i)
                        << " at Julian day " << format_fixed_min(s.run.JDAY, 3) << ": heat imbalance "
                        << format_fixed_min(imbalance, 3) << " W/m^2 after " << (ICE_PASSES - 1)
                        << " passes; the last ice surface temperature is kept\n";
    s.run.WARNING_WRITTEN = true;
}

// The air's part of the surface fluxes over the segments of a branch.  The
// weather is the waterbody's, so the part is formed again only where a
// segment's wind sheltering differs, bit for bit, from that of the segment
// it was last formed for.  Asked for with ISEGMENT set to the segment.
class BranchAir {
public:
    boundary::SurfaceAir& of_segment(const ModelState& s, Integer i) {
        const Real sheltering = s.seg.WIND_SHELTERING(i);
        if (!formed_ || std::bit_cast<std::uint64_t>(sheltering) != std::bit_cast<std::uint64_t>(sheltering_)) {
            air_ = SURFACE_AIR(s);
            sheltering_ = sheltering;
            formed_ = true;
        }
        return air_;
    }

private:
    boundary::SurfaceAir air_;
    Real sheltering_ = 0.0;
    bool formed_ = false;
};

// Ice of the current branch, after its surface heat.
void branch_ice(Model& m, BranchAir& branch_air) {
    ModelState& s = m.state;
    auto& r = s.run;
    auto& g = s.seg;
    auto& c = s.cell;
    const auto& w = s.wbset;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, kt = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const Real C = r.VOLUMETRIC_HEAT_CAPACITY;
    const Real dlt = r.DLT;
    Real& energy_ice = s.branch.ENERGY_ICE(jb);

    for (Integer i = iu; i <= id; ++i) {
        bool cold = true;
        for (Integer k = kt; k <= g.BOTTOM_LAYER(i); ++k)
            if (c.TEMPERATURE(k, i) > w.ICE_TEMPERATURE_THRESHOLD(jw)) cold = false;
        g.PARTIAL_ICE_KEPT(i) = cold;
    }
    bool covered = true;
    for (Integer i = iu; i <= id; ++i)
        if (g.ICETH(i) < w.ICE_MINIMUM_THICKNESS(jw)) covered = false;
    s.branch.BRANCH_ICE_COVERED(jb) = covered;

    for (r.ISEGMENT = iu; r.ISEGMENT <= id; ++r.ISEGMENT) {
        const Integer i = r.ISEGMENT;
        const Integer kti = g.SURFACE_LAYER_OF_SEGMENT(i);
        const Real bkti = c.CELL_WIDTH(kti, i);
        const Real dlx = g.SEGMENT_LENGTH(i);
        const Real t = c.TEMPERATURE(kt, i);
        if (s.wb.DETAILED_ICE_BALANCE(jw)) {
            if (t < 0.0 && !g.ICE_COVERED(i)) {
                // Supercooled open water freezes; too thin a skin is ignored.
                const Real e = t * c.WATER_DENSITY(kt, i) * WATER_SPECIFIC_HEAT * g.SURFACE_LAYER_THICKNESS_OLD(i);
                r.ICE_CHANGE_WATER = -e / LATENT_HEAT_OF_ICE;
                if (r.ICE_CHANGE_WATER < THINNEST_ICE) {
                    r.ICE_CHANGE_WATER = 0.0;
                } else {
                    const Real q = e * bkti / (C * dlt) * dlx;
                    add_heat(s, kt, i, -q, energy_ice);
                }
            }
            if (g.ICE_COVERED(i)) {
                const Real sw = s.wb.SRON(jw) / KEPT_SHORT_WAVE * g.SHADE_FACTOR(i) * (1.0 - w.ICE_ALBEDO(jw));
                // Ice-surface temperature that balances conduction through the ice.
                Real ts = s.wb.TAIR(jw);
                Real imbalance = 2.0;
                Real best_ts = ts, best_imbalance = HUGE_VAL;
                int pass = 1;
                boundary::SurfaceAir& air = branch_air.of_segment(s, i);  // the same air in every pass
                while (std::fabs(imbalance) > 1.0 && pass < ICE_PASSES) {
                    SURFACE_HEAT_FLUXES(s, ts, air);
                    g.SURFACE_HEAT_FLUX(i) = sw * w.ICE_SURFACE_ABSORPTION(jw) + s.wb.LONG_WAVE_RADIATION(jw) -
                                             g.BACK_RADIATION_FLUX(i) - g.EVAPORATIVE_HEAT_FLUX(i) -
                                             g.CONDUCTIVE_HEAT_FLUX(i);
                    imbalance = ICE_CONDUCTIVITY * (0.0 - ts) / g.ICETH(i) + g.SURFACE_HEAT_FLUX(i);
                    if (!std::isfinite(imbalance)) break;
                    if (std::fabs(imbalance) < best_imbalance) {
                        best_imbalance = std::fabs(imbalance);
                        best_ts = ts;
                    }
                    if (std::fabs(imbalance) > 1.0) ts += imbalance / ICE_PASSES;
                    ++pass;
                }
                if (!(std::fabs(imbalance) <= 1.0)) {
                    // Not settled: the last temperature stands unless the
                    // search ran away, when the best one found stands.
                    if (!std::isfinite(ts) || !std::isfinite(imbalance) || std::fabs(ts) > 1000.0) {
                        ts = best_ts;
                        imbalance = best_imbalance;
                    }
                    warn_ice_iteration(m, i, imbalance);
                }
                // Short wave through the ice.
                const Real q = dlx * s.wb.SRON(jw) / (C * KEPT_SHORT_WAVE) * g.SHADE_FACTOR(i) *
                               (1.0 - w.ICE_ALBEDO(jw)) * (1.0 - w.ICE_SURFACE_ABSORPTION(jw)) *
                               std::exp(-w.ICE_EXTINCTION(jw) * g.ICETH(i)) * bkti;
                add_heat(s, kt, i, q, energy_ice);
                if (ts > 0.0) {
                    r.ICE_CHANGE_SURFACE = -(ts * ICE_HEAT_CAPACITY * 0.5 * g.ICETH(i)) / LATENT_HEAT_OF_ICE;
                    ts = 0.0;
                }
                if (ts < 0.0)
                    r.ICE_CHANGE_CONDUCTION = ICE_CONDUCTIVITY * (0.0 - ts) / g.ICETH(i) * dlt / LATENT_HEAT_OF_ICE;
                if (t > 0.0) {
                    r.ICE_CHANGE_WATER = -(dlt * w.ICE_WATER_HEAT_COEFFICIENT(jw) * t) / LATENT_HEAT_OF_ICE;
                    const Real qw = (0.0 - t) * w.ICE_WATER_HEAT_COEFFICIENT(jw) * INVERSE_HEAT_CAPACITY * bkti * dlx;
                    add_heat(s, kt, i, qw, energy_ice);
                }
            }
            g.ICETH(i) += r.ICE_CHANGE_SURFACE + r.ICE_CHANGE_CONDUCTION + r.ICE_CHANGE_WATER;
            if (g.ICETH(i) < THINNEST_ICE) g.ICETH(i) = 0.0;
            if (r.ICE_SEASON && !s.branch.BRANCH_ICE_COVERED(jb) && !g.PARTIAL_ICE_KEPT(i)) g.ICETH(i) = 0.0;
            g.ICE_COVERED(i) = g.ICETH(i) > 0.0;
            g.WIND_STRESS_FACTOR(i) = g.ICE_COVERED(i) ? 0.0 : 1.0;
        } else {
            const Real h = g.CSHE(i) * 0.2367 / 5.65e-8;  // W/m^2/deg C, air-ice exchange
            g.ICETH(i) = std::max(
                0.0, g.ICETH(i) + dlt * ((0.0 - g.ET(i)) / (g.ICETH(i) / ICE_CONDUCTIVITY + 1.0 / h) - t) /
                                      LATENT_HEAT_OF_ICE);
            g.ICE_COVERED(i) = g.ICETH(i) > 0.0;
            g.WIND_STRESS_FACTOR(i) = 1.0;
            if (g.ICE_COVERED(i)) {
                const Real q = (0.0 - t) * INVERSE_HEAT_CAPACITY * bkti * dlx;
                add_heat(s, kt, i, q, energy_ice);
            }
        }
        r.ICE_CHANGE_SURFACE = 0.0;
        r.ICE_CHANGE_CONDUCTION = 0.0;
        r.ICE_CHANGE_WATER = 0.0;
    }
}

}  // namespace

void depth_tables(ModelState& s) {
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw) {
        const Integer kt = s.wb.KTWB(jw);
        for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb) {
            const Integer first = s.branch.UPSTREAM_HEAD_BOUNDARY(jb) ? s.branch.CUS(jb) - 1 : s.branch.CUS(jb);
            for (Integer i = first; i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i) column_depths(s, jw, kt, i);
        }
    }
}

void branch_surface_heat(Model& m) {
    ModelState& s = m.state;
    auto& r = s.run;
    auto& g = s.seg;
    auto& c = s.cell;
    const auto& w = s.wbset;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, kt = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const Real C = r.VOLUMETRIC_HEAT_CAPACITY;
    // The branch's two energy sums run in locals, term after term as on the
    // state, and are stored back after the segment loop: nothing in the loop
    // reads them.
    Real energy_surface = s.branch.ENERGY_SURFACE(jb);
    Real energy_sediment = s.branch.ENERGY_SEDIMENT(jb);
    const Real sron = s.wb.SRON(jw);
    const Real fsed = w.SEDIMENT_SHORT_WAVE_FRACTION(jw);
    // The share of the light a layer passes on, exp(x), kept for the last
    // exponent x: where the constituents leave the extinction alone and the
    // layers share one thickness, every layer below the surface has the same.
    Real last_exponent = std::numeric_limits<Real>::quiet_NaN();
    Real last_share = std::numeric_limits<Real>::quiet_NaN();  // exp(NaN)
    const auto passed_share = [&](Real x) {
        if (std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(last_exponent)) {
            last_exponent = x;
            last_share = std::exp(x);
        }
        return last_share;
    };

    BranchAir branch_air;

    for (r.ISEGMENT = iu; r.ISEGMENT <= id; ++r.ISEGMENT) {
        const Integer i = r.ISEGMENT;
        const Integer kti = g.SURFACE_LAYER_OF_SEGMENT(i);
        const Integer kb = g.BOTTOM_LAYER(i);
        const Real dlx = g.SEGMENT_LENGTH(i);
        const Real bkti = c.CELL_WIDTH(kti, i);
        // Widths down to the bed and 0 beneath it, whatever the bathymetry
        // holds under the bottom layer.
        const auto width = [&](Integer k) { return width_within_bottom(s, k, i); };
        // Width of cell k's bottom interface that opens into water below: a
        // cell over a wider one passes its light on whole and has no bed
        // beneath it.
        const auto open_below = [&](Integer k, Real upper) { return std::min(width(k + 1), upper); };

        if (g.DYNAMIC_SHADING(i))
            SHADING(s);
        else
            g.SHADE_FACTOR(i) = g.SHADE_INPUT(i);

        if (!g.ICE_COVERED(i)) {
            Real q;
            if (s.wb.TERM_BY_TERM_HEAT_EXCHANGE(jw)) {
                SURFACE_HEAT_FLUXES(s, c.TEMPERATURE(kt, i), branch_air.of_segment(s, i));
                g.SURFACE_SHORT_WAVE(i) = sron * g.SHADE_FACTOR(i);
                g.SURFACE_HEAT_FLUX(i) = g.SURFACE_SHORT_WAVE(i) + s.wb.LONG_WAVE_RADIATION(jw) -
                                         g.BACK_RADIATION_FLUX(i) - g.EVAPORATIVE_HEAT_FLUX(i) -
                                         g.CONDUCTIVE_HEAT_FLUX(i);
                q = g.SURFACE_HEAT_FLUX(i) / C * bkti * dlx;
            } else {
                EQUILIBRIUM_HEAT_EXCHANGE(s);
                q = (g.ET(i) - c.TEMPERATURE(kt, i)) * g.CSHE(i) * bkti * dlx;
            }
            add_heat(s, kt, i, q, energy_surface);

            // Short wave leaving the surface layer, and the part of it that
            // falls on the bed within the surface layer's footprint.
            const Real sw = (1.0 - w.SURFACE_ABSORBED_FRACTION(jw)) * sron * g.SHADE_FACTOR(i) / C *
                            std::exp(-extinction(s, jw, kt, i) * c.DEPTH_TO_LAYER_BOTTOM(kt, i)) * bkti * dlx;
            add_heat(s, kt, i, -sw, energy_surface);
            const Real below = open_below(kt, bkti);
            const Real bed = g.SINGLE_LAYER_SEGMENT(i) ? sw * fsed : (1.0 - below / bkti) * sw * fsed;
            add_heat(s, kt, i, bed, energy_surface);
            Real p = sw * below / bkti;
            for (Integer k = kt + 1; k <= kb; ++k) {
                const Real bk = c.CELL_WIDTH(k, i);
                const Real bnext = open_below(k, bk);
                const Real transmitted = p * passed_share(-extinction(s, jw, k, i) * s.wb.LAYER_THICKNESS(k, jw));
                const Real absorbed = p - transmitted;
                const Real sediment = (1.0 - bnext / bk) * transmitted * fsed;
                add_heat(s, k, i, absorbed + sediment, energy_surface);
                p = transmitted * bnext / bk;
            }
        }

        // Heat exchanged with the bed, ice or not.
        const Real tsed = w.SEDIMENT_TEMPERATURE(jw);
        const Real ksed = w.SEDIMENT_HEAT_COEFFICIENT(jw);
        add_heat(s, kt, i, (bkti - open_below(kt, bkti)) * (tsed - c.TEMPERATURE(kt, i)) * ksed / C * dlx, energy_sediment);
        for (Integer k = kt + 1; k <= kb; ++k)
            add_heat(s, k, i, (c.CELL_WIDTH(k, i) - open_below(k, c.CELL_WIDTH(k, i))) * (tsed - c.TEMPERATURE(k, i)) * ksed / C * dlx,
                     energy_sediment);
    }
    s.branch.ENERGY_SURFACE(jb) = energy_surface;
    s.branch.ENERGY_SEDIMENT(jb) = energy_sediment;

    if (s.wb.ICE_COVER_ON(jw)) branch_ice(m, branch_air);
}

void branch_boundary_heat(Model& m) {
    ModelState& s = m.state;
    auto& r = s.run;
    auto& g = s.seg;
    auto& c = s.cell;
    auto& b = s.branch;
    auto& rel = s.rel;
    const Integer jw = r.IWATERBODY, jb = r.IBRANCH, kt = r.KT;
    const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
    const Real dlt = r.DLT;
    const auto& T = c.TEMPERATURE;

    if (s.wb.EVAPORATION_ON(jw))
        for (Integer i = iu; i <= id; ++i) {
            add_heat(s, kt, i, -g.EV(i) * T(kt, i), b.ENERGY_EVAPORATION(jb));
            b.VOLEV(jb) -= g.EV(i) * dlt;
        }
    if (s.wb.PRECIPITATION_ON(jw))
        for (Integer i = iu; i <= id; ++i) {
            add_heat(s, kt, i, g.PR(i) * b.PRECIPITATION_TEMPERATURE(jb), b.ENERGY_PRECIPITATION(jb));
            b.VOLUME_PRECIPITATION(jb) += g.PR(i) * dlt;
        }
    if (r.TRIBUTARIES_PRESENT)
        for (Integer jt = 1; jt <= r.NTRIBUTARIES_THIS_STEP; ++jt) {
            if (rel.TRIBUTARY_BRANCH(jt) != jb) continue;
            const Integer i = std::max(b.CUS(jb), rel.ITR(jt));
            r.ISEGMENT = i;
            const Real qtr = rel.QTR(jt);
            for (Integer k = rel.TRIBUTARY_TOP_LAYER(jt); k <= rel.TRIBUTARY_BOTTOM_LAYER(jt); ++k)
                add_heat(s, k, i, qtr * rel.TRIBUTARY_LAYER_FRACTION(k, jt) * (qtr < 0.0 ? T(k, i) : rel.TTR(jt)),
                         b.ENERGY_TRIBUTARY(jb));
            b.VOLUME_TRIBUTARY(jb) += qtr * dlt;
        }
    if (b.DISTRIBUTED_TRIBUTARY_ON(jb))
        for (Integer i = iu; i <= id; ++i) {
            const Real q = g.DISTRIBUTED_TRIBUTARY_INFLOW(i);
            add_heat(s, kt, i, q * (q < 0.0 ? T(kt, i) : b.TDTR(jb)), b.ENERGY_DISTRIBUTED_TRIBUTARY(jb));
            b.VOLUME_DISTRIBUTED_TRIBUTARY(jb) += q * dlt;
        }
    if (r.WITHDRAWALS_PRESENT)
        for (Integer jd = 1; jd <= r.NWITHDRAWALS_THIS_STEP; ++jd) {
            if (rel.QWD(jd) == 0.0 || rel.WITHDRAWAL_BRANCH(jd) != jb) continue;
            const Integer i = std::max(b.CUS(jb), rel.IWD(jd));
            for (Integer k = rel.WITHDRAWAL_ZONE_TOP_LAYER(jd); k <= rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(jd); ++k)
                add_heat(s, k, i, -T(k, i) * rel.QSW(k, jd), b.ENERGY_WITHDRAWAL(jb));
            b.VOLUME_WITHDRAWAL(jb) -= rel.QWD(jd) * dlt;
        }
    if (b.UPSTREAM_FLOW_BOUNDARY(jb)) {
        for (Integer k = kt; k <= g.BOTTOM_LAYER(iu); ++k) {
            Real q;
            if (b.INFLOW_TEMPERATURE_FROM_COLUMN(jb)) {
                q = b.INFLOW_LAYER_FRACTION(k, jb) * b.QIN(jb) * T(k, iu);
            } else if (!b.UPSTREAM_LINKED_HEADS(jb)) {
                q = b.INFLOW_LAYER_FRACTION(k, jb) * b.QIN(jb) * b.TIN(jb);
            } else {
                const Real u = c.U(k, iu - 1);
                const Real a = k == kt ? g.BHRKT1(iu - 1) : c.BHR(k, iu - 1);
                q = u * a * (u >= 0.0 ? c.T2(k, iu - 1) : c.T2(k, iu));
            }
            add_heat(s, k, iu, q, b.ENERGY_INFLOW(jb));
        }
        b.VOLUME_INFLOW(jb) += b.QIN(jb) * dlt;
    }
    if (b.DOWNSTREAM_FLOW_BOUNDARY(jb))
        for (Integer k = kt; k <= g.BOTTOM_LAYER(id); ++k) {
            add_heat(s, k, id, -b.QOUT(k, jb) * T(k, id), b.ENERGY_OUTFLOW(jb));
            b.VOLUME_OUTFLOW(jb) -= b.QOUT(k, jb) * dlt;
        }
    if (b.UPSTREAM_HEAD_BOUNDARY(jb)) {
        for (Integer k = kt; k <= g.BOTTOM_LAYER(iu); ++k) {
            const Real q = b.UPSTREAM_HEAD_LAYER_FLOW(k, jb);
            b.UPSTREAM_HEAD_TEMPERATURE_FLUX(k, jb) = q * (q >= 0.0 ? T(k, iu - 1) : T(k, iu));
            add_heat(s, k, iu, b.UPSTREAM_HEAD_TEMPERATURE_FLUX(k, jb), b.ENERGY_UPSTREAM_HEAD(jb));
            b.VOLUME_UPSTREAM_HEAD(jb) += q * dlt;
        }
        if (b.UPSTREAM_INTERNAL_HEAD(jb)) {
            const Integer jj = b.UPSTREAM_HEAD_BRANCH(jb);
            const bool end_to_end = b.UPSTREAM_HEAD_SEGMENT(jb) == b.BRANCH_DOWNSTREAM_SEGMENT(jj) &&
                                    b.DOWNSTREAM_HEAD_SEGMENT(jj) == b.BRANCH_UPSTREAM_SEGMENT(jb);
            if (!end_to_end) {
                if (branch_in_waterbody(s, jj, jw)) {
                    const Integer joined = b.UPSTREAM_HEAD_SEGMENT(jb);
                    for (Integer k = kt; k <= g.BOTTOM_LAYER(iu - 1); ++k)
                        c.TEMPERATURE_SOURCE_SINK(k, joined) -= b.UPSTREAM_HEAD_TEMPERATURE_TRANSFER(k, jb) / dlt;
                } else {
                    m.links.UPSTREAM_HEAD_SOURCES(s, &b.UPSTREAM_HEAD_TEMPERATURE_TRANSFER(1, jb), c.TEMPERATURE_SOURCE_SINK);
                }
                for (Integer k = kt; k <= g.BOTTOM_LAYER(iu - 1); ++k) {
                    b.ENERGY_UPSTREAM_HEAD(jj) -= b.UPSTREAM_HEAD_TEMPERATURE_TRANSFER(k, jb);
                    b.VOLUME_UPSTREAM_HEAD(jj) -= b.UPSTREAM_HEAD_LAYER_VOLUME(k, jb);
                }
            }
        }
    }
    if (b.DOWNSTREAM_HEAD_BOUNDARY(jb)) {
        for (Integer k = kt; k <= g.BOTTOM_LAYER(id); ++k) {
            const Real q = b.DOWNSTREAM_HEAD_LAYER_FLOW(k, jb);
            b.DOWNSTREAM_HEAD_TEMPERATURE_FLUX(k, jb) = q * (q >= 0.0 ? T(k, id) : T(k, id + 1));
            add_heat(s, k, id, -b.DOWNSTREAM_HEAD_TEMPERATURE_FLUX(k, jb), b.ENERGY_DOWNSTREAM_HEAD(jb));
            b.VOLUME_DOWNSTREAM_HEAD(jb) -= q * dlt;
        }
        if (b.DOWNSTREAM_INTERNAL_HEAD(jb)) {
            const Integer jj = b.DOWNSTREAM_HEAD_BRANCH(jb);
            const bool end_to_end = b.DOWNSTREAM_HEAD_SEGMENT(jb) == b.BRANCH_UPSTREAM_SEGMENT(jj) &&
                                    b.UPSTREAM_HEAD_SEGMENT(jj) == b.BRANCH_DOWNSTREAM_SEGMENT(jb);
            if (!end_to_end) {
                if (branch_in_waterbody(s, jj, jw)) {
                    // The head feeds the receiving branch's first active
                    // segment when its own segment has been dropped.
                    const Integer joined = b.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb);
                    for (Integer k = kt; k <= g.BOTTOM_LAYER(id + 1); ++k)
                        c.TEMPERATURE_SOURCE_SINK(k, joined) += b.DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER(k, jb) / dlt;
                } else {
                    m.links.DOWNSTREAM_HEAD_SOURCES(s, &b.DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER(1, jb), c.TEMPERATURE_SOURCE_SINK);
                }
                for (Integer k = kt; k <= g.BOTTOM_LAYER(id + 1); ++k) {
                    b.ENERGY_DOWNSTREAM_HEAD(jj) += b.DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER(k, jb);
                    b.VOLUME_DOWNSTREAM_HEAD(jj) += b.DOWNSTREAM_HEAD_LAYER_VOLUME(k, jb);
                }
            }
        }
    }
}

// Water below its freezing point where no ice is computed: nothing turns it
// to ice and it goes on cooling, so the modeller is told once, at the first
// cell where it happens.  Fresh water freezes at 0 deg C; salt water lower by
// 0.0575 deg C per unit of salinity.
void warn_freezing_without_ice(Model& m) {
    ModelState& s = m.state;
    auto& r = s.run;
    if (r.FREEZING_WITHOUT_ICE_WARNED) return;
    const auto& T2 = s.cell.T2;
    const auto& salinity = s.conc.TOTAL_DISSOLVED_SOLIDS;
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw) {
        if (s.wb.ICE_COVER_ON(jw)) continue;
        const bool salt = s.wb.SALT_WATER(jw) && !salinity.empty();
        const Integer kt = s.wb.KTWB(jw);
        for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb)
            for (Integer i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i)
                for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
                    const Real freezing = salt ? -0.0575 * std::max(salinity(k, i), 0.0) : 0.0;
                    if (!(T2(k, i) < freezing)) continue;
                    r.FREEZING_WITHOUT_ICE_WARNED = true;
                    if (!m.run_files.warning.is_open()) return;
                    m.run_files.warning << "Water below freezing (" << format_fixed_min(T2(k, i), 3)
                                        << " deg C) in segment " << format_integer_min(i) << ", layer "
                                        << format_integer_min(k) << " of waterbody " << format_integer_min(jw)
                                        << " on day " << format_fixed_min(r.JDAY, 3)
                                        << ", but the ice computation is off: no ice forms and the water goes on "
                                           "cooling (switch the ice cover on)\n";
                    r.WARNING_WRITTEN = true;
                    return;
                }
    }
}

}  // namespace hs::step

// The sediment and epiphyton compartments, stepped every timestep.
#include <algorithm>
#include <cmath>

#include "core/elementary.hpp"
#include "kinetics/kinetics.hpp"
#include "kinetics/kinetics_common.hpp"

namespace hs {

using namespace kinetics_detail;

void Kinetics::SEDIMENT_KINETICS(ModelState& s) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    auto& sed = s.cell.SEDIMENT;
    const auto& p = s.param;
    const auto& ws = s.wbset;
    const Integer jw = r.IWATERBODY, kt = r.KT;
    zero_columns(c.FLUX_SEDIMENT_ALGAL_SETTLING, s.dims.NLAYERS, r.IUPSTREAM_SEGMENT, r.IDOWNSTREAM_SEGMENT);
    const Real w = ws.POM_SETTLING_VELOCITY(jw);
    const Real kd = ws.SEDIMENT_DECAY_RATE(jw);
    // Settled organic matter enters weighted by its decay rate over the
    // sediment's (the control-file reader refuses a zero sediment decay rate
    // with the sediment on).
    const Real lpom_weight = kd > 0.0 ? ws.LPOM_DECAY_RATE(jw) / kd : 0.0;
    const Real rpom_weight = kd > 0.0 ? ws.RPOM_DECAY_RATE(jw) / kd : 0.0;
    const Real dlt = r.DLT;
    for_branch_columns(s, [&](const Integer i) {
        const Integer kb = s.seg.BOTTOM_LAYER(i);
        // Sediment passed down by the cell above, as a rate over the volume
        // of that cell (g/m^3/s), and that cell's cross-section area (m^2).
        Real passed = 0.0, area_above = 0.0;
        for (Integer k = kt; k <= kb; ++k) {
            const Real h = cell_thickness(s, k, i);
            const Real area = cell_area(s, k, i);
            // The part of the cell's floor over water below; the rest is
            // sediment.  A cell narrower than the one below has no floor.
            Real covered = 0.0;
            if (k < kb) {
                const Real b = k == kt ? s.seg.SURFACE_LAYER_WIDTH(i) : s.cell.CELL_WIDTH(k, i);
                covered = b > 0.0 ? std::clamp(width_below(s, k, i) / b, 0.0, 1.0) : 1.0;
            }
            const Real exposed = 1.0 - covered;
            Real algae = 0.0;
            for (Integer ja = 1; ja <= s.dims.NALGAE; ++ja) algae += p.ALGAL_SETTLING_VELOCITY(ja) * c.ALGAE(k, i, ja) / h;
            Real epiphyton = 0.0;
            for (Integer je = 1; je <= s.dims.NEPIPHYTON; ++je)
                epiphyton += c.EPIPHYTON_MORTALITY_RATE(k, i, je) * c.EPIPHYTON_CONCENTRATION(k, i, je) *
                             p.EPIPHYTON_POM_FRACTION(je);
            const Real pom = w * (c.LPOM(k, i) * lpom_weight + c.RPOM(k, i) * rpom_weight) / h;
            c.FLUX_SEDIMENT_ALGAL_SETTLING(k, i) = algae * exposed;
            c.FLUX_LPOM_EPIPHYTON_PRODUCTION(k, i) = epiphyton;
            c.FLUX_SEDIMENT_LPOM_SETTLING(k, i) = pom * exposed;
            // What the cell above passes on arrives spread over this cell's
            // volume: the rate is rescaled by the ratio of the two volumes
            // (the segment length is common), so that the mass leaving one
            // cell is the mass the other gains.
            const Real inflow = k == kt ? 0.0 : passed * (area_above / area);
            const Real outflow = w * sed(k, i) * covered / h;
            c.FLUX_SEDIMENT_NET_SETTLING(k, i) = inflow - outflow;
            passed = outflow;
            area_above = area;
            sed(k, i) = std::max(0.0, sed(k, i) + dlt * ((c.FLUX_LPOM_EPIPHYTON_PRODUCTION(k, i) +
                                                          c.FLUX_SEDIMENT_ALGAL_SETTLING(k, i) +
                                                          c.FLUX_SEDIMENT_LPOM_SETTLING(k, i) +
                                                          c.FLUX_SEDIMENT_NET_SETTLING(k, i)) -
                                                         c.FLUX_SEDIMENT_DECAY(k, i)));
        }
    });
}

void Kinetics::EPIPHYTON_KINETICS(ModelState& s, Integer je) {
    RunScalars& r = s.run;
    auto& c = s.conc;
    const auto& p = s.param;
    const auto& ws = s.wbset;
    const Integer jw = r.IWATERBODY, kt = r.KT;
    const Real dlt = r.DLT;
    const Real l0_base = (1.0 - ws.SURFACE_ABSORBED_FRACTION(jw)) * s.wb.SRON(jw) / p.EPIPHYTON_SATURATING_LIGHT(je);
    const Real khp = p.EPIPHYTON_PHOSPHORUS_HALF_SATURATION(je);
    const Real khn = p.EPIPHYTON_NITROGEN_HALF_SATURATION(je);
    const Real khs = p.EPIPHYTON_SILICA_HALF_SATURATION(je);
    for_branch_columns(s, [&](const Integer i) {
        const Real l0 = l0_base * s.seg.SHADE_FACTOR(i);
        Real l_bottom = l0;
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            const Real h = cell_thickness(s, k, i);
            const Real area = cell_area(s, k, i);
            // Wetted surface per metre of segment: two side walls and the
            // exposed floor.
            const Real perimeter = 2.0 * h + exposed_floor(s, k, i);

            Real gamma = ws.WATER_EXTINCTION(jw) + ws.ORGANIC_EXTINCTION(jw) * (c.LPOM(k, i) + c.RPOM(k, i));
            for (Integer js = 1; js <= s.dims.NSUSPENDED_SOLIDS; ++js)
                gamma += ws.INORGANIC_EXTINCTION(jw) * c.SUSPENDED_SOLIDS(k, i, js);
            for (Integer ja = 1; ja <= s.dims.NALGAE; ++ja) gamma += p.ALGAL_LIGHT_EXTINCTION(ja) * c.ALGAE(k, i, ja);
            const Real l_top = k == kt ? l0 : l_bottom;
            l_bottom = k == kt ? l0 * elementary::exp(-gamma * s.cell.DEPTH_TO_LAYER_BOTTOM(kt, i)) : l_top * elementary::exp(-gamma * h);
            const Real light = gamma * h > 0.0 ? 2.718282 * (elementary::exp(-l_bottom) - elementary::exp(-l_top)) / (gamma * h)
                                               : 2.718282 * l_top * elementary::exp(-l_top);
            c.EPIPHYTON_LIGHT_LIMIT(k, i, je) = light;

            Real plim = 1.0, nlim = 1.0, silim = 1.0;
            if (khp != 0.0) {
                const Real pd = (1.0 - s.cell.PO4_SOLIDS_SORBED_FRACTION(k, i) - s.cell.PO4_IRON_SORBED_FRACTION(k, i)) *
                                c.PO4(k, i);
                plim = pd / (pd + khp);
            }
            if (khn != 0.0) {
                const Real n = c.NH4(k, i) + c.NO3(k, i);
                nlim = n / (n + khn);
            }
            if (khs != 0.0) silim = c.DSI(k, i) / (c.DSI(k, i) + khs);
            c.EPIPHYTON_PHOSPHORUS_LIMIT(k, i, je) = plim;
            c.EPIPHYTON_NITROGEN_LIMIT(k, i, je) = nlim;
            c.EPIPHYTON_SILICA_LIMIT(k, i, je) = silim;
            const Real limit = std::min({light, silim, nlim, plim});

            Real& biomass = c.EPIPHYTON_CONCENTRATION(k, i, je);
            const Real density = biomass * area / perimeter;
            c.EPIPHYTON_AREAL_DENSITY(k, i, je) = density;
            const Real cap = std::min((c.NH4(k, i) + c.NO3(k, i)) / (dlt * p.EPIPHYTON_NITROGEN_FRACTION(je) * biomass + 1.0e-20),
                                      c.PO4(k, i) / (dlt * p.EPIPHYTON_PHOSPHORUS_FRACTION(je) * biomass + 1.0e-20));
            const Real crowd_sum = p.EPIPHYTON_HALF_SATURATION_DENSITY(je) + density;
            const Real crowding = crowd_sum > 0.0 ? 1.0 - density / crowd_sum : 1.0;
            const Real tm = EPIPHYTON_TEMPERATURE_MULTIPLIER(k, i, je);
            const Real growth = std::min(p.EPIPHYTON_MAX_GROWTH_RATE(je) * tm * limit * crowding, cap);
            const Real respiration = tm * p.EPIPHYTON_MAX_RESPIRATION_RATE(je) * s.cell.OXYGEN_PRESENT_FACTOR(k, i);
            const Real mortality = p.EPIPHYTON_MAX_MORTALITY_RATE(je) *
                                   ((EPIPHYTON_RISING_LIMB(k, i, je) + 1.0) - EPIPHYTON_FALLING_LIMB(k, i, je));
            const Real excretion = std::min((1.0 - light) * p.EPIPHYTON_MAX_EXCRETION_RATE(je) * tm, growth);
            c.EPIPHYTON_GROWTH_RATE(k, i, je) = growth;
            c.EPIPHYTON_RESPIRATION_RATE(k, i, je) = respiration;
            c.EPIPHYTON_MORTALITY_RATE(k, i, je) = mortality;
            c.EPIPHYTON_EXCRETION_RATE(k, i, je) = excretion;
            c.EPIPHYTON_BURIAL_RATE(k, i, je) = p.EPIPHYTON_BURIAL_COEFFICIENT(je);
            // Explicit step; a step longer than the losses allow leaves no
            // biomass rather than a negative one.
            biomass = std::max(0.0, biomass + dlt * biomass *
                                                  ((growth - respiration - mortality - excretion) -
                                                   p.EPIPHYTON_BURIAL_COEFFICIENT(je) / h));
        }
    });
}

}  // namespace hs

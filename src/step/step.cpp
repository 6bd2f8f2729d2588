#include "step/step.hpp"

#include <cmath>
#include <string>

#include "boundary/surface_heat.hpp"
#include "core/finite.hpp"
#include "core/number_format.hpp"
#include "driver/model.hpp"
#include "step/kinetics_calls.hpp"
#include "step/step_common.hpp"
#include "step/step_internal.hpp"

namespace hs {

void DEPTH_TABLES_AND_HEAT_BUDGET(Model& model) {
    ModelState& s = model.state;
    auto& r = s.run;
    step::depth_tables(s);
    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        r.KT = s.wb.KTWB(jw);
        const bool exchange = !s.wb.HEAT_EXCHANGE_OFF(jw);
        if (exchange) {
            if (!s.wb.SHORT_WAVE_FROM_FILE(jw)) SOLAR_RADIATION(s, r.JDAY);
            if (s.wb.TERM_BY_TERM_HEAT_EXCHANGE(jw))
                s.wb.LONG_WAVE_RADIATION(jw) = 5.31e-13 * std::pow(s.wb.TAIR(jw) + 273.15, 6) *
                                               (1.0 + 0.0017 * s.wb.CLOUD(jw) * s.wb.CLOUD(jw)) * 0.97;
        }
        for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb) {
            step::set_branch(s, jw, jb);
            // Surface, short-wave, sediment and ice heat; then the heat the
            // branch's flows carry in and out.
            if (exchange) step::branch_surface_heat(model);
            step::branch_boundary_heat(model);
        }
    }
}

namespace {

// Runs `body` for every branch with the current indices set to it.
template <class Body>
void each_branch(ModelState& s, Body&& body) {
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb) {
            step::set_branch(s, jw, jb);
            body(jw, jb);
        }
}

}  // namespace

void TEMPERATURE_AND_CONSTITUENT_PASSES(Model& model) {
    TEMPERATURE_PASSES(model);
    if (!model.state.run.CONSTITUENT_COMPUTATION_ON) return;
    CONSTITUENT_KINETICS_AND_SOURCES(model);
    CONSTITUENT_PASSES(model);
}

void TEMPERATURE_PASSES(Model& model) {
    ModelState& s = model.state;
    Transport& t = model.transport;
    // Temperature: T2 from TEMPERATURE with the step's heat sources (the
    // five transport operations, block of columns by block).
    each_branch(s, [&](Integer, Integer) { t.TEMPERATURE_PASS(s); });
    step::warn_freezing_without_ice(model);
}

void CONSTITUENT_KINETICS_AND_SOURCES(Model& model) {
    ModelState& s = model.state;
    auto& r = s.run;
    // Kinetics and the boundary sources of every active constituent.
    each_branch(s, [&](Integer, Integer jb) {
        if (r.KINETICS_THIS_STEP) {
            const Integer mid = (r.IUPSTREAM_SEGMENT + r.IDOWNSTREAM_SEGMENT) / 2;
            const Real e = s.cell.LAYER_TOP_ELEVATION(r.KT, mid) - s.seg.Z(mid) * s.branch.BRANCH_SLOPE_COSINE(jb);
            r.BAROMETRIC_PRESSURE_RATIO = std::pow(1.0 - e / 1000.0 / 44.3, 5.25);
        }
        step::branch_kinetics(model);
        step::branch_constituent_sources(model);
    });
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        if (s.out.FLUX_ACCUMULATE_ON(jw)) {
            r.IWATERBODY = jw;
            r.KT = s.wb.KTWB(jw);
            step::accumulate_kinetic_fluxes(model);
        }
}

void CONSTITUENT_PASSES(Model& model) {
    ModelState& s = model.state;
    auto& r = s.run;
    Transport& t = model.transport;
    // Every active constituent, reusing the temperature pass's stencils,
    // weights and implicit coefficients of its branch (ICONSTITUENT left at
    // the last).
    each_branch(s, [&](Integer, Integer) { t.ACTIVE_CONSTITUENT_PASSES(s); });
    if (r.DERIVED_CONSTITUENTS_ON) step::derived_constituents(model);
}

void SURFACE_LAYER_AND_SEGMENT_CHANGES(Model& model) {
    for (Integer jw = 1; jw <= model.state.dims.NWATERBODIES; ++jw) {
        model.state.run.IWATERBODY = jw;
        step::waterbody_layer_changes(model, jw);
    }
}

void BRANCH_LINKS_AND_BALANCES(Model& model) {
    step::downstream_head_links(model.state);
    step::balances(model);
}

void END_OF_STEP_AND_CLOCK(Model& model) {
    ModelState& s = model.state;
    // Nothing the completion computed may be carried into the next step as
    // NaN or infinity.
    // (The stage is named only when a value is not finite.)  The new
    // concentrations change only when constituents are computed.
    const auto stage = [&s] {
        return "after the completion of step " + std::to_string(s.run.NIT + 1) + " (day " +
               format_fixed_min(s.run.JDAY, 3) + ")";
    };
    check_finite(s.cell.T2, stage);
    if (s.run.CONSTITUENT_COMPUTATION_ON) check_finite(s.conc.CONCENTRATION_NEW, stage);
    check_finite(s.seg.ICETH, stage);
    check_finite(s.cell.TEMPERATURE_SOURCE_SINK, stage);
    step::end_of_step_copies(model.state);
    step::advance_clock(model.state);
}

}  // namespace hs

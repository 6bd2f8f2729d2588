// End-of-step copies, the clock and the next timestep.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "boundary/surface_heat.hpp"
#include "core/number_format.hpp"
#include "core/parallel_columns.hpp"
#include "step/step_common.hpp"
#include "step/step_internal.hpp"

namespace hs::step {

namespace {

template <class A, class B>
void copy_whole(A& to, const B& from) {
    auto* t = to.data();
    const auto* f = from.data();
    for (std::size_t n = 0, e = to.size(); n < e; ++n) t[n] = f[n];
}

template <class A>
void zero_whole(A& a) {
    auto* p = a.data();
    for (std::size_t n = 0, e = a.size(); n < e; ++n) p[n] = 0.0;
}

// One column of a constituent from the surface layer down: the new level
// becomes the old one, its non-negative copy the one the kinetics and the
// outputs read, and the column's boundary sources are spent.  The four
// arrays are distinct, so the column is copied without overlap checks.
void copy_column(const Real* __restrict fresh, Real* __restrict old, Real* __restrict kept,
                 Real* __restrict boundary, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        old[k] = fresh[k];
        kept[k] = std::max(fresh[k], 0.0);
        boundary[k] = 0.0;
    }
}

}  // namespace

void end_of_step_copies(ModelState& s) {
    auto& c = s.cell;
    auto& g = s.seg;
    auto& b = s.branch;
    auto& r = s.run;
    const Real dlt = r.DLT;

    // The step's sources and sinks are spent.
    zero_whole(c.SOURCE_SINK_FLOW);
    zero_whole(c.TEMPERATURE_SOURCE_SINK);
    zero_whole(c.LATERAL_INFLOW_MAGNITUDE);
    zero_whole(c.BRANCH_INFLOW_MOMENTUM);

    // The new level becomes the start of the next step (and the state a
    // rejected next step is restored to).
    copy_whole(g.Z_OLD, g.Z);
    copy_whole(c.U_OLD, c.U);
    copy_whole(c.VERTICAL_VELOCITY_OLD, c.VERTICAL_VELOCITY);
    copy_whole(c.TEMPERATURE, c.T2);
    copy_whole(c.VERTICAL_EDDY_VISCOSITY_OLD, c.VERTICAL_EDDY_VISCOSITY);
    copy_whole(g.SURFACE_LAYER_OF_SEGMENT_OLD, g.SURFACE_LAYER_OF_SEGMENT);
    copy_whole(g.SURFACE_LAYER_WIDTH_OLD, g.SURFACE_LAYER_WIDTH);
    copy_whole(g.SURFACE_LAYER_THICKNESS_OLD, g.SURFACE_LAYER_THICKNESS);
    copy_whole(g.SURFACE_CELL_AREA_OLD, g.SURFACE_CELL_AREA);
    copy_whole(g.BHRKT1_OLD, g.BHRKT1);

    const Integer nac = s.param.NACTIVE_CONSTITUENTS;
    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        r.KT = s.wb.KTWB(jw);
        const Integer kt = r.KT;
        Integer id_last = 0, jb_last = 0;
        for (r.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(jw); r.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(jw);
             ++r.IBRANCH) {
            const Integer jb = r.IBRANCH;
            r.IUPSTREAM_SEGMENT = b.CUS(jb);
            r.IDOWNSTREAM_SEGMENT = b.BRANCH_DOWNSTREAM_SEGMENT(jb);
            const Integer iu = r.IUPSTREAM_SEGMENT, id = r.IDOWNSTREAM_SEGMENT;
            const Real cosine = b.BRANCH_SLOPE_COSINE(jb);

            // Water-surface elevations and the surface geometry of the next step.
            for (Integer i = iu - 1; i <= id + 1; ++i) {
                g.ELWS(i) = c.LAYER_TOP_ELEVATION(kt, i) - g.Z(i) * cosine;
                g.SURFACE_LAYER_CENTRE_DISTANCE(i) =
                    0.5 * (g.SURFACE_LAYER_THICKNESS_OLD(i) + s.wb.LAYER_THICKNESS(kt + 1, jw));
                g.SURFACE_LAYER_THICKNESS_RIGHT_FACE(i) =
                    i <= id ? 0.5 * (g.SURFACE_LAYER_THICKNESS(i) + g.SURFACE_LAYER_THICKNESS(i + 1))
                            : g.SURFACE_LAYER_THICKNESS(i);
            }
            copy_whole(g.SURFACE_LAYER_CENTRE_DISTANCE_OLD, g.SURFACE_LAYER_CENTRE_DISTANCE);
            copy_whole(g.SURFACE_LAYER_THICKNESS_RIGHT_FACE_OLD, g.SURFACE_LAYER_THICKNESS_RIGHT_FACE);

            // What passed an internal head in this step reaches the joined
            // segment in the next.
            if (b.UPSTREAM_INTERNAL_HEAD(jb))
                for (Integer k = kt; k <= g.BOTTOM_LAYER(iu - 1); ++k) {
                    b.UPSTREAM_HEAD_LAYER_VOLUME(k, jb) = b.UPSTREAM_HEAD_LAYER_FLOW(k, jb) * dlt;
                    b.UPSTREAM_HEAD_TEMPERATURE_TRANSFER(k, jb) = b.UPSTREAM_HEAD_TEMPERATURE_FLUX(k, jb) * dlt;
                }
            if (b.DOWNSTREAM_INTERNAL_HEAD(jb))
                for (Integer k = kt; k <= g.BOTTOM_LAYER(id + 1); ++k) {
                    b.DOWNSTREAM_HEAD_LAYER_VOLUME(k, jb) = b.DOWNSTREAM_HEAD_LAYER_FLOW(k, jb) * dlt;
                    b.DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER(k, jb) =
                        b.DOWNSTREAM_HEAD_TEMPERATURE_FLUX(k, jb) * dlt;
                }

            // The constituents' new level, its non-negative copy, and the
            // boundary sources spent.
            auto& q = s.conc;
            // (Column by column, on several threads in a large branch.)
            const bool parallel =
                nac > 0 && columns_in_parallel(active_cells_of_columns(g.BOTTOM_LAYER, kt, iu - 1, id + 1));
            for_each_column(iu - 1, id + 1, parallel, [&](const Integer i) {
                const Integer kb = g.BOTTOM_LAYER(i);
                if (kb < kt) return;
                for (Integer n = 1; n <= nac; ++n) {
                    const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
                    copy_column(&q.CONCENTRATION_NEW(kt, i, jc), &q.CONCENTRATION_OLD(kt, i, jc),
                                &q.CONCENTRATION(kt, i, jc), &q.CONSTITUENT_BOUNDARY_SOURCE_SINK(kt, i, jc),
                                static_cast<std::size_t>(kb - kt + 1));
                }
            });
            r.ISEGMENT = std::max(iu - 1, id + 2);
            for (Integer n = 1; n <= nac; ++n) {
                const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
                if (b.UPSTREAM_INTERNAL_HEAD(jb))
                    for (Integer k = kt; k <= g.BOTTOM_LAYER(iu - 1); ++k)
                        b.UPSTREAM_HEAD_CONSTITUENT_TRANSFER(k, jc, jb) =
                            b.UPSTREAM_HEAD_CONSTITUENT_FLUX(k, jc, jb) * dlt;
                if (b.DOWNSTREAM_INTERNAL_HEAD(jb))
                    for (Integer k = kt; k <= g.BOTTOM_LAYER(id + 1); ++k)
                        b.DOWNSTREAM_HEAD_CONSTITUENT_TRANSFER(k, jc, jb) =
                            b.DOWNSTREAM_HEAD_CONSTITUENT_FLUX(k, jc, jb) * dlt;
            }
            id_last = id;
            jb_last = jb;
        }
        if (jb_last > 0)
            s.wb.ELKT(jw) = c.LAYER_TOP_ELEVATION(kt, id_last) - g.Z(id_last) * b.BRANCH_SLOPE_COSINE(jb_last);
    }
}

void advance_clock(ModelState& s) {
    auto& r = s.run;
    auto& f = s.files;
    constexpr Real SECONDS_PER_DAY = 86400.0;

    r.NIT += 1;
    r.CLOCK_SECONDS += r.DLT;
    r.FLUX_INTERVAL_SECONDS += r.DLT;
    r.JDAY = r.CLOCK_SECONDS / SECONDS_PER_DAY;
    r.ELTM = r.JDAY - r.START_JDAY;
    r.RUN_FINISHED = r.JDAY >= r.END_JDAY;

    // Next timestep: a share of the stable one, not below the floor, growing
    // by at most 10 % over the last step that an input time did not cut.
    Real d = std::max(r.DLT_STABLE * f.DLT_FRACTION(r.DLT_DATE_INDEX), r.DLT_FLOOR);
    d = std::min(d, 1.1 * r.DLT_LAST_UNCUT);
    r.DLTAV = (r.CLOCK_SECONDS - r.START_JDAY * SECONDS_PER_DAY) / r.NIT;
    if (d < r.MINDLT) {
        r.MINDLT = d;
        r.JDMIN = r.JDAY;
    }
    // One timestep entry per step, and never past the last entry given.
    const Integer last_entry = std::min<Integer>(r.NDLT_DATES, f.DLT_DATE.extent(1));
    if (r.DLT_DATE_INDEX < last_entry && r.JDAY >= f.DLT_DATE(r.DLT_DATE_INDEX + 1)) r.DLT_DATE_INDEX += 1;
    r.DLT = std::min(d, f.DLT_MAXIMUM(r.DLT_DATE_INDEX));
    r.DLT_STABLE = f.DLT_MAXIMUM(r.DLT_DATE_INDEX) / f.DLT_FRACTION(r.DLT_DATE_INDEX);

    // The day counter catches up with the clock however many whole days the
    // step crossed.
    while (static_cast<Integer>(std::trunc(r.JDAY)) >= r.NEXT_WHOLE_JDAY) {
        r.DAY_OF_YEAR += 1;
        r.NEXT_WHOLE_JDAY += 1;
    }
    if (r.DAY_OF_YEAR > 300) r.ICE_SEASON = true;
    if (r.DAY_OF_YEAR < 40) r.ICE_SEASON = false;

    GREGORIAN_DATE(s);
    r.GDAY_TEXT = Text<3>(format_integer(r.GDAY, 3));

    if (r.CONSTITUENT_COMPUTATION_ON) r.KINETICS_THIS_STEP = r.NIT % r.KINETICS_UPDATE_INTERVAL == 0;
}

}  // namespace hs::step

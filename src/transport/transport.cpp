// Start-up of the transport module, the bindings of its field views, and the
// grid coefficients computed once per run.
#include "transport/transport.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/errors.hpp"
#include "transport/transport_schemes.hpp"

namespace hs {

using transport::LimiterCoefficients;
using transport::QuickestCoefficients;
using transport::gradient_coefficient;
using transport::limiter_coefficients;
using transport::quickest_coefficients;

void Transport::TRANSPORT(ModelState& s) {
    if (allocated_)
        throw ModelStop("TRANSPORT: the transport work arrays are allocated already");
    const Integer nl = s.dims.NLAYERS;
    const Integer ns = s.dims.NSEGMENTS;
    const Integer nw = s.dims.NWATERBODIES;
    TransportWorkArrays& w = w_;

    w.HORIZONTAL_CENTRE_DISTANCE.allocate("HORIZONTAL_CENTRE_DISTANCE", nl, ns);
    w.HORIZONTAL_INTERPOLATION_WEIGHT_1.allocate("HORIZONTAL_INTERPOLATION_WEIGHT_1", nl, ns, 2);
    w.HORIZONTAL_INTERPOLATION_WEIGHT_2.allocate("HORIZONTAL_INTERPOLATION_WEIGHT_2", nl, ns, 2);
    w.HORIZONTAL_LENGTH_SQUARED.allocate("HORIZONTAL_LENGTH_SQUARED", nl, ns, 2);
    w.HORIZONTAL_CURVATURE_DENOMINATOR_1.allocate("HORIZONTAL_CURVATURE_DENOMINATOR_1", nl, ns, 2);
    w.HORIZONTAL_CURVATURE_DENOMINATOR_2.allocate("HORIZONTAL_CURVATURE_DENOMINATOR_2", nl, ns, 2);
    w.HORIZONTAL_CURVATURE_DENOMINATOR_3.allocate("HORIZONTAL_CURVATURE_DENOMINATOR_3", nl, ns, 2);
    w.HORIZONTAL_CURVATURE_NUMERATOR_1.allocate("HORIZONTAL_CURVATURE_NUMERATOR_1", nl, ns, 2);
    w.HORIZONTAL_CURVATURE_NUMERATOR_2.allocate("HORIZONTAL_CURVATURE_NUMERATOR_2", nl, ns, 2);
    w.HORIZONTAL_CURVATURE_NUMERATOR_3.allocate("HORIZONTAL_CURVATURE_NUMERATOR_3", nl, ns, 2);
    w.HORIZONTAL_GRADIENT_COEFFICIENT_1.allocate("HORIZONTAL_GRADIENT_COEFFICIENT_1", nl, ns, 2);
    w.HORIZONTAL_GRADIENT_COEFFICIENT_2.allocate("HORIZONTAL_GRADIENT_COEFFICIENT_2", nl, ns, 2);
    w.HORIZONTAL_GRADIENT_COEFFICIENT_3.allocate("HORIZONTAL_GRADIENT_COEFFICIENT_3", nl, ns, 2);

    w.ULTIMATE_HORIZONTAL_RATIO.allocate("ULTIMATE_HORIZONTAL_RATIO", ns);
    w.ULTIMATE_HORIZONTAL_COEFFICIENT_1.allocate("ULTIMATE_HORIZONTAL_COEFFICIENT_1", ns);
    w.ULTIMATE_HORIZONTAL_COEFFICIENT_2.allocate("ULTIMATE_HORIZONTAL_COEFFICIENT_2", ns);
    w.ULTIMATE_HORIZONTAL_COEFFICIENT_3.allocate("ULTIMATE_HORIZONTAL_COEFFICIENT_3", ns);

    w.VERTICAL_CENTRE_DISTANCE.allocate("VERTICAL_CENTRE_DISTANCE", nl, nw);
    w.VERTICAL_INTERPOLATION_WEIGHT_1.allocate("VERTICAL_INTERPOLATION_WEIGHT_1", nl, 2, nw);
    w.VERTICAL_INTERPOLATION_WEIGHT_2.allocate("VERTICAL_INTERPOLATION_WEIGHT_2", nl, 2, nw);
    w.VERTICAL_LENGTH_SQUARED.allocate("VERTICAL_LENGTH_SQUARED", nl, 2, nw);
    w.VERTICAL_CURVATURE_DENOMINATOR_1.allocate("VERTICAL_CURVATURE_DENOMINATOR_1", nl, 2, nw);
    w.VERTICAL_CURVATURE_DENOMINATOR_2.allocate("VERTICAL_CURVATURE_DENOMINATOR_2", nl, 2, nw);
    w.VERTICAL_CURVATURE_DENOMINATOR_3.allocate("VERTICAL_CURVATURE_DENOMINATOR_3", nl, 2, nw);
    w.VERTICAL_CURVATURE_NUMERATOR_1.allocate("VERTICAL_CURVATURE_NUMERATOR_1", nl, 2, nw);
    w.VERTICAL_CURVATURE_NUMERATOR_2.allocate("VERTICAL_CURVATURE_NUMERATOR_2", nl, 2, nw);
    w.VERTICAL_CURVATURE_NUMERATOR_3.allocate("VERTICAL_CURVATURE_NUMERATOR_3", nl, 2, nw);

    w.ULTIMATE_VERTICAL_RATIO.allocate("ULTIMATE_VERTICAL_RATIO", nl, nw);
    w.ULTIMATE_VERTICAL_COEFFICIENT_1.allocate("ULTIMATE_VERTICAL_COEFFICIENT_1", nl, nw);
    w.ULTIMATE_VERTICAL_COEFFICIENT_2.allocate("ULTIMATE_VERTICAL_COEFFICIENT_2", nl, nw);
    w.ULTIMATE_VERTICAL_COEFFICIENT_3.allocate("ULTIMATE_VERTICAL_COEFFICIENT_3", nl, nw);

    w.HORIZONTAL_DIFFUSION_WEIGHT_1.allocate("HORIZONTAL_DIFFUSION_WEIGHT_1", nl, ns);
    w.HORIZONTAL_DIFFUSION_WEIGHT_2.allocate("HORIZONTAL_DIFFUSION_WEIGHT_2", nl, ns);
    w.HORIZONTAL_DIFFUSION_WEIGHT_3.allocate("HORIZONTAL_DIFFUSION_WEIGHT_3", nl, ns);
    w.HORIZONTAL_ADVECTION_WEIGHT_1.allocate("HORIZONTAL_ADVECTION_WEIGHT_1", nl, ns);
    w.HORIZONTAL_ADVECTION_WEIGHT_2.allocate("HORIZONTAL_ADVECTION_WEIGHT_2", nl, ns);
    w.HORIZONTAL_ADVECTION_WEIGHT_3.allocate("HORIZONTAL_ADVECTION_WEIGHT_3", nl, ns);
    w.VERTICAL_ADVECTION_WEIGHT_1.allocate("VERTICAL_ADVECTION_WEIGHT_1", nl, ns);
    w.VERTICAL_ADVECTION_WEIGHT_2.allocate("VERTICAL_ADVECTION_WEIGHT_2", nl, ns);
    w.VERTICAL_ADVECTION_WEIGHT_3.allocate("VERTICAL_ADVECTION_WEIGHT_3", nl, ns);

    w.VERTICAL_TRANSPORT_FLUX.allocate("VERTICAL_TRANSPORT_FLUX", nl, ns);

    w.TRIDIAGONAL_LOWER.allocate("TRIDIAGONAL_LOWER", nl, ns);
    w.TRIDIAGONAL_DIAGONAL.allocate("TRIDIAGONAL_DIAGONAL", nl, ns);
    w.TRIDIAGONAL_UPPER.allocate("TRIDIAGONAL_UPPER", nl, ns);
    w.TRIDIAGONAL_RIGHT_SIDE.allocate("TRIDIAGONAL_RIGHT_SIDE", nl, ns);
    w.ELIMINATION_DIAGONAL.allocate("ELIMINATION_DIAGONAL", nl, ns);
    w.ELIMINATION_RIGHT_SIDE.allocate("ELIMINATION_RIGHT_SIDE", nl);

    horizontal_faces_.assign(static_cast<std::size_t>(ns + 1) * 4, FaceCoefficients{});
    horizontal_centre_distance_.allocate("horizontal_centre_distance", ns);
    horizontal_replaced_.allocate("horizontal_replaced", nl, ns);
    horizontal_flux_weight_1_.allocate("horizontal_flux_weight_1", nl, ns);
    horizontal_flux_weight_2_.allocate("horizontal_flux_weight_2", nl, ns);
    horizontal_flux_weight_3_.allocate("horizontal_flux_weight_3", nl, ns);
    horizontal_stencil_.allocate("horizontal_stencil", nl, ns);
    ultimate_horizontal_inverse_ratio_.allocate("ultimate_horizontal_inverse_ratio", ns);
    vertical_courant_.allocate("vertical_courant", nl, ns);
    vertical_ratios_.allocate("vertical_ratios", nl, 3);
    horizontal_record_.assign(static_cast<std::size_t>(ns + 1), PassRecord{});
    vertical_record_.assign(static_cast<std::size_t>(ns + 1), PassRecord{});
    elimination_factor_.allocate("elimination_factor", nl, ns);
    eliminated_top_.allocate("eliminated_top", ns);
    eliminated_bottom_.allocate("eliminated_bottom", ns);
    failed_pivot_.allocate("failed_pivot", ns);

    // Every element starts at 0 from the allocation, the coefficient arrays
    // included (no pass reads their unwritten entries).  The flux, weight and
    // tridiagonal arrays must read 0 before the first pass; so must the
    // state's horizontal face flux.
    s.cell.HORIZONTAL_TRANSPORT_FLUX.fill(0.0);
    allocated_ = true;
}

// ---------------------------------------------------------------------------
// View bindings

void Transport::bind_temperature_old(ModelState& s) {
    TRANSPORT_FIELD_OLD = s.cell.TEMPERATURE;
}

void Transport::bind_temperature_new(ModelState& s) {
    TRANSPORT_FIELD_NEW = s.cell.T2.view();
    TRANSPORT_SOURCE_SINK = s.cell.TEMPERATURE_SOURCE_SINK.view();
    TRANSPORT_KINETIC_SOURCE = s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK.plane(1);
}

void Transport::bind_constituent_old(ModelState& s, int slot) {
    TRANSPORT_FIELD_OLD = s.conc.CONCENTRATION_OLD.plane(slot);
}

void Transport::bind_constituent_new(ModelState& s, int slot) {
    TRANSPORT_FIELD_NEW = s.conc.CONCENTRATION_NEW.plane(slot);
    TRANSPORT_SOURCE_SINK = s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK.plane(slot);
    TRANSPORT_KINETIC_SOURCE = s.conc.CONSTITUENT_KINETIC_SOURCE_SINK.plane(slot);
}

// ---------------------------------------------------------------------------
// Blocked passes

void Transport::TEMPERATURE_PASS(ModelState& s) {
    bind_temperature_old(s);
    bind_temperature_new(s);
    blocked_pass(s, true);
}

void Transport::CONSTITUENT_PASS(ModelState& s, int slot) {
    bind_constituent_old(s, slot);
    bind_constituent_new(s, slot);
    blocked_pass(s, false);
}

int Transport::block_columns(int nlayers) {
    const long column_bytes = 24L * static_cast<long>(sizeof(Real)) * std::max(nlayers, 1);
    return static_cast<int>(std::max(1L, BLOCK_BYTES / column_bytes / 8) * 8);
}

void Transport::blocked_pass(ModelState& s, bool temperature) {
    // A block's explicit update needs the face on the left of its first
    // column, which the block before it computed, and the face on the right
    // of its last, which it computes itself; the fluxes read only the old
    // level, which no block writes.  The range goes back to the whole branch
    // however the pass ends.
    struct Whole {
        Transport& t;
        ~Whole() {
            t.block_first_ = std::numeric_limits<int>::min();
            t.block_last_ = std::numeric_limits<int>::max();
        }
    } whole{*this};
    const int iu = s.run.IUPSTREAM_SEGMENT, id = s.run.IDOWNSTREAM_SEGMENT;
    const int columns = block_columns(s.dims.NLAYERS);
    for (int first = iu; first <= id; first += columns) {
        block_first_ = first;
        block_last_ = std::min(first + columns - 1, id);
        HORIZONTAL_FLUXES(s);
        VERTICAL_FLUXES(s);
        EXPLICIT_UPDATE(s);
        if (temperature) VERTICAL_IMPLICIT_COEFFICIENTS(s);
        TRIDIAGONAL_SOLUTION(s);
    }
}

// A pass transports the temperature when its old level is the temperature
// of the start of the step; only such a pass leaves its field-independent
// results for the constituent passes.
bool Transport::temperature_pass(const ModelState& s) const {
    return TRANSPORT_FIELD_OLD.data() == s.cell.TEMPERATURE.data();
}

// The results a temperature pass left serve a constituent pass of the same
// branch, surface layer and timestep.
bool Transport::record_matches(const PassRecord& r, const ModelState& s) const {
    return r.valid && r.downstream == s.run.IDOWNSTREAM_SEGMENT && r.surface == s.run.KT &&
           r.waterbody == s.run.IWATERBODY && r.dlt == s.run.DLT && !s.wb.UPWIND_TRANSPORT(s.run.IWATERBODY) &&
           r.ultimate == static_cast<bool>(s.wb.ULTIMATE_TRANSPORT(s.run.IWATERBODY));
}

// Guards against calling a pass before start-up or with a view that is not
// pointed at a field of the grid's shape: a programming error of the caller,
// which would otherwise read or write outside the field.
void Transport::require_allocated(const char* entry) const {
    if (!allocated_)
        throw std::logic_error(std::string(entry) + ": TRANSPORT has not been called");
}

void Transport::require_bound(const View2<Real>& v, const char* view, const ModelState& s,
                              const char* entry) const {
    if (v.extent(1) != s.dims.NLAYERS || v.extent(2) != s.dims.NSEGMENTS ||
        (v.size() != 0 && v.data() == nullptr))
        throw std::logic_error(std::string(entry) + ": " + view +
                               " is not bound to a layer x segment field");
}

// ---------------------------------------------------------------------------
// Grid coefficients

namespace {

void store_horizontal(TransportWorkArrays& w, int k, int i, int j, const QuickestCoefficients& q) {
    w.HORIZONTAL_CENTRE_DISTANCE(k, i) = q.centre_distance;
    w.HORIZONTAL_INTERPOLATION_WEIGHT_1(k, i, j) = q.weight_1;
    w.HORIZONTAL_INTERPOLATION_WEIGHT_2(k, i, j) = q.weight_2;
    w.HORIZONTAL_LENGTH_SQUARED(k, i, j) = q.length_squared;
    w.HORIZONTAL_CURVATURE_DENOMINATOR_1(k, i, j) = q.denominator_1;
    w.HORIZONTAL_CURVATURE_DENOMINATOR_2(k, i, j) = q.denominator_2;
    w.HORIZONTAL_CURVATURE_DENOMINATOR_3(k, i, j) = q.denominator_3;
    w.HORIZONTAL_CURVATURE_NUMERATOR_1(k, i, j) = q.numerator_1;
    w.HORIZONTAL_CURVATURE_NUMERATOR_2(k, i, j) = q.numerator_2;
    w.HORIZONTAL_CURVATURE_NUMERATOR_3(k, i, j) = q.numerator_3;
    w.HORIZONTAL_GRADIENT_COEFFICIENT_1(k, i, j) =
        gradient_coefficient(q.numerator_1, q.denominator_1, q.centre_distance);
    w.HORIZONTAL_GRADIENT_COEFFICIENT_2(k, i, j) =
        gradient_coefficient(q.numerator_2, q.denominator_2, q.centre_distance);
    w.HORIZONTAL_GRADIENT_COEFFICIENT_3(k, i, j) =
        gradient_coefficient(q.numerator_3, q.denominator_3, q.centre_distance);
}

void store_vertical(TransportWorkArrays& w, int k, int j, int jw, const QuickestCoefficients& q) {
    w.VERTICAL_CENTRE_DISTANCE(k, jw) = q.centre_distance;
    w.VERTICAL_INTERPOLATION_WEIGHT_1(k, j, jw) = q.weight_1;
    w.VERTICAL_INTERPOLATION_WEIGHT_2(k, j, jw) = q.weight_2;
    w.VERTICAL_LENGTH_SQUARED(k, j, jw) = q.length_squared;
    w.VERTICAL_CURVATURE_DENOMINATOR_1(k, j, jw) = q.denominator_1;
    w.VERTICAL_CURVATURE_DENOMINATOR_2(k, j, jw) = q.denominator_2;
    w.VERTICAL_CURVATURE_DENOMINATOR_3(k, j, jw) = q.denominator_3;
    w.VERTICAL_CURVATURE_NUMERATOR_1(k, j, jw) = q.numerator_1;
    w.VERTICAL_CURVATURE_NUMERATOR_2(k, j, jw) = q.numerator_2;
    w.VERTICAL_CURVATURE_NUMERATOR_3(k, j, jw) = q.numerator_3;
}

}  // namespace

void Transport::INTERPOLATION_COEFFICIENTS(ModelState& s) {
    require_allocated("INTERPOLATION_COEFFICIENTS");
    TransportWorkArrays& w = w_;
    RunScalars& run = s.run;
    const Integer nl = s.dims.NLAYERS;
    const Integer ns = s.dims.NSEGMENTS;
    const auto& L = s.seg.SEGMENT_LENGTH;
    const auto& kb = s.seg.BOTTOM_LAYER;
    const auto& weir = s.cell.INTERNAL_WEIR_CELL;

    // 1. Horizontal, direction 1 (upstream cell I): stencil I-1, I, I+1 over the
    //    whole grid.  The far-upstream length is that of the upstream cell
    //    where the layer does not exist upstream or the upstream cell is an
    //    internal-weir cell.
    for (run.ISEGMENT = 2; run.ISEGMENT <= ns - 1; ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        for (int k = 2; k <= nl - 1; ++k) {
            const Real a1 = (k > kb(i - 1) || weir(k, i)) ? L(i) : L(i - 1);
            store_horizontal(w, k, i, 1, quickest_coefficients(a1, L(i), L(i + 1), 1));
        }
    }

    // 2. Horizontal, direction 2 (upstream cell I+1): stencil I, I+1, I+2.
    for (run.ISEGMENT = 2; run.ISEGMENT <= ns - 2; ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        for (int k = 2; k <= nl - 1; ++k) {
            const Real a3 = k > kb(i + 2) ? L(i + 1) : L(i + 2);
            store_horizontal(w, k, i, 2, quickest_coefficients(L(i), L(i + 1), a3, 2));
        }
    }

    // The same coefficients by segment, direction and variant (variant 1:
    // far-upstream length replaced), with the face's centre distance, and
    // per face which variant each direction takes.
    for (int i = 2; i <= ns - 1; ++i) {
        horizontal_centre_distance_(i) = 0.5 * (L(i) + L(i + 1));
        const auto face = [&](int j, int variant) -> FaceCoefficients& {
            return horizontal_faces_[static_cast<std::size_t>((i * 2 + j - 1) * 2 + variant)];
        };
        const auto keep = [](FaceCoefficients& f, const QuickestCoefficients& q) {
            f = {q.weight_1,      q.weight_2,      q.length_squared, q.denominator_1,
                 q.denominator_2, q.denominator_3, q.numerator_1,    q.numerator_2,
                 q.numerator_3,
                 gradient_coefficient(q.numerator_1, q.denominator_1, q.centre_distance),
                 gradient_coefficient(q.numerator_2, q.denominator_2, q.centre_distance),
                 gradient_coefficient(q.numerator_3, q.denominator_3, q.centre_distance)};
        };
        keep(face(1, 0), quickest_coefficients(L(i - 1), L(i), L(i + 1), 1));
        keep(face(1, 1), quickest_coefficients(L(i), L(i), L(i + 1), 1));
        if (i <= ns - 2) {
            keep(face(2, 0), quickest_coefficients(L(i), L(i + 1), L(i + 2), 2));
            keep(face(2, 1), quickest_coefficients(L(i), L(i + 1), L(i + 1), 2));
        }
        for (int k = 2; k <= nl - 1; ++k) {
            const bool replaced_1 = k > kb(i - 1) || weir(k, i);
            const bool replaced_2 = i <= ns - 2 && k > kb(i + 2);
            horizontal_replaced_(k, i) = static_cast<std::uint8_t>((replaced_1 ? 1 : 0) | (replaced_2 ? 2 : 0));
        }
    }
    for (auto& r : horizontal_record_) r.valid = false;
    for (auto& r : vertical_record_) r.valid = false;

    // 3. Horizontal limiter coefficients of the waterbodies that use it, over
    //    each branch's fixed segment range.
    for (run.IWATERBODY = 1; run.IWATERBODY <= s.dims.NWATERBODIES; ++run.IWATERBODY) {
        const int jw = run.IWATERBODY;
        if (!s.wb.ULTIMATE_TRANSPORT(jw)) continue;
        for (run.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(jw);
             run.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++run.IBRANCH) {
            const int jb = run.IBRANCH;
            for (run.ISEGMENT = s.branch.BRANCH_UPSTREAM_SEGMENT(jb);
                 run.ISEGMENT <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++run.ISEGMENT) {
                const int i = run.ISEGMENT;
                const LimiterCoefficients c = limiter_coefficients(
                    L(i), s.seg.SEGMENT_CENTRE_DISTANCE(i - 1), s.seg.SEGMENT_CENTRE_DISTANCE(i));
                w.ULTIMATE_HORIZONTAL_RATIO(i) = c.ratio;
                ultimate_horizontal_inverse_ratio_(i) = 1.0 / c.ratio;
                w.ULTIMATE_HORIZONTAL_COEFFICIENT_1(i) = c.coefficient_1;
                w.ULTIMATE_HORIZONTAL_COEFFICIENT_2(i) = c.coefficient_2;
                w.ULTIMATE_HORIZONTAL_COEFFICIENT_3(i) = c.coefficient_3;
            }
        }
    }

    // 4. Vertical coefficients of every waterbody from its nominal layer
    //    thicknesses (the passes rewrite the rows next to the surface).
    for (run.IWATERBODY = 1; run.IWATERBODY <= s.dims.NWATERBODIES; ++run.IWATERBODY) {
        const int jw = run.IWATERBODY;
        const auto h = [&](int k) { return s.wb.LAYER_THICKNESS(k, jw); };
        NOMINAL_VERTICAL_ROWS(s, jw);
        if (s.wb.ULTIMATE_TRANSPORT(jw)) {
            for (int k = 2; k <= nl - 1; ++k) {
                const LimiterCoefficients c =
                    limiter_coefficients(h(k), s.wb.LAYER_CENTRE_DISTANCE(k - 1, jw),
                                         s.wb.LAYER_CENTRE_DISTANCE(k, jw));
                w.ULTIMATE_VERTICAL_RATIO(k, jw) = c.ratio;
                w.ULTIMATE_VERTICAL_COEFFICIENT_1(k, jw) = c.coefficient_1;
                w.ULTIMATE_VERTICAL_COEFFICIENT_2(k, jw) = c.coefficient_2;
                w.ULTIMATE_VERTICAL_COEFFICIENT_3(k, jw) = c.coefficient_3;
            }
        }
    }
}

// The QUICKEST rows of every interface of waterbody jw from its nominal layer
// thicknesses.  A pass rewrites the rows next to the surface from the surface
// cells it meets and leaves them in the arrays; where the surface layer has
// moved, those rows lie below the new surface and would be read as if they
// were nominal.
void Transport::NOMINAL_VERTICAL_ROWS(ModelState& s, int jw) {
    if (!allocated_) return;  // no rows kept yet
    TransportWorkArrays& w = w_;
    const Integer nl = s.dims.NLAYERS;
    const auto h = [&](int k) { return s.wb.LAYER_THICKNESS(k, jw); };
    for (int k = 2; k <= nl - 1; ++k)
        store_vertical(w, k, 1, jw, quickest_coefficients(h(k - 1), h(k), h(k + 1), 1));
    for (int k = 2; k <= nl - 2; ++k)
        store_vertical(w, k, 2, jw, quickest_coefficients(h(k), h(k + 1), h(k + 2), 2));
}

}  // namespace hs

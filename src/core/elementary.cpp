// The careful paths of the elementary functions and their batches, compiled
// once for each instruction set the processor may offer.
#include "core/elementary.hpp"

#include <algorithm>
#include <limits>

namespace hs::elementary {

namespace detail {

namespace {
// Builds the exponent bits directly, so m must lie in -1022..1023; m = 0 gives 1023 << 52, which
// is 1.0.
Real power_of_two(int m) { return std::bit_cast<Real>(static_cast<std::uint64_t>(m + 1023) << 52); }
}  // namespace

Real exp_outside(Real hi, Real lo) {
    // Only a NaN differs from itself. It must leave here, because it would fail both range tests
    // below and reach the conversion to int.
    if (hi != hi) return hi + hi;
    // The largest finite double is about e^709.78, so anything above 709.8 overflows.
    if (hi > 709.8) return std::numeric_limits<Real>::infinity();
    // Half the smallest subnormal is about e^-745.13, so anything below -745.2 rounds to zero.
    if (hi < -745.2) return 0.0;
    const Reduced e = exp_reduced(hi, lo);
    const int n = static_cast<int>(e.n);
    // Two exact powers of two: the first product is exact, the second
    // rounds once (into the subnormals) or overflows.
    if (n > 0) return e.value * power_of_two(n - 1) * 2.0;
    // At n = -1075 a single factor would need a negative exponent field; n + 1000 = -75 stays in
    // range.
    return e.value * power_of_two(n + 1000) * 0x1p-1000;
}

Real log_outside(Real x) { return std::log(x); }

}  // namespace detail

namespace {

using namespace detail;

// Whether every argument of a batch takes the fast path; the fast batch
// then runs without a branch, in vector registers.
[[gnu::always_inline]] inline bool all_within(const Real* x, Integer n, Real limit) {
    // Counting, rather than leaving at the first hit, keeps the loop free of early exits. A NaN
    // fails the comparison and so counts as outside.
    Integer outside = 0;
    for (Integer j = 0; j < n; ++j) outside += std::fabs(x[j]) <= limit ? 0 : 1;
    return outside == 0;
}

[[gnu::always_inline]] inline bool all_normal_positive(const Real* x, Integer n) {
    Integer outside = 0;
    // The bounds are the smallest normal and the largest finite double, so zero, negatives,
    // subnormals, infinity and NaN all count as outside.
    for (Integer j = 0; j < n; ++j) outside += x[j] >= 0x1p-1022 && x[j] <= 1.7976931348623157e308 ? 0 : 1;
    return outside == 0;
}

// A single argument beyond the limit sends the whole batch through the one-by-one path.
[[gnu::always_inline]] inline void exp_body(const Real* x, Real* y, Integer n) {
    if (all_within(x, n, EXP_FAST_LIMIT)) {
        for (Integer j = 0; j < n; ++j) y[j] = exp_fast(x[j], 0.0);
    } else {
        for (Integer j = 0; j < n; ++j) y[j] = exp(x[j]);
    }
}

[[gnu::always_inline]] inline void exp10_body(const Real* x, Real* y, Integer n) {
    if (all_within(x, n, EXP10_FAST_LIMIT)) {
        for (Integer j = 0; j < n; ++j) {
            // 10^x is e^(x ln 10). The low part of the product goes along because an absolute
            // error in the exponent becomes a relative error of the result.
            const Split a = times_ln10(x[j]);
            y[j] = exp_fast(a.hi, a.lo);
        }
    } else {
        for (Integer j = 0; j < n; ++j) y[j] = exp10(x[j]);
    }
}

[[gnu::always_inline]] inline void log_body(const Real* x, Real* y, Integer n) {
    if (all_normal_positive(x, n)) {
        for (Integer j = 0; j < n; ++j) y[j] = log_fast(x[j]).hi;
    } else {
        for (Integer j = 0; j < n; ++j) y[j] = log(x[j]);
    }
}

[[gnu::always_inline]] inline void log10_body(const Real* x, Real* y, Integer n) {
    if (all_normal_positive(x, n)) {
        for (Integer j = 0; j < n; ++j) {
            const Split l = log_fast(x[j]);
            // Multiplies ln x by 1/ln 10, both held in two parts: p.lo is what rounding took from
            // the leading product, and the cross terms join it before the one final addition to
            // p.hi. The product of the two low parts is left out as negligible.
            const Split p = exact_product(l.hi, INV_LN10_HI);
            y[j] = p.hi + (p.lo + (l.lo * INV_LN10_HI + l.hi * INV_LN10_LO));
        }
    } else {
        for (Integer j = 0; j < n; ++j) y[j] = log10(x[j]);
    }
}

// The bodies are forced inline so that each is compiled anew under the TARGET of the function
// around it; baseline passes an empty TARGET.
#define HS_ELEMENTARY_BATCHES(SET, TARGET)                                                           \
    TARGET void exp_##SET(const Real* x, Real* y, Integer n) { exp_body(x, y, n); }                 \
    TARGET void exp10_##SET(const Real* x, Real* y, Integer n) { exp10_body(x, y, n); }             \
    TARGET void log_##SET(const Real* x, Real* y, Integer n) { log_body(x, y, n); }                 \
    TARGET void log10_##SET(const Real* x, Real* y, Integer n) { log10_body(x, y, n); }             \
    const BatchFunctions functions_##SET{exp_##SET, exp10_##SET, log_##SET, log10_##SET};

HS_ELEMENTARY_BATCHES(baseline, )
HS_ELEMENTARY_BATCHES(avx2, [[gnu::target("avx2")]])
HS_ELEMENTARY_BATCHES(avx512f, [[gnu::target("avx512f")]])

#undef HS_ELEMENTARY_BATCHES

const BatchFunctions& best_functions() {
    // Chosen once, at the first call, and kept for the rest of the run. The widest set is asked
    // for first, since a processor with avx512f also has avx2 and would otherwise stop there.
    static const BatchFunctions& best = instruction_set_available(InstructionSet::avx512f) ? functions_avx512f
                                        : instruction_set_available(InstructionSet::avx2)  ? functions_avx2
                                                                                            : functions_baseline;
    return best;
}

}  // namespace

bool instruction_set_available(InstructionSet set) {
    switch (set) {
    case InstructionSet::baseline: return true;
    case InstructionSet::avx2: return __builtin_cpu_supports("avx2");
    case InstructionSet::avx512f: return __builtin_cpu_supports("avx512f");
    }
    // Reached only by a value that is none of the enumerators.
    return false;
}

// Does not ask the processor, so a caller must check instruction_set_available before running the
// functions returned.
const BatchFunctions& batch_functions(InstructionSet set) {
    switch (set) {
    case InstructionSet::avx2: return functions_avx2;
    case InstructionSet::avx512f: return functions_avx512f;
    default: return functions_baseline;
    }
}

// These four go through the table picked by best_functions; y needs room for n values, and n = 0
// writes nothing.
void exp_batch(const Real* x, Real* y, Integer n) { best_functions().exp(x, y, n); }
void exp10_batch(const Real* x, Real* y, Integer n) { best_functions().exp10(x, y, n); }
void log_batch(const Real* x, Real* y, Integer n) { best_functions().log(x, y, n); }
void log10_batch(const Real* x, Real* y, Integer n) { best_functions().log10(x, y, n); }

}  // namespace hs::elementary

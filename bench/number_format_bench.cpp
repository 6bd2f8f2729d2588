// The number formatter on values of the model's range (concentrations,
// temperatures, elevations from 1e-4 to 1e4, a few zeros), in the layouts the
// output files use most: F10.3, E13.6 and G10.3; and the same layouts worked
// out on the exact decimal expansion, for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/number_format.hpp"

namespace {

const std::vector<double>& values() {
    static const std::vector<double> v = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> mantissa(1.0, 10.0);
        std::uniform_int_distribution<int> exponent(-4, 3);
        std::vector<double> out(4096);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double x = mantissa(rng) * std::pow(10.0, exponent(rng));
            out[i] = i % 16 == 0 ? 0.0 : i % 3 == 0 ? -x : x;
        }
        return out;
    }();
    return v;
}

template <std::string (*Format)(double, int, int)>
void layout(benchmark::State& state, int w, int d) {
    const std::vector<double>& v = values();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format(v[i], w, d));
        i = (i + 1) % v.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FixedF10_3(benchmark::State& s) { layout<hs::format_fixed>(s, 10, 3); }
void BM_FixedF10_3Exact(benchmark::State& s) { layout<hs::detail::format_fixed_exact>(s, 10, 3); }
void BM_ExponentE13_6(benchmark::State& s) { layout<hs::format_exponent>(s, 13, 6); }
void BM_ExponentE13_6Exact(benchmark::State& s) { layout<hs::detail::format_exponent_exact>(s, 13, 6); }
void BM_GeneralG10_3(benchmark::State& s) { layout<hs::format_general>(s, 10, 3); }
void BM_GeneralG10_3Exact(benchmark::State& s) { layout<hs::detail::format_general_exact>(s, 10, 3); }

}  // namespace

BENCHMARK(BM_FixedF10_3);
BENCHMARK(BM_FixedF10_3Exact);
BENCHMARK(BM_ExponentE13_6);
BENCHMARK(BM_ExponentE13_6Exact);
BENCHMARK(BM_GeneralG10_3);
BENCHMARK(BM_GeneralG10_3Exact);

// The columns of a large grid run on several threads: the example
// reservoir's water quality on a grid long enough to run in parallel gives
// the same state, bit for bit, on 1, 2 and 4 threads, step after step.

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/parallel_columns.hpp"
#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"
#include "wide_reservoir.hpp"

namespace fs = std::filesystem;

namespace hs::testing {
namespace {

// Input is copied out of this directory and nothing is written back to it, so the source tree
// stays as it was.
const fs::path EXAMPLE = fs::path(HS_SOURCE_DIR) / "examples" / "reservoir";

// The thread count of the calling thread's next parallel regions, set back
// on leaving.
struct ThreadCount {
    // The initializer runs before the constructor's body, so it holds the count from before the
    // change; the destructor depends on that.
    int before = omp_get_max_threads();
    explicit ThreadCount(int n) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(before); }
};

struct Case {
    fs::path dir;
    explicit Case(int repeat) {
        // The process id keeps test processes running at once apart. Two cases with the same
        // repeat in one process would share a directory, and the second would delete the first's
        // files.
        dir = fs::temp_directory_path() / ("hs_threads_test_" + std::to_string(::getpid()) + "_" +
                                           std::to_string(repeat));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(EXAMPLE))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
        make_wide_reservoir(dir, repeat);
    }
    ~Case() {
        // With an error code remove_all reports failure instead of throwing; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Sums over the branches of each waterbody, both ends of each range included, to give the number
// that the test holds against PARALLEL_MINIMUM_CELLS.
long active_cells(const ModelState& s) {
    long n = 0;
    for (int jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        for (int jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb)
            n += active_cells_of_columns(s.seg.BOTTOM_LAYER, s.wb.KTWB(jw), s.branch.CUS(jb),
                                         s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb));
    return n;
}

// The case set up and stepped on `threads` threads.
std::unique_ptr<Model> stepped(const fs::path& dir, int threads, int steps) {
    // Lives until the return, so set-up and all steps run at this count and the caller's count
    // comes back afterwards.
    const ThreadCount count(threads);
    auto m = std::make_unique<Model>(dir);
    // Has to be set before HYDROSTRAT, so that the call only sets up and the steps are taken one
    // by one below.
    m->set_up_only = true;
    HYDROSTRAT(*m);
    // The runs share one directory, and the one-thread model is still alive during the others; the
    // thread count in the name keeps their messages apart.
    m->run_files.warning.open(dir / ("hs.wrn." + std::to_string(threads)), std::ios::app);
    m->run_files.error.open(dir / ("hs.err." + std::to_string(threads)), std::ios::app);
    for (int n = 0; n < steps; ++n) TIME_STEP(*m);
    return m;
}

template <class A>
void expect_same_bits(const A& a, const A& b, int threads) {
    // A size mismatch leaves this function before b could be read past its end, but the calling
    // test goes on.
    ASSERT_EQ(a.size(), b.size()) << a.name();
    std::size_t differ = 0, first = 0;
    // Bytes are compared because == would take 0.0 and -0.0 as equal and a NaN as unequal to
    // itself. With differences at 5 and 9, differ goes 0, 1, 2 and first stays 5.
    for (std::size_t n = 0; n < a.size(); ++n)
        if (std::memcmp(&a.data()[n], &b.data()[n], sizeof a.data()[n]) != 0 && differ++ == 0) first = n;
    EXPECT_EQ(differ, 0u) << a.name() << " on " << threads << " threads differs in " << differ
                          << " values, the first at element " << first;
}

TEST(Threads, ALargeGridGivesTheSameStateOnOneTwoAndFourThreads) {
    // Declared before the models, so it is destroyed after them and their files are closed before
    // the directory goes.
    const Case c(14);
    constexpr int STEPS = 24;
    const auto one = stepped(c.dir, 1, STEPS);
    const ModelState& a = one->state;
    // Large enough that its passes run on several threads.
    ASSERT_GT(active_cells(a), PARALLEL_MINIMUM_CELLS);
    ASSERT_TRUE(a.run.CONSTITUENT_COMPUTATION_ON);
    for (int threads : {2, 4}) {
        const auto many = stepped(c.dir, threads, STEPS);
        const ModelState& b = many->state;
        EXPECT_EQ(a.run.NIT, b.run.NIT);
        EXPECT_EQ(a.run.JDAY, b.run.JDAY);
        EXPECT_EQ(a.run.ISEGMENT, b.run.ISEGMENT);
        expect_same_bits(a.cell.T2, b.cell.T2, threads);
        expect_same_bits(a.cell.TEMPERATURE, b.cell.TEMPERATURE, threads);
        expect_same_bits(a.cell.U, b.cell.U, threads);
        expect_same_bits(a.cell.VERTICAL_VELOCITY, b.cell.VERTICAL_VELOCITY, threads);
        expect_same_bits(a.seg.Z, b.seg.Z, threads);
        expect_same_bits(a.seg.REAERATION_RATE, b.seg.REAERATION_RATE, threads);
        expect_same_bits(a.cell.SEDIMENT, b.cell.SEDIMENT, threads);
        expect_same_bits(a.conc.CONCENTRATION_NEW, b.conc.CONCENTRATION_NEW, threads);
        expect_same_bits(a.conc.CONSTITUENT_KINETIC_SOURCE_SINK, b.conc.CONSTITUENT_KINETIC_SOURCE_SINK, threads);
        expect_same_bits(a.conc.KINETIC_FLUX_RATE, b.conc.KINETIC_FLUX_RATE, threads);
        expect_same_bits(a.conc.KINETIC_FLUX_SUM, b.conc.KINETIC_FLUX_SUM, threads);
        expect_same_bits(a.conc.DERIVED_CONCENTRATION, b.conc.DERIVED_CONCENTRATION, threads);
        EXPECT_EQ(one->kinetics.AMMONIUM_PREFERENCE, many->kinetics.AMMONIUM_PREFERENCE);
        EXPECT_EQ(one->kinetics.NITRATE_PREFERENCE, many->kinetics.NITRATE_PREFERENCE);
    }
}

}  // namespace
}  // namespace hs::testing

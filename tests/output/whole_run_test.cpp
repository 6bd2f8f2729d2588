// Whole runs of the bundled reservoir for a few days: a run split by a
// restart equals the run in one piece, and switching outputs on or off
// changes no other output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include "driver/hydrostrat.hpp"
#include "output_fixture.hpp"

namespace hs {
namespace {

using namespace output_testing;

void copy_reservoir(const std::filesystem::path& to) {
    const std::filesystem::path from = std::filesystem::path(HS_SOURCE_DIR) / "examples" / "reservoir";
    for (const auto& e : std::filesystem::directory_iterator(from))
        if (e.path().extension() == ".npt") std::filesystem::copy_file(e.path(), to / e.path().filename());
}

// Sets field n of the data record of the control-file card whose label is
// `label` (the second line with that label; the first is the card's
// header), right-justified; n = 0 sets the file name in columns 9-80.
void set_field(const std::filesystem::path& dir, const std::string& label, int n, const std::string& value) {
    const auto path = dir / "hs_con.npt";
    std::vector<std::string> lines = lines_of(OutputCase::read(path));
    std::string key = label;
    key.resize(8, ' ');
    int seen = 0;
    for (auto& l : lines) {
        if (l.substr(0, 8) != key || ++seen != 2) continue;
        if (n == 0) {
            l = key + value;
        } else {
            if (l.size() < static_cast<std::size_t>(8 * n + 8)) l.resize(static_cast<std::size_t>(8 * n + 8), ' ');
            l.replace(static_cast<std::size_t>(8 * n), 8, std::string(8 - value.size(), ' ') + value);
        }
        std::ofstream out(path, std::ios::binary);
        for (const auto& x : lines) out << x << "\n";
        return;
    }
    FAIL() << "no card " << label;
}

std::unique_ptr<Model> run(const std::filesystem::path& dir) {
    auto m = std::make_unique<Model>(dir);
    HYDROSTRAT(*m);
    return m;
}

// A file's lines without its run-stamp title line (line 11 when it has a title).
std::vector<std::string> rows(const std::filesystem::path& p, bool titled) {
    auto l = lines_of(OutputCase::read(p));
    if (titled && l.size() > 10) l.erase(l.begin() + 10);
    return l;
}

template <class A>
bool same_bits(const A& a, const A& b) {
    if (a.size() != b.size()) return false;
    double worst = 0.0;
    std::size_t at = 0;
    for (std::size_t n = 0; n < a.size(); ++n)
        if (std::abs(a.data()[n] - b.data()[n]) > worst) worst = std::abs(a.data()[n] - b.data()[n]), at = n;
    if (worst > 0.0) ADD_FAILURE() << a.name() << " differs by " << worst << " at element " << at;
    return worst == 0.0;
}

// Start, restart and end days of a split run.
struct SplitCase {
    const char* name;
    const char *start, *restart, *end, *restart_file;
    Integer year_at_end;
    // Steps between kinetics steps (nullptr: the case's own, every step), and
    // whether the step after the restart is one.
    const char* kinetics_interval = nullptr;
    bool kinetics_after_restart = true;
};

class WholeRunSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(WholeRunSplit, EqualsTheRunInOnePiece) {
    const SplitCase& p = GetParam();
    TempDir whole, split;
    for (const auto* d : {&whole, &split}) {
        copy_reservoir(d->path);
        set_field(d->path, "TIME", 1, p.start);
        set_field(d->path, "RESTART", 1, "ON");
        set_field(d->path, "RSO DATE", 1, p.restart);
        if (p.kinetics_interval) set_field(d->path, "CST COMP", 3, p.kinetics_interval);
    }
    set_field(whole.path, "TIME", 2, p.end);
    const auto one = run(whole.path);

    set_field(split.path, "TIME", 2, p.restart);
    EXPECT_EQ(static_cast<bool>(run(split.path)->state.run.KINETICS_THIS_STEP), p.kinetics_after_restart);
    ASSERT_TRUE(std::filesystem::exists(split.path / p.restart_file));
    set_field(split.path, "TIME", 2, p.end);
    set_field(split.path, "RESTART", 1, "OFF");
    set_field(split.path, "RESTART", 3, "ON");
    set_field(split.path, "RSI FILE", 0, p.restart_file);
    const auto two = run(split.path);

    // Every row, those of the restart day included, once and as in one piece.
    for (const char* f : {"tsr_1.opt", "tsr_2.opt"})
        EXPECT_EQ(rows(whole.path / f, true), rows(split.path / f, true)) << f;
    for (const char* f : {"tbl.opt", "qwo_25.opt", "two_25.opt", "cwo_25.opt", "dwo_25.opt"})
        EXPECT_EQ(rows(whole.path / f, false), rows(split.path / f, false)) << f;

    const ModelState& a = one->state;
    const ModelState& b = two->state;
    EXPECT_EQ(a.run.NIT, b.run.NIT);
    EXPECT_EQ(a.run.JDAY, b.run.JDAY);
    EXPECT_EQ(a.run.CALENDAR_YEAR, p.year_at_end);
    EXPECT_EQ(b.run.CALENDAR_YEAR, p.year_at_end);
    EXPECT_EQ(a.run.DAY_OF_YEAR, b.run.DAY_OF_YEAR);
    EXPECT_TRUE(same_bits(a.cell.T2, b.cell.T2));
    EXPECT_TRUE(same_bits(a.cell.U, b.cell.U));
    EXPECT_TRUE(same_bits(a.seg.ELWS, b.seg.ELWS));
    EXPECT_TRUE(same_bits(a.conc.CONCENTRATION, b.conc.CONCENTRATION));
    EXPECT_TRUE(same_bits(a.cell.SEDIMENT, b.cell.SEDIMENT));
    EXPECT_TRUE(same_bits(a.conc.EPIPHYTON_AREAL_DENSITY, b.conc.EPIPHYTON_AREAL_DENSITY));
}

// The reservoir's restart steps are cut to the next input record (its
// timestep then holds a fraction of a second).
INSTANTIATE_TEST_SUITE_P(Cases, WholeRunSplit,
                         ::testing::Values(SplitCase{"early_days", "1.000", "2.000", "3.000", "rso2.opt", 2021},
                                           SplitCase{"over_the_year_end", "365.000", "365.500", "366.500",
                                                     "rso365.opt", 2022},
                                           SplitCase{"between_kinetics_steps", "1.000", "2.000", "3.000", "rso2.opt",
                                                     2021, "5", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WholeRun, SwitchingOutputsOffChangesNoOtherOutput) {
    TempDir all, only;
    copy_reservoir(all.path);
    copy_reservoir(only.path);
    for (const auto* d : {&all, &only}) set_field(d->path, "TIME", 2, "2.500");
    // The bundled case asks for every kind; only the time series stay in the other run.
    set_field(all.path, "RSO DATE", 1, "1.500");
    for (const char* k : {"SNAPSHOT", "PROFILE", "TABLE", "VECTOR", "CONTOUR", "FLUX", "WITH OUT", "RESTART"})
        set_field(only.path, k, 1, "OFF");
    run(all.path);
    run(only.path);
    for (const char* f : {"tsr_1.opt", "tsr_2.opt"})
        EXPECT_EQ(rows(all.path / f, true), rows(only.path / f, true)) << f;
    EXPECT_TRUE(std::filesystem::exists(all.path / "vpl.opt"));
    EXPECT_TRUE(std::filesystem::exists(all.path / "cpl.opt"));
    EXPECT_TRUE(std::filesystem::exists(all.path / "rso1.opt"));
    EXPECT_FALSE(std::filesystem::exists(only.path / "snp.opt"));
    EXPECT_FALSE(std::filesystem::exists(only.path / "vpl.opt"));
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

TEST(WholeRun, AnOutputFolderThatIsMissingEndsTheRunWithStatusOne) {
    TempDir d;
    copy_reservoir(d.path);
    set_field(d.path, "SNP FILE", 0, "missing_folder/snp.opt");
    std::string dir = d.path.string();
    char prog[] = "hydrostrat";
    char* argv[] = {prog, dir.data(), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_main(2, argv), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("missing_folder/snp.opt"), std::string::npos) << err;
    EXPECT_NE(OutputCase::read(d.path / "hs.err").find("missing_folder/snp.opt"), std::string::npos);
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

TEST(WholeRun, TheBundledReservoirWritesEveryFileOnItsSchedule) {
    TempDir d;
    copy_reservoir(d.path);
    set_field(d.path, "TIME", 2, "3.000");
    run(d.path);
    for (const char* f : {"snp.opt", "prf.opt", "tbl.opt", "vpl.opt", "cpl.opt", "kfl.opt", "tsr_1.opt", "tsr_2.opt",
                          "qwo_25.opt", "two_25.opt", "cwo_25.opt", "dwo_25.opt"})
        EXPECT_TRUE(std::filesystem::exists(d.path / f)) << f;
    // Time series every three hours from day 1 to day 3, one row per output.
    const auto series = lines_of(OutputCase::read(d.path / "tsr_1.opt"));
    ASSERT_GT(series.size(), 12u);
    const std::size_t rows = series.size() - 12;
    EXPECT_GE(rows, 16u);
    EXPECT_LE(rows, 17u);
    Real last = 0.0;
    for (std::size_t n = 12; n < series.size(); ++n) {
        const Real day = std::stod(series[n].substr(0, 10));
        EXPECT_GT(day, last);
        last = day;
    }
    // Daily withdrawal outputs: at the first step and once each day 2 and 3 are reached.
    const auto flow = lines_of(OutputCase::read(d.path / "qwo_25.opt"));
    EXPECT_EQ(flow.size(), 3u + 3u);
    // The monthly snapshot: one at the first step, with its statistics at the end.
    const std::string snp = OutputCase::read(d.path / "snp.opt");
    const auto snp_lines = lines_of(snp);
    EXPECT_EQ(std::count(snp_lines.begin(), snp_lines.end(), "HYDROSTRAT"), 1);
    EXPECT_NE(snp.find("Normal termination at "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(d.path / "hs.err"));
}

}  // namespace
}  // namespace hs

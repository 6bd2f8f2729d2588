// The example lake, the template the README gives a new user: it runs its
// whole period as the user runs it, writes its outputs into its own
// directory, and closes its water and heat balances.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"
#include "../control/control_file_writer.hpp"

namespace hs {
namespace {

namespace fs = std::filesystem;

// A copy of the example in a scratch directory (a run writes into its case).
struct LakeCopy {
    testing::ScratchDirectory dir;
    explicit LakeCopy(const std::string& name) : dir(name) {
        for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "examples" / "lake_temperature"))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir.path / e.path().filename());
    }
    // Replaces field n of the first data record of the card whose records
    // start with `label`.
    void set_field(const std::string& label, int n, const std::string& text) {
        std::ifstream in(dir.path / "hs_con.npt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        in.close();
        bool done = false;
        for (std::size_t j = 0; j + 1 < lines.size() && !done; ++j)
            if (lines[j].rfind(label, 0) == 0 && lines[j + 1].rfind(label, 0) == 0) {
                lines[j + 1].replace(static_cast<std::size_t>(8 * n), 8, std::string(8 - text.size(), ' ') + text);
                done = true;
            }
        ASSERT_TRUE(done) << label;
        std::ofstream out(dir.path / "hs_con.npt", std::ios::trunc);
        for (const auto& l : lines) out << l << "\n";
    }
};

Real mismatch(Real spatial, Real temporal) { return std::fabs(spatial - temporal) / std::fabs(spatial); }

TEST(LakeExample, RunsItsWholePeriodAndWritesItsOutputsIntoItsDirectory) {
    LakeCopy lake("lake_example_cli");
    const std::string cmd = std::string(HS_EXECUTABLE) + " " + lake.dir.path.string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    const int rc = pclose(p);
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << out;
    EXPECT_NE(out.find("30.000 days simulated"), std::string::npos) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    for (const char* name : {"snp.opt", "tbl.opt", "tsr_1.opt", "tsr_2.opt", "qwo_11.opt", "two_11.opt",
                             "graph_01_Temperature.png"})
        EXPECT_TRUE(fs::exists(lake.dir.path / name)) << name;
    EXPECT_FALSE(fs::exists(lake.dir.path / "hs.err"));
    EXPECT_FALSE(fs::exists(lake.dir.path / "hs.wrn"));
}

TEST(LakeExample, ClosesItsWaterAndHeatBalancesAndWarmsFromTheTop) {
    LakeCopy lake("lake_example_balances");
    lake.set_field("TIME", 2, "112.000");
    Model model(lake.dir.path);
    HYDROSTRAT(model);
    ModelState& s = model.state;
    EXPECT_GE(s.run.JDAY, 112.0);
    EXPECT_LT(mismatch(s.branch.VOLSBR(1), s.branch.VOLTBR(1)), 1e-10);
    EXPECT_LT(mismatch(s.branch.ESBR(1), s.branch.ETBR(1)), 1e-10);
    // Spring sun on a lake mixed at 5 deg C: the surface at the outlet end is
    // warmer than the water near the bed, and the deep water stays cold.
    const Integer i = 11, kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER(i);
    EXPECT_GT(s.cell.T2(kt, i), s.cell.T2(kb, i) + 1.0);
    EXPECT_LT(s.cell.T2(kb, i), 6.0);
}

}  // namespace
}  // namespace hs

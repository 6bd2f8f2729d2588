// Whole runs of the bundled reservoir with its water quality: a few days in
// the test suite, and the year (run by hand with
// --gtest_also_run_disabled_tests --gtest_filter='*Year*') that must
// stratify in summer, lose hypolimnetic oxygen and grow and lose an algal
// bloom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/hydrostrat.hpp"

namespace hs {
namespace {

namespace fs = std::filesystem;

// A copy of the bundled reservoir in a scratch directory of its own, with
// the run cut to end on `end_day`.
struct ReservoirCopy {
    fs::path dir;
    ReservoirCopy(const std::string& name, double end_day) {
        dir = fs::temp_directory_path() / ("hs_kinetics_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path src = fs::path(HS_SOURCE_DIR) / "examples" / "reservoir";
        for (const auto& e : fs::directory_iterator(src))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
        std::ifstream in(dir / "hs_con.npt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        in.close();
        for (std::string& l : lines)
            if (l.rfind("TIME    ", 0) == 0 && l.find("START") == std::string::npos) {
                char field[16];
                std::snprintf(field, sizeof field, "%8.3f", end_day);
                l.replace(16, 8, field);
            }
        std::ofstream out(dir / "hs_con.npt");
        for (const std::string& l : lines) out << l << "\n";
    }
    ~ReservoirCopy() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

std::unique_ptr<Model> run_to(const std::string& name, double end_day) {
    ReservoirCopy copy(name, end_day);
    auto model = std::make_unique<Model>(copy.dir);
    HYDROSTRAT(*model);
    return model;
}

// The smallest concentration of any computed constituent in the active
// cells, of the reported (non-negative) copy or of the transported field.
double smallest_concentration(const ModelState& s, bool transported = false, Integer* slot = nullptr) {
    double low = 1e300;
    const Integer kt = s.wb.KTWB(1);
    const auto& field = transported ? s.conc.CONCENTRATION_NEW : s.conc.CONCENTRATION;
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
        for (Integer i = s.branch.CUS(1); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(1); ++i)
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k)
                if (field(k, i, jc) < low) {
                    low = field(k, i, jc);
                    if (slot) *slot = jc;
                }
    }
    return low;
}

TEST(ReservoirWaterQuality, AFewWinterDaysRunWithEveryConstituent) {
    const auto model = run_to("days", 4.0);
    const ModelState& s = model->state;
    EXPECT_TRUE(s.run.RUN_FINISHED);
    EXPECT_EQ(s.param.NACTIVE_CONSTITUENTS, 13);
    EXPECT_TRUE(s.wb.CARBONATE_EQUILIBRIUM_ON(1));
    EXPECT_TRUE(s.wb.SEDIMENT_ON(1));
    EXPECT_GE(smallest_concentration(s), 0.0);
    EXPECT_GT(smallest_concentration(s, true), -1e-9);
    // Cold and well mixed: oxygen near saturation, a realistic pH.
    const Integer ds = s.branch.BRANCH_DOWNSTREAM_SEGMENT(1), kt = s.wb.KTWB(1);
    EXPECT_GT(s.conc.DERIVED_OXYGEN_SATURATION(kt, ds), 85.0);
    EXPECT_LT(s.conc.DERIVED_OXYGEN_SATURATION(kt, ds), 110.0);
    EXPECT_GT(s.conc.DERIVED_PH(kt, ds), 7.0);
    EXPECT_LT(s.conc.DERIVED_PH(kt, ds), 9.0);
    EXPECT_GT(s.conc.DERIVED_TOTAL_PHOSPHORUS(kt, ds), s.conc.PO4(kt, ds));
}

struct Snapshot {
    double day, t_surface, t_bottom, do_surface, do_bottom, algae_surface, po4_surface, ph_surface;
};

Snapshot snapshot_at_the_dam(const ModelState& s) {
    const Integer i = s.branch.BRANCH_DOWNSTREAM_SEGMENT(1), kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER(i);
    const auto& c = s.conc;
    double algae = 0.0;
    for (Integer j = 1; j <= s.dims.NALGAE; ++j) algae += c.ALGAE(kt, i, j);
    return {s.run.JDAY, s.cell.TEMPERATURE(kt, i), s.cell.TEMPERATURE(kb, i), c.DO(kt, i), c.DO(kb, i), algae,
            c.PO4(kt, i), c.DERIVED_PH(kt, i)};
}

TEST(ReservoirWaterQuality, DISABLED_YearStratifiesLosesHypolimneticOxygenAndBlooms) {
    std::vector<Snapshot> year;
    for (double day : {60.0, 120.0, 150.0, 180.0, 210.0, 240.0, 270.0, 300.0, 366.0}) {
        const auto model = run_to("year", day);
        EXPECT_TRUE(model->state.run.RUN_FINISHED) << day;
        EXPECT_GE(smallest_concentration(model->state), 0.0) << day;
        Integer slot = 0;
        const double transported = smallest_concentration(model->state, true, &slot);
        year.push_back(snapshot_at_the_dam(model->state));
        const Snapshot& p = year.back();
        std::printf("day %5.0f  T %5.1f / %5.1f  DO %5.2f / %5.2f  algae %6.3f  PO4 %6.4f  pH %4.2f"
                    "  lowest transported %.3g (slot %d)\n",
                    p.day, p.t_surface, p.t_bottom, p.do_surface, p.do_bottom, p.algae_surface, p.po4_surface,
                    p.ph_surface, transported, slot);
    }
    auto at = [&](double day) {
        for (const Snapshot& p : year)
            if (p.day >= day - 1e-6) return p;
        return year.back();
    };
    const Snapshot summer = at(210.0);
    EXPECT_GT(summer.t_surface - summer.t_bottom, 5.0) << "a stratified summer";
    EXPECT_LT(summer.do_bottom, summer.do_surface - 3.0) << "hypolimnetic oxygen loss";
    double peak = 0.0;
    for (const Snapshot& p : year) peak = std::max(peak, p.algae_surface);
    EXPECT_GT(peak, 3.0 * at(60.0).algae_surface) << "a bloom";
    EXPECT_LT(year.back().algae_surface, 0.5 * peak) << "that fades";
}

}  // namespace
}  // namespace hs

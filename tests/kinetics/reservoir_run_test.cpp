// Whole runs of the bundled reservoir with its water quality: a few days in
// the test suite, and the year (run by hand with
// --gtest_also_run_disabled_tests --gtest_filter='*Year*') that must
// stratify in summer, lose hypolimnetic oxygen, grow and lose a plausible
// algal bloom, freeze over in winter and keep a plausible oxygen and pH.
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
    EXPECT_EQ(s.param.NACTIVE_CONSTITUENTS, 14);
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

// What a limnologist looks at over the year, gathered after every step over
// every active cell of the reservoir.
struct YearRange {
    double coldest_open_water = 1e300, coldest_open_water_day = 0.0;  // deg C, in segments without ice
    // Below this an ice-free segment would hold 5 mm of ice, the thinnest
    // the heat budget keeps: 0.005 m x 305492412 J/m^3 over the heat
    // capacity of its surface layer.
    double supercooling_limit = 0.0;
    double coldest_open_water_at_step_start = 0.0;  // deg C, that cell at the start of its coldest step
    double thickest_ice = 0.0, ice_days_at_the_dam = 0.0, summer_ice = 0.0;
    double chlorophyll_peak = 0.0, chlorophyll_peak_day = 0.0;        // ug/L, surface cells
    double oxygen_saturation_peak = 0.0;                              // %, surface cells
    double ph_low = 1e300, ph_high = 0.0;                             // every cell
    double phosphorus_sum = 0.0, phosphorus_days = 0.0;               // surface cell at the dam
    // start_temperature: the temperatures at the start of the step, layer
    // fastest.
    void take(const ModelState& s, double dt_days, const std::vector<double>& start_temperature) {
        const Integer kt = s.wb.KTWB(1), dam = s.branch.BRANCH_DOWNSTREAM_SEGMENT(1);
        const auto& c = s.conc;
        const double day = s.run.JDAY;
        for (Integer i = s.branch.CUS(1); i <= dam; ++i) {
            thickest_ice = std::max(thickest_ice, s.seg.ICETH(i));
            if (day > 120.0 && day < 300.0) summer_ice = std::max(summer_ice, s.seg.ICETH(i));
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
                if (!s.seg.ICE_COVERED(i) && s.cell.TEMPERATURE(k, i) < coldest_open_water) {
                    coldest_open_water = s.cell.TEMPERATURE(k, i);
                    coldest_open_water_day = day;
                    supercooling_limit = -0.005 * 305492412.0 / (1000.0 * 4186.0 * s.seg.SURFACE_LAYER_THICKNESS(i));
                    coldest_open_water_at_step_start =
                        start_temperature[static_cast<std::size_t>((i - 1) * s.dims.NLAYERS + (k - 1))];
                }
                ph_low = std::min(ph_low, c.DERIVED_PH(k, i));
                ph_high = std::max(ph_high, c.DERIVED_PH(k, i));
            }
            if (c.DERIVED_CHLOROPHYLL_A(kt, i) > chlorophyll_peak) {
                chlorophyll_peak = c.DERIVED_CHLOROPHYLL_A(kt, i);
                chlorophyll_peak_day = day;
            }
            oxygen_saturation_peak = std::max(oxygen_saturation_peak, c.DERIVED_OXYGEN_SATURATION(kt, i));
        }
        if (s.seg.ICE_COVERED(dam)) ice_days_at_the_dam += dt_days;
        phosphorus_sum += 1000.0 * c.DERIVED_TOTAL_PHOSPHORUS(kt, dam) * dt_days;
        phosphorus_days += dt_days;
    }
};

TEST(ReservoirWaterQuality, YearStratifiesLosesHypolimneticOxygenAndBlooms) {
    ReservoirCopy copy("year", 366.0);
    Model model(copy.dir);
    model.set_up_only = true;
    HYDROSTRAT(model);
    model.run_files.warning.open(copy.dir / "hs.wrn", std::ios::app);
    model.run_files.error.open(copy.dir / "hs.err", std::ios::app);
    const ModelState& s = model.state;
    std::vector<Snapshot> year;
    YearRange range;
    std::vector<double> start_temperature(static_cast<std::size_t>(s.dims.NLAYERS * s.dims.NSEGMENTS));
    const std::vector<double> days = {60.0, 120.0, 150.0, 180.0, 210.0, 240.0, 270.0, 300.0, 366.0};
    std::size_t next = 0;
    while (!s.run.RUN_FINISHED) {
        const double before = s.run.JDAY;
        for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i)
            for (Integer k = 1; k <= s.dims.NLAYERS; ++k)
                start_temperature[static_cast<std::size_t>((i - 1) * s.dims.NLAYERS + (k - 1))] = s.cell.TEMPERATURE(k, i);
        TIME_STEP(model);
        range.take(s, s.run.JDAY - before, start_temperature);
        if (next < days.size() && (s.run.JDAY >= days[next] - 1e-9 || s.run.RUN_FINISHED)) {
            EXPECT_GE(smallest_concentration(s), 0.0) << s.run.JDAY;
            Integer slot = 0;
            const double transported = smallest_concentration(s, true, &slot);
            year.push_back(snapshot_at_the_dam(s));
            const Snapshot& p = year.back();
            std::printf("day %5.0f  T %5.1f / %5.1f  DO %5.2f / %5.2f  algae %6.3f  PO4 %6.4f  pH %4.2f"
                        "  lowest transported %.3g (slot %d)\n",
                        p.day, p.t_surface, p.t_bottom, p.do_surface, p.do_bottom, p.algae_surface, p.po4_surface,
                        p.ph_surface, transported, slot);
            ++next;
        }
    }
    ASSERT_EQ(year.size(), days.size());
    std::printf("ice at the end:");
    for (Integer i = s.branch.CUS(1); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(1); ++i)
        if (s.seg.ICE_COVERED(i)) std::printf(" %d (%.2f m)", i, s.seg.ICETH(i));
    std::printf("\n");
    std::printf("coldest open water %.3f deg C (day %.2f, 5 mm of ice below %.3f); ice up to %.3f m, %.1f days at the dam\n"
                "chlorophyll a peak %.1f ug/L (day %.1f); oxygen up to %.0f %% of saturation; pH %.2f to %.2f;"
                " mean total P at the dam %.1f ug/L\n",
                range.coldest_open_water, range.coldest_open_water_day, range.supercooling_limit, range.thickest_ice,
                range.ice_days_at_the_dam, range.chlorophyll_peak, range.chlorophyll_peak_day,
                range.oxygen_saturation_peak, range.ph_low, range.ph_high,
                range.phosphorus_sum / range.phosphorus_days);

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

    // Water colder than freezing lies under ice. Open water supercools only
    // until the ice it would make reaches 5 mm, a few tenths of a degree in
    // a surface layer of a metre or more, and then freezes over.
    // The ice forms in the heat budget of the step after the water crossed
    // that limit, so the water may be colder by one step's cooling (an hour
    // of a winter night's heat loss, more than a tenth of a degree in this
    // surface layer), but it was above the limit when that step began:
    // open water never starts a step below it.
    EXPECT_GE(range.coldest_open_water_at_step_start, range.supercooling_limit)
        << "day " << range.coldest_open_water_day << ", " << range.coldest_open_water << " deg C at its end";
    EXPECT_GT(range.coldest_open_water, -0.5) << "day " << range.coldest_open_water_day;
    // A winter cover of some decimetres at the dam for weeks, none in summer.
    EXPECT_GT(range.thickest_ice, 0.05);
    EXPECT_LT(range.thickest_ice, 0.6);
    EXPECT_GT(range.ice_days_at_the_dam, 14.0);
    EXPECT_EQ(range.summer_ice, 0.0);
    // A eutrophic reservoir (total P some 50 ug/L): a spring bloom of tens
    // of ug/L of chlorophyll a, its algae shading themselves; surface oxygen
    // supersaturated in the bloom, not beyond what lakes show; the pH of
    // hard water in contact with the air, raised by photosynthesis and
    // lowered by respiration.
    const double phosphorus = range.phosphorus_sum / range.phosphorus_days;
    EXPECT_GT(phosphorus, 35.0);
    EXPECT_LT(phosphorus, 80.0);
    EXPECT_GT(range.chlorophyll_peak, 10.0);
    EXPECT_LT(range.chlorophyll_peak, 60.0);
    EXPECT_GT(range.chlorophyll_peak_day, 90.0) << "in spring";
    EXPECT_LT(range.chlorophyll_peak_day, 200.0) << "in spring";
    EXPECT_GT(range.oxygen_saturation_peak, 105.0);
    EXPECT_LT(range.oxygen_saturation_peak, 150.0);
    EXPECT_GT(range.ph_low, 6.2) << "the respired carbon dioxide of the anoxic hypolimnion";
    EXPECT_LT(range.ph_high, 9.3);
    // Winter water stays near its equilibrium with the air.
    EXPECT_NEAR(at(60.0).ph_surface, 8.2, 0.25);
}

}  // namespace
}  // namespace hs

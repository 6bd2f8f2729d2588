// Whole runs split by a restart equal the run in one piece, bit for bit, in
// the state and in every file the restarted run continues: after a surface
// layer has been added or removed (the vertical transport rows next to the
// surface were written under another surface layer), under ice, with a
// pipe whose unsteady solution goes on from where it stood, and with
// epiphyton, whose rates of the last step the kinetics of the next read.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basin_case.hpp"
#include "case_cards.hpp"
#include "case_text.hpp"
#include "core/errors.hpp"
#include "driver/hydrostrat.hpp"

namespace fs = std::filesystem;

namespace hs::testing {
namespace {

// A boundary series of one value column, given at the listed days.
void write_series(const fs::path& p, const std::string& column, const std::vector<std::pair<double, double>>& v) {
    std::vector<std::string> lines{"test series", "piecewise linear", "    JDAY" + column};
    for (auto [day, x] : v) lines.push_back(f8(day, 4) + f8(x, 3));
    write_lines(p, lines);
}

// The run's files after a whole run in `dir`.
std::unique_ptr<Model> run_case(const fs::path& dir) {
    auto m = std::make_unique<Model>(dir);
    HYDROSTRAT(*m);
    return m;
}

template <class A>
void expect_same_bits(const A& a, const A& b) {
    ASSERT_EQ(a.size(), b.size()) << a.name();
    std::size_t differ = 0, first = 0;
    for (std::size_t n = 0; n < a.size(); ++n)
        if (std::memcmp(&a.data()[n], &b.data()[n], sizeof a.data()[n]) != 0 && differ++ == 0) first = n;
    EXPECT_EQ(differ, 0u) << a.name() << " differs in " << differ << " values, the first at element " << first;
}

void expect_same_state(const ModelState& a, const ModelState& b) {
    EXPECT_EQ(a.run.NIT, b.run.NIT);
    EXPECT_EQ(a.run.NV, b.run.NV);
    EXPECT_EQ(a.run.JDAY, b.run.JDAY);
    EXPECT_EQ(a.run.DLT, b.run.DLT);
    expect_same_bits(a.wb.KTWB, b.wb.KTWB);
    expect_same_bits(a.seg.Z, b.seg.Z);
    expect_same_bits(a.seg.ELWS, b.seg.ELWS);
    expect_same_bits(a.seg.ICETH, b.seg.ICETH);
    expect_same_bits(a.cell.U, b.cell.U);
    expect_same_bits(a.cell.VERTICAL_VELOCITY, b.cell.VERTICAL_VELOCITY);
    expect_same_bits(a.cell.T2, b.cell.T2);
    expect_same_bits(a.conc.CONCENTRATION, b.conc.CONCENTRATION);
    expect_same_bits(a.conc.KINETIC_FLUX_SUM, b.conc.KINETIC_FLUX_SUM);
    expect_same_bits(a.cell.SEDIMENT, b.cell.SEDIMENT);
    expect_same_bits(a.conc.EPIPHYTON_CONCENTRATION, b.conc.EPIPHYTON_CONCENTRATION);
    expect_same_bits(a.conc.EPIPHYTON_AREAL_DENSITY, b.conc.EPIPHYTON_AREAL_DENSITY);
    expect_same_bits(a.conc.EPIPHYTON_RATES, b.conc.EPIPHYTON_RATES);
    expect_same_bits(a.conc.CONSTITUENT_KINETIC_SOURCE_SINK, b.conc.CONSTITUENT_KINETIC_SOURCE_SINK);
    expect_same_bits(a.conc.KINETIC_FLUX_RATE, b.conc.KINETIC_FLUX_RATE);
    expect_same_bits(a.struc.PIPE_DISCHARGE, b.struc.PIPE_DISCHARGE);
}

// The rows a file holds, without its run-stamp title line (line 11).
std::vector<std::string> rows(const fs::path& p) {
    auto l = read_lines(p);
    if (l.size() > 10 && l[10].find("Model r") != std::string::npos) l.erase(l.begin() + 10);
    return l;
}

// The files that a restarted run continues: the time series and the column
// table are cut back to the restart day and go on; the withdrawal outputs
// start again at the restart day.
void expect_same_continued_files(const fs::path& whole, const fs::path& split) {
    for (const auto& e : fs::directory_iterator(whole)) {
        const std::string f = e.path().filename().string();
        const bool series = f.rfind("tsr_", 0) == 0 || f == "tbl.opt";
        const bool withdrawal = f.size() > 4 && f[1] == 'w' && f[2] == 'o' && f[3] == '_';
        if (series) {
            EXPECT_EQ(rows(e.path()), rows(split / f)) << f;
        } else if (withdrawal) {
            // Every row of the continued file, its headings aside, is the
            // one-piece file's row of the same day.
            const auto a = read_lines(e.path()), b = read_lines(split / f);
            ASSERT_GE(a.size(), b.size()) << f;
            std::size_t headings = 0;
            while (headings < b.size() && b[headings] == a[headings]) ++headings;
            if (b.size() == headings) {
                EXPECT_EQ(a.size(), b.size()) << f;  // a file of headings only in both
                continue;
            }
            for (std::size_t n = headings; n < b.size(); ++n)
                EXPECT_EQ(b[n], a[a.size() - b.size() + n]) << f << " row " << n;
        }
    }
}

// The lines of a text without its run-stamp lines ("Model run at ...",
// "Model restarted at ...").
std::vector<std::string> unstamped_lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("Model r", 0) != 0) v.push_back(l);
    return v;
}

// The continued part of a file the restarted run appends to (profiles,
// vector plots, contours, kinetic fluxes) equals the one-piece file's tail.
void expect_same_appended_tail(const fs::path& whole, const fs::path& first_part, const fs::path& split,
                               const std::string& f) {
    const std::string one = text_of(first_part / f), b = text_of(split / f);
    ASSERT_GE(b.size(), one.size()) << f;
    ASSERT_EQ(b.substr(0, one.size()), one) << f << ": the first part's lines are kept";
    const auto appended = unstamped_lines(b.substr(one.size()));
    const auto a = unstamped_lines(text_of(whole / f));
    ASSERT_FALSE(appended.empty()) << f;
    ASSERT_GE(a.size(), appended.size()) << f;
    const std::size_t offset = a.size() - appended.size();
    std::size_t differ = 0, first = 0;
    for (std::size_t n = 0; n < appended.size(); ++n)
        if (appended[n] != a[offset + n] && differ++ == 0) first = n;
    EXPECT_EQ(differ, 0u) << f << ": " << differ << " continued lines differ, the first:\n"
                          << appended[first] << "\nagainst\n"
                          << a[offset + first];
}

// A stratified summer basin whose level rises by more than a layer on day 1
// (a surface layer is added) and falls again on day 2 (it is removed), with
// constituents and their kinetics on.
void write_rising_and_falling_basin(const fs::path& dir) {
    BasinCase c;
    c.end_day = 3.5;
    c.inflow = 1.0;
    c.outflow = 1.0;
    c.heat_exchange = true;
    c.temperature = 12.0;
    write_basin_case(c, dir);
    write_series(dir / "qin_br1.npt", "     QIN", {{1.0, 220.0}, {1.7, 220.0}, {1.8, 5.0}, {6.0, 5.0}});
    write_series(dir / "qot_br1.npt", "    QSTR", {{1.0, 5.0}, {1.7, 5.0}, {1.8, 220.0}, {6.0, 220.0}});
    write_series(dir / "tin_br1.npt", "     TIN", {{1.0, 14.0}, {6.0, 14.0}});
    // Warm, sunny and calm: the surface warms over the cold water below.
    std::vector<std::string> met{"test weather", "summer", "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD"};
    for (int n = 0; n <= 24 * 5; ++n) {
        const double day = 1.0 + n / 24.0;
        met.push_back(f8(day, 4) + f8(28.0, 2) + f8(16.0, 2) + f8(1.5, 2) + f8(0.0, 4) + f8(1.0, 1));
    }
    write_lines(dir / "met.npt", met);
    set_card(dir, "TSR FREQ", 1, "0.02");
    set_card(dir, "WDO FREQ", 1, "0.25");
    for (const char* f : {"PROFFREQ", "TABLFREQ", "VECTFREQ", "CONTFREQ", "FLUXFREQ"}) set_card(dir, f, 1, "0.2");
}

// The same basin with one epiphyton group growing on the wetted surfaces.
void write_basin_with_epiphyton(const fs::path& dir) {
    write_rising_and_falling_basin(dir);
    set_card(dir, "CONSTIT", 4, "1");
    set_card(dir, "EPIPHYTN", 1, "ON");
    set_card(dir, "EPI INIT", 1, "5.000");
    auto fields = [&](const char* label, const std::vector<const char*>& v) {
        for (std::size_t n = 0; n < v.size(); ++n) set_card(dir, label, static_cast<int>(n) + 1, v[n]);
    };
    fields("EPI RATE", {"2.000", "0.040", "0.040", "0.100", "0.010", "0.003", "0.014", "0.000"});
    fields("EPI HALF", {"75.000", "25.000", "1", "0.001"});
    fields("EPI TEMP", {"5.000", "15.000", "20.000", "30.000", "0.100", "0.990", "0.990", "0.100"});
    fields("EPI STOI", {"0.005", "0.080", "0.450", "0.000", "65.000", "0.800"});
}

// A basin under a cold spell with ice on: air at -40 deg C, dew point at -45,
// and a steady flow through.
void write_frozen_basin(const fs::path& dir) {
    BasinCase c;
    c.end_day = 4.0;
    c.inflow = 20.0;
    c.outflow = 20.0;
    c.heat_exchange = true;
    c.temperature = 1.0;
    c.wind = 3.0;
    write_basin_case(c, dir);
    std::vector<std::string> met{"test weather", "cold spell", "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD"};
    for (int n = 0; n <= 24 * 5; ++n) {
        const double day = 1.0 + n / 24.0;
        met.push_back(f8(day, 4) + f8(-40.0, 2) + f8(-45.0, 2) + f8(3.0 + (n % 5), 2) + f8(0.0, 4) + f8(2.0, 1));
    }
    write_lines(dir / "met.npt", met);
    set_card(dir, "ICE", 1, "ON");
    set_card(dir, "TSR FREQ", 1, "0.02");
    set_card(dir, "WDO FREQ", 1, "0.25");
}

// The bundled river and reservoir, whose pipe joins the two waterbodies.
void write_river_with_a_pipe(const fs::path& dir) {
    const fs::path example = fs::path(HS_SOURCE_DIR) / "examples" / "river_reservoir";
    for (const auto& e : fs::directory_iterator(example))
        if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
}

bool layer_added(const ModelState&, const std::string& snapshot) {
    return snapshot.find("Add layer") != std::string::npos;
}
bool layer_added_and_removed(const ModelState& s, const std::string& snapshot) {
    return layer_added(s, snapshot) && snapshot.find("Subtract layer") != std::string::npos;
}
bool ice_covered(const ModelState& s, const std::string&) {
    for (const Logical v : s.seg.ICE_COVERED)
        if (v) return true;
    return false;
}
bool epiphyton_growing(const ModelState& s, const std::string&) {
    for (const Real v : s.conc.EPIPHYTON_GROWTH_RATE)
        if (v > 0.0) return true;
    return false;
}
bool pipe_flowing(const ModelState& s, const std::string&) {
    return s.struc.PIPE_DISCHARGE.size() > 0 && s.struc.PIPE_DISCHARGE(1) != 0.0;
}

struct SplitRun {
    const char* name;
    void (*write)(const fs::path&);
    const char* restart_day;  // the day of the restart file
    const char* restart_file;
    const char* end_day;
    // What the first part must have come to (from its state at the restart
    // and its snapshot file): what the restart must carry over.
    bool (*before_restart)(const ModelState&, const std::string& snapshot);
    const char* what;
};

void PrintTo(const SplitRun& p, std::ostream* os) { *os << p.name; }

class WholeRunRestart : public ::testing::TestWithParam<SplitRun> {};

TEST_P(WholeRunRestart, ContinuesTheRunInOnePieceBitForBit) {
    const SplitRun& p = GetParam();
    ScratchDirectory whole("restart_whole"), first("restart_first"), split("restart_split");
    for (const auto* d : {&whole, &first}) {
        p.write(d->path);
        set_card(d->path, "RESTART", 1, "ON");
        set_card(d->path, "RSO DATE", 1, p.restart_day);
    }
    set_card(whole.path, "TIME", 2, p.end_day);
    const auto one = run_case(whole.path);

    // The first part ends on the restart day and writes the restart file.
    set_card(first.path, "TIME", 2, p.restart_day);
    const auto part = run_case(first.path);
    ASSERT_TRUE(fs::exists(first.path / p.restart_file));
    ASSERT_TRUE(p.before_restart(part->state, text_of(first.path / "snp.opt"))) << p.what;

    for (const auto& e : fs::directory_iterator(first.path)) fs::copy_file(e.path(), split.path / e.path().filename());
    set_card(split.path, "TIME", 2, p.end_day);
    set_card(split.path, "RESTART", 1, "OFF");
    set_card(split.path, "RESTART", 3, "ON");
    set_card(split.path, "RSI FILE", 0, p.restart_file);
    const auto two = run_case(split.path);

    expect_same_state(one->state, two->state);
    expect_same_continued_files(whole.path, split.path);
    for (const char* f : {"prf.opt", "vpl.opt", "cpl.opt", "kfl.opt"})
        if (fs::exists(whole.path / f) && text_of(split.path / f).size() > text_of(first.path / f).size())
            expect_same_appended_tail(whole.path, first.path, split.path, f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeRunRestart,
    ::testing::Values(SplitRun{"after_a_layer_was_added", write_rising_and_falling_basin, "1.900", "rso1.opt",
                               "2.600", layer_added, "a surface layer added"},
                      SplitRun{"after_a_layer_was_removed", write_rising_and_falling_basin, "2.900", "rso2.opt",
                               "3.500", layer_added_and_removed, "a surface layer added and removed"},
                      SplitRun{"under_ice", write_frozen_basin, "2.500", "rso2.opt", "4.000", ice_covered,
                               "ice at the restart"},
                      SplitRun{"with_epiphyton", write_basin_with_epiphyton, "1.500", "rso1.opt", "2.600",
                               epiphyton_growing, "epiphyton growing"},
                      SplitRun{"with_epiphyton_after_a_layer_was_removed", write_basin_with_epiphyton, "2.900",
                               "rso2.opt", "3.500", epiphyton_growing, "epiphyton growing"},
                      SplitRun{"with_a_pipe", write_river_with_a_pipe, "122.000", "rso122.opt", "123.500",
                               pipe_flowing, "water flowing through the pipe"}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged restart file ends the run with status 2 before anything is
// written: the message names the file, the line and the field, and the
// files of the run that wrote it stay as they were.
TEST(RestartRefused, ADamagedRestartFileIsRefusedWithStatusTwoAndTouchesNoFile) {
    ScratchDirectory dir("restart_damaged");
    write_rising_and_falling_basin(dir.path);
    set_card(dir.path, "RESTART", 1, "ON");
    set_card(dir.path, "RSO DATE", 1, "1.500");
    set_card(dir.path, "TIME", 2, "1.500");
    run_case(dir.path);
    ASSERT_TRUE(fs::exists(dir.path / "rso1.opt"));
    set_card(dir.path, "TIME", 2, "2.000");
    set_card(dir.path, "RESTART", 1, "OFF");
    set_card(dir.path, "RESTART", 3, "ON");
    set_card(dir.path, "RSI FILE", 0, "rso1.opt");
    // The day of the file (line 3) moved past the end of the run.
    auto lines = read_lines(dir.path / "rso1.opt");
    lines[2] = "100.0" + lines[2].substr(lines[2].find(' '));
    write_lines(dir.path / "rso1.opt", lines);
    std::vector<std::pair<fs::path, std::string>> before;
    for (const auto& e : fs::directory_iterator(dir.path)) before.emplace_back(e.path(), text_of(e.path()));

    std::string path = dir.path.string();
    char program[] = "hydrostrat";
    char* argv[] = {program, path.data(), nullptr};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_main(2, argv), 2);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("rso1.opt:3:"), std::string::npos) << err;
    EXPECT_NE(err.find("JDAY"), std::string::npos) << err;
    EXPECT_NE(err.find("within the run"), std::string::npos) << err;
    for (const auto& [p, text] : before) EXPECT_EQ(text_of(p), text) << p.filename();
    EXPECT_FALSE(fs::exists(dir.path / "hs.err"));
}

// A boundary file must cover the run from the day it starts from: on a
// restart that is the day of the restart file, not the control file's start
// day.  A weather file that begins on the restart day serves the continued
// run; one that begins later is refused, naming the file, its first record
// and the restart day.
TEST(RestartRefused, ABoundaryFileNeedOnlyBeginOnTheRestartDay) {
    ScratchDirectory dir("restart_late_series");
    write_rising_and_falling_basin(dir.path);
    set_card(dir.path, "RESTART", 1, "ON");
    set_card(dir.path, "RSO DATE", 1, "1.500");
    set_card(dir.path, "TIME", 2, "1.500");
    run_case(dir.path);
    ASSERT_TRUE(fs::exists(dir.path / "rso1.opt"));
    set_card(dir.path, "TIME", 2, "2.000");
    set_card(dir.path, "RESTART", 1, "OFF");
    set_card(dir.path, "RESTART", 3, "ON");
    set_card(dir.path, "RSI FILE", 0, "rso1.opt");
    const auto met = read_lines(dir.path / "met.npt");
    // The hourly weather from hour `first` of day 1 on.
    auto weather_from_hour = [&](int first) {
        std::vector<std::string> l(met.begin(), met.begin() + 3);
        l.insert(l.end(), met.begin() + 3 + first, met.end());
        write_lines(dir.path / "met.npt", l);
    };
    auto set_up = [&] {
        Model m(dir.path);
        m.set_up_only = true;
        HYDROSTRAT(m);
    };
    weather_from_hour(12);  // day 1.5, the restart day
    EXPECT_NO_THROW(set_up());
    weather_from_hour(13);  // day 1.5417
    try {
        set_up();
        ADD_FAILURE() << "a weather file beginning after the restart day was read";
    } catch (const InputError& e) {
        EXPECT_EQ(fs::path(e.file()).filename(), "met.npt") << e.what();
        EXPECT_EQ(e.line(), 4) << e.what();
        EXPECT_NE(e.message().find("dated day 1.5417, after day 1.5"), std::string::npos) << e.what();
        EXPECT_NE(e.message().find("the day of the restart file"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace hs::testing

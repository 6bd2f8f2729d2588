// Whole runs of small cases through the time loop: the water, heat and
// constituent balances close, and the heat budget drives the water toward
// the equilibrium with the air.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "../setup/setup_fixture.hpp"
#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"

namespace hs {
namespace {

namespace fs = std::filesystem;

// The bundled reservoir, copied to a scratch directory and edited card by
// card before the run.
struct ReservoirRun {
    setup_testing::TempDir dir;
    std::vector<std::string> control;
    std::unique_ptr<Model> model;

    ReservoirRun() {
        const fs::path example = fs::path(HS_SOURCE_DIR) / "examples" / "reservoir";
        for (const auto& e : fs::directory_iterator(example)) fs::copy(e.path(), dir.path / e.path().filename());
        std::ifstream in(dir.path / "hs_con.npt");
        for (std::string l; std::getline(in, l);) control.push_back(l);
    }
    // Field n (columns 8n+1 .. 8n+8) of the first data record of the card
    // whose records start with `label`.
    void set_field(const std::string& label, int n, const std::string& text) {
        for (std::size_t j = 0; j + 1 < control.size(); ++j)
            if (control[j].rfind(label, 0) == 0 && control[j + 1].rfind(label, 0) == 0) {
                std::string& l = control[j + 1];
                if (l.size() < static_cast<std::size_t>(8 * n + 8)) l.resize(static_cast<std::size_t>(8 * n + 8), ' ');
                std::string f = text.size() >= 8 ? text.substr(0, 8) : std::string(8 - text.size(), ' ') + text;
                l.replace(static_cast<std::size_t>(8 * n), 8, f);
                return;
            }
        ADD_FAILURE() << "no card " << label;
    }
    // Field n of the record labelled `row` that follows the header record
    // starting with `header` (the rows of a per-constituent card).
    void set_row(const std::string& header, const std::string& row, int n, const std::string& text) {
        std::size_t j = 0;
        while (j < control.size() && control[j].rfind(header, 0) != 0) ++j;
        for (++j; j < control.size(); ++j)
            if (control[j].rfind(row, 0) == 0 && (control[j].size() == row.size() || control[j][row.size()] == ' ')) {
                std::string& l = control[j];
                if (l.size() < static_cast<std::size_t>(8 * n + 8)) l.resize(static_cast<std::size_t>(8 * n + 8), ' ');
                l.replace(static_cast<std::size_t>(8 * n), 8, std::string(8 - text.size(), ' ') + text);
                return;
            }
        ADD_FAILURE() << "no row " << row << " after " << header;
    }
    std::string row_field(const std::string& header, const std::string& row, int n) {
        std::size_t j = 0;
        while (j < control.size() && control[j].rfind(header, 0) != 0) ++j;
        for (++j; j < control.size(); ++j)
            if (control[j].rfind(row, 0) == 0) return control[j].substr(static_cast<std::size_t>(8 * n), 8);
        return "";
    }
    // A file name card's first record.
    void set_name(const std::string& label, const std::string& name) {
        for (std::size_t j = 0; j + 1 < control.size(); ++j)
            if (control[j].rfind(label, 0) == 0 && control[j + 1].rfind(label, 0) == 0) {
                control[j + 1] = control[j + 1].substr(0, 8) + name;
                return;
            }
        ADD_FAILURE() << "no card " << label;
    }
    // A boundary file with three header lines and one record per day.
    void write_series(const std::string& name, const std::function<std::string(int day)>& values) {
        std::ofstream f(dir.path / name, std::ios::trunc);
        f << name << "\nseries\n    JDAY\n";
        for (int day = 1; day <= 20; ++day) {
            char jday[16];
            std::snprintf(jday, sizeof jday, "%8.4f", static_cast<double>(day));
            f << jday << values(day) << "\n";
        }
    }
    void run() {
        std::ofstream out(dir.path / "hs_con.npt", std::ios::trunc);
        for (const auto& l : control) out << l << "\n";
        out.close();
        model = std::make_unique<Model>(dir.path);
        HYDROSTRAT(*model);
    }
    ModelState& s() { return model->state; }
};

// Volume-weighted mean temperature of the active cells of waterbody 1, and
// the volume and surface area they make.
struct Column {
    Real mean = 0.0, volume = 0.0, surface = 0.0;
};
Column basin(ModelState& s) {
    Column c;
    const Integer kt = s.wb.KTWB(1);
    Real heat = 0.0;
    for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(1); jb <= s.wbset.WATERBODY_LAST_BRANCH(1); ++jb)
        for (Integer i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i) {
            const Real l = s.seg.SEGMENT_LENGTH(i);
            heat += s.cell.T2(kt, i) * s.seg.SURFACE_CELL_AREA(i) * l;
            c.volume += s.seg.SURFACE_CELL_AREA(i) * l;
            c.surface += s.cell.CELL_WIDTH(s.seg.SURFACE_LAYER_OF_SEGMENT(i), i) * l;
            for (Integer k = kt + 1; k <= s.seg.BOTTOM_LAYER(i); ++k) {
                heat += s.cell.T2(k, i) * s.cell.CELL_AREA(k, i) * l;
                c.volume += s.cell.CELL_AREA(k, i) * l;
            }
        }
    c.mean = heat / c.volume;
    return c;
}

// Relative mismatch of a spatial and a temporal total.
Real mismatch(Real spatial, Real temporal) { return std::fabs(spatial - temporal) / std::fabs(spatial); }

TEST(WholeRun, ReservoirClosesItsWaterHeatAndMassBalancesWhileTheLevelFallsAndRises) {
    ReservoirRun r;
    r.set_field("TIME", 2, "13.000");
    // A heavy release for four days draws the level down through several
    // layers and dries the head segments; then the dam is shut and the river
    // fills the reservoir again.
    {
        std::ofstream q(r.dir.path / "qot_br1.npt", std::ios::trunc);
        q << "Outflow\nDrawdown and refill\n    JDAY    QSTR\n";
        for (int day = 1; day <= 20; ++day) {
            char line[64];
            std::snprintf(line, sizeof line, "%8.4f%8.2f\n", static_cast<double>(day), day <= 4 ? 400.0 : 0.0);
            q << line;
        }
    }
    r.run();
    ModelState& s = r.s();
    // The surface went down through layers 7 and 8 into layer 9, the head
    // segment dried and was dropped, and both came back with the refill.
    EXPECT_EQ(s.wb.KTWB(1), 8);
    EXPECT_EQ(s.branch.CUS(1), 2);
    EXPECT_LT(s.run.ACTIVE_CELLS_MIN, s.run.ACTIVE_CELLS_MAX - 40);
    EXPECT_LT(mismatch(s.branch.VOLSBR(1), s.branch.VOLTBR(1)), 1e-10);
    // Heat and mass: the grid's totals against the sums of what came and
    // went, the columns dropped and added included, to round-off: the
    // implicit vertical solution moves content only between the cells of a
    // column, however strongly the column mixes (about 1e-14 here).
    EXPECT_LT(mismatch(s.branch.ESBR(1), s.branch.ETBR(1)), 1e-12);
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
        EXPECT_LT(mismatch(s.branch.CMBRS(jc, 1), s.branch.CMBRT(jc, 1)), 1e-12) << "constituent " << jc;
    }
}

TEST(WholeRun, ReservoirUnderItsOwnForcingClosesItsBalancesToRoundOff) {
    ReservoirRun r;
    r.set_field("TIME", 2, "8.000");
    r.run();
    ModelState& s = r.s();
    // Winter: the columns mix to the bed, and their implicit vertical
    // systems are stiff (an exchange of some thousand times a cell's content
    // a step); the content still moves only between cells.
    EXPECT_LT(mismatch(s.branch.ESBR(1), s.branch.ETBR(1)), 1e-12);
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
        EXPECT_LT(mismatch(s.branch.CMBRS(jc, 1), s.branch.CMBRT(jc, 1)), 1e-12) << "constituent " << jc;
    }
}

std::string field8(const char* format, double v) {
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

TEST(WholeRun, TributaryWithdrawalRainAndEvaporationKeepTheBalancesClosed) {
    ReservoirRun r;
    r.set_field("TIME", 2, "13.000");
    r.set_field("STRUCTS", 1, "1");  // one tributary
    r.set_field("STRUCTS", 4, "1");  // one withdrawal
    r.set_field("WD INT", 1, "OFF");
    r.set_field("WD SEG", 1, "15");
    r.set_field("WD ELEV", 1, "125.000");
    r.set_field("WD TOP", 1, "2");
    r.set_field("WD BOT", 1, "31");
    r.set_field("TRIB PLC", 1, "DENSITY");
    r.set_field("TRIB INT", 1, "OFF");
    r.set_field("TRIB SEG", 1, "12");
    r.set_field("TRIB TOP", 1, "0.0");
    r.set_field("TRIB BOT", 1, "0.0");
    r.set_field("CALC", 6, "ON");  // precipitation
    int carried = 0;
    for (const char* name : {"TDS", "SS", "PO4", "NH4", "NO3", "DSI", "PBSI", "FE", "LDOM", "RDOM", "LPOM", "RPOM",
                             "CBOD", "DIATOMS", "GREENS", "DO", "TIC", "ALK"}) {
        const bool on = r.row_field("CINBR", name, 1) == "      ON";
        r.set_row("CTRTR", name, 1, on ? "ON" : "OFF");
        carried += on;
    }
    ASSERT_GT(carried, 0);
    r.set_name("QWD FILE", "qwd.npt");
    r.set_name("QTR FILE", "qtr1.npt");
    r.set_name("TTR FILE", "ttr1.npt");
    r.set_name("CTR FILE", "ctr1.npt");
    r.set_name("PRE FILE", "pre_br1.npt");
    r.set_name("TPR FILE", "tpr_br1.npt");
    r.set_name("CPR FILE", "cpr_br1.npt");
    // The withdrawal and a heavy release draw the level down; then the dam
    // is shut while the river, the tributary and the rain refill it.
    r.write_series("qot_br1.npt", [](int day) { return field8("%8.2f", day <= 4 ? 300.0 : 0.0); });
    r.write_series("qwd.npt", [](int day) { return field8("%8.2f", day <= 6 ? 60.0 : 5.0); });
    r.write_series("qtr1.npt", [](int day) { return field8("%8.2f", 20.0 + day); });
    r.write_series("ttr1.npt", [](int day) { return field8("%8.2f", 8.0 + 0.5 * day); });
    r.write_series("ctr1.npt", [carried](int day) {
        std::string v;
        for (int j = 0; j < carried; ++j) v += field8("%8.2f", 50.0 + day + 10 * j);
        return v;
    });
    r.write_series("pre_br1.npt", [](int day) { return field8("%8.6f", day % 3 == 0 ? 2e-6 : 0.0); });
    r.write_series("tpr_br1.npt", [](int) { return field8("%8.2f", 6.0); });
    r.write_series("cpr_br1.npt", [](int) { return std::string(); });
    r.run();
    ModelState& s = r.s();
    EXPECT_GT(s.branch.VOLUME_TRIBUTARY(1), 0.0);
    EXPECT_LT(s.branch.VOLUME_WITHDRAWAL(1), 0.0);
    EXPECT_GT(s.branch.VOLUME_PRECIPITATION(1), 0.0);
    EXPECT_LT(s.branch.VOLEV(1), 0.0);
    EXPECT_LT(s.run.ACTIVE_CELLS_MIN, s.run.ACTIVE_CELLS_MAX - 40);
    EXPECT_LT(mismatch(s.branch.VOLSBR(1), s.branch.VOLTBR(1)), 1e-10);
    EXPECT_LT(mismatch(s.branch.ESBR(1), s.branch.ETBR(1)), 1e-12);
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
        EXPECT_LT(mismatch(s.branch.CMBRS(jc, 1), s.branch.CMBRT(jc, 1)), 1e-12) << "constituent " << jc;
    }
}

// The reservoir closed (no inflow, no outflow, no evaporation, no bed heat)
// under constant weather without sunshine, starting well mixed at 20 deg C.
void closed_basin_under_constant_weather(ReservoirRun& r) {
    r.set_field("TIME", 2, "11.000");
    r.set_field("FORCING", 1, "OFF");  // wind
    r.set_field("FORCING", 2, "OFF");  // inflow
    r.set_field("FORCING", 3, "OFF");  // outflow
    r.set_field("CALC", 5, "OFF");     // evaporation
    r.set_field("HEATEXCH", 1, "ET");  // equilibrium temperature
    r.set_field("HEATEXCH", 2, "ON");  // short wave from the meteorology file
    r.set_field("HYDCOEF", 3, "0.0");  // no heat from the bed
    r.set_field("INITIAL", 1, "20.0");
    std::ofstream m(r.dir.path / "met.npt", std::ios::trunc);
    m << "Constant weather\nno sun\n    JDAY    TAIR    TDEW    WIND     PHI   CLOUD     SRO\n";
    for (int day : {1, 400}) {
        char line[96];
        std::snprintf(line, sizeof line, "%8.4f%8.2f%8.2f%8.2f%8.4f%8.1f%8.1f\n", static_cast<double>(day), 2.0, -3.0,
                      3.0, 0.0, 5.0, 0.0);
        m << line;
    }
}

TEST(WholeRun, WellMixedBasinRelaxesTowardTheEquilibriumAtTheRateOfTheExchangeCoefficient) {
    ReservoirRun r;
    closed_basin_under_constant_weather(r);
    r.run();
    ModelState& s = r.s();
    const Column end = basin(s);
    const Real et = s.seg.ET(10), k = s.seg.CSHE(10) * end.surface / end.volume;  // 1/s
    const Real t = (s.run.JDAY - s.run.START_JDAY) * 86400.0;
    const Real expected = et + (20.0 - et) * std::exp(-k * t);
    ASSERT_LT(et, 15.0);
    EXPECT_NEAR(end.mean, expected, 0.02 * (20.0 - expected));
    // The decay of the mean toward the equilibrium, against the exponential.
    const Real rate = -std::log((end.mean - et) / (20.0 - et)) / t;
    EXPECT_NEAR(rate / k, 1.0, 0.02);
}

TEST(WholeRun, WithoutHeatExchangeTheMeanTemperatureStaysPut) {
    ReservoirRun r;
    closed_basin_under_constant_weather(r);
    r.set_field("FORCING", 4, "OFF");  // heat exchange
    r.run();
    const Column end = basin(r.s());
    EXPECT_NEAR(end.mean, 20.0, 1e-10 * 20.0);
}

TEST(WholeRun, IceFormsUnderAColdSpellAndTheHeatBalanceStillCloses) {
    struct Row {
        const char* what;
        const char* method;
    };
    const Row rows[] = {{"detailed ice balance", "DETAIL"}, {"simple ice growth", "SIMPLE"}};
    for (const Row& row : rows) {
        ReservoirRun r;
        closed_basin_under_constant_weather(r);
        r.set_field("HEATEXCH", 1, "TERM");
        r.set_field("INITIAL", 1, "1.0");
        r.set_field("ICE", 1, "ON");
        r.set_field("ICE", 2, row.method);
        r.set_field("CALC", 2, "ON");  // energy balance
        std::ofstream m(r.dir.path / "met.npt", std::ios::trunc);
        m << "Cold spell\nno sun\n    JDAY    TAIR    TDEW    WIND     PHI   CLOUD     SRO\n";
        for (int day : {1, 400}) {
            char line[96];
            std::snprintf(line, sizeof line, "%8.4f%8.2f%8.2f%8.2f%8.4f%8.1f%8.1f\n", static_cast<double>(day), -20.0,
                          -25.0, 3.0, 0.0, 0.0, 0.0);
            m << line;
        }
        m.close();
        r.run();
        ModelState& s = r.s();
        Integer covered = 0;
        for (Integer i = 2; i <= 25; ++i) covered += s.seg.ICE_COVERED(i) ? 1 : 0;
        EXPECT_GT(covered, 0) << row.what;
        EXPECT_NE(s.branch.ENERGY_ICE(1), 0.0) << row.what;
        EXPECT_LT(mismatch(s.branch.ESBR(1), s.branch.ETBR(1)), 1e-10) << row.what;
    }
}

TEST(WholeRun, AReservoirDrainedDryStopsWithStatusOneAndItsMessageInTheErrorFile) {
    ReservoirRun r;
    r.set_field("TIME", 2, "13.000");
    r.write_series("qot_br1.npt", [](int) { return field8("%8.2f", 1500.0); });
    {
        std::ofstream out(r.dir.path / "hs_con.npt", std::ios::trunc);
        for (const auto& l : r.control) out << l << "\n";
    }
    const std::string cmd = std::string(HS_EXECUTABLE) + " " + r.dir.path.string() + " >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    std::ifstream err(r.dir.path / "hs.err");
    std::string first;
    std::getline(err, first);
    EXPECT_EQ(first, "Fatal error - insufficient segments in branch 1");
}

}  // namespace
}  // namespace hs

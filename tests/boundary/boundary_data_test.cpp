#include "boundary/boundary_data.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "boundary/surface_physics.hpp"
#include "state/model_state.hpp"
#include "core/errors.hpp"

namespace hs {
namespace {

namespace fs = std::filesystem;

// One record line: the day and values in 8-column fields.
std::string rec(std::initializer_list<double> fields) {
    std::string s;
    char buf[32];
    for (double f : fields) {
        std::snprintf(buf, sizeof buf, "%8.4f", f);
        s += buf;
    }
    return s;
}

// A small grid: `nb` branches of four segments each (a boundary segment at
// each end and two active ones), each branch its own waterbody unless
// `one_waterbody`; every branch a flow boundary at both ends with
// `outlets` outlet structures.
struct Grid {
    int nb = 1;
    bool one_waterbody = false;
    int nl = 6;
    int ntributaries = 0;
    int nwithdrawals = 0;
    int outlets = 1;
    int outlet_slots = 1;
    int ngates = 0;
};

class BoundaryDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("hs_boundary_data_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::vector<std::string>& records) {
        std::ofstream f(dir_ / name);
        f << "header one\nheader two\nheader three\n";
        for (const std::string& r : records) f << r << "\n";
    }

    // Builds the state and writes the files every run has: wind
    // sheltering, shade, meteorology, and per branch its inflow, inflow
    // temperature and outflow.
    void build(const Grid& g) {
        grid_ = g;
        Dimensions& d = s_.dims;
        d.NWATERBODIES = g.one_waterbody ? 1 : g.nb;
        d.NBRANCHES = g.nb;
        d.NSEGMENTS = 4 * g.nb;
        d.NLAYERS = g.nl;
        d.NTRIBUTARIES = g.ntributaries;
        d.NWITHDRAWALS = g.nwithdrawals;
        d.NOUTLETS_MAX = g.outlet_slots;
        d.NGATES = g.ngates;
        LAYOUT_CONSTITUENT_SLOTS(d);
        ALLOCATE_MODEL_STATE(s_);
        if (s_.rel.QSTR.empty()) s_.rel.QSTR.allocate("QSTR", d.NOUTLETS_MAX, d.NBRANCHES);

        s_.run.JDAY = 1.0;
        s_.run.START_JDAY = 1.0;
        s_.run.END_JDAY = 3.0;
        s_.run.WIND_SHELTERING_FILE = "wsc.npt";
        s_.run.SHADE_FILE = "shade.npt";
        for (int w = 1; w <= d.NWATERBODIES; ++w) {
            s_.files.METEOROLOGY_FILE(w) = Text<72>("met" + std::to_string(w) + ".npt");
            s_.files.WATER_EXTINCTION_FILE(w) = Text<72>("ext" + std::to_string(w) + ".npt");
            s_.wbset.WATERBODY_FIRST_BRANCH(w) = g.one_waterbody ? 1 : w;
            s_.wbset.WATERBODY_LAST_BRANCH(w) = g.one_waterbody ? g.nb : w;
            write("met" + std::to_string(w) + ".npt",
                  {rec({1.0, 10, 5, 2, 1.0, 3}), rec({2.0, 12, 6, 4, 2.0, 5}), rec({3.0, 14, 7, 6, 3.0, 7})});
        }
        for (int b = 1; b <= g.nb; ++b) {
            const std::string n = std::to_string(b);
            s_.branch.BRANCH_UPSTREAM_SEGMENT(b) = 4 * b - 2;
            s_.branch.BRANCH_DOWNSTREAM_SEGMENT(b) = 4 * b - 1;
            s_.branch.UPSTREAM_FLOW_BOUNDARY(b) = true;
            s_.branch.DOWNSTREAM_FLOW_BOUNDARY(b) = true;
            s_.rel.OUTLET_COUNT(b) = g.outlets;
            for (const char* kind : {"QIN", "TIN", "CIN", "QSTR", "QDTR", "TDTR", "CDT", "PRE", "PRET", "PREC",
                                     "ELUH", "UHT", "UHC", "ELDH", "DHT", "DHC"}) {
                const std::string name = std::string(kind) + n + ".npt";
                const std::string k = kind;
                if (k == "QIN") s_.files.QIN_FILE(b) = Text<72>(name);
                if (k == "TIN") s_.files.TIN_FILE(b) = Text<72>(name);
                if (k == "CIN") s_.files.CIN_FILE(b) = Text<72>(name);
                if (k == "QSTR") s_.files.QSTR_FILE(b) = Text<72>(name);
                if (k == "QDTR") s_.files.QDTR_FILE(b) = Text<72>(name);
                if (k == "TDTR") s_.files.TDTR_FILE(b) = Text<72>(name);
                if (k == "CDT") s_.files.CDT_FILE(b) = Text<72>(name);
                if (k == "PRE") s_.files.PRECIPITATION_RATE_FILE(b) = Text<72>(name);
                if (k == "PRET") s_.files.PRECIPITATION_TEMPERATURE_FILE(b) = Text<72>(name);
                if (k == "PREC") s_.files.PRECIPITATION_CONCENTRATION_FILE(b) = Text<72>(name);
                if (k == "ELUH") s_.files.ELUH_FILE(b) = Text<72>(name);
                if (k == "UHT") s_.files.UPSTREAM_HEAD_TEMPERATURE_FILE(b) = Text<72>(name);
                if (k == "UHC") s_.files.UPSTREAM_HEAD_CONCENTRATION_FILE(b) = Text<72>(name);
                if (k == "ELDH") s_.files.ELDH_FILE(b) = Text<72>(name);
                if (k == "DHT") s_.files.DOWNSTREAM_HEAD_TEMPERATURE_FILE(b) = Text<72>(name);
                if (k == "DHC") s_.files.DOWNSTREAM_HEAD_CONCENTRATION_FILE(b) = Text<72>(name);
            }
            write("QIN" + n + ".npt", {rec({1.0, 10.0 * b}), rec({2.0, 20.0 * b}), rec({3.0, 30.0 * b})});
            write("TIN" + n + ".npt", {rec({1.0, 4}), rec({2.0, 8}), rec({3.0, 12})});
            std::vector<std::string> qot;
            for (int r = 1; r <= 3; ++r) {
                std::string line = rec({static_cast<double>(r)});
                for (int j = 1; j <= g.outlets; ++j) line += rec({100.0 * r + j});
                qot.push_back(line);
            }
            write("QSTR" + n + ".npt", qot);
        }
        for (int i = 1; i <= d.NSEGMENTS; ++i) s_.seg.BOTTOM_LAYER(i) = g.nl - 1;
        for (int t = 1; t <= g.ntributaries; ++t) {
            s_.files.QTR_FILE(t) = Text<72>("qtr" + std::to_string(t) + ".npt");
            s_.files.TTR_FILE(t) = Text<72>("ttr" + std::to_string(t) + ".npt");
            s_.files.CTR_FILE(t) = Text<72>("ctr" + std::to_string(t) + ".npt");
            write("qtr" + std::to_string(t) + ".npt", {rec({1.0, 5}), rec({3.0, 7})});
            write("ttr" + std::to_string(t) + ".npt", {rec({1.0, 15}), rec({3.0, 17})});
        }
        s_.run.TRIBUTARIES_PRESENT = g.ntributaries > 0;
        s_.run.QWD_FILE = "qwd.npt";
        if (g.nwithdrawals > 0) {
            std::vector<std::string> qwd;
            for (int r = 1; r <= 3; ++r) {
                std::string line = rec({static_cast<double>(r)});
                for (int j = 1; j <= g.nwithdrawals; ++j) {
                    if (j > 1 && (j - 1) % 9 == 0) {
                        qwd.push_back(line);
                        line = "        ";
                    }
                    line += rec({10.0 * r + j});
                }
                qwd.push_back(line);
            }
            write("qwd.npt", qwd);
        }
        s_.run.GATE_VALUE_FILE = "gates.npt";
        s_.run.GATES_PRESENT = g.ngates > 0;

        write_sheltering(d.NSEGMENTS);
        std::vector<std::string> shade;
        for (int i = 1; i <= d.NSEGMENTS; ++i) {
            std::string line = "     seg" + rec({i == 2 ? -1.0 : 0.8, 108, 109, 15, 16, 0.9, 0.6, 0.8, 0.5});
            for (int j = 1; j <= 18; ++j) line += rec({0.01 * j});
            line += rec({100, 280});
            shade.push_back(line);
        }
        write("shade.npt", shade);
    }

    void write_sheltering(int nseg, double second_day = 3.0) {
        std::vector<std::string> wsc;
        for (double day : {1.0, second_day}) {
            std::string line = rec({day});
            for (int i = 1; i <= nseg; ++i) {
                if (i > 1 && (i - 1) % 9 == 0) {
                    wsc.push_back(line);
                    line = "        ";
                }
                line += rec({day == 1.0 ? 0.9 : 0.7});
            }
            wsc.push_back(line);
        }
        write("wsc.npt", wsc);
    }

    void start() { data_->TIME_VARYING_DATA(s_); }
    // Moves the clock to `jday`, reads forward when due, and interpolates.
    void step_to(Real jday) {
        s_.run.JDAY = jday;
        if (jday >= s_.run.NEXT_INPUT_JDAY) data_->ADVANCE_INPUT_RECORDS(s_, s_.run.NEXT_INPUT_JDAY);
        data_->INTERPOLATE_INPUT_VALUES(s_);
    }
    void create() {
        data_ = std::make_unique<BoundaryData>(dir_);
        data_->NEXT_FREE_UNIT = 40;
    }

    fs::path dir_;
    Grid grid_;
    ModelState s_;
    std::unique_ptr<BoundaryData> data_;
};

// --- start-up ------------------------------------------------------------------

TEST_F(BoundaryDataTest, StartLeavesFirstRecordCurrentAndSecondNext) {
    build({});
    s_.wb.SHORT_WAVE_FROM_FILE(1) = true;
    write("met1.npt", {rec({1.0, 10, 5, 2, 1, 3, 500}), rec({1.5, 12, 6, 4, 2, 5, 100}), rec({3.0, 14, 7, 6, 3, 7, 0})});
    s_.wb.EXTINCTION_FROM_FILE(1) = true;
    write("ext1.npt", {rec({1.0, 0.45}), rec({2.0, 0.60}), rec({3.0, 0.5})});
    create();
    // Nothing can be read forward or interpolated before the files are open.
    EXPECT_THROW(data_->ADVANCE_INPUT_RECORDS(s_, s_.run.NEXT_INPUT_JDAY), std::logic_error);
    EXPECT_THROW(data_->INTERPOLATE_INPUT_VALUES(s_), std::logic_error);
    start();
    BoundaryData& b = *data_;
    EXPECT_EQ(s_.wb.TAIR(1), 10);
    EXPECT_EQ(b.TAIR_PREV(1), 10);
    EXPECT_EQ(b.TAIR_NEXT(1), 12);
    EXPECT_EQ(b.METEOROLOGY_PREV_JDAY(1), 1.0);
    EXPECT_EQ(b.METEOROLOGY_NEXT_JDAY(1), 1.5);
    EXPECT_DOUBLE_EQ(s_.wb.SRON(1), 470);
    EXPECT_DOUBLE_EQ(b.SRON_PREV(1), 470);
    EXPECT_DOUBLE_EQ(b.SRON_NEXT(1), 94);
    EXPECT_EQ(s_.wbset.WATER_EXTINCTION(1), 0.45);
    EXPECT_EQ(b.WATER_EXTINCTION_PREV(1), 0.45);
    EXPECT_EQ(b.WATER_EXTINCTION_NEXT(1), 0.60);
    EXPECT_EQ(s_.seg.WIND_SHELTERING(3), 0.9);
    EXPECT_EQ(b.WIND_SHELTERING_NEXT(3), 0.7);
    EXPECT_EQ(s_.branch.QIN(1), 10);
    EXPECT_EQ(s_.branch.QIN_FILE_VALUE(1), 10);
    EXPECT_EQ(b.QIN_FILE_VALUE_NEXT(1), 20);
    EXPECT_EQ(s_.branch.TIN(1), 4);
    EXPECT_EQ(s_.rel.QSTR(1, 1), 101);
    // Shade: -1 is dynamic, 0.8 a fixed factor; the 29 fields land in place.
    EXPECT_TRUE(s_.seg.DYNAMIC_SHADING(2));
    EXPECT_FALSE(s_.seg.DYNAMIC_SHADING(3));
    EXPECT_EQ(s_.seg.SHADE_INPUT(3), 0.8);
    EXPECT_EQ(s_.seg.VEGETATION_DISTANCE_RIGHT(3), 16);
    EXPECT_EQ(s_.seg.SHADE_REDUCTION_RIGHT_OUTSIDE(3), 0.5);
    EXPECT_DOUBLE_EQ(s_.seg.TOPOGRAPHIC_ANGLE(3, 18), 0.18);
    EXPECT_EQ(s_.seg.SHADE_WINDOW_END_DAY(3), 280);
    // Stream numbers in opening order from the first free one.
    EXPECT_EQ(b.WIND_SHELTERING_UNIT, 40);
    EXPECT_EQ(b.METEOROLOGY_UNIT(1), 42);
    EXPECT_EQ(b.WATER_EXTINCTION_UNIT(1), 43);
    EXPECT_EQ(b.QIN_UNIT(1), 44);
    EXPECT_EQ(b.TIN_UNIT(1), 45);
    EXPECT_EQ(b.QSTR_UNIT(1), 46);

    EXPECT_THROW(b.TIME_VARYING_DATA(s_), std::logic_error);
}

// Every kind of file at once: the stream numbers follow the opening order
// run, waterbody, tributary, then branch by branch (inflow, outflow,
// precipitation, distributed tributary, upstream head, downstream head), and
// last the gates; each file's first record is current and its second next.
TEST_F(BoundaryDataTest, EveryFileKindOpensInItsPlace) {
    Grid g;
    g.nb = 2;
    g.one_waterbody = true;
    g.ntributaries = 1;
    g.nwithdrawals = 1;
    g.ngates = 1;
    build(g);
    auto three = [&](const std::string& name, double a) {
        write(name, {rec({1.0, a}), rec({2.0, a + 1}), rec({3.0, a + 2})});
    };
    s_.run.CONSTITUENT_COMPUTATION_ON = true;
    s_.wb.EXTINCTION_FROM_FILE(1) = true;
    three("ext1.npt", 0.4);
    s_.rel.NTRIBUTARY_CONSTITUENTS(1) = 1;
    s_.rel.TRIBUTARY_CONSTITUENT_LIST(1, 1) = 1;
    three("ctr1.npt", 110);
    // Branch 1: inflow with its concentrations, outflow, precipitation with
    // concentrations, a distributed tributary with concentrations.
    s_.branch.NINFLOW_CONSTITUENTS(1) = 1;
    s_.param.INFLOW_CONSTITUENT_LIST(1, 1) = 1;
    three("CIN1.npt", 120);
    s_.wb.PRECIPITATION_ON(1) = true;
    write("PRE1.npt", {rec({1.0, 1e-3}), rec({2.0, 2e-3}), rec({3.0, 3e-3})});  // m/s
    three("PRET1.npt", 7);
    s_.branch.NPRECIPITATION_CONSTITUENTS(1) = 1;
    s_.param.PRECIPITATION_CONSTITUENT_LIST(1, 1) = 1;
    three("PREC1.npt", 3);
    s_.branch.DISTRIBUTED_TRIBUTARY_ON(1) = true;
    three("QDTR1.npt", 2);
    three("TDTR1.npt", 9);
    s_.branch.NDISTRIBUTED_TRIBUTARY_CONSTITUENTS(1) = 1;
    s_.param.DISTRIBUTED_TRIBUTARY_CONSTITUENT_LIST(1, 1) = 1;
    three("CDT1.npt", 130);
    // Branch 2: external heads at both ends (profiles of layers 2 to 5) and
    // precipitation without concentrations.
    s_.branch.UPSTREAM_FLOW_BOUNDARY(2) = false;
    s_.branch.DOWNSTREAM_FLOW_BOUNDARY(2) = false;
    s_.branch.UPSTREAM_EXTERNAL_HEAD(2) = true;
    s_.branch.DOWNSTREAM_EXTERNAL_HEAD(2) = true;
    s_.param.NACTIVE_CONSTITUENTS = 1;
    s_.param.ACTIVE_CONSTITUENT_LIST(1) = 1;
    s_.param.CONSTITUENT_NAME(1) = "     TDS";
    write("PRE2.npt", {rec({1.0, 4e-3}), rec({2.0, 5e-3}), rec({3.0, 6e-3})});
    three("PRET2.npt", 8);
    three("ELUH2.npt", 100);
    three("ELDH2.npt", 99);
    for (const char* name : {"UHT2.npt", "UHC2.npt", "DHT2.npt", "DHC2.npt"}) {
        const double base = name[0] == 'U' ? 10 : 20;
        write(name, {rec({1.0, base + 2, base + 3, base + 4, base + 5}),
                     rec({2.0, base + 12, base + 13, base + 14, base + 15}), rec({3.0, 0, 0, 0, 0})});
    }
    write("gates.npt", {rec({1.0, 0.25}), rec({2.0, 0.5}), rec({3.0, 0.75})});
    create();
    data_->NEXT_FREE_UNIT = 70;
    start();

    const BoundaryData& b = *data_;
    const std::vector<std::pair<const char*, Integer>> units = {
        {"wind sheltering", b.WIND_SHELTERING_UNIT},
        // the shade file takes 71
        {"meteorology", b.METEOROLOGY_UNIT(1)},
        {"light extinction", b.WATER_EXTINCTION_UNIT(1)},
        {"withdrawals", b.QWD_UNIT},
        {"tributary inflow", b.QTR_UNIT(1)},
        {"tributary temperature", b.TTR_UNIT(1)},
        {"tributary concentration", b.CTR_UNIT(1)},
        {"branch 1 inflow", b.QIN_UNIT(1)},
        {"branch 1 inflow temperature", b.TIN_UNIT(1)},
        {"branch 1 inflow concentration", b.CIN_UNIT(1)},
        {"branch 1 outflow", b.QSTR_UNIT(1)},
        {"branch 1 precipitation", b.PRECIPITATION_RATE_UNIT(1)},
        {"branch 1 precipitation temperature", b.PRECIPITATION_TEMPERATURE_UNIT(1)},
        {"branch 1 precipitation concentration", b.PRECIPITATION_CONCENTRATION_UNIT(1)},
        {"branch 1 distributed tributary", b.QDTR_UNIT(1)},
        {"branch 1 distributed-tributary temperature", b.TDTR_UNIT(1)},
        {"branch 1 distributed-tributary concentration", b.CDT_UNIT(1)},
        {"branch 2 precipitation", b.PRECIPITATION_RATE_UNIT(2)},
        {"branch 2 precipitation temperature", b.PRECIPITATION_TEMPERATURE_UNIT(2)},
        {"branch 2 upstream-head elevation", b.ELUH_UNIT(2)},
        {"branch 2 upstream-head temperature", b.UPSTREAM_HEAD_TEMPERATURE_UNIT(2)},
        {"branch 2 upstream-head concentration", b.UPSTREAM_HEAD_CONCENTRATION_UNIT(2)},
        {"branch 2 downstream-head elevation", b.ELDH_UNIT(2)},
        {"branch 2 downstream-head temperature", b.DOWNSTREAM_HEAD_TEMPERATURE_UNIT(2)},
        {"branch 2 downstream-head concentration", b.DOWNSTREAM_HEAD_CONCENTRATION_UNIT(2)},
        {"gates", b.GATE_VALUE_UNIT},
    };
    Integer expected = 70;
    for (const auto& [what, unit] : units) {
        EXPECT_EQ(unit, expected) << what;
        expected += expected == 70 ? 2 : 1;
    }
    // Files that the run does not have take no number.
    EXPECT_EQ(b.QIN_UNIT(2), 0);
    EXPECT_EQ(b.QSTR_UNIT(2), 0);
    EXPECT_EQ(b.PRECIPITATION_CONCENTRATION_UNIT(2), 0);
    EXPECT_EQ(b.QDTR_UNIT(2), 0);
    EXPECT_EQ(b.ELUH_UNIT(1), 0);

    // First record current, second next, in every kind.
    EXPECT_EQ(s_.wbset.WATER_EXTINCTION(1), 0.4);
    EXPECT_EQ(s_.rel.QWD(1), 11);
    EXPECT_EQ(b.QWD_NEXT(1), 21);
    EXPECT_EQ(s_.rel.CTR(1, 1), 110);
    EXPECT_EQ(b.CTR_NEXT(1, 1), 111);
    EXPECT_EQ(s_.branch.CIN(1, 1), 120);
    EXPECT_EQ(s_.branch.PRECIPITATION_RATE(1), 1e-3);
    EXPECT_EQ(s_.branch.PRECIPITATION_TEMPERATURE(2), 8);
    EXPECT_EQ(s_.branch.PRECIPITATION_CONCENTRATION(1, 1), 3);
    EXPECT_EQ(b.PRECIPITATION_CONCENTRATION_NEXT(1, 1), 4);
    EXPECT_EQ(s_.branch.QDTR(1), 2);
    EXPECT_EQ(b.TDTR_PREV(1), 9);
    EXPECT_EQ(s_.branch.CDT(1, 1), 130);
    EXPECT_EQ(b.CDT_NEXT(1, 1), 131);
    EXPECT_EQ(s_.branch.ELUH(2), 100);
    EXPECT_EQ(s_.branch.ELDH(2), 99);
    EXPECT_EQ(b.ELDH_NEXT(2), 100);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_TEMPERATURE(2, 2), 12);
    EXPECT_EQ(s_.branch.DOWNSTREAM_HEAD_TEMPERATURE(5, 2), 25);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_CONCENTRATION(3, 1, 2), 13);
    EXPECT_EQ(b.DOWNSTREAM_HEAD_CONCENTRATION_NEXT(4, 1, 2), 34);
    EXPECT_EQ(b.DOWNSTREAM_HEAD_CONCENTRATION_NEXT_JDAY(2), 2.0);
    EXPECT_EQ(s_.struc.GATE_OPENING(1), 0.25);
    EXPECT_EQ(b.GATE_VALUE_NEXT(1), 0.5);
    // The loop indices are left one past their ranges.
    EXPECT_EQ(s_.run.IWATERBODY, 2);
    EXPECT_EQ(s_.run.IBRANCH, 3);
    EXPECT_EQ(s_.run.ISEGMENT, s_.dims.NSEGMENTS + 1);
    EXPECT_EQ(s_.run.ICONSTITUENT, 2);
}

TEST_F(BoundaryDataTest, StartFillsOnlyWhatTheFilesSupply) {
    Grid g;
    g.nb = 2;
    g.one_waterbody = true;
    g.outlets = 2;
    g.outlet_slots = 3;
    g.ntributaries = 2;
    build(g);
    s_.run.CONSTITUENT_COMPUTATION_ON = true;
    // Tributary 1 lists constituents 2 and 5; tributary 2 has no concentration file.
    s_.rel.NTRIBUTARY_CONSTITUENTS(1) = 2;
    s_.rel.TRIBUTARY_CONSTITUENT_LIST(1, 1) = 2;
    s_.rel.TRIBUTARY_CONSTITUENT_LIST(2, 1) = 5;
    write("ctr1.npt", {rec({1.0, 2.5, 5.5}), rec({3.0, 3, 6})});
    // Branch 2 is fed by branch 1: it opens nothing.
    s_.branch.UPSTREAM_FLOW_FROM_BRANCH(2) = true;
    fs::remove(dir_ / "QIN2.npt");
    create();
    start();
    for (int jc = 1; jc <= s_.dims.NCONSTITUENTS; ++jc) {
        EXPECT_EQ(s_.rel.CTR(jc, 1), jc == 2 ? 2.5 : jc == 5 ? 5.5 : 0.0) << jc;
        EXPECT_EQ(s_.rel.CTR(jc, 2), 0.0);
    }
    EXPECT_EQ(s_.rel.QTR(2), 5);
    EXPECT_EQ(s_.branch.QIN(2), 0.0);
    EXPECT_EQ(s_.branch.TIN(2), 0.0);
    EXPECT_EQ(data_->QIN_UNIT(2), 0);
    // Two outlets read per record; the third slot, kept for releases, is zero.
    EXPECT_EQ(s_.rel.QSTR(1, 1), 101);
    EXPECT_EQ(s_.rel.QSTR(2, 1), 102);
    EXPECT_EQ(s_.rel.QSTR(3, 1), 0.0);
    EXPECT_EQ(data_->QSTR_NEXT(2, 2), 202);
}

TEST_F(BoundaryDataTest, GateFileSetsOpeningOrSill) {
    Grid g;
    g.ngates = 2;
    build(g);
    s_.struc.GATE_TYPE(1) = "     ZGT";
    s_.struc.GATE_TYPE(2) = "    GATE";
    s_.struc.GATE_SILL_ELEVATION(2) = 80;
    s_.struc.GATE_FREE_OPENING_EXPONENT(2) = 0.5;
    write("gates.npt", {rec({1.0, 95.0, 0.5}), rec({2.0, 96.0, 0.7}), rec({3.0, 97, 0.9})});
    create();
    start();
    EXPECT_EQ(s_.struc.GATE_SILL_ELEVATION(1), 95.0);
    EXPECT_EQ(s_.struc.GATE_OPENING(1), 1.0);
    EXPECT_EQ(s_.struc.GATE_FREE_OPENING_EXPONENT(1), 1.0);
    EXPECT_EQ(s_.struc.GATE_SUBMERGED_OPENING_EXPONENT(1), 1.0);
    EXPECT_EQ(s_.struc.GATE_OPENING(2), 0.5);
    EXPECT_EQ(s_.struc.GATE_SILL_ELEVATION(2), 80);
    EXPECT_EQ(s_.struc.GATE_FREE_OPENING_EXPONENT(2), 0.5);
    // The gate settings step at the next record (no interpolation).
    step_to(1.0);
    step_to(1.9);
    EXPECT_EQ(s_.struc.GATE_OPENING(2), 0.5);
    step_to(2.0);
    EXPECT_EQ(s_.struc.GATE_SILL_ELEVATION(1), 96.0);
    EXPECT_EQ(s_.struc.GATE_OPENING(2), 0.7);
}

// --- reading forward ----------------------------------------------------------

TEST_F(BoundaryDataTest, DueRecordsAndTheNextInputDay) {
    build({});
    write("QIN1.npt", {rec({1.0, 1}), rec({1.25, 2}), rec({1.5, 3}), rec({1.75, 4}), rec({2.0, 5}), rec({3, 6})});
    create();
    start();
    s_.run.NEXT_INPUT_JDAY = s_.run.JDAY;  // as set-up leaves it
    step_to(1.0);
    // Every file now has its second record next; the earliest is the inflow's.
    EXPECT_EQ(s_.run.NEXT_INPUT_JDAY, 1.25);
    EXPECT_EQ(s_.branch.QIN_FILE_VALUE(1), 1);
    // A record dated exactly JDAY is due.
    step_to(1.25);
    EXPECT_EQ(s_.branch.QIN_FILE_VALUE(1), 2);
    EXPECT_EQ(data_->QIN_NEXT_JDAY(1), 1.5);
    // Three due records in one call: the third is current, the fourth next.
    step_to(2.1);
    EXPECT_EQ(s_.branch.QIN_FILE_VALUE(1), 5);
    EXPECT_EQ(data_->QIN_PREV_JDAY(1), 2.0);
    EXPECT_EQ(data_->QIN_NEXT_JDAY(1), 3.0);
    EXPECT_EQ(s_.run.NEXT_INPUT_JDAY, 3.0);
    EXPECT_GT(s_.run.NEXT_INPUT_JDAY, s_.run.JDAY);
}

TEST_F(BoundaryDataTest, ShelteringAndExtinctionRecordsCountTowardTheNextInputDay) {
    build({});
    write_sheltering(4, 1.4);
    // Extend the sheltering file past the end day.
    {
        std::ifstream in(dir_ / "wsc.npt");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(dir_ / "wsc.npt") << all << rec({3.0, 0.5, 0.5, 0.5, 0.5}) << "\n";
    }
    s_.wb.EXTINCTION_FROM_FILE(1) = true;
    s_.wb.EXTINCTION_INTERPOLATION_ON(1) = true;
    write("ext1.npt", {rec({1.0, 0.6}), rec({1.3, 0.2}), rec({3.0, 0.2})});
    create();
    start();
    s_.run.NEXT_INPUT_JDAY = 1.0;
    step_to(1.0);
    EXPECT_EQ(s_.run.NEXT_INPUT_JDAY, 1.3);
    // Past the extinction record's day the value is not extrapolated below it.
    step_to(1.35);
    EXPECT_DOUBLE_EQ(s_.wbset.WATER_EXTINCTION(1), 0.2);
    EXPECT_EQ(s_.run.NEXT_INPUT_JDAY, 1.4);
    step_to(1.4);
    EXPECT_EQ(s_.seg.WIND_SHELTERING(2), 0.7);
}

TEST_F(BoundaryDataTest, ShortWaveFromFileIsKeptAtNinetyFourPercent) {
    build({});
    s_.wb.SHORT_WAVE_FROM_FILE(1) = true;
    write("met1.npt", {rec({1.0, 10, 5, 2, 1, 3, 500}), rec({2.0, 12, 6, 4, 2, 5, 100}), rec({3.0, 14, 7, 6, 3, 7, 0})});
    create();
    start();
    step_to(2.0);
    EXPECT_DOUBLE_EQ(s_.wb.SRON(1), 94);
    EXPECT_DOUBLE_EQ(data_->SRON_PREV(1), 94);
    EXPECT_DOUBLE_EQ(data_->SRON_NEXT(1), 0);
}

TEST_F(BoundaryDataTest, NoWithdrawalOrOutletFileWithoutEntries) {
    Grid g;
    g.outlets = 0;
    build(g);
    fs::remove(dir_ / "QSTR1.npt");
    create();
    start();
    EXPECT_EQ(data_->QSTR_UNIT(1), 0);
    EXPECT_EQ(data_->QWD_UNIT, 0);
    step_to(1.0);
    EXPECT_EQ(s_.rel.QSTR(1, 1), 0.0);
}

TEST_F(BoundaryDataTest, WithdrawalRecordsOfTenTakeTwoLines) {
    Grid g;
    g.nwithdrawals = 10;
    build(g);
    create();
    start();
    EXPECT_EQ(s_.rel.QWD(10), 20);
    EXPECT_EQ(data_->QWD_NEXT(10), 30);
    EXPECT_EQ(data_->QWD_NEXT(9), 29);
}

// The withdrawals share one file and one weight; each withdrawal has its
// own switch: one is interpolated while the other steps.
TEST_F(BoundaryDataTest, WithdrawalsShareAWeightButNotASwitch) {
    Grid g;
    g.nwithdrawals = 2;
    build(g);
    s_.rel.WITHDRAWAL_INTERPOLATION_ON(2) = true;
    create();
    start();
    step_to(1.25);
    EXPECT_EQ(s_.rel.QWD(1), 11);            // steps: the first record's value
    EXPECT_DOUBLE_EQ(s_.rel.QWD(2), 14.5);  // a quarter of the way from 12 to 22
    step_to(2.0);
    EXPECT_EQ(s_.rel.QWD(1), 21);
    EXPECT_DOUBLE_EQ(s_.rel.QWD(2), 22);
}

TEST_F(BoundaryDataTest, ConcentrationFilesCarryTheirOwnListColumns) {
    build({});
    s_.run.CONSTITUENT_COMPUTATION_ON = true;
    s_.branch.NINFLOW_CONSTITUENTS(1) = 2;
    s_.param.INFLOW_CONSTITUENT_LIST(1, 1) = 4;
    s_.param.INFLOW_CONSTITUENT_LIST(2, 1) = 9;
    write("CIN1.npt", {rec({1.0, 4.1, 9.1}), rec({2.0, 4.2, 9.2}), rec({3.0, 4.3, 9.3})});
    s_.branch.INFLOW_INTERPOLATION_ON(1) = true;
    create();
    start();
    EXPECT_EQ(s_.branch.CIN(4, 1), 4.1);
    EXPECT_EQ(s_.branch.CIN(9, 1), 9.1);
    EXPECT_EQ(s_.branch.CIN(5, 1), 0.0);
    step_to(1.5);
    EXPECT_DOUBLE_EQ(s_.branch.CIN_FILE_VALUE(9, 1), 0.5 * 9.1 + 0.5 * 9.2);
    EXPECT_DOUBLE_EQ(s_.branch.QIN_FILE_VALUE(1), 15);
    EXPECT_DOUBLE_EQ(s_.branch.TIN_FILE_VALUE(1), 6);
    EXPECT_EQ(s_.branch.CIN_FILE_VALUE(5, 1), 0.0);
}

TEST_F(BoundaryDataTest, PrecipitationAlwaysSteps) {
    build({});
    s_.wb.PRECIPITATION_ON(1) = true;
    write("PRE1.npt", {rec({1.0, 1e-3}), rec({2.0, 2e-3}), rec({3.0, 3e-3})});
    write("PRET1.npt", {rec({1.0, 5}), rec({2.0, 6}), rec({3.0, 7})});
    s_.branch.INFLOW_INTERPOLATION_ON(1) = true;
    create();
    start();
    EXPECT_EQ(s_.branch.PRECIPITATION_RATE(1), 1e-3);
    step_to(1.0);
    step_to(1.9);
    EXPECT_EQ(s_.branch.PRECIPITATION_RATE(1), 1e-3);
    EXPECT_EQ(s_.branch.PRECIPITATION_TEMPERATURE(1), 5);
    step_to(2.0);
    EXPECT_EQ(s_.branch.PRECIPITATION_RATE(1), 2e-3);
    EXPECT_EQ(data_->PRECIPITATION_RATE_PREV_JDAY(1), 2.0);
}

// External heads: profiles of layers 2 to the head segment's bottom layer at
// set-up, continued over lines; the concentration file holds one profile per
// active constituent but the one named AGE.
TEST_F(BoundaryDataTest, HeadProfilesAndConcentrationGroups) {
    Grid g;
    g.nl = 22;
    build(g);
    s_.branch.UPSTREAM_FLOW_BOUNDARY(1) = false;
    s_.branch.UPSTREAM_EXTERNAL_HEAD(1) = true;
    s_.branch.HEAD_INTERPOLATION_ON(1) = true;
    s_.seg.BOTTOM_LAYER(2) = 20;  // 19 values: lines of 9, 9 and 1
    s_.run.CONSTITUENT_COMPUTATION_ON = true;
    s_.param.NACTIVE_CONSTITUENTS = 3;
    s_.param.ACTIVE_CONSTITUENT_LIST(1) = 3;
    s_.param.ACTIVE_CONSTITUENT_LIST(2) = 5;
    s_.param.ACTIVE_CONSTITUENT_LIST(3) = 7;
    s_.param.CONSTITUENT_NAME(3) = "     TDS";
    s_.param.CONSTITUENT_NAME(5) = "     AGE";
    s_.param.CONSTITUENT_NAME(7) = "      DO";
    write("ELUH1.npt", {rec({1.0, 100}), rec({2.0, 102}), rec({3.0, 104})});
    auto profile = [](double day, double base) {
        std::vector<std::string> lines;
        std::string line = rec({day});
        for (int k = 2; k <= 20; ++k) {
            if (k > 2 && (k - 2) % 9 == 0) {
                lines.push_back(line);
                line = "   label";
            }
            line += rec({base + k});
        }
        lines.push_back(line);
        return lines;
    };
    std::vector<std::string> uht, uhc;
    for (int r = 1; r <= 3; ++r) {
        for (auto& l : profile(r, 10.0 * r)) uht.push_back(l);
        for (auto& l : profile(r, 100.0 * r)) uhc.push_back(l);   // constituent 3
        for (auto& l : profile(r, 1000.0 * r)) uhc.push_back(l);  // constituent 7
    }
    write("UHT1.npt", uht);
    write("UHC1.npt", uhc);
    create();
    start();
    EXPECT_EQ(s_.branch.ELUH(1), 100);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_TEMPERATURE(2, 1), 12);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_TEMPERATURE(20, 1), 30);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_TEMPERATURE(21, 1), 0.0);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_CONCENTRATION(11, 3, 1), 111);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_CONCENTRATION(20, 7, 1), 1020);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_CONCENTRATION(11, 5, 1), 0.0);
    EXPECT_EQ(data_->UPSTREAM_HEAD_CONCENTRATION_NEXT(20, 7, 1), 2020);
    // The bottom layer of the head segment rises during the run: the records
    // keep the length they had at set-up.
    s_.seg.BOTTOM_LAYER(2) = 10;
    step_to(1.0);
    step_to(2.0);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_TEMPERATURE(20, 1), 40);
    EXPECT_EQ(s_.branch.UPSTREAM_HEAD_CONCENTRATION(20, 7, 1), 2020);
    step_to(2.5);
    EXPECT_DOUBLE_EQ(s_.branch.UPSTREAM_HEAD_TEMPERATURE(10, 1), 0.5 * 30 + 0.5 * 40);
    EXPECT_DOUBLE_EQ(s_.branch.ELUH(1), 103);
    EXPECT_DOUBLE_EQ(s_.branch.UPSTREAM_HEAD_CONCENTRATION(2, 3, 1), 0.5 * 202 + 0.5 * 302);
}

// --- interpolation ------------------------------------------------------------

TEST_F(BoundaryDataTest, InterpolatedAndSteppedValues) {
    Grid g;
    g.outlets = 2;
    g.outlet_slots = 2;
    build(g);
    s_.wb.METEOROLOGY_INTERPOLATION_ON(1) = true;
    s_.rel.STRUCTURE_INTERPOLATION_ON(1, 1) = true;  // outlet 2 steps
    create();
    start();
    step_to(1.0);
    EXPECT_EQ(s_.wb.TAIR(1), 10);  // at the previous record
    step_to(1.5);
    EXPECT_DOUBLE_EQ(s_.wb.TAIR(1), 11);  // halfway: the mean
    EXPECT_DOUBLE_EQ(s_.wb.CLOUD(1), 4);
    EXPECT_DOUBLE_EQ(s_.rel.QSTR(1, 1), 151);
    EXPECT_EQ(s_.rel.QSTR(2, 1), 102);
    EXPECT_EQ(s_.branch.QIN_FILE_VALUE(1), 10);  // its switch is off: it holds
    // Calling twice at one day gives the same values.
    data_->INTERPOLATE_INPUT_VALUES(s_);
    EXPECT_DOUBLE_EQ(s_.wb.TAIR(1), 11);
    step_to(2.0);
    EXPECT_EQ(s_.branch.QIN_FILE_VALUE(1), 20);  // then jumps
    EXPECT_EQ(s_.rel.QSTR(2, 1), 202);
    // No light-extinction file: the control-file value stays.
    s_.wbset.WATER_EXTINCTION(1) = 0.33;
    s_.wb.EXTINCTION_INTERPOLATION_ON(1) = true;
    step_to(2.5);
    EXPECT_EQ(s_.wbset.WATER_EXTINCTION(1), 0.33);
}

// Every file has its own weight: a distributed tributary whose temperature
// file has a record between the inflow file's two records is interpolated
// with each file's own pair.
TEST_F(BoundaryDataTest, DistributedTributaryFilesKeepTheirOwnWeights) {
    build(Grid{});
    s_.branch.DISTRIBUTED_TRIBUTARY_ON(1) = true;
    s_.branch.DISTRIBUTED_TRIBUTARY_INTERPOLATION_ON(1) = true;
    write("QDTR1.npt", {rec({1.0, 2}), rec({3.0, 4})});
    write("TDTR1.npt", {rec({1.0, 9}), rec({2.0, 11}), rec({3.0, 15})});
    create();
    start();
    step_to(1.5);
    EXPECT_DOUBLE_EQ(s_.branch.QDTR(1), 2.5);   // 0.75 x 2 + 0.25 x 4
    EXPECT_DOUBLE_EQ(s_.branch.TDTR(1), 10.0);  // 0.5 x 9 + 0.5 x 11
    step_to(2.5);
    EXPECT_DOUBLE_EQ(s_.branch.QDTR(1), 3.5);
    EXPECT_DOUBLE_EQ(s_.branch.TDTR(1), 13.0);
}

// Two records of one day write a jump: from that day on the later one holds.
TEST_F(BoundaryDataTest, RecordsSharingADayJumpOnThatDay) {
    build(Grid{});
    s_.branch.INFLOW_INTERPOLATION_ON(1) = true;
    write("TIN1.npt", {rec({1.0, 4}), rec({2.0, 8}), rec({2.0, 20}), rec({3.0, 20})});
    create();
    start();
    step_to(1.5);
    EXPECT_DOUBLE_EQ(s_.branch.TIN_FILE_VALUE(1), 6.0);
    step_to(2.0);
    EXPECT_DOUBLE_EQ(s_.branch.TIN_FILE_VALUE(1), 20.0);
    step_to(2.5);
    EXPECT_DOUBLE_EQ(s_.branch.TIN_FILE_VALUE(1), 20.0);
}

TEST_F(BoundaryDataTest, WindDirectionTurnsThroughTheSmallerAngle) {
    struct Case {
        double prev, next, at_half;
    };
    const double two_pi = 2 * boundary::PI;
    const Case table[] = {{6.0, 0.2, 0.5 * 6.0 + 0.5 * (0.2 + two_pi)},
                          {0.2, 6.0, 0.5 * 6.0 + 0.5 * (0.2 + two_pi)},
                          {1.0, 4.1415, 2.57075},                               // just under pi apart: no wrap
                          {1.0, 4.1416, 0.5 * (1.0 + two_pi) + 0.5 * 4.1416},  // just over pi: wrap
                          {1.0, 2.0, 1.5}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.prev);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        build({});
        s_.wb.METEOROLOGY_INTERPOLATION_ON(1) = true;
        write("met1.npt", {rec({1.0, 10, 5, 2, c.prev, 3}), rec({2.0, 12, 6, 4, c.next, 5}), rec({3.0, 1, 1, 1, 1, 1})});
        create();
        start();
        step_to(1.5);
        EXPECT_NEAR(s_.wb.PHI(1), c.at_half, 1e-12);
    }
    EXPECT_NEAR(0.5 * 6.0 + 0.5 * (0.2 + two_pi), 6.2416, 1e-4);
    // Directions exactly pi apart are interpolated as they stand.
    data_->PHI_PREV(1) = 0.0;
    data_->PHI_NEXT(1) = boundary::PI;
    data_->INTERPOLATE_INPUT_VALUES(s_);
    EXPECT_DOUBLE_EQ(s_.wb.PHI(1), 0.5 * boundary::PI);
}

// Across north the direction moves from each record toward the other through
// the smaller angle all the way between them, not only at the midpoint
// (where a turn the long way round gives the same sum): a quarter of the
// way from 6.0 rad toward 0.2 rad it stands a quarter of 0.483 rad on from
// 6.0, three quarters of the way a quarter short of 0.2 + 2 pi.
TEST_F(BoundaryDataTest, WindDirectionAcrossNorthStaysOnTheShortArcThroughoutTheInterval) {
    const double two_pi = 2 * boundary::PI;
    struct Case {
        double prev, next;
    };
    for (const Case& c : {Case{6.0, 0.2}, Case{0.2, 6.0}, Case{5.9, 0.1}}) {
        SCOPED_TRACE(c.prev);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        build({});
        s_.wb.METEOROLOGY_INTERPOLATION_ON(1) = true;
        write("met1.npt", {rec({1.0, 10, 5, 2, c.prev, 3}), rec({2.0, 12, 6, 4, c.next, 5}), rec({3.0, 1, 1, 1, 1, 1})});
        create();
        start();
        // The short arc from prev to next, signed.
        double arc = c.next - c.prev;
        if (arc > boundary::PI) arc -= two_pi;
        if (arc < -boundary::PI) arc += two_pi;
        for (double f : {0.25, 0.5, 0.75}) {
            step_to(1.0 + f);
            // The same direction, whichever turn of the circle it is written in.
            const double turned = std::remainder(s_.wb.PHI(1) - (c.prev + f * arc), two_pi);
            EXPECT_NEAR(turned, 0.0, 1e-12) << "at " << f << " of the interval: " << s_.wb.PHI(1);
        }
    }
}

// A run that starts on the day of the first records takes their values; one
// that starts before them is refused at the first file opened, naming its
// first record and the start day (the file does not cover the run).
TEST_F(BoundaryDataTest, NoValueIsCarriedBeyondItsRecords) {
    build({});
    s_.run.JDAY = 1.0;  // the day of the first record
    s_.wb.METEOROLOGY_INTERPOLATION_ON(1) = true;
    s_.branch.INFLOW_INTERPOLATION_ON(1) = true;
    write("QIN1.npt", {rec({1.0, 10}), rec({2.0, 20}), rec({3.0, 30})});
    create();
    start();
    data_->INTERPOLATE_INPUT_VALUES(s_);
    EXPECT_EQ(s_.wb.TAIR(1), 10);
    EXPECT_EQ(s_.branch.QIN_FILE_VALUE(1), 10);

    build({});
    s_.run.JDAY = 0.5;  // before the first record
    create();
    try {
        start();
        ADD_FAILURE() << "a run starting before the first record was set up";
    } catch (const InputError& e) {
        EXPECT_EQ(fs::path(e.file()).filename(), "wsc.npt") << e.what();
        EXPECT_EQ(e.line(), 4) << e.what();
        EXPECT_EQ(e.field(), "day") << e.what();
        EXPECT_NE(e.message().find("dated day 1, after day 0.5, the run's start day"), std::string::npos) << e.what();
    }
}

TEST_F(BoundaryDataTest, TributaryWithoutConcentrationFile) {
    Grid g;
    g.ntributaries = 1;
    build(g);
    s_.rel.TRIBUTARY_INTERPOLATION_ON(1) = true;
    s_.rel.CTR(3, 1) = 7.0;  // left alone
    create();
    start();
    s_.rel.CTR(3, 1) = 7.0;
    step_to(2.0);
    EXPECT_DOUBLE_EQ(s_.rel.QTR(1), 6);
    EXPECT_DOUBLE_EQ(s_.rel.TTR(1), 16);
    EXPECT_EQ(s_.rel.CTR(3, 1), 7.0);
}

// --- switches -----------------------------------------------------------------

TEST_F(BoundaryDataTest, InflowSwitchSilencesOnlyItsOwnWaterbody) {
    Grid g;
    g.nb = 2;  // two waterbodies, one branch each
    g.ntributaries = 2;
    g.nwithdrawals = 2;
    build(g);
    s_.rel.ITR(1) = 2;  // in waterbody 1
    s_.rel.ITR(2) = 6;  // in waterbody 2
    s_.rel.IWD(1) = 3;
    s_.rel.IWD(2) = 7;
    s_.wb.INFLOW_OFF(1) = true;
    s_.rel.TRIBUTARY_INTERPOLATION_ON(1) = true;
    s_.rel.TRIBUTARY_INTERPOLATION_ON(2) = true;
    s_.branch.INFLOW_INTERPOLATION_ON(1) = true;
    create();
    start();
    step_to(1.5);
    EXPECT_EQ(s_.branch.QIN(1), 0.0);
    EXPECT_EQ(s_.branch.QIN_FILE_VALUE(1), 0.0);
    EXPECT_EQ(s_.branch.QIN_FILE_VALUE(2), 20);
    EXPECT_EQ(s_.rel.QTR(1), 0.0);
    EXPECT_DOUBLE_EQ(s_.rel.QTR(2), 5.5);
    EXPECT_EQ(s_.rel.QWD(1), 0.0);
    EXPECT_EQ(s_.rel.QWD(2), 12);
    EXPECT_EQ(s_.rel.QSTR(1, 1), 101);  // outflow is its own switch
}

TEST_F(BoundaryDataTest, OutflowWindAndShortWaveSwitches) {
    Grid g;
    g.nb = 2;
    build(g);
    s_.wb.OUTFLOW_OFF(2) = true;
    s_.wb.WIND_OFF(1) = true;
    s_.wb.SHORT_WAVE_FROM_FILE(2) = true;
    s_.wb.HEAT_EXCHANGE_OFF(2) = true;
    s_.wb.METEOROLOGY_INTERPOLATION_ON(1) = true;
    s_.wb.METEOROLOGY_INTERPOLATION_ON(2) = true;
    write("met2.npt", {rec({1.0, 10, 5, 2, 1, 3, 500}), rec({2.0, 12, 6, 4, 2, 5, 100}), rec({3.0, 14, 7, 6, 3, 7, 0})});
    create();
    start();
    step_to(1.5);
    EXPECT_EQ(s_.rel.QSTR(1, 1), 101);
    EXPECT_EQ(s_.rel.QSTR(1, 2), 0.0);
    EXPECT_EQ(s_.wb.WIND(1), 0.0);
    EXPECT_DOUBLE_EQ(s_.wb.WIND(2), 3);
    EXPECT_EQ(s_.wb.SRON(2), 0.0);
}

// --- bad input ----------------------------------------------------------------

TEST_F(BoundaryDataTest, BadFilesStopTheRunAtSetUp) {
    struct Case {
        const char* file;
        std::vector<std::string> records;
        int line;
        const char* says;
    };
    const std::vector<Case> table = {
        {"QIN1.npt", {rec({1.0, 10}), rec({2.0, 20}), rec({1.5, 30})}, 6, "must not go back"},
        {"QIN1.npt", {rec({1.0, 10}), rec({2.0, 20})}, 6, "before the run's end day"},
        {"TIN1.npt", {rec({1.0, 10}), "     2.0    ten!", rec({3.0, 30})}, 5, "not a number"},
        {"met1.npt", {rec({1.0, 10, 5, 2, 1, 3})}, 5, "only one record"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        build({});
        write(c.file, c.records);
        create();
        try {
            start();
            ADD_FAILURE() << "no InputError";
        } catch (const InputError& e) {
            EXPECT_EQ(std::filesystem::path(e.file()).filename().string(), c.file);
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    create();
    build({});
    // A file that cannot be opened is refused at the line of the control
    // file that names it; so is a file without a name.
    fs::remove(dir_ / "TIN1.npt");
    s_.input_lines.control_file = "case/hs_con.npt";
    s_.input_lines.note_at("TIN_FILE", 1, 321);
    s_.input_lines.note_at("SHADE_FILE", 1, 123);
    try {
        start();
        ADD_FAILURE();
    } catch (const InputError& e) {
        EXPECT_EQ(e.file(), "case/hs_con.npt");
        EXPECT_EQ(e.line(), 321);
        EXPECT_EQ(e.field(), "TIN_FILE");
        EXPECT_NE(std::string(e.what()).find("TIN1.npt"), std::string::npos) << e.what();
    }
    for (const bool named : {false, true}) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        create();
        build({});
        s_.input_lines.control_file = "case/hs_con.npt";
        s_.input_lines.note_at("SHADE_FILE", 1, 123);
        if (named) {
            // A shade file that ends early is named with the case directory.
            write("short_shade.npt", {"       1"});
            s_.run.SHADE_FILE = Text<72>("short_shade.npt");
        } else {
            s_.run.SHADE_FILE = Text<72>("");
        }
        try {
            start();
            ADD_FAILURE();
        } catch (const InputError& e) {
            if (named) {
                // Its one line holds a label but no shade factor.
                EXPECT_EQ(fs::path(e.file()), dir_ / "short_shade.npt");
                EXPECT_EQ(e.line(), 4);
            } else {
                EXPECT_EQ(e.file(), "case/hs_con.npt");
                EXPECT_EQ(e.line(), 123);
                EXPECT_EQ(e.field(), "SHADE_FILE");
            }
        }
    }
}

// The bundled example's boundary files, read through the year as the time
// loop reads them: every step ends at the next input day.
TEST(BundledExampleBoundary, FilesCoverTheYear) {
    ModelState s;
    Dimensions& d = s.dims;
    d.NWATERBODIES = 1;
    d.NBRANCHES = 1;
    d.NSEGMENTS = 26;
    d.NLAYERS = 32;
    d.NOUTLETS_MAX = 1;
    d.NSUSPENDED_SOLIDS = 1;
    d.NALGAE = 2;
    d.NCBOD = 1;
    LAYOUT_CONSTITUENT_SLOTS(d);
    ALLOCATE_MODEL_STATE(s);
    if (s.rel.QSTR.empty()) s.rel.QSTR.allocate("QSTR", d.NOUTLETS_MAX, d.NBRANCHES);
    s.run.START_JDAY = s.run.JDAY = 1.0;
    s.run.END_JDAY = 366.0;
    s.run.CONSTITUENT_COMPUTATION_ON = true;
    s.run.WIND_SHELTERING_FILE = "wsc.npt";
    s.run.SHADE_FILE = "shd.npt";
    s.files.METEOROLOGY_FILE(1) = "met.npt";
    s.files.QIN_FILE(1) = "qin_br1.npt";
    s.files.TIN_FILE(1) = "tin_br1.npt";
    s.files.CIN_FILE(1) = "cin_br1.npt";
    s.files.QSTR_FILE(1) = "qot_br1.npt";
    s.wbset.WATERBODY_FIRST_BRANCH(1) = 1;
    s.wbset.WATERBODY_LAST_BRANCH(1) = 1;
    s.branch.BRANCH_UPSTREAM_SEGMENT(1) = 2;
    s.branch.BRANCH_DOWNSTREAM_SEGMENT(1) = 25;
    s.branch.UPSTREAM_FLOW_BOUNDARY(1) = true;
    s.branch.DOWNSTREAM_FLOW_BOUNDARY(1) = true;
    s.branch.INFLOW_INTERPOLATION_ON(1) = true;
    s.rel.OUTLET_COUNT(1) = 1;
    s.rel.STRUCTURE_INTERPOLATION_ON(1, 1) = true;
    s.wb.METEOROLOGY_INTERPOLATION_ON(1) = true;
    // The light extinction is built from the water's constituents: no file.
    // Inflow constituents: every computed one, in slot order.
    const Integer inflow[] = {1,           d.SUSPENDED_SOLIDS_FIRST_INDEX, d.PO4_INDEX,  d.NH4_INDEX,
                              d.NO3_INDEX, d.LDOM_INDEX,  d.RDOM_INDEX,  d.LPOM_INDEX,  d.RPOM_INDEX,
                              d.ALGAE_FIRST_INDEX, d.ALGAE_LAST_INDEX, d.DO_INDEX, d.TIC_INDEX,
                              d.ALKALINITY_INDEX};
    const Integer ninflow = static_cast<Integer>(std::size(inflow));
    s.branch.NINFLOW_CONSTITUENTS(1) = ninflow;
    for (Integer n = 1; n <= ninflow; ++n) s.param.INFLOW_CONSTITUENT_LIST(n, 1) = inflow[n - 1];

    BoundaryData data(fs::path(HS_SOURCE_DIR) / "examples" / "reservoir");
    data.TIME_VARYING_DATA(s);
    s.run.NEXT_INPUT_JDAY = s.run.JDAY;
    Real inflow_volume = 0.0, outflow_volume = 0.0;
    int steps = 0;
    while (s.run.JDAY < s.run.END_JDAY) {
        if (s.run.JDAY >= s.run.NEXT_INPUT_JDAY) data.ADVANCE_INPUT_RECORDS(s, s.run.NEXT_INPUT_JDAY);
        data.INTERPOLATE_INPUT_VALUES(s);
        ASSERT_GT(s.run.NEXT_INPUT_JDAY, s.run.JDAY);
        ASSERT_GT(s.wb.TAIR(1), -30.0);
        ASSERT_LT(s.wb.TAIR(1), 40.0);
        ASSERT_LE(s.wb.TDEW(1), s.wb.TAIR(1));
        ASSERT_GE(s.wb.WIND(1), 0.0);
        ASSERT_GE(s.wb.CLOUD(1), 0.0);
        ASSERT_LE(s.wb.CLOUD(1), 10.0 + 1e-12);
        // Turbid runoff, and hard water near its equilibrium with the air.
        ASSERT_GT(s.branch.CIN_FILE_VALUE(d.SUSPENDED_SOLIDS_FIRST_INDEX, 1), 1.0);
        ASSERT_LT(s.branch.CIN_FILE_VALUE(d.SUSPENDED_SOLIDS_FIRST_INDEX, 1), 50.0);
        ASSERT_GT(s.branch.CIN_FILE_VALUE(d.TIC_INDEX, 1), 14.0);
        ASSERT_LT(s.branch.CIN_FILE_VALUE(d.TIC_INDEX, 1), 15.0);
        ASSERT_GT(s.branch.QIN_FILE_VALUE(1), 10.0);
        ASSERT_GT(s.branch.CIN_FILE_VALUE(d.DO_INDEX, 1), 5.0);
        const Real dlt = std::min(3600.0, (s.run.NEXT_INPUT_JDAY - s.run.JDAY) * 86400.0 + 1.0);
        inflow_volume += s.branch.QIN_FILE_VALUE(1) * dlt;
        outflow_volume += s.rel.QSTR(1, 1) * dlt;
        s.run.JDAY += dlt / 86400.0;
        ++steps;
    }
    EXPECT_GT(steps, 8000);
    // Inflow and release balance over the year to within a few per cent.
    EXPECT_NEAR(outflow_volume / inflow_volume, 1.0, 0.03);
}

}  // namespace
}  // namespace hs

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "core/errors.hpp"
#include "core/number_format.hpp"
#include "output_fixture.hpp"

namespace hs {
namespace {

using namespace output_testing;

void one_epiphyton(Dimensions& d) { d.NEPIPHYTON = 1; }

// A state with distinct values in the restored arrays.
void fill_running_state(ModelState& s) {
    auto& r = s.run;
    r.NIT = 77, r.NV = 2, r.KMIN = 3, r.IMIN = 5;
    r.JDAY = 245.99, r.DAY_OF_YEAR = 245, r.CALENDAR_YEAR = 2021;
    r.CLOCK_SECONDS = 245.99 * 86400.0;
    r.FLUX_INTERVAL_SECONDS = 1234.5;
    r.DLT = 1483.2, r.DLTAV = 939.14, r.MINDLT = 60.0, r.JDMIN = 200.1, r.DLT_STABLE = 1700.0;
    r.DLT_LAST_UNCUT = 1500.0;
    r.WITHDRAWAL_OUTPUT_DATE_INDEX = 2, r.WITHDRAWAL_OUTPUT_NEXT_JDAY = 246.5;
    r.RESTART_DATE_INDEX = 1, r.TIME_SERIES_DATE_INDEX = 1, r.DLT_DATE_INDEX = 1;
    for (auto* a : {&s.files.SNAPSHOT_DATE_INDEX, &s.files.SCREEN_DATE_INDEX, &s.files.PROFILE_DATE_INDEX,
                    &s.files.TABLE_DATE_INDEX, &s.files.CONTOUR_DATE_INDEX, &s.files.VECTOR_PLOT_DATE_INDEX,
                    &s.files.FLUX_DATE_INDEX})
        a->fill(1);
    s.files.SNAPSHOT_DATE_INDEX(1) = 2;
    s.files.SNAPSHOT_NEXT_JDAY(1) = 250.0;
    s.out.PROFILE_RECORD_COUNT(1) = 9;
    s.out.FLUX_INTERVAL_START(1) = 1000.0;
    s.wb.KTWB(1) = 3;
    for (int i = 1; i <= s.dims.NSEGMENTS; ++i) {
        s.seg.Z(i) = 0.1 * i + 1.0 / 3.0;
        s.seg.ELWS(i) = 105.0 + 0.01 * i;
        s.seg.SURFACE_LAYER_OF_SEGMENT(i) = 3;
        s.seg.ICE_COVERED(i) = i % 2 == 0;
        s.seg.Q(i) = 2.5 * i;
        for (int k = 1; k <= s.dims.NLAYERS; ++k) {
            s.cell.T2(k, i) = 10.0 + k + i / 7.0;
            s.cell.U(k, i) = 0.01 * k - 0.003 * i;
            s.cell.SEDIMENT(k, i) = 0.5 * k;
            s.conc.CONCENTRATION_NEW(k, i, 1) = 100.0 + k - i;
            s.conc.CONCENTRATION(k, i, 1) = 100.0 + k - i;
            s.conc.EPIPHYTON_AREAL_DENSITY(k, i, 1) = 0.25 * i;
            s.conc.KINETIC_FLUX_SUM(k, i, 9) = 1.0e-7 * k * i;
        }
    }
}

// The run that reads the file: the control file's days around day 245.99.
void within_the_run(ModelState& s) {
    s.run.START_JDAY = 1.0;
    s.run.END_JDAY = 366.0;
}

template <class A>
bool same_bits(const A& a, const A& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(*a.data())) == 0;
}

struct Pair {
    OutputCase writer{CaseSpec{}, one_epiphyton};
    OutputCase reader{CaseSpec{}, one_epiphyton};
    std::filesystem::path written;

    Pair() {
        fill_running_state(writer.s());
        WRITE_RESTART_FILE(*writer.model);
        written = writer.dir.path / "rso245.opt";
        reader.s().run.RESTART_INPUT_ON = true;
        reader.s().run.RESTART_INPUT_FILE = Text<72>("rso245.opt");
        within_the_run(reader.s());
    }
    // Puts `text` into the reader's case as its restart file.
    void give(const std::string& text) { std::ofstream(reader.dir.path / "rso245.opt", std::ios::binary) << text; }
    std::string text() const { return OutputCase::read(written); }
};

TEST(RestartFile, IsNamedAfterTheWholeDayAndReadsBackBitForBit) {
    Pair p;
    // JDAY 245.99 is named after day 245.
    ASSERT_TRUE(std::filesystem::exists(p.written));
    p.give(p.text());
    READ_RESTART_FILE(*p.reader.model);
    const ModelState& a = p.writer.s();
    ModelState& b = p.reader.s();
    EXPECT_EQ(b.run.NIT, 77);
    EXPECT_EQ(b.run.KMIN, 3);
    EXPECT_EQ(b.run.JDAY, a.run.JDAY);
    EXPECT_EQ(b.run.DAY_OF_YEAR, 245);
    EXPECT_EQ(b.run.FLUX_INTERVAL_SECONDS, 1234.5);
    EXPECT_EQ(b.run.DLT_STABLE, 1700.0);
    EXPECT_EQ(b.run.DLT_LAST_UNCUT, 1500.0);
    EXPECT_EQ(b.run.WITHDRAWAL_OUTPUT_DATE_INDEX, 2);
    EXPECT_EQ(b.run.WITHDRAWAL_OUTPUT_NEXT_JDAY, 246.5);
    EXPECT_EQ(b.files.SNAPSHOT_DATE_INDEX(1), 2);
    EXPECT_EQ(b.files.SNAPSHOT_NEXT_JDAY(1), 250.0);
    EXPECT_EQ(b.out.PROFILE_RECORD_COUNT(1), 9);
    EXPECT_EQ(b.out.FLUX_INTERVAL_START(1), 1000.0);
    EXPECT_EQ(b.wb.KTWB(1), 3);
    EXPECT_TRUE(same_bits(a.seg.Z, b.seg.Z));
    EXPECT_TRUE(same_bits(a.seg.ICE_COVERED, b.seg.ICE_COVERED));
    EXPECT_TRUE(same_bits(a.cell.T2, b.cell.T2));
    EXPECT_TRUE(same_bits(a.cell.U, b.cell.U));
    EXPECT_TRUE(same_bits(a.cell.SEDIMENT, b.cell.SEDIMENT));
    EXPECT_TRUE(same_bits(a.conc.EPIPHYTON_AREAL_DENSITY, b.conc.EPIPHYTON_AREAL_DENSITY));
    EXPECT_TRUE(same_bits(a.conc.KINETIC_FLUX_SUM, b.conc.KINETIC_FLUX_SUM));
    // Transport starts from the restored concentrations, not from zero.
    EXPECT_TRUE(same_bits(b.conc.CONCENTRATION_OLD, a.conc.CONCENTRATION_NEW));
    EXPECT_FALSE(b.run.RESTART_SHORT_LAYOUT);
    // The step's carried work arrays wait for the end of set-up.
    b.seg.Q.fill(0.0);
    RESTORE_CARRIED_STATE(*p.reader.model);
    EXPECT_TRUE(same_bits(a.seg.Q, b.seg.Q));
}

// The text of the first `records` records of a restart file (each record
// starts on a new line: the records are found by their first values).
std::string first_records(Pair& p, int records) {
    // Write a file of records 1..records by cutting the full one at the start
    // of record records + 1, found by rewriting the state with a marker.
    const std::string full = p.text();
    ModelState& s = p.writer.s();
    const Real keep = s.cell.SEDIMENT(1, 1);
    s.cell.SEDIMENT(1, 1) = 123456.75;  // first value of record 12
    WRITE_RESTART_FILE(*p.writer.model);
    const std::string marked = p.text();
    s.cell.SEDIMENT(1, 1) = keep;
    const auto at = marked.find("\n123456.75 ");
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(records, 11);
    return full.substr(0, at + 1);
}

TEST(RestartFile, AnOlderFileWithoutTheLastRecordsIsReadWithAWarning) {
    Pair p;
    p.give(first_records(p, 11));
    ModelState& b = p.reader.s();
    b.cell.SEDIMENT.fill(9.0);
    READ_RESTART_FILE(*p.reader.model);
    EXPECT_TRUE(b.run.RESTART_SHORT_LAYOUT);
    EXPECT_DOUBLE_EQ(b.cell.SEDIMENT(4, 4), 0.0);
    EXPECT_DOUBLE_EQ(b.run.DLT_LAST_UNCUT, b.run.DLT);  // a true step to grow from
    EXPECT_EQ(b.run.WITHDRAWAL_OUTPUT_DATE_INDEX, 0);  // set-up starts it afresh
    OPEN_WARNING_AND_ERROR_FILES(p.reader.model->run_files, p.reader.dir.path);
    WARN_SHORT_RESTART_FILE(*p.reader.model);
    p.reader.model->run_files.warning.close();
    const std::string w = OutputCase::read(p.reader.dir.path / "hs.wrn");
    EXPECT_EQ(lines_of(w).size(), 1u);
    EXPECT_NE(w.find("rso245.opt"), std::string::npos);
    EXPECT_TRUE(b.run.WARNING_WRITTEN);
}

// A refused restart file: the message names the file and the record.
void expect_refused(Pair& p, const std::string& text, const std::string& record) {
    p.give(text);
    try {
        READ_RESTART_FILE(*p.reader.model);
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("rso245.opt"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(record), std::string::npos) << e.what();
    }
}

TEST(RestartFile, AFileCutShortOrFromOtherDimensionsIsRefused) {
    Pair p;
    const std::string full = p.text();
    // Cut short inside record 7.
    const auto lines = lines_of(full);
    std::string cut;
    for (std::size_t n = 0; n < 12; ++n) cut += lines[n] + "\n";
    expect_refused(p, cut, "restart record 7");
    // Written by a grid of 9 layers: every array one layer longer.
    CaseSpec nine;
    nine.nlayers = 9;
    OutputCase bigger(nine, one_epiphyton);
    fill_running_state(bigger.s());
    WRITE_RESTART_FILE(*bigger.model);
    expect_refused(p, OutputCase::read(bigger.dir.path / "rso245.opt"), "restart record");
    // A missing file.
    Pair q;
    q.reader.s().run.RESTART_INPUT_FILE = Text<72>("none.opt");
    EXPECT_THROW(READ_RESTART_FILE(*q.reader.model), InputError);
}

// The kinetic rate state of the last kinetics step, which the steps up to the
// next one reuse, comes back with the flag that says whether the coming step
// is a kinetics step; a file written before it was carried makes the first
// step a kinetics step; a file cut inside it is refused.
TEST(RestartFile, TheRatesOfTheLastKineticsStepComeBackWithTheKineticsStepFlag) {
    Pair p;
    ModelState& a = p.writer.s();
    p.writer.model->kinetics.KINETICS(a);
    a.run.KINETICS_THIS_STEP = false;
    a.run.BAROMETRIC_PRESSURE_RATIO = 0.987654321;
    a.conc.CONSTITUENT_KINETIC_SOURCE_SINK(3, 4, 1) = 1.25e-6;
    a.conc.KINETIC_FLUX_RATE(3, 4, 51) = -2.5e-7;
    a.conc.DERIVED_CONCENTRATION.data()[7] = 7.8125;
    a.cell.AEROBIC_FACTOR(3, 4) = 1.0;
    p.writer.model->kinetics.EPIPHYTON_TEMPERATURE_MULTIPLIER(3, 4, 1) = 0.625;
    WRITE_RESTART_FILE(*p.writer.model);
    const std::string full = p.text();

    const auto read_into_set_up = [&](const std::string& text) {
        p.give(text);
        ModelState& b = p.reader.s();
        p.reader.model->kinetics = Kinetics{};
        p.reader.model->kinetics.KINETICS(b);
        b.conc.CONSTITUENT_KINETIC_SOURCE_SINK.fill(0.0);
        b.run.BAROMETRIC_PRESSURE_RATIO = 0.0;
        READ_RESTART_FILE(*p.reader.model);
        b.run.CONSTITUENT_COMPUTATION_ON = true;
        b.run.KINETICS_THIS_STEP = true;  // as set-up starts every run
        RESTORE_CARRIED_STATE(*p.reader.model);
        return &b;
    };

    ModelState* b = read_into_set_up(full);
    EXPECT_FALSE(b->run.KINETICS_THIS_STEP);
    EXPECT_EQ(b->run.BAROMETRIC_PRESSURE_RATIO, 0.987654321);
    EXPECT_TRUE(same_bits(a.conc.CONSTITUENT_KINETIC_SOURCE_SINK, b->conc.CONSTITUENT_KINETIC_SOURCE_SINK));
    EXPECT_TRUE(same_bits(a.conc.KINETIC_FLUX_RATE, b->conc.KINETIC_FLUX_RATE));
    EXPECT_TRUE(same_bits(a.conc.DERIVED_CONCENTRATION, b->conc.DERIVED_CONCENTRATION));
    EXPECT_TRUE(same_bits(a.cell.AEROBIC_FACTOR, b->cell.AEROBIC_FACTOR));
    EXPECT_EQ(p.reader.model->kinetics.EPIPHYTON_TEMPERATURE_MULTIPLIER(3, 4, 1), 0.625);

    // The same file without its last record: the rates are computed anew.
    const auto at = full.find("\nF 0.987654321");
    ASSERT_NE(at, std::string::npos);
    b = read_into_set_up(full.substr(0, at + 1));
    EXPECT_TRUE(b->run.KINETICS_THIS_STEP);
    EXPECT_FALSE(b->run.RESTART_SHORT_LAYOUT);
    EXPECT_EQ(b->conc.CONSTITUENT_KINETIC_SOURCE_SINK(3, 4, 1), 0.0);

    // Cut inside the record: its last line dropped, and the records after
    // it (an empty record 16 in a case without pipes) with it.
    const auto from_15 = lines_of(full.substr(at + 1));
    std::size_t record_15 = 0;
    while (record_15 < from_15.size() && !from_15[record_15].empty()) ++record_15;
    ASSERT_GT(record_15, 1u);
    std::string cut = full.substr(0, at + 1);
    for (std::size_t n = 0; n + 1 < record_15; ++n) cut += from_15[n] + "\n";
    expect_refused(p, cut, "restart record 15");
}

// The epiphyton rates and limiting factors of the last step, which the
// next step's constituent and sediment kinetics read, come back; a file of
// the layout before they were carried is refused in a case whose epiphyton
// grow (its continuation would start their uptake from nothing) and read
// in one without.
TEST(RestartFile, TheEpiphytonRatesComeBackAndAFileWithoutThemIsRefusedWhereEpiphytonGrow) {
    Pair p;
    ModelState& a = p.writer.s();
    a.conc.EPIPHYTON_RATES.data()[0] = 0.123456789;  // the first value of the last record
    a.conc.EPIPHYTON_GROWTH_RATE(3, 4, 1) = 1.5e-5;
    a.conc.EPIPHYTON_BURIAL_RATE(3, 4, 1) = 2.5e-9;
    a.conc.EPIPHYTON_LIGHT_LIMIT(3, 4, 1) = 0.25;
    a.conc.EPIPHYTON_SILICA_LIMIT(2, 5, 1) = 0.75;
    WRITE_RESTART_FILE(*p.writer.model);
    const std::string full = p.text();
    ModelState& b = p.reader.s();
    p.give(full);
    READ_RESTART_FILE(*p.reader.model);
    b.conc.EPIPHYTON_RATES.fill(0.0);  // as a fresh set-up might leave them
    RESTORE_CARRIED_STATE(*p.reader.model);
    EXPECT_TRUE(same_bits(a.conc.EPIPHYTON_RATES, b.conc.EPIPHYTON_RATES));
    EXPECT_TRUE(same_bits(a.conc.EPIPHYTON_LIGHT_LIMIT, b.conc.EPIPHYTON_LIGHT_LIMIT));
    EXPECT_TRUE(same_bits(a.conc.EPIPHYTON_SILICA_LIMIT, b.conc.EPIPHYTON_SILICA_LIMIT));

    const auto at = full.find("\n0.123456789 ");
    ASSERT_NE(at, std::string::npos);
    const std::string older = full.substr(0, at + 1);
    b.run.CONSTITUENT_COMPUTATION_SWITCH = Keyword("      ON");
    b.wbset.EPIPHYTON_SWITCH(1, 1) = Text<8>("      ON");
    expect_refused(p, older, "restart record 18");
    try {
        READ_RESTART_FILE(*p.reader.model);
    } catch (const InputError& e) {
        EXPECT_EQ(e.field(), "EPIPHYTON_RATES");
        EXPECT_NE(std::string(e.message()).find("earlier version"), std::string::npos) << e.what();
    }
    b.wbset.EPIPHYTON_SWITCH(1, 1) = Text<8>("     OFF");
    p.give(older);
    EXPECT_NO_THROW(READ_RESTART_FILE(*p.reader.model));
    // Cut inside the record: refused whatever the case.
    expect_refused(p, full.substr(0, full.size() - 40) + "\n", "restart record 18");
}

void one_pipe(Dimensions& d) {
    d.NEPIPHYTON = 1;
    d.NPIPES = 1;
}

// The unsteady solution inside a pipe goes on from where it stood; a file
// without it starts the pipe afresh.
TEST(RestartFile, APipeGoesOnFromItsLastSolution) {
    OutputCase writer{CaseSpec{}, one_pipe}, reader{CaseSpec{}, one_pipe};
    fill_running_state(writer.s());
    for (auto* c : {&writer, &reader}) {
        c->model->pipes.PIPE_FLOW_INITIALIZE(c->s());
        c->model->kinetics.KINETICS(c->s());
    }
    auto& wp = writer.model->pipes.flags;
    auto& ws = writer.s().struc;
    ASSERT_EQ(ws.PIPE_SOLUTION.extent(2), 1);
    wp.PIPE_FIRST_CALL(1) = false;
    wp.PIPE_RESTART(1) = false;
    wp.PIPE_MAX_VELOCITY(1) = 1.0 / 3.0;
    ws.PIPE_SOLUTION(4, 1) = 0.4375;
    ws.PIPE_NODE_VELOCITY_PREVIOUS(3, 1) = -0.2;
    ws.PIPE_DISCHARGE_PREVIOUS(1) = 2.0 / 7.0;
    ws.PIPE_SUBSTEP_PREVIOUS(1) = 12.5;
    ws.PIPE_DISCHARGE(1) = 2.0 / 7.0;
    WRITE_RESTART_FILE(*writer.model);
    const std::string full = OutputCase::read(writer.dir.path / "rso245.opt");
    reader.s().run.RESTART_INPUT_ON = true;
    reader.s().run.RESTART_INPUT_FILE = Text<72>("rso245.opt");
    within_the_run(reader.s());

    std::ofstream(reader.dir.path / "rso245.opt", std::ios::binary) << full;
    READ_RESTART_FILE(*reader.model);
    RESTORE_CARRIED_STATE(*reader.model);
    auto& rp = reader.model->pipes.flags;
    auto& rs = reader.s().struc;
    EXPECT_FALSE(rp.PIPE_FIRST_CALL(1));
    EXPECT_FALSE(rp.PIPE_RESTART(1));
    EXPECT_EQ(rp.PIPE_MAX_VELOCITY(1), 1.0 / 3.0);
    EXPECT_TRUE(same_bits(ws.PIPE_SOLUTION, rs.PIPE_SOLUTION));
    EXPECT_TRUE(same_bits(ws.PIPE_NODE_VELOCITY_PREVIOUS, rs.PIPE_NODE_VELOCITY_PREVIOUS));
    EXPECT_EQ(rs.PIPE_DISCHARGE_PREVIOUS(1), 2.0 / 7.0);
    EXPECT_EQ(rs.PIPE_SUBSTEP_PREVIOUS(1), 12.5);

    // Without its last record (which starts with the two flags) the file is
    // an older one: the pipe starts afresh.
    const auto at = full.rfind("\nF F ");
    ASSERT_NE(at, std::string::npos);
    const std::string older = full.substr(0, at + 1);
    OutputCase fresh{CaseSpec{}, one_pipe};
    fresh.model->pipes.PIPE_FLOW_INITIALIZE(fresh.s());
    fresh.model->kinetics.KINETICS(fresh.s());
    fresh.s().run.RESTART_INPUT_ON = true;
    fresh.s().run.RESTART_INPUT_FILE = Text<72>("rso245.opt");
    within_the_run(fresh.s());
    std::ofstream(fresh.dir.path / "rso245.opt", std::ios::binary) << older;
    READ_RESTART_FILE(*fresh.model);
    EXPECT_TRUE(fresh.model->pipes.flags.PIPE_FIRST_CALL(1));
    EXPECT_EQ(fresh.s().struc.PIPE_SUBSTEP_PREVIOUS(1), 0.0);
}

TEST(RestartFile, ASurfaceLayerOutsideTheGridIsRefused) {
    Pair p;
    p.writer.s().wb.KTWB(1) = 12;  // a grid of 8 layers has no layer 12
    WRITE_RESTART_FILE(*p.writer.model);
    expect_refused(p, p.text(), "record 9");
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

using namespace output_testing;

// Token `n` (0-based) of line `line` (1-based) of a text replaced by `value`.
std::string with_token(const std::string& text, std::size_t line, std::size_t n, const std::string& value) {
    auto lines = lines_of(text);
    std::istringstream in(lines.at(line - 1));
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    tokens.at(n) = value;
    std::string l;
    for (const auto& t : tokens) l += (l.empty() ? "" : " ") + t;
    lines[line - 1] = l;
    std::string out;
    for (const auto& x : lines) out += x + "\n";
    return out;
}

// The first line (1-based) whose text starts with `start`, after line `after`.
std::size_t line_starting(const std::string& text, const std::string& start, std::size_t after = 0) {
    const auto lines = lines_of(text);
    for (std::size_t n = after; n < lines.size(); ++n)
        if (lines[n].rfind(start, 0) == 0) return n + 1;
    ADD_FAILURE() << "no line starts with " << start;
    return 1;
}

std::string without_line(const std::string& text, std::size_t line, bool twice) {
    auto lines = lines_of(text);
    if (twice)
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line - 1), lines[line - 1]);
    else
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line - 1));
    std::string out;
    for (const auto& x : lines) out += x + "\n";
    return out;
}

// Record 10 of the fixture: ICE_COVERED of segments 1..8, then ICETH, on
// one line; record 11 (U first) starts on the next.
std::size_t record_10(const std::string& t) { return line_starting(t, "F T F T F T F T "); }
std::size_t record_11(const std::string& t) { return record_10(t) + 1; }
// Record 9, on the line before: KTWB, then the surface layers of the segments.
std::size_t record_9(const std::string& t) { return record_10(t) - 1; }

struct Damage {
    const char* name;
    std::string (*damage)(const std::string&);
    // The refusal: record, the start of the field's name and a piece of the
    // message; the line is that of the damaged value (0: not checked).
    const char* record;
    const char* field;
    const char* message;
    std::size_t (*line)(const std::string&);
};

std::size_t line_3(const std::string&) { return 3; }
std::size_t line_1(const std::string&) { return 1; }

const Damage damages[] = {
    {"day_after_the_end_of_the_run", [](const std::string& t) { return with_token(t, 3, 0, "400.0"); },
     "restart record 3", "JDAY", "within the run, from day 1.000 to day 366.000", line_3},
    {"day_before_the_start_of_the_run", [](const std::string& t) { return with_token(t, 3, 0, "-50.0"); },
     "restart record 3", "JDAY", "within the run", line_3},
    {"a_letter_in_a_value", [](const std::string& t) { return with_token(t, 3, 3, "1.5x3"); }, "restart record 3",
     "CLOCK_SECONDS", "is not a number", line_3},
    {"not_a_number", [](const std::string& t) { return with_token(t, record_11(t), 2, "NaN"); }, "restart record 11",
     "U(3,1)", "is not a number", record_11},
    {"a_negative_step_count", [](const std::string& t) { return with_token(t, 1, 0, "-77"); }, "restart record 1",
     "NIT", "never negative", line_1},
    {"a_timestep_of_zero", [](const std::string& t) { return with_token(t, 3, 5, "0.0"); }, "restart record 3", "DLT",
     "positive", line_3},
    {"a_surface_layer_above_the_grid", [](const std::string& t) { return with_token(t, record_9(t), 0, "1"); },
     "restart record 9", "KTWB", "lies outside 2 .. 7", record_9},
    {"a_negative_layer_index", [](const std::string& t) { return with_token(t, record_9(t), 4, "-3"); },
     "restart record 9", "SURFACE_LAYER_OF_SEGMENT(4)", "lies outside 0 .. 8", record_9},
    {"a_negative_ice_thickness", [](const std::string& t) { return with_token(t, record_10(t), 8, "-0.5"); },
     "restart record 10", "ICETH(1)", "ice thickness", record_10},
    {"a_value_too_many_on_a_line",
     [](const std::string& t) {
         auto lines = lines_of(t);
         lines[0] += " 12";
         std::string out;
         for (const auto& x : lines) out += x + "\n";
         return out;
     },
     "restart record 1", "", "more values than the record holds", line_1},
    {"a_repeated_line", [](const std::string& t) { return without_line(t, record_11(t) + 1, true); },
     "restart record 11", "", "more values than the record holds", nullptr},
    {"a_lost_line", [](const std::string& t) { return without_line(t, record_11(t) + 1, false); },
     "restart record", "", "", nullptr},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedRestartFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedRestartFile, IsRefusedNamingTheLineAndTheField) {
    const Damage& d = GetParam();
    Pair p;
    const std::string intact = p.text();
    const std::string damaged = d.damage(intact);
    ASSERT_NE(damaged, intact);
    p.give(damaged);
    try {
        READ_RESTART_FILE(*p.reader.model);
        FAIL() << "accepted";
    } catch (const InputError& e) {
        EXPECT_NE(e.file().find("rso245.opt"), std::string::npos) << e.what();
        EXPECT_EQ(e.card().rfind(d.record, 0), 0u) << e.what();
        EXPECT_EQ(e.field().rfind(d.field, 0), 0u) << e.what();
        EXPECT_NE(e.message().find(d.message), std::string::npos) << e.what();
        if (d.line) {
            EXPECT_EQ(static_cast<std::size_t>(e.line()), d.line(damaged)) << e.what();
        }
        EXPECT_GT(e.line(), 0) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRestartFile, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedRestartFile, TheIntactFileIsAcceptedAtEitherEndOfTheRun) {
    for (const Real day : {1.0, 366.0}) {
        Pair p;
        p.give(with_token(p.text(), 3, 0, format_fixed_min(day, 1)));
        EXPECT_NO_THROW(READ_RESTART_FILE(*p.reader.model)) << day;
        EXPECT_EQ(p.reader.s().run.JDAY, day);
    }
}

// A run must never write a file it cannot read back: a value that is not
// finite anywhere in what the file would hold stops the run naming it, and
// no file is written.
TEST(RestartFile, AValueThatIsNotFiniteStopsTheRunBeforeTheFileIsWritten) {
    struct Case {
        const char* named;
        void (*spoil)(ModelState&);
    };
    const Case cases[] = {
        {"WIND_SHEAR_DECAY(3, 2)", [](ModelState& s) { s.cell.WIND_SHEAR_DECAY(3, 2) = std::nan(""); }},
        {"DLT_STABLE", [](ModelState& s) { s.run.DLT_STABLE = HUGE_VAL; }},
        {"ICETH(4)", [](ModelState& s) { s.seg.ICETH(4) = -HUGE_VAL; }},
        {"KINETIC_FLUX_SUM(2, 3, 9)", [](ModelState& s) { s.conc.KINETIC_FLUX_SUM(2, 3, 9) = std::nan(""); }},
    };
    for (const Case& c : cases) {
        OutputCase w{CaseSpec{}, one_epiphyton};
        fill_running_state(w.s());
        c.spoil(w.s());
        try {
            WRITE_RESTART_FILE(*w.model);
            ADD_FAILURE() << c.named << ": written";
        } catch (const NonFiniteValue& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("rso245.opt"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(w.dir.path / "rso245.opt")) << c.named;
    }
}

}  // namespace
}  // namespace hs

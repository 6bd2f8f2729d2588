// Damaged input never crashes the program or runs on with garbage: each
// damaged copy of a real case either runs through set-up or is refused with
// an InputError (or an allocation refusal for an absurd count).  Run under
// the sanitizers, this also catches reads outside arrays and records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/array.hpp"
#include "core/errors.hpp"
#include "driver/hydrostrat.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void write_lines(const fs::path& p, const std::vector<std::string>& lines, std::size_t count) {
    std::ofstream out(p, std::ios::trunc);
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) out << lines[i] << '\n';
}

enum class Outcome { ran, refused };

// Runs set-up on the case.  Bad input must be refused with one InputError
// that names a file of the case and the line to mend; anything else (an
// allocation failure, a non-finite value, any other exception) fails the
// test.
Outcome run_case(const fs::path& dir, const std::string& what) {
    auto model = std::make_unique<hs::Model>(dir);
    model->set_up_only = true;
    try {
        hs::HYDROSTRAT(*model);
        return Outcome::ran;
    } catch (const hs::InputError& e) {
        const fs::path named(e.file());
        EXPECT_EQ(named.parent_path(), dir) << what << ": " << e.what();
        EXPECT_TRUE(fs::exists(named)) << what << ": " << e.what();
        EXPECT_GT(e.line(), 0) << what << ": " << e.what();
        return Outcome::refused;
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << e.what();
        return Outcome::refused;
    }
}

class DamagedInput : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() /
                   (std::string("hs_damaged_") + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "examples" / "river_reservoir"))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(DamagedInput, EveryTruncationOfTheInputFilesIsRefused) {
    ASSERT_EQ(run_case(dir, "undamaged case"), Outcome::ran);
    for (const char* name : {"hs_con.npt", "bth_wb1.npt", "bth_wb2.npt", "graph.npt", "vpr_wb2.npt",
                             "qin_br1.npt", "met_wb2.npt"}) {
        const auto original = read_lines(dir / name);
        ASSERT_FALSE(original.empty()) << name;
        for (std::size_t keep = 0; keep < original.size(); ++keep) {
            write_lines(dir / name, original, keep);
            const std::string what = std::string(name) + " cut to " + std::to_string(keep) + " lines";
            EXPECT_EQ(run_case(dir, what), Outcome::refused) << what;
        }
        write_lines(dir / name, original, original.size());
    }
}

TEST_F(DamagedInput, DamagedFieldsAreRefusedOrRunCleanly) {
    const char* damage[] = {"    abcd", "-9999999", " 9999999", "       0", "      -1", "  1.5e99", "     2.5"};
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const char* name : {"hs_con.npt", "bth_wb1.npt", "graph.npt"}) {
        const auto original = read_lines(dir / name);
        ASSERT_FALSE(original.empty()) << name;
        for (int trial = 0; trial < 150; ++trial) {
            auto lines = original;
            const std::size_t line = next() % lines.size();
            const int field = static_cast<int>(next() % 10);  // columns 1-80
            const char* text = damage[next() % (sizeof damage / sizeof *damage)];
            std::string& l = lines[line];
            if (l.size() < static_cast<std::size_t>(8 * field + 8)) l.resize(static_cast<std::size_t>(8 * field + 8), ' ');
            l.replace(static_cast<std::size_t>(8 * field), 8, text);
            write_lines(dir / name, lines, lines.size());
            run_case(dir, std::string(name) + " line " + std::to_string(line + 1) + " field " +
                              std::to_string(field) + " = \"" + text + "\"");
        }
        write_lines(dir / name, original, original.size());
    }
}

// Refusals made at set-up, after the control file is closed, name the file
// as the readers do (with the case directory) and the line to mend: for a
// file that is missing or unnamed, the line of hs_con.npt that names it.
TEST_F(DamagedInput, SetUpRefusalsNameTheFileAndTheLine) {
    struct Case {
        const char* what;
        const char* file;        // changed
        int line;                // changed line (1-based)
        const char* text;        // its new text, or nullptr to remove the file
        const char* named_file;  // in the refusal
        int named_line;
        const char* field;
    };
    const Case cases[] = {
        {"sloped water surface below the grid bottom", "bth_wb1.npt", 8,
         " 139.500 139.500 100.000 138.500 138.000 137.500 137.000 136.500 136.000 135.500", "bth_wb1.npt", 8,
         "ELWS"},
        {"missing inflow file", "qin_br1.npt", 0, nullptr, "hs_con.npt", 764, "QIN_FILE"},
        {"missing meteorology file", "met_wb1.npt", 0, nullptr, "hs_con.npt", 748, "METEOROLOGY_FILE"},
        {"missing vertical profile file", "vpr_wb2.npt", 0, nullptr, "hs_con.npt", 757, "VERTICAL_PROFILE_FILE"},
        {"unnamed vertical profile file", "hs_con.npt", 757, "VPR FILE", "hs_con.npt", 757,
         "VERTICAL_PROFILE_FILE"},
        {"unnamed shade file", "hs_con.npt", 741, "SHD FILE", "hs_con.npt", 741, "SHADE_FILE"},
        {"shade file cut short", "shd.npt", 5, "", "shd.npt", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto original = read_lines(dir / c.file);
        if (!c.text) {
            fs::remove(dir / c.file);
        } else {
            auto lines = original;
            ASSERT_GE(lines.size(), static_cast<std::size_t>(c.line));
            lines[static_cast<std::size_t>(c.line - 1)] = c.text;
            // An empty text cuts the file at that line.
            write_lines(dir / c.file, lines, *c.text ? lines.size() : static_cast<std::size_t>(c.line - 1));
        }
        auto model = std::make_unique<hs::Model>(dir);
        try {
            hs::HYDROSTRAT(*model);
            ADD_FAILURE() << "not refused";
        } catch (const hs::InputError& e) {
            EXPECT_EQ(fs::path(e.file()), dir / c.named_file) << e.what();
            EXPECT_EQ(e.line(), c.named_line) << e.what();
            if (*c.field) { EXPECT_EQ(e.field(), c.field) << e.what(); }
        }
        write_lines(dir / c.file, original, original.size());
    }
}

// The every-kind case (tests/driver/every_kind: one structure of every kind,
// a file of every kind the boundary data reads), damaged file by file: cut
// short at spread-out lines and with fields overwritten.  Each damage is
// refused naming a file of the case and a line, or sets up cleanly.
class DamagedEveryKind : public ::testing::TestWithParam<const char*> {
protected:
    fs::path dir;
    void SetUp() override {
        std::string file = GetParam();
        for (char& c : file)
            if (c == '.') c = '_';
        dir = fs::temp_directory_path() / ("hs_every_kind_" + std::to_string(::getpid()) + "_" + file);
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "tests" / "driver" / "every_kind"))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_P(DamagedEveryKind, EachDamageIsRefusedWhereItStandsOrRunsCleanly) {
    const std::string name = GetParam();
    ASSERT_EQ(run_case(dir, "undamaged every-kind case"), Outcome::ran);
    const auto original = read_lines(dir / name);
    ASSERT_FALSE(original.empty()) << name;

    // Cut short at a dozen lines spread over the file, the first and the
    // last among them.
    const std::size_t n = original.size();
    for (std::size_t c = 0; c < 12; ++c) {
        const std::size_t keep = c * (n - 1) / 11;
        write_lines(dir / name, original, keep);
        const std::string what = name + " cut to " + std::to_string(keep) + " lines";
        EXPECT_EQ(run_case(dir, what), Outcome::refused) << what;
    }

    // Fields overwritten with letters, huge or tiny numbers, zeros, signs,
    // control characters.
    const std::string damage[] = {"    abcd", "-9999999", " 9999999", "       0", "      -1", "  1.5e99",
                                  "     2.5", " 1.0E-99", "-1.0E+30", "  -0.001", std::string("\0\t   1.0", 8)};
    std::uint32_t seed = 2026u + static_cast<std::uint32_t>(name.size()) * 7919u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int trial = 0; trial < 30; ++trial) {
        auto lines = original;
        const std::size_t line = next() % lines.size();
        const int field = static_cast<int>(next() % 10);  // columns 1-80
        const std::string& text = damage[next() % (sizeof damage / sizeof *damage)];
        std::string& l = lines[line];
        if (l.size() < static_cast<std::size_t>(8 * field + 8)) l.resize(static_cast<std::size_t>(8 * field + 8), ' ');
        l.replace(static_cast<std::size_t>(8 * field), 8, text);
        write_lines(dir / name, lines, lines.size());
        run_case(dir, name + " line " + std::to_string(line + 1) + " field " + std::to_string(field) + " = \"" +
                          text + "\"");
    }
    write_lines(dir / name, original, original.size());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedEveryKind,
    ::testing::Values("hs_con.npt", "graph.npt", "bth_wb1.npt", "bth_wb2.npt", "vpr_wb2.npt", "lpr_wb1.npt",
                      "met_wb1.npt", "met_wb2.npt", "wsc.npt", "shd.npt", "ext_wb1.npt", "ext_wb2.npt", "gate.npt",
                      "qwd.npt", "qot_br2.npt", "qtr_tr1.npt", "ttr_tr1.npt", "ctr_tr1.npt", "qdt_br2.npt",
                      "tdt_br2.npt", "cdt_br2.npt", "pre_br2.npt", "tpr_br2.npt", "cpr_br2.npt", "euh_br1.npt",
                      "tuh_br1.npt", "cuh_br1.npt"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string n = info.param;
        for (char& c : n)
            if (c == '.') c = '_';
        return n;
    });

TEST_F(DamagedInput, InputRefusedLateInSetUpLeavesNoWarningOrErrorFile) {
    // The meteorology is opened at the end of set-up, after hs.err and
    // hs.wrn have been created.
    fs::remove(dir / "met_wb2.npt");
    const std::string cmd = std::string(HS_EXECUTABLE) + " " + dir.string() + " >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2);
    EXPECT_FALSE(fs::exists(dir / "hs.err"));
    EXPECT_FALSE(fs::exists(dir / "hs.wrn"));
}

// Every input file of the case saved with other line ends (a lone carriage
// return, as an old editor writes them, or a carriage return and line feed)
// sets the model up exactly as the original: no header swallows the records
// after it.
TEST_F(DamagedInput, LineEndsOfAnyKindAreLineEnds) {
    auto set_up = [&] {
        auto m = std::make_unique<hs::Model>(dir);
        m->set_up_only = true;
        hs::HYDROSTRAT(*m);
        return m;
    };
    const auto original = set_up();
    const auto& a = original->state;
    std::vector<std::pair<fs::path, std::vector<std::string>>> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".npt") files.emplace_back(e.path(), read_lines(e.path()));
    for (const char* end : {"\r", "\r\n"}) {
        for (const auto& [path, lines] : files) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            for (const auto& l : lines) out << l << end;
        }
        const auto again = set_up();
        const auto& b = again->state;
        const std::string what = end[1] ? "CR LF" : "CR";
        EXPECT_EQ(b.run.START_JDAY, a.run.START_JDAY) << what;
        EXPECT_EQ(b.dims.NSEGMENTS, a.dims.NSEGMENTS) << what;
        for (hs::Integer w = 1; w <= a.dims.NWATERBODIES; ++w) {
            EXPECT_EQ(b.wb.TAIR(w), a.wb.TAIR(w)) << what;
            EXPECT_EQ(b.wb.WIND(w), a.wb.WIND(w)) << what;
        }
        for (hs::Integer i = 1; i <= a.dims.NSEGMENTS; ++i) {
            EXPECT_EQ(b.seg.SHADE_INPUT(i), a.seg.SHADE_INPUT(i)) << what << " segment " << i;
            EXPECT_EQ(b.seg.WIND_SHELTERING(i), a.seg.WIND_SHELTERING(i)) << what << " segment " << i;
            EXPECT_EQ(b.seg.ELWS(i), a.seg.ELWS(i)) << what << " segment " << i;
        }
        EXPECT_TRUE(b.cell.CELL_WIDTH.size() == a.cell.CELL_WIDTH.size() &&
                    std::equal(a.cell.CELL_WIDTH.begin(), a.cell.CELL_WIDTH.end(), b.cell.CELL_WIDTH.begin()))
            << what;
        EXPECT_TRUE(std::equal(a.cell.TEMPERATURE.begin(), a.cell.TEMPERATURE.end(), b.cell.TEMPERATURE.begin()))
            << what;
        EXPECT_TRUE(b.out.CONSTITUENT_GRAPH_SWITCH(1) == a.out.CONSTITUENT_GRAPH_SWITCH(1)) << what;
    }
}

}  // namespace

namespace {

// Field n (columns 8n+1 .. 8n+8) of line `line` (1-based) of a case file
// overwritten with `text`; n = -1 replaces the whole line.
struct FieldEdit {
    const char* file;
    int line;
    int field;
    const char* text;
};

void apply_edit(const fs::path& dir, const FieldEdit& e) {
    auto lines = read_lines(dir / e.file);
    ASSERT_GE(lines.size(), static_cast<std::size_t>(e.line)) << e.file;
    std::string& l = lines[static_cast<std::size_t>(e.line - 1)];
    if (e.field < 0) {
        l = e.text;
    } else {
        const std::size_t at = static_cast<std::size_t>(8 * e.field);
        if (l.size() < at + 8) l.resize(at + 8, ' ');
        l.replace(at, 8, e.text);
    }
    write_lines(dir / e.file, lines, lines.size());
}

// A value that no real weather, water or bathymetry can have, in one file of
// the every-kind case, and the refusal it draws: the file, the line and the
// field to mend, and what is wrong.
struct ImpossibleValue {
    const char* what;
    std::vector<FieldEdit> edits;
    const char* named_file;
    int named_line;
    const char* field;
    const char* says;
};

void PrintTo(const ImpossibleValue& v, std::ostream* os) { *os << v.what; }

class ImpossibleInput : public ::testing::TestWithParam<ImpossibleValue> {
protected:
    fs::path dir;
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("hs_impossible_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "tests" / "driver" / "every_kind"))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_P(ImpossibleInput, IsRefusedNamingFileLineAndField) {
    const ImpossibleValue& c = GetParam();
    for (const FieldEdit& e : c.edits) apply_edit(dir, e);
    auto model = std::make_unique<hs::Model>(dir);
    model->set_up_only = true;
    try {
        hs::HYDROSTRAT(*model);
        ADD_FAILURE() << c.what << ": not refused";
    } catch (const hs::InputError& e) {
        EXPECT_EQ(fs::path(e.file()), dir / c.named_file) << e.what();
        EXPECT_EQ(e.line(), c.named_line) << e.what();
        EXPECT_EQ(e.field(), c.field) << e.what();
        EXPECT_NE(e.message().find(c.says), std::string::npos) << e.what();
    }
}

// clang-format off
const ImpossibleValue IMPOSSIBLE_VALUES[] = {
    {"air_temperature_1000", {{"met_wb1.npt", 4, 1, "  1000.0"}}, "met_wb1.npt", 4, "TAIR",
     "the air temperature 1000 deg C lies outside -100 to 70 deg C"},
    // Blanks inside a field are ignored: "10 34 7" in columns 9-16 reads 10347.
    {"space_separated_meteorology", {{"met_wb1.npt", 4, -1, "   1.000 10 34 7 124 4 2.5 3.1 5.0"}}, "met_wb1.npt",
     4, "TAIR", "the air temperature 10347 deg C lies outside -100 to 70 deg C"},
    {"dew_point_100", {{"met_wb1.npt", 5, 2, "   100.0"}}, "met_wb1.npt", 5, "TDEW",
     "the dew-point temperature 100 deg C lies outside -100 to 60 deg C"},
    {"negative_wind", {{"met_wb2.npt", 4, 3, "    -5.0"}}, "met_wb2.npt", 4, "WIND",
     "the wind speed -5 m/s lies outside 0 to 100 m/s"},
    {"absurd_wind", {{"met_wb2.npt", 5, 3, "   1.0E4"}}, "met_wb2.npt", 5, "WIND", "the wind speed 10000 m/s"},
    {"negative_cloud_cover", {{"met_wb1.npt", 4, 5, "    -5.0"}}, "met_wb1.npt", 4, "CLOUD",
     "the cloud cover -5 tenths lies outside 0 to 10 tenths"},
    {"cloud_cover_in_percent", {{"met_wb1.npt", 4, 5, "    80.0"}}, "met_wb1.npt", 4, "CLOUD", "cloud cover 80 tenths"},
    {"short_wave_1e5", {{"hs_con.npt", 71, 2, "      ON"}, {"met_wb1.npt", 4, 6, "   1.0E5"}}, "met_wb1.npt", 4, "SRON",
     "the short-wave solar radiation (94 per cent of it is kept) 100000 W/m^2 lies outside -50 to 1500 W/m^2"},
    {"negative_wind_sheltering", {{"wsc.npt", 5, 3, "  -1.000"}}, "wsc.npt", 5, "WIND_SHELTERING(12)",
     "the wind-sheltering coefficient (factor on the wind speed) -1 lies outside 0 to 10"},
    {"shade_factor_1e5", {{"shd.npt", 6, 1, "   1.0E5"}}, "shd.npt", 6, "SHADE_INPUT(3)",
     "the shade factor (share of the short wave that reaches the water; negative: computed) 100000 lies above 1"},
    {"negative_shade_reduction", {{"shd.npt", 6, 1, "  -1.000"}, {"shd.npt", 6, 6, "  -0.500"}}, "shd.npt", 6,
     "SHADE_REDUCTION_LEFT_INSIDE(3)", "the shade reduction factor -0.5 lies outside 0 to 1"},
    {"negative_light_extinction", {{"ext_wb1.npt", 4, 1, "  -0.500"}}, "ext_wb1.npt", 4, "WATER_EXTINCTION",
     "the light extinction coefficient of water -0.5 1/m lies outside 0 to 1000 1/m"},
    {"negative_withdrawal", {{"qwd.npt", 5, 1, "  -5.000"}}, "qwd.npt", 5, "QWD(1)",
     "the withdrawal flow -5 m^3/s lies outside 0 to 1e+06 m^3/s"},
    {"negative_outflow", {{"qot_br2.npt", 4, 1, " -22.000"}}, "qot_br2.npt", 4, "QSTR(1)",
     "the outflow through an outlet structure -22 m^3/s"},
    {"absurd_tributary_inflow", {{"qtr_tr1.npt", 4, 1, "   1.0E7"}}, "qtr_tr1.npt", 4, "QTR",
     "the tributary inflow (negative: a loss) 1e+07 m^3/s lies outside -1e+06 to 1e+06 m^3/s"},
    {"tributary_at_minus_19", {{"ttr_tr1.npt", 4, 1, " -19.000"}}, "ttr_tr1.npt", 4, "TTR",
     "the tributary temperature -19 deg C lies outside -2.5 to 100 deg C"},
    {"negative_tributary_concentration", {{"ctr_tr1.npt", 5, 3, "  -9.500"}}, "ctr_tr1.npt", 5, "CTR(16)",
     "the tributary concentration -9.5 g/m^3 lies outside 0 to 1e+06 g/m^3"},
    {"distributed_tributary_boiling", {{"tdt_br2.npt", 4, 1, " 150.000"}}, "tdt_br2.npt", 4, "TDTR",
     "the distributed-tributary temperature 150 deg C"},
    {"negative_distributed_concentration", {{"cdt_br2.npt", 5, 1, "  -1.000"}}, "cdt_br2.npt", 5, "CDT(1)",
     "the distributed-tributary concentration -1 g/m^3"},
    {"negative_precipitation", {{"pre_br2.npt", 4, 1, "  -0.001"}}, "pre_br2.npt", 4, "PRECIPITATION_RATE",
     "the precipitation rate -0.001 m/s lies outside 0 to 0.01 m/s"},
    {"precipitation_at_1000", {{"tpr_br2.npt", 5, 1, " 1000.00"}}, "tpr_br2.npt", 5, "PRECIPITATION_TEMPERATURE",
     "the precipitation temperature 1000 deg C"},
    {"negative_precipitation_concentration", {{"cpr_br2.npt", 4, 1, "  -5.000"}}, "cpr_br2.npt", 4,
     "PRECIPITATION_CONCENTRATION(1)", "the precipitation concentration -5 g/m^3"},
    {"head_elevation_beyond_any", {{"euh_br1.npt", 4, 1, "   1.0E6"}}, "euh_br1.npt", 4, "ELUH",
     "the water-surface elevation of the upstream head 1e+06 m"},
    {"head_below_the_grid_bottom", {{"euh_br1.npt", 5, 1, "  50.000"}}, "euh_br1.npt", 5, "ELUH",
     "the water-surface elevation of the upstream head 50.000 m does not lie above the bottom of the grid in "
     "segment 2, 135.000 m: the boundary column would hold no water"},
    {"head_temperature_beyond_boiling", {{"tuh_br1.npt", 5, 3, " 120.000"}}, "tuh_br1.npt", 5,
     "UPSTREAM_HEAD_TEMPERATURE(layer 4)", "the upstream-head temperature 120 deg C"},
    {"negative_head_concentration", {{"cuh_br1.npt", 5, 2, " -10.500"}}, "cuh_br1.npt", 5,
     "UPSTREAM_HEAD_CONCENTRATION(layer 3)", "the upstream-head concentration -10.5 g/m^3"},
    {"negative_gate_opening", {{"hs_con.npt", 143, 5, "    GATE"}, {"gate.npt", 4, 1, "  -1.500"}}, "gate.npt", 4,
     "GATE_VALUE(1)", "the gate opening -1.5 lies outside 0 to 100000"},
    {"gate_sill_beyond_any_elevation", {{"gate.npt", 5, 1, "   1.0E6"}}, "gate.npt", 5, "GATE_VALUE(1)",
     "the gate sill elevation 1e+06 m lies outside -100000 to 100000 m"},
    // A series that begins after the run's start day (day 120) would lend its
    // first record to the days before it.
    {"meteorology_beginning_after_the_start", {{"met_wb1.npt", 4, 0, " 121.000"}}, "met_wb1.npt", 4, "day",
     "the first record is dated day 121, after day 120, the run's start day"},
    {"inflow_beginning_after_the_start", {{"qtr_tr1.npt", 4, 0, " 122.500"}}, "qtr_tr1.npt", 4, "day",
     "after day 120, the run's start day"},
    // The shade file: a line without its values, a line of computed shade
    // cut short, and a line too many (which shifts every segment below it).
    {"shade_line_without_values", {{"shd.npt", 6, -1, "SEG3"}}, "shd.npt", 6, "SHADE_INPUT(3)",
     "the line of segment 3 holds no shade factor"},
    {"computed_shade_cut_short", {{"shd.npt", 6, -1, "SEG3      -1.000   0.000   0.000"}}, "shd.npt", 6,
     "SHADE_WINDOW_END_DAY(3)", "ends before its last field"},
    {"shade_line_too_many", {{"shd.npt", 6, -1, "SEG3       1.000\nSEG3       1.000"}}, "shd.npt", 28, "",
     "the file holds more lines than the grid's 24 segments"},
    // A width deleted from a column: layer 5 of segment 14 closes it, and the
    // wet cells below would be lost.
    {"zero_width_between_wet_cells", {{"bth_wb2.npt", 30, 4, "     0.0"}}, "bth_wb2.npt", 30, "CELL_WIDTH",
     "segment 14, layer 5: a width of 0 lies between the width of layer 4 and that of layer 6"},
    // A hairline cell (its stable timestep would hold the run at the floor).
    {"hairline_cell_width", {{"bth_wb2.npt", 30, 7, " 1.5E-07"}}, "bth_wb2.npt", 30, "CELL_WIDTH",
     "segment 14, layer 8: the width 1.5e-07 m is below 0.01 m"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, ImpossibleInput, ::testing::ValuesIn(IMPOSSIBLE_VALUES),
                         [](const ::testing::TestParamInfo<ImpossibleValue>& info) { return info.param.what; });

// Values that are unusual but real are read as written: a tributary or a
// distributed tributary that loses water, a dew point above the air
// temperature (supersaturated air, or the two columns swapped), water just
// below 0 deg C, a closed column below its last wet layer.  The dew point
// draws one warning in hs.wrn, naming the file and the first such line.
TEST_F(DamagedInput, UnusualButRealValuesAreReadAndTheDewPointAboveTheAirIsWarnedOfOnce) {
    const fs::path every = fs::path(HS_SOURCE_DIR) / "tests" / "driver" / "every_kind";
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(every))
        if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    for (const FieldEdit& e : std::vector<FieldEdit>{{"qtr_tr1.npt", 4, 1, "  -2.000"},
                                                     {"qdt_br2.npt", 5, 1, "  -0.500"},
                                                     {"ttr_tr1.npt", 4, 1, "  -1.900"},
                                                     {"met_wb2.npt", 4, 2, "  16.000"},
                                                     {"met_wb2.npt", 5, 2, "  17.000"},
                                                     {"bth_wb2.npt", 30, 8, "     0.0"}})
        apply_edit(dir, e);
    ASSERT_EQ(run_case(dir, "unusual values"), Outcome::ran);
    const auto warnings = read_lines(dir / "hs.wrn");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], (dir / "met_wb2.npt").string() +
                               ":4: the dew-point temperature (TDEW 16 deg C) is above the air temperature (TAIR 15 "
                               "deg C); it is taken as written (later records of this file are not reported)");
}

// Card titles that begin with the card's name in capitals ("SPILLWAY
// upstream ends" after the SPILLWAYS card, whose records are labelled
// SPILLWAY) give header records the labels of the records before them.  The
// labels are never read for values, and a correct file draws no word about
// record counts.
TEST_F(DamagedInput, LabelsThatRepeatAnotherCardsDrawNoHintOnACorrectFile) {
    auto lines = read_lines(dir / "hs_con.npt");
    int changed = 0;
    for (std::string& l : lines) {
        const std::size_t n = std::min<std::size_t>(8, l.size());
        const std::string label = l.substr(0, n);
        if (label.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) continue;
        for (std::size_t c = 0; c < n; ++c) l[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(l[c])));
        ++changed;
    }
    ASSERT_GT(changed, 100);
    write_lines(dir / "hs_con.npt", lines, lines.size());
    ::testing::internal::CaptureStderr();
    auto model = std::make_unique<hs::Model>(dir);
    model->set_up_only = true;
    EXPECT_NO_THROW(hs::HYDROSTRAT(*model));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("record count"), std::string::npos) << err;
}

// A record repeated whose fields hold a word ("    TERM"): standing where
// the next card's header should, only its label tells that it belongs to
// the card before.  A label is no proof by itself and draws no warning, but
// the error the shift causes (a caption line read as data) names it.
TEST_F(DamagedInput, ALabelOutOfPlaceIsNamedByTheErrorItLeadsTo) {
    auto lines = read_lines(dir / "hs_con.npt");
    lines.insert(lines.begin() + 72, lines[71]);  // line 72, the second waterbody's heat exchange
    write_lines(dir / "hs_con.npt", lines, lines.size());
    ::testing::internal::CaptureStderr();
    auto model = std::make_unique<hs::Model>(dir);
    model->set_up_only = true;
    std::string error;
    try {
        hs::HYDROSTRAT(*model);
    } catch (const hs::InputError& e) {
        error = e.what();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("record count"), std::string::npos) << err;
    EXPECT_NE(error.find("(line 73's label \"HEATEXCH\" reads like card HEAT EXCHANGE, yet the line stands where "
                         "card ICE has a header record"),
              std::string::npos)
        << error;
}

// One record too many in a card (a constituent name repeated) shifts every
// later card.  The first line that shows it (the left-over record where the
// next card has its header) draws a warning, and the error that comes many
// cards later points back at it.
TEST_F(DamagedInput, ARecordTooManyIsTracedToWhereTheCardsWentOff) {
    struct Case {
        const char* what;
        int line;     // line of hs_con.npt repeated (> 0) or removed (< 0)
        int noticed;  // the line the warning names
        const char* says;
    };
    const Case cases[] = {
        {"constituent name repeated", 363, 380,
         "this line (label \"ALK\") reads like a data record, yet the line stands where card DERIVED "
         "CONSTITUENTS has a header record: the record count of an earlier card may be off"},
        {"derived constituent removed", -400, 406,
         "this line (label \"FLUX1\") reads like a data record, yet the line stands where card FLUX OUTPUT "
         "has a header record"},
        // No line before the error reads like data: the error itself says
        // what the line it cannot read may be.
        {"column-table record removed", -273, 0,
         "if this line is a title or column captions, the record count of this or an earlier card is off"},
        {"timestep date removed", -36, 36,
         "this line (label \"DLTMAX\") reads like a data record, yet the line stands where card MAXIMUM "
         "TIMESTEPS has a header record"},
    };
    const auto original = read_lines(dir / "hs_con.npt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lines = original;
        const std::size_t at = static_cast<std::size_t>(std::abs(c.line) - 1);
        if (c.line > 0) lines.insert(lines.begin() + static_cast<long>(at) + 1, lines[at]);
        else lines.erase(lines.begin() + static_cast<long>(at));
        write_lines(dir / "hs_con.npt", lines, lines.size());
        ::testing::internal::CaptureStderr();
        auto model = std::make_unique<hs::Model>(dir);
        model->set_up_only = true;
        std::string error;
        try {
            hs::HYDROSTRAT(*model);
        } catch (const hs::InputError& e) {
            error = e.what();
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(error.empty()) << "not refused";
        if (c.noticed == 0) {
            EXPECT_EQ(err.find("record count"), std::string::npos) << err;
            EXPECT_NE(error.find(std::string("(") + c.says + ")"), std::string::npos) << error;
            continue;
        }
        const std::string warning = "hydrostrat: warning: " + (dir / "hs_con.npt").string() + ":" +
                                    std::to_string(c.noticed) + ": " + c.says;
        EXPECT_NE(err.find(warning), std::string::npos) << err;
        EXPECT_NE(error.find("(line " + std::to_string(c.noticed) + " (label"), std::string::npos) << error;
    }
    write_lines(dir / "hs_con.npt", original, original.size());
}

}  // namespace

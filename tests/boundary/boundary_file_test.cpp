#include "boundary/boundary_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "boundary/input_series.hpp"
#include "core/errors.hpp"

namespace hs::boundary {
namespace {

namespace fs = std::filesystem;

class BoundaryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("hs_boundary_file_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }

    // The InputError that loading `text` with `layout` raises.
    InputError error_of(const std::string& text, RecordLayout layout, Real end = 2.0) {
        write("f.npt", text);
        try {
            BoundaryFile f(dir_, "f.npt", 40, layout, {"A", "B"});
            f.load(end);
        } catch (const InputError& e) {
            return e;
        }
        ADD_FAILURE() << "no InputError";
        return InputError("", 0, "", "", "");
    }

    fs::path dir_;
};

const char* HEAD = "title\ncolumns\n    JDAY       A       B\n";

TEST_F(BoundaryFileTest, SingleLineRecordsAndFieldForms) {
    // 12.5 centred, at the left edge, as 1.25E1; blank field; digits split by a blank.
    write("f.npt", std::string(HEAD) +
                       "     1.0  12.5  12.5      1.25E1          1 2\n"
                       "     2.5     3\n");
    BoundaryFile f(dir_, "f.npt", 41, {5, false, 1}, {});
    f.load(2.5);
    const Real* v = nullptr;
    EXPECT_EQ(f.read(v), 1.0);
    EXPECT_EQ(v[0], 12.5);
    EXPECT_EQ(v[1], 12.5);
    EXPECT_EQ(v[2], 12.5);
    EXPECT_EQ(v[3], 0.0);
    EXPECT_EQ(v[4], 12.0);
    EXPECT_EQ(f.read(v), 2.5);
    EXPECT_EQ(v[0], 3.0);   // digits without a point carry no implied decimals
    EXPECT_EQ(v[1], 0.0);   // a short line reads as zeros
    EXPECT_EQ(f.unit(), 41);
}

TEST_F(BoundaryFileTest, ContinuedRecordsTakeNineValuesALine) {
    // 10 values: two lines, the second with its value in columns 9-16; 18: two; 19: three.
    struct Case {
        int n, lines;
    };
    for (const Case c : {Case{9, 1}, Case{10, 2}, Case{18, 2}, Case{19, 3}}) {
        SCOPED_TRACE(c.n);
        std::string text = HEAD;
        for (int r = 1; r <= 3; ++r) {
            std::string line = "     " + std::to_string(r) + ".0";
            for (int k = 1; k <= c.n; ++k) {
                if (k > 1 && (k - 1) % 9 == 0) {
                    text += line + "   extra\n";  // columns past field 10 are ignored
                    line = "   label";
                }
                std::string v = std::to_string(100 * r + k);
                line += std::string(8 - v.size(), ' ') + v;
            }
            text += line + "\n";
        }
        write("f.npt", text);
        BoundaryFile f(dir_, "f.npt", 40, {c.n, true, 1}, {});
        f.load(3.0);
        const Real* v = nullptr;
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(f.read(v), r);
            for (int k = 1; k <= c.n; ++k) EXPECT_EQ(v[k - 1], 100 * r + k) << k;
        }
    }
}

TEST_F(BoundaryFileTest, LongSingleLineRecordAndGroups) {
    // A single-line record may run past column 80 (the shade-file width).
    std::string line = "     1.0";
    for (int k = 1; k <= 12; ++k) line += "     " + std::to_string(10 + k) + ".";
    write("f.npt", std::string(HEAD) + line + "\n" + "     2.0\n");
    BoundaryFile f(dir_, "f.npt", 40, {12, false, 1}, {});
    f.load(2.0);
    const Real* v = nullptr;
    f.read(v);
    EXPECT_EQ(v[11], 22.0);

    // A group of two profile records per day, each with its own day field.
    write("g.npt", std::string(HEAD) +
                       "     1.0     1.1     1.2\n     1.0     2.1     2.2\n"
                       "     2.0     3.1     3.2\n     2.0     4.1     4.2\n");
    BoundaryFile g(dir_, "g.npt", 40, {2, true, 2}, {});
    g.load(2.0);
    EXPECT_EQ(g.read(v), 1.0);
    EXPECT_EQ(v[2], 2.1);
    EXPECT_EQ(g.read(v), 2.0);
    EXPECT_EQ(v[3], 4.2);

    // A record of no values is its day alone.
    write("h.npt", std::string(HEAD) + "     1.0   99.99\n     2.0\n");
    BoundaryFile h(dir_, "h.npt", 40, {0, true, 1}, {});
    h.load(2.0);
    EXPECT_EQ(h.read(v), 1.0);
    EXPECT_EQ(h.read(v), 2.0);
}

TEST_F(BoundaryFileTest, RecordsPastTheEndDayAreReadOnDemand) {
    // Garbage after the first record at or past the end day is never reached
    // during the run's set-up, but is refused if the model reads that far.
    write("f.npt", std::string(HEAD) + "     1.0       1\n     3.0       2\n     4.0       3\n   oops\n");
    BoundaryFile f(dir_, "f.npt", 40, {1, false, 1}, {"A"});
    f.load(2.0);
    const Real* v = nullptr;
    f.read(v);
    f.read(v);
    EXPECT_EQ(f.read(v), 4.0);
    EXPECT_THROW(f.read(v), InputError);
}

TEST_F(BoundaryFileTest, TrailingBlankLinesCloseTheFile) {
    write("f.npt", std::string(HEAD) + "     1.0       1\n     3.0       2\n\n   \n");
    BoundaryFile f(dir_, "f.npt", 40, {1, false, 1}, {"A"});
    f.load(3.0);
    const Real* v = nullptr;
    f.read(v);
    f.read(v);
    try {
        f.read(v);
        FAIL();
    } catch (const InputError& e) {
        EXPECT_NE(e.message().find("ends at day 3"), std::string::npos) << e.what();
    }
}

TEST_F(BoundaryFileTest, BadInputNamesFileLineAndField) {
    struct Case {
        const char* text;
        RecordLayout layout;
        int line;
        const char* field;
        const char* says;
    };
    const Case table[] = {
        {"     1.0     1.x\n     2.0       2\n", {2, false, 1}, 4, "A", "not a number"},
        {"     1.0       1       2\n    zwei       2\n", {2, false, 1}, 5, "day", "not a number"},
        {"     1.0       1\n     0.5       2\n     3.0\n", {1, false, 1}, 5, "day", "must not go back"},
        {"     2.0       1\n     1.0       2\n", {1, false, 1}, 5, "day", "must not go back"},
        {"     1.0       1\n     1.5       2\n     1.5       3\n     1.4       4\n", {1, false, 1}, 7, "day",
         "must not go back"},
        {"     1.0       1\n", {1, false, 1}, 5, "", "only one record"},
        {"", {1, false, 1}, 4, "", "no records"},
        {"     1.0       1\n     1.5       2\n", {1, false, 1}, 6, "", "before the run's end day 2"},
        {"     1.0       1\n\n     2.0       2\n", {1, false, 1}, 5, "", "blank line"},
        {"     1.0       1\n     1.5       2\n     1.0       3\n", {1, true, 2}, 5, "day", "same day"},
        {"     1.0       1       2       3       4       5       6       7       8       9\n",
         {10, true, 1}, 5, "", "ends early"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text);
        const InputError e = error_of(std::string(HEAD) + c.text, c.layout);
        EXPECT_EQ(std::filesystem::path(e.file()).filename().string(), "f.npt");
        EXPECT_EQ(e.line(), c.line);
        EXPECT_EQ(e.field(), c.field);
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    // A header shorter than three lines.
    EXPECT_NE(std::string(error_of("one\ntwo\n", {1, false, 1}).what()).find("ends early"),
              std::string::npos);
}

// Records that share a day write a jump: all are read, in file order, and
// the file is read to its end without trouble.
TEST_F(BoundaryFileTest, RecordsSharingADayAreReadInOrder) {
    std::string text = HEAD;
    text += "     1.0       1\n     2.0       2\n     2.0       5\n     2.0       7\n     3.0       7\n";
    for (int d = 4; d <= 2000; ++d) text += "  " + std::to_string(d) + ".0       7\n";
    std::ofstream(dir_ / "jump.npt") << text;
    BoundaryFile f(dir_, "jump.npt", 40, {1, false, 1}, {"Q"});
    f.load(3.0);
    EXPECT_EQ(f.records_read(), 0);
    const Real* v = nullptr;
    const std::vector<std::pair<Real, Real>> expected = {{1, 1}, {2, 2}, {2, 5}, {2, 7}, {3, 7}, {4, 7}};
    for (const auto& [day, value] : expected) {
        EXPECT_EQ(f.read(v), day);
        EXPECT_EQ(v[0], value);
    }
    EXPECT_EQ(f.records_read(), 6);
}

TEST_F(BoundaryFileTest, MissingFileIsAnInputError) {
    try {
        BoundaryFile f(dir_, "absent.npt", 40, {1, false, 1}, {});
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(std::filesystem::path(e.file()).filename().string(), "absent.npt");
        EXPECT_EQ(e.line(), 0);
    }
}

// A value outside its series' range is refused on the line that holds it,
// a continuation line included, in the first scan and in every later read.
TEST_F(BoundaryFileTest, AValueOutsideItsSeriesIsRefusedOnItsOwnLine) {
    std::string text = "title\ncolumns\n    JDAY\n     1.0";
    for (int k = 0; k < 9; ++k) text += "     0.5";
    text += "\n            0.5    -1.0\n     2.0";
    for (int k = 0; k < 11; ++k) text += "     0.5";
    text += "\n";
    write("f.npt", text);
    BoundaryFile f(dir_, "f.npt", 40, {11, true, 1}, {});
    f.set_series(std::vector<const InputSeries*>(11, &input_series("WIND_SHELTERING")));
    try {
        f.load(2.0);
        ADD_FAILURE() << "not refused";
    } catch (const InputError& e) {
        EXPECT_EQ(e.line(), 5);
        EXPECT_EQ(e.field(), "value 11");
        EXPECT_NE(e.message().find("wind-sheltering coefficient (factor on the wind speed) -1 lies outside 0 to 10"),
                  std::string::npos)
            << e.what();
    }
}

// A record check warns of the first record it finds, with its line, once.
TEST_F(BoundaryFileTest, ARecordCheckWarnsOnceOfTheFirstRecordItFinds) {
    write("f.npt", std::string(HEAD) + "     1.0    10.0     8.0\n     2.0     9.0    12.0\n"
                                       "     3.0     9.0    13.0\n     4.0    10.0     8.0\n");
    BoundaryFile f(dir_, "f.npt", 40, {2, false, 1}, {"TAIR", "TDEW"});
    int calls = 0;
    f.set_record_check([&calls](const std::vector<Real>& r) -> std::optional<std::string> {
        ++calls;
        if (r[1] > r[0]) return "dew point above the air";
        return std::nullopt;
    });
    f.load(4.0);
    ASSERT_EQ(f.warnings().size(), 1u);
    EXPECT_EQ(f.warnings()[0], (dir_ / "f.npt").string() + ":5: dew point above the air");
    EXPECT_EQ(calls, 2) << "records after the first finding are not tested";
    const Real* v = nullptr;
    for (int r = 0; r < 4; ++r) f.read(v);
    EXPECT_EQ(f.warnings().size(), 1u) << "reading the records again warns of nothing";
}

}  // namespace
}  // namespace hs::boundary

/*
 * Checks how fixed-width text records are read, from a single field up to a whole file.
 * Table-driven tests hand strings straight to the number parsers, and another cuts fields out of a
 * record held in memory. The remaining tests go through RecordFile, mostly on a small file that
 * the fixture writes to a scratch directory. There a card is begun first, its fields are read by
 * number from the current line, and next() moves on. Bad input surfaces as an InputError carrying
 * its position.
 */
#include "core/records.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/errors.hpp"

namespace hs {

// The value is compared only when the status is ok. The implied count places the decimal point
// when none is written: digits 125 with 3 read as 0.125, and 12E2 with 2 becomes 0.12 times 100,
// so 12.
struct RealCase {
    const char* field;
    int implied;
    FieldStatus status;
    double value;
};

TEST(RecordFields, RealFieldRules) {
    const RealCase cases[] = {
        {"        ", 0, FieldStatus::ok, 0.0},          // all blank reads 0
        {"", 0, FieldStatus::ok, 0.0},                  // missing field reads 0
        {"   12.5 ", 0, FieldStatus::ok, 12.5},
        {" 1 2 . 5", 0, FieldStatus::ok, 12.5},         // blanks inside are ignored
        {"     125", 3, FieldStatus::ok, 0.125},        // implied decimals
        {"   1.25 ", 3, FieldStatus::ok, 1.25},         // a written point wins
        {"     -75", 2, FieldStatus::ok, -0.75},
        {"  1.5E-3", 0, FieldStatus::ok, 1.5e-3},
        {"  1.5D+2", 0, FieldStatus::ok, 150.0},
        {"   15E-1", 0, FieldStatus::ok, 1.5},
        {"    12E2", 2, FieldStatus::ok, 12.0},         // exponent applies to the scaled digits
        {"   1.0-3", 0, FieldStatus::ok, 1.0e-3},       // exponent with a bare sign
        {"     -.5", 0, FieldStatus::ok, -0.5},
        {"    +7. ", 0, FieldStatus::ok, 7.0},
        {"    1.2a", 0, FieldStatus::not_a_number, 0.0},
        {"     abc", 0, FieldStatus::not_a_number, 0.0},
        {"       -", 0, FieldStatus::not_a_number, 0.0},
        {"    1.2E", 0, FieldStatus::not_a_number, 0.0},
        {"    1..2", 0, FieldStatus::not_a_number, 0.0},
        {"  1E9999", 0, FieldStatus::out_of_range, 0.0},
    };
    for (const auto& c : cases) {
        // No row expects -99, so a parser that reports ok without storing a result fails the
        // comparison below.
        double v = -99;
        EXPECT_EQ(parse_real_field(c.field, c.implied, v), c.status) << '"' << c.field << '"';
        if (c.status == FieldStatus::ok) {
            EXPECT_EQ(v, c.value) << '"' << c.field << '"';
        }
    }
}

TEST(RecordFields, IntegerFieldRules) {
    struct Case {
        const char* field;
        FieldStatus status;
        Integer value;
    };
    // The last two rows sit on either side of the 32-bit limits. The lowest value is written as a
    // subtraction because 2147483648 does not fit a 32-bit int before the minus applies.
    const Case cases[] = {
        {"        ", FieldStatus::ok, 0},
        {"      42", FieldStatus::ok, 42},
        {"  4 2   ", FieldStatus::ok, 42},
        {"     -17", FieldStatus::ok, -17},
        {"     4.0", FieldStatus::decimal_point_in_integer, 0},
        {"      4a", FieldStatus::not_a_number, 0},
        {"       +", FieldStatus::not_a_number, 0},
        {"99999999999", FieldStatus::out_of_range, 0},
        {"-2147483648", FieldStatus::ok, -2147483647 - 1},
        {"2147483648", FieldStatus::out_of_range, 0},
    };
    for (const auto& c : cases) {
        Integer v = -99;
        EXPECT_EQ(parse_integer_field(c.field, v), c.status) << '"' << c.field << '"';
        if (c.status == FieldStatus::ok) {
            EXPECT_EQ(v, c.value) << '"' << c.field << '"';
        }
    }
}

TEST(RecordFields, ColumnsAndFields) {
    // Field n starts at column 8n + 1 and is eight wide, so field 2 covers columns 17-24. The
    // record stops at column 22, and the result is padded with blanks.
    const std::string rec = "LABEL   field1  field2";
    EXPECT_EQ(record_field(rec, 1), "field1  ");
    EXPECT_EQ(record_field(rec, 2), "field2  ");
    EXPECT_EQ(record_field(rec, 3), "        ");  // beyond the record: blanks
    const std::string gate(88, 'x');
    EXPECT_EQ(record_field(gate, 10), "xxxxxxxx");  // columns 81-88
}

class RecordFileTest : public ::testing::Test {
protected:
    // The process id and test name keep tests running in parallel from sharing, or removing, each
    // other's directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (std::string("hs_records_") + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& text) {
        const auto p = dir / "f.npt";
        // Binary mode keeps line endings exactly as given. The temporary stream closes at the end
        // of this statement, so the text is on disk before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

TEST_F(RecordFileTest, CardsFieldsAndCarriageReturns) {
    const auto p = write("head 1\r\nhead 2\r\nDATA          12   1.5        ON\r\nNAMES   my file.npt   \r\n");
    // The first argument is the name that errors report; the second is the path actually opened.
    RecordFile f("f.npt", p);
    f.begin_card("TEST");
    EXPECT_EQ(f.line(), 3);
    EXPECT_EQ(f.integer(1, "N"), 12);
    EXPECT_EQ(f.real(2, "X"), 1.5);
    EXPECT_TRUE(f.keyword(3) == "      ON");
    f.next();
    EXPECT_EQ(f.file_name(), "my file.npt");
    // At the end of the file try_next() returns false, where next() throws.
    EXPECT_FALSE(f.try_next());
}

TEST_F(RecordFileTest, ErrorsNameFileLineCardAndField) {
    const auto p = write("h\nh\nDATA         1x\n");
    RecordFile f("case/f.npt", p);
    f.begin_card("GRID");
    try {
        f.integer(1, "NSEGMENTS");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.file(), "case/f.npt");
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.card(), "GRID");
        EXPECT_EQ(e.field(), "NSEGMENTS");
        // Searching backwards from position 0 can match only at the start, making this a prefix
        // check.
        EXPECT_EQ(std::string(e.what()).rfind("case/f.npt:3: ", 0), 0u);
    }
    try {
        f.next();
        FAIL();
    } catch (const InputError& e) {
        // The file has three lines, so the error names the line that was wanted, one past the
        // last.
        EXPECT_EQ(e.line(), 4);
        EXPECT_NE(e.message().find("ends early"), std::string::npos);
    }
}

TEST_F(RecordFileTest, MissingFile) {
    EXPECT_THROW(RecordFile("nope.npt", (dir / "nope.npt").string()), InputError);
}

}  // namespace hs

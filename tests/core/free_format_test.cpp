// Free-format records: exact round trip of reals and the errors of the reader.
#include "core/free_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"

namespace hs {
namespace {

// Returns 4000 finite doubles: 19 chosen by hand, random bit patterns up to 3000, then 1000 of
// ordinary size. The fixed seed makes a failure repeatable. The round-trip test also takes element
// 3, which is -1.0, for its second record, so the head of the list should keep its order.
std::vector<double> awkward_doubles() {
    using L = std::numeric_limits<double>;
    std::vector<double> v = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.1,
                             1.0 / 3.0,
                             L::denorm_min(),
                             -L::denorm_min(),
                             L::min(),
                             std::nextafter(L::min(), 0.0),  // largest denormal
                             L::max(),
                             -L::max(),
                             L::epsilon(),
                             1.0e22,
                             1.0e23,
                             123456789012345678.0,
                             9007199254740993.0,
                             2.675,
                             1.0e-310};
    std::mt19937_64 random(20240611);
    while (v.size() < 3000) {
        const double x = std::bit_cast<double>(random());
        // Infinities and NaNs are dropped because the reader refuses them. The loop runs on the
        // size of the list, not on the draws, so a dropped pattern is replaced by another.
        if (std::isfinite(x)) v.push_back(x);
    }
    // Ordinary magnitudes too, not only the extreme exponents random bits give.
    std::uniform_real_distribution<double> uniform(-1.0e4, 1.0e4);
    for (int n = 0; n < 1000; ++n) v.push_back(uniform(random));
    return v;
}

TEST(FreeFormat, RealsReadBackBitForBit) {
    const std::vector<double> values = awkward_doubles();
    std::ostringstream out;
    FreeFormatWriter writer(out);
    // The whole span is one record that runs over many lines; the mixed values of the next call
    // form a second record, which must start on a line of its own.
    writer.write(std::span<const double>(values));
    writer.write(values[3], Integer{-17}, true);

    // No line is wider than the writer's limit.
    std::istringstream lines(out.str());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_LE(static_cast<int>(line.size()), FreeFormatWriter::line_width);
        ++count;
    }
    // Two records that never wrapped would give exactly two lines, so a third shows that wrapping
    // took place. It also keeps the width loop from passing on empty output.
    EXPECT_GT(count, 2);

    std::istringstream in(out.str());
    FreeFormatReader reader(in, "rso1.opt");
    // The reader takes as many values as the span holds, so the vector must have its full size
    // before the read.
    std::vector<double> back(values.size());
    double x = 0.0;
    Integer i = 0;
    Logical t = false;
    reader.read_record("record 1", {{"VALUES", std::span<double>(back)}});
    reader.read_record("record 2", {{"X", x}, {"I", i}, {"T", t}});
    // Bits are compared because == would accept 0.0 for -0.0 and so miss a lost sign.
    for (std::size_t n = 0; n < values.size(); ++n)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back[n]), std::bit_cast<std::uint64_t>(values[n]))
            << "value " << n << " = " << values[n];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(values[3]));
    EXPECT_EQ(i, -17);
    EXPECT_TRUE(t);
}

TEST(FreeFormat, WriterText) {
    std::ostringstream out;
    FreeFormatWriter writer(out);
    Array2<Integer> kb;
    kb.allocate("KB", 2, 2);
    kb(1, 1) = 1;
    kb(2, 1) = 2;
    kb(1, 2) = 3;
    kb(2, 2) = 4;
    // Text goes out as it stands, without quotes and with its inner blanks. Whole reals keep a
    // decimal point, so 3.0 does not turn into the integer 3.
    writer.write(7, 2.5, true, Logical(false), "January  15,", 3.0, -0.0, 1.0e-5);
    writer.write();
    // The array is written with its first index running fastest, which gives 1 2 3 4, and the
    // two-letter text is padded with blanks to its four characters.
    writer.write(kb, Text<4>("ab"));
    EXPECT_EQ(out.str(), "7 2.5 T F January  15, 3.0 -0.0 1e-05\n\n1 2 3 4 ab  \n");
}

// A line holds at most 100 columns: a record that fills exactly 100 stays on
// one line; one column more sends the last value to the next line.
TEST(FreeFormat, WriterWrapsAtOneHundredColumns) {
    const std::string nine = " 123456789";
    const struct {
        long long first;
        std::string expected;
    } cases[] = {
        {-123456789LL, "-123456789" + [&] { std::string t; for (int i = 0; i < 9; ++i) t += nine; return t; }() + "\n"},
        {-1234567890LL, "-1234567890" + [&] { std::string t; for (int i = 0; i < 8; ++i) t += nine; return t; }() +
                            "\n123456789\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        FreeFormatWriter writer(out);
        writer.begin_record();
        writer.put(c.first);
        // Each of these values takes a blank and nine digits. After -123456789 the line is 10 + 9
        // * 10 = 100 columns and stays whole. After -1234567890 the ninth value would end at
        // column 101, so the line closes at 11 + 8 * 10 = 91 and the value starts the next one
        // without a blank.
        for (int i = 0; i < 9; ++i) writer.put(123456789);
        writer.end_record();
        EXPECT_EQ(out.str(), c.expected);
        EXPECT_EQ(out.str().find('\n'), c.first == -123456789LL ? 100u : 91u);
    }
}

TEST(FreeFormat, ReaderSeparatorsAndFortranForms) {
    // Blanks, a tab and a comma with blanks around it each separate values. The reals include a D
    // exponent and an exponent with only a sign, so 2.5-03 is 2.5e-3.
    std::istringstream in(
        "  1, 2.5D+02\t.5\n"
        "1. 2.5-03 +3 , -4\n"
        "1.5e1 extra words 1 2 3\n"
        "skipped record\n"
        ".TRUE. f T\n");
    FreeFormatReader reader(in, "test.npt");
    Integer a = 0, c = 0, d = 0;
    double b[5] = {};
    Array1<Logical> flags;
    flags.allocate("FLAGS", 3);
    // One record gathers its values across lines: three from the first, four from the second, and
    // E from the start of the third. The words after 1.5e1 are never converted, so they raise no
    // error.
    reader.read_record("record 1", {{"A", a}, {"B", std::span<double>(b, 4)}, {"C", c}, {"D", d}, {"E", b[4]}});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b[0], 250.0);
    EXPECT_EQ(b[1], 0.5);
    EXPECT_EQ(b[2], 1.0);
    EXPECT_EQ(b[3], 2.5e-3);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, -4);
    EXPECT_EQ(b[4], 15.0);
    EXPECT_EQ(reader.line(), 3);
    reader.read_record("empty record", {});  // takes a line of its own
    // The same reading in separate steps, where read may be called between begin_record and
    // end_record.
    reader.begin_record("flags");
    reader.read("FLAGS", flags);
    reader.end_record();
    EXPECT_TRUE(flags(1));
    EXPECT_FALSE(flags(2));
    EXPECT_TRUE(flags(3));
}

struct ErrorCase {
    const char* text;
    const char* item;  // as named in the message
    int line;
    const char* says;  // part of the message
};

TEST(FreeFormat, ReaderErrorsNameFileLineRecordAndItem) {
    // Each text is read as U, N and FLAG in turn, and the first bad value decides the error. U
    // fills with its first index fastest, so a bad third value is U(1,2). When the text runs out,
    // the line reported is the last one read: 2 for the short record, 0 for the empty file.
    const ErrorCase cases[] = {
        {"1 2\n3\n", "U(2,2)", 2, "ends before"},        // short record
        {"", "U(1,1)", 0, "ends before"},                // empty file
        {"1 2 x3 4\n", "U(1,2)", 1, "not a number"},
        {"1 2 3 nan\n", "U(2,2)", 1, "not a number"},
        {"1 2 3 1e999\n", "U(2,2)", 1, "not a finite"},
        {"1 2 3 4\n1.5\n", "N", 2, "not an integer"},
        {"1 2 3 4\n3000000000\n", "N", 2, "does not fit"},
        {"1 2 3 4\nA7\n", "N", 2, "not an integer"},
        {"1 2 3 4\n5\nX\n", "FLAG", 3, "not a logical"},
        {"1 2,, 3 4\n", "U(1,2)", 1, "empty"},
        {", 1 2 3 4\n", "U(1,1)", 1, "empty"},
        {"4*0.0\n", "U(1,1)", 1, "repeat"},
    };
    for (const ErrorCase& c : cases) {
        std::istringstream in(c.text);
        FreeFormatReader reader(in, "rso12.opt");
        Array2<double> u;
        u.allocate("U", 2, 2);
        Integer n = 0;
        Logical flag;
        try {
            reader.read_record("record 11", {{"U", u}});
            reader.read_record("record 1", {{"N", n}});
            reader.read_record("record 10", {{"FLAG", flag}});
            // Does not leave the test as FAIL would, so the remaining cases still run.
            ADD_FAILURE() << "no error for \"" << c.text << "\"";
        } catch (const InputError& e) {
            EXPECT_EQ(e.file(), "rso12.opt");
            EXPECT_EQ(e.field(), c.item) << c.text;
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.what();
            EXPECT_FALSE(e.card().empty());
        }
    }
}

// With whole lines, a record must end where its last line ends (a record of
// no values on a blank line); bounds refuse a value no state can hold.
TEST(FreeFormat, WholeLinesAndBoundsRefuseWhatARecordCannotHold) {
    struct Case {
        const char* text;
        const char* record;  // the record refused, as named in the message
        const char* field;
        int line;
        const char* says;
    };
    // In the first text the 5 is left over once U has its four values; no item is to blame, so the
    // field is empty. In the second the 7 stands where a blank line is due. The third passes that
    // blank line and fails on N, and in the fourth 40 lies above the upper bound of 10.
    const Case cases[] = {
        {"1 2\n3 4 5\n\n6\n", "record 11", "", 2, "more values than the record holds"},
        {"1 2\n3 4\n7\n6\n", "empty record", "", 3, "more values than the record holds"},
        {"1 2\n3 4\n\n-6\n", "record 1", "N", 4, "is below the least value it may take, 0"},
        {"1 2\n3 40\n\n6\n", "record 11", "U(2,2)", 2, "lies outside -10 .. 10: a velocity"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        FreeFormatReader reader(in, "rso1.opt");
        // Must be set before the first record is read, since it governs how every record here
        // ends.
        reader.whole_lines(true);
        Array2<double> u;
        u.allocate("U", 2, 2);
        Integer n = 0;
        try {
            reader.read_record("record 11", {FreeItem("U", u).within(-10.0, 10.0, "a velocity")});
            reader.read_record("empty record", {});
            // An infinite upper bound leaves only the lower one in force, and the message then
            // speaks of the least value instead of a range.
            reader.read_record("record 1", {FreeItem("N", n).within(0, HUGE_VAL)});
            ADD_FAILURE() << "no error for \"" << c.text << "\"";
        } catch (const InputError& e) {
            EXPECT_EQ(e.card(), c.record) << e.what();
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.what();
        }
    }
    // Without whole lines the rest of a record's last line is skipped.
    std::istringstream in("1 2\n3 4 5\n7\n6\n");
    FreeFormatReader reader(in, "vpl.opt");
    Array2<double> u;
    u.allocate("U", 2, 2);
    Integer n = 0;
    reader.read_record("record 11", {{"U", u}});
    reader.read_record("empty record", {});
    reader.read_record("record 1", {{"N", n}});
    EXPECT_EQ(n, 6);
}

}  // namespace
}  // namespace hs

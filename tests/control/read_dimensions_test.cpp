/*
 * Writes small card files to the temporary directory, has READ_TITLE_AND_DIMENSIONS read them
 * through a RecordFile, and checks either the counts left in a Dimensions or the InputError
 * thrown. The cards share one fixed layout of 25 records, so the expected line numbers are
 * literals: 16 for the grid card, 19 for structures, 22 for constituents and 25 for lists. Tests
 * that pass no memory budget depend on what the process and machine can hold, while the others
 * pass one GiB and give the same result everywhere.
 */
#include "control/read_dimensions.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/errors.hpp"

namespace hs {

namespace {

// The process id in the file name keeps test processes running side by side from overwriting one
// another's cards. Cards are passed whole: a label in the first eight columns, then numbers
// right-aligned in fields of eight. Adding or dropping a record here shifts the line numbers the
// tests expect.
std::filesystem::path write_cards(const std::string& name, const std::string& structures,
                                  const std::string& constituents,
                                  const std::string& grid = "GRID           2       3      40      22") {
    std::string s = "h1\nh2\nh3\n";
    // The eight blanks fill the label columns, which are not part of the title. "TITLE" ends
    // inside those columns, so the nine records that follow carry no title text.
    s += "        A title line\n";
    for (int i = 1; i < 10; ++i) s += "TITLE\n";  // short records: blank title lines
    s += "h\nh\n" + grid + "\n";
    s += "h\nh\n" + structures + "\n";
    s += "h\nh\n" + constituents + "\n";
    s += "h\nh\nLISTS         12\n";
    const auto p = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(p) << s;
    return p;
}

}  // namespace

TEST(DimensionCards, TitleCountsAndDerivedCounts) {
    const auto p = write_cards("hs_dims_ok.npt",
                               "STRUCTS        2       3       1       4       1       2       3       4",
                               "CONSTIT        2       1       3       0       2");
    RecordFile f("hs_con.npt", p.string());
    Dimensions d;
    READ_TITLE_AND_DIMENSIONS(f, d);
    EXPECT_EQ(d.RUN_TITLE[0].trimmed(), "A title line");
    EXPECT_TRUE(d.RUN_TITLE[1].blank());
    // A blank title still has its full width of 72 characters; it is not an empty string.
    EXPECT_EQ(d.RUN_TITLE[1].view().size(), 72u);
    EXPECT_EQ(d.NWATERBODIES, 2);
    EXPECT_EQ(d.NLAYERS, 22);
    EXPECT_EQ(d.NPUMPS, 4);
    EXPECT_EQ(d.NLIST_ENTRIES_MAX, 12);
    // The counts on the constituent card plus a fixed 14 give 22; the fourth count is 0 and adds
    // nothing.
    EXPECT_EQ(d.NCONSTITUENTS, 2 + 1 + 3 + 2 + 14);
    // The first structure count plus the last four: 2 + 1 + 2 + 3 + 4 = 12. The withdrawal entries
    // start from the fourth count instead, giving 14.
    EXPECT_EQ(d.NTRIBUTARY_ENTRIES, 2 + 1 + 2 + 3 + 4);
    EXPECT_EQ(d.NWITHDRAWAL_ENTRIES, 4 + 1 + 2 + 3 + 4);
    EXPECT_EQ(d.NEPIPHYTON_EXTENT, 1);
    EXPECT_EQ(f.line(), 25);  // the first 25 records belong to these cards
    std::filesystem::remove(p);
}

TEST(DimensionCards, NegativeCountIsRefusedWithCardAndField) {
    const auto p = write_cards("hs_dims_neg.npt",
                               "STRUCTS        0       1       0       0       0       0       0       0",
                               "CONSTIT        0       0      -1       0       0");
    RecordFile f("hs_con.npt", p.string());
    Dimensions d;
    try {
        READ_TITLE_AND_DIMENSIONS(f, d);
        FAIL();
    } catch (const InputError& e) {
        // Three headings and ten titles make 13 records, and three groups of two headings and a
        // card make 9 more, so the third card is record 22.
        EXPECT_EQ(e.line(), 22);
        EXPECT_EQ(e.card(), "CONSTITUENT DIMENSIONS");
        EXPECT_EQ(e.field(), "NALGAE");
    }
    std::filesystem::remove(p);
}

TEST(DimensionCards, GridTooLargeForMemoryIsRefusedBeforeAllocation) {
    // 40 segments by 9999999 layers is about 400 million cells. The error must name the layers,
    // not the modest segment count.
    const auto p = write_cards("hs_dims_huge.npt",
                               "STRUCTS        0       1       0       0       0       0       0       0",
                               "CONSTIT        0       0       0       0       0",
                               "GRID           1       1      40 9999999");
    RecordFile f("hs_con.npt", p.string());
    Dimensions d;
    try {
        READ_TITLE_AND_DIMENSIONS(f, d);
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.line(), 16);
        EXPECT_EQ(e.field(), "NLAYERS");
        EXPECT_NE(e.message().find("GiB of memory"), std::string::npos);
    }
    std::filesystem::remove(p);
}

// Under an address-space limit below the machine's memory, the refusal names
// that limit, not the machine.  Run in a child process, which alone takes the
// limit.
TEST(DimensionCards, TooLargeUnderAnAddressSpaceLimitNamesTheLimit) {
#if defined(__SANITIZE_ADDRESS__)
    // GCC announces the sanitizer with a macro, Clang through __has_feature. The latter is tested
    // in a nested #if because a preprocessor without it could not parse the call.
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
#endif
    // 4000 segments by 500 layers is two million cells, so 4 GiB leaves about 2147 bytes for each;
    // the refusal relies on the state needing more than that.
    const auto p = write_cards("hs_dims_limit.npt",
                               "STRUCTS        0       1       0       0       0       0       0       0",
                               "CONSTIT        0       0       0       0       0",
                               "GRID           1       1    4000     500");
    // Built before the fork, so parent and child use the same path with the parent's process id in
    // it.
    const auto out = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_hs_dims_limit.txt");
    // A failed expectation in the child would not reach the parent's test result, so the child
    // only writes the message to a file and the parent judges it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        // Only the soft limit changes; the hard limit keeps the value getrlimit filled in.
        limit.rlim_cur = rlim_t{1} << 32;  // 4 GiB, far more than the child uses, far less than the grid needs
        ::setrlimit(RLIMIT_AS, &limit);
        // Remains if the grid is accepted, so the parent's search fails and prints it.
        std::string message = "not refused";
        try {
            RecordFile f("hs_con.npt", p.string());
            Dimensions d;
            READ_TITLE_AND_DIMENSIONS(f, d);
        } catch (const InputError& e) {
            message = e.message();
        }
        // The stream closes within this statement, which matters because _exit runs no
        // destructors. It also leaves stdio buffers inherited from the parent unflushed, so their
        // text is not printed twice.
        std::ofstream(out) << message;
        ::_exit(0);
    }
    // Waiting for the child guarantees that its file is finished before it is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(out);
    const std::string message((std::istreambuf_iterator<char>(in)), {});
    const double machine = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGE_SIZE));
    // On a machine with 4 GiB or less, its own memory may be the tighter bound and the message may
    // rightly name it.
    if (machine > 4.0 * 1024 * 1024 * 1024) {
        EXPECT_NE(message.find("the process's address-space limit of 4 GiB"), std::string::npos) << message;
        EXPECT_EQ(message.find("machine"), std::string::npos) << message;
    }
    std::filesystem::remove(out);
    std::filesystem::remove(p);
}

// Every count that sizes arrays is refused before anything is allocated,
// named with its card and line: a list count beyond what the grid can use
// (or the date lists beyond what a run can use), and a count of constituent
// groups by the memory the state needs.
TEST(DimensionCards, CountThatMakesTheStateTooLargeIsNamed) {
    struct Case {
        const char* grid;
        const char* structures;
        const char* constituents;
        const char* lists;
        // Zero marks a case that must be accepted; the texts after it are then unused.
        int line;
        const char* card;
        const char* field;
        const char* says;
    };
    const char* grid = "GRID           2       3      40      22";
    const char* structs = "STRUCTS        2       3       1       4       1       2       3       4";
    const char* constit = "CONSTIT        2       1       3       0       2";
    const char* by_grid = "is more than the grid can use: 10 to each of the 40 segments (NSEGMENTS) allow at most 400";
    // Full eight-digit fields touch their neighbours: "410000000" is a 4 ending one field and
    // 10000000 filling the next.
    const Case cases[] = {
        {grid, "STRUCTS        2       3       1       410000000       2       3       4", constit, "12", 19,
         "STRUCTURE DIMENSIONS", "NGATES", by_grid},
        {grid, "STRUCTS 99999999       3       1       4       1       2       3       4", constit, "12", 19,
         "STRUCTURE DIMENSIONS", "NTRIBUTARIES", by_grid},
        {grid, "STRUCTS        2       3       1       4       1       2       399999999", constit, "12", 19,
         "STRUCTURE DIMENSIONS", "NPUMPS", by_grid},
        {grid, "STRUCTS        2       3       1999999999       1       2       3       4", constit, "12", 19,
         "STRUCTURE DIMENSIONS", "NWITHDRAWALS", by_grid},
        {grid, "STRUCTS        2       399999999       4       1       2       3       4", constit, "12", 19,
         "STRUCTURE DIMENSIONS", "NINTERNAL_WEIRS", by_grid},
        {grid, "STRUCTS        2 9999999       1       4       1       2       3       4", constit, "12", 19,
         "STRUCTURE DIMENSIONS", "NOUTLETS_MAX", "10 outlets to each of the 22 layers (NLAYERS) at the end of a "
                                                 "branch allow at most 220"},
        {"GRID    10000000       3      40      22", structs, constit, "12", 16, "GRID DIMENSIONS",
         "NWATERBODIES", "a waterbody holds at least one branch, and the 3 branches (NBRANCHES) allow at most 3"},
        {"GRID           2 9999999      40      22", structs, constit, "12", 16, "GRID DIMENSIONS",
         "NBRANCHES", "a branch holds at least one segment, and the 40 segments (NSEGMENTS) allow at most 40"},
        {grid, structs, "CONSTIT  1000000       1       3       0       2", "12", 22, "CONSTITUENT DIMENSIONS",
         "NGENERIC_CONSTITUENTS", "GiB of memory"},
        {grid, structs, "CONSTIT        2       1  999999       0       2", "12", 22, "CONSTITUENT DIMENSIONS",
         "NALGAE", "GiB of memory"},
        {grid, structs, constit, "21474836", 25, "LIST DIMENSIONS", "NLIST_ENTRIES_MAX",
         "is more than a run can use: at most 100000 entries"},
        {grid, structs, constit, "50000000", 25, "LIST DIMENSIONS", "NLIST_ENTRIES_MAX",
         "is more than a run can use: at most 100000 entries"},
        // At the bounds, and one past them.
        {grid, "STRUCTS      400     220     400     400     400     400     400     400", constit, "100000", 0,
         "", "", ""},
        {grid, "STRUCTS        2       3       1     401       1       2       3       4", constit, "12", 19,
         "STRUCTURE DIMENSIONS", "NWITHDRAWALS", "the count 401 is more than the grid can use"},
        {grid, structs, constit, "100001", 25, "LIST DIMENSIONS", "NLIST_ENTRIES_MAX", "the capacity 100001"},
    };
    const double one_gib = 1024.0 * 1024.0 * 1024.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.structures + " " + c.lists);
        // Pads the number to eight columns, so "100000" gets two blanks. More than eight
        // characters would wrap the unsigned subtraction.
        std::string lists = std::string("LISTS   ") + std::string(8 - std::string(c.lists).size(), ' ') + c.lists;
        const auto p = write_cards("hs_dims_fault.npt", c.structures, c.constituents, c.grid);
        {
            std::string text;
            {
                std::ifstream in(p);
                text.assign(std::istreambuf_iterator<char>(in), {});
            }
            // The searched text must match what write_cards writes, blanks included, or replace
            // throws. Both strings have 16 characters.
            text.replace(text.find("LISTS         12"), 16, lists);
            std::ofstream(p) << text;
        }
        // Errors must report the first name, not the temporary path that is opened.
        RecordFile f("case/hs_con.npt", p.string());
        Dimensions d;
        try {
            READ_TITLE_AND_DIMENSIONS(f, d, one_gib);
            if (c.line != 0) ADD_FAILURE() << "not refused";
        } catch (const InputError& e) {
            EXPECT_NE(c.line, 0) << e.what();
            EXPECT_EQ(e.file(), "case/hs_con.npt");
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.card(), c.card);
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.what();
        }
        std::filesystem::remove(p);
    }
}

// The same counts with room enough for them are read.
TEST(DimensionCards, CountsThatFitAreRead) {
    // Uses the same budget as the cases above, showing that their refusals come from the altered
    // counts and not from the base cards.
    const auto p = write_cards("hs_dims_fit.npt",
                               "STRUCTS        2       3       1       4       1       2       3       4",
                               "CONSTIT        2       1       3       0       2");
    RecordFile f("hs_con.npt", p.string());
    Dimensions d;
    READ_TITLE_AND_DIMENSIONS(f, d, 1024.0 * 1024.0 * 1024.0);
    EXPECT_EQ(d.NLIST_ENTRIES_MAX, 12);
    std::filesystem::remove(p);
}

}  // namespace hs

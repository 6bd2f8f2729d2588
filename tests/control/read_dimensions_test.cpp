#include "control/read_dimensions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/errors.hpp"

namespace hs {

namespace {

std::filesystem::path write_cards(const std::string& name, const std::string& structures,
                                  const std::string& constituents,
                                  const std::string& grid = "GRID           2       3      40      22") {
    std::string s = "h1\nh2\nh3\n";
    s += "        A title line\n";
    for (int i = 1; i < 10; ++i) s += "TITLE\n";  // short records: blank title lines
    s += "h\nh\n" + grid + "\n";
    s += "h\nh\n" + structures + "\n";
    s += "h\nh\n" + constituents + "\n";
    s += "h\nh\nLISTS         12\n";
    const auto p = std::filesystem::temp_directory_path() / name;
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
    EXPECT_EQ(d.RUN_TITLE[1].view().size(), 72u);
    EXPECT_EQ(d.NWATERBODIES, 2);
    EXPECT_EQ(d.NLAYERS, 22);
    EXPECT_EQ(d.NPUMPS, 4);
    EXPECT_EQ(d.NLIST_ENTRIES_MAX, 12);
    EXPECT_EQ(d.NCONSTITUENTS, 2 + 1 + 3 + 2 + 14);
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
        EXPECT_EQ(e.line(), 22);
        EXPECT_EQ(e.card(), "CONSTITUENT DIMENSIONS");
        EXPECT_EQ(e.field(), "NALGAE");
    }
    std::filesystem::remove(p);
}

TEST(DimensionCards, GridTooLargeForMemoryIsRefusedBeforeAllocation) {
    const auto p = write_cards("hs_dims_huge.npt",
                               "STRUCTS        0       1       0       0       0       0       0       0",
                               "CONSTIT        0       0       0       0       0",
                               "GRID           1       19999999 9999999");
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

}  // namespace hs

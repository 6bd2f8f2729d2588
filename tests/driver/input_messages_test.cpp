// Files named by the control file that are missing or hold nothing are
// refused at the line of hs_con.npt that names them, with its card and
// field, as the boundary files are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "case_text.hpp"
#include "driver/hydrostrat.hpp"

namespace fs = std::filesystem;

namespace {

using hs::testing::read_lines;
using hs::testing::write_lines;

// One refusal to provoke and the place it must be reported. With both `remove` and `empty` null,
// the file is absent already, as "rso.opt" is.
struct NamedFileCase {
    const char* name;
    bool restart;            // restart input on, from "rso.opt"
    const char* remove;      // file removed (or nullptr)
    const char* empty;       // file written empty (or nullptr)
    int line;                // line of hs_con.npt named
    const char* card;
    const char* field;
    const char* says;        // part of the message
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const NamedFileCase& c, std::ostream* os) { *os << c.name; }

class NamedFileRefusal : public ::testing::TestWithParam<NamedFileCase> {
protected:
    // The process id and case name keep test processes running side by side out of each other's
    // directories.
    fs::path dir = fs::temp_directory_path() /
                   ("hs_named_file_" + std::to_string(::getpid()) + "_" + GetParam().name);
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Only .npt inputs are copied, so no .opt file, "rso.opt" included, comes along from the
        // example.
        for (const auto& e : fs::directory_iterator(fs::path(HS_SOURCE_DIR) / "examples" / "river_reservoir"))
            if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename());
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_P(NamedFileRefusal, NamesTheControlFileLineCardAndField) {
    const NamedFileCase& c = GetParam();
    if (c.restart) {
        auto con = read_lines(dir / "hs_con.npt");
        ASSERT_EQ(con[349].substr(0, 8), "RESTART ");
        // Columns 25 to 32, overwritten at equal width so that later fields keep their columns.
        con[349].replace(24, 8, "      ON");
        ASSERT_EQ(con[728], "RSI FILE");
        con[728] = "RSI FILErso.opt";
        write_lines(dir / "hs_con.npt", con);
    }
    if (c.remove) fs::remove(dir / c.remove);
    // Blank lines only: the file has bytes but no content, so a check for zero size would not
    // catch it.
    if (c.empty) std::ofstream(dir / c.empty, std::ios::trunc) << "\n  \n";
    auto model = std::make_unique<hs::Model>(dir);
    model->set_up_only = true;
    try {
        hs::HYDROSTRAT(*model);
        // Reached only if the call returns; an exception of another type leaves the test body and
        // fails it too.
        FAIL() << "not refused";
    } catch (const hs::InputError& e) {
        EXPECT_EQ(fs::path(e.file()), dir / "hs_con.npt") << e.what();
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_EQ(e.card(), c.card) << e.what();
        EXPECT_EQ(e.field(), c.field) << e.what();
        EXPECT_NE(e.message().find(c.says), std::string::npos) << e.what();
    }
}

// The bathymetry cases expect neighbouring lines, 744 and 745, so a refusal that always named the
// first record would fail the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedFileRefusal,
    ::testing::Values(
        NamedFileCase{"missing_bathymetry_file", false, "bth_wb1.npt", nullptr, 744, "BATHYMETRY FILES",
                      "BATHYMETRY_FILE", "cannot open the bathymetry file"},
        NamedFileCase{"missing_bathymetry_file_of_waterbody_2", false, "bth_wb2.npt", nullptr, 745,
                      "BATHYMETRY FILES", "BATHYMETRY_FILE", "of waterbody 2"},
        NamedFileCase{"missing_restart_file", true, nullptr, nullptr, 729, "RESTART INPUT FILE",
                      "RESTART_INPUT_FILE", "cannot open the restart file"},
        NamedFileCase{"empty_restart_file", true, nullptr, "rso.opt", 729, "RESTART INPUT FILE",
                      "RESTART_INPUT_FILE", "is empty"}),
    [](const ::testing::TestParamInfo<NamedFileCase>& info) { return std::string(info.param.name); });

}  // namespace

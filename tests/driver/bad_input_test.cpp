// Damaged input never crashes the program or runs on with garbage: each
// damaged copy of a real case either runs through set-up or is refused with
// an InputError (or an allocation refusal for an absurd count).  Run under
// the sanitizers, this also catches reads outside arrays and records.
#include <gtest/gtest.h>
#include <unistd.h>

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

// Runs set-up on the case; any exception other than bad input fails the test.
Outcome run_case(const fs::path& dir, const std::string& what) {
    auto model = std::make_unique<hs::Model>(dir);
    model->set_up_only = true;
    try {
        hs::HYDROSTRAT(*model);
        return Outcome::ran;
    } catch (const hs::InputError&) {
        return Outcome::refused;
    } catch (const hs::AllocationError&) {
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

}  // namespace

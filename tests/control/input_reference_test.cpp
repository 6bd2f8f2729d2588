// The input reference docs/input.md against the reader itself: the reader's
// cards are found by cutting a complete control file after every line and
// noting which card the "file ends early" error names; the fields by reading
// the whole file and listing what the reader noted.  Every card must have
// its heading in the reference, in file order, and every field must be
// named there, so that a card or field added to the reader without its
// description fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "control/read_control_file.hpp"
#include "control/read_dimensions.hpp"
#include "control_file_writer.hpp"
#include "core/errors.hpp"
#include "core/records.hpp"
#include "state/model_state.hpp"

namespace hs {
namespace {

namespace fs = std::filesystem;
using testing::CaseFiles;
using testing::CaseSpec;
using testing::FileText;
using testing::ScratchDirectory;
using testing::make_case;
using testing::read_control_file;

std::string reference_text() {
    std::ifstream in(fs::path(HS_SOURCE_DIR) / "docs" / "input.md");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of the section that starts with the heading `title` ("## ...")
// and ends at the next heading of the same level.
std::vector<std::string> section(const std::string& text, const std::string& title) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inside = false;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("## ", 0) == 0) {
            if (inside) break;
            inside = l == title;
            continue;
        }
        if (inside) lines.push_back(l);
    }
    return lines;
}

// A case with every count at least 1, so that every field of every card is
// read at least once, on a small grid that is quick to allocate.
CaseFiles full_case() {
    CaseSpec sp;
    sp.layers = 6;
    return make_case(sp);
}


void write_first_lines(const FileText& file, std::size_t count, const fs::path& path) {
    std::ofstream out(path, std::ios::trunc);
    for (std::size_t j = 0; j < count; ++j) out << file.lines[j] << "\n";
}

// The cards a file passes through, in order: the card named by the error of
// the file cut after 0, 1, 2, ... lines.  `read` reads the cut file.
template <class Read>
std::vector<std::string> walk_cards(const FileText& file, const fs::path& path, Read&& read) {
    std::vector<std::string> cards;
    for (std::size_t count = 0; count < file.lines.size(); ++count) {
        write_first_lines(file, count, path);
        try {
            read();
            ADD_FAILURE() << path.filename() << " cut after " << count << " lines was read without error";
        } catch (const InputError& e) {
            if (cards.empty() || cards.back() != e.card()) cards.push_back(e.card());
        }
    }
    return cards;
}

TEST(InputReference, NamesEveryCardOfTheControlFileInFileOrder) {
    const CaseFiles c = full_case();
    const ScratchDirectory scratch("input_reference_cards");
    c.write(scratch.path);
    // The state is allocated once, from the whole file; each cut file is
    // read into it again (the reading overwrites what it fills).
    ModelState s;
    read_control_file(scratch.path, s);
    const std::vector<std::string> cards = walk_cards(c.control, scratch.path / "hs_con.npt", [&] {
        RecordFile control("hs_con.npt", (scratch.path / "hs_con.npt").string());
        Dimensions d;
        READ_TITLE_AND_DIMENSIONS(control, d, 0.0);  // the whole file's state fitted
        s.input_lines = InputLines{};
        READ_CONTROL_CARDS(control, s);
    });
    ASSERT_GT(cards.size(), 100u);

    // Headings "### N. CARD NAME", numbered from 1.
    const std::regex heading(R"(^### (\d+)\. (.+)$)");
    std::vector<std::string> documented;
    for (const std::string& l : section(reference_text(), "## The control file hs_con.npt")) {
        std::smatch m;
        if (!std::regex_match(l, m, heading)) continue;
        EXPECT_EQ(std::stoul(m[1].str()), documented.size() + 1) << "heading numbers run on: " << l;
        documented.push_back(m[2].str());
    }
    const std::size_t n = std::min(cards.size(), documented.size());
    for (std::size_t j = 0; j < n; ++j)
        ASSERT_EQ(documented[j], cards[j]) << "card " << j + 1 << " of the reader is " << cards[j]
                                           << "; the reference names " << documented[j];
    EXPECT_EQ(documented.size(), cards.size()) << "the reader has " << cards.size() << " cards, the reference "
                                               << documented.size();
}

TEST(InputReference, NamesEveryFieldTheReaderReads) {
    const CaseFiles c = full_case();
    const ScratchDirectory scratch("input_reference_fields");
    c.write(scratch.path);
    ModelState s;
    read_control_file(scratch.path, s);
    READ_BATHYMETRY(s, scratch.path);
    const std::vector<std::string> fields = s.input_lines.keys();
    ASSERT_GT(fields.size(), 300u);
    const std::string text = reference_text();
    for (const std::string& field : fields)
        EXPECT_NE(text.find("`" + field + "`"), std::string::npos) << "the reference does not name " << field;
}

TEST(InputReference, NamesEveryBlockOfTheBathymetryFileInOrder) {
    const CaseFiles c = full_case();
    const ScratchDirectory scratch("input_reference_bathymetry");
    c.write(scratch.path);
    ModelState s;
    read_control_file(scratch.path, s);
    // The second waterbody's file is read after the first one; cut the first.
    std::vector<std::string> blocks = walk_cards(c.bathymetry[0], scratch.path / "bth_wb1.npt",
                                                 [&] { READ_BATHYMETRY(s, scratch.path); });
    // One width block per segment: "CELL WIDTHS OF SEGMENT i".
    const std::regex per_segment(R"(^(.* OF SEGMENT) \d+$)");
    std::vector<std::string> kinds;
    for (const std::string& b : blocks) {
        const std::string kind = std::regex_replace(b, per_segment, "$1 i");
        if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
    }
    ASSERT_EQ(kinds.size(), 7u);
    std::string text;
    for (const std::string& l : section(reference_text(), "## Bathymetry file")) text += l + "\n";
    std::size_t at = 0;
    for (const std::string& kind : kinds) {
        const std::size_t found = text.find(kind, at);
        ASSERT_NE(found, std::string::npos) << "the bathymetry section does not name " << kind << " after "
                                            << text.substr(at > 40 ? at - 40 : 0, 40);
        at = found + kind.size();
    }
}

}  // namespace
}  // namespace hs

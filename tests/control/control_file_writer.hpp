// Test support: writes a complete, valid hs_con.npt and its bathymetry files
// for a grid described by a few counts, and remembers the line of every data
// record so that a test can spoil one field and expect the reader to name
// that line.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hs {
struct ModelState;
}

namespace hs::testing {

// Reads the control file of the case in `dir` into `s` as start-up does
// (title and dimensions, the allocation of the state, every card), and its
// bathymetry when asked.
void read_control_file(const std::filesystem::path& dir, ModelState& s, bool bathymetry = false);

struct CaseSpec {
    int waterbodies = 1;
    int branches_per_waterbody = 1;
    int segments_per_branch = 12;  // computational segments of each branch
    int layers = 12;
    int tributaries = 1;
    int outlets = 1;               // NOUTLETS_MAX, and the outlet count of every branch
    int internal_weirs = 1;
    int withdrawals = 1;
    int gates = 1, spillways = 1, pipes = 1, pumps = 1;
    int generic = 1, suspended_solids = 1, algae = 1, epiphyton = 1, cbod = 1;
    int list_capacity = 20;        // NLIST_ENTRIES_MAX
    int list_count = 2;            // every date list (the timestep control's at least 1), and the
                                   // outlet and location lists' own counts
    int segment_list_count = 2;    // snapshot, profile and column-table segments per waterbody
    int time_series_points = 2;
    int withdrawal_outputs = 2;
    bool constituents = true;
    std::string branch_slope = "0";  // as written in the branch card's slope field
};

// The text of one file, line by line, with the line number (1-based) of every
// data record under "CARD #k" (k counts the data records of the card).
struct FileText {
    std::vector<std::string> lines;
    std::map<std::string, int> line_of;

    int line(const std::string& tag) const;  // fails the test when the tag is unknown
    // Replaces field n (columns 8n+1 .. 8n+8) of the record `tag` with `text`,
    // right-justified.
    void set_field(const std::string& tag, int n, const std::string& text);
    // Replaces the whole record `tag`.
    void set_line(const std::string& tag, const std::string& text);
    void write(const std::filesystem::path& path) const;
};

struct CaseFiles {
    CaseSpec spec;
    FileText control;
    std::vector<FileText> bathymetry;  // one per waterbody, named "bth_wb<w>.npt"

    // Grid layout of the case.
    int nbranches() const { return spec.waterbodies * spec.branches_per_waterbody; }
    int branch_upstream_segment(int b) const { return 2 + (b - 1) * (spec.segments_per_branch + 2); }
    int branch_downstream_segment(int b) const { return branch_upstream_segment(b) + spec.segments_per_branch - 1; }
    int nsegments() const { return branch_downstream_segment(nbranches()) + 1; }
    int nconstituents() const {
        return spec.generic + spec.suspended_solids + spec.cbod + spec.algae + 14;
    }

    void write(const std::filesystem::path& dir) const;
};

CaseFiles make_case(const CaseSpec& spec);

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
struct ScratchDirectory {
    std::filesystem::path path;
    explicit ScratchDirectory(const std::string& name);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

}  // namespace hs::testing

// The output files a run keeps open: per waterbody the snapshot, profile,
// column-table, vector-plot, contour and kinetic-flux files, and the run-wide
// time-series and withdrawal-output files.
//
// Every file is held with the name it is known by in messages.  A file that
// cannot be created or written ends the run: check() raises ModelStop naming
// the file, so that a run never goes on writing nothing.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.hpp"

namespace hs {

class OutputFile {
public:
    // Creates the file (an existing one is emptied).
    void create(const std::filesystem::path& path, std::string display_name, bool binary = false);
    // Opens the file positioned after its last byte (created when missing).
    void append(const std::filesystem::path& path, std::string display_name, bool binary = false);
    // Opens the file for appending after cutting it at byte `size`.
    void append_after_cut(const std::filesystem::path& path, std::string display_name, std::uintmax_t size);

    // As std::ofstream does: creates the file, named in messages by its path.
    void open(const std::filesystem::path& path) { create(path, path.string()); }
    void flush() { out_.flush(); }

    bool is_open() const { return out_.is_open(); }
    std::ofstream& stream() { return out_; }
    const std::string& name() const { return name_; }
    const std::filesystem::path& path() const { return path_; }

    // One line of text and its line end.
    void line(std::string_view text = {});
    // Pushes what was written to the file and raises ModelStop naming the
    // file when anything failed.
    void check();
    void close();

private:
    void open_as(const std::filesystem::path& path, std::string display_name, std::ios::openmode mode);
    std::ofstream out_;
    std::filesystem::path path_;
    std::string name_;
};

struct OutputFiles {
    // Per waterbody, waterbody jw at jw - 1; a file whose switch is off is not open.
    std::vector<OutputFile> snapshot;
    std::vector<OutputFile> profile;
    std::vector<OutputFile> table;
    std::vector<OutputFile> vector_plot;
    std::vector<OutputFile> contour;
    std::vector<OutputFile> flux;  // text or unformatted
    // Per time-series point.
    std::vector<OutputFile> time_series;
    // Per withdrawal-output location: flow, temperature, concentrations, derived.
    std::vector<std::array<OutputFile, 4>> withdrawal;

    // Values of the step's own work arrays read from a restart file, put
    // back at the end of set-up (which would otherwise derive them anew and
    // so start the continued run from slightly different numbers).
    std::vector<std::vector<Real>> restart_carried;
    // The kinetic rate state of the last kinetics step read from a restart
    // file (empty when the file has none), put back at the end of set-up with
    // the step's kinetics flag and the surface pressure ratio.
    std::vector<std::vector<Real>> restart_kinetics;
    Logical restart_kinetics_this_step;
    Real restart_pressure_ratio = 0.0;
    // The unsteady solution inside every pipe read from a restart file (empty
    // when the file has none), put back at the end of set-up.
    std::vector<std::vector<Real>> restart_pipes;
    // What the last step's surface heat budget left for the next step (empty
    // when the file has none), put back at the end of set-up.
    std::vector<std::vector<Real>> restart_surface;
    Logical restart_ice_season;
    // The epiphyton rates and limiting factors of the last step (empty when
    // the file has none), put back at the end of set-up.
    std::vector<std::vector<Real>> restart_epiphyton;

    // Sizes every list for the counts of the run (nothing opened).
    void size_for(Integer nwaterbodies, Integer ntime_series, Integer nwithdrawal_outputs);

    // The snapshot file of waterbody `jw` (1-based), or nullptr when none is open.
    std::ofstream* snapshot_file(Integer jw) {
        if (jw < 1 || static_cast<std::size_t>(jw) > snapshot.size()) return nullptr;
        OutputFile& f = snapshot[static_cast<std::size_t>(jw - 1)];
        return f.is_open() ? &f.stream() : nullptr;
    }
};

}  // namespace hs

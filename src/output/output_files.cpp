/*
 * Opens, writes and closes the run's output files and turns stream failures into ModelStop. The
 * ways of opening all end in open_as, and line only hands text to the stream. A failed write stays
 * recorded in the stream's state until check or close looks at it, so one of them has to follow
 * the writing.
 */
#include "output/output_files.hpp"

#include <system_error>

#include "core/errors.hpp"

namespace hs {

void OutputFile::open_as(const std::filesystem::path& path, std::string display_name, std::ios::openmode mode) {
    if (out_.is_open()) out_.close();
    out_.clear();
    path_ = path;
    // Set before the attempt to open, so that the message names the new file.
    name_ = std::move(display_name);
    out_.open(path, mode);
    if (!out_.is_open())
        throw ModelStop("cannot create the output file " + name_ +
                        " (a missing folder, no permission or a full disk)");
}

void OutputFile::create(const std::filesystem::path& path, std::string display_name, bool binary) {
    std::ios::openmode mode = std::ios::out | std::ios::trunc;
    if (binary) mode |= std::ios::binary;
    open_as(path, std::move(display_name), mode);
}

void OutputFile::append(const std::filesystem::path& path, std::string display_name, bool binary) {
    std::ios::openmode mode = std::ios::out | std::ios::app;
    if (binary) mode |= std::ios::binary;
    open_as(path, std::move(display_name), mode);
}

void OutputFile::append_after_cut(const std::filesystem::path& path, std::string display_name,
                                  std::uintmax_t size) {
    std::error_code ec;
    // Only a longer file is cut: at size 500, one of 800 bytes shrinks to 500, while one of 300 or
    // a missing one goes straight to append.
    if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > size) {
        std::filesystem::resize_file(path, size, ec);
        if (ec) throw ModelStop("cannot cut back the output file " + display_name + ": " + ec.message());
    }
    append(path, std::move(display_name));
}

void OutputFile::line(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.put('\n');
}

void OutputFile::check() {
    if (!out_.is_open()) return;
    // Buffered text may not have reached the disk yet; without the flush a full disk could go
    // unnoticed here.
    out_.flush();
    if (!out_) throw ModelStop("cannot write the output file " + name_ + " (no permission or a full disk)");
}

void OutputFile::close() {
    if (!out_.is_open()) return;
    // Reports failed writes before closing; the test after close covers the closing itself. A file
    // that is not open is passed over, so a repeated call does no harm.
    check();
    out_.close();
    if (out_.fail()) throw ModelStop("cannot write the output file " + name_ + " (no permission or a full disk)");
}

// Replaces the lists, which destroys the earlier OutputFile objects and leaves pointers from
// snapshot_file dangling. Negative counts become 0, as the cast to an unsigned size would make
// them huge.
void OutputFiles::size_for(Integer nwaterbodies, Integer ntime_series, Integer nwithdrawal_outputs) {
    const auto nw = static_cast<std::size_t>(std::max<Integer>(nwaterbodies, 0));
    snapshot = std::vector<OutputFile>(nw);
    profile = std::vector<OutputFile>(nw);
    table = std::vector<OutputFile>(nw);
    vector_plot = std::vector<OutputFile>(nw);
    contour = std::vector<OutputFile>(nw);
    flux = std::vector<OutputFile>(nw);
    time_series = std::vector<OutputFile>(static_cast<std::size_t>(std::max<Integer>(ntime_series, 0)));
    withdrawal = std::vector<std::array<OutputFile, 4>>(static_cast<std::size_t>(std::max<Integer>(nwithdrawal_outputs, 0)));
}

}  // namespace hs

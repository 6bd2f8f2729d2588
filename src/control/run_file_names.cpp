#include "control/run_file_names.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/case_files.hpp"
#include "core/errors.hpp"
#include "core/keywords.hpp"
#include "core/number_format.hpp"

namespace fs = std::filesystem;

namespace hs {

fs::path resolved_case_file(const fs::path& case_dir, const std::string& name) {
    std::error_code ec;
    fs::path p = fs::path(name).is_absolute() ? fs::path(name) : case_dir / name;
    const fs::path absolute = fs::absolute(p, ec);
    if (!ec) p = absolute;
    fs::path r = fs::weakly_canonical(p, ec);
    if (ec) r = p.lexically_normal();
    // weakly_canonical leaves a last link whose target is missing as it is;
    // writing through it creates the target.
    for (int hops = 0; hops < 40; ++hops) {
        const fs::file_status st = fs::symlink_status(r, ec);
        if (ec || !fs::is_symlink(st)) break;
        fs::path target = fs::read_symlink(r, ec);
        if (ec) break;
        if (target.is_relative()) target = r.parent_path() / target;
        fs::path next = fs::weakly_canonical(target, ec);
        r = ec ? target.lexically_normal() : next;
    }
    return r;
}

namespace {

using Origin = ScheduledRestart::Origin;

bool on(const Keyword& k) { return is_on(k); }

// A file of the run under the name it is used by, with where that name comes
// from for the message that refuses it.
struct RunFile {
    enum class Role { INPUT, FIXED_OUTPUT, OUTPUT };
    std::string name;
    std::string what;  // how a message names it: its field, or the role of a fixed file
    int line = 0;      // 0: the file's name is fixed
    std::string card;
    std::string field;
    Role role = Role::INPUT;
    std::string subject = "";  // how a refusal names it; empty: "the output file NAME"
};

// Every input of the run: the control file, graph.npt and every name of an
// input card (the restart file only when the run continues from it).
std::vector<RunFile> run_inputs(const ModelState& s) {
    std::vector<RunFile> v;
    v.push_back({"hs_con.npt", "the control file", 0, "", "", RunFile::Role::INPUT, ""});
    v.push_back({"graph.npt", "the graph control file", 0, "", "", RunFile::Role::INPUT, ""});
    const bool continued = on(s.run.RESTART_INPUT_SWITCH);
    for (const NamedFile& n : s.input_lines.named_files) {
        if (n.output || n.name.empty()) continue;
        if (n.field == "RESTART_INPUT_FILE" && !continued) continue;
        v.push_back({n.name, n.field, n.line, n.card, n.field, RunFile::Role::INPUT, ""});
    }
    return v;
}

// Files that every run may write under fixed names: the warning file, the
// error file and the culvert warning file.
std::vector<RunFile> fixed_outputs() {
    return {{"hs.wrn", "the warning file", 0, "", "", RunFile::Role::FIXED_OUTPUT, ""},
            {"hs.err", "the error file", 0, "", "", RunFile::Role::FIXED_OUTPUT, ""},
            {"culvert.wrn", "the culvert warning file", 0, "", "", RunFile::Role::FIXED_OUTPUT, ""}};
}

// The outputs that the run writes, under the names they will be given, in
// the order of the cards that name them.
std::vector<RunFile> run_outputs(const ModelState& s) {
    const auto& out = s.out;
    const RunScalars& run = s.run;
    const InputLines& lines = s.input_lines;
    const bool constituents = on(run.CONSTITUENT_COMPUTATION_SWITCH);
    // Derived constituents are computed, and their withdrawal outputs
    // written, when some waterbody outputs one.
    bool derived = false;
    for (const Keyword& k : out.DERIVED_OUTPUT_SWITCH)
        if (on(k)) derived = true;
    derived = derived && constituents;
    std::vector<RunFile> v;

    for (const NamedFile& n : lines.named_files) {
        if (!n.output) continue;
        const long w = n.entity;
        bool in_use = false;
        if (n.field == "SNAPSHOT_FILE") in_use = on(out.SNAPSHOT_SWITCH(w));
        if (n.field == "PROFILE_FILE") in_use = on(out.PROFILE_SWITCH(w));
        if (n.field == "VECTOR_PLOT_FILE") in_use = on(out.VECTOR_PLOT_SWITCH(w));
        if (n.field == "CONTOUR_FILE") in_use = on(out.CONTOUR_SWITCH(w));
        if (n.field == "TABLE_FILE") in_use = on(out.TABLE_SWITCH(w));
        if (n.field == "FLUX_FILE")
            in_use = constituents && (out.FLUX_FILE_FORMAT(w) == "   ASCII" || out.FLUX_FILE_FORMAT(w) == "  BINARY");
        if (!in_use) continue;
        if (n.name.empty())
            throw InputError(lines.control_file, n.line, n.card, n.field,
                             "the output of waterbody " + std::to_string(w) +
                                 " is switched on but its file has no name");
        v.push_back({n.name, n.field, n.line, n.card, n.field, RunFile::Role::OUTPUT, ""});
    }

    // Time series: one file per point, named from the base name.
    if (on(run.TIME_SERIES_SWITCH)) {
        const std::string base = run.TIME_SERIES_FILE.trimmed();
        const std::string stem = base.substr(0, base.find('.'));
        const int line = lines.line("TIME_SERIES_FILE");
        for (Integer j = 1; j <= run.NTIME_SERIES_SEGMENTS; ++j)
            v.push_back({stem + "_" + std::to_string(j) + ".opt", "TIME_SERIES_FILE", line, "TIME SERIES FILE",
                         "TIME_SERIES_FILE", RunFile::Role::OUTPUT, ""});
    }

    // Withdrawal outputs: four files per location, named by its segment.
    if (on(run.WITHDRAWAL_OUTPUT_SWITCH)) {
        for (Integer j = 1; j <= run.NWITHDRAWAL_OUTPUT_SEGMENTS; ++j) {
            const std::string n = std::to_string(out.WITHDRAWAL_OUTPUT_SEGMENT(j));
            const int line = lines.line("WITHDRAWAL_OUTPUT_SEGMENT", j);
            std::vector<std::string> files = {"qwo_" + n + ".opt", "two_" + n + ".opt"};
            if (constituents) files.push_back("cwo_" + n + ".opt");
            if (derived) files.push_back("dwo_" + n + ".opt");
            for (const std::string& f : files)
                v.push_back({f, "WITHDRAWAL_OUTPUT_SEGMENT", line, "WITHDRAWAL OUTPUT SEGMENTS",
                             "WITHDRAWAL_OUTPUT_SEGMENT", RunFile::Role::OUTPUT, ""});
        }
    }
    return v;
}

std::string where(const RunFile& f) {
    return f.line > 0 ? f.what + " on line " + std::to_string(f.line) : f.what;
}

// The files of the run by where they resolve to, and by the device and inode
// of those that exist (a hard link names the same file under another path).
class FileRegister {
public:
    explicit FileRegister(const ModelState& s) : s_(s), dir_(s.input_lines.case_dir) {
        std::error_code ec;
        canonical_dir_ = fs::weakly_canonical(fs::absolute(dir_, ec), ec);
        if (ec) canonical_dir_.clear();
    }

    // Adds `f`, refusing it when it is an output that meets a file already
    // registered, or a file that meets a registered fixed output.
    void add(RunFile f) {
        const fs::path p = resolve(f.name);
        const RunFile* met = find(p);
        if (met && f.role == RunFile::Role::FIXED_OUTPUT && met->role == RunFile::Role::INPUT)
            refuse(*met, "the input file \"" + met->name + "\" has the name of " + f.what + ", which the run writes");
        if (met && f.role == RunFile::Role::OUTPUT) {
            const std::string subject = f.subject.empty() ? "the output file \"" + f.name + "\"" : f.subject;
            if (met->role == RunFile::Role::INPUT)
                refuse(f, subject + " would overwrite the input file \"" + met->name + "\" (" + where(*met) + ")");
            if (met->role == RunFile::Role::FIXED_OUTPUT)
                refuse(f, subject + " has the name of " + met->what + ", which the run writes");
            refuse(f, subject + " is also written as " + met->what +
                          (met->line > 0 ? " (line " + std::to_string(met->line) + ")" : ""));
        }
        files_.push_back(std::move(f));
        const std::size_t k = files_.size() - 1;
        by_path_.emplace(p.string(), k);
        struct stat st{};
        if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) by_id_.emplace(std::make_pair(st.st_dev, st.st_ino), k);
    }

    [[noreturn]] void refuse(const RunFile& f, const std::string& message) const {
        throw InputError(s_.input_lines.control_file, f.line, f.card, f.field, message);
    }

    // The file registered under the resolved path `p`, or the same file
    // under another name; null when none is.
    const RunFile* find(const fs::path& p) const {
        const auto at = by_path_.find(p.string());
        if (at != by_path_.end()) return &files_[at->second];
        struct stat st{};
        if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            const auto id = by_id_.find(std::make_pair(st.st_dev, st.st_ino));
            if (id != by_id_.end()) return &files_[id->second];
        }
        return nullptr;
    }

private:
    // resolved_case_file(), quicker for a plain name in the case directory
    // that is no link (a restart schedule may name thousands).
    fs::path resolve(const std::string& name) const {
        if (!canonical_dir_.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
            const fs::path p = canonical_dir_ / name;
            std::error_code ec;
            const fs::file_status st = fs::symlink_status(p, ec);
            if (st.type() == fs::file_type::not_found || (!ec && !fs::is_symlink(st))) return p;
        }
        return resolved_case_file(dir_, name);
    }

    const ModelState& s_;
    fs::path dir_;
    fs::path canonical_dir_;
    std::vector<RunFile> files_;
    std::unordered_map<std::string, std::size_t> by_path_;
    std::map<std::pair<dev_t, ino_t>, std::size_t> by_id_;
};

// The register of every input, fixed output and output of the run except the
// restart files.
void register_run_files(const ModelState& s, FileRegister& reg) {
    for (RunFile& f : run_inputs(s)) reg.add(std::move(f));
    for (RunFile& f : fixed_outputs()) reg.add(std::move(f));
    for (RunFile& f : run_outputs(s)) reg.add(std::move(f));
}

std::string day_text(Real day) { return format_fixed_min(day, 3); }

// Adds the restart files of the restart schedule to the register, refusing
// two outputs on one day and a day whose file name does not fit.
void register_restart_files(const ModelState& s, FileRegister& reg) {
    const InputLines& lines = s.input_lines;
    std::unordered_map<long long, Real> days;  // the day of each name already written, by whole day
    for_each_scheduled_restart(s, [&](const ScheduledRestart& r) {
        RunFile f;
        f.role = RunFile::Role::OUTPUT;
        if (r.origin == Origin::DATE) {
            f.card = "RESTART DATES";
            f.field = "RESTART_DATE";
        } else if (r.origin == Origin::FREQUENCY) {
            f.card = "RESTART FREQUENCIES";
            f.field = "RESTART_FREQUENCY";
        } else {
            f.card = "RESTART INPUT FILE";
            f.field = "RESTART_INPUT_FILE";
        }
        f.line = lines.line(f.field, r.origin == Origin::RESTART_FILE ? 1 : r.entry);
        const std::string about = r.origin == Origin::RESTART_FILE
                                      ? "the restart output on day " + day_text(r.day) +
                                            " (the next one of the schedule kept in the restart file)"
                                      : "the restart output on day " + day_text(r.day);
        f.name = restart_file_name(r.day);
        f.what = about + ", " + f.name;
        f.subject = about + ", the restart file \"" + f.name + "\",";
        if (!(std::fabs(r.day) < 1.0e9) || f.name.size() > RESTART_FILE_NAME_LENGTH)
            reg.refuse(f, about + " would need a file name of more than " + std::to_string(RESTART_FILE_NAME_LENGTH) +
                              " characters (" + (f.name.size() < 40 ? "\"" + f.name + "\"" : "rso DAY .opt") +
                              "): a restart day has at most five characters");
        const long long whole = static_cast<long long>(std::trunc(r.day));
        const auto [at, fresh] = days.emplace(whole, r.day);
        if (!fresh)
            reg.refuse(f, about + " would write \"" + f.name + "\" again, over the state of the restart output on day " +
                              day_text(at->second) +
                              ": restart outputs on one day share one file, so each day takes at most one");
        reg.add(std::move(f));
        return true;
    });
}

}  // namespace

void for_each_scheduled_restart(const ModelState& s, const std::function<bool(const ScheduledRestart&)>& each) {
    const RunScalars& r = s.run;
    const auto& f = s.files;
    if (!on(r.RESTART_OUTPUT_SWITCH)) return;
    const Integer nmax = s.dims.NLIST_ENTRIES_MAX;
    const Integer count = std::min(r.NRESTART_DATES, nmax);
    const bool continued = on(r.RESTART_INPUT_SWITCH);
    if (nmax < 1) return;
    const Real start = continued ? r.JDAY : r.START_JDAY;
    // Past the last given date the schedule meets a day the run never
    // reaches; at a fresh start the dates before the start are raised to it.
    const Real never = std::numeric_limits<Real>::infinity();
    auto date = [&](Integer i) {
        if (i > count) return never;
        return continued ? f.RESTART_DATE(i) : std::max(f.RESTART_DATE(i), r.START_JDAY);
    };
    auto frequency = [&](Integer i) { return i <= count ? f.RESTART_FREQUENCY(i) : 0.0; };
    // The last output pass follows the step that reaches the end day, which
    // may end past it by up to one timestep.
    Real dlt_max = 0.0;
    for (Integer i = 1; i <= std::min<Integer>(r.NDLT_DATES, f.DLT_MAXIMUM.extent(1)); ++i)
        dlt_max = std::max(dlt_max, f.DLT_MAXIMUM(i));
    const Real last = r.END_JDAY + std::min(dlt_max, 86400.0) / 86400.0;

    Integer index = continued ? r.RESTART_DATE_INDEX : 1;
    Real next = continued ? r.RESTART_NEXT_JDAY : date(1);
    if (index < 1 || index > nmax) return;
    // A continued run's next day comes from the restart file, unless it is
    // the date of the entry in force.
    Origin origin = continued && next != date(index) ? Origin::RESTART_FILE : Origin::DATE;
    Integer origin_entry = index;
    Real now = start;
    // Every output either falls on a new whole day or is refused by the
    // caller, so the loop ends after at most one output per day of the run.
    for (;;) {
        const bool date_ahead = index < nmax;
        const Real due = date_ahead ? std::min(next, date(index + 1)) : next;
        if (!(due <= last)) return;
        now = std::max(now, due);
        ScheduledRestart out;
        if (date_ahead && now >= date(index + 1)) {
            ++index;
            next = date(index);
            out = {next, index, Origin::DATE};
        } else {
            out = {next, origin_entry, origin};
        }
        next += frequency(index);
        origin = Origin::FREQUENCY;
        origin_entry = index;
        if (!each(out)) return;
        // A frequency that does not move the next day (zero, or too small
        // for the day's precision) repeats the output at every step: the
        // repetition is shown once.
        if (!(next > out.day)) {
            each({next, index, Origin::FREQUENCY});
            return;
        }
    }
}

void CHECK_RUN_FILE_NAMES(const ModelState& s) {
    FileRegister reg(s);
    register_run_files(s, reg);
    if (!on(s.run.RESTART_INPUT_SWITCH)) register_restart_files(s, reg);
}

void CHECK_CONTINUED_RESTART_NAMES(const ModelState& s) {
    if (!on(s.run.RESTART_INPUT_SWITCH)) return;
    FileRegister reg(s);
    register_run_files(s, reg);
    register_restart_files(s, reg);
}

}  // namespace hs

// The output files of the run: opened at set-up, written by the output pass
// after every step, closed at the end of the run with its statistics.

#include <cstdio>
#include <ctime>
#include <optional>
#include <filesystem>
#include <fstream>

#include "core/records.hpp"
#include "kinetics/kinetics.hpp"
#include "output/output.hpp"
#include "output/output_text.hpp"
#include "setup/active_lists.hpp"

namespace hs {

using namespace out_text;

namespace {

// The run state counts waterbodies and segments from 1, the file lists from 0, so waterbody 1 uses
// entry 0. An argument of 0 would wrap round to a huge unsigned index.
std::size_t idx(Integer jw) { return static_cast<std::size_t>(jw - 1); }

std::string file_name(const Text<72>& t) { return t.trimmed(); }

// The byte at which a continued file is cut: the start of the first line,
// after `headers` header lines, whose day (columns first..last, 3 decimals)
// lies after the restart day as those columns show it; the end of the file
// when no line does.  The rows of the restart day itself were written by the
// pass that wrote the restart file, whose schedules already stand past them,
// so they stay.  Missing file: nullopt.
std::optional<std::uintmax_t> cut_position(const std::filesystem::path& path, int headers, int first, int last,
                                           Real restart_jday) {
    // Binary mode keeps every byte of a line, a carriage return included, so the lengths summed
    // below are true offsets on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Real jday = 0.0;
    // The restart day goes through the same rounding as the rows before it is compared. A clock at
    // 64.5006 was written as 64.501; against the raw value that row would look later and be cut.
    // Rounded, 64.501 stays and 64.502 is the first row to go.
    parse_real_field(F(restart_jday, last - first + 1, 3), 0, jday);
    std::string line;
    std::uintmax_t pos = 0;
    for (int n = 0; n < headers; ++n) {
        if (!std::getline(in, line)) return pos;
        // The added byte is the newline that getline removes. A last line that ends without one
        // sets eof and adds nothing, so the position cannot run past the end of the file.
        pos += line.size() + (in.eof() ? 0 : 1);
    }
    while (std::getline(in, line)) {
        Real day = 0.0;
        // A row whose day columns do not parse is passed over and kept; only a readable, strictly
        // later day ends the search. The position returned is the start of that row, because its
        // own length has not been added yet.
        if (parse_real_field(record_columns(line, first, last), 0, day) == FieldStatus::ok && day > jday) return pos;
        pos += line.size() + (in.eof() ? 0 : 1);
    }
    return pos;
}

// Opens a file whose rows carry a day, so that a restart can drop the rows the new run will write
// again. The column range must match the row layout of the file. The header callable runs only
// when the file is created, since a continued file already holds its header lines.
template <class Header>
void open_continued(Model& model, OutputFile& f, const std::string& name, bool restart, int headers, int first,
                    int last, Header header) {
    const auto path = model.case_file(name);
    // An empty result covers both a fresh start and a restart whose file cannot be opened, and
    // both take the create branch below.
    const auto cut = restart ? cut_position(path, headers, first, last, model.state.run.JDAY) : std::nullopt;
    if (cut) {
        f.append_after_cut(path, model.display_name(name), *cut);
    } else {
        // A fresh start, or a continued file that is missing: it starts anew.
        f.create(path, model.display_name(name));
        header();
    }
    f.check();
}

// Segment 12 with the kind "qwo_" gives "qwo_12.opt". The existence test and the opening both
// build their names here, so they look at the same file.
std::string withdrawal_name(const char* kind, Integer seg) { return std::string(kind) + I0(seg) + ".opt"; }

}  // namespace

// Sizes the file lists, then opens what the switches ask for. On a restart, time series, tables
// and withdrawal outputs are cut back to the restart day, while the other kinds are continued at
// their end. It must run before OUTPUT_PASS, which indexes these lists without testing their size.
void OPEN_OUTPUT_FILES(Model& model) {
    ModelState& s = model.state;
    auto& r = s.run;
    auto& o = s.out;
    auto& files = s.files;
    OutputFiles& out = model.outputs;
    const bool restart = r.RESTART_INPUT_ON;
    const Integer nw = s.dims.NWATERBODIES;
    // Lists of segments get length 0 when their output is off, so the loops over them at the end
    // of the run do nothing.
    out.size_for(nw, r.TIME_SERIES_ON ? r.NTIME_SERIES_SEGMENTS : 0,
                 r.WITHDRAWAL_OUTPUT_ON ? r.NWITHDRAWAL_OUTPUT_SEGMENTS : 0);

    // A time-series file has 12 header lines and shows its day in columns 1 to 10. The header
    // callable captures j by reference, which works because open_continued calls it before the
    // loop moves on.
    if (r.TIME_SERIES_ON)
        for (Integer j = 1; j <= r.NTIME_SERIES_SEGMENTS; ++j)
            open_continued(model, out.time_series[idx(j)], time_series_file_name(s, j), restart, 12, 1, 10,
                           [&] { WRITE_TIME_SERIES_HEADER(s, out.time_series[idx(j)], j); });

    for (Integer jw = 1; jw <= nw; ++jw) {
        const std::size_t w = idx(jw);
        // Opens a file that is continued without a cut: on a restart an existing file is appended
        // to as it stands and gets no second header. A missing one is created with its header, as
        // on a fresh start.
        auto open_plain = [&](bool on, OutputFile& f, const Text<72>& name, auto header) {
            if (!on) return;
            const std::string n = file_name(name);
            const auto path = model.case_file(n);
            if (restart && std::filesystem::exists(path)) {
                f.append(path, model.display_name(n));
            } else {
                f.create(path, model.display_name(n));
                header();
            }
            f.check();
        };
        open_plain(o.SNAPSHOT_ON(jw), out.snapshot[w], files.SNAPSHOT_FILE(jw),
                   [&] { WRITE_PRINTER_SETUP_LINE(s, out.snapshot[w]); });
        open_plain(o.VECTOR_PLOT_ON(jw), out.vector_plot[w], files.VECTOR_PLOT_FILE(jw),
                   [&] { WRITE_VECTOR_PLOT_HEADER(s, out.vector_plot[w], jw); });
        open_plain(o.PROFILE_ON(jw), out.profile[w], files.PROFILE_FILE(jw),
                   [&] { WRITE_PROFILE_HEADER(s, out.profile[w], jw); });
        // The table has one header line and its day lies in columns 39 to 48, not at the start of
        // the row. When a restart has the table off, the branch below fills the segment labels
        // instead; segment 12 becomes "Seg_12".
        if (o.TABLE_ON(jw))
            open_continued(model, out.table[w], file_name(files.TABLE_FILE(jw)), restart, 1, 39, 48,
                           [&] { WRITE_TABLE_HEADER(s, out.table[w], jw); });
        else if (restart)
            for (Integer j = 1; j <= o.TABLE_SEGMENT_COUNT(jw); ++j)
                o.TABLE_SEGMENT_LABEL(j) = Text<8>("Seg_" + I0(o.TABLE_SEGMENT(j, jw)));
        open_plain(o.CONTOUR_ON(jw), out.contour[w], files.CONTOUR_FILE(jw),
                   [&] { WRITE_CONTOUR_HEADER(s, out.contour[w], jw); });
        // Either format switch opens the one flux file, and ASCII wins if both are set. No header
        // is written here, and a restart appends without first looking whether the file exists.
        if (o.FLUX_FILE_ASCII(jw) || o.FLUX_FILE_BINARY(jw)) {
            const std::string n = file_name(files.FLUX_FILE(jw));
            const bool binary = !o.FLUX_FILE_ASCII(jw);
            if (restart) out.flux[w].append(model.case_file(n), model.display_name(n), binary);
            else out.flux[w].create(model.case_file(n), model.display_name(n), binary);
            out.flux[w].check();
        }
    }

    // Withdrawal outputs continue after a restart like the time series.
    if (r.WITHDRAWAL_OUTPUT_ON)
        for (Integer j = 1; j <= r.NWITHDRAWAL_OUTPUT_SEGMENTS; ++j) {
            auto& f = out.withdrawal[idx(j)];
            const Integer seg = o.WITHDRAWAL_OUTPUT_SEGMENT(j);
            // The index n picks the name, the switch and the element of f alike, so the order of
            // these two arrays must stay in step with the order in which the writers use the four
            // files.
            const char* kinds[4] = {"qwo_", "two_", "cwo_", "dwo_"};
            const bool wanted[4] = {true, true, static_cast<bool>(r.CONSTITUENT_COMPUTATION_ON),
                                    static_cast<bool>(r.DERIVED_CONSTITUENTS_ON)};
            bool fresh = !restart;
            // The four files of a segment are continued or started together, because their headers
            // are written by one call. If a single wanted file is missing on a restart, all the
            // wanted ones are created anew.
            for (int n = 0; n < 4 && !fresh; ++n)
                if (wanted[n] && !std::filesystem::exists(model.case_file(withdrawal_name(kinds[n], seg)))) fresh = true;
            for (int n = 0; n < 4; ++n) {
                if (!wanted[n]) continue;
                const std::string name = withdrawal_name(kinds[n], seg);
                const auto path = model.case_file(name);
                if (fresh) {
                    f[static_cast<std::size_t>(n)].create(path, model.display_name(name));
                } else {
                    // These files have 3 header lines and a narrower day field, columns 1 to 8, so
                    // the restart day is rounded in 8 columns here and not in 10.
                    const auto cut = cut_position(path, 3, 1, 8, r.JDAY);
                    f[static_cast<std::size_t>(n)].append_after_cut(path, model.display_name(name), *cut);
                }
            }
            if (fresh) WRITE_WITHDRAWAL_OUTPUT_HEADERS(s, f, j);
            for (auto& x : f) x.check();
        }
}

// Writes what has come due at the present clock, first by waterbody, then for the run-wide
// outputs, and the restart file last. That order matters: the restart file stores the schedule
// indices and next days, and must hold them as this pass leaves them, or the continued run would
// write the same rows again.
void OUTPUT_PASS(Model& model, const std::function<void()>& update_screen) {
    ModelState& s = model.state;
    auto& r = s.run;
    auto& o = s.out;
    auto& f = s.files;
    OutputFiles& out = model.outputs;
    const Integer nmax = s.dims.NLIST_ENTRIES_MAX;
    // An output is due once the clock has come within the rounding of its
    // day (the steps need not end on it to the second).
    const Real jday = r.JDAY + time_reached_tolerance(r.DLT_FLOOR) / 86400.0;

    // The loop counter is the run state's own IWATERBODY, so called code can see the current
    // waterbody. After the loop it stands at NWATERBODIES + 1.
    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        const std::size_t w = idx(jw);
        // Tests one waterbody's schedule, taking column jw of the date and frequency lists. An
        // output that is switched off returns before output_due is called, so its index and next
        // day stay untouched.
        auto due = [&](bool on, Array2<Real>& date, Array2<Real>& freq, Array1<Integer>& index, Array1<Real>& next) {
            if (!on) return false;
            return output_due(jday, [&](Integer n) { return date(n, jw); }, [&](Integer n) { return freq(n, jw); },
                              nmax, index(jw), next(jw));
        };
        // Runs in every pass, whether or not a snapshot is due.
        SNAPSHOT_SKIP_LIST(s, jw);
        if (due(o.SNAPSHOT_ON(jw), f.SNAPSHOT_DATE, f.SNAPSHOT_FREQUENCY, f.SNAPSHOT_DATE_INDEX, f.SNAPSHOT_NEXT_JDAY)) {
            WRITE_SNAPSHOT(s, out.snapshot[w], jw);
            out.snapshot[w].check();
        }
        if (due(o.PROFILE_ON(jw), f.PROFILE_DATE, f.PROFILE_FREQUENCY, f.PROFILE_DATE_INDEX, f.PROFILE_NEXT_JDAY)) {
            WRITE_PROFILE_RECORD(s, out.profile[w], jw);
            out.profile[w].check();
        }
        if (due(o.TABLE_ON(jw), f.TABLE_DATE, f.TABLE_FREQUENCY, f.TABLE_DATE_INDEX, f.TABLE_NEXT_JDAY)) {
            WRITE_TABLE_RECORD(s, out.table[w], jw);
            out.table[w].check();
        }
        if (due(o.VECTOR_PLOT_ON(jw), f.VECTOR_PLOT_DATE, f.VECTOR_PLOT_FREQUENCY, f.VECTOR_PLOT_DATE_INDEX,
                f.VECTOR_PLOT_NEXT_JDAY)) {
            WRITE_VECTOR_PLOT_RECORD(s, out.vector_plot[w], jw);
            out.vector_plot[w].check();
        }
        if (due(o.CONTOUR_ON(jw), f.CONTOUR_DATE, f.CONTOUR_FREQUENCY, f.CONTOUR_DATE_INDEX, f.CONTOUR_NEXT_JDAY)) {
            WRITE_CONTOUR_RECORD(s, out.contour[w], jw);
            out.contour[w].check();
        }
        // The flux switch alone is not enough: the file is opened by the two format switches, so
        // with neither set there is nothing to write to.
        if (due(o.FLUX_OUTPUT_ON(jw) && out.flux[w].is_open(), f.FLUX_DATE, f.FLUX_FREQUENCY, f.FLUX_DATE_INDEX,
                f.FLUX_NEXT_JDAY)) {
            WRITE_FLUX_OUTPUT(s, out.flux[w], jw);
            out.flux[w].check();
        }
        // The schedule is consulted before the callback is tested, so it is handled the same way
        // in a run without a display.
        if (o.SCREEN_ON(jw) && output_due(jday, [&](Integer n) { return f.SCREEN_DATE(n, jw); },
                                          [&](Integer n) { return f.SCREEN_FREQUENCY(n, jw); }, nmax,
                                          f.SCREEN_DATE_INDEX(jw), f.SCREEN_NEXT_JDAY(jw))) {
            // The surface layer of this waterbody is put into the shared KT before the display is
            // called.
            r.KT = s.wb.KTWB(jw);
            // The run window of the waterbody (kept by the display).
            if (update_screen) update_screen();
        }
    }
    r.GRAPH_UPDATE_DUE = true;

    // All segments share one schedule with a single index and next day. It is therefore asked
    // once, ahead of the loop; asking per segment would work on the same schedule repeatedly
    // within one pass.
    if (r.TIME_SERIES_ON &&
        output_due(jday, f.TIME_SERIES_DATE, f.TIME_SERIES_FREQUENCY, nmax, r.TIME_SERIES_DATE_INDEX,
                   r.TIME_SERIES_NEXT_JDAY))
        for (Integer j = 1; j <= r.NTIME_SERIES_SEGMENTS; ++j) {
            WRITE_TIME_SERIES_RECORD(s, out.time_series[idx(j)], j);
            out.time_series[idx(j)].check();
        }
    if (r.WITHDRAWAL_OUTPUT_ON &&
        output_due(jday, f.WITHDRAWAL_OUTPUT_DATE, f.WITHDRAWAL_OUTPUT_FREQUENCY, nmax, r.WITHDRAWAL_OUTPUT_DATE_INDEX,
                   r.WITHDRAWAL_OUTPUT_NEXT_JDAY))
        for (Integer j = 1; j <= r.NWITHDRAWAL_OUTPUT_SEGMENTS; ++j) {
            // A spillway or gate release carries the oxygen below its structure,
            // at the air pressure the records set for the withdrawal.
            WRITE_WITHDRAWAL_OUTPUT_RECORDS(s, out.withdrawal[idx(j)], j,
                                            [&s](Integer kind, Integer structure, Real temperature, Real& oxygen) {
                                                TOTAL_DISSOLVED_GAS(s, kind, structure, temperature, oxygen);
                                            });
            // Goes over all four files of the segment, those of kinds that are switched off
            // included.
            for (auto& x : out.withdrawal[idx(j)]) x.check();
        }
    if (r.RESTART_OUTPUT_ON) {
        // The scheduled day is taken before output_due works on the same index and next day. It
        // names the file, so the name follows the schedule and not the exact clock at which the
        // step ended.
        const Real day = scheduled_output_day(jday, f.RESTART_DATE, nmax, r.RESTART_DATE_INDEX, r.RESTART_NEXT_JDAY);
        if (output_due(jday, f.RESTART_DATE, f.RESTART_FREQUENCY, nmax, r.RESTART_DATE_INDEX, r.RESTART_NEXT_JDAY))
            WRITE_RESTART_FILE(model, day);
    }
}

// Appends the closing block to a snapshot file. The caller must have set the date and time texts
// and CPU_TIME_END first, since they are only read here.
void WRITE_RUN_STATISTICS(ModelState& s, OutputFile& f) {
    const auto& r = s.run;
    // The texts are cut by position as hhmmss and yyyymmdd: 143005.250 and 20240307 print as
    // 14:30:05 on 03/07/24.
    const std::string t = r.RUN_TIME_TEXT.str(), d = r.RUN_DATE_TEXT.str();
    f.line();
    f.line("Normal termination at " + t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2) + " on " +
           d.substr(4, 2) + "/" + d.substr(6, 2) + "/" + d.substr(2, 2));
    f.line();
    f.line("Runtime statistics");
    f.line("  Grid                 = " + I0(s.dims.NSEGMENTS) + " x " + I0(s.dims.NLAYERS));
    f.line("  Maximum active cells = " + I0(r.ACTIVE_CELLS_MAX));
    f.line("  Minimum active cells = " + I0(r.ACTIVE_CELLS_MIN));
    f.line("  Segment lengths, m   = " + F0(r.SEGMENT_LENGTH_MIN, 1) + "-" + F0(r.SEGMENT_LENGTH_MAX, 1));
    f.line("  Layer heights, m     = " + F0(r.LAYER_HEIGHT_MIN, 1) + "-" + F0(r.LAYER_HEIGHT_MAX, 1));
    f.line("  Timestep");
    f.line("    Total iterations   = " + I0(r.NIT));
    // The percentage below converts NV to Real before dividing, as an integer quotient would lose
    // the fraction: 5 violations in 200 iterations give 2.50.
    f.line("    # of violations    = " + I0(r.NV));
    // A run without a completed step has no violations to speak of.
    f.line("    % violations       = " + F0(r.NIT > 0 ? static_cast<Real>(r.NV) / r.NIT * 100.0 : 0.0, 2));
    // The average is truncated, not rounded: 59.9 prints as 59 sec.
    f.line("    Average timestep   = " + I0(whole(r.DLTAV)) + " sec");
    // ELTM is in days and is split into whole days and the hours of the rest: 10.75 prints as 10
    // days 18.00 hours.
    f.line("  Simulation time      = " + I0(whole(r.ELTM)) + " days " + F0(fraction(r.ELTM) * 24.0, 2) + " hours");
    // The CPU times are in seconds, so a difference of 90 prints as 1.50 min.
    f.line("  Total cpu runtime    = " + F0((r.CPU_TIME_END - r.CPU_TIME_START) / 60.0, 2) + " min");
}

// Finishes each waterbody in turn, its statistics going into the snapshot file before that file is
// closed, then closes the time series and tidies up the warning and error files.
void END_OF_RUN(Model& model, const std::function<void(Integer, const std::string&)>& finish_screen) {
    ModelState& s = model.state;
    auto& r = s.run;
    auto& o = s.out;
    OutputFiles& out = model.outputs;
    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        const std::size_t w = idx(jw);
        // The size test keeps the index within the list if the files were never set up, and the
        // open test limits the statistics to a snapshot file that was really opened.
        if (o.SNAPSHOT_ON(jw) && w < out.snapshot.size() && out.snapshot[w].is_open()) {
            const LocalDateTime now = local_date_time_now();
            char date[16], time[16];
            // The remainders bound the digits of each part, so the results fit their buffers and
            // give the 8 and 10 characters that the two texts hold.
            std::snprintf(date, sizeof date, "%04d%02d%02d", now.year % 10000, now.month % 100, now.day % 100);
            std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", now.hour % 100, now.minute % 100, now.second % 100,
                          now.millisecond % 1000);
            r.RUN_DATE_TEXT = Text<8>(date);
            r.RUN_TIME_TEXT = Text<10>(time);
            // Taken anew for each snapshot file, so a later waterbody can show a slightly longer
            // CPU time.
            r.CPU_TIME_END = static_cast<Real>(std::clock()) / CLOCKS_PER_SEC;
            WRITE_RUN_STATISTICS(s, out.snapshot[w]);
            out.snapshot[w].close();
        }
        // The length of the snapshot list stands for the other four as well, which are also
        // indexed by waterbody.
        if (w < out.snapshot.size()) {
            out.vector_plot[w].close();
            out.profile[w].close();
            out.table[w].close();
            out.contour[w].close();
        }
        // The message is padded to 64 columns, and the waterbody's number goes with it so that the
        // display can find its window.
        if (o.SCREEN_ON(jw) && finish_screen) finish_screen(jw, left(" Normal termination", 64));
    }
    for (auto& f : out.time_series) f.close();
    // The kinetic-flux and withdrawal-output files stay open to the end of
    // the program; what they hold is on disk already.
    for (auto& f : out.flux) f.check();
    for (auto& a : out.withdrawal)
        for (auto& f : a) f.check();

    RunFiles& rf = model.run_files;
    // With an error code, a failed removal does not throw; the result is ignored, so it cannot
    // upset the end of a finished run.
    std::error_code ec;
    if (rf.warning.is_open()) {
        rf.warning.close();
        // The warning file is kept only if something set WARNING_WRITTEN, as the warning about a
        // short restart file does. It is closed first because some platforms refuse to delete an
        // open file.
        if (!r.WARNING_WRITTEN) std::filesystem::remove(rf.warning_path, ec);
    }
    // Unlike the warning file, an open error file is removed without asking whether anything was
    // written to it.
    if (rf.error.is_open()) {
        rf.error.close();
        std::filesystem::remove(rf.error_path, ec);
    }
}

}  // namespace hs

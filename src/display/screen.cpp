/*
 * Lays out a text window for a waterbody with fixed labels and then, at each refresh, overwrites
 * only the value fields beside them. INITIALIZE_SCREEN comes first; UPDATE_SCREEN then takes a
 * snapshot through gather_screen_values, formats it and presents the result. Text goes through
 * write_at into whichever window has the focus, so updating and finishing focus their window
 * before they write. SCREEN_LIST_ROW is one running row shared by the label layout, the value
 * lists and the end message.
 */
#include "display/screen.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/number_format.hpp"
#include "display/graph.hpp"

namespace hs {

namespace {

// One byte in this code page, so the label lengths count screen cells: the 18 characters before
// the sign in the [TAIR] label, the sign and the C make its length of 20.
constexpr char DEGREE_SIGN = static_cast<char>(0xF8);  // code page 437

// `text` blank-padded, or cut, to `length` characters.
std::string fitted(std::string text, std::size_t length) {
    text.resize(length, ' ');
    return text;
}

// A real truncated toward zero and written as Iw; asterisks when it cannot
// be a whole number of w digits.
std::string truncated_integer(double x, int w) {
    // Rules out NaN, infinities and magnitudes for which the cast to long long below would be
    // undefined.
    if (!std::isfinite(x) || std::fabs(x) >= 1.0e15) return asterisks(w);
    return format_integer(static_cast<long long>(std::trunc(x)), w);
}

// Whole days and hours of a Julian day: I6, " days", F6.2, "  hrs".
std::string days_and_hours(double day) {
    if (!std::isfinite(day) || std::fabs(day) >= 1.0e15) return asterisks(6) + " days" + asterisks(6) + "  hrs";
    // A day of 2.75 gives 2 days and 0.75 * 24 = 18.00 hrs. Truncation goes toward zero, so -1.5
    // gives -1 days and -12.00 hrs, both parts with the sign of the input.
    const double whole = std::trunc(day);
    return format_integer(static_cast<long long>(whole), 6) + " days" + format_fixed((day - whole) * 24.0, 6, 2) +
           "  hrs";
}

// A fixed field of the run window: a value too wide for it shows in the
// exponent form of the same width, as in the output files.
std::string fixed(double x, int w, int d) { return format_fixed(x, w, d, FixedOverflow::exponent); }

// A timestep and its cell: I6, " sec at (", I0, ",", I0, ")".
std::string timestep_at(double dlt, int k, int i) {
    return truncated_integer(dlt, 6) + " sec at (" + format_integer_min(k) + "," + format_integer_min(i) + ")";
}

}  // namespace

// Rounds up to whole rows: 12 values give 23 / 12 = 1 and 13 give 24 / 12 = 2. An empty list still
// takes one row, which keeps its label apart from the next one.
int list_rows(int n) { return n <= 0 ? 1 : (n + 11) / 12; }

std::string local_clock_time() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// An empty `clock`, the default, falls back to local_clock_time. The window library and the graph
// are held by reference and must outlive this object.
Screen::Screen(WindowLibrary& windows, Graph& graph, std::function<std::string()> clock)
    : windows_(windows), graph_(graph), clock_(clock ? std::move(clock) : local_clock_time) {}

// The window library takes the row first, the reverse of the order here.
void Screen::SCREEN_CURSOR(Integer2& column, Integer2& row) { windows_.set_text_position(row, column); }

void Screen::write_at(int column, int row, std::string_view text) {
    // SCREEN_CURSOR takes its arguments by non-const reference, so the converted values need
    // variables of their own.
    Integer2 c = static_cast<Integer2>(column), r = static_cast<Integer2>(row);
    SCREEN_CURSOR(c, r);
    windows_.out_text(text);
}

void Screen::INITIALIZE_SCREEN(ModelState& s) {
    const int jw = s.run.IWATERBODY;

    windows_.set_about_text("HYDROSTRAT V3.1 - laterally averaged hydrodynamic and water-quality model");
    std::string title = "HYDROSTRAT V3.1 - Run parameters for waterbody " + format_integer_min(jw);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    // The waterbody number serves as the window's unit number; UPDATE_SCREEN and FINISH_SCREEN
    // look the window up by it.
    windows_.open_window(jw, "user", title);
    windows_.set_window_state(jw, WINDOW_MAXIMIZED);
    const WindowConfig cfg = windows_.query_config();

    windows_.set_text_background(COLOUR_BRIGHT_BLUE);
    windows_.set_text_colour(COLOUR_BRIGHT_WHITE);
    windows_.set_draw_colour(COLOUR_BRIGHT_BLUE);
    windows_.set_exit_behaviour(EXIT_PERSIST);
    windows_.rectangle(RECTANGLE_BORDER, 0, 0, cfg.pixel_width, cfg.pixel_height);
    windows_.flood_fill(1.0, 1.0, COLOUR_BRIGHT_BLUE);

    const std::string start = clock_();

    // Has no initial value in the class, so it is settled here before the layout below and later
    // refreshes read it. One branch with the switch on is enough to give every window the two
    // extra lists.
    DISTRIBUTED_TRIBUTARIES_PRESENT = false;
    for (int jb = 1; jb <= s.dims.NBRANCHES; ++jb)
        if (s.branch.DISTRIBUTED_TRIBUTARY_ON(jb)) DISTRIBUTED_TRIBUTARIES_PRESENT = true;

    const std::string deg = std::string(1, DEGREE_SIGN) + "C";
    struct Label {
        int column, row;
        std::string text;
        std::size_t length;
    };
    const Label labels[] = {
        {2, 1, "Time Parameters", 15},
        {2, 3, "[GDAY]   =             ,", 24},
        {2, 4, "[JDAY]   =", 24},
        {2, 5, "[ELTM]   =", 24},
        {2, 6, "[DLT]    =         sec", 24},
        {2, 7, "[MINDLT] =         sec", 24},
        {2, 8, "   at    =", 12},
        {2, 9, "[DLTAV]  =       sec", 23},
        {2, 10, "[NIT]    =", 24},
        {2, 11, "[NV]     =       =", 18},
        {36, 1, "Meteorology", 11},
        {36, 3, "[TAIR] =          " + deg, 20},
        {36, 4, "[TDEW] =          " + deg, 20},
        {36, 5, "[WIND] =          m/s", 21},
        {36, 6, "[PHI]  =          rad", 21},
        {36, 7, "[CLOUD]=", 8},
        {36, 8, "[ET]   =          " + deg, 20},
        {36, 9, "[CSHE] =          m/s", 21},
        {36, 10, "[SRO]  =          W/m^2", 23},
        {60, 6, "Water surface", 13},
        {60, 8, "[KT]   =", 8},
        {60, 9, "[ELKT] =          m", 19},
        {60, 10, "[ZMIN] =          m", 19},
        {60, 11, "[IZMIN]=", 8},
        {60, 1, "Run times", 9},
        {60, 3, "Start   =", 9},
        {60, 4, "Current =", 9},
    };
    for (const Label& l : labels) write_at(l.column, l.row, fitted(l.text, l.length));
    write_at(71, 3, fitted(start, 8));

    // List heading and labels, placed once from the set-up counts.
    const int nb = s.dims.NBRANCHES, ntr = s.dims.NTRIBUTARIES;
    write_at(2, 13, "Inflow/Outflow (m^3/s)");
    // Starts again at 15 for each window. The order of the labels and the switches around them
    // must match the write_list calls in UPDATE_SCREEN, or values land beside the wrong label.
    // With 14 tributaries, for example, [TTR] stands two rows below [QTR].
    SCREEN_LIST_ROW = 15;
    write_at(2, SCREEN_LIST_ROW, "[QIN]  =");
    SCREEN_LIST_ROW += list_rows(nb);
    write_at(2, SCREEN_LIST_ROW, "[TIN]  =");
    SCREEN_LIST_ROW += list_rows(nb);
    if (s.run.TRIBUTARIES_PRESENT) {
        write_at(2, SCREEN_LIST_ROW, "[QTR]  =");
        SCREEN_LIST_ROW += list_rows(ntr);
        write_at(2, SCREEN_LIST_ROW, "[TTR]  =");
        SCREEN_LIST_ROW += list_rows(ntr);
    }
    if (DISTRIBUTED_TRIBUTARIES_PRESENT) {
        write_at(2, SCREEN_LIST_ROW, "[QDTR] =");
        SCREEN_LIST_ROW += list_rows(nb);
        write_at(2, SCREEN_LIST_ROW, "[TDTR] =");
        SCREEN_LIST_ROW += list_rows(nb);
    }
    write_at(2, SCREEN_LIST_ROW, "[QOUT] =");
    SCREEN_LIST_ROW += list_rows(nb);
    // The last list, so the running row need not move past it.
    if (s.run.WITHDRAWALS_PRESENT) write_at(2, SCREEN_LIST_ROW, "[QWD]  =");

    if (s.run.GRAPH_WINDOWS_PENDING) {
        graph_.GRAPH(s);
        graph_.start_graph_set(s);
        // Cleared so that the windows opened after this one do not start the graphs again.
        s.run.GRAPH_WINDOWS_PENDING = false;
    }
    windows_.present();
}

// Writes the list from SCREEN_LIST_ROW down and leaves that row just below it, where the next list
// begins. Twelve values of 8 characters fill the 96 of a row; 14 values put 1 to 12 on the first
// row and 13 and 14 on the second. Padding wipes numbers left by a fuller row, and an empty list
// writes one blank row.
void Screen::write_list(const std::vector<Real>& values) {
    const int n = static_cast<int>(values.size());
    for (int r = 1; r <= list_rows(n); ++r) {
        std::string row;
        for (int j = 12 * (r - 1) + 1; j <= std::min(12 * r, n); ++j) row += fixed(values[j - 1], 8, 2);
        write_at(11, SCREEN_LIST_ROW, fitted(row, 96));
        ++SCREEN_LIST_ROW;
    }
}

void Screen::UPDATE_SCREEN(ModelState& s) {
    const int jw = s.run.IWATERBODY;
    // Text goes to the focused window: a waterbody without a window of its
    // own must not write into another's.
    if (!windows_.window(jw)) return;
    windows_.focus(jw);
    const std::string now = clock_();
    const ScreenValues v = gather_screen_values(s, jw);

    // The 24 characters from column 12 end at column 35, just short of the meteorology labels at
    // column 36. A longer text is cut there.
    write_at(12, 3,
             fitted(format_text(v.month_name.view(), 13) + format_integer(v.gday, 3) + "," +
                        format_integer(v.calendar_year, 5),
                    24));
    write_at(12, 4, fitted(days_and_hours(v.jday), 24));
    write_at(12, 5, fitted(days_and_hours(v.eltm), 24));
    write_at(12, 6, fitted(timestep_at(v.dlt_displayed, v.kloc, v.iloc), 24));
    write_at(12, 7, fitted(timestep_at(v.mindlt, v.kmin, v.imin), 24));
    write_at(12, 8, fitted(days_and_hours(v.jdmin), 24));
    // Not padded to 24 like the rows above: the six characters end at column 17, and the label's
    // own "sec" at column 19 has to stay visible.
    write_at(12, 9, truncated_integer(v.dltav, 6));
    write_at(12, 10, format_integer(v.nit, 6));
    write_at(12, 11, format_integer(v.nv, 6));
    // Percentage of rejected steps in a 6-character text; one that needs more
    // characters shows as asterisks.
    const double percent = v.nit != 0 ? static_cast<double>(v.nv) / static_cast<double>(v.nit) * 100.0 : 0.0;
    std::string p = format_fixed_min(percent, 1);
    if (p.size() > 6) p = asterisks(6);
    // The trailing blanks erase what a longer percentage left behind, as when 12.5 is followed by
    // 9.5.
    write_at(21, 11, p + " %    ");
    write_at(70, 8, format_integer(v.kt, 7));
    write_at(70, 9, fixed(v.elkt, 7, 2));
    write_at(70, 10, fixed(v.zmin, 7, 2));
    write_at(70, 11, format_integer(v.izmin, 7));
    write_at(71, 4, fitted(now, 8));
    write_at(46, 3, fixed(v.tair, 7, 2));
    write_at(46, 4, fixed(v.tdew, 7, 2));
    write_at(46, 5, fixed(v.wind, 7, 2));
    write_at(46, 6, fixed(v.phi, 7, 2));
    write_at(46, 7, fixed(v.cloud, 7, 2));
    write_at(46, 8, fixed(v.et, 7, 2));
    write_at(46, 9, format_exponent(v.cshe, 7, 1));
    write_at(46, 10, fixed(v.sron, 7, 2));

    // The lists follow one another from row 15, each at its count of the step.
    SCREEN_LIST_ROW = 15;
    // Same order and same switches as the labels placed by INITIALIZE_SCREEN, since each call
    // starts at the row where the one before stopped.
    write_list(v.qin);
    write_list(v.tin);
    if (s.run.TRIBUTARIES_PRESENT) {
        write_list(v.qtr);
        write_list(v.ttr);
    }
    if (DISTRIBUTED_TRIBUTARIES_PRESENT) {
        write_list(v.qdtr);
        write_list(v.tdtr);
    }
    write_list(v.qout);
    if (s.run.WITHDRAWALS_PRESENT) write_list(v.qwd);

    if (s.run.GRAPH_UPDATE_DUE) {
        graph_.refresh_graph_set(s);
        // The first window refreshed after the flag is set updates the graphs; clearing it keeps
        // the other windows of the same pass from repeating the work.
        s.run.GRAPH_UPDATE_DUE = false;
    }
    windows_.present();
}

void Screen::FINISH_SCREEN(Integer unit, std::string_view message) {
    if (!windows_.window(unit)) return;
    windows_.focus(unit);
    const std::string now = clock_();
    // Nine characters, exactly covering the "Current =" label, whose clock field on this row now
    // holds the end time.
    write_at(60, 4, "End     =");
    write_at(71, 4, fitted(now, 8));
    // After a refresh SCREEN_LIST_ROW is the first row below the lists, so adding 1 leaves a blank
    // row before the message. The row may come from another window's refresh, which serves here
    // too because the lists are model-wide.
    Integer2 column = 2, row = static_cast<Integer2>(SCREEN_LIST_ROW + 1);
    SCREEN_CURSOR(column, row);
    windows_.write_line(unit, message);
    windows_.present();
}

// Copies everything one refresh shows, so the formatting code reads no model arrays itself. Run
// scalars and lists are the same for each window; only the values indexed by `jw` belong to the
// waterbody, which must be a valid index.
ScreenValues gather_screen_values(const ModelState& s, int jw) {
    ScreenValues v;
    const RunScalars& r = s.run;
    v.month_name = r.MONTH_NAME;
    v.gday = r.GDAY;
    v.calendar_year = r.CALENDAR_YEAR;
    v.jday = r.JDAY;
    v.eltm = r.ELTM;
    v.dlt_displayed = r.DLT_DISPLAYED;
    v.kloc = r.KLOC;
    v.iloc = r.ILOC;
    v.mindlt = r.MINDLT;
    v.kmin = r.KMIN;
    v.imin = r.IMIN;
    v.jdmin = r.JDMIN;
    v.dltav = r.DLTAV;
    v.nit = r.NIT;
    v.nv = r.NV;
    v.kt = r.KT;
    v.elkt = s.wb.ELKT(jw);
    v.zmin = s.wb.ZMIN(jw);
    v.izmin = s.wb.IZMIN(jw);
    v.tair = s.wb.TAIR(jw);
    v.tdew = s.wb.TDEW(jw);
    v.wind = s.wb.WIND(jw);
    v.phi = s.wb.PHI(jw);
    v.cloud = s.wb.CLOUD(jw);
    v.sron = s.wb.SRON(jw);
    // The equilibrium temperature and exchange coefficient of the downstream
    // segment of branch 1, in every window.
    if (s.dims.NBRANCHES >= 1) {
        const int id = s.branch.BRANCH_DOWNSTREAM_SEGMENT(1);
        // Without a valid segment number both values keep their initial 0.0.
        if (id >= 1 && id <= s.dims.NSEGMENTS) {
            v.et = s.seg.ET(id);
            v.cshe = s.seg.CSHE(id);
        }
    }
    const int nb = s.dims.NBRANCHES;
    // Gathered whether or not the distributed tributary lists are shown; UPDATE_SCREEN decides
    // that.
    for (int jb = 1; jb <= nb; ++jb) {
        v.qin.push_back(s.branch.QIN(jb));
        v.tin.push_back(s.branch.TIN(jb));
        v.qdtr.push_back(s.branch.QDTR(jb));
        v.tdtr.push_back(s.branch.TDTR(jb));
        v.qout.push_back(s.branch.TOTAL_OUTFLOW(jb));
    }
    // The tributary and withdrawal lists as the last attempt of the step left them.
    const int ntr = std::clamp<int>(r.NTRIBUTARIES_THIS_STEP, 0, static_cast<int>(s.rel.QTR.size()));
    // The count is held between 0 and the size of QTR: a negative one gives an empty list, and 20
    // with room for 14 stops at 14. TTR is read with the same bound, so it must be at least as
    // long.
    for (int jt = 1; jt <= ntr; ++jt) {
        v.qtr.push_back(s.rel.QTR(jt));
        v.ttr.push_back(s.rel.TTR(jt));
    }
    const int nwd = std::clamp<int>(r.NWITHDRAWALS_THIS_STEP, 0, static_cast<int>(s.rel.QWD.size()));
    for (int jw2 = 1; jw2 <= nwd; ++jw2) v.qwd.push_back(s.rel.QWD(jw2));
    return v;
}

}  // namespace hs

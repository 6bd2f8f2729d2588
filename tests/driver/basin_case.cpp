/*
 * Builds a complete case directory by copying the example reservoir's input files and rewriting
 * what a BasinCase controls, then runs the model on it in-process. The control file is held as a
 * vector of lines and edited in memory: single fields are overwritten first, a second branch is
 * spliced in after that, and then the result goes to disk. Bathymetry, weather, flow and
 * sheltering files are generated afterwards as fixed-column text. The edits depend on that order,
 * because set_field reaches just the first data record of a card.
 */
#include "basin_case.hpp"
#include "case_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "driver/hydrostrat.hpp"

namespace fs = std::filesystem;

namespace hs::testing {

namespace {


// Replaces field n (columns 8n+1 .. 8n+8) of the data record that follows
// the caption line of the card labelled `label`.
void set_field(std::vector<std::string>& lines, const std::string& label, int n, const std::string& text) {
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        if (lines[k].compare(0, label.size(), label) != 0) continue;
        std::string& rec = lines[k + 1];
        // A failed assertion returns from this helper alone: the test is marked failed, but the
        // caller goes on with the record unchanged.
        ASSERT_EQ(rec.compare(0, label.size(), label), 0) << label;
        // A short record is padded until the whole field exists: n = 2 covers offsets 16 to 23 and
        // needs 24 characters. Text longer than 8 characters would push the later columns to the
        // right, since field() returns it uncut.
        if (rec.size() < static_cast<std::size_t>(8 * n + 8)) rec.resize(8 * n + 8, ' ');
        rec.replace(8 * n, 8, field(text));
        return;
    }
    FAIL() << "no card " << label;
}

// Writes a series whose values stay constant, one row per day from day 1 to two days past the
// truncated end day, so records exist beyond the end of the run. With end_day 3.0 the rows are
// days 1 to 5. Each pair holds a value and its largest number of decimals.
void write_series(const fs::path& p, const std::string& columns, double end_day,
                  const std::vector<std::pair<double, int>>& values) {
    std::vector<std::string> lines{"test case series", "constant values", columns};
    for (int day = 1; day <= static_cast<int>(end_day) + 2; ++day) {
        std::string l = real(day, 4);
        for (auto [v, d] : values) l += real(v, d);
        lines.push_back(l);
    }
    write_lines(p, lines);
}

// Index of the first data record of the card whose caption line starts
// with `label`.
std::size_t record_index(const std::vector<std::string>& lines, const std::string& label) {
    // The match is the same as in set_field, but a miss throws, because the callers insert lines
    // at the returned index and cannot go on without one.
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        if (lines[k].compare(0, label.size(), label) == 0 && lines[k + 1].compare(0, label.size(), label) == 0)
            return k + 1;
    throw std::runtime_error("no card " + label);
}

// An empty field list gives the bare 8-character label, which serves as the record of a branch
// without outlets.
std::string record(const std::string& label, const std::vector<std::string>& fields) {
    std::string r = label;
    r.resize(8, ' ');
    for (const auto& f : fields) r += field(f);
    return r;
}

// Rewrites the one-branch control file for two branches of its waterbody:
// branch 1 over segments 2 .. first - 3 ending at an internal head on
// segment `junction` (closed when 0), branch 2 over first .. last starting
// at an internal head on segment `upstream_junction` (closed when 0), with
// the outlet at its end; every per-branch card gets a record (or a column)
// for branch 2.
void add_second_branch(std::vector<std::string>& con, int first, int last, int junction, int upstream_junction) {
    set_field(con, "GRID    ", 2, "2");
    set_field(con, "WATERBOD", 5, "2");
    set_field(con, "WATERBOD", 6, "2");
    {
        // Branch 2 starts as a copy taken before branch 1's record changes, so it keeps the slope
        // and the downstream end set earlier. The copy gets new fields 1 to 3 (first segment, last
        // segment, upstream head); branch 1 gets new fields 2 to 4 (last segment, closed upstream
        // end, junction). With first = 14, branch 1 ends at 11 and segments 12 and 13 lie between
        // the two.
        const std::size_t k = record_index(con, "BRANCH  ");
        std::string second = con[k];
        second.replace(8, 24, field(std::to_string(first)) + field(std::to_string(last)) +
                                  field(std::to_string(upstream_junction)));
        con[k].replace(16, 24, field(std::to_string(first - 3)) + field("0") + field(std::to_string(junction)));
        con.insert(con.begin() + static_cast<long>(k) + 1, second);
    }
    // Records that branch 2 repeats from branch 1.
    for (const char* label : {"INTERP  ", "DST TRIB"}) {
        const std::size_t k = record_index(con, label);
        con.insert(con.begin() + static_cast<long>(k) + 1, con[k]);
    }
    // The outlet belongs to branch 2; branch 1's lists are empty records.
    {
        // Inserting at the index of the first record pushes the existing outlet record into second
        // place, where it counts for branch 2.
        const std::size_t k = record_index(con, "OUTLETS ");
        con.insert(con.begin() + static_cast<long>(k), record("OUTLETS ", {"0"}));
    }
    // These empty records also go in ahead of the existing ones. Edits of KBSTR and ESTR through
    // set_field therefore have to come before this function; afterwards they would land in branch
    // 1's empty record.
    for (const char* label : {"STRIC   ", "KTSTR   ", "KBSTR   ", "SINKC   ", "ESTR    ", "WSTR    "}) {
        const std::size_t k = record_index(con, label);
        con.insert(con.begin() + static_cast<long>(k), record(label, {}));
    }
    // Switch tables with a column per branch: branch 2's inflow carries what
    // branch 1's does; no distributed tributary or rain in either.
    for (const std::string label : {"CINBR   ", "CDTBR   ", "CPRBR   "}) {
        // Only the caption is searched for, as the rows below it are recognised by their switch
        // and not by a repeated label.
        std::size_t k = 0;
        while (k < con.size() && con[k].compare(0, label.size(), label) != 0) ++k;
        if (k == con.size()) throw std::runtime_error("no card " + label);
        con[k] += "    BR 2";
        const bool copy = label == "CINBR   ";
        // The table ends at the first row that is shorter than 16 characters or has no
        // right-justified ON or OFF in columns 9 to 16. Each row is cut to 16 columns before the
        // second switch is added, so anything further right is dropped.
        for (++k; k < con.size() && con[k].size() >= 16; ++k) {
            const std::string sw = con[k].substr(8, 8);
            if (sw != "      ON" && sw != "     OFF") break;
            con[k] = con[k].substr(0, 16) + (copy ? sw : field("OFF"));
        }
    }
    // File names per branch: branch 2's inflow is an empty flow boundary of
    // its own; the outflow file moves to branch 2.
    auto second_name = [&](const std::string& label, const std::string& name) {
        const std::size_t k = record_index(con, label);
        con.insert(con.begin() + static_cast<long>(k) + 1, label + name);
    };
    second_name("QIN FILE", "qin_br2.npt");
    // Both branches name the same inflow temperature and constituent files; the flow file alone is
    // separate, and write_basin_case fills it with zeros.
    second_name("TIN FILE", "tin_br1.npt");
    second_name("CIN FILE", "cin_br1.npt");
    {
        // The bare label leaves branch 1 without an outflow file name. The caller must then write
        // qot_br2.npt instead of qot_br1.npt.
        const std::size_t k = record_index(con, "QOT FILE");
        con[k] = "QOT FILE";
        con.insert(con.begin() + static_cast<long>(k) + 1, "QOT FILEqot_br2.npt");
    }
    for (const char* label : {"QDT FILE", "TDT FILE", "CDT FILE", "PRE FILE", "TPR FILE", "CPR FILE", "EUH FILE",
                              "TUH FILE", "CUH FILE", "EDH FILE", "TDH FILE", "CDH FILE"})
        second_name(label, "");
}

}  // namespace

// The directory must already exist, since copy_file does not create it. Files of the same name are
// overwritten, so a repeated call starts again from the bundled inputs.
void write_basin_case(const BasinCase& c, const fs::path& dir) {
    const fs::path example = fs::path(HS_SOURCE_DIR) / "examples" / "reservoir";
    for (const auto& e : fs::directory_iterator(example))
        if (e.path().extension() == ".npt") fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);

    auto con = read_lines(dir / "hs_con.npt");
    set_field(con, "TIME    ", 2, real(c.end_day, 3));
    set_field(con, "DLTMAX  ", 1, real(c.dlt_max, 1));
    set_field(con, "DLT     ", 2, real(c.dlt_floor, 3));
    const std::string ON = "ON", OFF = "OFF";
    // A value of exactly 0.0 switches its forcing off, although the constant series for it is
    // still written further down.
    set_field(con, "FORCING ", 1, c.wind != 0.0 ? ON : OFF);
    set_field(con, "FORCING ", 2, c.inflow != 0.0 ? ON : OFF);
    set_field(con, "FORCING ", 3, c.outflow != 0.0 ? ON : OFF);
    set_field(con, "FORCING ", 4, c.heat_exchange ? ON : OFF);
    set_field(con, "CALC    ", 5, OFF);  // no evaporation
    set_field(con, "CALC    ", 4, c.inflow_density_placement ? ON : OFF);
    set_field(con, "BRANCH  ", 8, c.slope);
    set_field(con, "INITIAL ", 1, real(c.temperature, 3));
    set_field(con, "ESTR    ", 1, real(c.outlet_elevation, 2));
    set_field(con, "CST COMP", 1, c.constituents ? ON : OFF);
    set_field(con, "ICE     ", 1, c.ice ? ON : OFF);
    const int NSEG = c.segments;
    // The bundled files already fit 26 segments, so the counts, output lists and per-segment cards
    // are changed just for other sizes.
    if (NSEG != 26) {
        set_field(con, "GRID    ", 3, std::to_string(NSEG));
        set_field(con, "BRANCH  ", 2, std::to_string(NSEG - 1));
        auto one_segment = [&](const std::string& label, int count_field, const std::string& list, int seg) {
            if (count_field > 0) set_field(con, label, count_field, "1");
            set_field(con, list, 1, std::to_string(seg));
            // Blanking fields 2 to 9 wipes the rest of the bundled list, whose segments may lie
            // outside a smaller grid.
            for (int n = 2; n <= 9; ++n) set_field(con, list, n, "");
        };
        one_segment("SNAPSHOT", 3, "SNAPSEG ", 2);
        one_segment("PROFILE ", 3, "PROFSEG ", 2);
        one_segment("TABLE   ", 3, "TABLSEG ", 2);
        one_segment("TSR     ", 3, "TSR SEG ", 2);
        set_field(con, "TSR DEP ", 2, "");
        one_segment("WITH OUT", 3, "WDO SEG ", NSEG - 1);
        // The sediment oxygen demand of every segment, nine to a record.
        std::size_t k = 0;
        while (k < con.size() && con[k].compare(0, 9, "S DEMAND ") != 0) ++k;
        EXPECT_LT(k, con.size()) << "no sediment oxygen demand card";
        ++k;
        std::size_t end = k;
        while (end < con.size() && con[end].compare(0, 8, "S DEMAND") == 0) ++end;
        std::vector<std::string> sod;
        // The old records are replaced as a whole because their number depends on the grid: 8
        // segments need one record, 20 need three with 9, 9 and 2 values.
        for (int i = 0; i < NSEG; i += 9) {
            std::string l = "S DEMAND";
            for (int n = i; n < std::min(NSEG, i + 9); ++n) l += real(0.5, 3);
            sod.push_back(l);
        }
        con.erase(con.begin() + static_cast<long>(k), con.begin() + static_cast<long>(end));
        con.insert(con.begin() + static_cast<long>(k), sod.begin(), sod.end());
    }
    set_field(con, "EDDYVISC", 2, c.implicit_viscosity ? "IMP" : "EXPL");
    if (!c.eddy_formula.empty()) set_field(con, "EDDYVISC", 1, c.eddy_formula);
    set_field(con, "GRID    ", 4, std::to_string(c.nlayers));
    set_field(con, "WATERBOD", 3, real(c.bottom_elevation, 2));
    set_field(con, "KBSTR   ", 1, std::to_string(c.nlayers - 1));
    // External heads: the elevation, and a temperature profile over layers
    // 2 .. the bottom layer of the head segment, nine values a line.
    auto head = [&](double elevation, int field, const std::string& e, const std::string& tcard, int segment,
                    const std::string& name) {
        // A NaN or infinite elevation means that this end has no external head, and its branch
        // field and file names stay as they were.
        if (!std::isfinite(elevation)) return;
        set_field(con, "BRANCH  ", field, "-1");
        // Names of eight characters fill the first field of the name columns.
        set_field(con, e, 1, "e" + name + "1.npt");
        set_field(con, tcard, 1, "t" + name + "1.npt");
        write_series(dir / ("e" + name + "1.npt"), "    JDAY    ELEV", c.end_day, {{elevation, 3}});
        std::vector<std::string> lines{"test case head profile", "constant", "    JDAY"};
        // Layers 2 to the bottom layer make bottom_layer - 1 values. A bottom layer of 11 gives
        // 10: nine follow the day on the first line, and the tenth goes on a second line that
        // starts with 8 blanks.
        const int n = c.bottom_layer(segment) - 1;
        for (int day = 1; day <= static_cast<int>(c.end_day) + 2; ++day) {
            std::string l = real(day, 4);
            for (int k = 0; k < n; ++k) {
                if (k > 0 && k % 9 == 0) {
                    lines.push_back(l);
                    l = std::string(8, ' ');
                }
                l += real(c.temperature, 3);
            }
            lines.push_back(l);
        }
        write_lines(dir / ("t" + name + "1.npt"), lines);
    };
    head(c.upstream_head, 3, "EUH FILE", "TUH FILE", 2, "uh");
    head(c.downstream_head, 4, "EDH FILE", "TDH FILE", NSEG - 1, "dh");
    const bool two_branches = c.second_branch > 0;
    if (two_branches) {
        EXPECT_TRUE(!std::isfinite(c.upstream_head) && !std::isfinite(c.downstream_head))
            << "external heads need a single branch";
        // The lower limit leaves branch 1 at least segments 2 and 3 (6 - 3 = 3), and the upper one
        // leaves branch 2 at least its last two segments. A case outside the limits fails the test
        // but is still written.
        EXPECT_TRUE(c.second_branch >= 6 && c.second_branch <= NSEG - 2) << c.second_branch;
        EXPECT_TRUE(c.junction_segment == 0 || (c.junction_segment >= c.second_branch && c.junction_segment <= NSEG - 1))
            << c.junction_segment;
        EXPECT_TRUE(c.upstream_junction_segment == 0 ||
                    (c.upstream_junction_segment >= 2 && c.upstream_junction_segment <= c.second_branch - 3))
            << c.upstream_junction_segment;
        // This has to follow the set_field calls above, since they edit first records that the
        // splice copies or moves down.
        add_second_branch(con, c.second_branch, NSEG - 1, c.junction_segment, c.upstream_junction_segment);
    }
    // The boundary segments between the branches hold no water.
    auto boundary = [&](int i) { return i < 2 || i > NSEG - 1 || (two_branches && (i == c.second_branch - 2 || i == c.second_branch - 1)); };
    write_lines(dir / "hs_con.npt", con);
    // The shade file holds one line per segment of the grid.
    if (NSEG != 26) {
        // The file is brought to 3 + NSEG lines, 11 for a grid of 8 segments, by repeating its
        // last line or cutting the surplus.
        auto shade = read_lines(dir / "shd.npt");
        while (shade.size() < static_cast<std::size_t>(3 + NSEG)) shade.push_back(shade.back());
        shade.resize(static_cast<std::size_t>(3 + NSEG));
        write_lines(dir / "shd.npt", shade);
    }

    // Bathymetry.
    std::vector<std::string> b{"Bathymetry of a test basin"};
    auto block = [&](const std::string& title, const std::vector<std::string>& v) { add_value_block(b, title, v); };
    auto per_segment = [&](double v, int d) { return std::vector<std::string>(NSEG, real(v, d)); };
    block("Segment lengths (m)", per_segment(1200.0, 1));
    {
        std::vector<std::string> z;
        // The callback is also asked about the boundary segments, so it must accept every index
        // from 1 to NSEG.
        for (int i = 1; i <= NSEG; ++i) z.push_back(real(c.surface_of_segment ? c.surface_of_segment(i) : c.surface, 3));
        block("Initial water-surface elevations (m)", z);
    }
    block("Segment orientations (rad)", per_segment(c.orientation, 3));
    block("Bottom friction (Manning's n)", per_segment(c.manning, 3));
    {
        std::vector<std::string> h;
        for (int k = 1; k <= c.nlayers; ++k) h.push_back(real(c.thickness_of_layer ? c.thickness_of_layer(k) : c.layer_thickness, 3));
        block("Layer thicknesses (m)", h);
    }
    for (int i = 1; i <= NSEG; ++i) {
        std::vector<std::string> w;
        // A boundary segment gets bottom 0, which no layer from 2 up can meet, so its widths are
        // all 0.0 and none of the callbacks is called for it. Elsewhere kb = 11 leaves layers 2 to
        // 11 open and the rest at zero. width_of_cell wins over width_of_segment, which wins over
        // width.
        const int kb = boundary(i) ? 0 : c.bottom_layer(i);
        const double width = c.width_of_segment && kb > 0 ? c.width_of_segment(i) : c.width;
        for (int k = 1; k <= c.nlayers; ++k)
            w.push_back(real(k >= 2 && k <= kb ? (c.width_of_cell ? c.width_of_cell(k, i) : width) : 0.0, 1));
        block("Cell widths of segment " + std::to_string(i) + " (m)", w);
    }
    write_lines(dir / "bth_wb1.npt", b);

    // Constant weather and flows.
    write_series(dir / "met.npt", "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD", c.end_day,
                 {{std::isnan(c.air_temperature) ? c.temperature : c.air_temperature, 2},
                  {std::isnan(c.dew_point) ? c.temperature - 2.0 : c.dew_point, 2}, {c.wind, 2}, {c.phi, 4}, {5.0, 1}});
    write_series(dir / "qin_br1.npt", "    JDAY     QIN", c.end_day, {{c.inflow, 3}});
    write_series(dir / "tin_br1.npt", "    JDAY     TIN", c.end_day,
                 {{std::isfinite(c.inflow_temperature) ? c.inflow_temperature : c.temperature, 3}});
    write_series(dir / "cin_br1.npt", "    JDAY     TDS      DO", c.end_day, {{300.0, 3}, {10.0, 3}});
    write_series(dir / (two_branches ? "qot_br2.npt" : "qot_br1.npt"), "    JDAY    QSTR", c.end_day, {{c.outflow, 3}});
    if (two_branches) write_series(dir / "qin_br2.npt", "    JDAY     QIN", c.end_day, {{0.0, 3}});
    // Wind sheltering 1 everywhere, for the whole run.
    std::vector<std::string> wsc{"wind sheltering", "none", "    JDAY  WSC per segment 1-26"};
    // Two identical records, on day 1 and two days past the end, bracket the run. For 26 segments
    // each wraps into lines of 9, 9 and 8 values, with 8 blanks in place of the day on the
    // continuation lines.
    for (double day : {1.0, c.end_day + 2.0}) {
        std::string l = real(day, 3);
        for (int i = 1; i <= NSEG; ++i) {
            if (i > 1 && (i - 1) % 9 == 0) {
                wsc.push_back(l);
                l = std::string(8, ' ');
            }
            l += real(1.0, 3);
        }
        wsc.push_back(l);
    }
    write_lines(dir / "wsc.npt", wsc);
}

// The input files are on disk before the model is given the directory. A test may still edit them
// between construction and run(), as the hourly lake test does with its weather and output cards.
BasinRun::BasinRun(const BasinCase& c, const std::string& name) : dir(name) {
    write_basin_case(c, dir.path);
    model = std::make_unique<Model>(dir.path);
}

// Runs the driver with set_up_only on, and does not clear the flag afterwards. The two files are
// reopened in append mode, so text already in them is kept.
void BasinRun::set_up() {
    model->set_up_only = true;
    HYDROSTRAT(*model);
    // The warning and error files were closed by the end of set-up; steps
    // taken by the test write their warnings to fresh copies.
    model->run_files.warning.open(dir.path / "hs.wrn", std::ios::app);
    model->run_files.error.open(dir.path / "hs.err", std::ios::app);
}

// NV is a running count, so the difference is what this one step added; 0 means that no attempt
// was rejected.
int take_step(Model& model) {
    const int nv = model.state.run.NV;
    TIME_STEP(model);
    return model.state.run.NV - nv;
}

}  // namespace hs::testing

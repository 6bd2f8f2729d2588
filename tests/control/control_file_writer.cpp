/*
 * Builds a complete set of control and bathymetry files from a few counts, and loads such a set
 * back into a ModelState. make_case sends the cards through Writer, which collects the text lines
 * and, beside them, a map from tags such as "GRID #1" to line numbers. A test can then change one
 * field or line by its tag, write the files to a ScratchDirectory and call read_control_file on
 * it. The order of the cards and the number of records under each must agree with what the reader
 * expects, so a change to the layout concerns both sides.
 */
#include "control_file_writer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "control/read_control_file.hpp"
#include "control/read_dimensions.hpp"
#include "core/records.hpp"
#include "state/model_state.hpp"

namespace hs::testing {

// The dimensions come first because the allocation needs them, and the cards are read into the
// arrays it makes. Both reads share one RecordFile, so the second goes on where the first stopped.
// With bathymetry false the bathymetry files are not read.
void read_control_file(const std::filesystem::path& dir, ModelState& s, bool bathymetry) {
    RecordFile control("hs_con.npt", (dir / "hs_con.npt").string());
    READ_TITLE_AND_DIMENSIONS(control, s.dims);
    ALLOCATE_MODEL_STATE(s);
    READ_CONTROL_CARDS(control, s);
    if (bathymetry) READ_BATHYMETRY(s, dir);
}

namespace {

// Pads on the left but never cuts: text longer than the width comes back whole and would push the
// later fields of its record out of their columns.
std::string right(const std::string& s, std::size_t w = 8) {
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}
// Unlike right(), this cuts long text to the width, so the first data field after a label always
// starts in column 9.
std::string left(const std::string& s, std::size_t w = 8) {
    return s.size() >= w ? s.substr(0, w) : s + std::string(w - s.size(), ' ');
}
std::string I(long v) { return std::to_string(v); }
// Keeps five significant digits and adds a point to whole numbers, so 100 becomes "100." and
// differs from I(100). Large values turn to exponents: 123456 gives "1.2346e+05", ten characters,
// which no longer fits a field.
std::string R(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5g", v);
    std::string s = buf;
    if (s.find_first_of(".eE") == std::string::npos) s += ".";
    return s;
}

// Both switches are already eight characters wide, so they can also be appended to a line
// directly, without right().
const std::string ON = "      ON";
const std::string OFF = "     OFF";

// Writes the cards of a control file: two header records per card (a title
// and column captions), data records with a label in columns 1-8.
class Writer {
public:
    // Grows as cards are written; make_case copies it into the result once the last card is done.
    FileText text;

    // Starts the record count again, so tags number the data records of a card from 1; the two
    // header lines get no tag. Titles must differ within a file, or the later card would take over
    // the tags of the earlier one.
    void card(const std::string& title) {
        text.lines.push_back(title);
        text.lines.push_back("        " + std::string("values in 8-column fields"));
        card_ = title;
        record_ = 0;
    }
    // Without a label the first seven characters of the title serve, which leaves column 8 blank:
    // "WATERBODIES" gives "WATERBO ". Field n then fills columns 8n+1 to 8n+8, the numbering that
    // set_field uses.
    void record(const std::vector<std::string>& fields, const std::string& label = "") {
        std::string line = left(label.empty() ? card_.substr(0, 7) : label);
        for (const std::string& f : fields) line += right(f);
        raw(line);
    }
    // A record written exactly as given.
    void raw(const std::string& line) {
        // The line is added before the tag is stored, so the size of the vector is its line number
        // counted from 1.
        text.lines.push_back(line);
        text.line_of[card_ + " #" + std::to_string(++record_)] = static_cast<int>(text.lines.size());
    }
    // A list: nine values per record, at least one record.
    void list(const std::vector<std::string>& values) {
        // An empty list still takes up one record, with just the label on it.
        if (values.empty()) {
            record({});
            return;
        }
        // Nine fields and the label make 80 columns. Twenty values give three records of 9, 9 and
        // 2.
        for (std::size_t i = 0; i < values.size(); i += 9)
            record(std::vector<std::string>(values.begin() + static_cast<long>(i),
                                            values.begin() + static_cast<long>(std::min(values.size(), i + 9))));
    }
    // One record per entity, at least one record.
    template <class F>
    void records(int count, F&& fields) {
        // As in list(), a count of zero leaves one record without values, so the card keeps a data
        // line.
        if (count <= 0) {
            record({});
            return;
        }
        for (int i = 1; i <= count; ++i) record(fields(i));
    }
    // The name starts in column 9 and is neither padded nor cut, so it may be longer than one
    // field.
    void name(const std::string& file) { raw(left("FILE") + file); }

private:
    std::string card_;
    int record_ = 0;
};

// Calls f with 1 to n, matching the numbering from 1 of the model's entities. With n at zero or
// below the result is empty, which list() turns into one blank record.
template <class F>
std::vector<std::string> values(int n, F&& f) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back(f(i));
    return v;
}

}  // namespace

// An unknown tag records a test failure and gives 0, which is not the number of any line since
// they count from 1.
int FileText::line(const std::string& tag) const {
    auto it = line_of.find(tag);
    EXPECT_NE(it, line_of.end()) << "no record tagged " << tag;
    return it == line_of.end() ? 0 : it->second;
}

// Field 3 of a labelled record covers offsets 24 to 31, and field 0 is the label. Bathymetry
// records have no label, so there the first value is field 0. A short line is padded first, so
// fields can be set past its end. The tag must exist, and the text should fit eight characters, or
// the rest of the line moves right.
void FileText::set_field(const std::string& tag, int n, const std::string& text) {
    std::string& l = lines[static_cast<std::size_t>(line(tag) - 1)];
    const std::size_t first = static_cast<std::size_t>(8 * n);
    if (l.size() < first + 8) l.resize(first + 8, ' ');
    l.replace(first, 8, right(text));
}

// Replaces a line without adding or removing any, so all stored tags stay valid.
void FileText::set_line(const std::string& tag, const std::string& text) {
    lines[static_cast<std::size_t>(line(tag) - 1)] = text;
}

void FileText::write(const std::filesystem::path& path) const {
    std::ofstream out(path);
    for (const std::string& l : lines) out << l << "\n";
}

// The directory must already exist, since opening a file does not create it.
void CaseFiles::write(const std::filesystem::path& dir) const {
    control.write(dir / "hs_con.npt");
    // These names must equal those that make_case lists on the BATHYMETRY FILES card, which is
    // where they are numbered from 1 as well.
    for (std::size_t w = 0; w < bathymetry.size(); ++w)
        bathymetry[w].write(dir / ("bth_wb" + std::to_string(w + 1) + ".npt"));
}

// Writes the cards in one fixed sequence, with the counts on the early cards deciding how many
// records the later ones hold. Many values are formed from the entity's number, so a value read
// into the wrong place shows up as a different number.
CaseFiles make_case(const CaseSpec& sp) {
    CaseFiles c;
    // The spec has to be stored before the counts below are asked of c, as those calls are given
    // no spec.
    c.spec = sp;
    const int nw = sp.waterbodies, nb = c.nbranches(), ns = c.nsegments(), nl = sp.layers;
    // The epiphyton cards written with nx keep one full group even when the spec asks for none.
    const int nc = c.nconstituents(), ntr = sp.tributaries, nx = std::max(sp.epiphyton, 1);
    const int n = sp.list_count;
    // Branches are numbered through all waterbodies: with three to each, waterbody 2 has branches
    // 4 to 6.
    auto first_branch = [&](int w) { return (w - 1) * sp.branches_per_waterbody + 1; };
    auto last_branch = [&](int w) { return w * sp.branches_per_waterbody; };
    Writer wr;

    // Title and dimensions.
    wr.card("HYDROSTRAT test case");
    wr.text.lines.push_back("TITLE C ...............................title................................");
    for (int i = 1; i <= 10; ++i) wr.raw("        generated case, title line " + std::to_string(i));
    wr.card("GRID");
    wr.record({I(nw), I(nb), I(ns), I(nl)});
    wr.card("STRUCTURES");
    wr.record({I(ntr), I(sp.outlets), I(sp.internal_weirs), I(sp.withdrawals), I(sp.gates), I(sp.spillways),
               I(sp.pipes), I(sp.pumps)});
    wr.card("CONSTITUENT COUNTS");
    wr.record({I(sp.generic), I(sp.suspended_solids), I(sp.algae), I(sp.epiphyton), I(sp.cbod)});
    wr.card("LISTS");
    wr.record({I(sp.list_capacity)});

    // Time, grid, branches, waterbodies and options.
    wr.card("TIME LIMITS");
    wr.record({R(1.0), R(366.0), I(2021)});
    wr.card("TIMESTEP CONTROL");
    // The timestep control needs one entry at least.
    const int ndlt = std::max(n, 1);
    // With empty lists ndlt is 1, not 0, and the three cards that follow are sized by ndlt rather
    // than by n.
    wr.record({I(ndlt), R(1.0)});
    wr.card("TIMESTEP DATES");
    // Dates run 1, 2, 3, the first equal to the first value on the TIME LIMITS card; the maximum
    // timesteps below are 101, 102, 103.
    wr.list(values(ndlt, [](int i) { return R(i); }));
    wr.card("MAXIMUM TIMESTEPS");
    wr.list(values(ndlt, [](int i) { return R(100 + i); }));
    wr.card("TIMESTEP FRACTIONS");
    wr.list(values(ndlt, [](int) { return R(0.9); }));
    wr.card("TIMESTEP LIMITS");
    wr.records(nw, [&](int) { return std::vector<std::string>{ON, ON}; });
    wr.card("BRANCHES");
    // The slope is passed on as the spec's own text, not through R(), so a test can choose exactly
    // how it is written.
    wr.records(nb, [&](int b) {
        return std::vector<std::string>{I(c.branch_upstream_segment(b)), I(c.branch_downstream_segment(b)),
                                        "0", "0", "0", "0", "2", sp.branch_slope};
    });
    wr.card("WATERBODIES");
    wr.records(nw, [&](int w) {
        // The last branch is given twice: once as the end of the waterbody's branch range and once
        // in the field after it.
        return std::vector<std::string>{R(45.5), R(-122.5), R(100.0), I(first_branch(w)), I(last_branch(w)),
                                        I(last_branch(w))};
    });
    wr.card("INITIAL CONDITIONS");
    wr.records(nw, [&](int) { return std::vector<std::string>{R(8.0), R(0.0), "   FRESH"}; });
    wr.card("BALANCES AND SOURCES");
    wr.records(nw, [&](int) { return std::vector<std::string>{ON, ON, ON, ON, ON, OFF}; });
    wr.card("FORCING SWITCHES");
    wr.records(nw, [&](int) { return std::vector<std::string>{ON, ON, ON, ON}; });
    wr.card("INPUT INTERPOLATION");
    wr.records(nb, [&](int) { return std::vector<std::string>{ON, ON, OFF}; });
    wr.card("HEAT EXCHANGE");
    wr.records(nw, [&](int) {
        return std::vector<std::string>{"    TERM", OFF, ON, ON, OFF, R(9.2), R(0.46), R(2.0), R(10.0)};
    });
    wr.card("ICE");
    wr.records(nw, [&](int) {
        return std::vector<std::string>{OFF, "  DETAIL", R(0.25), R(10.0), R(0.6), R(0.07), R(0.05), R(3.0)};
    });
    wr.card("TRANSPORT");
    wr.records(nw, [&](int) { return std::vector<std::string>{"ULTIMATE", R(0.55)}; });
    wr.card("FRICTION AND SEDIMENT HEAT");
    wr.records(nw, [&](int) {
        return std::vector<std::string>{R(1.0), R(1.0), R(0.3), R(11.5), R(0.15), R(0.45), "    MANN"};
    });
    wr.card("VERTICAL EDDY VISCOSITY");
    wr.records(nw, [&](int) { return std::vector<std::string>{"    NICK", "     IMP", R(1.0)}; });

    // Structures.
    const int outlet_count = sp.outlets;
    wr.card("OUTLET COUNTS");
    wr.records(nb, [&](int) { return std::vector<std::string>{I(outlet_count)}; });
    // Each branch begins a list of its own, so with no outlets there is still one blank record per
    // branch.
    auto outlet_group = [&](const char* title, auto&& value) {
        wr.card(title);
        for (int b = 1; b <= nb; ++b) wr.list(values(outlet_count, value));
    };
    outlet_group("OUTLET INTERPOLATION", [](int) { return ON; });
    // The bathymetry below closes layers 1 and nl, so the range from 2 to nl - 1 covers the open
    // layers.
    outlet_group("OUTLET TOP LAYERS", [](int) { return std::string("2"); });
    outlet_group("OUTLET BOTTOM LAYERS", [&](int) { return I(nl - 1); });
    // Odd outlets are POINT and even ones LINE, so two outlets are enough to cover both.
    outlet_group("OUTLET SINK TYPES", [](int j) { return j % 2 ? std::string("   POINT") : std::string("    LINE"); });
    outlet_group("OUTLET ELEVATIONS", [](int j) { return R(105.0 + j); });
    outlet_group("OUTLET WIDTHS", [](int) { return R(20.0); });

    // The structures sit at fixed offsets from here, up to us1 + 6 for pumps. They stay within the
    // first branch only if it is long enough: seven segments when the spec has pumps.
    const int us1 = c.branch_upstream_segment(1);
    // Shared by the end cards of pipes, gates and pumps and by the upstream end of spillways.
    auto end_fields = [&](int) { return std::vector<std::string>{" DENSITY", R(0.0), R(0.0), "2", I(nl - 1)}; };
    auto gas_fields = [&](int) { return std::vector<std::string>{OFF, "1", R(0.0), R(0.0), R(0.0)}; };
    wr.card("PIPES");
    wr.records(sp.pipes, [&](int) {
        return std::vector<std::string>{I(us1 + 1), I(us1 + 2), R(110.0), R(109.5), R(1.2), R(200.0), R(0.013),
                                        R(0.5), "    DOWN"};
    });
    wr.card("PIPE UPSTREAM ENDS");
    wr.records(sp.pipes, end_fields);
    wr.card("PIPE DOWNSTREAM ENDS");
    wr.records(sp.pipes, end_fields);
    wr.card("SPILLWAYS");
    wr.records(sp.spillways, [&](int) {
        return std::vector<std::string>{I(us1 + 3), "0", R(140.0), R(40.0), R(1.5), R(0.0), R(0.0), " LATERAL"};
    });
    wr.card("SPILLWAY UPSTREAM ENDS");
    wr.records(sp.spillways, end_fields);
    wr.card("SPILLWAY DOWNSTREAM ENDS");
    // The spillways have downstream segment 0 and type LATERAL, so this end has layers 0 and 0
    // instead of end_fields.
    wr.records(sp.spillways, [&](int) { return std::vector<std::string>{" DENSITY", R(0.0), R(0.0), "0", "0"}; });
    wr.card("SPILLWAY DISSOLVED GAS");
    wr.records(sp.spillways, gas_fields);
    wr.card("GATES");
    wr.records(sp.gates, [&](int) {
        return std::vector<std::string>{I(us1 + 4), I(us1 + 5), R(120.0), R(1.0), R(1.5), R(1.0), R(0.0),
                                        R(1.0), R(1.0), "    DOWN"};
    });
    wr.card("GATE WEIR FLOW");
    wr.records(sp.gates, [&](int) { return std::vector<std::string>{R(0.0), R(1.5), R(0.0), R(1.0), "     ZGT"}; });
    wr.card("GATE UPSTREAM ENDS");
    wr.records(sp.gates, end_fields);
    wr.card("GATE DOWNSTREAM ENDS");
    wr.records(sp.gates, end_fields);
    wr.card("GATE DISSOLVED GAS");
    wr.records(sp.gates, gas_fields);
    wr.card("PUMPS");
    wr.records(sp.pumps, [&](int) {
        return std::vector<std::string>{I(us1 + 6), "0", R(110.0), R(1.0), R(366.0), R(135.0), R(130.0), R(2.5),
                                        " LATERAL"};
    });
    // Pumps have a single card of ends, where pipes, spillways and gates have two.
    wr.card("PUMP ENDS");
    wr.records(sp.pumps, end_fields);
    wr.card("INTERNAL WEIR SEGMENTS");
    wr.list(values(sp.internal_weirs, [&](int) { return I(us1 + 1); }));
    wr.card("INTERNAL WEIR TOP LAYERS");
    wr.list(values(sp.internal_weirs, [](int) { return std::string("2"); }));
    wr.card("INTERNAL WEIR BOTTOM LAYERS");
    wr.list(values(sp.internal_weirs, [](int) { return std::string("4"); }));
    wr.card("WITHDRAWAL INTERPOLATION");
    wr.list(values(sp.withdrawals, [](int) { return ON; }));
    wr.card("WITHDRAWAL SEGMENTS");
    wr.list(values(sp.withdrawals, [&](int) { return I(us1 + 2); }));
    wr.card("WITHDRAWAL ELEVATIONS");
    wr.list(values(sp.withdrawals, [](int j) { return R(110.0 + j); }));
    wr.card("WITHDRAWAL TOP LAYERS");
    wr.list(values(sp.withdrawals, [](int) { return std::string("2"); }));
    wr.card("WITHDRAWAL BOTTOM LAYERS");
    wr.list(values(sp.withdrawals, [&](int) { return I(nl - 1); }));
    wr.card("TRIBUTARY PLACEMENT");
    wr.list(values(ntr, [](int) { return std::string(" DENSITY"); }));
    wr.card("TRIBUTARY INTERPOLATION");
    wr.list(values(ntr, [](int) { return ON; }));
    wr.card("TRIBUTARY SEGMENTS");
    wr.list(values(ntr, [&](int) { return I(us1); }));
    wr.card("TRIBUTARY TOP ELEVATIONS");
    wr.list(values(ntr, [](int) { return R(0.0); }));
    wr.card("TRIBUTARY BOTTOM ELEVATIONS");
    wr.list(values(ntr, [](int j) { return R(j); }));
    wr.card("DISTRIBUTED TRIBUTARIES");
    wr.records(nb, [&](int) { return std::vector<std::string>{OFF}; });
    wr.card("REVERSED OUTLET FLOW");
    wr.list({"0", "0", "0", "0", "0", "0"});

    // Outputs.  Segment lists use the first branch of each waterbody.
    wr.card("PRINTER");
    wr.record({"      IV"});
    wr.card("HYDRODYNAMIC OUTPUT");
    // Fifteen lists with one switch per waterbody; the first six are on.
    for (int p = 1; p <= 15; ++p) wr.list(values(nw, [&](int) { return p <= 6 ? ON : OFF; }));
    // Writes one output's switches, dates and frequencies, then its segments. A negative segment
    // count means the output has no segment list: the count field and the SEGMENTS card are both
    // left out, whereas 0 keeps them with blank lists.
    auto kind = [&](const std::string& title, const std::string& on_text, int segments) {
        wr.card(title);
        wr.records(nw, [&](int) {
            std::vector<std::string> f{on_text, I(n)};
            if (segments >= 0) f.push_back(I(segments));
            return f;
        });
        wr.card(title + " DATES");
        // Waterbody 1 gets dates 1.5, 2.5 and so on, waterbody 2 gets 2, 3. Each waterbody starts
        // a new record.
        for (int w = 1; w <= nw; ++w) wr.list(values(n, [&](int i) { return R(i + 0.5 * w); }));
        wr.card(title + " FREQUENCIES");
        // Waterbody 1 gets 1.25, 1.5 and waterbody 2 gets 2.25, 2.5.
        for (int w = 1; w <= nw; ++w) wr.list(values(n, [&](int i) { return R(0.25 * i + w); }));
        if (segments < 0) return;
        // Consecutive segments from the upstream end of the waterbody's first branch, so the
        // segment count should not exceed that branch's length.
        wr.card(title + " SEGMENTS");
        for (int w = 1; w <= nw; ++w)
            wr.list(values(segments, [&](int i) { return I(c.branch_upstream_segment(first_branch(w)) + i - 1); }));
    };
    const int nsl = sp.segment_list_count;
    // An output that is on needs a date: with empty lists every output is off.
    const std::string on_with_dates = n > 0 ? ON : OFF;
    kind("SNAPSHOT", on_with_dates, nsl);
    // Off in each waterbody, yet its dates and frequencies are still written to the full count.
    kind("RUN WINDOW", OFF, -1);
    kind("PROFILE", on_with_dates, nsl);
    kind("COLUMN TABLE", on_with_dates, nsl);
    kind("VECTOR PLOT", on_with_dates, -1);
    kind("CONTOUR", on_with_dates, -1);
    // This output is switched on with the word ASCII in place of ON.
    kind("KINETIC FLUX", n > 0 ? "   ASCII" : OFF, -1);
    wr.card("TIME SERIES");
    wr.record({on_with_dates, I(n), I(sp.time_series_points)});
    wr.card("TIME SERIES DATES");
    wr.list(values(n, [](int i) { return R(i); }));
    wr.card("TIME SERIES FREQUENCIES");
    wr.list(values(n, [](int i) { return R(0.5 * i); }));
    wr.card("TIME SERIES SEGMENTS");
    // The points wrap within the first branch: with five segments a branch, point 6 is back at
    // us1. There may thus be more points than segments.
    wr.list(values(sp.time_series_points, [&](int i) { return I(us1 + (i - 1) % sp.segments_per_branch); }));
    wr.card("TIME SERIES DEPTHS");
    // Odd points get a positive value and even ones a negative value, so two points cover both
    // signs.
    wr.list(values(sp.time_series_points, [](int i) { return i % 2 ? R(1.0) : R(-3.0); }));
    wr.card("WITHDRAWAL OUTPUT");
    wr.record({on_with_dates, I(n), I(sp.withdrawal_outputs)});
    wr.card("WITHDRAWAL OUTPUT DATES");
    wr.list(values(n, [](int i) { return R(i); }));
    wr.card("WITHDRAWAL OUTPUT FREQUENCIES");
    wr.list(values(n, [](int i) { return R(0.125 * i); }));
    wr.card("WITHDRAWAL OUTPUT SEGMENTS");
    // Not wrapped like the time series points, so the count should stay within the branch's
    // length.
    wr.list(values(sp.withdrawal_outputs, [&](int i) { return I(us1 + i - 1); }));
    wr.card("RESTART");
    // The restart output is off but still announces n dates, which the two cards below supply.
    wr.record({OFF, I(n), OFF});
    wr.card("RESTART DATES");
    wr.list(values(n, [](int i) { return R(10.0 * i); }));
    wr.card("RESTART FREQUENCIES");
    wr.list(values(n, [](int i) { return R(30.0 + i); }));

    // Constituents.
    wr.card("CONSTITUENT COMPUTATION");
    // The switch changes only this record; the constituent cards below are written either way.
    wr.record({sp.constituents ? ON : OFF, OFF, "1"});
    wr.card("CONSTITUENT NAMES");
    // Only the first and last constituents are on. The name takes the label's eight columns and
    // the switch the first field.
    for (int jc = 1; jc <= nc; ++jc) wr.raw(right("C" + std::to_string(jc)) + (jc == 1 || jc == nc ? ON : OFF));
    wr.card("DERIVED CONSTITUENTS");
    for (int d = 1; d <= 23; ++d) {
        std::string line = right("D" + std::to_string(d));
        for (int w = 1; w <= nw; ++w) {
            // A record is full after nine switches, so the 10th waterbody starts another, with no
            // label in front of it. The test on w > 9 keeps waterbody 1, where (w - 1) % 9 is also
            // 0, from ending the record too early.
            if (w > 9 && (w - 1) % 9 == 0) {
                wr.raw(line);
                line.clear();
            }
            // The switches alternate along both waterbodies and rows, so a read that is off by one
            // in either direction gives the opposite value.
            line += (d + w) % 2 ? ON : OFF;
        }
        wr.raw(line);
    }
    wr.card("FLUX OUTPUT");
    // One switch in three is on: row 1 has it at waterbodies 2, 5 and 8.
    for (int f = 1; f <= 73; ++f) wr.list(values(nw, [&](int w) { return (f + w) % 3 ? OFF : ON; }));
    wr.card("INITIAL CONCENTRATIONS");
    // The whole part is the constituent and the hundredths the waterbody, so constituent 3 in
    // waterbody 2 is 3.02.
    for (int jc = 1; jc <= nc; ++jc) wr.list(values(nw, [&](int w) { return R(jc + 0.01 * w); }));
    wr.card("CONSTITUENT OUTPUT");
    for (int jc = 1; jc <= nc; ++jc) wr.list(values(nw, [](int) { return ON; }));
    // One list per constituent with a switch per branch or tributary, alternating both ways. With
    // no entities each constituent still has a blank record.
    auto switch_rows = [&](const char* title, int entities) {
        wr.card(title);
        for (int jc = 1; jc <= nc; ++jc) wr.list(values(entities, [&](int e) { return (jc + e) % 2 ? ON : OFF; }));
    };
    switch_rows("INFLOW CONSTITUENTS", nb);
    switch_rows("TRIBUTARY CONSTITUENTS", ntr);
    switch_rows("DISTRIBUTED TRIBUTARY CONSTITUENTS", nb);
    switch_rows("PRECIPITATION CONSTITUENTS", nb);

    // Kinetic coefficients.
    auto reals = [](std::initializer_list<double> v) {
        std::vector<std::string> f;
        for (double x : v) f.push_back(R(x));
        return f;
    };
    wr.card("LIGHT EXTINCTION");
    wr.records(nw, [&](int) {
        // reals() takes numbers only, so the switches are appended after it in column order.
        auto f = reals({0.45, 0.01, 0.01, 0.45});
        f.push_back(ON);
        f.push_back(ON);
        return f;
    });
    wr.card("ALGAL EXTINCTION");
    wr.list(values(sp.algae, [](int) { return R(0.1); }));
    wr.card("GENERIC CONSTITUENTS");
    wr.records(sp.generic, [&](int) { return reals({1.024, 0.0, 0.1, 0.0}); });
    wr.card("SUSPENDED SOLIDS");
    wr.list(values(sp.suspended_solids, [](int j) { return R(1.0 * j); }));
    wr.card("ALGAL RATES");
    wr.records(sp.algae, [&](int) { return reals({2.0, 0.04, 0.04, 0.1, 0.1, 0.003, 0.014, 0.0, 75.0}); });
    wr.card("ALGAL TEMPERATURE");
    wr.records(sp.algae, [&](int) { return reals({5.0, 18.0, 20.0, 30.0, 0.1, 0.99, 0.99, 0.1}); });
    wr.card("ALGAL STOICHIOMETRY");
    wr.records(sp.algae, [&](int) {
        auto f = reals({0.005, 0.08, 0.45, 0.18, 65.0, 0.8});
        // An integer field stands between the reals and must go in before the last one to keep its
        // column.
        f.push_back("1");
        f.push_back(R(0.001));
        return f;
    });
    wr.card("EPIPHYTON SWITCHES");
    // This card and the next two hold a list for each of nx groups, so there is a group of values
    // even without epiphyton.
    for (int g = 1; g <= nx; ++g) wr.list(values(nw, [](int) { return OFF; }));
    wr.card("EPIPHYTON OUTPUT");
    for (int g = 1; g <= nx; ++g) wr.list(values(nw, [](int) { return OFF; }));
    wr.card("EPIPHYTON INITIAL VALUES");
    // Group 2 in waterbody 3 gets 3.2.
    for (int g = 1; g <= nx; ++g) wr.list(values(nw, [&](int w) { return R(0.1 * g + w); }));
    wr.card("EPIPHYTON RATES");
    wr.records(sp.epiphyton, [&](int) { return reals({2.0, 0.04, 0.04, 0.1, 0.1, 0.003, 0.014, 0.0}); });
    wr.card("EPIPHYTON LIGHT");
    wr.records(sp.epiphyton, [&](int) { return std::vector<std::string>{R(75.0), R(25.0), "1", R(0.001)}; });
    wr.card("EPIPHYTON TEMPERATURE");
    wr.records(sp.epiphyton, [&](int) { return reals({5.0, 15.0, 20.0, 30.0, 0.1, 0.99, 0.99, 0.1}); });
    wr.card("EPIPHYTON STOICHIOMETRY");
    wr.records(sp.epiphyton, [&](int) { return reals({0.005, 0.08, 0.45, 0.0, 65.0, 0.8}); });
    wr.card("DISSOLVED ORGANIC MATTER");
    wr.records(nw, [&](int) { return reals({0.1, 0.001, 0.01}); });
    wr.card("PARTICULATE ORGANIC MATTER");
    wr.records(nw, [&](int) { return reals({0.08, 0.001, 0.01, 0.1}); });
    wr.card("ORGANIC STOICHIOMETRY");
    wr.records(nw, [&](int) { return reals({0.005, 0.08, 0.45, 0.18}); });
    wr.card("ORGANIC MATTER TEMPERATURE");
    wr.records(nw, [&](int) { return reals({4.0, 25.0, 0.1, 0.99}); });
    wr.card("CBOD");
    wr.records(sp.cbod, [&](int) { return reals({0.25, 1.0147, 1.4}); });
    wr.card("CBOD STOICHIOMETRY");
    wr.records(sp.cbod, [&](int) { return reals({0.004, 0.06, 0.32}); });
    wr.card("PHOSPHORUS");
    wr.records(nw, [&](int) { return reals({0.001, 0.0}); });
    wr.card("AMMONIUM");
    wr.records(nw, [&](int) { return reals({0.001, 0.12}); });
    wr.card("NITRIFICATION TEMPERATURE");
    wr.records(nw, [&](int) { return reals({5.0, 25.0, 0.1, 0.99}); });
    wr.card("NITRATE");
    wr.records(nw, [&](int) { return reals({0.03, 0.001}); });
    wr.card("DENITRIFICATION TEMPERATURE");
    wr.records(nw, [&](int) { return reals({5.0, 25.0, 0.1, 0.99}); });
    wr.card("SILICA");
    wr.records(nw, [&](int) { return reals({0.1, 0.1, 0.3, 0.0}); });
    wr.card("IRON");
    wr.records(nw, [&](int) { return reals({0.5, 2.0}); });
    wr.card("CARBON DIOXIDE");
    wr.records(nw, [&](int) { return reals({1.2}); });
    wr.card("OXYGEN STOICHIOMETRY");
    wr.records(nw, [&](int) { return reals({4.57, 1.4}); });
    wr.card("ALGAL OXYGEN");
    wr.records(sp.algae, [&](int) { return reals({1.1, 1.4}); });
    wr.card("EPIPHYTON OXYGEN");
    // Counts with nx, so one filled record remains without epiphyton; the rates, light,
    // temperature and stoichiometry cards then hold a blank record instead.
    wr.records(nx, [&](int) { return reals({1.1, 1.4}); });
    wr.card("OXYGEN LIMIT");
    wr.record({R(0.1)});
    wr.card("SEDIMENT");
    wr.records(nw, [&](int) {
        return std::vector<std::string>{ON, OFF, R(0.0), R(0.1), R(1.0), R(1.0)};
    });
    wr.card("SEDIMENT TEMPERATURE");
    wr.records(nw, [&](int) { return reals({4.0, 25.0, 0.1, 0.99}); });
    wr.card("SEDIMENT OXYGEN DEMAND");
    // One value per segment over the whole grid, nine to a record: segment 12 gets 0.62.
    wr.list(values(ns, [](int i) { return R(0.5 + 0.01 * i); }));
    wr.card("REAERATION");
    wr.records(nw, [&](int w) {
        return std::vector<std::string>{"    LAKE", "6", "100", "1.5", "0", I(400 + w)};
    });

    // File names.
    // Input names: the initials of the card's title, the entity number, ".npt".
    auto names = [&](const std::string& title, int count) {
        // Takes the first letter of each word in lower case, so INFLOW TEMPERATURE FILES gives
        // itf1.npt, itf2.npt. Titles must be capitals with single spaces, and no two may share
        // their initials, or two inputs would name the same file.
        std::string stem;
        for (std::size_t k = 0; k < title.size(); ++k)
            if (k == 0 || title[k - 1] == ' ') stem += static_cast<char>(title[k] - 'A' + 'a');
        wr.card(title);
        // Without entities one record with an empty name holds the card's place.
        if (count <= 0) wr.name("");
        for (int i = 1; i <= count; ++i) wr.name(stem + std::to_string(i) + ".npt");
    };
    auto single = [&](const char* title, const std::string& file) {
        wr.card(title);
        wr.name(file);
    };
    single("RESTART INPUT FILE", "rso.opt");
    single("WITHDRAWAL FILE", "qwd.npt");
    single("GATE FILE", "gate.npt");
    single("WIND SHELTERING FILE", "wsc.npt");
    single("SHADE FILE", "shd.npt");
    wr.card("BATHYMETRY FILES");
    // CaseFiles::write forms the same names, and the two must stay alike for the reader to find
    // the files.
    for (int w = 1; w <= nw; ++w) wr.name("bth_wb" + std::to_string(w) + ".npt");
    if (nw == 0) wr.name("");
    names("METEOROLOGY FILES", nw);
    names("LIGHT EXTINCTION FILES", nw);
    names("VERTICAL PROFILE FILES", nw);
    names("LONGITUDINAL PROFILE FILES", nw);
    for (const char* t : {"INFLOW FILES", "INFLOW TEMPERATURE FILES", "INFLOW CONCENTRATION FILES", "OUTFLOW FILES"})
        names(t, nb);
    names("TRIBUTARY INFLOW FILES", ntr);
    names("TRIBUTARY TEMPERATURE FILES", ntr);
    names("TRIBUTARY CONCENTRATION FILES", ntr);
    for (const char* t : {"DISTRIBUTED TRIBUTARY INFLOW FILES", "DISTRIBUTED TRIBUTARY TEMPERATURE FILES",
                          "DISTRIBUTED TRIBUTARY CONCENTRATION FILES", "PRECIPITATION FILES",
                          "PRECIPITATION TEMPERATURE FILES", "PRECIPITATION CONCENTRATION FILES",
                          "UPSTREAM HEAD FILES", "UPSTREAM HEAD TEMPERATURE FILES",
                          "UPSTREAM HEAD CONCENTRATION FILES", "DOWNSTREAM HEAD FILES",
                          "DOWNSTREAM HEAD TEMPERATURE FILES", "DOWNSTREAM HEAD CONCENTRATION FILES"})
        names(t, nb);
    // Output names use a given stem and end in .opt, with the same blank record when there are no
    // waterbodies.
    auto outputs = [&](const char* title, const std::string& stem) {
        wr.card(title);
        if (nw <= 0) wr.name("");
        for (int w = 1; w <= nw; ++w) wr.name(stem + std::to_string(w) + ".opt");
    };
    outputs("SNAPSHOT FILES", "snp_wb");
    outputs("PROFILE FILES", "prf_wb");
    outputs("VECTOR PLOT FILES", "vpl_wb");
    outputs("CONTOUR FILES", "cpl_wb");
    outputs("COLUMN TABLE FILES", "tbl_wb");
    outputs("KINETIC FLUX FILES", "kfl_wb");
    single("TIME SERIES FILE", "tsr.opt");
    // Much longer than an eight-column field, which shows whether the reader takes a name whole.
    single("SPARE FILE NAME", "spare_file_name_of_the_test_case.txt");
    // The text is copied here, so cards written to wr after this line would not reach the case.
    c.control = wr.text;

    // Bathymetry: a level grid of 1 m layers whose bottom is at 100 m, ten
    // values per record, no label columns; widths narrow with depth and the
    // last layer is closed.
    for (int w = 1; w <= nw; ++w) {
        FileText bt;
        // Takes in one boundary segment beyond each end of the waterbody, and the record lengths
        // below follow from that wider range.
        const int first = c.branch_upstream_segment(first_branch(w)) - 1;
        const int last = c.branch_downstream_segment(last_branch(w)) + 1;
        std::string card;
        int rec = 0;
        // Does the work of Writer::card for bathymetry: tags start again at 1 under each title and
        // the header lines have none.
        auto head = [&](const std::string& title) {
            bt.lines.push_back(title);
            bt.lines.push_back("values, ten to a record");
            card = title;
            rec = 0;
        };
        // Ten values of eight columns fill 80 columns without a label; 23 values give records of
        // 10, 10 and 3. Unlike Writer::list, an empty vector writes no record.
        auto block = [&](const std::vector<std::string>& v) {
            for (std::size_t i = 0; i < v.size(); i += 10) {
                std::string line;
                for (std::size_t k = i; k < std::min(v.size(), i + 10); ++k) line += right(v[k]);
                bt.lines.push_back(line);
                bt.line_of[card + " #" + std::to_string(++rec)] = static_cast<int>(bt.lines.size());
            }
        };
        const int nseg = last - first + 1;
        bt.lines.push_back("Bathymetry of test waterbody " + std::to_string(w));
        head("SEGMENT LENGTHS");
        block(values(nseg, [](int) { return R(1000.0); }));
        head("WATER SURFACE ELEVATIONS");
        // Lies 3.5 m below 100 + nl: ten layers give 106.5.
        block(values(nseg, [&](int) { return R(100.0 + nl - 3.5); }));
        head("SEGMENT ORIENTATIONS");
        block(values(nseg, [](int) { return R(1.57); }));
        head("BOTTOM FRICTION");
        block(values(nseg, [](int) { return R(0.03); }));
        head("LAYER THICKNESSES");
        block(values(nl, [](int) { return R(1.0); }));
        for (int i = first; i <= last; ++i) {
            // The segment number is part of the title, so each segment has its own tags, such as
            // "CELL WIDTHS OF SEGMENT 3 #1".
            head("CELL WIDTHS OF SEGMENT " + std::to_string(i));
            const bool boundary = i == first || i == last;
            block(values(nl, [&](int k) {
                // Zero width closes the top and bottom layers and the two outermost segments.
                // Elsewhere, with ten layers, segment 3 is 183 wide in layer 2 and 113 in layer 9,
                // so a width tells both its layer and its segment.
                if (boundary || k == 1 || k == nl) return R(0.0);
                return R(100.0 + 10.0 * (nl - k) + i);
            }));
        }
        c.bathymetry.push_back(bt);
    }
    return c;
}

// The process number keeps test programs that run at once apart, and the counter keeps directories
// within one program apart, even under the same name.
ScratchDirectory::ScratchDirectory(const std::string& name) {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("hydrostrat_control_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears what an earlier process with the same number may have left, so that the test starts
    // with an empty directory.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

// The form with an error code is used because a destructor must not throw; a failed removal is
// ignored and leaves the directory behind.
ScratchDirectory::~ScratchDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace hs::testing

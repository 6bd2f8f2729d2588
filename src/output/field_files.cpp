// Profile, column-table, vector-plot and contour files: the model's fields for
// plotting and post-processing tools.

#include <algorithm>
#include <vector>

#include "core/free_format.hpp"
#include "output/output.hpp"
#include "output/output_text.hpp"

namespace hs {

using namespace out_text;

namespace {

// Writes the model's temperatures, constituents and flow fields as text in four layouts: profiles,
// column tables, vector plots and contours. Each layout has a header routine, meant to come first
// in its file, and a record routine that appends one output time. Most lines are assembled as
// strings of fixed-width items and broken by wrap, while the vector plot goes through a
// free-format writer. Readers find values by position, so widths, counts and the order of the
// blocks form the file format. The routines share the output selections in s.out, and the profile
// routines also keep their date index and record count in the model state.
void title_lines(const ModelState& s, OutputFile& f) {
    for (const auto& t : s.dims.RUN_TITLE) f.line(t.view());
}

// The first three letters of the month, e.g. "Jan".
std::string month3(const ModelState& s) { return left(trim_left(s.run.MONTH_NAME.view()), 3); }

// Items `per_line` to a line; no item: one empty line, as a list write of
// nothing gives.
void wrap(OutputFile& f, const std::vector<std::string>& items, int per_line) { list_lines(f, "", "", items, per_line); }

// The profile blocks of one record: temperature, active constituents and,
// when `derived`, the selected derived constituents.
void profile_blocks(ModelState& s, OutputFile& f, Integer jw, bool derived) {
    const auto& o = s.out;
    const Integer kt = s.wb.KTWB(jw);
    // Writes one segment's block: the name and the number of layers on one line, then the values
    // from the top layer down, 8 to a line. The caller supplies the reader and the number format,
    // so all quantities share the layout. With top layer 3 and bottom layer 7 the count is 5.
    auto column = [&](const std::string& name, Integer i, auto value, auto fmt) {
        const Integer kb = s.seg.BOTTOM_LAYER(i);
        f.line(left(name, 8) + I(kb - kt + 1, 4));
        std::vector<std::string> v;
        for (Integer k = kt; k <= kb; ++k) v.push_back(fmt(value(k, i)));
        wrap(f, v, 8);
    };
    auto f10_2 = [](Real v) { return F(v, 10, 2); };
    auto e10_3 = [](Real v) { return E(v, 10, 3); };
    for (Integer j = 1; j <= o.PROFILE_SEGMENT_COUNT(jw); ++j)
        column("TEMP    ", o.PROFILE_SEGMENT(j, jw), [&](Integer k, Integer i) { return s.cell.TEMPERATURE(k, i); }, f10_2);
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
        // The switch belongs to the waterbody, so the same active constituent can appear in one
        // waterbody's file and be absent from another's.
        if (!o.CONSTITUENT_OUTPUT(c, jw)) continue;
        for (Integer j = 1; j <= o.PROFILE_SEGMENT_COUNT(jw); ++j)
            column(std::string(trim_left(s.param.CONSTITUENT_NAME(c).view())), o.PROFILE_SEGMENT(j, jw),
                   [&](Integer k, Integer i) { return s.conc.CONCENTRATION(k, i, c); }, e10_3);
    }
    // The header asks for the derived constituents outright, and the records only when
    // constituents are computed.
    if (!derived) return;
    for (Integer jd = 1; jd <= o.NSELECTED_DERIVED_CONSTITUENTS(jw); ++jd) {
        const Integer d = o.SELECTED_DERIVED_CONSTITUENT_LIST(jd, jw);
        for (Integer j = 1; j <= o.PROFILE_SEGMENT_COUNT(jw); ++j)
            column(std::string(trim_left(s.param.DERIVED_CONSTITUENT_NAME(d).view())), o.PROFILE_SEGMENT(j, jw),
                   [&](Integer k, Integer i) { return s.conc.DERIVED_CONCENTRATION(k, i, d); }, e10_3);
    }
}

}  // namespace

// Counts output times by stepping from the start day to the end day, both included, with the
// frequency in force at each step. From day 1 to 10 with frequency 3, changing to 1 on day 5, the
// times are 1, 4, 7, 8, 9 and 10, so the total is 6. The new frequency takes effect at the first
// time on or after its date, here day 7, and each step moves on by at most one date.
Integer profile_record_total(const ModelState& s, Integer jw) {
    const Integer nmax = s.dims.NLIST_ENTRIES_MAX;
    // The dates are numbered from 1, so an index still at 0 is raised before it is used.
    Integer i = std::max<Integer>(s.files.PROFILE_DATE_INDEX(jw), 1);
    Integer count = 0;
    Real jd = s.run.START_JDAY;
    while (jd <= s.run.END_JDAY) {
        ++count;
        const Real step = s.files.PROFILE_FREQUENCY(i, jw);
        // Written as a negated comparison so that a negative frequency, or one that is not a
        // number, also ends the count.
        if (!(step > 0.0)) break;  // a zero frequency would never end the count
        jd += step;
        // The bound is tested first, so the entry after the last is not read.
        if (i < nmax && jd >= s.files.PROFILE_DATE(i + 1, jw)) ++i;
    }
    return count;
}

void WRITE_PROFILE_HEADER(ModelState& s, OutputFile& f, Integer jw) {
    const auto& o = s.out;
    const auto& d = s.dims;
    title_lines(s, f);
    // Has to come before the index is reset, because the count starts from the index as it stands
    // on entry.
    const Integer total = profile_record_total(s, jw);
    s.files.PROFILE_DATE_INDEX(jw) = 1;
    // The sixth number, active plus selected derived constituents, is the length of the number
    // list written further down, so a reader can size that list from this line.
    f.line(I(d.NLAYERS, 8) + I(o.PROFILE_SEGMENT_COUNT(jw), 8) + I(total, 8) + I(d.NCONSTITUENTS, 8) +
           I(Dimensions::NDERIVED_CONSTITUENTS, 8) +
           I(s.param.NACTIVE_CONSTITUENTS + o.NSELECTED_DERIVED_CONSTITUENTS(jw), 8) +
           I(s.files.PROFILE_DATE_INDEX(jw), 8) + I(s.wb.KTWB(jw), 8) +
           A(s.run.CONSTITUENT_COMPUTATION_ON ? "T" : "F", 2));
    std::vector<std::string> v;
    for (Integer j = 1; j <= o.PROFILE_SEGMENT_COUNT(jw); ++j) v.push_back(I(o.PROFILE_SEGMENT(j, jw), 8));
    wrap(f, v, 10);

    v.clear();
    // Drops the first five characters of each switch text and keeps the rest. The text must be at
    // least five characters long, since substr throws when started beyond the end.
    for (Integer c = 1; c <= d.NCONSTITUENTS; ++c) v.push_back(" " + std::string(o.CONSTITUENT_OUTPUT_SWITCH(c, jw).view().substr(5)));
    for (Integer k = 1; k <= Dimensions::NDERIVED_CONSTITUENTS; ++k)
        v.push_back(" " + std::string(o.DERIVED_OUTPUT_SWITCH(k, jw).view().substr(5)));
    wrap(f, v, 20);

    v.clear();
    // Temperature leads the labels but has no switch in the list above, so the label list is one
    // entry longer than the switch list.
    v.push_back(left("Temperature, " + std::string(s.run.DEGREES_C.view()), 26));
    for (Integer c = 1; c <= d.NCONSTITUENTS; ++c)
        v.push_back(left(o.CONSTITUENT_GRAPH_LABEL(c).view(), 26));
    for (Integer k = 1; k <= Dimensions::NDERIVED_CONSTITUENTS; ++k) v.push_back(o.DERIVED_GRAPH_LABEL(k).str());
    wrap(f, v, 2);

    v.clear();
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) v.push_back(I(s.param.ACTIVE_CONSTITUENT_LIST(n), 4));
    // Derived constituents are numbered on from the ordinary ones, in line with the order of the
    // switches and labels above. With 30 constituents, derived constituent 4 is written as 34.
    for (Integer jd = 1; jd <= o.NSELECTED_DERIVED_CONSTITUENTS(jw); ++jd)
        v.push_back(I(o.SELECTED_DERIVED_CONSTITUENT_LIST(jd, jw) + d.NCONSTITUENTS, 4));
    wrap(f, v, 20);

    v.clear();
    for (Integer j = 1; j <= o.PROFILE_SEGMENT_COUNT(jw); ++j) v.push_back(I(s.seg.BOTTOM_LAYER(o.PROFILE_SEGMENT(j, jw)), 4));
    wrap(f, v, 20);

    v.clear();
    // Covers the whole layer array, not only the layers from the water surface down, so layer
    // numbers in the file index it directly.
    for (Real h : s.wb.LAYER_THICKNESS) v.push_back(F(h, 8, 2));
    wrap(f, v, 10);

    // The header ends with a full set of value blocks, so the file holds data before
    // WRITE_PROFILE_RECORD is first called.
    profile_blocks(s, f, jw, true);
}

void WRITE_PROFILE_RECORD(ModelState& s, OutputFile& f, Integer jw) {
    auto& o = s.out;
    const auto& r = s.run;
    // Raised before the line is formed, so the number printed on the record includes the record
    // itself.
    ++o.PROFILE_RECORD_COUNT(jw);
    // One segment stands for the whole waterbody in the record line: the downstream end of its
    // first branch.
    const Integer ds1 = s.branch.BRANCH_DOWNSTREAM_SEGMENT(s.wbset.WATERBODY_FIRST_BRANCH(jw));
    f.line(F(r.JDAY, 8, 3) + " " + month3(s) + I(r.GDAY, 3) + ", " + I(r.CALENDAR_YEAR, 4) + I(s.wb.KTWB(jw), 4) +
           F(s.seg.Z(ds1), 8, 4) + I(o.PROFILE_RECORD_COUNT(jw), 4));
    profile_blocks(s, f, jw, r.CONSTITUENT_COMPUTATION_ON);
}

// Stores a label for each table segment in s.out and writes the column titles. Only seven
// characters of a label are printed, which after "Seg_" leaves room for three digits.
void WRITE_TABLE_HEADER(ModelState& s, OutputFile& f, Integer jw) {
    auto& o = s.out;
    std::string line = "Constituent" + sp(27) + "Julian_day" + sp(5) + "Depth";
    for (Integer j = 1; j <= o.TABLE_SEGMENT_COUNT(jw); ++j) {
        o.TABLE_SEGMENT_LABEL(j) = Text<8>("Seg_" + I0(o.TABLE_SEGMENT(j, jw)));
        line += " Elevation  " + std::string(o.TABLE_SEGMENT_LABEL(j).view().substr(0, 7));
    }
    f.line(line);
}

// Writes one table per quantity, with a line for each layer and an elevation and value pair for
// each segment. Every quantity goes through the same two steps: fill puts its text into
// TABLE_TEXT, then lines prints that array, so the calls must stay in pairs and in this order.
void WRITE_TABLE_RECORD(ModelState& s, OutputFile& f, Integer jw) {
    auto& o = s.out;
    const auto& r = s.run;
    const Integer kt = s.wb.KTWB(jw);
    const Integer ds1 = s.branch.BRANCH_DOWNSTREAM_SEGMENT(s.wbset.WATERBODY_FIRST_BRANCH(jw));
    const Integer n = o.TABLE_SEGMENT_COUNT(jw);
    // A reference into the model state, so the deepest layer found below is kept after the call.
    // It is only ever raised here.
    auto& deepest = s.wb.WATERBODY_DEEPEST_LAYER(jw);
    // Marks the places where a segment has no cell. Doing it once is enough: each fill covers the
    // same cells from the top layer to the segment's bottom, so the mark below the bottom survives
    // every quantity.
    o.TABLE_TEXT.fill(Text<9>("    m    "));

    // The day, the depth and the elevations of a layer stand on every
    // constituent's line of that layer: formed once per layer.
    std::vector<std::string> day_and_depth;
    std::vector<std::string> elevation;  // layer by layer, segment by segment
    auto lines = [&](const std::string& label) {
        // Formed on the first call and reused afterwards, so the deepest layer must be final
        // before lines is first called.
        if (day_and_depth.empty()) {
            const std::string day = F(r.JDAY, 10, 3);
            for (Integer k = kt; k <= deepest; ++k) {
                // The depth is printed as a negative number and taken at the downstream end of the
                // first branch, while each segment's elevation uses its own depths. A surface at
                // 250 and a depth of 3.5 give 246.5.
                day_and_depth.push_back(day + F(-s.cell.DEPTH_TO_LAYER_MIDDLE(k, ds1), 10, 3));
                for (Integer j = 1; j <= n; ++j) {
                    const Integer i = o.TABLE_SEGMENT(j, jw);
                    elevation.push_back(F(s.seg.ELWS(i) - s.cell.DEPTH_TO_LAYER_MIDDLE(k, i), 10, 3));
                }
            }
        }
        std::string line;
        for (Integer k = kt; k <= deepest; ++k) {
            const std::size_t row = static_cast<std::size_t>(k - kt);
            line.assign(label);
            line += day_and_depth[row];
            for (Integer j = 1; j <= n; ++j) {
                // The elevations lie row after row in one list. With 3 segments, the second
                // segment of the third layer is entry 2 * 3 + 1 = 7, counting from 0.
                line += elevation[row * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)];
                line += o.TABLE_TEXT(k, j).view();
            }
            f.line(line);
        }
    };
    auto fill = [&](auto text) {
        for (Integer j = 1; j <= n; ++j) {
            const Integer i = o.TABLE_SEGMENT(j, jw);
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) o.TABLE_TEXT(k, j) = Text<9>(text(k, i));
        }
    };
    // The rows run down to the deepest bottom among the table segments, so shallower segments get
    // lines without a value.
    for (Integer j = 1; j <= n; ++j) deepest = std::max(deepest, s.seg.BOTTOM_LAYER(o.TABLE_SEGMENT(j, jw)));
    fill([&](Integer k, Integer i) { return F(s.cell.TEMPERATURE(k, i), 9, 2); });
    // Labels take 38 characters in all three kinds of table, as "Constituent" and its 27 blanks do
    // in the header, which keeps the day column aligned.
    lines("Temperature       " + sp(20));
    for (Integer m = 1; m <= s.param.NACTIVE_CONSTITUENTS; ++m) {
        const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(m);
        if (!o.CONSTITUENT_OUTPUT(c, jw)) continue;
        fill([&](Integer k, Integer i) { return E(s.conc.CONCENTRATION(k, i, c), 9, 2); });
        lines(left(o.CONSTITUENT_GRAPH_LABEL(c).view(), 18) + sp(20));
    }
    if (!r.CONSTITUENT_COMPUTATION_ON) return;
    for (Integer jd = 1; jd <= o.NSELECTED_DERIVED_CONSTITUENTS(jw); ++jd) {
        const Integer d = o.SELECTED_DERIVED_CONSTITUENT_LIST(jd, jw);
        if (!o.DERIVED_OUTPUT(d, jw)) continue;
        fill([&](Integer k, Integer i) { return E(s.conc.DERIVED_CONCENTRATION(k, i, d), 9, 2); });
        lines(left(o.DERIVED_GRAPH_LABEL(d).view(), 38));
    }
}

// The waterbody argument is unused because the titles and grid arrays are written for the whole
// model.
void WRITE_VECTOR_PLOT_HEADER(ModelState& s, OutputFile& f, Integer) {
    FreeFormatWriter w(f.stream());
    w.begin_record();
    for (const auto& t : s.dims.RUN_TITLE) w.put(t);
    w.end_record();
    w.write(s.wb.LAYER_THICKNESS, s.seg.BOTTOM_LAYER, s.branch.BRANCH_UPSTREAM_SEGMENT,
            s.branch.BRANCH_DOWNSTREAM_SEGMENT, s.seg.SEGMENT_LENGTH);
}

// Writes the date and the branches' upstream segments, the surface values, and then three field
// sections whose order is the only thing that tells them apart.
void WRITE_VECTOR_PLOT_RECORD(ModelState& s, OutputFile& f, Integer jw) {
    const auto& r = s.run;
    const Integer b1 = s.wbset.WATERBODY_FIRST_BRANCH(jw), bn = s.wbset.WATERBODY_LAST_BRANCH(jw);
    const Integer kt = s.wb.KTWB(jw), nl = s.dims.NLAYERS;
    const Integer i1 = s.branch.BRANCH_UPSTREAM_SEGMENT(b1), i2 = s.branch.BRANCH_DOWNSTREAM_SEGMENT(bn);
    FreeFormatWriter w(f.stream());
    w.begin_record();
    w.put(r.JDAY);
    w.put(r.MONTH_NAME.str() + I(r.GDAY, 3) + ",");
    w.put(r.CALENDAR_YEAR);
    w.put(kt);
    for (Integer jb = b1; jb <= bn; ++jb) w.put(s.branch.BRANCH_UPSTREAM_SEGMENT(jb));
    w.end_record();
    w.begin_record();
    for (Integer i = i1; i <= i2; ++i) w.put(s.seg.Z(i) * s.branch.BRANCH_SLOPE_COSINE(b1));
    w.end_record();
    auto section = [&](auto value) {
        // Writes a full rectangle of cells, down to the last layer of the grid even where a
        // segment's bottom is higher, so the size follows from the grid alone. Segments 2 to 11
        // and layers 3 to 20 give 10 * 18 = 180 values, with the layers varying fastest.
        w.begin_record();
        for (Integer i = i1; i <= i2; ++i)
            for (Integer k = kt; k <= nl; ++k) w.put(value(k, i));
        w.end_record();
    };
    section([&](Integer k, Integer i) { return s.cell.LAYER_TOP_ELEVATION(k, i); });
    section([&](Integer k, Integer i) { return s.cell.U(k, i); });
    section([&](Integer k, Integer i) { return s.cell.VERTICAL_VELOCITY(k, i); });
}

namespace {

// Up to 9 values to a line, each followed by 2 blanks.
std::string i8(long long v) { return I(v, 8) + "  "; }
// Each value takes 15 characters. The trailing blanks keep neighbours apart even when a number
// fills its 13 places.
std::string e13(Real v) { return E(v, 13, 6) + "  "; }

}  // namespace

// Writes the fixed part of the contour file: titles, grid sizes, the segment range and bottom
// layers of each branch, lengths and thicknesses, and the constituent names.
void WRITE_CONTOUR_HEADER(ModelState& s, OutputFile& f, Integer jw) {
    title_lines(s, f);
    f.line(i8(s.dims.NBRANCHES));
    f.line(i8(s.dims.NSEGMENTS) + i8(s.dims.NLAYERS));
    for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb) {
        const Integer us = s.branch.BRANCH_UPSTREAM_SEGMENT(jb), ds = s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb);
        f.line(i8(us) + i8(ds));
        std::vector<std::string> v;
        for (Integer i = us; i <= ds; ++i) v.push_back(i8(s.seg.BOTTOM_LAYER(i)));
        wrap(f, v, 9);
    }
    std::vector<std::string> v;
    for (Real x : s.seg.SEGMENT_LENGTH) v.push_back(e13(x));
    // The thicknesses follow the lengths in the same list without a line break. After 30 lengths,
    // at 8 to a line, they begin at the seventh place of the fourth line.
    for (Real x : s.wb.LAYER_THICKNESS) v.push_back(e13(x));
    wrap(f, v, 8);
    f.line(I(s.param.NACTIVE_CONSTITUENTS, 8));
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n)
        f.line(s.param.CONSTITUENT_LABEL_NAME(s.param.ACTIVE_CONSTITUENT_LIST(n)).view());
}

// Writes one output time: date and top layer, then the tributaries, then the fields branch by
// branch. Blocks carry a label line but no count, so a reader needs the top layer and segment
// numbers from the record and the bottom layers from the header.
void WRITE_CONTOUR_RECORD(ModelState& s, OutputFile& f, Integer jw) {
    const auto& r = s.run;
    const auto& b = s.branch;
    const auto& rel = s.rel;
    const auto& o = s.out;
    const Integer kt = s.wb.KTWB(jw);
    f.line(F(r.JDAY, 12, 4) + sp(5) + r.MONTH_NAME.str() + sp(5) + I(r.GDAY, 2) + sp(5) + I(r.CALENDAR_YEAR, 4));
    f.line(i8(kt));
    std::vector<std::string> q, t;
    for (Integer j = 1; j <= s.dims.NTRIBUTARIES; ++j) {
        q.push_back(e13(rel.QTR(j)));
        t.push_back(e13(rel.TTR(j)));
    }
    // Without tributaries a single empty line stands for both lists. Two calls of wrap would write
    // two.
    if (q.empty()) {
        f.line();
    } else {
        wrap(f, q, 9);
        wrap(f, t, 9);
    }
    for (Integer j = 1; j <= s.dims.NTRIBUTARIES; ++j)
        for (Integer i = 1; i <= rel.NTRIBUTARY_CONSTITUENTS(j); ++i) {
            // The list is indexed by position and gives the constituent number, which then selects
            // both the output switch and the concentration.
            const Integer c = rel.TRIBUTARY_CONSTITUENT_LIST(i, j);
            if (o.CONSTITUENT_OUTPUT(c, jw)) f.line(e13(rel.CTR(c, j)));
        }
    // An empty range still writes its label and one blank line, so each block takes at least two
    // lines.
    auto block = [&](const std::string& label, Integer from, Integer to, auto value) {
        f.line(A(label, 18));
        std::vector<std::string> v;
        for (Integer n = from; n <= to; ++n) v.push_back(e13(value(n)));
        if (v.empty()) f.line();
        else wrap(f, v, 9);
    };
    for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb) {
        // The record starts at CUS, while the header lists the branch from its upstream segment.
        // CUS is therefore written first, to tell a reader which segments follow.
        const Integer cus = b.CUS(jb), ds = b.BRANCH_DOWNSTREAM_SEGMENT(jb);
        f.line(i8(cus));
        f.line(e13(b.QIN(jb)) + e13(b.TOTAL_OUTFLOW(jb)));
        block("BHRKT1", cus, ds, [&](Integer i) { return s.seg.BHRKT1(i); });
        // Writes one labelled block per segment, each ending at that segment's own bottom layer,
        // so the blocks can differ in length.
        auto columns = [&](const std::string& label, auto value) {
            for (Integer i = cus; i <= ds; ++i)
                block(label, kt, s.seg.BOTTOM_LAYER(i), [&](Integer k) { return value(k, i); });
        };
        columns("BHR", [&](Integer k, Integer i) { return s.cell.BHR(k, i); });
        columns("U", [&](Integer k, Integer i) { return s.cell.U(k, i); });
        block("QC", cus, ds, [&](Integer i) { return s.seg.Q(i); });
        block("Z", cus, ds, [&](Integer i) { return s.seg.Z(i); });
        columns("Temperature", [&](Integer k, Integer i) { return s.cell.TEMPERATURE(k, i); });
        for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
            const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
            if (!o.CONSTITUENT_OUTPUT(c, jw)) continue;
            columns(left(o.CONSTITUENT_GRAPH_LABEL(c).view(), 18),
                    [&](Integer k, Integer i) { return s.conc.CONCENTRATION(k, i, c); });
        }
        for (Integer e = 1; e <= s.dims.NEPIPHYTON; ++e) {
            // The waterbody is the first index here, unlike in the constituent switches. All
            // groups share one label, so only their order distinguishes them.
            if (!o.EPIPHYTON_OUTPUT(jw, e)) continue;
            columns("Epiphyton", [&](Integer k, Integer i) { return s.conc.EPIPHYTON_AREAL_DENSITY(k, i, e); });
        }
    }
}

}  // namespace hs

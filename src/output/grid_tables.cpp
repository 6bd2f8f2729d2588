// The grid tables of a snapshot: surface rows (water surface, deviation, ice,
// sediment oxygen demand), then one layer-by-segment table per selected
// quantity, in pages of at most 72 counted lines under the run title.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.hpp"
#include "output/output.hpp"
#include "output/output_text.hpp"

namespace hs {

using namespace out_text;

namespace {

// Prints the grid part of one waterbody's snapshot. OUTPUT walks the list of snapshot segments to
// decide which columns appear, writes the surface rows, then sends the selected quantities through
// table or limit_table. Both prepare ten-character cell texts, let page_check open a new page when
// one is due, and hand a cell lookup to frame, which writes the heading and the layers. The text
// buffers live in the model state and outlast a table, so places without water must be blanked or
// replaced by spaces. Columns are addressed by list position, which segment turns into a segment
// number.
struct Grid {
    ModelState& s;
    OutputFile& f;
    // first and count bound the printed list positions, kt and deepest the printed layers; both
    // ends are included.
    Integer jw, kt, first, count, deepest;
    std::vector<Integer> skipped;  // list positions whose segment lies upstream of its branch's CUS
    // Starts true, and a Grid lives for one OUTPUT call, so the first layer table of a call opens
    // with the run title.
    bool page_full = true;

    Integer segment(Integer p) const { return s.out.SNAPSHOT_SEGMENT(p, jw); }

    // The branch of a listed segment: the first whose range, its downstream
    // boundary segment included, holds it.
    Integer branch_of(Integer i) const {
        // With branch 1 running from segment 2 to 10, segment 11 still belongs to it; where ranges
        // overlap, the lower branch number wins.
        for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb)
            if (s.branch.BRANCH_UPSTREAM_SEGMENT(jb) <= i && i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) + 1)
                return jb;
        return 0;
    }

    // Ten characters per number match the width of a cell. Skipped positions after first keep
    // their number here although their cells are blank.
    std::string segment_numbers() const {
        std::string t;
        for (Integer p = first; p <= count; ++p) t += I(segment(p), 10);
        return t;
    }
    std::string row_cells(Integer k) const {
        std::string t;
        for (Integer p = first; p <= count; ++p) t += s.out.GRID_PRINT_TEXT(k, p).view();
        return t;
    }

    // Borrows row 1 of the shared buffer, so each call overwrites the row before it. value is also
    // called for skipped positions, whose text is blanked afterwards. The texts are complete
    // before the first line is written, so an exception from value leaves no partial row in the
    // file.
    void surface_row(const std::string& title, int decimals, bool numbers, int lead, bool trailing_empty,
                     auto value) {
        auto& g = s.out.GRID_PRINT_TEXT;
        for (Integer p = first; p <= count; ++p) g(1, p) = Text<10>(F(value(segment(p)), 10, decimals));
        for (Integer q : skipped) g(1, q) = Text<10>();
        f.line();
        f.line(title);
        f.line();
        if (numbers) f.line("  " + segment_numbers());
        f.line(sp(lead) + row_cells(1));
        if (trailing_empty) f.line();
    }

    // Call once before each frame, as the title must precede the table. The flag it sets applies
    // to the following table: with 12 layers and kt 2 the title sets the count to 24, and the
    // tables raise it to 40, 56, 72 and 88, so the fifth starts a new page. Twelve title lines and
    // four tables of at most 15 lines make 72.
    void page_check() {
        auto& r = s.run;
        const Integer nl = s.dims.NLAYERS;
        if (page_full) {
            f.line("1" + s.dims.RUN_TITLE[0].str());
            for (std::size_t n = 1; n < 11; ++n) f.line(" " + s.dims.RUN_TITLE[n].str());
            f.line();
            r.SNAPSHOT_LINE_COUNT = nl - kt + 14;
        }
        r.SNAPSHOT_LINE_COUNT += nl - kt + 6;
        page_full = r.SNAPSHOT_LINE_COUNT > 72;
    }

    // cell_text gets a layer and a list position and must return ten characters, or the columns
    // after it shift. The day is split into whole days and hours: 180.75 gives 180 days and 18.00,
    // and title supplies the word hours.
    void frame(Real jday, const std::string& date_label, const std::string& title, auto cell_text) {
        const auto& r = s.run;
        f.line();
        f.line(" " + r.MONTH_NAME.str() + " " + I0(r.GDAY) + ", " + I0(r.CALENDAR_YEAR) + date_label + " " +
               I0(whole(jday)) + " days " + F0(fraction(jday) * 24.0, 2) + title);
        f.line();
        f.line(" Layer  Depth" + segment_numbers());
        // One depth column serves all segments; it is taken at the downstream end of the
        // waterbody's first branch.
        const Integer dsb = s.branch.BRANCH_DOWNSTREAM_SEGMENT(s.wbset.WATERBODY_FIRST_BRANCH(jw));
        for (Integer k = kt; k <= deepest; ++k) {
            // Layer and depth take 1 + 4 + 8 = 13 characters, the length of the heading before the
            // segment numbers.
            std::string line = " " + I(k, 4) + F(s.cell.DEPTH_TO_LAYER_MIDDLE(k, dsb), 8, 2);
            for (Integer p = first; p <= count; ++p) line += cell_text(k, p);
            f.line(line);
        }
    }

    // Families 1 to 5: fill the shared buffer, check the page, write the frame.
    void table(Real jday, const std::string& date_label, const std::string& title, auto convert) {
        auto& g = s.out.GRID_PRINT_TEXT;
        for (Integer p = first; p <= count; ++p) {
            const Integer i = segment(p);
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) g(k, p) = Text<10>(convert(k, i));
        }
        // Must follow the fill, which covers skipped positions too; in the reverse order their
        // values would be printed.
        for (Integer q : skipped) {
            const Integer i = segment(q);
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) g(k, q) = Text<10>();
        }
        // A shallower segment may still hold an earlier table's text below its bottom. With its
        // bottom at layer 8 and deepest 12, layers 9 to 12 are blanked.
        for (Integer p = first; p <= count; ++p) {
            const Integer i = segment(p);
            for (Integer k = s.seg.BOTTOM_LAYER(i) + 1; k <= deepest; ++k) g(k, p) = Text<10>();
        }
        page_check();
        frame(jday, date_label, title, [&](Integer k, Integer p) { return std::string(g(k, p).view()); });
    }

    // Families 6 and 7: the limiting factor of every cell of the grid.
    template <class L, class B>
    void limit_table(Real jday, const std::string& title, Integer group, const L& P, const L& N, const L& S,
                     const L& Lt, B& buffer) {
        page_check();
        // This buffer is indexed by segment number and group, not by list position, hence the
        // conversion in the lookup passed to frame.
        for (Integer i = 2; i <= s.dims.NSEGMENTS - 1; ++i) {
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
                const Real p = P(k, i, group), n = N(k, i, group), si = S(k, i, group), l = Lt(k, i, group);
                const Real m = std::min({si, l, n, p});
                // The smallest factor limits, and a tie goes to the first match in the order P, N,
                // S, L: with P 0.5, N 0.3, S 1 and L 0.3 the cell reads N and 0.3000. Two
                // characters of code and eight of number fill the cell.
                const char* code = m == p ? " P" : m == n ? " N" : m == si ? " S" : m == l ? " L" : nullptr;
                if (!code) continue;  // not a number: the cell keeps its text
                buffer(k, i, group) = Text<10>(std::string(code) + F(m, 8, 4));
            }
        }
        frame(jday, "    Julian Date", title, [&](Integer k, Integer p) {
            const Integer i = segment(p);
            return k <= s.seg.BOTTOM_LAYER(i) ? std::string(buffer(k, i, group).view()) : sp(10);
        });
    }
};

std::string fixed_10_3(Real v) { return F(v, 10, 3); }

}  // namespace

// Works on the waterbody in IWATERBODY, which must be set beforehand. first_index and
// skipped_count are results: their incoming values are overwritten.
void OUTPUT(ModelState& s, OutputFile& f, Real jday, Integer& first_index, Integer list_count,
            Integer deepest_layer, Integer& skipped_count) {
    auto& r = s.run;
    auto& o = s.out;
    const Integer jw = r.IWATERBODY;
    Grid g{s, f, jw, s.wb.KTWB(jw), 1, list_count, deepest_layer, {}};

    // The walk over the list: entries upstream of their branch's current
    // upstream segment are skipped; those of the first branch drop out.
    skipped_count = 0;
    first_index = 1;
    const Integer b1 = s.wbset.WATERBODY_FIRST_BRANCH(jw);
    Integer jb = b1;
    // Stops one short because the step to the next branch looks at entry i + 1. This also keeps
    // first_index from passing list_count.
    for (Integer i = 1; i <= list_count - 1; ++i) {
        if (jb <= s.dims.NBRANCHES && s.branch.CUS(jb) > o.SNAPSHOT_SEGMENT(i, jw)) {
            ++skipped_count;
            // Stores the list position of the skipped entry, not its segment number.
            o.SNAPSHOT_ACTIVE_SEGMENT(skipped_count, jw) = i;
            g.skipped.push_back(i);
            // With CUS 5 in the first branch and the list 2, 3, 4, 5, 6, positions 1 to 3 are
            // skipped and first_index ends at 4. Skips in later branches leave it alone and become
            // blank columns.
            if (jb == b1) first_index = i + 1;
        }
        if (jb <= s.dims.NBRANCHES && o.SNAPSHOT_SEGMENT(i + 1, jw) > s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb)) ++jb;
    }
    g.first = first_index;
    // Skipped positions before the first printed one have no column.
    std::erase_if(g.skipped, [&](Integer q) { return q < g.first; });

    const Integer kt = g.kt;
    g.surface_row("          Water Surface, m", 3, true, 2, true, [&](Integer i) {
        const Integer b = g.branch_of(i);
        if (b == 0)
            throw InputError("hs_con.npt", 0, "SNAPSHOT SEGMENTS", "SNAPSHOT_SEGMENT",
                             "snapshot segment " + std::to_string(i) + " lies in no branch");
        // Z counts downwards from the top of layer kt, so it is subtracted: top 100, Z 0.5 and
        // cosine 1 give 99.500.
        return s.cell.LAYER_TOP_ELEVATION(kt, i) - s.seg.Z(i) * s.branch.BRANCH_SLOPE_COSINE(b);
    });
    g.surface_row("          Water Surface Deviation (positive downwards), m", 4, true, 2, true,
                  [&](Integer i) { return s.seg.Z(i); });
    if (s.wb.ICE_COVER_ON(jw))
        g.surface_row("          Ice Thickness, m", 3, false, 3, false, [&](Integer i) { return s.seg.ICETH(i); });
    if (r.CONSTITUENT_COMPUTATION_ON && r.DISSOLVED_OXYGEN_ON)
        g.surface_row("          Sediment Oxygen Demand, g/m^2/day", 3, false, 3, true,
                      [&](Integer i) { return s.seg.SEDIMENT_OXYGEN_DEMAND(i) * 86400.0; });

    // 1. Hydrodynamic fields, in each field's own print format.
    for (Integer j = 1; j <= Dimensions::NHYDRODYNAMIC_FIELDS; ++j) {
        if (!o.HYDRODYNAMIC_OUTPUT(j, jw)) continue;
        const std::string fmt(trim_right(o.HYDRODYNAMIC_GRAPH_FORMAT(j).view()));
        std::string why;
        const auto spec = parse_format_spec(fmt, &why);
        // A format is examined only when its field is selected, and by then the surface rows are
        // already written.
        if (!spec || spec->width() > 10)
            throw InputError("graph.npt", 0, "", "print format",
                             "\"" + fmt + "\" of field " + std::to_string(j) +
                                 (spec ? " is wider than the 10 columns of a table cell" : ": " + why));
        // Fields from 7 on are printed multiplied by DLT: 0.5 with DLT 60 appears as 30.
        const Real scale = j >= 7 ? r.DLT : 1.0;
        g.table(jday, "    Julian day = ", " hours   " + o.HYDRODYNAMIC_GRAPH_LABEL(j).str(), [&](Integer k, Integer i) {
            const Real v = s.cell.HYDRODYNAMIC_FIELDS(k, i, j);
            std::string t = format_value(j >= 7 ? v * scale : v, *spec, FixedOverflow::exponent);
            // The finished text is measured too, since a longer one would not fit the cell.
            if (t.size() > 10)
                throw InputError("graph.npt", 0, "", "print format",
                                 "\"" + fmt + "\" of field " + std::to_string(j) + " writes more than 10 characters");
            return t;
        });
    }
    if (!r.CONSTITUENT_COMPUTATION_ON) return;

    // 2. Active constituents.
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
        // Set before the output switch is tested, so it ends at the last active constituent even
        // if that one is not printed.
        r.ICONSTITUENT = c;
        if (!o.CONSTITUENT_OUTPUT(c, jw)) continue;
        const Real scale = o.CONSTITUENT_GRAPH_SCALE(c);
        g.table(jday, "    Julian Date ", " hours   " + o.CONSTITUENT_GRAPH_LABEL(c).str(),
                [&](Integer k, Integer i) { return fixed_10_3(s.conc.CONCENTRATION(k, i, c) * scale); });
    }
    // 3. Derived constituents.
    for (Integer d = 1; d <= Dimensions::NDERIVED_CONSTITUENTS; ++d) {
        if (!o.DERIVED_OUTPUT(d, jw)) continue;
        const Real scale = o.DERIVED_GRAPH_SCALE(d);
        g.table(jday, "    Julian Date ", " hours    " + o.DERIVED_GRAPH_LABEL(d).str(),
                [&](Integer k, Integer i) { return fixed_10_3(s.conc.DERIVED_CONCENTRATION(k, i, d) * scale); });
    }
    // 4. Sediment.
    if (o.SEDIMENT_OUTPUT(jw))
        g.table(jday, "    Julian Date ", " hours     Sediment, g/m^3",
                [&](Integer k, Integer i) { return fixed_10_3(s.cell.SEDIMENT(k, i)); });
    // 5. Epiphyton, per unit wetted surface times the layer thickness.
    for (Integer e = 1; e <= s.dims.NEPIPHYTON; ++e) {
        if (!o.EPIPHYTON_OUTPUT(jw, e)) continue;
        g.table(jday, "    Julian Date ", " hours     Epiphyton, g/m^2", [&](Integer k, Integer i) {
            return fixed_10_3(s.conc.EPIPHYTON_AREAL_DENSITY(k, i, e) * s.wb.LAYER_THICKNESS(k, jw));
        });
    }
    // 6. Algal limiting factors.
    auto& q = s.conc;
    for (Integer a = 1; a <= s.dims.NALGAE; ++a) {
        // This switch is per algal group and has no waterbody index, unlike the other table
        // switches.
        if (!o.ALGAL_LIMIT_OUTPUT(a)) continue;
        g.limit_table(jday, " hours    Algal group " + I0(a) + " limiting factor", a, q.ALGAL_PHOSPHORUS_LIMIT,
                      q.ALGAL_NITROGEN_LIMIT, q.ALGAL_SILICA_LIMIT, q.ALGAL_LIGHT_LIMIT, o.ALGAL_LIMIT_TEXT);
    }
    // 7. Epiphyton limiting factors.
    for (Integer e = 1; e <= s.dims.NEPIPHYTON; ++e) {
        // The same switch selects the density table and the limiting factors of a group.
        if (!o.EPIPHYTON_OUTPUT(jw, e)) continue;
        g.limit_table(jday, " hours    Epiphyton group " + I0(e) + " limiting factor", e, q.EPIPHYTON_PHOSPHORUS_LIMIT,
                      q.EPIPHYTON_NITROGEN_LIMIT, q.EPIPHYTON_SILICA_LIMIT, q.EPIPHYTON_LIGHT_LIMIT,
                      o.EPIPHYTON_LIMIT_TEXT);
    }
}

}  // namespace hs

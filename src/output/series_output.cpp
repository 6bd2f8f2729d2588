// Kinetic-flux files, time series at chosen points and withdrawal outputs at
// chosen segments.

#include <cmath>
#include <cstdint>
#include <vector>

#include "output/output.hpp"
#include "output/output_text.hpp"

namespace hs {

using namespace out_text;

// Finds the waterbody by one span test: from the upstream segment of its first branch to the
// downstream segment of its last. This relies on segment numbers rising with branch numbers inside
// a waterbody. If the first branch starts at 2 and the last ends at 30, segment 17 matches and 31
// moves on to the next waterbody. The first match wins. Zero means no waterbody holds the segment,
// so callers must test for it before using the result as a subscript.
Integer waterbody_of_segment(const ModelState& s, Integer i) {
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        if (s.branch.BRANCH_UPSTREAM_SEGMENT(s.wbset.WATERBODY_FIRST_BRANCH(jw)) <= i &&
            i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(s.wbset.WATERBODY_LAST_BRANCH(jw)))
            return jw;
    return 0;
}

namespace {

// A general-format text with its trailing blanks moved to the front.
std::string right_general(Real v, int w, int d) {
    // Only trailing blanks are cut, and as many go back in front, so the width stays w. With w =
    // 10, a core of 6 characters gets 4 leading blanks. Columns then line up on the right under
    // their headings.
    const std::string t = G(v, w, d);
    const std::string_view core = trim_right(t);
    return sp(w - static_cast<int>(core.size())) + std::string(core);
}

}  // namespace

// --------------------------------------------------------------------------
// Kinetic fluxes

void WRITE_FLUX_OUTPUT(ModelState& s, OutputFile& f, Integer jw) {
    auto& r = s.run;
    auto& o = s.out;
    auto& sum = s.conc.KINETIC_FLUX_SUM;
    const Integer kt = s.wb.KTWB(jw), nl = s.dims.NLAYERS;
    const Integer b1 = s.wbset.WATERBODY_FIRST_BRANCH(jw), bn = s.wbset.WATERBODY_LAST_BRANCH(jw);
    // The waterbody's own interval: the time since its own last output.
    const Real interval = r.FLUX_INTERVAL_SECONDS - o.FLUX_INTERVAL_START(jw);

    // Each selected flux is converted in place in the shared sum array, and printed too if the
    // text file is on. The conversion has to come before the ASCII test because the binary record
    // further down writes the same array.
    for (Integer j = 1; j <= o.FLUX_OUTPUT_COUNT(jw); ++j) {
        const Integer fl = o.FLUX_OUTPUT_LIST(j, jw);
        r.IFLUX = fl;
        // Mean rate per day over the interval, g/day per cell.
        for (Integer jb = b1; jb <= bn; ++jb)
            for (Integer i = s.branch.CUS(jb); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i)
                for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k)
                    sum(k, i, fl) = interval != 0.0 ? sum(k, i, fl) / interval * 86400.0 : 0.0;
        // A binary-only waterbody leaves here with its sums already converted, and skips the map
        // and the page counting.
        if (!o.FLUX_FILE_ASCII(jw)) continue;

        auto& g = o.GRID_PRINT_TEXT;
        const Integer count = o.SNAPSHOT_SEGMENT_COUNT(jw);
        for (Integer p = 1; p <= count; ++p) {
            const Integer i = o.SNAPSHOT_SEGMENT(p, jw);
            // The texts are built segment by segment but printed layer by layer, so they wait in
            // the grid g until the print loop below.
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) g(k, p) = Text<10>(G(sum(k, i, fl), 10, 3));
        }
        // Page state lives in the run data and so carries over from one map, and one call, to the
        // next. With nl = 20 and kt = 2 a titled map sets the count to 32 and then 56; the next
        // map brings it to 80, which is over 72, so the map after that starts with the titles
        // again.
        if (r.FLUX_TITLE_PENDING) {
            f.line();
            for (const auto& t : s.dims.RUN_TITLE) f.line(t.view());
            r.FLUX_LINE_COUNT = nl - kt + 14;
            r.FLUX_TITLE_PENDING = false;
        }
        r.FLUX_LINE_COUNT += nl - kt + 6;
        r.FLUX_TITLE_PENDING = r.FLUX_LINE_COUNT > 72;
        f.line();
        // The Julian date is split into whole days and hours: 100.25 prints as 100 days and 6.00
        // hours.
        f.line(r.MONTH_NAME.str() + " " + I0(r.GDAY) + ", " + I0(r.CALENDAR_YEAR) + "   Julian Date = " +
               I0(whole(r.JDAY)) + " days " + F0(fraction(r.JDAY) * 24.0, 2) + " hours           " +
               o.KINETIC_FLUX_LABEL(fl).str());
        f.line();
        std::string head = sp(3);
        for (Integer p = 1; p <= count; ++p) head += I(o.SNAPSHOT_SEGMENT(p, jw), 10);
        f.line(head);
        for (Integer k = kt; k <= o.SNAPSHOT_DEEPEST_LAYER(jw); ++k) {
            std::string line = " " + I(k, 2);
            for (Integer p = 1; p <= count; ++p) {
                // Below a segment's bottom the map shows blanks.
                line += k <= s.seg.BOTTOM_LAYER(o.SNAPSHOT_SEGMENT(p, jw)) ? std::string(g(k, p).view()) : sp(10);
            }
            f.line(line);
        }
    }

    // Unformatted file: one record per output, framed by its byte count
    // before and after (4-byte integers), holding the whole flux array in
    // storage order with this waterbody's selected fluxes converted.
    if (o.FLUX_FILE_BINARY(jw) && !o.FLUX_FILE_ASCII(jw)) {
        // The count covers the data alone, not the two markers, so 1000 bytes of fluxes take 1008
        // bytes in the file. A reader needs the same number at both ends to step over records
        // forwards or backwards.
        const std::uint32_t bytes = static_cast<std::uint32_t>(sum.size() * sizeof(Real));
        auto& out = f.stream();
        out.write(reinterpret_cast<const char*>(&bytes), sizeof bytes);
        out.write(reinterpret_cast<const char*>(sum.data()), static_cast<std::streamsize>(bytes));
        out.write(reinterpret_cast<const char*>(&bytes), sizeof bytes);
    }

    // The waterbody's sums start again; other waterbodies keep theirs.
    for (Integer jb = b1; jb <= bn; ++jb)
        for (Integer i = s.branch.BRANCH_UPSTREAM_SEGMENT(jb) - 1; i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) + 1; ++i) {
            // The loop reaches one segment beyond each end of the branch, so a branch that starts
            // at segment 1 would ask for segment 0. Such subscripts are skipped.
            if (i < 1 || i > s.dims.NSEGMENTS) continue;
            // Every flux and layer is cleared, not just the selected ones, since all of them share
            // the interval that starts now.
            for (Integer fl = 1; fl <= Dimensions::NFLUXES; ++fl)
                for (Integer k = 1; k <= nl; ++k) sum(k, i, fl) = 0.0;
        }
    // Moves the start mark up to the present reading. This must follow the conversion above, which
    // needs the old mark; the running clock itself is left alone because other waterbodies measure
    // from it.
    o.FLUX_INTERVAL_START(jw) = r.FLUX_INTERVAL_SECONDS;
}

// --------------------------------------------------------------------------
// Time series

std::string time_series_file_name(const ModelState& s, Integer j) {
    const std::string base = s.run.TIME_SERIES_FILE.str();
    // The stem ends at the first dot, so "tsr.opt" with j = 3 becomes "tsr_3.opt". A name without
    // a dot gives an empty stem and "_3.opt".
    const auto dot = base.find('.');
    const std::string stem = dot == std::string::npos ? std::string() : base.substr(0, dot);
    return stem + "_" + I0(j) + ".opt";
}

// The headings must keep the same order and conditions as the values in WRITE_TIME_SERIES_RECORD:
// five fixed columns, ice, active constituents, derived constituents, epiphyton. A column added to
// one has to be added to the other.
void WRITE_TIME_SERIES_HEADER(ModelState& s, OutputFile& f, Integer j) {
    for (const auto& t : s.dims.RUN_TITLE) f.line(t.view());
    const Integer jw = waterbody_of_segment(s, s.out.TIME_SERIES_SEGMENT(j));
    std::string line;
    // Two blanks plus eight characters make the ten-character column that the record's number
    // formats use.
    auto label = [&](std::string_view t) { line += "  " + A(t, 8); };
    for (const char* t : {"    JDAY", "     DLT", "    ELWS", "      T2", "       Q"}) label(t);
    if (s.run.ICE_COVER_ANY) label("   ICETH");
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n)
        label(s.param.CONSTITUENT_NAME(s.param.ACTIVE_CONSTITUENT_LIST(n)).view());
    // A point outside all waterbodies has no derived selection list, so these columns are left out
    // here and in the record alike.
    if (jw > 0)
        for (Integer jd = 1; jd <= s.out.NSELECTED_DERIVED_CONSTITUENTS(jw); ++jd)
            label(s.param.DERIVED_CONSTITUENT_NAME(s.out.SELECTED_DERIVED_CONSTITUENT_LIST(jd, jw)).view());
    // Every row carries one column per epiphyton group.
    for (Integer e = 1; e <= s.dims.NEPIPHYTON; ++e) label("EPI" + I0(e));
    f.line(line);
}

// Writes one row for point j from a single layer k, chosen first from the requested depth. The
// constituent texts are also kept in the output state as they are appended to the row.
void WRITE_TIME_SERIES_RECORD(ModelState& s, OutputFile& f, Integer j) {
    auto& o = s.out;
    const Integer i = o.TIME_SERIES_SEGMENT(j);
    const Integer jw = waterbody_of_segment(s, i);
    const Integer kt = jw > 0 ? s.wb.KTWB(jw) : 2;
    const Integer kb = s.seg.BOTTOM_LAYER(i);
    Integer k;
    const Real depth = o.TIME_SERIES_DEPTH(j);
    // A negative depth is a layer number with its sign turned: -5 means layer 5, whatever the
    // water level. Zero or more is a depth to be searched for.
    if (depth < 0.0) {
        k = static_cast<Integer>(std::trunc(-depth));
    } else {
        // Stops at the first layer whose bottom lies deeper than the request. With bottoms at 1.0,
        // 2.0 and 3.0, a depth of 2.0 falls in the third layer, because a depth equal to a bottom
        // belongs to the layer below. Requests deeper than the water column end at the bottom
        // layer.
        k = kt;
        while (k < kb && !(s.cell.DEPTH_TO_LAYER_BOTTOM(k, i) > depth)) ++k;
    }
    // Keeps k a valid subscript for layer numbers given directly: -0.5 truncates to 0 and becomes
    // 1, and a number above NLAYERS becomes the last layer.
    k = std::clamp<Integer>(k, 1, s.dims.NLAYERS);

    std::string line = F(s.run.JDAY, 10, 3) + F(s.run.DLT, 10, 2) + F(s.seg.ELWS(i), 10, 2) + F(s.cell.T2(k, i), 10, 2) +
                       F(s.seg.Q(i), 10, 2);
    if (s.run.ICE_COVER_ANY) line += F(s.seg.ICETH(i), 10, 2);
    for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
        const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
        o.TIME_SERIES_CONSTITUENT_TEXT(c) = Text<10>(right_general(s.conc.CONCENTRATION(k, i, c), 10, 3));
        line += o.TIME_SERIES_CONSTITUENT_TEXT(c).view();
    }
    if (jw > 0)
        for (Integer jd = 1; jd <= o.NSELECTED_DERIVED_CONSTITUENTS(jw); ++jd) {
            const Integer d = o.SELECTED_DERIVED_CONSTITUENT_LIST(jd, jw);
            o.TIME_SERIES_DERIVED_TEXT(d) = Text<10>(right_general(s.conc.DERIVED_CONCENTRATION(k, i, d), 10, 3));
            line += o.TIME_SERIES_DERIVED_TEXT(d).view();
        }
    for (Integer e = 1; e <= s.dims.NEPIPHYTON; ++e) {
        o.TIME_SERIES_EPIPHYTON_TEXT(e) = Text<10>(right_general(s.conc.EPIPHYTON_AREAL_DENSITY(k, i, e), 10, 3));
        line += o.TIME_SERIES_EPIPHYTON_TEXT(e).view();
    }
    f.line(line);
}

// --------------------------------------------------------------------------
// Withdrawal outputs

void WRITE_WITHDRAWAL_OUTPUT_HEADERS(ModelState& s, std::array<OutputFile, 4>& f, Integer j) {
    // The four slots are fixed: flow, temperature, concentrations, derived constituents. The last
    // two are written only if their switch is on and the file is open, and
    // WRITE_WITHDRAWAL_OUTPUT_RECORDS repeats those tests so that rows and headings stay together.
    const Integer seg = s.out.WITHDRAWAL_OUTPUT_SEGMENT(j);
    const std::string n = I0(seg);
    f[0].line("Flow file for segment " + n);
    f[0].line();
    f[0].line("    JDAY     QWD");
    f[1].line("Temperature file for segment " + n);
    f[1].line();
    f[1].line("    JDAY       T");
    auto names = [&](OutputFile& out, std::vector<std::string> labels) {
        list_lines(out, "    JDAY", "", labels, 100);
    };
    if (s.run.CONSTITUENT_COMPUTATION_ON && f[2].is_open()) {
        f[2].line("Concentration file for segment " + n);
        f[2].line();
        std::vector<std::string> labels;
        for (Integer m = 1; m <= s.param.NACTIVE_CONSTITUENTS; ++m)
            labels.push_back(A(s.param.CONSTITUENT_NAME(s.param.ACTIVE_CONSTITUENT_LIST(m)).view(), 8));
        names(f[2], labels);
    }
    if (s.run.DERIVED_CONSTITUENTS_ON && f[3].is_open()) {
        const Integer jw = waterbody_of_segment(s, seg);
        f[3].line("Derived constituent file for segment " + n);
        f[3].line();
        std::vector<std::string> labels;
        if (jw > 0)
            for (Integer jd = 1; jd <= s.out.NSELECTED_DERIVED_CONSTITUENTS(jw); ++jd)
                labels.push_back(A(s.param.DERIVED_CONSTITUENT_NAME(s.out.SELECTED_DERIVED_CONSTITUENT_LIST(jd, jw)).view(), 8));
        names(f[3], labels);
    }
}

// Combines everything leaving the chosen segment into flow-weighted means. Value times flow is
// summed over withdrawals and branch outflows, then divided once by the total flow: 2 units at 10
// degrees and 6 at 14 give (20 + 84) / 8 = 13. The means are stored for output j and then written
// to the files.
void WRITE_WITHDRAWAL_OUTPUT_RECORDS(ModelState& s, std::array<OutputFile, 4>& f, Integer j,
                                     const DissolvedGas& dissolved_gas) {
    auto& o = s.out;
    auto& r = s.run;
    const auto& rel = s.rel;
    const auto& d = s.dims;
    const Integer seg = o.WITHDRAWAL_OUTPUT_SEGMENT(j);
    const Integer jw_seg = waterbody_of_segment(s, seg);
    const Integer nd = jw_seg > 0 ? o.NSELECTED_DERIVED_CONSTITUENTS(jw_seg) : 0;
    const Integer nac = s.param.NACTIVE_CONSTITUENTS;
    const Integer do_index = d.DO_INDEX;

    Real flow = 0.0, temperature = 0.0;
    // One extra element lets the one-based constituent numbers serve directly as subscripts;
    // element 0 stays zero.
    std::vector<Real> conc(static_cast<std::size_t>(d.NCONSTITUENTS + 1), 0.0);
    std::vector<Real> derived(static_cast<std::size_t>(Dimensions::NDERIVED_CONSTITUENTS + 1), 0.0);
    auto& work = o.WITHDRAWAL_OUTPUT_DERIVED_WORK;

    for (Integer jwd = 1; jwd <= r.NWITHDRAWALS_THIS_STEP; ++jwd) {
        if (rel.RELEASE_WITHDRAWAL(jwd) != 0 || rel.QWD(jwd) == 0.0 || rel.IWD(jwd) != seg) continue;
        const Integer jb = rel.WITHDRAWAL_BRANCH(jwd);
        // The waterbody is looked up by the withdrawal's branch here, not by segment. If no branch
        // range matches, 1 is used so that the subscripts below remain valid.
        const Integer jw = std::max<Integer>(1, [&] {
            for (Integer w = 1; w <= d.NWATERBODIES; ++w)
                if (s.wbset.WATERBODY_FIRST_BRANCH(w) <= jb && jb <= s.wbset.WATERBODY_LAST_BRANCH(w)) return w;
            return 0;
        }());
        Real q_sum = 0.0, t_sum = 0.0;
        std::vector<Real> c_sum(conc.size(), 0.0);
        // This work array is shared output state, so it is cleared for each withdrawal; otherwise
        // the previous one's sums would be added to the totals again.
        work.fill(0.0);
        // Pressure relative to sea level, from the water surface elevation in metres. A surface at
        // 443 gives (1 - 0.01) ^ 5.25, about 0.95.
        r.BAROMETRIC_PRESSURE_RATIO =
            std::pow(1.0 - (s.cell.LAYER_TOP_ELEVATION(s.wb.KTWB(jw), seg) - s.seg.Z(seg) * s.branch.BRANCH_SLOPE_COSINE(jb)) /
                               1000.0 / 44.3,
                     5.25);
        // The first spillway, else the first gate, whose gas release this withdrawal carries.
        Integer gas_kind = -1, gas_structure = 0;
        // Testing gas_kind in both loop conditions makes the first hit final, and a spillway found
        // here keeps the gate loop from starting. The kind stays -1 when neither applies.
        for (Integer sp_ = 1; sp_ <= d.NSPILLWAYS && gas_kind < 0; ++sp_)
            if (s.struc.SPILLWAY_GAS_RELEASE(jwd, sp_)) gas_kind = 0, gas_structure = sp_;
        for (Integer g = 1; g <= d.NGATES && gas_kind < 0; ++g)
            if (s.struc.GATE_GAS_RELEASE(jwd, g)) gas_kind = 1, gas_structure = g;

        // The layer flows QSW act as weights, so a layer that gives more water counts for more in
        // the mean.
        for (Integer k = rel.WITHDRAWAL_ZONE_TOP_LAYER(jwd); k <= rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(jwd); ++k) {
            const Real q = rel.QSW(k, jwd);
            const Real t = s.cell.TEMPERATURE(k, seg);
            q_sum += q;
            t_sum += t * q;
            for (Integer m = 1; m <= nac; ++m) {
                const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(m);
                if (c == do_index && gas_kind >= 0) {
                    Real gas = s.conc.CONCENTRATION(k, seg, do_index);
                    if (dissolved_gas) dissolved_gas(gas_kind, gas_structure, t, gas);
                    // Percent oxygen saturation, weighted by flow. It is worked out from the same
                    // gas value that enters the concentration sum, so the two outputs agree. At 20
                    // degrees the exponential gives about 9.1, so at a pressure ratio of 1 a gas
                    // value of 9.1 counts as about 100 percent.
                    work(16) += 100.0 * gas /
                                (r.BAROMETRIC_PRESSURE_RATIO * std::exp(7.7117 - 1.31403 * std::log(t + 45.93))) * q;
                    c_sum[static_cast<std::size_t>(c)] += gas * q;
                } else {
                    c_sum[static_cast<std::size_t>(c)] += s.conc.CONCENTRATION(k, seg, c) * q;
                }
            }
            if (jw_seg > 0)
                for (Integer jd = 1; jd <= o.NSELECTED_DERIVED_CONSTITUENTS(jw); ++jd) {
                    const Integer dd = o.SELECTED_DERIVED_CONSTITUENT_LIST(jd, jw);
                    // Derived constituent 16 was already summed from the gas value above; adding
                    // the cell's own value would count it twice.
                    if (dd == 16 && gas_kind >= 0) continue;
                    work(dd) += s.conc.DERIVED_CONCENTRATION(k, seg, dd) * q;
                }
        }
        flow += q_sum;
        temperature += t_sum;
        for (std::size_t c = 1; c < conc.size(); ++c) conc[c] += c_sum[c];
        for (Integer dd = 1; dd <= Dimensions::NDERIVED_CONSTITUENTS; ++dd) derived[static_cast<std::size_t>(dd)] += work(dd);
    }

    // Branch outflows through the segment.
    for (Integer jw = 1; jw <= d.NWATERBODIES; ++jw)
        for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb) {
            // Only a branch that ends at this segment adds its outflow, and it joins the same sums
            // as the withdrawals.
            if (s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) != seg) continue;
            const Real qo = s.branch.TOTAL_OUTFLOW(jb);
            flow += qo;
            temperature += s.branch.OUTFLOW_TEMPERATURE(jb) * qo;
            for (Integer m = 1; m <= nac; ++m) {
                const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(m);
                conc[static_cast<std::size_t>(c)] += s.branch.OUTFLOW_CONCENTRATION(c, jb) * qo;
            }
            for (Integer jd = 1; jd <= o.NSELECTED_DERIVED_CONSTITUENTS(jw); ++jd) {
                const Integer dd = o.SELECTED_DERIVED_CONSTITUENT_LIST(jd, jw);
                // Derived values are weighted layer by layer with QOUT, while the other quantities
                // use the branch total. The division below therefore relies on the layer flows
                // adding up to TOTAL_OUTFLOW.
                for (Integer k = s.wb.KTWB(jw); k <= s.seg.BOTTOM_LAYER(seg); ++k)
                    derived[static_cast<std::size_t>(dd)] += s.conc.DERIVED_CONCENTRATION(k, seg, dd) * s.branch.QOUT(k, jb);
            }
        }

    // With nothing flowing out, the sums are left at zero and written that way instead of being
    // divided by zero.
    if (flow != 0.0) {
        temperature /= flow;
        for (auto& c : conc) c /= flow;
        for (auto& v : derived) v /= flow;
    }
    // The results are stored for every constituent before any file test, so they are up to date
    // even when the concentration files are closed. Constituents that are not active stay zero.
    o.WITHDRAWAL_OUTPUT_FLOW(j) = flow;
    o.WITHDRAWAL_OUTPUT_TEMPERATURE(j) = temperature;
    for (Integer c = 1; c <= d.NCONSTITUENTS; ++c) o.WITHDRAWAL_OUTPUT_CONCENTRATION(c, j) = conc[static_cast<std::size_t>(c)];
    for (Integer dd = 1; dd <= Dimensions::NDERIVED_CONSTITUENTS; ++dd)
        o.WITHDRAWAL_OUTPUT_DERIVED(dd, j) = derived[static_cast<std::size_t>(dd)];

    const std::string day = F(r.JDAY, 8, 3);
    f[0].line(day + F(flow, 8, 2));
    f[1].line(day + F(temperature, 8, 2));
    if (r.CONSTITUENT_COMPUTATION_ON && f[2].is_open()) {
        std::string line = day;
        for (Integer m = 1; m <= nac; ++m) {
            const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(m);
            // Eight characters per value match the eight-character labels in the headings, unlike
            // the ten used in the time series.
            o.WITHDRAWAL_OUTPUT_CONCENTRATION_TEXT(c) = Text<8>(right_general(conc[static_cast<std::size_t>(c)], 8, 3));
            line += o.WITHDRAWAL_OUTPUT_CONCENTRATION_TEXT(c).view();
        }
        f[2].line(line);
    }
    if (r.DERIVED_CONSTITUENTS_ON && f[3].is_open()) {
        std::string line = day;
        // The count and the list both come from the segment's own waterbody, as in the headings.
        // Outside all waterbodies nd is 0 and the row holds only the day.
        for (Integer jd = 1; jd <= nd; ++jd) {
            const Integer dd = o.SELECTED_DERIVED_CONSTITUENT_LIST(jd, jw_seg);
            o.WITHDRAWAL_OUTPUT_DERIVED_TEXT(dd) = Text<8>(right_general(derived[static_cast<std::size_t>(dd)], 8, 3));
            line += o.WITHDRAWAL_OUTPUT_DERIVED_TEXT(dd).view();
        }
        f[3].line(line);
    }
}

}  // namespace hs

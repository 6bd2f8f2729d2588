// The snapshot file: the printer-oriented report of one waterbody, a header
// block of times, meteorology, flows, boundary concentrations, surface terms,
// heads, balances and geometry, then the grid tables.

#include <vector>

#include "output/output.hpp"
#include "output/output_text.hpp"

namespace hs {

using namespace out_text;

namespace {

// STAMP_RUN stores the escape character in the run state, so it has to run before any printer line
// is built.
std::string esc(const ModelState& s) { return std::string(s.run.ESCAPE_CHARACTER.view()); }
std::string deg(const ModelState& s) { return std::string(s.run.DEGREES_C.view()); }

// The printer control lines: set-up line, before and after the grid tables.
struct PrinterLines {
    // All three strings stay empty unless a printer type is chosen; callers test any, so that no
    // blank control line reaches the report.
    std::string setup, before, after;
    bool any = false;
};

// The lines are built afresh from the run flags on each call, and the first flag that is set wins:
// type II before III before IV.
PrinterLines printer_lines(const ModelState& s) {
    const std::string e = esc(s);
    PrinterLines p;
    if (s.run.PRINTER_TYPE_II) {
        p.setup = "+" + e + "E" + e + "(s16.66H" + e + "(10U" + e + "&a8L" + e + "&l7E";
        p.before = e + "&l1o4.8C" + e + "&a8L";
        p.after = e + "E" + e + "(s16.66H" + e + "(10U" + e + "&a8L" + e + "&l7E";
        p.any = true;
    } else if (s.run.PRINTER_TYPE_III) {
        p.after = e + "E" + e + "&l6.0C" + e + "(s0p16.67h8.5v0s0b0T" + e + "(10U" + e + "&a8L" + e + "&l7E";
        // The set-up line is the after line with a leading "+", so after has to be assigned first.
        p.setup = "+" + p.after;
        p.before = e + "&l1o4e4.8C" + e + "&a8L";
        p.any = true;
    } else if (s.run.PRINTER_TYPE_IV) {
        p.setup = e + "E" + e + "&l6.0c7E" + e + "(s0p16.67h8.5v0s0b0T" + e + "(10U" + e + "&a8L";
        p.before = e + "&l1o4e4.8C" + e + "&a8L";
        // For this type the set-up line has no leading "+", and the same text serves again after
        // the grid tables.
        p.after = p.setup;
        p.any = true;
    }
    return p;
}

// Days and hours of a Julian day or elapsed time: I10 " days" F6.2 " hours".
std::string days_hours(double x) { return I(whole(x), 10) + " days" + F(fraction(x) * 24.0, 6, 2) + " hours"; }

// Nearly all values here are run-wide and come out the same for each waterbody; jw only decides
// whether the limiting location is written.
void time_block(ModelState& s, OutputFile& f, Integer jw) {
    const auto& r = s.run;
    f.line();
    f.line(" Time Parameters");
    f.line(sp(3) + "Gregorian date      [GDAY] =" + A(r.MONTH_NAME.view(), 19) + " " + I0(r.GDAY) + ", " +
           I0(r.CALENDAR_YEAR));
    // The day is split into whole days and a fraction times 24: a JDAY of 64.5 prints as 64 days
    // and 12.00 hours.
    f.line(sp(3) + "Julian date         [JDAY] =" + days_hours(r.JDAY));
    f.line(sp(3) + "Elapsed time      [ELTMJD] =" + days_hours(r.ELTM));
    f.line(sp(3) + "Timestep             [DLT] =" + I(whole(r.DLT_DISPLAYED), 10) + " sec");
    f.line(sp(5) + "at location  [KLOC,ILOC] = (" + I0(r.KLOC) + "," + I0(r.ILOC) + ")");
    f.line(sp(3) + "Minimum timestep  [MINDLT] =" + I(whole(r.MINDLT), 10) + " sec ");
    f.line(sp(3) + "  at Julian day    [JDMIN] =" + days_hours(r.JDMIN));
    f.line(sp(3) + "  at location  [KMIN,IMIN] = (" + I0(r.KMIN) + "," + I0(r.IMIN) + ")");
    if (s.out.TIMESTEP_LIMIT_COUNT_ON(jw)) {
        f.line(sp(3) + "Limiting timestep");
        f.line(sp(3) + "  at location  [KLIM,ILIM] = (" + I0(r.KLIM) + "," + I0(r.ILIM) + ")");
    }
    f.line(sp(3) + "Average timestep   [DLTAV] =" + I(whole(r.DLTAV), 10) + " sec");
    f.line(sp(3) + "Number of iterations [NIT] =" + I(r.NIT, 10));
    f.line(sp(3) + "Number of violations  [NV] =" + I(r.NV, 10));
    f.line();
}

// The input values are held per waterbody, but ET and CSHE are held per segment, so one segment
// has to stand for the whole waterbody.
void meteorology_block(ModelState& s, OutputFile& f, Integer jw) {
    const auto& w = s.wb;
    // Each waterbody's own meteorology: the downstream segment of its first branch.
    const Integer seg = s.branch.BRANCH_DOWNSTREAM_SEGMENT(s.wbset.WATERBODY_FIRST_BRANCH(jw));
    f.line(" Meteorological Parameters");
    f.line(sp(3) + "Input");
    f.line(sp(3) + "  Air temperature          [TAIR] =" + F(w.TAIR(jw), 9, 2) + " " + deg(s));
    f.line(sp(3) + "  Dewpoint temperature     [TDEW] =" + F(w.TDEW(jw), 9, 2) + " " + deg(s));
    f.line(sp(3) + "  Wind direction            [PHI] =" + F(w.PHI(jw), 9, 2) + " rad");
    f.line(sp(3) + "  Cloud cover             [CLOUD] =" + F(w.CLOUD(jw), 9, 2));
    f.line(sp(3) + "  Calculated");
    f.line(sp(5) + "  Equilibrium temperature    [ET] =" + F(s.seg.ET(seg), 9, 2) + " " + deg(s));
    // The exponent form keeps a small coefficient readable: 0.0000035 would print as 0.00 with two
    // fixed decimals.
    f.line(sp(5) + "  Surface heat exchange    [CSHE] =" + E(s.seg.CSHE(seg), 9, 2) + " m/sec");
    f.line(sp(5) + "  Net short wave radiation [SRON] =" + E(w.SRON(jw), 9, 2) + " W/m^2");
    f.line();
}

// Branch inflows and outflows are limited to the branches b1 to bn of this waterbody. The
// tributary and withdrawal parts do not use jw, so they list the same entries in the report of
// each waterbody.
void flow_blocks(ModelState& s, OutputFile& f, Integer jw) {
    const auto& b = s.branch;
    const auto& rel = s.rel;
    const Integer b1 = s.wbset.WATERBODY_FIRST_BRANCH(jw), bn = s.wbset.WATERBODY_LAST_BRANCH(jw);

    f.line(" Inflows");
    f.line(sp(3) + "Upstream inflows");
    for (Integer jb = b1; jb <= bn; ++jb) {
        // The flag comes from SET_BRANCH_BOUNDARY_CLASSES and is also true for an end fed by
        // another branch's outflow, so such a branch is listed here too.
        if (!b.UPSTREAM_FLOW_BOUNDARY(jb)) continue;
        f.line(sp(5) + "Branch " + I0(jb));
        f.line(sp(5) + "  Layer       [KQIN] = " + I0(b.KQIN_TOP(jb)) + "-" + I0(b.KQIN_BOTTOM(jb)));
        f.line(sp(5) + "  Inflow       [QIN] =" + F(b.QIN(jb), 8, 2) + " m^3/sec");
        f.line(sp(5) + "  Temperature  [TIN] =" + F(b.TIN(jb), 8, 2) + " " + deg(s));
    }
    for (Integer jb = b1; jb <= bn; ++jb) {
        if (!b.DISTRIBUTED_TRIBUTARY_ON(jb)) continue;
        f.line();
        f.line(sp(3) + "Distributed Tributaries");
        f.line(sp(5) + "Branch " + I0(jb));
        f.line(sp(5) + "  Inflow      [QDTR] =" + F(b.QDTR(jb), 8, 2) + " m^3/sec");
        f.line(sp(5) + "  Temperature [TDTR] =" + F(b.TDTR(jb), 8, 2) + " " + deg(s));
    }

    if (s.run.TRIBUTARIES_PRESENT) {
        const Integer nt = s.run.NTRIBUTARIES_THIS_STEP;
        if (nt <= 0) {
            // When the run has tributaries but none in this step, four blank lines replace the
            // block; a run without tributaries writes nothing here.
            for (int n = 0; n < 4; ++n) f.line();
        } else {
            std::vector<std::string> seg, lay, q, t, q_more, t_more;
            for (Integer j = 1; j <= nt; ++j) {
                seg.push_back(I(rel.ITR(j), 8));
                lay.push_back(I(rel.TRIBUTARY_TOP_LAYER(j), 3) + "-" + I(rel.TRIBUTARY_BOTTOM_LAYER(j), 3) + "  ");
            }
            f.line();
            f.line(sp(3) + "Tributaries");
            list_lines(f, sp(5) + "Segment     [ITR] =", sp(24), seg, 11);
            list_lines(f, sp(5) + "Layer      [KTWB] = ", sp(24), lay, 11);
            // The first line of flows and temperatures has two decimals, the further lines one.
            for (int which = 0; which < 2; ++which) {
                // Both headings are 5 + 19 = 24 characters wide, which is why the further lines
                // start with sp(24): their values fall under those of the first line.
                std::string line = sp(5) + (which == 0 ? "Inflow      [QTR] =" : "Temperature [TTR] =");
                for (Integer j = 1; j <= nt; ++j) {
                    const Real v = which == 0 ? rel.QTR(j) : rel.TTR(j);
                    // A full line is written only when the next value arrives, so 11 tributaries
                    // leave no empty line behind them, and 25 give lines of 11, 11 and 3. The test
                    // j > 11 keeps j = 1, where the remainder is also 0, from writing the heading
                    // alone.
                    if (j > 11 && (j - 1) % 11 == 0) {
                        f.line(line);
                        line = sp(24);
                    }
                    line += j <= 11 ? F(v, 8, 2) : F(v, 8, 1);
                }
                // The last line is still pending when the loop ends. It holds at least one value,
                // since nt is positive in this case.
                f.line(line);
            }
        }
    }

    f.line();
    f.line(" Outflows");
    const Integer kt = s.wb.KTWB(jw);
    for (Integer jb = b1; jb <= bn; ++jb) {
        if (!b.DOWNSTREAM_FLOW_BOUNDARY(jb)) continue;
        const Integer ds = b.BRANCH_DOWNSTREAM_SEGMENT(jb);
        f.line(sp(3) + "Structure outflows [QSTR]");
        std::vector<std::string> q;
        for (Integer js = 1; js <= rel.OUTLET_COUNT_THIS_STEP(jb); ++js) q.push_back(F(rel.QSTR(js, jb), 8, 2));
        list_lines(f, sp(3) + "  Branch " + I0(jb) + " = ", sp(15), q, 11);
        f.line();
        f.line(sp(3) + "Total outflow [QOUT] =" + F(b.TOTAL_OUTFLOW(jb), 8, 2) + " m^3/s");
        f.line(sp(5) + "Outlets");
        std::vector<std::string> ks, qs;
        // Layer numbers and flows are collected in one loop with the same width of 7, so the n-th
        // entries of both lists belong to the same layer. The range runs from the waterbody's
        // surface layer to the bottom layer of the branch's downstream segment.
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(ds); ++k) {
            ks.push_back(I(k, 7));
            qs.push_back(F(b.QOUT(k, jb), 7, 2));
        }
        list_lines(f, sp(5) + "  Layer             [KOUT] =", sp(33), ks, 12);
        list_lines(f, sp(7) + "Outflow (m^3/sec) [QOUT] =", sp(33), qs, 12);
    }

    if (s.run.WITHDRAWALS_PRESENT) {
        for (Integer j = 1; j <= s.run.NWITHDRAWALS_THIS_STEP; ++j) {
            f.line(sp(5) + "Withdrawals");
            // The segment shown is never upstream of the branch's current upstream segment: with
            // IWD 5 and CUS 8 the report names segment 8.
            f.line(sp(5) + "  Segment            [IWD] =" + I(std::max(rel.IWD(j), b.CUS(rel.WITHDRAWAL_BRANCH(j))), 7));
            f.line(sp(5) + "  Outflow (m^3/sec)  [QWD] =" + F(rel.QWD(j), 7, 2));
            // The withdrawal zone is read only when there is a flow. At zero flow the layer line
            // stays empty and the outflow line shows the single zero.
            if (rel.QWD(j) != 0.0) {
                std::vector<std::string> ks, qs;
                for (Integer k = rel.WITHDRAWAL_ZONE_TOP_LAYER(j); k <= rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(j); ++k) {
                    ks.push_back(I(k, 7));
                    qs.push_back(F(rel.QSW(k, j), 7, 2));
                }
                list_lines(f, sp(5) + "  Layer              [KWD] =", sp(33), ks, 12);
                list_lines(f, sp(5) + "  Outflow (m^3/sec)  [QSW] =", sp(33), qs, 12);
            } else {
                f.line(sp(5) + "  Layer              [KWD] =");
                f.line(sp(5) + "  Outflow (m^3/sec)  [QSW] =" + F(rel.QWD(j), 7, 2));
            }
        }
    }
}

// All three groups of boundary concentrations write through this function, so a change of width or
// label here keeps them alike.
void concentration_line(ModelState& s, OutputFile& f, Integer c, Real value) {
    f.line(sp(5) + left(s.param.CONSTITUENT_LABEL_NAME(c).view(), 18) + " =" + F(value, 9, 3) + " " +
           s.param.CONSTITUENT_UNIT(c).str());
}

void boundary_concentration_block(ModelState& s, OutputFile& f, Integer jw) {
    // Without constituent computation BUILD_ACTIVE_LISTS leaves the counts at 0; returning here
    // also keeps the heading out of the report.
    if (!s.run.CONSTITUENT_COMPUTATION_ON) return;
    const auto& b = s.branch;
    const auto& p = s.param;
    const Integer b1 = s.wbset.WATERBODY_FIRST_BRANCH(jw), bn = s.wbset.WATERBODY_LAST_BRANCH(jw);
    f.line();
    // In Fortran carriage control a 1 in the first column starts a new page; here it is written as
    // part of the text.
    f.line("1Constituent Inflow Concentrations");
    for (Integer jb = b1; jb <= bn; ++jb) {
        // A branch without listed constituents is passed over, so that no branch heading stands
        // without values.
        if (!b.UPSTREAM_FLOW_BOUNDARY(jb) || b.NINFLOW_CONSTITUENTS(jb) <= 0) continue;
        f.line(sp(3) + "Branch " + I0(jb) + " [CIN]");
        for (Integer i = 1; i <= b.NINFLOW_CONSTITUENTS(jb); ++i) {
            // The position i in the branch's list is not the constituent number. The list yields
            // c, and both the label and the concentration are indexed by c.
            const Integer c = p.INFLOW_CONSTITUENT_LIST(i, jb);
            concentration_line(s, f, c, b.CIN(c, jb));
        }
    }
    // This loop covers all tributaries of the run, not the count in force this step that the flow
    // block uses.
    for (Integer j = 1; j <= s.dims.NTRIBUTARIES; ++j) {
        if (s.rel.NTRIBUTARY_CONSTITUENTS(j) <= 0) continue;
        f.line(sp(3) + "Tributary " + I0(j) + " [CTR]");
        for (Integer i = 1; i <= s.rel.NTRIBUTARY_CONSTITUENTS(j); ++i) {
            const Integer c = s.rel.TRIBUTARY_CONSTITUENT_LIST(i, j);
            concentration_line(s, f, c, s.rel.CTR(c, j));
        }
    }
    for (Integer jb = b1; jb <= bn; ++jb) {
        if (!b.DISTRIBUTED_TRIBUTARY_ON(jb) || b.NDISTRIBUTED_TRIBUTARY_CONSTITUENTS(jb) <= 0) continue;
        f.line(sp(3) + "Distributed tributary " + I0(jb) + " [CDT]");
        for (Integer i = 1; i <= b.NDISTRIBUTED_TRIBUTARY_CONSTITUENTS(jb); ++i) {
            const Integer c = p.DISTRIBUTED_TRIBUTARY_CONSTITUENT_LIST(i, jb);
            concentration_line(s, f, c, b.CDT(c, jb));
        }
    }
}

void surface_block(ModelState& s, OutputFile& f, Integer jw) {
    const auto& w = s.wb;
    const auto& b = s.branch;
    const Integer b1 = s.wbset.WATERBODY_FIRST_BRANCH(jw), bn = s.wbset.WATERBODY_LAST_BRANCH(jw);
    // With both switches off the section has no content, so its heading is left out as well.
    if (!w.EVAPORATION_ON(jw) && !w.PRECIPITATION_ON(jw)) return;
    f.line();
    f.line("Surface calculations");
    // The branch's own evaporation and precipitation (sums over its segments).
    if (w.EVAPORATION_ON(jw)) {
        f.line(sp(3) + "Evaporation rate [EV]");
        for (Integer jb = b1; jb <= bn; ++jb)
            f.line(sp(3) + "  Branch " + I0(jb) + " =" + F0(b.BRANCH_EVAPORATION(jb), 4) + " m/s");
        f.line(sp(3) + "Cumulative evaporation [VOLEV]");
        // The sign is turned for the report: a stored VOLEV of -250 prints as 250.00.
        for (Integer jb = b1; jb <= bn; ++jb)
            f.line(sp(3) + "  Branch " + I0(jb) + " = " + F0(-b.VOLEV(jb), 2) + " m^3");
    }
    if (w.PRECIPITATION_ON(jw)) {
        f.line(sp(3) + "Precipitation [PR]");
        for (Integer jb = b1; jb <= bn; ++jb) {
            f.line(sp(3) + "  Branch " + I0(jb) + " =" + F(b.BRANCH_PRECIPITATION(jb), 8, 2));
            f.line();
        }
    }
}

void head_block(ModelState& s, OutputFile& f, Integer jw) {
    // SET_BRANCH_BOUNDARY_CLASSES sets this flag when either end of a branch in the waterbody is
    // an external head, so at least one elevation follows the heading.
    if (!s.wb.EXTERNAL_HEAD_IN_WATERBODY(jw)) return;
    const auto& b = s.branch;
    f.line();
    f.line(" External head boundary elevations");
    f.line();
    for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb) {
        if (b.UPSTREAM_EXTERNAL_HEAD(jb)) {
            f.line(sp(3) + "Branch " + I0(jb));
            f.line(sp(5) + "Upstream elevation   [ELUH] =" + F(b.ELUH(jb), 8, 3) + " m");
        }
        if (b.DOWNSTREAM_EXTERNAL_HEAD(jb)) {
            // Each end writes its own branch line, so a branch with external heads at both ends is
            // named twice.
            f.line(sp(3) + "Branch " + I0(jb));
            f.line(sp(5) + "Downstream elevation [ELDH] =" + F(b.ELDH(jb), 8, 3) + " m");
        }
    }
}

// Eight decimals let the reader tell nearly equal spatial and temporal totals apart.
std::string E15(double x) { return E(x, 15, 8); }

// The state is not const here because the latest error is left in the run variables. The volume
// and energy errors are stored as fractions and multiplied by 100 only when written, while the
// mass error is stored as a percentage.
void balance_blocks(ModelState& s, OutputFile& f, Integer jw) {
    auto& r = s.run;
    const auto& w = s.wb;
    const auto& b = s.branch;
    const Integer b1 = s.wbset.WATERBODY_FIRST_BRANCH(jw), bn = s.wbset.WATERBODY_LAST_BRANCH(jw);
    // A percentage whose divisor is 0 is written as 0.
    auto ratio = [](Real num, Real den) { return den != 0.0 ? num / den : 0.0; };

    if (w.VOLUME_BALANCE_ON(jw)) {
        f.line();
        f.line("Water Balance");
        f.line(sp(3) + "Waterbody " + I0(jw));
        f.line(sp(3) + "  Spatial change  [VOLSR]  = " + E15(w.VOLSR(jw)) + " m^3");
        f.line(sp(3) + "  Temporal change [VOLTR]  = " + E15(w.VOLTR(jw)) + " m^3");
        f.line(sp(3) + "  Volume error             = " + E15(w.VOLTR(jw) - w.VOLSR(jw)) + " m^3");
        // The waterbody's percentage is taken ready-made from the state; only the branch
        // percentages are worked out here.
        f.line(sp(3) + "  Percent error            = " + E15(w.VOLUME_ERROR_PERCENT(jw)) + " %");
        f.line();
        for (Integer jb = b1; jb <= bn; ++jb) {
            // With VOLSBR 200 and VOLTBR 202 the ratio is 2 / 200 = 0.01, written as 1 percent. A
            // positive value means that the temporal change is the larger one.
            r.VOLUME_BALANCE_PERCENT_ERROR = ratio(b.VOLTBR(jb) - b.VOLSBR(jb), b.VOLSBR(jb));
            f.line(sp(3) + "Branch " + I0(jb));
            f.line(sp(3) + "  Spatial change  [VOLSBR] = " + E15(b.VOLSBR(jb)) + " m^3");
            f.line(sp(3) + "  Temporal change [VOLTBR] = " + E15(b.VOLTBR(jb)) + " m^3");
            f.line(sp(3) + "  Volume error             = " + E15(b.VOLTBR(jb) - b.VOLSBR(jb)) + " m^3");
            f.line(sp(3) + "  Percent error            = " + E15(100.0 * r.VOLUME_BALANCE_PERCENT_ERROR) + " %");
        }
    }
    if (w.ENERGY_BALANCE_ON(jw)) {
        // The factor scales only the written energies. The percentages use the stored values,
        // since a common factor would cancel in the ratio.
        constexpr Real factor = 4184.0;
        f.line();
        f.line(" Energy Balance");
        f.line();
        // The energy error is spatial minus temporal, the reverse of the volume and mass errors:
        // ESR 50 and ETR 49 give 0.02, written as plus 2 percent.
        r.ENERGY_BALANCE_PERCENT_ERROR = ratio(w.ESR(jw) - w.ETR(jw), w.ESR(jw));
        f.line(sp(3) + "Waterbody " + I0(jw));
        f.line(sp(3) + "  Spatially integrated energy   [ESR] = " + E15(factor * w.ESR(jw)) + " kJ");
        f.line(sp(3) + "  Temporally integrated energy  [ETR] = " + E15(factor * w.ETR(jw)) + " kJ");
        f.line(sp(3) + "  Energy error                        = " + E15(factor * (w.ESR(jw) - w.ETR(jw))) + " kJ");
        f.line(sp(3) + "  Percent error                       = " + E15(100.0 * r.ENERGY_BALANCE_PERCENT_ERROR) + " %");
        for (Integer jb = b1; jb <= bn; ++jb) {
            r.ENERGY_BALANCE_PERCENT_ERROR = ratio(b.ESBR(jb) - b.ETBR(jb), b.ESBR(jb));
            f.line(sp(3) + "Branch " + I0(jb));
            f.line(sp(3) + "  Spatially integrated energy  [ESBR] = " + E15(factor * b.ESBR(jb)) + " kJ");
            f.line(sp(3) + "  Temporally integrated energy [ETBR] = " + E15(factor * b.ETBR(jb)) + " kJ");
            f.line(sp(3) + "  Energy error                        = " + E15(factor * (b.ESBR(jb) - b.ETBR(jb))) + " kJ");
            f.line(sp(3) + "  Percent error                       = " + E15(100.0 * r.ENERGY_BALANCE_PERCENT_ERROR) + " %");
        }
    }
    if (w.MASS_BALANCE_ON(jw)) {
        f.line();
        f.line(" Mass Balance");
        f.line();
        for (Integer jb = b1; jb <= bn; ++jb) {
            f.line(sp(3) + "Branch " + I0(jb));
            for (Integer n = 1; n <= s.param.NACTIVE_CONSTITUENTS; ++n) {
                const Integer c = s.param.ACTIVE_CONSTITUENT_LIST(n);
                const Real cs = b.CMBRS(c, jb), ct = b.CMBRT(c, jb);
                // The test on cs handles the zero divisor, and the tiny addend does not show for
                // ordinary totals: cs 50 and ct 51 give 2 percent.
                r.MASS_BALANCE_PERCENT_ERROR = cs != 0.0 ? (ct - cs) / (cs + 1.0e-20) * 100.0 : 0.0;
                const std::string unit = " " + s.param.CONSTITUENT_MASS_UNIT(c).str();
                f.line(sp(5) + s.param.CONSTITUENT_LABEL_NAME(c).str());
                f.line(sp(5) + "  Spatially integrated mass  [CMBRS] = " + E15(cs) + unit);
                f.line(sp(5) + "  Temporally integrated mass [CMBRT] = " + E15(ct) + unit);
                f.line(sp(5) + "  Mass error                         = " + E15(ct - cs) + unit);
                f.line(sp(5) + "  Percent error                      = " + E15(r.MASS_BALANCE_PERCENT_ERROR) + " %");
            }
        }
    }
}

// The surface layer is one value for the waterbody, while the current upstream segment is kept per
// branch and so needs a line for each.
void geometry_block(ModelState& s, OutputFile& f, Integer jw) {
    f.line();
    f.line(" Geometry");
    f.line(sp(3) + "Surface layer [KT] = " + I0(s.wb.KTWB(jw)));
    f.line(sp(3) + "Elevation   [ELKT] =" + F(s.wb.ELKT(jw), 10, 3) + " m");
    f.line();
    f.line(sp(3) + "Current upstream segment [CUS]");
    for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb)
        f.line(sp(3) + "  Branch " + I0(jb) + " = " + I0(s.branch.CUS(jb)));
}

}  // namespace

// The function takes its text from the same printer_lines as WRITE_SNAPSHOT, so the set-up line
// always matches the lines around the grid tables. It writes nothing when no printer type is set.
void WRITE_PRINTER_SETUP_LINE(const ModelState& s, OutputFile& f) {
    const PrinterLines p = printer_lines(s);
    if (p.any) f.line(p.setup);
}

// Walks the waterbody's listed segments and its branches side by side and records the entries that
// lie upstream of their branch's current upstream segment. This needs the listed segments in
// ascending order along the branches. WRITE_SNAPSHOT reads the resulting first index and count, so
// call this for the same jw beforehand, and again after CUS changes.
void SNAPSHOT_SKIP_LIST(ModelState& s, Integer jw) {
    auto& o = s.out;
    Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw);
    // During the loop the count serves as the next free position, so it starts at 1 and is lowered
    // by one at the end.
    o.SNAPSHOT_SKIPPED_COUNT(jw) = 1;
    o.SNAPSHOT_FIRST_LIST_INDEX(jw) = 1;
    // The loop stops one entry early because it reads entry i + 1. The last entry is therefore
    // never skipped, and the first index cannot pass the end of a non-empty list.
    for (Integer i = 1; i <= o.SNAPSHOT_SEGMENT_COUNT(jw) - 1; ++i) {
        // jb can step past the last branch, so its range is tested before CUS is read.
        if (jb <= s.dims.NBRANCHES && s.branch.CUS(jb) > o.SNAPSHOT_SEGMENT(i, jw)) {
            // What is stored is the position in the segment list, not the segment number. With
            // segments 2, 3, 4, 5 and CUS 4, positions 1 and 2 are stored, the first index becomes
            // 3 and the final count is 2.
            o.SNAPSHOT_ACTIVE_SEGMENT(o.SNAPSHOT_SKIPPED_COUNT(jw), jw) = i;
            ++o.SNAPSHOT_SKIPPED_COUNT(jw);
            o.SNAPSHOT_FIRST_LIST_INDEX(jw) = i + 1;
        }
        // The branch moves on when the next listed segment lies beyond its downstream end: if the
        // branch ends at 10 and the next entry is 13, jb rises by one. It rises by at most one per
        // entry.
        if (jb <= s.dims.NBRANCHES && o.SNAPSHOT_SEGMENT(i + 1, jw) > s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb)) ++jb;
    }
    --o.SNAPSHOT_SKIPPED_COUNT(jw);
}

void WRITE_SNAPSHOT(ModelState& s, OutputFile& f, Integer jw) {
    f.line("HYDROSTRAT");
    for (const auto& t : s.dims.RUN_TITLE) f.line(" " + t.str());
    time_block(s, f, jw);
    meteorology_block(s, f, jw);
    flow_blocks(s, f, jw);
    boundary_concentration_block(s, f, jw);
    surface_block(s, f, jw);
    head_block(s, f, jw);
    balance_blocks(s, f, jw);
    geometry_block(s, f, jw);

    const PrinterLines p = printer_lines(s);
    if (p.any) f.line(p.before);
    // OUTPUT does not receive jw as an argument, so the waterbody is put into the run state before
    // the call.
    s.run.IWATERBODY = jw;
    OUTPUT(s, f, s.run.JDAY, s.out.SNAPSHOT_FIRST_LIST_INDEX(jw), s.out.SNAPSHOT_SEGMENT_COUNT(jw),
           s.out.SNAPSHOT_DEEPEST_LAYER(jw), s.out.SNAPSHOT_SKIPPED_COUNT(jw));
    if (p.any) f.line(p.after);
}

}  // namespace hs

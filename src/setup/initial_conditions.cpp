/*
 * Sets the starting state of the run. For each waterbody, uniform values or profile files fill
 * temperature, constituents, epiphyton and sediment, and these then feed the starting totals of
 * heat and mass. A restart skips that filling and renews only the longitudinal dispersion, though
 * its profile files are still opened. Densities come from a second pass over the same cells, which
 * needs temperature and solids in place, and a last pass copies current fields into their
 * previous-step arrays. The loops count in the shared run state, so the current waterbody, branch,
 * segment and surface layer are visible through it.
 */
#include "setup/initial_conditions.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "core/errors.hpp"
#include "core/input_bounds.hpp"
#include "core/records.hpp"
#include "setup/setup_common.hpp"

namespace hs {

namespace {

using std::to_string;

// One open initial-profile file, read block by block.
class ProfileFile {
public:
    // Opens the file and consumes its title line, so the first read_block starts at its own two
    // header lines. The control-file lines and the waterbody number serve only the error messages.
    ProfileFile(const std::filesystem::path& case_dir, const Text<72>& name, const char* kind,
                const InputLines& lines, Integer jw)
        : file_(open(case_dir, name, kind, lines, jw)) {
        file_->set_card("title");
        file_->next();
    }

    // One block of n values: two skipped lines, then the value lines; value
    // v (0-based) goes to store(v, value).
    template <class Store>
    void read_block(Integer n, const std::string& what, Store store) {
        // The block name has two uses: it labels errors, and its beginning selects the limits
        // below. A temperature block must therefore have a name that starts with "temperature".
        file_->set_card(what);
        file_->skip(2);
        for (Integer v = 0; v < n; ++v) {
            // Nine values stand on a line, so a new line is fetched at v = 0, 9, 18 and so on.
            // With n = 20 the last value, v = 19, is field 2 of the third line. With n of zero or
            // less only the two header lines are consumed.
            if (v % 9 == 0) file_->next();
            const std::string field = "value " + to_string(v + 1);
            const Real x = file_->real(v % 9 + 1, field);
            // No water is as hot or as laden as a value beyond these.
            const bool temperature = what.rfind("temperature", 0) == 0;
            // Concentrations may be negative down to the same magnitude as their upper limit; they
            // are not clipped here.
            const Real lo = temperature ? bounds::TEMPERATURE_MIN : -bounds::CONCENTRATION_MAX;
            const Real hi = temperature ? bounds::TEMPERATURE_MAX : bounds::CONCENTRATION_MAX;
            if (!bounds::within(x, lo, hi))
                file_->fail(field, "the initial " + what + " value " + number_text(x) + " lies outside " +
                                       number_text(lo) + " to " + number_text(hi));
            // A value is handed on only after the range check, so one outside the limits never
            // reaches the model arrays.
            store(v, x);
        }
    }

private:
    // Tests for an empty name and an unreadable file before the record reader is built, so that
    // both errors point to the control-file line that names the file. The stream used for the test
    // is a temporary and closes at once.
    static std::unique_ptr<RecordFile> open(const std::filesystem::path& case_dir, const Text<72>& name,
                                            const char* kind, const InputLines& lines, Integer jw) {
        const std::string n = name.trimmed();
        const int line = lines.line(kind, jw);
        if (n.empty())
            throw InputError(lines.control_file, line, "FILE NAMES", kind,
                             "waterbody " + to_string(jw) + ": an initial profile is needed, but no file is named");
        if (!std::ifstream(case_dir / n, std::ios::binary))
            throw InputError(lines.control_file, line, "FILE NAMES", kind,
                             "cannot open the initial-profile file \"" + setup::case_display_name(case_dir, n) +
                                 "\" (it is missing or unreadable)");
        return std::make_unique<RecordFile>(setup::case_display_name(case_dir, n), (case_dir / n).string());
    }
    std::unique_ptr<RecordFile> file_;
};

constexpr Real INITIAL_EDDY_VISCOSITY = 1.4e-6;  // m^2/s

}  // namespace

// Needs the grid geometry first: surface and bottom layers, widths, areas and segment lengths are
// read here, not computed. The heat and mass totals are added to what the branch arrays already
// hold, so a second call on the same state would count them twice.
void INITIAL_CONDITIONS(ModelState& s, const std::filesystem::path& case_dir) {
    auto& r = s.run;
    auto& c = s.cell;
    auto& q = s.conc;
    auto& w = s.wb;
    const auto& ws = s.wbset;
    auto& b = s.branch;
    auto& sg = s.seg;
    const auto& d = s.dims;
    const bool fresh = !r.RESTART_INPUT_ON;
    const bool cc = r.CONSTITUENT_COMPUTATION_ON;
    const auto& KB = sg.BOTTOM_LAYER;
    const auto& B = c.CELL_WIDTH;
    const auto& BH = c.CELL_AREA;
    // The surface cell has its own thickness and area, because the water surface need not coincide
    // with the top of a layer. Below, these two replace H and BH wherever layer kt is meant.
    const auto& HKT1 = sg.SURFACE_LAYER_THICKNESS_OLD;
    const auto& BHKT1 = sg.SURFACE_CELL_AREA_OLD;
    const auto& DLX = sg.SEGMENT_LENGTH;
    const auto& active = s.param.ACTIVE_CONSTITUENT_LIST;
    const Integer nactive = s.param.NACTIVE_CONSTITUENTS;

    // The counter is a field of the run state, so no nested loop may reuse it; after the loop it
    // stands one past the last waterbody.
    for (r.IWATERBODY = 1; r.IWATERBODY <= d.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        const Integer bs = ws.WATERBODY_FIRST_BRANCH(jw), be = ws.WATERBODY_LAST_BRANCH(jw);
        r.KT = w.KTWB(jw);
        const Integer kt = r.KT;
        const auto H = [&](Integer k) { return w.LAYER_THICKNESS(k, jw); };
        const auto US = [&](Integer jb) { return b.BRANCH_UPSTREAM_SEGMENT(jb); };
        const auto DS = [&](Integer jb) { return b.BRANCH_DOWNSTREAM_SEGMENT(jb); };

        // 2. The vertical profile file is read whole, also on a restart (its
        // values are then not used).
        if (w.VERTICAL_PROFILE_NEEDED(jw)) {
            ProfileFile vpr(case_dir, s.files.VERTICAL_PROFILE_FILE(jw), "VERTICAL_PROFILE_FILE", s.input_lines, jw);
            // One value per layer from the surface layer to the deepest one, the first going to
            // layer kt. With kt = 4 and deepest layer 20, n is 17 and each block fills two lines.
            const Integer n = w.WATERBODY_DEEPEST_LAYER(jw) - kt + 1;
            if (w.TEMPERATURE_INITIAL_VERTICAL_PROFILE(jw))
                vpr.read_block(n, "temperature", [&](Integer v, Real x) { w.VERTICAL_PROFILE_TEMPERATURE(kt + v, jw) = x; });
            // The file is read strictly forward, so the order of these reads is the order of its
            // blocks: temperature, constituents, epiphyton groups, sediment. With constituents
            // off, everything after the temperature block stays unread.
            if (cc) {
                // Runs over all slots, not just the active ones: a flagged slot has its block in
                // the file, and passing over it would shift every later block.
                for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc)
                    if (w.CONSTITUENT_INITIAL_VERTICAL_PROFILE(jc, jw))
                        vpr.read_block(n, "constituent " + to_string(jc),
                                       [&](Integer v, Real x) { w.VERTICAL_PROFILE_CONCENTRATION(kt + v, jc, jw) = x; });
                for (Integer je = 1; je <= d.NEPIPHYTON; ++je)
                    if (w.EPIPHYTON_INITIAL_VERTICAL_PROFILE(jw, je))
                        vpr.read_block(n, "epiphyton group " + to_string(je),
                                       [&](Integer v, Real x) { w.VERTICAL_PROFILE_EPIPHYTON(kt + v, jw, je) = x; });
                if (w.SEDIMENT_INITIAL_VERTICAL_PROFILE(jw))
                    vpr.read_block(n, "sediment", [&](Integer v, Real x) { w.VERTICAL_PROFILE_SEDIMENT(kt + v, jw) = x; });
            }
        }

        // 3. The longitudinal profile file is read segment by segment below.
        std::unique_ptr<ProfileFile> lpr;
        // On a restart the file must still exist and hold a title line, but no block of it is
        // read.
        if (w.LONGITUDINAL_PROFILE_NEEDED(jw))
            lpr = std::make_unique<ProfileFile>(case_dir, s.files.LONGITUDINAL_PROFILE_FILE(jw),
                                                "LONGITUDINAL_PROFILE_FILE", s.input_lines, jw);
        // Reads one segment's block, as long as that segment is deep: kt = 3 and bottom layer 12
        // give 10 values, the last for layer 12. It dereferences lpr, so the waterbody's needed
        // flag must be set whenever a longitudinal flag is. The segment number is appended to the
        // name, which keeps "temperature" in front for the limits.
        const auto segment_block = [&](Integer i, const std::string& what, auto store) {
            lpr->read_block(KB(i) - kt + 1, what + ", segment " + to_string(i),
                            [&](Integer v, Real x) { store(kt + v, x); });
        };

        if (fresh) {
            // 4. Temperature.
            for (r.IBRANCH = bs; r.IBRANCH <= be; ++r.IBRANCH)
                for (r.ISEGMENT = b.CUS(r.IBRANCH); r.ISEGMENT <= DS(r.IBRANCH); ++r.ISEGMENT) {
                    const Integer i = r.ISEGMENT;
                    // Takes the next block of the file, so the loop order fixes the file layout:
                    // all temperature blocks first, by branch and segment from CUS to the
                    // downstream end.
                    if (w.TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE(jw))
                        segment_block(i, "temperature", [&](Integer k, Real x) { c.T2(k, i) = x; });
                    for (Integer k = kt; k <= KB(i); ++k) {
                        // Later assignments win: a vertical profile replaces a uniform value, and
                        // either replaces what the longitudinal block has stored.
                        if (w.TEMPERATURE_INITIAL_UNIFORM(jw)) c.T2(k, i) = ws.TEMPERATURE_INITIAL_VALUE(jw);
                        if (w.TEMPERATURE_INITIAL_VERTICAL_PROFILE(jw)) c.T2(k, i) = w.VERTICAL_PROFILE_TEMPERATURE(k, jw);
                        c.TEMPERATURE(k, i) = c.T2(k, i);
                    }
                }

            // 5. Active constituents.
            for (Integer n = 1; n <= nactive; ++n) {
                // The constituent loop is outermost, so longitudinal blocks are grouped by
                // constituent in the order of the active list, and then by segment. Inactive
                // constituents take no block from this file.
                r.ICONSTITUENT = active(n);
                const Integer jc = r.ICONSTITUENT;
                for (r.IBRANCH = bs; r.IBRANCH <= be; ++r.IBRANCH)
                    for (r.ISEGMENT = b.CUS(r.IBRANCH); r.ISEGMENT <= DS(r.IBRANCH); ++r.ISEGMENT) {
                        const Integer i = r.ISEGMENT;
                        if (w.CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE(jc, jw))
                            segment_block(i, "constituent " + to_string(jc),
                                          [&](Integer k, Real x) { q.CONCENTRATION(k, i, jc) = x; });
                        for (Integer k = kt; k <= KB(i); ++k) {
                            if (w.CONSTITUENT_INITIAL_UNIFORM(jc, jw))
                                q.CONCENTRATION(k, i, jc) = ws.CONSTITUENT_INITIAL_VALUE(jc, jw);
                            if (w.CONSTITUENT_INITIAL_VERTICAL_PROFILE(jc, jw))
                                q.CONCENTRATION(k, i, jc) = w.VERTICAL_PROFILE_CONCENTRATION(k, jc, jw);
                            // All three concentration arrays start equal, whichever source filled
                            // the first.
                            q.CONCENTRATION_NEW(k, i, jc) = q.CONCENTRATION(k, i, jc);
                            q.CONCENTRATION_OLD(k, i, jc) = q.CONCENTRATION(k, i, jc);
                        }
                    }
            }

            // 6. Epiphyton: areal density (g/m^2) times the wetted perimeter of
            // the cell (both walls and the exposed bottom) over its area.
            for (r.IBRANCH = bs; r.IBRANCH <= be; ++r.IBRANCH)
                for (Integer je = 1; je <= d.NEPIPHYTON; ++je) {
                    // A group that is switched off takes no longitudinal block. Here the branch
                    // loop is outside the group loop, so the blocks run by branch, then group,
                    // then segment, unlike those of the constituents.
                    if (!w.EPIPHYTON_ON(jw, je)) continue;
                    for (r.ISEGMENT = b.CUS(r.IBRANCH); r.ISEGMENT <= DS(r.IBRANCH); ++r.ISEGMENT) {
                        const Integer i = r.ISEGMENT;
                        auto& EPD = q.EPIPHYTON_AREAL_DENSITY;
                        auto& EPC = q.EPIPHYTON_CONCENTRATION;
                        const Integer kb = KB(i);
                        // The exposed bottom is the amount by which the cell is wider than the
                        // layer below. The top width comes from the segment's own surface layer,
                        // which can differ from kt. Density 5, thickness 2, widths 100 and 90 and
                        // area 200 give 5 * (4 + 10) / 200 = 0.35.
                        const auto surface = [&] {
                            EPC(kt, i, je) = EPD(kt, i, je) *
                                             (2.0 * HKT1(i) + B(sg.SURFACE_LAYER_OF_SEGMENT(i), i) - B(kt + 1, i)) /
                                             BHKT1(i);
                        };
                        const auto middle = [&](Integer k) {
                            EPC(k, i, je) = EPD(k, i, je) * (2.0 * H(k) + B(k, i) - B(k + 1, i)) / BH(k, i);
                        };
                        // Nothing lies below the lowest cell, so its whole width counts as bottom.
                        // Density 5, thickness 2, width 50 and area 100 give 5 * 54 / 100 = 2.7.
                        const auto bottom = [&] {
                            EPC(kb, i, je) = EPD(kb, i, je) * (2.0 * H(kb) + B(kb, i)) / BH(kb, i);
                        };
                        if (w.EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE(jw, je)) {
                            segment_block(i, "epiphyton group " + to_string(je),
                                          [&](Integer k, Real x) { EPD(k, i, je) = x; });
                            surface();
                            for (Integer k = kt + 1; k <= kb - 1; ++k) middle(k);
                            bottom();
                        }
                        const bool uniform = w.EPIPHYTON_INITIAL_UNIFORM(jw, je);
                        const bool vertical = w.EPIPHYTON_INITIAL_VERTICAL_PROFILE(jw, je);
                        for (Integer k = kt; k <= kb; ++k) {
                            if (uniform) EPD(k, i, je) = ws.EPIPHYTON_INITIAL_VALUE(jw, je);
                            if (vertical) EPD(k, i, je) = w.VERTICAL_PROFILE_EPIPHYTON(k, jw, je);
                            // The conversion reads the density of layer k, so it must follow the
                            // assignments above. When neither flag is set, the result of the
                            // longitudinal profile stands.
                            if (uniform || vertical) {
                                if (k == kt)
                                    surface();
                                else if (k == kb)
                                    bottom();
                                else
                                    middle(k);
                            }
                        }
                    }
                }

            // 7. Sediment, per unit cell thickness.
            for (r.IBRANCH = bs; r.IBRANCH <= be; ++r.IBRANCH) {
                if (!w.SEDIMENT_ON(jw)) continue;
                for (r.ISEGMENT = b.CUS(r.IBRANCH); r.ISEGMENT <= DS(r.IBRANCH); ++r.ISEGMENT) {
                    const Integer i = r.ISEGMENT;
                    if (w.SEDIMENT_INITIAL_LONGITUDINAL_PROFILE(jw))
                        segment_block(i, "sediment", [&](Integer k, Real x) { c.SEDIMENT(k, i) = x; });
                    for (Integer k = kt; k <= KB(i); ++k) {
                        if (w.SEDIMENT_INITIAL_UNIFORM(jw)) c.SEDIMENT(k, i) = ws.SEDIMENT_INITIAL_VALUE(jw);
                        if (w.SEDIMENT_INITIAL_VERTICAL_PROFILE(jw)) c.SEDIMENT(k, i) = w.VERTICAL_PROFILE_SEDIMENT(k, jw);
                    }
                    // Divides once, after all layers are filled, whatever their source. The
                    // surface cell uses its actual thickness: an input of 12 becomes 8 in a
                    // surface cell 1.5 thick, but 6 in a full layer 2 thick.
                    c.SEDIMENT(kt, i) /= HKT1(i);
                    for (Integer k = kt + 1; k <= KB(i); ++k) c.SEDIMENT(k, i) /= H(k);
                }
            }

            // 8. The waterbody's sediment factor, on every layer of its segments.
            for (Integer i = US(bs); i <= DS(be); ++i)
                for (Integer k = 1; k <= d.NLAYERS; ++k) c.SEDIMENT(k, i) *= ws.SEDIMENT_FACTOR(jw);

            // 9. Heat and mass at start, ice, vertical eddy viscosity.
            for (r.IBRANCH = bs; r.IBRANCH <= be; ++r.IBRANCH) {
                const Integer jb = r.IBRANCH;
                for (Integer i = b.CUS(jb); i <= DS(jb); ++i) {
                    // The content of the column of segment I: value x volume
                    // over the surface cell and the cells below it.
                    const auto content = [&](auto value) {
                        // For example, value 10 in a surface cell of length 1000 and area 200,
                        // above one cell of value 8 and area 150, gives 2000000 + 1200000 =
                        // 3200000.
                        Real sum = value(kt) * DLX(i) * BHKT1(i);
                        for (Integer k = kt + 1; k <= KB(i); ++k) sum += value(k) * DLX(i) * BH(k, i);
                        return sum;
                    };
                    // The heat total is temperature times volume; neither density nor heat
                    // capacity enters it.
                    if (w.ENERGY_BALANCE_ON(jw))
                        b.ENERGY_INITIAL(jb) += content([&](Integer k) { return c.TEMPERATURE(k, i); });
                    for (Integer n = 1; n <= nactive; ++n) {
                        const Integer jc = active(n);
                        b.CMBRT(jc, jb) += content([&](Integer k) { return q.CONCENTRATION(k, i, jc); });
                    }
                }
                if (w.ICE_COVER_ON(jw))
                    for (Integer i = US(jb); i <= DS(jb); ++i) {
                        // Ice is set from the branch's upstream segment, not from CUS, so segments
                        // above the first active one receive it too.
                        sg.ICETH(i) = ws.ICE_INITIAL_THICKNESS(jw);
                        sg.ICE_COVERED(i) = sg.ICETH(i) > 0.0;
                    }
                // A head boundary extends the range to the face it shares with the neighbouring
                // water. With CUS = 2 and DS = 10, a branch without heads covers segments 2 to 9,
                // and one with heads at both ends covers 1 to 10.
                const Integer iu = b.UPSTREAM_HEAD_BOUNDARY(jb) ? b.CUS(jb) - 1 : b.CUS(jb);
                const Integer id = b.DOWNSTREAM_HEAD_BOUNDARY(jb) ? DS(jb) : DS(jb) - 1;
                for (Integer i = iu; i <= id; ++i)
                    for (Integer k = kt; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i) - 1; ++k)
                        c.VERTICAL_EDDY_VISCOSITY(k, i) = c.INTERNAL_WEIR_CELL(k, i) ? 0.0 : INITIAL_EDDY_VISCOSITY;
            }
        }

        // 10. Longitudinal dispersion, on every start (the densities follow
        // in INITIAL_DENSITIES).
        for (r.IBRANCH = bs; r.IBRANCH <= be; ++r.IBRANCH)
            for (r.ISEGMENT = b.CUS(r.IBRANCH); r.ISEGMENT <= DS(r.IBRANCH) - 1; ++r.ISEGMENT) {
                const Integer i = r.ISEGMENT;
                // Here the bottom layer of the right face is included, whereas the viscosity loop
                // stops one layer above it. Internal weir cells get zero, so no dispersion acts
                // through them.
                for (Integer k = kt; k <= sg.BOTTOM_LAYER_RIGHT_FACE(i); ++k)
                    c.LONGITUDINAL_DISPERSION(k, i) = c.INTERNAL_WEIR_CELL(k, i) ? 0.0 : ws.HORIZONTAL_DIFFUSIVITY(jw);
            }
        // 11. The profile files close as they go out of scope.
    }
}

// Call it once temperature, dissolved solids and suspended solids are final. It covers the active
// segments from the surface layer to the bottom, on fresh starts and restarts alike, with the
// density formula supplied by the caller.
void INITIAL_DENSITIES(ModelState& s, const DensityFunction& density) {
    auto& r = s.run;
    auto& c = s.cell;
    auto& q = s.conc;
    const auto& b = s.branch;
    const auto& KB = s.seg.BOTTOM_LAYER;
    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        r.KT = s.wb.KTWB(jw);
        for (r.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(jw); r.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++r.IBRANCH)
            for (r.ISEGMENT = b.CUS(r.IBRANCH); r.ISEGMENT <= b.BRANCH_DOWNSTREAM_SEGMENT(r.IBRANCH); ++r.ISEGMENT) {
                const Integer i = r.ISEGMENT;
                for (Integer k = r.KT; k <= KB(i); ++k) {
                    // Adds the groups to the present content of the cell, so the result is their
                    // plain sum only where the array held zero before.
                    for (Integer js = 1; js <= s.dims.NSUSPENDED_SOLIDS; ++js)
                        q.DERIVED_INORGANIC_SUSPENDED_SOLIDS(k, i) += q.SUSPENDED_SOLIDS(k, i, js);
                    // Negative concentrations can come from the initial profiles, so both solids
                    // terms are floored at zero for the density alone: -3 enters as 0, while the
                    // stored value stays -3.
                    c.WATER_DENSITY(k, i) = density(c.TEMPERATURE(k, i), std::max(q.TOTAL_DISSOLVED_SOLIDS(k, i), 0.0),
                                                    std::max(q.DERIVED_INORGANIC_SUSPENDED_SOLIDS(k, i), 0.0));
                }
            }
    }
}

// Gives the first step a previous state equal to the current one. Any change made to the current
// arrays after this call is missing from the copies.
void PREVIOUS_STEP_COPIES(ModelState& s) {
    auto& c = s.cell;
    auto& g = s.seg;
    // Copies whole arrays, boundary cells included, in storage order. Source and target must have
    // the same shape, since only the target's size is consulted. The element type is left open so
    // that layer numbers and real values share the one routine.
    const auto copy = [](auto& to, const auto& from) {
        auto* t = to.data();
        const auto* f = from.data();
        for (std::size_t n = 0; n < to.size(); ++n) t[n] = f[n];
    };
    copy(g.Z_OLD, g.Z);
    copy(c.U_OLD, c.U);
    copy(c.VERTICAL_VELOCITY_OLD, c.VERTICAL_VELOCITY);
    copy(c.VERTICAL_EDDY_VISCOSITY_OLD, c.VERTICAL_EDDY_VISCOSITY);
    copy(g.SURFACE_LAYER_OF_SEGMENT_OLD, g.SURFACE_LAYER_OF_SEGMENT);
    copy(g.SURFACE_LAYER_WIDTH_OLD, g.SURFACE_LAYER_WIDTH);
    copy(g.SURFACE_LAYER_CENTRE_DISTANCE_OLD, g.SURFACE_LAYER_CENTRE_DISTANCE);
    copy(g.SURFACE_LAYER_THICKNESS_RIGHT_FACE_OLD, g.SURFACE_LAYER_THICKNESS_RIGHT_FACE);
}

}  // namespace hs

// The restart file: the running state of the model as free-format text, from
// which a later run continues as if it had never stopped.
//
// Records 1 to 11 hold the clock, the schedules, the balance sums, the water
// surface, ice, velocities, temperatures, concentrations and flux sums.
// Five records follow them:
//   12  SEDIMENT, EPIPHYTON_CONCENTRATION, EPIPHYTON_AREAL_DENSITY (cells);
//   13  DLT_LAST_UNCUT, the withdrawal-output schedule (index, next day), the
//       profile record counts and the starts of the kinetic-flux intervals
//       (per waterbody);
//   14  the work arrays the step carries into the next step (for_each_carried),
//       which set-up would otherwise derive anew from the water surface;
//   15  whether the coming step is a kinetics step, the surface pressure
//       ratio and the kinetic rate state of the last kinetics step
//       (for_each_kinetic_rate): the sources, flux planes, process and algal
//       rates and temperature multipliers that the steps between kinetics
//       steps reuse, and the derived constituents (the pH search of the
//       next step starts from the last pH);
//   16  the unsteady solution inside every pipe (for_each_pipe_value): its
//       depths and velocities at the last two sub-steps, the last flow and
//       sub-step, and whether the solution has started or starts afresh
//       (an empty line in a case without pipes);
//   17  the ice-season flag, which the step carries from day to day, and
//       what the surface heat budget leaves for the next step's hydrodynamics
//       (for_each_surface_value): the wind-stress factor of the ice cover;
//   18  the epiphyton rates and limiting factors of the last step
//       (for_each_epiphyton_rate), which the constituent and sediment
//       kinetics of the next step read before the epiphyton are stepped.
// A file that ends after record 11 (written by an earlier version) is read
// with a warning: the sediment and epiphyton then start from zero, and the
// run continues from the geometry that set-up derives.  A file that ends
// after record 13 or 14 makes the first step a kinetics step, which computes
// the rates anew; one that ends before record 16 starts every pipe afresh;
// one that ends before record 17 takes the wind-stress factor of open water
// and judges the ice season from the day.  A file that ends after record 17
// is refused in a case that computes epiphyton: its continuation would start
// the epiphyton's uptake and release from nothing.

#include <filesystem>
#include <limits>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>

#include "core/case_files.hpp"
#include "core/errors.hpp"
#include "core/finite.hpp"
#include "core/free_format.hpp"
#include "core/keywords.hpp"
#include "output/output.hpp"
#include "output/output_text.hpp"

namespace hs {

namespace {

// The work arrays the step carries from one step into the next beyond the
// eleven records, in the order of record 14.
template <class F>
void for_each_carried(ModelState& s, F&& f) {
    auto& c = s.cell;
    auto& g = s.seg;
    f(c.HYDRODYNAMIC_FIELDS);
    f(c.VERTICAL_DIFFUSIVITY);
    f(c.VERTICAL_DIFFUSIVITY_LIMITED);
    f(c.WIND_SHEAR_DECAY);
    f(c.HYDROSTATIC_PRESSURE);
    f(c.LONGITUDINAL_DISPERSION);
    f(c.VERTICAL_EDDY_VISCOSITY_OLD);
    f(g.Q);
    f(g.MOMENTUM_FLOW);
    f(g.SURFACE_CELL_AREA);
    f(g.SURFACE_CELL_AREA_OLD);
    f(g.BHRKT1);
    f(g.BHRKT1_OLD);
    f(g.SURFACE_LAYER_WIDTH);
    f(g.SURFACE_LAYER_WIDTH_OLD);
    f(g.SURFACE_CELL_VOLUME);
    f(g.SURFACE_LAYER_THICKNESS);
    f(g.SURFACE_LAYER_THICKNESS_OLD);
    f(g.SURFACE_LAYER_CENTRE_DISTANCE);
    f(g.SURFACE_LAYER_CENTRE_DISTANCE_OLD);
    f(g.SURFACE_LAYER_THICKNESS_RIGHT_FACE);
    f(g.SURFACE_LAYER_THICKNESS_RIGHT_FACE_OLD);
}

// The kinetic rate state that the steps up to the next kinetics step reuse,
// in the order of record 15.
template <class F>
void for_each_kinetic_rate(Model& model, F&& f) {
    auto& c = model.state.cell;
    auto& q = model.state.conc;
    auto& k = model.kinetics;
    f(q.CONSTITUENT_KINETIC_SOURCE_SINK);
    f(q.KINETIC_FLUX_RATE);
    f(q.DERIVED_CONCENTRATION);
    f(q.ALGAL_LIGHT_LIMIT);
    f(q.ALGAL_PHOSPHORUS_LIMIT);
    f(q.ALGAL_NITROGEN_LIMIT);
    f(q.ALGAL_SILICA_LIMIT);
    f(q.ALGAL_RATES);
    f(q.CBOD_DECAY_RATE);
    f(c.AEROBIC_FACTOR);
    f(c.ANOXIC_FACTOR);
    f(c.OXYGEN_PRESENT_FACTOR);
    f(c.PO4_SOLIDS_SORBED_FRACTION);
    f(c.PO4_IRON_SORBED_FRACTION);
    f(model.state.seg.REAERATION_RATE);
    f(k.ORGANIC_MATTER_TEMPERATURE_MULTIPLIER);
    f(k.SEDIMENT_TEMPERATURE_MULTIPLIER);
    f(k.NITRIFICATION_TEMPERATURE_MULTIPLIER);
    f(k.DENITRIFICATION_TEMPERATURE_MULTIPLIER);
    f(k.ALGAE_TEMPERATURE_MULTIPLIER);
    f(k.ALGAE_RISING_LIMB);
    f(k.ALGAE_FALLING_LIMB);
    f(k.EPIPHYTON_TEMPERATURE_MULTIPLIER);
    f(k.EPIPHYTON_RISING_LIMB);
    f(k.EPIPHYTON_FALLING_LIMB);
}

// The state of the pipes that their next solution starts from, in the order
// of record 16.
template <class F>
void for_each_pipe_value(Model& model, F&& f) {
    auto& p = model.pipes.flags;
    auto& st = model.state.struc;
    f(p.PIPE_FIRST_CALL);
    f(p.PIPE_RESTART);
    f(p.PIPE_MAX_VELOCITY);
    f(st.PIPE_SOLUTION);
    f(st.PIPE_NODE_VELOCITY);
    f(st.PIPE_SOLUTION_PREVIOUS);
    f(st.PIPE_NODE_VELOCITY_PREVIOUS);
    f(st.PIPE_DISCHARGE_PREVIOUS);
    f(st.PIPE_SUBSTEP_PREVIOUS);
    f(st.PIPE_DISCHARGE);
}

// What the surface heat budget of the last step left for the hydrodynamics
// of the next one, in the order of record 17 (after the ice-season flag): the
// wind-stress factor that the ice cover sets (the wind stress of a step is
// computed before its ice).
template <class F>
void for_each_surface_value(Model& model, F&& f) {
    f(model.state.seg.WIND_STRESS_FACTOR);
}

// The epiphyton rate state of the last step, in the order of record 18.
template <class F>
void for_each_epiphyton_rate(Model& model, F&& f) {
    auto& q = model.state.conc;
    f(q.EPIPHYTON_RATES);
    f(q.EPIPHYTON_LIGHT_LIMIT);
    f(q.EPIPHYTON_PHOSPHORUS_LIMIT);
    f(q.EPIPHYTON_NITROGEN_LIMIT);
    f(q.EPIPHYTON_SILICA_LIMIT);
}

template <class A>
void put_back(A& a, const std::vector<Real>& v) {
    using T = std::decay_t<decltype(*a.data())>;
    for (std::size_t m = 0; m < a.size() && m < v.size(); ++m) {
        if constexpr (std::is_same_v<T, Logical>)
            a.data()[m] = Logical(v[m] != 0.0);
        else
            a.data()[m] = static_cast<T>(v[m]);
    }
}

// Reads the values of array `a` as the file holds them into `held`, without
// touching `a` (set-up zeroes and derives some of them after the read).
template <class A>
void read_held(FreeFormatReader& rd, A& a, std::vector<std::vector<Real>>& held) {
    using T = std::decay_t<decltype(*a.data())>;
    held.emplace_back(a.size());
    for (std::size_t m = 0; m < a.size(); ++m) {
        if constexpr (std::is_same_v<T, Logical>) {
            Logical v;
            rd.read(a.name(), v);
            held.back()[m] = v ? 1.0 : 0.0;
        } else {
            rd.read(a.name(), held.back()[m]);
        }
    }
}

}  // namespace

void RESTORE_CARRIED_STATE(Model& model) {
    if (!model.state.run.RESTART_INPUT_ON) return;
    auto& held = model.outputs.restart_carried;
    if (!held.empty()) {
        std::size_t n = 0;
        for_each_carried(model.state, [&](auto& a) { put_back(a, held[n++]); });
        held.clear();
    }
    auto& rates = model.outputs.restart_kinetics;
    if (!rates.empty()) {
        std::size_t n = 0;
        for_each_kinetic_rate(model, [&](auto& a) { put_back(a, rates[n++]); });
        rates.clear();
        auto& r = model.state.run;
        // Only a run that computes constituents has kinetics steps.
        if (r.CONSTITUENT_COMPUTATION_ON) r.KINETICS_THIS_STEP = model.outputs.restart_kinetics_this_step;
        r.BAROMETRIC_PRESSURE_RATIO = model.outputs.restart_pressure_ratio;
    }
    auto& pipes = model.outputs.restart_pipes;
    if (!pipes.empty()) {
        std::size_t n = 0;
        for_each_pipe_value(model, [&](auto& a) { put_back(a, pipes[n++]); });
        pipes.clear();
    }
    auto& surface = model.outputs.restart_surface;
    if (!surface.empty()) {
        std::size_t n = 0;
        for_each_surface_value(model, [&](auto& a) { put_back(a, surface[n++]); });
        surface.clear();
        // The step keeps the season from day to day; set-up's judgement from
        // the day alone may differ from it.
        model.state.run.ICE_SEASON = model.outputs.restart_ice_season;
    }
    auto& epiphyton = model.outputs.restart_epiphyton;
    if (!epiphyton.empty()) {
        std::size_t n = 0;
        for_each_epiphyton_rate(model, [&](auto& a) { put_back(a, epiphyton[n++]); });
        epiphyton.clear();
    }
}

namespace {

// A scalar item of a record with its name, for the finite-value check.
template <class T>
struct Named {
    const char* name;
    T& value;
};
template <class T>
Named<T> named(const char* name, T& value) {
    return {name, value};
}

template <class Sink, class... I>
void record(Sink& k, I&&... items) {
    k.begin();
    (k.item(items), ...);
    k.end();
}

// Every record of the file, item by item, in the order written: one list for
// the writer and for the check of its values.
template <class Sink>
void restart_records(Model& model, Sink& k) {
    ModelState& s = model.state;
    auto& r = s.run;
    auto& f = s.files;
    auto& b = s.branch;
    auto& c = s.cell;
    record(k, named("NIT", r.NIT), named("NV", r.NV), named("KMIN", r.KMIN), named("IMIN", r.IMIN));
    record(k, named("DLT_DATE_INDEX", r.DLT_DATE_INDEX), f.SNAPSHOT_DATE_INDEX,
           named("TIME_SERIES_DATE_INDEX", r.TIME_SERIES_DATE_INDEX), f.VECTOR_PLOT_DATE_INDEX, f.PROFILE_DATE_INDEX,
           f.CONTOUR_DATE_INDEX, f.TABLE_DATE_INDEX, named("RESTART_DATE_INDEX", r.RESTART_DATE_INDEX),
           f.SCREEN_DATE_INDEX, f.FLUX_DATE_INDEX);
    record(k, named("JDAY", r.JDAY), named("DAY_OF_YEAR", r.DAY_OF_YEAR), named("CALENDAR_YEAR", r.CALENDAR_YEAR),
           named("CLOCK_SECONDS", r.CLOCK_SECONDS), named("FLUX_INTERVAL_SECONDS", r.FLUX_INTERVAL_SECONDS),
           named("DLT", r.DLT), named("DLTAV", r.DLTAV), named("MINDLT", r.MINDLT), named("JDMIN", r.JDMIN),
           named("DLT_STABLE", r.DLT_STABLE));
    record(k, f.SNAPSHOT_NEXT_JDAY, named("TIME_SERIES_NEXT_JDAY", r.TIME_SERIES_NEXT_JDAY), f.PROFILE_NEXT_JDAY,
           f.CONTOUR_NEXT_JDAY, f.VECTOR_PLOT_NEXT_JDAY, named("RESTART_NEXT_JDAY", r.RESTART_NEXT_JDAY),
           f.SCREEN_NEXT_JDAY, f.TABLE_NEXT_JDAY, f.FLUX_NEXT_JDAY);
    record(k, b.VOLUME_INFLOW, b.VOLUME_OUTFLOW, b.VOLUME_UPSTREAM_HEAD, b.VOLUME_DOWNSTREAM_HEAD,
           b.VOLUME_PRECIPITATION, b.VOLUME_TRIBUTARY, b.VOLUME_DISTRIBUTED_TRIBUTARY, b.VOLUME_WITHDRAWAL, b.VOLEV,
           b.VOLSBR, b.CMBRT, s.wb.VOLTR, s.wb.VOLSR);
    record(k, b.ENERGY_EVAPORATION, b.ENERGY_PRECIPITATION, b.ENERGY_TRIBUTARY, b.ENERGY_DISTRIBUTED_TRIBUTARY,
           b.ENERGY_WITHDRAWAL, b.ENERGY_UPSTREAM_HEAD, b.ENERGY_DOWNSTREAM_HEAD, b.ENERGY_INFLOW, b.ENERGY_OUTFLOW,
           b.ENERGY_SURFACE, b.ENERGY_SEDIMENT, b.ENERGY_ICE, b.ESBR, b.ETBR, b.ENERGY_INITIAL);
    record(k, b.UPSTREAM_HEAD_TEMPERATURE_TRANSFER, b.DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER,
           b.UPSTREAM_HEAD_CONSTITUENT_TRANSFER, b.DOWNSTREAM_HEAD_CONSTITUENT_TRANSFER, b.UPSTREAM_HEAD_LAYER_VOLUME,
           b.DOWNSTREAM_HEAD_LAYER_VOLUME);
    record(k, s.seg.Z, s.seg.Z_OLD, s.seg.ELWS);
    record(k, s.wb.KTWB, s.seg.SURFACE_LAYER_OF_SEGMENT, s.seg.SURFACE_LAYER_OF_SEGMENT_OLD);
    record(k, s.seg.ICE_COVERED, s.seg.ICETH);
    record(k, c.U, c.VERTICAL_VELOCITY, c.U_OLD, c.VERTICAL_VELOCITY_OLD, c.VERTICAL_EDDY_VISCOSITY, c.T2,
           c.TEMPERATURE, s.conc.CONCENTRATION_NEW, s.conc.CONCENTRATION, s.conc.KINETIC_FLUX_SUM);
    record(k, c.SEDIMENT, s.conc.EPIPHYTON_CONCENTRATION, s.conc.EPIPHYTON_AREAL_DENSITY);
    record(k, named("DLT_LAST_UNCUT", r.DLT_LAST_UNCUT),
           named("WITHDRAWAL_OUTPUT_DATE_INDEX", r.WITHDRAWAL_OUTPUT_DATE_INDEX),
           named("WITHDRAWAL_OUTPUT_NEXT_JDAY", r.WITHDRAWAL_OUTPUT_NEXT_JDAY), s.out.PROFILE_RECORD_COUNT,
           s.out.FLUX_INTERVAL_START);
    k.begin();
    for_each_carried(s, [&](auto& a) { k.item(a); });
    k.end();
    k.begin();
    k.item(named("KINETICS_THIS_STEP", r.KINETICS_THIS_STEP));
    k.item(named("BAROMETRIC_PRESSURE_RATIO", r.BAROMETRIC_PRESSURE_RATIO));
    for_each_kinetic_rate(model, [&](auto& a) { k.item(a); });
    k.end();
    k.begin();
    for_each_pipe_value(model, [&](auto& a) { k.item(a); });
    k.end();
    k.begin();
    k.item(named("ICE_SEASON", r.ICE_SEASON));
    for_each_surface_value(model, [&](auto& a) { k.item(a); });
    k.end();
    k.begin();
    for_each_epiphyton_rate(model, [&](auto& a) { k.item(a); });
    k.end();
}

struct RecordWriter {
    FreeFormatWriter& w;
    void begin() { w.begin_record(); }
    void end() { w.end_record(); }
    template <class T>
    void item(const Named<T>& n) {
        w.put(n.value);
    }
    template <class A>
    void item(const A& a) {
        w.put(a);
    }
};

// A restart file must read back: a NaN or an infinity anywhere in what it
// would hold ends the run naming where it is, before the file is written.
struct FiniteCheck {
    const char* stage;
    void begin() {}
    void end() {}
    template <class T>
    void item(const Named<T>& n) {
        if constexpr (std::is_same_v<std::remove_const_t<T>, Real>) check_finite(n.value, n.name, stage);
    }
    template <class T, int R>
    void item(const ArrayBase<T, R>& a) {
        if constexpr (std::is_same_v<T, Real>) check_finite(a, stage);
    }
};

}  // namespace

void WRITE_RESTART_FILE(Model& model) { WRITE_RESTART_FILE(model, model.state.run.JDAY); }

void WRITE_RESTART_FILE(Model& model, Real scheduled_day) {
    auto& r = model.state.run;
    const std::string name = restart_file_name(scheduled_day);
    const std::string stage = "on Julian day " + format_fixed_min(r.JDAY, 3) + ", in the state that the restart file " +
                              model.display_name(name) + " would hold: the file is not written";
    FiniteCheck check{stage.c_str()};
    restart_records(model, check);

    r.RESTART_OUTPUT_FILE = Text<12>(name);
    OutputFile file;
    file.create(model.case_file(name), model.display_name(name));
    FreeFormatWriter w(file.stream());
    RecordWriter writer{w};
    restart_records(model, writer);
    file.close();
}

namespace {

// Whether the control file has some epiphyton group of some waterbody on
// in a run that computes constituents (read before set-up turns the
// switches into flags).
bool epiphyton_computed(const ModelState& s) {
    if (!is_on(s.run.CONSTITUENT_COMPUTATION_SWITCH)) return false;
    for (Integer w = 1; w <= s.dims.NWATERBODIES; ++w)
        for (Integer g = 1; g <= s.dims.NEPIPHYTON; ++g)
            if (is_on(s.wbset.EPIPHYTON_SWITCH(w, g))) return true;
    return false;
}

bool only_blanks_left(std::istream& in) {
    std::string line;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t\r,") != std::string::npos) return false;
    return true;
}

}  // namespace

void READ_RESTART_FILE(Model& model) {
    ModelState& s = model.state;
    auto& r = s.run;
    if (!r.RESTART_INPUT_ON) return;
    auto& f = s.files;
    auto& b = s.branch;
    auto& c = s.cell;

    const std::string name = r.RESTART_INPUT_FILE.trimmed();
    const std::string shown = model.display_name(name);
    // A restart file that is not there, or holds nothing, is refused at the
    // line of hs_con.npt that names it.
    const InputLines& lines = s.input_lines;
    auto refuse = [&](const std::string& why) {
        throw InputError(lines.control_file, lines.line("RESTART_INPUT_FILE"), "RESTART INPUT FILE",
                         "RESTART_INPUT_FILE", why);
    };
    if (name.empty()) refuse("restart input is on, but no restart file is named");
    std::ifstream in(model.case_file(name));
    if (!in) refuse("cannot open the restart file \"" + shown + "\" (it is missing or unreadable)");
    {
        std::ifstream probe(model.case_file(name));
        char first = 0;
        if (!(probe >> first)) refuse("the restart file \"" + shown + "\" is empty");
    }
    FreeFormatReader rd(in, shown);
    // Every record ends at a line end: a line repeated or lost is found at
    // the record where it happened, not read as shifted values.
    rd.whole_lines(true);

    // What no state of this case can hold.
    constexpr double huge = std::numeric_limits<double>::infinity();
    const double nl = s.dims.NLAYERS, ns = s.dims.NSEGMENTS, nmax = s.dims.NLIST_ENTRIES_MAX;
    const char* const other_dimensions = "the file was written by a run with other dimensions";
    const char* const a_count = "a count is never negative";
    const char* const a_date_index = "an index into the case's date lists";
    const auto date_index = [&](std::string_view n, auto& v) { return FreeItem(n, v).within(1, nmax, a_date_index); };
    const std::string run_days = "the restart day must lie within the run, from day " +
                                 format_fixed_min(r.START_JDAY, 3) + " to day " + format_fixed_min(r.END_JDAY, 3);
    const char* const not_negative = "it is never negative";
    const char* const positive = "a timestep is positive";

    rd.read_record("restart record 1", {FreeItem("NIT", r.NIT).within(0, huge, a_count),
                                        FreeItem("NV", r.NV).within(0, huge, a_count),
                                        FreeItem("KMIN", r.KMIN).within(0, nl, "a layer of the grid"),
                                        FreeItem("IMIN", r.IMIN).within(0, ns, "a segment of the grid")});
    rd.read_record("restart record 2", {date_index("DLT_DATE_INDEX", r.DLT_DATE_INDEX),
                                        date_index("SNAPSHOT_DATE_INDEX", f.SNAPSHOT_DATE_INDEX),
                                        date_index("TIME_SERIES_DATE_INDEX", r.TIME_SERIES_DATE_INDEX),
                                        date_index("VECTOR_PLOT_DATE_INDEX", f.VECTOR_PLOT_DATE_INDEX),
                                        date_index("PROFILE_DATE_INDEX", f.PROFILE_DATE_INDEX),
                                        date_index("CONTOUR_DATE_INDEX", f.CONTOUR_DATE_INDEX),
                                        date_index("TABLE_DATE_INDEX", f.TABLE_DATE_INDEX),
                                        date_index("RESTART_DATE_INDEX", r.RESTART_DATE_INDEX),
                                        date_index("SCREEN_DATE_INDEX", f.SCREEN_DATE_INDEX),
                                        date_index("FLUX_DATE_INDEX", f.FLUX_DATE_INDEX)});
    rd.read_record("restart record 3",
                   {FreeItem("JDAY", r.JDAY).within(r.START_JDAY, r.END_JDAY, run_days),
                    FreeItem("DAY_OF_YEAR", r.DAY_OF_YEAR).within(1, 366, "a day of the year"),
                    {"CALENDAR_YEAR", r.CALENDAR_YEAR},
                    FreeItem("CLOCK_SECONDS", r.CLOCK_SECONDS).within(0, huge, not_negative),
                    FreeItem("FLUX_INTERVAL_SECONDS", r.FLUX_INTERVAL_SECONDS).within(0, huge, not_negative),
                    FreeItem("DLT", r.DLT).within(std::numeric_limits<double>::min(), huge, positive),
                    FreeItem("DLTAV", r.DLTAV).within(0, huge, not_negative),
                    FreeItem("MINDLT", r.MINDLT).within(0, huge, not_negative),
                    {"JDMIN", r.JDMIN},
                    FreeItem("DLT_STABLE", r.DLT_STABLE).within(0, huge, not_negative)});
    rd.read_record("restart record 4", {{"SNAPSHOT_NEXT_JDAY", f.SNAPSHOT_NEXT_JDAY},
                         {"TIME_SERIES_NEXT_JDAY", r.TIME_SERIES_NEXT_JDAY},
                         {"PROFILE_NEXT_JDAY", f.PROFILE_NEXT_JDAY},
                         {"CONTOUR_NEXT_JDAY", f.CONTOUR_NEXT_JDAY},
                         {"VECTOR_PLOT_NEXT_JDAY", f.VECTOR_PLOT_NEXT_JDAY},
                         {"RESTART_NEXT_JDAY", r.RESTART_NEXT_JDAY},
                         {"SCREEN_NEXT_JDAY", f.SCREEN_NEXT_JDAY},
                         {"TABLE_NEXT_JDAY", f.TABLE_NEXT_JDAY},
                         {"FLUX_NEXT_JDAY", f.FLUX_NEXT_JDAY}});
    rd.read_record("restart record 5", {{"VOLUME_INFLOW", b.VOLUME_INFLOW},
                         {"VOLUME_OUTFLOW", b.VOLUME_OUTFLOW},
                         {"VOLUME_UPSTREAM_HEAD", b.VOLUME_UPSTREAM_HEAD},
                         {"VOLUME_DOWNSTREAM_HEAD", b.VOLUME_DOWNSTREAM_HEAD},
                         {"VOLUME_PRECIPITATION", b.VOLUME_PRECIPITATION},
                         {"VOLUME_TRIBUTARY", b.VOLUME_TRIBUTARY},
                         {"VOLUME_DISTRIBUTED_TRIBUTARY", b.VOLUME_DISTRIBUTED_TRIBUTARY},
                         {"VOLUME_WITHDRAWAL", b.VOLUME_WITHDRAWAL},
                         {"VOLEV", b.VOLEV},
                         {"VOLSBR", b.VOLSBR},
                         {"CMBRT", b.CMBRT},
                         {"VOLTR", s.wb.VOLTR},
                         {"VOLSR", s.wb.VOLSR}});
    rd.read_record("restart record 6", {{"ENERGY_EVAPORATION", b.ENERGY_EVAPORATION},
                         {"ENERGY_PRECIPITATION", b.ENERGY_PRECIPITATION},
                         {"ENERGY_TRIBUTARY", b.ENERGY_TRIBUTARY},
                         {"ENERGY_DISTRIBUTED_TRIBUTARY", b.ENERGY_DISTRIBUTED_TRIBUTARY},
                         {"ENERGY_WITHDRAWAL", b.ENERGY_WITHDRAWAL},
                         {"ENERGY_UPSTREAM_HEAD", b.ENERGY_UPSTREAM_HEAD},
                         {"ENERGY_DOWNSTREAM_HEAD", b.ENERGY_DOWNSTREAM_HEAD},
                         {"ENERGY_INFLOW", b.ENERGY_INFLOW},
                         {"ENERGY_OUTFLOW", b.ENERGY_OUTFLOW},
                         {"ENERGY_SURFACE", b.ENERGY_SURFACE},
                         {"ENERGY_SEDIMENT", b.ENERGY_SEDIMENT},
                         {"ENERGY_ICE", b.ENERGY_ICE},
                         {"ESBR", b.ESBR},
                         {"ETBR", b.ETBR},
                         {"ENERGY_INITIAL", b.ENERGY_INITIAL}});
    rd.read_record("restart record 7", {{"UPSTREAM_HEAD_TEMPERATURE_TRANSFER", b.UPSTREAM_HEAD_TEMPERATURE_TRANSFER},
                         {"DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER", b.DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER},
                         {"UPSTREAM_HEAD_CONSTITUENT_TRANSFER", b.UPSTREAM_HEAD_CONSTITUENT_TRANSFER},
                         {"DOWNSTREAM_HEAD_CONSTITUENT_TRANSFER", b.DOWNSTREAM_HEAD_CONSTITUENT_TRANSFER},
                         {"UPSTREAM_HEAD_LAYER_VOLUME", b.UPSTREAM_HEAD_LAYER_VOLUME},
                         {"DOWNSTREAM_HEAD_LAYER_VOLUME", b.DOWNSTREAM_HEAD_LAYER_VOLUME}});
    rd.read_record("restart record 8", {{"Z", s.seg.Z}, {"Z_OLD", s.seg.Z_OLD}, {"ELWS", s.seg.ELWS}});
    // The surface layer of a waterbody lies between layer 2 and the layer
    // above the grid's bottom boundary layer.
    rd.read_record("restart record 9",
                   {FreeItem("KTWB", s.wb.KTWB).within(2, nl - 1, other_dimensions),
                    FreeItem("SURFACE_LAYER_OF_SEGMENT", s.seg.SURFACE_LAYER_OF_SEGMENT).within(0, nl, other_dimensions),
                    FreeItem("SURFACE_LAYER_OF_SEGMENT_OLD", s.seg.SURFACE_LAYER_OF_SEGMENT_OLD)
                        .within(0, nl, other_dimensions)});
    rd.read_record("restart record 10", {{"ICE_COVERED", s.seg.ICE_COVERED},
                                         FreeItem("ICETH", s.seg.ICETH).within(0, huge, "an ice thickness")});
    rd.read_record("restart record 11", {{"U", c.U},
                          {"VERTICAL_VELOCITY", c.VERTICAL_VELOCITY},
                          {"U_OLD", c.U_OLD},
                          {"VERTICAL_VELOCITY_OLD", c.VERTICAL_VELOCITY_OLD},
                          {"VERTICAL_EDDY_VISCOSITY", c.VERTICAL_EDDY_VISCOSITY},
                          {"T2", c.T2},
                          {"TEMPERATURE", c.TEMPERATURE},
                          {"CONCENTRATION_NEW", s.conc.CONCENTRATION_NEW},
                          {"CONCENTRATION", s.conc.CONCENTRATION},
                          {"KINETIC_FLUX_SUM", s.conc.KINETIC_FLUX_SUM}});

    // The records that follow the eleven, or the end of an older file.
    const auto after_11 = in.tellg();
    if (only_blanks_left(in)) {
        r.RESTART_SHORT_LAYOUT = true;
        c.SEDIMENT.fill(0.0);
        s.conc.EPIPHYTON_CONCENTRATION.fill(0.0);
        s.conc.EPIPHYTON_AREAL_DENSITY.fill(0.0);
        r.DLT_LAST_UNCUT = r.DLT;
        r.WITHDRAWAL_OUTPUT_DATE_INDEX = 0;  // set-up starts the schedule afresh
        s.out.PROFILE_RECORD_COUNT.fill(0);
        s.out.FLUX_INTERVAL_START.fill(0.0);
    } else {
        in.clear();
        in.seekg(after_11);
        rd.read_record("restart record 12", {{"SEDIMENT", c.SEDIMENT},
                              {"EPIPHYTON_CONCENTRATION", s.conc.EPIPHYTON_CONCENTRATION},
                              {"EPIPHYTON_AREAL_DENSITY", s.conc.EPIPHYTON_AREAL_DENSITY}});
        rd.read_record("restart record 13",
                       {FreeItem("DLT_LAST_UNCUT", r.DLT_LAST_UNCUT).within(0, huge, not_negative),
                        FreeItem("WITHDRAWAL_OUTPUT_DATE_INDEX", r.WITHDRAWAL_OUTPUT_DATE_INDEX)
                            .within(0, nmax, "an index into the case's date lists, or 0"),
                        {"WITHDRAWAL_OUTPUT_NEXT_JDAY", r.WITHDRAWAL_OUTPUT_NEXT_JDAY},
                        FreeItem("PROFILE_RECORD_COUNT", s.out.PROFILE_RECORD_COUNT).within(0, huge, a_count),
                        {"FLUX_INTERVAL_START", s.out.FLUX_INTERVAL_START}});
        auto& held = model.outputs.restart_carried;
        held.clear();
        const auto after_13 = in.tellg();
        if (!only_blanks_left(in)) {
            in.clear();
            in.seekg(after_13);
            rd.begin_record("restart record 14");
            for_each_carried(s, [&](auto& a) {
                held.emplace_back(a.size());
                for (std::size_t m = 0; m < a.size(); ++m) rd.read(a.name(), held.back()[m]);
            });
            rd.end_record();
        }
        auto& rates = model.outputs.restart_kinetics;
        rates.clear();
        const auto after_14 = in.tellg();
        const char* last = "restart record 14";
        if (!held.empty() && !only_blanks_left(in)) {
            in.clear();
            in.seekg(after_14);
            last = "restart record 15";
            rd.begin_record(last);
            rd.read("KINETICS_THIS_STEP", model.outputs.restart_kinetics_this_step);
            rd.read("BAROMETRIC_PRESSURE_RATIO", model.outputs.restart_pressure_ratio);
            for_each_kinetic_rate(model, [&](auto& a) {
                rates.emplace_back(a.size());
                for (std::size_t m = 0; m < a.size(); ++m) rd.read(a.name(), rates.back()[m]);
            });
            rd.end_record();
        }
        // The pipes, held like the rest: the reset of every start zeroes
        // their solution arrays after this read.
        auto& pipes = model.outputs.restart_pipes;
        pipes.clear();
        const auto after_15 = in.tellg();
        if (!rates.empty() && !only_blanks_left(in)) {
            // A case without pipes has an empty line here, which a file
            // with record 17 follows.
            in.clear();
            in.seekg(after_15);
            last = "restart record 16";
            rd.begin_record(last);
            for_each_pipe_value(model, [&](auto& a) { read_held(rd, a, pipes); });
            rd.end_record();
            if (s.dims.NPIPES == 0) pipes.clear();
            auto& surface = model.outputs.restart_surface;
            surface.clear();
            const auto after_16 = in.tellg();
            if (!only_blanks_left(in)) {
                in.clear();
                in.seekg(after_16);
                last = "restart record 17";
                rd.begin_record(last);
                rd.read("ICE_SEASON", model.outputs.restart_ice_season);
                for_each_surface_value(model, [&](auto& a) { read_held(rd, a, surface); });
                rd.end_record();
                auto& epiphyton = model.outputs.restart_epiphyton;
                epiphyton.clear();
                const auto after_17 = in.tellg();
                if (!only_blanks_left(in)) {
                    in.clear();
                    in.seekg(after_17);
                    last = "restart record 18";
                    rd.begin_record(last);
                    for_each_epiphyton_rate(model, [&](auto& a) { read_held(rd, a, epiphyton); });
                    rd.end_record();
                } else if (epiphyton_computed(s)) {
                    throw InputError(shown, rd.line() + 1, "restart record 18", "EPIPHYTON_RATES",
                                     "the file ends after record 17: it was written by an earlier version, which "
                                     "did not keep the epiphyton rates that this case's kinetics continue from "
                                     "(write the restart file again with this version)");
                }
            }
        }
        if (!only_blanks_left(in))
            throw InputError(shown, rd.line() + 1, last, "",
                             "values follow the last record: the file was written by a run with other dimensions");
    }

    // Transport starts the first step from the restored new level, as the
    // end of every step leaves it.
    auto& q = s.conc;
    for (std::size_t n = 0; n < q.CONCENTRATION_OLD.size(); ++n) q.CONCENTRATION_OLD.data()[n] = q.CONCENTRATION_NEW.data()[n];
    // A first step that is cut to an input time still grows from a true step.
    if (!(r.DLT_LAST_UNCUT > 0.0)) r.DLT_LAST_UNCUT = r.DLT;
}

void WARN_SHORT_RESTART_FILE(Model& model) {
    auto& r = model.state.run;
    if (!r.RESTART_INPUT_ON || !r.RESTART_SHORT_LAYOUT) return;
    auto& w = model.run_files.warning;
    if (!w.is_open()) return;
    w << "Restart file " << model.display_name(r.RESTART_INPUT_FILE.trimmed())
      << " ends after record 11: the sediment and epiphyton compartments start from zero\n";
    w.flush();
    r.WARNING_WRITTEN = true;
}

}  // namespace hs

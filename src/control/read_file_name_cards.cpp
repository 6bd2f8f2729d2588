// Control file: the names of every input and output file, the last cards of
// the file, and the check that no output would overwrite an input or
// another output.
#include <cstdio>
#include <filesystem>

#include "control/read_control_support.hpp"
#include "core/errors.hpp"

namespace hs {

namespace {

struct NamedFile {
    std::string name;   // as written in the control file
    std::string key;    // the name as a normalised path, for comparisons
    int line;           // line of the record that names it (0: fixed name)
    std::string card;
    std::string field;
};

std::string path_key(const std::string& name) {
    return std::filesystem::path(name).lexically_normal().generic_string();
}

// The file name of the current record (columns 9-80).  A control character
// in it (a NUL above all) would cut the name where the system opens it, or a
// message that shows it, so it is refused.
std::string checked_file_name(CardReader& r, const std::string& field) {
    r.state().input_lines.note(field, r.line());
    const std::string name = r.file().file_name();
    for (std::size_t k = 0; k < name.size(); ++k) {
        const auto c = static_cast<unsigned char>(name[k]);
        if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            r.fail(field, "the file name holds the control character " + std::string(code) + " in column " +
                              std::to_string(9 + k));
        }
    }
    return name;
}

// Reads the file-name cards and notes where every input and output name was
// read, for the collision check that follows the last card.
class FileNameCards {
public:
    explicit FileNameCards(CardReader& r) : r_(r) {}

    // A card of one name.
    void single(const char* card, Text<72>& target, const char* field, bool input) {
        r_.card(card);
        r_.record();
        target = Text<72>(checked_file_name(r_, field));
        note(target, field, input);
    }
    // A card of one name per entity.
    void per_entity(const char* card, Integer count, Array1<Text<72>>& target, const char* field, bool input) {
        r_.card(card);
        r_.records(count, [&](Integer i) {
            target(i) = Text<72>(checked_file_name(r_, field));
            note(target(i), field, input);
        });
    }

    std::vector<NamedFile> inputs;  // every input that has a name

    // Every per-waterbody output name, in card order, whether the output is
    // switched on or not.
    struct Output {
        Text<72>* name;
        int line;
        std::string card;
        std::string field;
    };
    std::vector<Output> outputs;

private:
    void note(Text<72>& name, const char* field, bool input) {
        if (input) {
            const std::string n = name.trimmed();
            if (!n.empty()) inputs.push_back({n, path_key(n), r_.line(), r_.file().card(), field});
        } else {
            outputs.push_back({&name, r_.line(), r_.file().card(), field});
        }
    }
    CardReader& r_;
};

// An output file that the run will write, with where its name comes from.
struct OutputUse {
    std::string name;
    int line;
    std::string card;
    std::string field;
};

// The outputs that the run writes, under the names they will be given.
std::vector<OutputUse> outputs_in_use(CardReader& r, const FileNameCards& names) {
    const ModelState& s = r.state();
    const Dimensions& d = s.dims;
    const auto& out = s.out;
    const RunScalars& run = s.run;
    const bool constituents = run.CONSTITUENT_COMPUTATION_SWITCH == ON_TEXT;
    // Derived constituents are computed, and their withdrawal outputs
    // written, when some waterbody outputs one.
    bool derived = false;
    for (const Keyword& k : out.DERIVED_OUTPUT_SWITCH)
        if (k == ON_TEXT) derived = true;
    derived = derived && constituents;
    std::vector<OutputUse> uses;

    // The per-waterbody files, in the order of their cards.
    std::size_t k = 0;
    for (const char* kind : {"SNAPSHOT", "PROFILE", "VECTOR_PLOT", "CONTOUR", "TABLE", "FLUX"}) {
        const std::string kind_name = kind;
        for (Integer w = 1; w <= d.NWATERBODIES; ++w, ++k) {
            const auto& o = names.outputs[k];
            bool on = false;
            if (kind_name == "SNAPSHOT") on = out.SNAPSHOT_SWITCH(w) == ON_TEXT;
            if (kind_name == "PROFILE") on = out.PROFILE_SWITCH(w) == ON_TEXT;
            if (kind_name == "VECTOR_PLOT") on = out.VECTOR_PLOT_SWITCH(w) == ON_TEXT;
            if (kind_name == "CONTOUR") on = out.CONTOUR_SWITCH(w) == ON_TEXT;
            if (kind_name == "TABLE") on = out.TABLE_SWITCH(w) == ON_TEXT;
            if (kind_name == "FLUX")
                on = constituents && (out.FLUX_FILE_FORMAT(w) == "   ASCII" || out.FLUX_FILE_FORMAT(w) == "  BINARY");
            if (!on) continue;
            const std::string n = o.name->trimmed();
            if (n.empty())
                throw InputError(r.file_name(), o.line, o.card, o.field,
                                 "the output of waterbody " + std::to_string(w) +
                                     " is switched on but its file has no name");
            uses.push_back({n, o.line, o.card, o.field});
        }
    }

    // Time series: one file per point, named from the base name.
    if (run.TIME_SERIES_SWITCH == ON_TEXT) {
        const std::string base = run.TIME_SERIES_FILE.trimmed();
        const std::string stem = base.substr(0, base.find('.'));
        for (Integer j = 1; j <= run.NTIME_SERIES_SEGMENTS; ++j)
            uses.push_back({stem + "_" + std::to_string(j) + ".opt", r.lines.time_series_file,
                            "TIME SERIES FILE", "TIME_SERIES_FILE"});
    }

    // Withdrawal outputs: four files per location, named by its segment.
    if (run.WITHDRAWAL_OUTPUT_SWITCH == ON_TEXT) {
        for (Integer j = 1; j <= run.NWITHDRAWAL_OUTPUT_SEGMENTS; ++j) {
            const std::string n = std::to_string(out.WITHDRAWAL_OUTPUT_SEGMENT(j));
            const int line = r.lines.withdrawal_output_segment[static_cast<std::size_t>(j - 1)];
            std::vector<std::string> files = {"qwo_" + n + ".opt", "two_" + n + ".opt"};
            if (constituents) files.push_back("cwo_" + n + ".opt");
            if (derived) files.push_back("dwo_" + n + ".opt");
            for (const std::string& f : files)
                uses.push_back({f, line, "WITHDRAWAL OUTPUT SEGMENTS", "WITHDRAWAL_OUTPUT_SEGMENT"});
        }
    }
    return uses;
}

// Files that every run may write under fixed names: the warning file (deleted
// at a normal end when nothing was written to it), the error file (deleted at
// a normal end) and the culvert warning file.
struct FixedOutput {
    const char* name;
    const char* role;
};
constexpr FixedOutput FIXED_OUTPUTS[] = {
    {"hs.wrn", "the warning file"}, {"hs.err", "the error file"}, {"culvert.wrn", "the culvert warning file"}};

// Refuses an output that would overwrite an input or another output.
void check_output_names(CardReader& r, FileNameCards& names) {
    std::vector<NamedFile> inputs = names.inputs;
    inputs.push_back({"hs_con.npt", path_key("hs_con.npt"), 0, "", "the control file"});
    inputs.push_back({"graph.npt", path_key("graph.npt"), 0, "", "the graph control file"});

    std::vector<OutputUse> uses = outputs_in_use(r, names);

    for (const FixedOutput& fixed : FIXED_OUTPUTS) {
        const std::string key = path_key(fixed.name);
        for (const NamedFile& in : inputs)
            if (in.key == key)
                throw InputError(r.file_name(), in.line, in.card, in.field,
                                 "the input file \"" + in.name + "\" has the name of " + fixed.role +
                                     ", which the run writes");
        for (const OutputUse& u : uses)
            if (path_key(u.name) == key)
                throw InputError(r.file_name(), u.line, u.card, u.field,
                                 "the output file \"" + u.name + "\" has the name of " + fixed.role +
                                     ", which the run writes");
    }
    for (std::size_t k = 0; k < uses.size(); ++k) {
        const OutputUse& u = uses[k];
        const std::string key = path_key(u.name);
        for (const NamedFile& in : inputs)
            if (in.key == key) {
                std::string where = in.line > 0 ? in.field + " on line " + std::to_string(in.line) : in.field;
                throw InputError(r.file_name(), u.line, u.card, u.field,
                                 "the output file \"" + u.name + "\" would overwrite the input file \"" + in.name +
                                     "\" (" + where + ")");
            }
        for (std::size_t o = 0; o < k; ++o)
            if (path_key(uses[o].name) == key)
                throw InputError(r.file_name(), u.line, u.card, u.field,
                                 "the output file \"" + u.name + "\" is also written as " + uses[o].field +
                                     " (line " + std::to_string(uses[o].line) + ")");
    }
}

}  // namespace

void read_file_name_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = s.dims;
    auto& f = s.files;
    RunScalars& run = s.run;
    const Integer nw = d.NWATERBODIES, nb = d.NBRANCHES, ntr = d.NTRIBUTARIES;
    FileNameCards c(r);

    c.single("RESTART INPUT FILE", run.RESTART_INPUT_FILE, "RESTART_INPUT_FILE", true);
    c.single("WITHDRAWAL FILE", run.QWD_FILE, "QWD_FILE", true);
    c.single("GATE FILE", run.GATE_VALUE_FILE, "GATE_VALUE_FILE", true);
    c.single("WIND SHELTERING FILE", run.WIND_SHELTERING_FILE, "WIND_SHELTERING_FILE", true);
    c.single("SHADE FILE", run.SHADE_FILE, "SHADE_FILE", true);
    c.per_entity("BATHYMETRY FILES", nw, f.BATHYMETRY_FILE, "BATHYMETRY_FILE", true);
    // Every waterbody's bathymetry is read right after this file; the names
    // stand on consecutive lines, the last one just read.
    for (Integer w = 1; w <= nw; ++w)
        if (f.BATHYMETRY_FILE(w).blank())
            r.fail_at(r.line() - (nw - w), "BATHYMETRY_FILE",
                      "waterbody " + std::to_string(w) + " has no bathymetry file name");
    c.per_entity("METEOROLOGY FILES", nw, f.METEOROLOGY_FILE, "METEOROLOGY_FILE", true);
    c.per_entity("LIGHT EXTINCTION FILES", nw, f.WATER_EXTINCTION_FILE, "WATER_EXTINCTION_FILE", true);
    c.per_entity("VERTICAL PROFILE FILES", nw, f.VERTICAL_PROFILE_FILE, "VERTICAL_PROFILE_FILE", true);
    c.per_entity("LONGITUDINAL PROFILE FILES", nw, f.LONGITUDINAL_PROFILE_FILE, "LONGITUDINAL_PROFILE_FILE", true);
    c.per_entity("INFLOW FILES", nb, f.QIN_FILE, "QIN_FILE", true);
    c.per_entity("INFLOW TEMPERATURE FILES", nb, f.TIN_FILE, "TIN_FILE", true);
    c.per_entity("INFLOW CONCENTRATION FILES", nb, f.CIN_FILE, "CIN_FILE", true);
    c.per_entity("OUTFLOW FILES", nb, f.QSTR_FILE, "QSTR_FILE", true);
    c.per_entity("TRIBUTARY INFLOW FILES", ntr, f.QTR_FILE, "QTR_FILE", true);
    c.per_entity("TRIBUTARY TEMPERATURE FILES", ntr, f.TTR_FILE, "TTR_FILE", true);
    c.per_entity("TRIBUTARY CONCENTRATION FILES", ntr, f.CTR_FILE, "CTR_FILE", true);
    c.per_entity("DISTRIBUTED TRIBUTARY INFLOW FILES", nb, f.QDTR_FILE, "QDTR_FILE", true);
    c.per_entity("DISTRIBUTED TRIBUTARY TEMPERATURE FILES", nb, f.TDTR_FILE, "TDTR_FILE", true);
    c.per_entity("DISTRIBUTED TRIBUTARY CONCENTRATION FILES", nb, f.CDT_FILE, "CDT_FILE", true);
    c.per_entity("PRECIPITATION FILES", nb, f.PRECIPITATION_RATE_FILE, "PRECIPITATION_RATE_FILE", true);
    c.per_entity("PRECIPITATION TEMPERATURE FILES", nb, f.PRECIPITATION_TEMPERATURE_FILE,
                 "PRECIPITATION_TEMPERATURE_FILE", true);
    c.per_entity("PRECIPITATION CONCENTRATION FILES", nb, f.PRECIPITATION_CONCENTRATION_FILE,
                 "PRECIPITATION_CONCENTRATION_FILE", true);
    c.per_entity("UPSTREAM HEAD FILES", nb, f.ELUH_FILE, "ELUH_FILE", true);
    c.per_entity("UPSTREAM HEAD TEMPERATURE FILES", nb, f.UPSTREAM_HEAD_TEMPERATURE_FILE,
                 "UPSTREAM_HEAD_TEMPERATURE_FILE", true);
    c.per_entity("UPSTREAM HEAD CONCENTRATION FILES", nb, f.UPSTREAM_HEAD_CONCENTRATION_FILE,
                 "UPSTREAM_HEAD_CONCENTRATION_FILE", true);
    c.per_entity("DOWNSTREAM HEAD FILES", nb, f.ELDH_FILE, "ELDH_FILE", true);
    c.per_entity("DOWNSTREAM HEAD TEMPERATURE FILES", nb, f.DOWNSTREAM_HEAD_TEMPERATURE_FILE,
                 "DOWNSTREAM_HEAD_TEMPERATURE_FILE", true);
    c.per_entity("DOWNSTREAM HEAD CONCENTRATION FILES", nb, f.DOWNSTREAM_HEAD_CONCENTRATION_FILE,
                 "DOWNSTREAM_HEAD_CONCENTRATION_FILE", true);
    // Outputs: the order of these six cards is the order outputs_in_use() expects.
    c.per_entity("SNAPSHOT FILES", nw, f.SNAPSHOT_FILE, "SNAPSHOT_FILE", false);
    c.per_entity("PROFILE FILES", nw, f.PROFILE_FILE, "PROFILE_FILE", false);
    c.per_entity("VECTOR PLOT FILES", nw, f.VECTOR_PLOT_FILE, "VECTOR_PLOT_FILE", false);
    c.per_entity("CONTOUR FILES", nw, f.CONTOUR_FILE, "CONTOUR_FILE", false);
    c.per_entity("COLUMN TABLE FILES", nw, f.TABLE_FILE, "TABLE_FILE", false);
    c.per_entity("KINETIC FLUX FILES", nw, f.FLUX_FILE, "FLUX_FILE", false);
    r.card("TIME SERIES FILE");
    r.record();
    run.TIME_SERIES_FILE = Text<72>(checked_file_name(r, "TIME_SERIES_FILE"));
    r.lines.time_series_file = r.line();
    r.card("SPARE FILE NAME");
    r.record();
    run.SPARE_FILE_NAME = Text<72>(checked_file_name(r, "SPARE_FILE_NAME"));

    check_output_names(r, c);
}

}  // namespace hs

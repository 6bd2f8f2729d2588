// Control file: the names of every input and output file, the last cards of
// the file, and the check that no output would overwrite an input or
// another output.
#include <cstdio>
#include <filesystem>

#include "control/read_control_support.hpp"
#include "control/run_file_names.hpp"
#include "core/errors.hpp"

namespace hs {

namespace {

// The file name of the current record (columns 9-80).  A control character
// in it (a NUL above all) would cut the name where the system opens it, or a
// message that shows it, so it is refused; so is a name that goes on past
// column 80, which would be cut there.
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
    const std::string& record = r.file().record();
    const std::size_t past = record.size() > 80 ? record.find_first_not_of(' ', 80) : std::string::npos;
    if (past != std::string::npos)
        r.fail(field, "the file name goes on past column 80 (in column " + std::to_string(past + 1) +
                          "): a name has at most 72 characters, columns 9 to 80");
    return name;
}

// Reads the file-name cards, noting every name with its line for the check
// that follows the last card.
class FileNameCards {
public:
    explicit FileNameCards(CardReader& r) : r_(r) {}

    // A card of one name.
    void single(const char* card, Text<72>& target, const char* field, bool input) {
        r_.card(card);
        r_.record();
        target = Text<72>(checked_file_name(r_, field));
        note(target, field, 1, input);
    }
    // A card of one name per entity.
    void per_entity(const char* card, Integer count, Array1<Text<72>>& target, const char* field, bool input) {
        r_.card(card);
        r_.records(count, [&](Integer i) {
            target(i) = Text<72>(checked_file_name(r_, field));
            note(target(i), field, i, input);
        });
    }

private:
    void note(const Text<72>& name, const char* field, Integer entity, bool input) {
        r_.state().input_lines.named_files.push_back(
            {name.trimmed(), r_.line(), r_.file().card(), field, entity, !input});
    }
    CardReader& r_;
};

}  // namespace

void read_file_name_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = s.dims;
    auto& f = s.files;
    RunScalars& run = s.run;
    const Integer nw = d.NWATERBODIES, nb = d.NBRANCHES, ntr = d.NTRIBUTARIES;
    s.input_lines.named_files.clear();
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
    // Outputs.
    c.per_entity("SNAPSHOT FILES", nw, f.SNAPSHOT_FILE, "SNAPSHOT_FILE", false);
    c.per_entity("PROFILE FILES", nw, f.PROFILE_FILE, "PROFILE_FILE", false);
    c.per_entity("VECTOR PLOT FILES", nw, f.VECTOR_PLOT_FILE, "VECTOR_PLOT_FILE", false);
    c.per_entity("CONTOUR FILES", nw, f.CONTOUR_FILE, "CONTOUR_FILE", false);
    c.per_entity("COLUMN TABLE FILES", nw, f.TABLE_FILE, "TABLE_FILE", false);
    c.per_entity("KINETIC FLUX FILES", nw, f.FLUX_FILE, "FLUX_FILE", false);
    r.card("TIME SERIES FILE");
    r.record();
    run.TIME_SERIES_FILE = Text<72>(checked_file_name(r, "TIME_SERIES_FILE"));
    r.card("SPARE FILE NAME");
    r.record();
    run.SPARE_FILE_NAME = Text<72>(checked_file_name(r, "SPARE_FILE_NAME"));

    CHECK_RUN_FILE_NAMES(s);
}

}  // namespace hs

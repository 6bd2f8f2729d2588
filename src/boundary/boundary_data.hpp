// The time-varying boundary data of a run.
//
// TIME_VARYING_DATA, called once near the end of set-up, opens every input
// file that the control data call for (relative to the case directory),
// reads the shade file and the first two records of every other file, and
// leaves each boundary quantity at its first record's value with the record
// pair (previous and next record) of every file ready.  At the head of a
// time step ADVANCE_INPUT_RECORDS reads forward every file whose next record
// has come due and returns the next day at which one will, and
// INTERPOLATE_INPUT_VALUES gives every boundary quantity its value at JDAY.
//
// The quantities themselves (TAIR, QIN, QSTR, WIND_SHELTERING, ...) live in
// the model state; this class holds the files and the record pairs.  Record
// times are Julian days; a record pair's previous values end in _PREV, its
// next values in _NEXT.  Once the files are open, each is one channel: its
// record days, the values a record moves, where the values it reads go, and
// its interpolation switch; reading forward and interpolation are one loop
// over the channels.  What each value means, its unit and its accepted range
// are in the table of input series (input_series.hpp).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "boundary/boundary_file.hpp"
#include "boundary/input_series.hpp"
#include "state/input_lines.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct ModelState;

class BoundaryData {
public:
    explicit BoundaryData(std::filesystem::path case_dir = ".");

    // Start-up entry: allocates the record pairs, opens and checks the input
    // files and reads their first two records.  Once per run; a second call
    // raises std::logic_error.
    void TIME_VARYING_DATA(ModelState& state);

    // Reads forward every file whose next record is due at JDAY; on return
    // `next_input_jday` holds the earliest next-record day of all files
    // (1.0E10 when none bounds it), always later than JDAY.  Then silences the
    // inflows, outflows, wind and file short wave that the waterbody switches
    // turn off.
    void ADVANCE_INPUT_RECORDS(ModelState& state, Real& next_input_jday);
    // The same with every record up to `due_day` (not before JDAY) due: the
    // next-record day returned is later than `due_day`.
    void ADVANCE_INPUT_RECORDS(ModelState& state, Real& next_input_jday, Real due_day);

    // Sets every boundary quantity whose interpolation switch is on to its
    // value at JDAY, on the straight line between its two records and never
    // beyond them.
    void INTERPOLATE_INPUT_VALUES(ModelState& state);

    const std::filesystem::path& case_dir() const { return case_dir_; }

    // Warnings about input that is read as written but is probably not what
    // its author meant ("FILE:LINE: text"), found while TIME_VARYING_DATA
    // checked the files; the driver writes them to hs.wrn.
    const std::vector<std::string>& input_warnings() const { return input_warnings_; }

    // The first stream number that the control-file reading and the output
    // set-up left free; the input files are numbered on from it in opening
    // order (it is not advanced).  The driver sets it before TIME_VARYING_DATA.
    Integer NEXT_FREE_UNIT = 40;

    // --- record pairs, by file -------------------------------------------
    // Wind sheltering (one file, counts toward the next input day).
    Integer WIND_SHELTERING_UNIT = 0;
    Real WIND_SHELTERING_NEXT_JDAY = 0.0;
    Array1<Real> WIND_SHELTERING_NEXT;  // per segment

    // Meteorology, per waterbody.
    Array1<Integer> METEOROLOGY_UNIT;
    Array1<Real> METEOROLOGY_NEXT_JDAY, METEOROLOGY_PREV_JDAY;
    Array1<Real> TAIR_NEXT, TDEW_NEXT, WIND_NEXT, PHI_NEXT, CLOUD_NEXT, SRON_NEXT;
    Array1<Real> TAIR_PREV, TDEW_PREV, WIND_PREV, PHI_PREV, CLOUD_PREV, SRON_PREV;

    // Light extinction, per waterbody (counts toward the next input day).
    Array1<Integer> WATER_EXTINCTION_UNIT;
    Array1<Real> WATER_EXTINCTION_NEXT_JDAY, WATER_EXTINCTION_PREV_JDAY;
    Array1<Real> WATER_EXTINCTION_NEXT, WATER_EXTINCTION_PREV;

    // Withdrawals (one file for all).
    Integer QWD_UNIT = 0;
    Real QWD_NEXT_JDAY = 0.0, QWD_PREV_JDAY = 0.0;
    Array1<Real> QWD_NEXT, QWD_PREV;  // per withdrawal

    // Tributaries, per tributary.
    Array1<Integer> QTR_UNIT, TTR_UNIT, CTR_UNIT;
    Array1<Real> QTR_NEXT_JDAY, QTR_PREV_JDAY, TTR_NEXT_JDAY, TTR_PREV_JDAY, CTR_NEXT_JDAY, CTR_PREV_JDAY;
    Array1<Real> QTR_NEXT, QTR_PREV, TTR_NEXT, TTR_PREV;
    Array2<Real> CTR_NEXT, CTR_PREV;  // (constituent, tributary)
    Array1<Logical> CTR_ACTIVE;

    // Branch inflow, per branch.
    Array1<Integer> QIN_UNIT, TIN_UNIT, CIN_UNIT;
    Array1<Real> QIN_NEXT_JDAY, QIN_PREV_JDAY, TIN_NEXT_JDAY, TIN_PREV_JDAY, CIN_NEXT_JDAY, CIN_PREV_JDAY;
    Array1<Real> QIN_FILE_VALUE_NEXT, QIN_FILE_VALUE_PREV, TIN_FILE_VALUE_NEXT, TIN_FILE_VALUE_PREV;
    Array2<Real> CIN_FILE_VALUE_NEXT, CIN_FILE_VALUE_PREV;  // (constituent, branch)
    Array1<Logical> CIN_ACTIVE;

    // Outflow, per branch.
    Array1<Integer> QSTR_UNIT;
    Array1<Real> QSTR_NEXT_JDAY, QSTR_PREV_JDAY;
    Array2<Real> QSTR_NEXT, QSTR_PREV;  // (outlet, branch)

    // Precipitation, per branch (no previous values: it always steps).
    Array1<Integer> PRECIPITATION_RATE_UNIT, PRECIPITATION_TEMPERATURE_UNIT,
        PRECIPITATION_CONCENTRATION_UNIT;
    Array1<Real> PRECIPITATION_RATE_NEXT_JDAY, PRECIPITATION_RATE_PREV_JDAY;
    Array1<Real> PRECIPITATION_TEMPERATURE_NEXT_JDAY, PRECIPITATION_TEMPERATURE_PREV_JDAY;
    Array1<Real> PRECIPITATION_CONCENTRATION_NEXT_JDAY, PRECIPITATION_CONCENTRATION_PREV_JDAY;
    Array1<Real> PRECIPITATION_RATE_NEXT, PRECIPITATION_TEMPERATURE_NEXT;
    Array2<Real> PRECIPITATION_CONCENTRATION_NEXT;  // (constituent, branch)
    Array1<Logical> PRECIPITATION_CONCENTRATION_ACTIVE;

    // Distributed tributary, per branch.
    Array1<Integer> QDTR_UNIT, TDTR_UNIT, CDT_UNIT;
    Array1<Real> QDTR_NEXT_JDAY, QDTR_PREV_JDAY, TDTR_NEXT_JDAY, TDTR_PREV_JDAY, CDT_NEXT_JDAY, CDT_PREV_JDAY;
    Array1<Real> QDTR_NEXT, QDTR_PREV, TDTR_NEXT, TDTR_PREV;
    Array2<Real> CDT_NEXT, CDT_PREV;  // (constituent, branch)
    Array1<Logical> CDT_ACTIVE;

    // External heads, per branch; profiles (layer, branch) and (layer, constituent, branch).
    Array1<Integer> ELUH_UNIT, UPSTREAM_HEAD_TEMPERATURE_UNIT, UPSTREAM_HEAD_CONCENTRATION_UNIT;
    Array1<Real> ELUH_NEXT_JDAY, ELUH_PREV_JDAY;
    Array1<Real> UPSTREAM_HEAD_TEMPERATURE_NEXT_JDAY, UPSTREAM_HEAD_TEMPERATURE_PREV_JDAY;
    Array1<Real> UPSTREAM_HEAD_CONCENTRATION_NEXT_JDAY, UPSTREAM_HEAD_CONCENTRATION_PREV_JDAY;
    Array1<Real> ELUH_NEXT, ELUH_PREV;
    Array2<Real> UPSTREAM_HEAD_TEMPERATURE_NEXT, UPSTREAM_HEAD_TEMPERATURE_PREV;
    Array3<Real> UPSTREAM_HEAD_CONCENTRATION_NEXT, UPSTREAM_HEAD_CONCENTRATION_PREV;
    Array1<Integer> ELDH_UNIT, DOWNSTREAM_HEAD_TEMPERATURE_UNIT, DOWNSTREAM_HEAD_CONCENTRATION_UNIT;
    Array1<Real> ELDH_NEXT_JDAY, ELDH_PREV_JDAY;
    Array1<Real> DOWNSTREAM_HEAD_TEMPERATURE_NEXT_JDAY, DOWNSTREAM_HEAD_TEMPERATURE_PREV_JDAY;
    Array1<Real> DOWNSTREAM_HEAD_CONCENTRATION_NEXT_JDAY, DOWNSTREAM_HEAD_CONCENTRATION_PREV_JDAY;
    Array1<Real> ELDH_NEXT, ELDH_PREV;
    Array2<Real> DOWNSTREAM_HEAD_TEMPERATURE_NEXT, DOWNSTREAM_HEAD_TEMPERATURE_PREV;
    Array3<Real> DOWNSTREAM_HEAD_CONCENTRATION_NEXT, DOWNSTREAM_HEAD_CONCENTRATION_PREV;

    // Gates (one file for all; settings step at record times).
    Integer GATE_VALUE_UNIT = 0;
    Real GATE_VALUE_NEXT_JDAY = 0.0;
    Array1<Real> GATE_VALUE_NEXT;  // per gate

private:
    using File = std::unique_ptr<boundary::BoundaryFile>;

    // One external head's files and record pairs, upstream or downstream.
    struct Head;
    Head upstream_head(ModelState& s);
    Head downstream_head(ModelState& s);

    void allocate(ModelState& s);
    void read_head_start(ModelState& s, const Head& h, Integer b);

    // One input file at run time: its record pair and what a record moves.
    // Every file is read forward, and interpolated, by the same steps; the
    // channels differ only in the values they point at.
    struct Moved {
        Real* current;                // the quantity the model uses
        Real* prev;                   // its previous-record value, or null (it steps)
        const Real* next;             // its next-record value
        const Logical* on = nullptr;  // its own interpolation switch, else the channel's
        bool direction = false;       // a wind direction, interpolated through the smaller angle
    };
    struct Stored {
        Real* next;                   // where value k of a record goes
        bool short_wave = false;      // 94 per cent of it is kept
    };
    struct Channel {
        Channel(boundary::BoundaryFile* f, Real* next, Real* prev) : file(f), next_day(next), prev_day(prev) {}
        boundary::BoundaryFile* file = nullptr;  // null: nothing to read (no column)
        Real* next_day = nullptr;
        Real* prev_day = nullptr;                // null: the file keeps no previous-record day
        bool counts = true;                      // its next day bounds the next input day
        std::vector<Moved> moved{};
        std::vector<Stored> stored{};
        bool gates = false;                      // a record moves the gate settings
        bool wind_sheltering = false;            // the segment counter runs over every segment
        const Logical* interpolation = nullptr;  // null: never interpolated
    };
    std::vector<Channel> channels_;              // in the order the files are read forward
    void build_channels(ModelState& s);
    void build_head_channels(ModelState& s, const Head& h, Integer b);
    void store_meteorology(const ModelState& s, Integer w, const Real* r);
    void move_meteorology(ModelState& s, Integer w);
    void store_head_temperature(const Head& h, Integer b, const Real* r);
    void store_head_concentration(const Head& h, Integer b, const Real* r);
    void apply_gate_values(ModelState& s);
    void apply_switches(ModelState& s);
    // The control-file field, and its entity, that names a file.
    struct NamedBy {
        const char* field;
        Integer entity;
    };
    void check_openable(const NamedBy& by, const std::string& name, const std::string& what) const;
    RecordFile open_records(const NamedBy& by, const std::string& name, const std::string& what) const;
    // Opens and checks a boundary file: `series` gives the series of each
    // value of a record (its bounds), `check` an optional test of whole
    // records that warns once.
    File open(const NamedBy& by, const std::string& name, const std::string& what, boundary::RecordLayout layout,
              std::vector<std::string> value_names, std::vector<const boundary::InputSeries*> series = {},
              boundary::BoundaryFile::RecordCheck check = nullptr,
              std::optional<boundary::BoundaryFile::ValueMinimum> minimum = std::nullopt);

    const InputLines* input_lines_ = nullptr;
    std::vector<std::string> input_warnings_;  // where the control file names each file

    std::filesystem::path case_dir_;
    bool started_ = false;
    Integer next_unit_ = 0;
    Real end_jday_ = 0.0;
    Real start_jday_ = 0.0;   // the day the run starts or continues from
    std::string start_what_;  // how messages name it

    File wind_sheltering_file_;
    std::vector<File> meteorology_files_, extinction_files_;
    File qwd_file_;
    std::vector<File> qtr_files_, ttr_files_, ctr_files_;
    std::vector<File> qin_files_, tin_files_, cin_files_, qstr_files_;
    std::vector<File> precipitation_files_, precipitation_temperature_files_,
        precipitation_concentration_files_;
    std::vector<File> qdtr_files_, tdtr_files_, cdt_files_;
    std::vector<File> eluh_files_, upstream_temperature_files_, upstream_concentration_files_;
    std::vector<File> eldh_files_, downstream_temperature_files_, downstream_concentration_files_;
    File gate_file_;

    // Fixed at set-up: the values of a head profile record (layers 2 to the
    // head segment's bottom layer then), per branch, upstream and downstream.
    std::vector<int> upstream_profile_values_, downstream_profile_values_;
    // Active constituents that the head concentration files carry (every
    // active constituent but the one named AGE), in list order.
    std::vector<Integer> head_constituents_;
    // Waterbody of every segment, for the inflow switch.
    std::vector<Integer> segment_waterbody_;
};

}  // namespace hs

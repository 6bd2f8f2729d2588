// Model state: file names, unit numbers and schedules.
//
// File names are 72-character blank-padded texts from the control file.  An
// output schedule is a list of dates and a list of frequencies (days) with
// NLIST_ENTRIES_MAX entries, of which the kind's count are given; entry i of
// the frequencies applies from entry i of the dates on.  The per-waterbody
// lists are indexed (entry, waterbody), with a count, a current entry and a
// next output day per waterbody; those of the run-wide schedules are run
// scalars.
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct FilesAndSchedules {
    // Unit numbers of the seven output files of each waterbody (waterbody,
    // kind); column 7 is handed out but used by nothing.
    Array2<Integer> OUTPUT_UNIT;

    // Columns 1-6 of OUTPUT_UNIT, per waterbody; pointed by bind_views.
    View1<Integer> SNAPSHOT_UNIT;     // snapshot file (also layer and segment notices, run statistics)
    View1<Integer> PROFILE_UNIT;      // profile file
    View1<Integer> VECTOR_PLOT_UNIT;  // vector-plot file
    View1<Integer> CONTOUR_UNIT;      // contour file
    View1<Integer> TABLE_UNIT;        // column-table file
    View1<Integer> FLUX_UNIT;         // kinetic-flux file

    // Unit tables of the time-series files (one per location) and of the
    // withdrawal-output files (location, file 1..4).  Their counts come from
    // the output cards, so the control-file reader allocates them with
    // allocate_output_unit_tables once those cards are read.
    Array1<Integer> TIME_SERIES_UNIT;
    Array2<Integer> WITHDRAWAL_OUTPUT_UNIT;

    // Per waterbody (NWATERBODIES)
    Array1<Text<72>> SNAPSHOT_FILE;              // snapshot output
    Array1<Text<72>> PROFILE_FILE;               // profile output
    Array1<Text<72>> TABLE_FILE;                 // column-table output
    Array1<Text<72>> CONTOUR_FILE;               // contour output
    Array1<Text<72>> VECTOR_PLOT_FILE;           // vector-plot output (layer elevations and velocities)
    Array1<Text<72>> FLUX_FILE;                  // kinetic-flux output, text or unformatted
    Array1<Text<72>> BATHYMETRY_FILE;            // bathymetry input
    Array1<Text<72>> METEOROLOGY_FILE;           // meteorology input
    Array1<Text<72>> VERTICAL_PROFILE_FILE;      // vertical initial profile
    Array1<Text<72>> LONGITUDINAL_PROFILE_FILE;  // longitudinal initial profile
    Array1<Text<72>> WATER_EXTINCTION_FILE;      // light-extinction input
    Array1<Real> SNAPSHOT_NEXT_JDAY;             // Julian day of the next snapshot
    Array1<Real> SCREEN_NEXT_JDAY;               // Julian day of the next run-window refresh
    Array1<Real> PROFILE_NEXT_JDAY;              // Julian day of the next profile
    Array1<Real> TABLE_NEXT_JDAY;                // Julian day of the next column table
    Array1<Real> CONTOUR_NEXT_JDAY;              // Julian day of the next contour output
    Array1<Real> VECTOR_PLOT_NEXT_JDAY;          // Julian day of the next vector plot
    Array1<Real> FLUX_NEXT_JDAY;                 // Julian day of the next kinetic-flux output
    Array1<Integer> SNAPSHOT_DATE_INDEX;         // current entry of SNAPSHOT_DATE
    Array1<Integer> SCREEN_DATE_INDEX;           // current entry of SCREEN_DATE
    Array1<Integer> PROFILE_DATE_INDEX;          // current entry of PROFILE_DATE
    Array1<Integer> TABLE_DATE_INDEX;            // current entry of TABLE_DATE
    Array1<Integer> CONTOUR_DATE_INDEX;          // current entry of CONTOUR_DATE
    Array1<Integer> VECTOR_PLOT_DATE_INDEX;      // current entry of VECTOR_PLOT_DATE
    Array1<Integer> FLUX_DATE_INDEX;             // current entry of FLUX_DATE
    Array1<Integer> SNAPSHOT_DATE_COUNT;         // entries given in SNAPSHOT_DATE and SNAPSHOT_FREQUENCY
    Array1<Integer> SCREEN_DATE_COUNT;           // entries given in SCREEN_DATE and SCREEN_FREQUENCY
    Array1<Integer> PROFILE_DATE_COUNT;          // entries given in PROFILE_DATE and PROFILE_FREQUENCY
    Array1<Integer> TABLE_DATE_COUNT;            // entries given in TABLE_DATE and TABLE_FREQUENCY
    Array1<Integer> CONTOUR_DATE_COUNT;          // entries given in CONTOUR_DATE and CONTOUR_FREQUENCY
    Array1<Integer> VECTOR_PLOT_DATE_COUNT;      // entries given in VECTOR_PLOT_DATE and VECTOR_PLOT_FREQUENCY
    Array1<Integer> FLUX_DATE_COUNT;             // entries given in FLUX_DATE and FLUX_FREQUENCY
    Array1<Integer> BATHYMETRY_UNIT;             // unit of the bathymetry file
    Array1<Integer> VERTICAL_PROFILE_UNIT;       // unit of the vertical profile file
    Array1<Integer> LONGITUDINAL_PROFILE_UNIT;   // unit of the longitudinal profile file

    // Run-wide schedules and timestep control (NLIST_ENTRIES_MAX)
    Array1<Real> RESTART_DATE;                 // Julian days from which each restart interval applies
    Array1<Real> RESTART_FREQUENCY;            // days, restart interval
    Array1<Real> DLT_DATE;                     // Julian days from which each timestep entry applies; END_JDAY + 1 past the count
    Array1<Real> DLT_FRACTION;                 // fraction of the stable timestep taken
    Array1<Real> DLT_MAXIMUM;                  // s, largest timestep
    Array1<Real> TIME_SERIES_DATE;             // Julian days from which each time-series interval applies
    Array1<Real> TIME_SERIES_FREQUENCY;        // days, time-series interval
    Array1<Real> WITHDRAWAL_OUTPUT_DATE;       // Julian days from which each withdrawal-output interval applies
    Array1<Real> WITHDRAWAL_OUTPUT_FREQUENCY;  // days, withdrawal-output interval

    // Per branch (NBRANCHES)
    Array1<Text<72>> QIN_FILE;                            // branch inflow
    Array1<Text<72>> TIN_FILE;                            // branch inflow temperature
    Array1<Text<72>> CIN_FILE;                            // branch inflow concentrations
    Array1<Text<72>> DOWNSTREAM_HEAD_CONCENTRATION_FILE;  // downstream head concentration profiles
    Array1<Text<72>> QDTR_FILE;                           // distributed tributary inflow
    Array1<Text<72>> TDTR_FILE;                           // distributed tributary temperature
    Array1<Text<72>> CDT_FILE;                            // distributed tributary concentrations
    Array1<Text<72>> PRECIPITATION_RATE_FILE;             // precipitation
    Array1<Text<72>> PRECIPITATION_TEMPERATURE_FILE;      // precipitation temperature
    Array1<Text<72>> PRECIPITATION_CONCENTRATION_FILE;    // precipitation concentrations
    Array1<Text<72>> ELUH_FILE;                           // upstream head elevation
    Array1<Text<72>> UPSTREAM_HEAD_TEMPERATURE_FILE;      // upstream head temperature profiles
    Array1<Text<72>> UPSTREAM_HEAD_CONCENTRATION_FILE;    // upstream head concentration profiles
    Array1<Text<72>> ELDH_FILE;                           // downstream head elevation
    Array1<Text<72>> DOWNSTREAM_HEAD_TEMPERATURE_FILE;    // downstream head temperature profiles
    Array1<Text<72>> QSTR_FILE;                           // outlet-structure outflows

    // Per-waterbody schedules (entry, waterbody): NLIST_ENTRIES_MAX x NWATERBODIES
    Array2<Real> SNAPSHOT_DATE;          // Julian days
    Array2<Real> SNAPSHOT_FREQUENCY;     // days
    Array2<Real> SCREEN_DATE;            // Julian days
    Array2<Real> SCREEN_FREQUENCY;       // days
    Array2<Real> PROFILE_DATE;           // Julian days
    Array2<Real> PROFILE_FREQUENCY;      // days
    Array2<Real> TABLE_DATE;             // Julian days
    Array2<Real> TABLE_FREQUENCY;        // days
    Array2<Real> CONTOUR_DATE;           // Julian days
    Array2<Real> CONTOUR_FREQUENCY;      // days
    Array2<Real> VECTOR_PLOT_DATE;       // Julian days
    Array2<Real> VECTOR_PLOT_FREQUENCY;  // days
    Array2<Real> FLUX_DATE;              // Julian days
    Array2<Real> FLUX_FREQUENCY;         // days

    // Per control-file tributary (NTRIBUTARIES)
    Array1<Text<72>> QTR_FILE;  // tributary inflow
    Array1<Text<72>> TTR_FILE;  // tributary temperature
    Array1<Text<72>> CTR_FILE;  // tributary concentrations

    // Calls f(array) for every owned array (not the views), allocated or not.
    template <class F>
    void for_each_array(F&& f) {
        f(OUTPUT_UNIT);
        f(TIME_SERIES_UNIT);
        f(WITHDRAWAL_OUTPUT_UNIT);
        f(SNAPSHOT_FILE);
        f(PROFILE_FILE);
        f(TABLE_FILE);
        f(CONTOUR_FILE);
        f(VECTOR_PLOT_FILE);
        f(FLUX_FILE);
        f(BATHYMETRY_FILE);
        f(METEOROLOGY_FILE);
        f(VERTICAL_PROFILE_FILE);
        f(LONGITUDINAL_PROFILE_FILE);
        f(WATER_EXTINCTION_FILE);
        f(SNAPSHOT_NEXT_JDAY);
        f(SCREEN_NEXT_JDAY);
        f(PROFILE_NEXT_JDAY);
        f(TABLE_NEXT_JDAY);
        f(CONTOUR_NEXT_JDAY);
        f(VECTOR_PLOT_NEXT_JDAY);
        f(FLUX_NEXT_JDAY);
        f(SNAPSHOT_DATE_INDEX);
        f(SCREEN_DATE_INDEX);
        f(PROFILE_DATE_INDEX);
        f(TABLE_DATE_INDEX);
        f(CONTOUR_DATE_INDEX);
        f(VECTOR_PLOT_DATE_INDEX);
        f(FLUX_DATE_INDEX);
        f(SNAPSHOT_DATE_COUNT);
        f(SCREEN_DATE_COUNT);
        f(PROFILE_DATE_COUNT);
        f(TABLE_DATE_COUNT);
        f(CONTOUR_DATE_COUNT);
        f(VECTOR_PLOT_DATE_COUNT);
        f(FLUX_DATE_COUNT);
        f(BATHYMETRY_UNIT);
        f(VERTICAL_PROFILE_UNIT);
        f(LONGITUDINAL_PROFILE_UNIT);
        f(RESTART_DATE);
        f(RESTART_FREQUENCY);
        f(DLT_DATE);
        f(DLT_FRACTION);
        f(DLT_MAXIMUM);
        f(TIME_SERIES_DATE);
        f(TIME_SERIES_FREQUENCY);
        f(WITHDRAWAL_OUTPUT_DATE);
        f(WITHDRAWAL_OUTPUT_FREQUENCY);
        f(QIN_FILE);
        f(TIN_FILE);
        f(CIN_FILE);
        f(DOWNSTREAM_HEAD_CONCENTRATION_FILE);
        f(QDTR_FILE);
        f(TDTR_FILE);
        f(CDT_FILE);
        f(PRECIPITATION_RATE_FILE);
        f(PRECIPITATION_TEMPERATURE_FILE);
        f(PRECIPITATION_CONCENTRATION_FILE);
        f(ELUH_FILE);
        f(UPSTREAM_HEAD_TEMPERATURE_FILE);
        f(UPSTREAM_HEAD_CONCENTRATION_FILE);
        f(ELDH_FILE);
        f(DOWNSTREAM_HEAD_TEMPERATURE_FILE);
        f(QSTR_FILE);
        f(SNAPSHOT_DATE);
        f(SNAPSHOT_FREQUENCY);
        f(SCREEN_DATE);
        f(SCREEN_FREQUENCY);
        f(PROFILE_DATE);
        f(PROFILE_FREQUENCY);
        f(TABLE_DATE);
        f(TABLE_FREQUENCY);
        f(CONTOUR_DATE);
        f(CONTOUR_FREQUENCY);
        f(VECTOR_PLOT_DATE);
        f(VECTOR_PLOT_FREQUENCY);
        f(FLUX_DATE);
        f(FLUX_FREQUENCY);
        f(QTR_FILE);
        f(TTR_FILE);
        f(CTR_FILE);
    }

    // Allocates every array above except the two unit tables, with extents from d.
    void allocate(const Dimensions& d);

    // Points the six unit views at their columns of OUTPUT_UNIT.
    void bind_views(const Dimensions& d);

    // Allocates TIME_SERIES_UNIT (one per time-series location) and
    // WITHDRAWAL_OUTPUT_UNIT (four per withdrawal-output location).
    void allocate_output_unit_tables(Integer ntime_series_segments, Integer nwithdrawal_output_segments);

    // Sets every entry of the ten output date lists to 0, so that the entries
    // beyond each list's count read 0 until set-up fills them.
    void zero_tributary_and_date_lists();
};

}  // namespace hs

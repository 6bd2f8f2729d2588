// Run-wide scalars of the model: the clock, the timestep, the current indices
// that callers set before an entry point without arguments, and the run's
// steering flags.
#pragma once

#include "core/types.hpp"

namespace hs {

struct RunScalars {
    // Current indices
    Integer IWATERBODY = 0;
    Integer IBRANCH = 0;
    Integer ISEGMENT = 0;
    Integer IUPSTREAM_SEGMENT = 0;
    Integer IDOWNSTREAM_SEGMENT = 0;
    Integer KT = 0;

    // Clock
    Real CPU_TIME_START = 0.0;  // s of processor time at start-up
    Real CLOCK_SECONDS = 0.0;   // s
    Real JDAY = 0.0;            // Julian day with fraction
    Real START_JDAY = 0.0;
    Real END_JDAY = 0.0;
    Real ELTM = 0.0;            // days since START_JDAY
    Real DLT = 0.0;             // timestep, s
    Real NEXT_INPUT_JDAY = 0.0;
    Integer NIT = 0;            // steps taken
    Integer NV = 0;             // rejected steps
    Logical RUN_FINISHED;
    Logical RESTART_INPUT_ON;
    Logical WARNING_WRITTEN;

    // Module-wide scalars that no state table lists, by the subsystem that
    // sets them.  Each subsystem adds only inside its own section.

    // --- control file cards ---
    // Time limits and timestep control
    Integer CALENDAR_YEAR = 0;          // calendar year of START_JDAY
    Integer NDLT_DATES = 0;             // entries of DLT_DATE, DLT_MAXIMUM, DLT_FRACTION
    Real DLT_FLOOR = 0.0;               // s, smallest timestep the run may use
    // Reversed outlet flow (branch 0: no reverse-flow rule)
    Integer REVERSE_FLOW_BRANCH = 0;
    Integer REVERSE_FLOW_TOP_LAYER = 0;
    Integer REVERSE_FLOW_BOTTOM_LAYER = 0;
    Integer REVERSE_FLOW_SOURCE_BRANCH = 0;
    Integer REVERSE_FLOW_SOURCE_TOP_LAYER = 0;
    Integer REVERSE_FLOW_SOURCE_BOTTOM_LAYER = 0;
    // Output cards
    Keyword PRINTER_TYPE;               // "      II", "     III", "      IV" or none
    Keyword TIME_SERIES_SWITCH;
    Integer NTIME_SERIES_DATES = 0;
    Integer NTIME_SERIES_SEGMENTS = 0;  // time-series points
    Keyword WITHDRAWAL_OUTPUT_SWITCH;
    Integer NWITHDRAWAL_OUTPUT_DATES = 0;
    Integer NWITHDRAWAL_OUTPUT_SEGMENTS = 0;  // withdrawal-output locations
    Keyword RESTART_OUTPUT_SWITCH;
    Integer NRESTART_DATES = 0;
    Keyword RESTART_INPUT_SWITCH;
    // Constituent and kinetic cards
    Keyword CONSTITUENT_COMPUTATION_SWITCH;
    Keyword LIMITING_FACTOR_SWITCH;
    Integer KINETICS_UPDATE_INTERVAL = 0;  // steps between kinetic rate updates
    Real OXYGEN_LIMIT = 0.0;               // g/m^3, dissolved oxygen below which decay is anoxic
    // Run-wide file names (72 characters, blank-padded)
    Text<72> RESTART_INPUT_FILE;
    Text<72> QWD_FILE;
    Text<72> GATE_VALUE_FILE;
    Text<72> WIND_SHELTERING_FILE;
    Text<72> SHADE_FILE;
    Text<72> TIME_SERIES_FILE;          // base name of the time-series files
    Text<72> SPARE_FILE_NAME;           // read and stored only

    // --- model set-up ---
    // Current indices of the loops over constituents, kinetic fluxes and a
    // joined branch.
    Integer ICONSTITUENT = 0;
    Integer IFLUX = 0;
    Integer IBRANCH_JOINED = 0;   // branch that holds a joined head segment
    Integer NEXT_FREE_UNIT = 0;   // running unit-number counter of the output files
    // Run-wide flags
    Logical CONSTITUENT_COMPUTATION_ON;
    Logical RESTART_OUTPUT_ON;
    Logical TIME_SERIES_ON;
    Logical WITHDRAWAL_OUTPUT_ON;
    Logical PRINTER_TYPE_II;
    Logical PRINTER_TYPE_III;
    Logical PRINTER_TYPE_IV;
    Logical FLUX_TITLE_PENDING;       // the kinetic-flux file's title lines are still to be written
    Logical VOLUME_WARNING_ALLOWED;   // no volume-balance warning written yet
    Logical GRAPH_WINDOWS_PENDING;    // the run windows have not created their graphs yet
    Logical GRAPH_UPDATE_DUE;         // the graphs are refreshed at the next run-window update
    Logical ICE_SEASON;               // within the season in which ice may form
    Logical KINETIC_RATES_ON;         // some constituent from the suspended solids on is computed
    Logical KINETICS_THIS_STEP;       // the kinetic rates are computed in the coming step
    Logical LAYER2_WARNING_WRITTEN;   // the surface has reached layer 2 and been warned about
    Logical DISSOLVED_OXYGEN_ON;      // dissolved oxygen is computed
    Logical SUSPENDED_SOLIDS_ON;      // some suspended-solids group is computed (density includes it)
    Logical DERIVED_CONSTITUENTS_ON;  // some derived constituent is output somewhere
    Logical INTERNAL_WEIRS_PRESENT;
    Logical GATES_PRESENT;
    Logical PIPES_PRESENT;
    Logical PUMPS_PRESENT;
    Logical SPILLWAYS_PRESENT;
    Logical TRIBUTARIES_PRESENT;      // tributary entries can occur (control file or lateral structures)
    Logical WITHDRAWALS_PRESENT;      // withdrawal entries can occur (control file or lateral structures)
    Logical ICE_COVER_ANY;            // some waterbody computes ice cover
    Logical LEAP_YEAR_FLAG;           // CALENDAR_YEAR is divisible by 4
    // Clock and schedules
    Integer DAY_OF_YEAR = 0;          // whole-day counter, folded into the calendar by the date conversion
    Integer NEXT_WHOLE_JDAY = 0;      // the next whole Julian day
    Real DLT_LAST_UNCUT = 0.0;        // s, the last timestep not cut to an input time
    Real MINDLT = 0.0;                // s, smallest timestep taken
    Real DLT_STABLE = 0.0;            // s, the stable timestep the next scan starts from
    Real DLT_TO_NEXT_INPUT = 0.0;     // s, time left to the next input record
    Real FLUX_INTERVAL_SECONDS = 0.0; // s, since the last kinetic-flux output
    Integer DLT_DATE_INDEX = 0;
    Integer RESTART_DATE_INDEX = 0;
    Integer TIME_SERIES_DATE_INDEX = 0;
    Integer WITHDRAWAL_OUTPUT_DATE_INDEX = 0;
    Real TIME_SERIES_NEXT_JDAY = 0.0;
    Real WITHDRAWAL_OUTPUT_NEXT_JDAY = 0.0;
    Real RESTART_NEXT_JDAY = 0.0;
    // Grid extremes and counts
    Real LAYER_HEIGHT_MIN = 0.0;          // m
    Real LAYER_HEIGHT_MAX = 0.0;          // m
    Real LAYER_HEIGHT_MAX_SQUARED = 0.0;  // m^2
    Real SEGMENT_LENGTH_MIN = 0.0;        // m
    Real SEGMENT_LENGTH_MAX = 0.0;        // m
    Integer ACTIVE_CELL_COUNT = 0;        // active cells now
    Integer ACTIVE_CELLS_MAX = 0;         // most active cells of the run
    Integer ACTIVE_CELLS_MIN = 0;         // fewest active cells of the run
    Integer REVERSE_FLOW_SOURCE_WATERBODY = 0;  // waterbody of REVERSE_FLOW_SOURCE_BRANCH
    Real VOLUMETRIC_HEAT_CAPACITY = 0.0;  // J/(m^3 K), density times specific heat of water
    // Values of the step that set-up starts at 0 or 1
    Integer KLOC = 0, ILOC = 0;           // cell that limited the timestep
    Integer KLIM = 0, ILIM = 0;           // cell of the last stability limit
    Real ICE_CHANGE_SURFACE = 0.0;
    Real ICE_CHANGE_CONDUCTION = 0.0;
    Real MASS_BALANCE_PERCENT_ERROR = 0.0;
    Real HORIZONTAL_VISCOUS_RATE = 0.0;
    Real VERTICAL_VISCOUS_RATE = 0.0;
    Real INTERNAL_WAVE_SPEED = 0.0;       // m/s
    // Texts of the run stamp and the snapshot
    Text<2> DEGREES_C;                // byte 248 and "C"
    Text<1> ESCAPE_CHARACTER;         // code 27, starts the printer control sequences
    Text<8> RUN_DATE_TEXT;            // yyyymmdd
    Text<10> RUN_TIME_TEXT;           // hhmmss.sss

    // --- boundary data and surface heat ---
    Real EQUATION_OF_TIME = 0.0;  // hours, of the waterbody whose sun was computed last
    Integer GDAY = 0;             // day of the month of DAY_OF_YEAR
    Text<9> MONTH_NAME;           // "  January" .. " December", right-justified
    // Converts the slope term of the evaporation wind function to English
    // units (wind in mph) for the equilibrium method; set by its last call.
    Real WIND_FUNCTION_UNIT_FACTOR = 0.0;

    // --- transport ---

    // --- step completion ---
    Real DLTAV = 0.0;                 // s, mean timestep of the run so far
    Real JDMIN = 0.0;                 // Julian day of the smallest timestep MINDLT
    Text<3> GDAY_TEXT;                // GDAY right-justified in 3 characters
    Real ICE_CHANGE_WATER = 0.0;      // m, ice formed (+) or melted (-) at the water side this step
    Integer IBRANCH_ZMIN = 0;         // branch of the segment IZMIN of the waterbody being treated
    Logical LAYER_ADDITION_DUE;       // the surface has risen far enough into the layer above
    Logical LAYER_REMOVAL_DUE;        // the surface has fallen far enough into the surface layer
    Logical ICE_ITERATION_WARNED;     // the ice-surface temperature search has failed once and been warned about
    Logical FREEZING_WITHOUT_ICE_WARNED;  // water below freezing with the ice computation off has been warned about
    Real BAROMETRIC_PRESSURE_RATIO = 0.0;  // surface pressure over sea-level pressure, last kinetics step
    // Entries of the tributary and withdrawal lists in use in this step (the
    // control file's entries plus the structure releases the hydrodynamic
    // half appended); the heat and mass sources read them.
    Integer NTRIBUTARIES_THIS_STEP = 0;
    Integer NWITHDRAWALS_THIS_STEP = 0;

    // --- hydrodynamic time step ---
    Real DLT_DISPLAYED = 0.0;             // s, the step's timestep after the cut to the next input
    Real DLT_CELL = 0.0;                  // s, stable timestep of the cell being scanned
    Integer STEP_DLT_DATE_INDEX = 0;      // timestep-control entry of the step, fixed at the loop head
    Integer KMIN = 0, IMIN = 0;           // cell whose limit fell below the smallest timestep so far
    Integer TIMESTEP_LIMIT_COUNT_MAX = 0; // count of the cell that limited the timestep most often
    Real WAVE_PERIOD = 0.0;               // s, wind-wave period of the last segment handled
    Real WAVE_DECAY_RATE = 0.0;           // 1/m, depth decay of the wind-wave shear
    Real JUNCTION_ANGLE = 0.0;            // rad, angle of a joining branch to the segment

    // --- run output ---
    // Balance percentages of the snapshot; 0 where the divisor is 0
    Real VOLUME_BALANCE_PERCENT_ERROR = 0.0;
    Real ENERGY_BALANCE_PERCENT_ERROR = 0.0;
    // Paging of the snapshot grid tables and of the text kinetic-flux files
    Integer SNAPSHOT_LINE_COUNT = 0;
    Integer FLUX_LINE_COUNT = 0;
    Real CPU_TIME_END = 0.0;          // s of processor time at the end of the run
    Text<12> RESTART_OUTPUT_FILE;     // "rso" day ".opt" of the last restart file written
    // The restart file read ended after its eleventh record: the sediment and
    // epiphyton compartments start from zero (warned about once hs.wrn is open).
    Logical RESTART_SHORT_LAYOUT;
};

}  // namespace hs

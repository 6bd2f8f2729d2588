// The run windows: one text window per waterbody whose window switch is on,
// showing the run's time parameters, the waterbody's meteorology and water
// surface, the model-wide inflow and outflow lists and the wall-clock times
// of the run.  The first window's set-up also starts the graphs, and the
// first refresh of each output pass refreshes them.
//
// Every text is built at a fixed length and written whole at its column and
// row, so that each refresh overwrites exactly what the one before wrote.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.hpp"
#include "display/window_library.hpp"
#include "state/model_state.hpp"

namespace hs {

class Graph;

// What one refresh of a run window shows.
struct ScreenValues {
    Text<9> month_name;
    Integer gday = 0, calendar_year = 0;
    Real jday = 0.0, eltm = 0.0;              // days
    Real dlt_displayed = 0.0;                 // s
    Integer kloc = 0, iloc = 0;               // cell that limited the timestep
    Real mindlt = 0.0;                        // s
    Integer kmin = 0, imin = 0;               // cell of the smallest timestep
    Real jdmin = 0.0;                         // Julian day of the smallest timestep
    Real dltav = 0.0;                         // s
    Integer nit = 0, nv = 0;
    Integer kt = 0;
    Real elkt = 0.0, zmin = 0.0;              // m
    Integer izmin = 0;
    Real tair = 0.0, tdew = 0.0, wind = 0.0, phi = 0.0, cloud = 0.0;
    Real et = 0.0, cshe = 0.0, sron = 0.0;
    // The eight lists, in screen order: QIN, TIN, QTR, TTR, QDTR, TDTR, QOUT, QWD.
    std::vector<Real> qin, tin, qtr, ttr, qdtr, tdtr, qout, qwd;
};

// The values of waterbody `jw`'s window (KT as the caller set it).
ScreenValues gather_screen_values(const ModelState& s, int jw);

// Rows that a list of n values takes, 12 values to a row, at least one.
int list_rows(int n);

class Screen {
public:
    // `clock` gives the local time of day as hh:mm:ss.
    Screen(WindowLibrary& windows, Graph& graph, std::function<std::string()> clock = {});

    // Opens and lays out the window of IWATERBODY; the first call of the run
    // (GRAPH_WINDOWS_PENDING) also starts the graphs.
    void INITIALIZE_SCREEN(ModelState& s);
    // Writes the current values into the window of IWATERBODY, with KT as
    // its surface layer; refreshes the graphs when GRAPH_UPDATE_DUE is set.
    void UPDATE_SCREEN(ModelState& s);
    // End time and final message in the window of waterbody `unit`.
    void FINISH_SCREEN(Integer unit, std::string_view message);
    // Text position of the window that has the focus.
    void SCREEN_CURSOR(Integer2& column, Integer2& row);

    Integer SCREEN_LIST_ROW = 15;                  // running row of the inflow and outflow lists
    Logical DISTRIBUTED_TRIBUTARIES_PRESENT;       // some branch has a distributed tributary

private:
    void write_at(int column, int row, std::string_view text);
    void write_list(const std::vector<Real>& values);
    WindowLibrary& windows_;
    Graph& graph_;
    std::function<std::string()> clock_;
};

// The local time of day, hh:mm:ss.
std::string local_clock_time();

}  // namespace hs

// The bundled example through set-up up to the boundary data: the calendar
// date of the start day, the time-varying input files opened and their first
// two records read, then the first reading forward of the time loop.
#include <gtest/gtest.h>

#include <filesystem>

#include "boundary/boundary_data.hpp"
#include "boundary/surface_heat.hpp"
#include "state/model_state.hpp"
#include "control/read_control_file.hpp"
#include "control/read_dimensions.hpp"
#include "core/records.hpp"
#include "setup/setup.hpp"

namespace hs {
namespace {

TEST(BundledExampleSetUp, OpensAndReadsEveryBoundaryFile) {
    const std::filesystem::path dir = std::filesystem::path(HS_SOURCE_DIR) / "examples" / "reservoir";
    ModelState s;
    {
        RecordFile control("hs_con.npt", (dir / "hs_con.npt").string());
        READ_TITLE_AND_DIMENSIONS(control, s.dims);
        ALLOCATE_MODEL_STATE(s);
        READ_CONTROL_CARDS(control, s);
    }
    READ_BATHYMETRY(s, dir);
    DECODE_INITIAL_CONDITIONS(s);
    RESET_STATE_AND_SET_FLAGS(s);
    SET_BRANCH_BOUNDARY_CLASSES(s);
    LABEL_KINETIC_FLUXES(s);
    CONVERT_DAILY_RATES(s);
    START_CLOCK_AND_SCHEDULES(s);
    LOCATE_STRUCTURES(s);
    BUILD_ACTIVE_LISTS(s);
    DERIVE_GRID_GEOMETRY(s);
    INITIAL_CONDITIONS(s, dir);
    INITIAL_DENSITIES(s, [&s](Real t, Real x, Real ss) { return DENSITY(s, t, x, ss); });
    PREVIOUS_STEP_COPIES(s);

    GREGORIAN_DATE(s);
    EXPECT_EQ(s.run.MONTH_NAME, "  January");
    EXPECT_EQ(s.run.GDAY, 1);

    BoundaryData data(dir);
    ASSERT_NO_THROW(data.TIME_VARYING_DATA(s));
    // Fresh water at the initial temperature: close to 1000 kg/m^3.
    const Integer ds = s.branch.BRANCH_DOWNSTREAM_SEGMENT(1);
    EXPECT_NEAR(s.cell.WATER_DENSITY(s.wb.KTWB(1), ds), 1000.0, 1.0);

    EXPECT_GT(s.wb.TAIR(1), -20.0);
    EXPECT_GT(s.branch.QIN(1), 15.0);
    EXPECT_GT(s.rel.QSTR(1, 1), 15.0);
    EXPECT_GT(s.branch.CIN(1, 1), 100.0);                  // dissolved solids, g/m^3
    EXPECT_GT(s.branch.CIN(s.dims.DO_INDEX, 1), 8.0);      // dissolved oxygen, g/m^3
    EXPECT_GT(s.wbset.WATER_EXTINCTION(1), 0.3);
    EXPECT_GT(s.seg.WIND_SHELTERING(ds), 0.5);

    ASSERT_EQ(s.run.NEXT_INPUT_JDAY, s.run.JDAY);
    data.ADVANCE_INPUT_RECORDS(s, s.run.NEXT_INPUT_JDAY);
    data.INTERPOLATE_INPUT_VALUES(s);
    EXPECT_GT(s.run.NEXT_INPUT_JDAY, s.run.JDAY);
    EXPECT_NEAR(s.run.NEXT_INPUT_JDAY, s.run.JDAY + 1.0 / 24.0, 1e-4);  // hourly meteorology
}

}  // namespace
}  // namespace hs

// The ascending lists that the run iterates over (computed constituents, the
// constituents of each boundary concentration file, the derived constituents
// and kinetic fluxes written per waterbody) and the run stamp.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Builds ACTIVE_CONSTITUENT_LIST; per branch the inflow, distributed-tributary
// and precipitation constituent lists (one column per branch, so branches
// with different switches keep their own lists); per tributary its list; per
// waterbody the selected derived constituents and kinetic fluxes.  Without
// constituent computation every count stays 0.
void BUILD_ACTIVE_LISTS(ModelState& s);

// A local date and time of day.
struct LocalDateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The operating system's local date and time now.
LocalDateTime local_date_time_now();

// Sets DEGREES_C and ESCAPE_CHARACTER, RUN_DATE_TEXT (yyyymmdd) and
// RUN_TIME_TEXT (hhmmss.sss) from `now`, and line 11 of RUN_TITLE to
// "Model run at hh:mm:ss on mm/dd/yy" ("Model restarted at ..." on a
// restart).  The driver passes local_date_time_now(); tests pass a fixed time.
void STAMP_RUN(ModelState& s, const LocalDateTime& now);

}  // namespace hs

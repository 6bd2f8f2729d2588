/*
 * Turns the on/off switches of the input into compact lists of indices, and stamps the run with
 * its start time. Each list has a count beside it in the model state, and later code such as the
 * snapshot report loops over the count instead of testing switches. The stamp part works on a time
 * passed in, so reading the clock stays separate from formatting it.
 */
#include "setup/active_lists.hpp"

#include <chrono>
#include <ctime>
#include <string>

#include "core/number_format.hpp"
#include "setup/setup_common.hpp"

namespace hs {

using setup::is_on;

// The counts are raised but not reset here, so they must be 0 on entry; a second call on the same
// state would append each list again.
void BUILD_ACTIVE_LISTS(ModelState& s) {
    if (!s.run.CONSTITUENT_COMPUTATION_ON) return;
    auto& p = s.param;
    auto& b = s.branch;
    auto& rel = s.rel;
    auto& o = s.out;
    const auto& d = s.dims;

    for (Integer jc = 1; jc <= d.NCONSTITUENTS; ++jc) {
        if (is_on(p.CONSTITUENT_SWITCH(jc))) {
            // The count is raised first and then used as the position, as the lists start at 1:
            // switches on for 1, 3 and 4 give the list 1, 3, 4 and a count of 3.
            p.NACTIVE_CONSTITUENTS += 1;
            p.ACTIVE_CONSTITUENT_LIST(p.NACTIVE_CONSTITUENTS) = jc;
        }
        for (Integer jb = 1; jb <= d.NBRANCHES; ++jb) {
            if (is_on(b.INFLOW_CONSTITUENT_SWITCH(jc, jb))) {
                b.NINFLOW_CONSTITUENTS(jb) += 1;
                p.INFLOW_CONSTITUENT_LIST(b.NINFLOW_CONSTITUENTS(jb), jb) = jc;
            }
            if (is_on(b.DISTRIBUTED_TRIBUTARY_CONSTITUENT_SWITCH(jc, jb))) {
                b.NDISTRIBUTED_TRIBUTARY_CONSTITUENTS(jb) += 1;
                p.DISTRIBUTED_TRIBUTARY_CONSTITUENT_LIST(b.NDISTRIBUTED_TRIBUTARY_CONSTITUENTS(jb), jb) = jc;
            }
            if (is_on(b.PRECIPITATION_CONSTITUENT_SWITCH(jc, jb))) {
                b.NPRECIPITATION_CONSTITUENTS(jb) += 1;
                p.PRECIPITATION_CONSTITUENT_LIST(b.NPRECIPITATION_CONSTITUENTS(jb), jb) = jc;
            }
        }
        for (Integer jt = 1; jt <= d.NTRIBUTARIES; ++jt)
            if (is_on(rel.TRIBUTARY_CONSTITUENT_SWITCH(jc, jt))) {
                rel.NTRIBUTARY_CONSTITUENTS(jt) += 1;
                rel.TRIBUTARY_CONSTITUENT_LIST(rel.NTRIBUTARY_CONSTITUENTS(jt), jt) = jc;
            }
    }

    for (Integer jw = 1; jw <= d.NWATERBODIES; ++jw) {
        for (Integer jd = 1; jd <= Dimensions::NDERIVED_CONSTITUENTS; ++jd)
            if (is_on(o.DERIVED_OUTPUT_SWITCH(jd, jw))) {
                o.NSELECTED_DERIVED_CONSTITUENTS(jw) += 1;
                o.SELECTED_DERIVED_CONSTITUENT_LIST(o.NSELECTED_DERIVED_CONSTITUENTS(jw), jw) = jd;
            }
        // The loop counter lives in the run state and is left at NFLUXES + 1 afterwards.
        for (s.run.IFLUX = 1; s.run.IFLUX <= Dimensions::NFLUXES; ++s.run.IFLUX)
            if (is_on(o.FLUX_OUTPUT_SWITCH(s.run.IFLUX, jw))) {
                o.FLUX_OUTPUT_COUNT(jw) += 1;
                o.FLUX_OUTPUT_LIST(o.FLUX_OUTPUT_COUNT(jw), jw) = s.run.IFLUX;
            }
    }
}

LocalDateTime local_date_time_now() {
    using namespace std::chrono;
    // The clock is read once, so the milliseconds belong to the same instant as the seconds.
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalDateTime l;
    // The C library counts years from 1900 and months from 0.
    l.year = tm.tm_year + 1900;
    l.month = tm.tm_mon + 1;
    l.day = tm.tm_mday;
    l.hour = tm.tm_hour;
    l.minute = tm.tm_min;
    l.second = tm.tm_sec;
    l.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return l;
}

namespace {

// An integer in exactly w digits with leading zeros.
std::string digits(long long v, int w) {
    // The number comes right-aligned with leading blanks, which become zeros: 7 in two digits
    // gives "07".
    std::string t = format_integer(v, w);
    for (char& ch : t)
        if (ch == ' ') ch = '0';
    return t;
}

}  // namespace

void STAMP_RUN(ModelState& s, const LocalDateTime& now) {
    auto& r = s.run;
    r.DEGREES_C = Text<2>(std::string{static_cast<char>(248), 'C'});
    r.ESCAPE_CHARACTER = Text<1>(std::string(1, static_cast<char>(27)));
    const std::string date = digits(now.year, 4) + digits(now.month, 2) + digits(now.day, 2);
    const std::string time =
        digits(now.hour, 2) + digits(now.minute, 2) + digits(now.second, 2) + "." + digits(now.millisecond, 3);
    r.RUN_DATE_TEXT = Text<8>(date);
    r.RUN_TIME_TEXT = Text<10>(time);

    // The pieces are cut by position, which relies on the fixed widths above: "093005.250" becomes
    // "09:30:05".
    const std::string clock = time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
    const std::string day = date.substr(4, 2) + "/" + date.substr(6, 2) + "/" + date.substr(2, 2);
    const std::string stamp = std::string(r.RESTART_INPUT_ON ? "Model restarted at " : "Model run at ") + clock +
                              " on " + day;
    // Index 10 is the eleventh title line; any text already there is replaced.
    s.dims.RUN_TITLE[10] = Text<72>(stamp);
}

}  // namespace hs

/*
 * Turns the numeric initial-condition codes and their on/off switches into flags, per waterbody
 * and quantity, that tell how each start value is obtained. Each code goes through one decoding
 * function, and the profile flags of all quantities are then combined into two flags per waterbody
 * that tell which profile files it needs.
 */
#include "setup/start_switches.hpp"

#include "setup/setup_common.hpp"

namespace hs {

namespace {

// At most one flag is true, since the three code ranges do not overlap; a code such as -0.5 sets
// none.
struct Mode {
    bool uniform, vertical, longitudinal;
};

// The three flags of one code; `enabled` false (its switch is off) clears the
// two profile flags, and the uniform flag too when `uniform_needs_switch`.
Mode decode(Real code, bool enabled, bool uniform_needs_switch) {
    // The test for -1 is exact: -1.0 gives the vertical flag, -1.01 the longitudinal one and 0.0
    // the uniform one.
    Mode m{code >= 0.0, code == -1.0, code < -1.0};
    if (!enabled) {
        m.vertical = m.longitudinal = false;
        if (uniform_needs_switch) m.uniform = false;
    }
    return m;
}

}  // namespace

void DECODE_INITIAL_CONDITIONS(ModelState& s) {
    auto& wb = s.wb;
    auto& ws = s.wbset;
    const Integer nw = s.dims.NWATERBODIES;

    for (Integer jw = 1; jw <= nw; ++jw) {
        wb.VERTICAL_PROFILE_NEEDED(jw) = false;
        wb.LONGITUDINAL_PROFILE_NEEDED(jw) = false;
    }
    s.run.RESTART_INPUT_ON = setup::is_on(s.run.RESTART_INPUT_SWITCH);
    s.run.CONSTITUENT_COMPUTATION_ON = setup::is_on(s.run.CONSTITUENT_COMPUTATION_SWITCH);

    // The shared IWATERBODY is itself the loop counter, as ICONSTITUENT is further down, so both
    // are left one past their last value when the loops end.
    for (s.run.IWATERBODY = 1; s.run.IWATERBODY <= nw; ++s.run.IWATERBODY) {
        const Integer jw = s.run.IWATERBODY;
        bool vertical = false, longitudinal = false;

        // Temperature has no switch: it is always computed.
        const Mode t = decode(ws.TEMPERATURE_INITIAL_VALUE(jw), true, false);
        wb.TEMPERATURE_INITIAL_UNIFORM(jw) = t.uniform;
        wb.TEMPERATURE_INITIAL_VERTICAL_PROFILE(jw) = t.vertical;
        wb.TEMPERATURE_INITIAL_LONGITUDINAL_PROFILE(jw) = t.longitudinal;

        // Sediment that is switched off gets no flag at all: a code of 5.0 then leaves even the
        // uniform flag false.
        const Mode sd = decode(ws.SEDIMENT_INITIAL_VALUE(jw), setup::is_on(ws.SEDIMENT_SWITCH(jw)), true);
        wb.SEDIMENT_INITIAL_UNIFORM(jw) = sd.uniform;
        wb.SEDIMENT_INITIAL_VERTICAL_PROFILE(jw) = sd.vertical;
        wb.SEDIMENT_INITIAL_LONGITUDINAL_PROFILE(jw) = sd.longitudinal;

        for (Integer je = 1; je <= s.dims.NEPIPHYTON; ++je) {
            const Mode e = decode(ws.EPIPHYTON_INITIAL_VALUE(jw, je), setup::is_on(ws.EPIPHYTON_SWITCH(jw, je)), true);
            wb.EPIPHYTON_INITIAL_UNIFORM(jw, je) = e.uniform;
            wb.EPIPHYTON_INITIAL_VERTICAL_PROFILE(jw, je) = e.vertical;
            wb.EPIPHYTON_INITIAL_LONGITUDINAL_PROFILE(jw, je) = e.longitudinal;
            vertical = vertical || e.vertical;
            longitudinal = longitudinal || e.longitudinal;
        }

        for (s.run.ICONSTITUENT = 1; s.run.ICONSTITUENT <= s.dims.NCONSTITUENTS; ++s.run.ICONSTITUENT) {
            const Integer jc = s.run.ICONSTITUENT;
            // The uniform flag does not consult the constituent's switch.
            const Mode c = decode(ws.CONSTITUENT_INITIAL_VALUE(jc, jw), setup::is_on(s.param.CONSTITUENT_SWITCH(jc)), false);
            wb.CONSTITUENT_INITIAL_UNIFORM(jc, jw) = c.uniform;
            wb.CONSTITUENT_INITIAL_VERTICAL_PROFILE(jc, jw) = c.vertical;
            wb.CONSTITUENT_INITIAL_LONGITUDINAL_PROFILE(jc, jw) = c.longitudinal;
            vertical = vertical || c.vertical;
            longitudinal = longitudinal || c.longitudinal;
        }

        // One quantity is enough to need a file. A uniform temperature of 10.0 with one active
        // epiphyton group at -1 gives vertical true; another active group at -2 makes longitudinal
        // true as well.
        vertical = vertical || t.vertical || sd.vertical;
        longitudinal = longitudinal || t.longitudinal || sd.longitudinal;
        wb.VERTICAL_PROFILE_NEEDED(jw) = vertical;
        wb.LONGITUDINAL_PROFILE_NEEDED(jw) = longitudinal;
    }
}

}  // namespace hs

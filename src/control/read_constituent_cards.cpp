// Control file: constituent computation, constituent names and switches,
// derived constituents, kinetic-flux switches, initial concentrations and the
// constituent switches of the outputs and of the boundary files.
#include "control/read_control_support.hpp"

namespace hs {

namespace {

// A table across entities: one row per slot, each row the switches of
// entities 1 .. count, nine per record.
void read_switch_table(CardReader& r, const std::string& card, Integer rows, Integer count,
                       Array2<Keyword>& table, const std::string& field) {
    r.card(card);
    for (Integer row = 1; row <= rows; ++row)
        r.list(count, [&](Integer e, int n) { table(row, e) = r.on_switch(n, field); });
}

}  // namespace

void read_constituent_cards(CardReader& r) {
    ModelState& s = r.state();
    const Dimensions& d = r.dims();
    RunScalars& run = s.run;
    const Integer nc = d.NCONSTITUENTS;
    const Integer nw = d.NWATERBODIES;

    r.card("CONSTITUENT COMPUTATION");
    r.record();
    run.CONSTITUENT_COMPUTATION_SWITCH = r.on_switch(1, "CONSTITUENT_COMPUTATION_SWITCH");
    run.LIMITING_FACTOR_SWITCH = r.on_switch(2, "LIMITING_FACTOR_SWITCH");
    run.KINETICS_UPDATE_INTERVAL = r.integer(3, "KINETICS_UPDATE_INTERVAL");
    // The step counter is divided by the interval to find the kinetics steps.
    if (run.CONSTITUENT_COMPUTATION_SWITCH == ON_TEXT && run.KINETICS_UPDATE_INTERVAL < 1)
        r.fail("KINETICS_UPDATE_INTERVAL", "the kinetics must be updated every 1 or more steps (read " +
                                               std::to_string(run.KINETICS_UPDATE_INTERVAL) +
                                               ") when constituents are computed");

    // No label columns: the name in columns 1-8, the switch in 9-16.
    auto& p = s.param;
    r.card("CONSTITUENT NAMES");
    for (Integer jc = 1; jc <= nc; ++jc) {
        r.record();
        p.CONSTITUENT_NAME(jc) = Text<8>(r.file().columns(1, 8));
        p.CONSTITUENT_SWITCH(jc) = r.on_switch(1, "CONSTITUENT_SWITCH");
    }

    // The name in columns 1-8 and the switches of waterbodies 1-9 in fields
    // 1-9; further waterbodies on records of nine switches from column 1.
    auto& out = s.out;
    r.card("DERIVED CONSTITUENTS");
    for (Integer jd = 1; jd <= Dimensions::NDERIVED_CONSTITUENTS; ++jd) {
        r.record();
        p.DERIVED_CONSTITUENT_NAME(jd) = Text<8>(r.file().columns(1, 8));
        for (Integer w = 1; w <= nw; ++w) {
            int field = static_cast<int>((w - 1) % 9) + 1;
            if (w > 9) {
                if (field == 1) r.record();
                field -= 1;
            }
            out.DERIVED_OUTPUT_SWITCH(jd, w) = r.on_switch(field, "DERIVED_OUTPUT_SWITCH");
        }
    }

    read_switch_table(r, "FLUX OUTPUT", Dimensions::NFLUXES, nw, out.FLUX_OUTPUT_SWITCH, "FLUX_OUTPUT_SWITCH");

    r.card("INITIAL CONCENTRATIONS");
    for (Integer jc = 1; jc <= nc; ++jc)
        r.list(nw, [&](Integer w, int n) {
            s.wbset.CONSTITUENT_INITIAL_VALUE(jc, w) = r.initial_code(
                n, "CONSTITUENT_INITIAL_VALUE", p.CONSTITUENT_SWITCH(jc) == ON_TEXT, bounds::CONCENTRATION_MAX);
        });

    read_switch_table(r, "CONSTITUENT OUTPUT", nc, nw, out.CONSTITUENT_OUTPUT_SWITCH, "CONSTITUENT_OUTPUT_SWITCH");
    read_switch_table(r, "INFLOW CONSTITUENTS", nc, d.NBRANCHES, s.branch.INFLOW_CONSTITUENT_SWITCH,
                      "INFLOW_CONSTITUENT_SWITCH");
    read_switch_table(r, "TRIBUTARY CONSTITUENTS", nc, d.NTRIBUTARIES, s.rel.TRIBUTARY_CONSTITUENT_SWITCH,
                      "TRIBUTARY_CONSTITUENT_SWITCH");
    read_switch_table(r, "DISTRIBUTED TRIBUTARY CONSTITUENTS", nc, d.NBRANCHES,
                      s.branch.DISTRIBUTED_TRIBUTARY_CONSTITUENT_SWITCH,
                      "DISTRIBUTED_TRIBUTARY_CONSTITUENT_SWITCH");
    read_switch_table(r, "PRECIPITATION CONSTITUENTS", nc, d.NBRANCHES, s.branch.PRECIPITATION_CONSTITUENT_SWITCH,
                      "PRECIPITATION_CONSTITUENT_SWITCH");
}

}  // namespace hs

// Releases of the hydraulic structures: the pump decision, and the routing of
// every pump, pipe, spillway and gate flow into the model's ordinary means of
// exchange, once per attempt of a step and in that fixed order.
//
// At the end the water leaves, a release is an extra outlet of its branch
// (in line, at the branch's downstream segment, the branch ending in a flow
// boundary) or an extra withdrawal; at the end it reaches it is internal
// inflow of the receiving branch (at that branch's first segment, a flow
// boundary) or an extra tributary.  A negative flow swaps the ends.  A
// release carries the flow-weighted temperature and concentrations of the
// cells it leaves from.
#pragma once

#include <functional>

#include "state/model_state.hpp"
#include "structures/structure_flows.hpp"

namespace hs {

// What the routing needs of the rest of the step.
struct ReleaseServices {
    // Spreads QSTR(js, IBRANCH) over the layers of its withdrawal zone:
    // fills STRUCTURE_LAYER_FLOW and adds into QOUT (IBRANCH,
    // IDOWNSTREAM_SEGMENT, KT, IWATERBODY set).
    std::function<void(ModelState&, Integer js)> outlet_layer_flows;
    // Spreads QWD(jw) over the layers of its zone: fills QSW(., jw) and the
    // zone layers (ISEGMENT, IBRANCH, IWATERBODY, KT set).
    std::function<void(ModelState&, Integer jw)> withdrawal_layer_flows;
    // Dissolved oxygen below a spillway (kind 0) or gate (kind 1) of the
    // given index for water of the given temperature leaving a surface at
    // `surface_elevation` (m); replaces `oxygen`.  Unset: the release keeps
    // the oxygen of the water it takes.
    std::function<void(ModelState&, int kind, Integer structure, Real temperature, Real surface_elevation,
                       Real& oxygen)>
        total_dissolved_gas;
};

// The list counters of the attempt: they start from the control file's
// counts at the release-list reset and grow by one per appended entry.
struct ReleaseCounters {
    Integer& withdrawals;  // NWITHDRAWALS_THIS_STEP
    Integer& tributaries;  // NTRIBUTARIES_THIS_STEP
};

// One structure release: its flow and both ends, with the member values of
// its kind.
struct Release {
    enum Kind { PUMP = -1, SPILLWAY = 0, GATE = 1, PIPE = 2 };
    Kind kind = PUMP;
    Integer structure = 0;
    Real q = 0.0;                                  // m^3/s, positive from the up end to the down end
    Integer jwu = 0, jbu = 0, ius = 0;             // up end (intake for q > 0)
    Integer jwd = 0, jbd = 0, ids = 0;             // down end; ids 0 = none
    bool lateral = true;
    Integer outlet_top = 0, outlet_bottom = 0;     // layer limits of an outlet exit
    Real outlet_elevation = 0.0;                   // m
    Integer withdrawal_top = 0, withdrawal_bottom = 0;  // layer limits of a withdrawal exit (q > 0)
    Real withdrawal_elevation = 0.0;
    Integer reverse_top = 0, reverse_bottom = 0;   // layer limits at the down end (q < 0)
    Real reverse_elevation = 0.0;
    Keyword down_placement, up_placement;          // placement where the water arrives
    Real down_top = 0.0, down_bottom = 0.0, up_top = 0.0, up_bottom = 0.0;
    bool gas = false;                              // dissolved gas of the release is computed
};

class StructureReleases {
public:
    // The release-list reset of an attempt: the counters back to the control
    // file's counts, the outlet counts of this attempt back to OUTLET_COUNT,
    // and every gas-release flag of the appended entries cleared.
    void RESET_RELEASE_LISTS(ModelState& s, ReleaseCounters counters);

    // The pump decision: whether pump jp runs in this step.
    static bool PUMP_RUNS(const ModelState& s, Integer jp);

    // Every structure of the attempt, in the order pumps, pipes (their state
    // saved first), spillways, gates.
    void COMPUTE_STRUCTURE_RELEASES(ModelState& s, PipeFlows& pipes, const ReleaseServices& services,
                                    ReleaseCounters counters);

    // One release routed.  A release of no flow, or a reversed one without a
    // down end, appends nothing.
    void ROUTE_RELEASE(ModelState& s, const Release& r, const ReleaseServices& services, ReleaseCounters counters);

    // The members of each structure kind.
    static Release pump_release(const ModelState& s, Integer jp);
    static Release pipe_release(const ModelState& s, Integer jp);
    static Release spillway_release(const ModelState& s, Integer p);
    static Release gate_release(const ModelState& s, Integer g);
};

}  // namespace hs

// Water-quality kinetics: the per-cell sources and sinks of every active
// constituent over one kinetics step, the sediment and epiphyton compartments
// stepped every timestep, the accumulation of the kinetic fluxes and the
// derived constituents.
//
// One Kinetics object serves the whole run.  KINETICS allocates its work
// arrays once, right after the model state.  Every other entry works on the
// current indices of state.run (IWATERBODY, KT = KTWB, IBRANCH,
// IUPSTREAM_SEGMENT = CUS, IDOWNSTREAM_SEGMENT), loops over segments in
// state.run.ISEGMENT and leaves it changed.  On a kinetics step a branch runs
//
//   TEMPERATURE_MULTIPLIERS; PROCESS_RATES        (when KINETIC_RATES_ON)
//   the entry of each active constituent, in slot order
//   TIC_KINETICS; PH_CARBONATE_EQUILIBRIUM        (when CARBONATE_EQUILIBRIUM_ON)
//
// and on every step SEDIMENT_KINETICS and EPIPHYTON_KINETICS(JE);
// BRANCH_KINETICS does all of that in this order for the current branch.
// Every source written is a rate in g/m^3/s; every kinetic-flux plane a rate
// in g/m^3/s of the cell's volume (planes 1 and 2: particle settling rates in
// 1/s).
#pragma once

#include <vector>

#include "core/array.hpp"
#include "core/elementary.hpp"
#include "core/types.hpp"
#include "state/model_state.hpp"

namespace hs {

// ---- Pure functions of the kinetics -------------------------------------

// Oxygen saturation, g/m^3, at temperature t (deg C), salinity s, barometric
// pressure ratio p; the salinity correction only when salt is set.
Real SATO(Real t, Real s, Real p, bool salt);
// SATO of n cells at once, the same values: temperatures t, salinities s.
void SATO_OF_COLUMN(const Real* t, const Real* s, Real p, bool salt, Integer n, Real* out);

// Rising and falling limbs of a temperature rate curve through (t1, k1),
// (t2, k2) and (t3, k3), (t4, k4).
Real FR(Real t, Real t1, Real t2, Real k1, Real k2);
Real FF(Real t, Real t3, Real t4, Real k3, Real k4);
// The multipliers built from the limbs: k1 at t1, k2 at t2, tending to 1 as
// the temperature rises (rising) or falls (falling).
Real rising_multiplier(Real t, Real t1, Real t2, Real k1, Real k2);
Real falling_multiplier(Real t, Real t3, Real t4, Real k3, Real k4);

// Barometric pressure at elevation e (m) over sea-level pressure.
Real pressure_ratio_at_elevation(Real e);
// The pressure ratio at the water surface of branch ib, taken at its middle
// active segment.
Real branch_pressure_ratio(const ModelState& s, Integer ib);

// The surface transfer velocity of the current segment ISEGMENT of IBRANCH
// in IWATERBODY, into REAERATION_RATE(ISEGMENT), m/s.
void GAS_TRANSFER(ModelState& s);
// The same for segment i of the current branch (ISEGMENT neither read nor
// written), as the columns of a branch running on several threads need it.
void GAS_TRANSFER(ModelState& s, Integer i);

// The dissolved oxygen below a spillway (kind 0) or gate (any other kind)
// release of the given structure, at water temperature t; cr holds the
// release's oxygen on entry and the concentration below the structure on
// return.  The caller sets BAROMETRIC_PRESSURE_RATIO for the structure first.
void TOTAL_DISSOLVED_GAS(ModelState& s, Integer kind, Integer index, Real t, Real& cr);

// The pH search of one cell: carbonate species and pH from inorganic carbon
// (g/m^3 as C), alkalinity (g/m^3 as CaCO3), temperature, dissolved solids or
// salinity, the water type and the previous pH (<= 0: none yet).
struct CarbonateState {
    Real ph = 0.0;
    Real carbon_dioxide = 0.0;  // g/m^3 as C
    Real bicarbonate = 0.0;     // g/m^3 as C
    Real carbonate = 0.0;       // g/m^3 as C
};
CarbonateState carbonate_equilibrium(Real tic, Real alkalinity, Real t, Real tds, bool salt,
                                     Real previous_ph);
// The same search for a cell that keeps the hydrogen-ion activity of its last
// search: exponent and power hold log10 of that activity and its power of ten
// (any such pair, e.g. 0 and 1); the power is computed again only when the
// search ends on a different exponent, and both are updated.
CarbonateState carbonate_equilibrium(Real tic, Real alkalinity, Real t, Real tds, bool salt,
                                     Real previous_ph, Real& exponent, Real& power);
// The equilibrium constants of the search at a cell's temperature and
// dissolved solids, computed for a column of cells at once.
struct CarbonateConstants {
    Real g1 = 1.0;  // monovalent activity coefficient
    Real k1 = 0.0;  // first dissociation constant over the activities
    Real k2 = 0.0;  // second dissociation constant
    Real kw = 0.0;  // ion product of water
};
// The constants of n cells: temperatures t, dissolved solids or salinity tds.
void carbonate_constants(const Real* t, const Real* tds, bool salt, Integer n, CarbonateConstants* out);
// The search of a cell with its constants computed already; the same values
// as the search from the temperature and dissolved solids.
CarbonateState carbonate_equilibrium(Real tic, Real alkalinity, const CarbonateConstants& c, Real previous_ph,
                                     Real& exponent, Real& power);
// The alkalinity balance of the pH search at log10 of the hydrogen-ion
// activity x (positive where the pH is still too low); for checking roots.
Real carbonate_balance(Real x, Real tic, Real alkalinity, Real t, Real tds, bool salt);

// ---- The kinetics module -------------------------------------------------

class Kinetics {
public:
    // Allocates the work arrays (zero-filled) for the grid and group counts.
    void KINETICS(const ModelState& s);

    void TEMPERATURE_MULTIPLIERS(ModelState& s);
    void PROCESS_RATES(ModelState& s);

    void GENERIC_KINETICS(ModelState& s, Integer j);
    void SUSPENDED_SOLIDS_KINETICS(ModelState& s, Integer j);
    void PO4_KINETICS(ModelState& s);
    void NH4_KINETICS(ModelState& s);
    void NO3_KINETICS(ModelState& s);
    void DSI_KINETICS(ModelState& s);
    void PBSI_KINETICS(ModelState& s);
    void FE_KINETICS(ModelState& s);
    void LDOM_KINETICS(ModelState& s);
    void RDOM_KINETICS(ModelState& s);
    void LPOM_KINETICS(ModelState& s);
    void RPOM_KINETICS(ModelState& s);
    void ALGAE_KINETICS(ModelState& s, Integer j);
    void CBOD_KINETICS(ModelState& s, Integer j);
    void DO_KINETICS(ModelState& s);
    void TIC_KINETICS(ModelState& s);
    void PH_CARBONATE_EQUILIBRIUM(ModelState& s);
    void SEDIMENT_KINETICS(ModelState& s);
    void EPIPHYTON_KINETICS(ModelState& s, Integer je);

    // Adds the step's selected flux masses of IWATERBODY to KINETIC_FLUX_SUM,
    // in kg (the unit the flux labels name).
    void ACCUMULATE_KINETIC_FLUXES(ModelState& s);
    // The derived constituents of every waterbody.
    void DERIVED_CONSTITUENTS(ModelState& s);

    // The operation of the active constituent ICONSTITUENT.
    void CONSTITUENT_KINETICS(ModelState& s);
    // The whole kinetics of the current branch in one step, in calling order:
    // on a kinetics step the pressure ratio, the rates and every active
    // constituent's entry, then on every step sediment and epiphyton.
    void BRANCH_KINETICS(ModelState& s);

    // Work arrays (layer x segment [x group]).
    Array2<Real> ORGANIC_MATTER_TEMPERATURE_MULTIPLIER;
    Array2<Real> SEDIMENT_TEMPERATURE_MULTIPLIER;
    Array2<Real> NITRIFICATION_TEMPERATURE_MULTIPLIER;
    Array2<Real> DENITRIFICATION_TEMPERATURE_MULTIPLIER;
    Array2<Real> DISSOLVED_ORGANIC_MATTER;    // g/m^3, LDOM + RDOM
    Array2<Real> PARTICULATE_ORGANIC_MATTER;  // g/m^3, LPOM + RPOM
    Array2<Real> PHOSPHATE_FROM_CBOD_DECAY;   // g/m^3/s
    Array2<Real> AMMONIUM_FROM_CBOD_DECAY;    // g/m^3/s
    Array2<Real> CARBON_FROM_CBOD_DECAY;      // g/m^3/s
    Array3<Real> ALGAE_TEMPERATURE_MULTIPLIER;
    Array3<Real> ALGAE_RISING_LIMB;
    Array3<Real> ALGAE_FALLING_LIMB;
    Array3<Real> EPIPHYTON_TEMPERATURE_MULTIPLIER;
    Array3<Real> EPIPHYTON_RISING_LIMB;
    Array3<Real> EPIPHYTON_FALLING_LIMB;

    // The ammonium and nitrate preference of the group in hand; a group with
    // a preference form other than 1 or 2 (refused by the control-file
    // reader) would keep the last value.
    Real AMMONIUM_PREFERENCE = 0.0;
    Real NITRATE_PREFERENCE = 0.0;

private:
    // Down the column of one segment: each cell's extinction coefficient,
    // the exponent of its attenuation and the attenuation; the light of each
    // algal group over its saturating light at each cell's bottom and the
    // exponential of its negative (layer x algal group).  One set per
    // thread, for the columns that thread takes.
    struct LightScratch {
        Array1<Real> extinction;
        Array1<Real> exponent;
        Array1<Real> attenuation;
        Array2<Real> bottom;
        Array2<Real> bottom_exp;
    };
    std::vector<LightScratch> light_scratch_;
    // At least one set per thread OpenMP may give a parallel region now.
    void light_scratch_for_threads(Integer nlayers, Integer nalgae);
    // Per cell, log10 of the hydrogen-ion activity the last pH search ended
    // on and its power of ten (the pH seldom changes from step to step).
    Array2<Real> hydrogen_ion_exponent_;
    Array2<Real> hydrogen_ion_activity_;
    // Per CBOD group, the powers of its temperature coefficient.
    std::vector<elementary::PowersOf> cbod_temperature_factor_;
    // Whether the oxygen of the branch in hand has set the gas-transfer
    // velocity of every open-water segment in this kinetics step; the
    // carbon dioxide exchange then takes it as it stands (none of its
    // inputs changes in between).
    bool transfer_velocity_current_ = false;
};

// The ammonium preference of a group: form 1 in proportion to the two
// nitrogen forms, form 2 with the half-saturation k; other forms keep last.
inline Real ammonium_preference(Integer form, Real nh4, Real no3, Real k, Real last) {
    if (form == 1) return nh4 / (nh4 + no3 + 1.0e-20);
    if (form == 2) return nh4 * no3 / ((k + nh4) * (k + no3)) + nh4 * k / ((nh4 + no3 + 1.0e-20) * (k + no3));
    return last;
}

}  // namespace hs

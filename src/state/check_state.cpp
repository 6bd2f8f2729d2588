/*
 * Searches the real-valued arrays of the model state for a NaN or an infinity. One generic lambda
 * is handed to each block of the state in turn, and the first bad value ends the search by an
 * exception.
 */
#include "state/check_state.hpp"

#include <type_traits>

#include "core/finite.hpp"

namespace hs {

void CHECK_STATE_FINITE(ModelState& s, const char* stage) {
    auto scan = [stage](auto& array) {
        using A = std::decay_t<decltype(array)>;
        // The test is made at compile time, so check_finite is never instantiated for integer,
        // logical or text arrays.
        if constexpr (std::is_same_v<typename A::value_type, Real>) check_finite(array, stage);
    };
    // The hydrodynamic planes by their own names, before their owner.
    for (View2<Real>* plane :
         {&s.cell.TIMESTEP_LIMIT_COUNT, &s.cell.U, &s.cell.VERTICAL_VELOCITY, &s.cell.TEMPERATURE,
          &s.cell.WATER_DENSITY, &s.cell.VERTICAL_EDDY_VISCOSITY, &s.cell.VERTICAL_SHEAR_SQUARED,
          &s.cell.SHEAR_STRESS_TOP, &s.cell.SHEAR_STRESS_BOTTOM, &s.cell.HORIZONTAL_MOMENTUM_ADVECTION,
          &s.cell.HORIZONTAL_MOMENTUM_DIFFUSION, &s.cell.PRESSURE_GRADIENT_OLD, &s.cell.VERTICAL_MOMENTUM_ADVECTION,
          &s.cell.PRESSURE_GRADIENT_NEW, &s.cell.GRAVITY_SLOPE_TERM})
        check_finite(*plane, stage);
    // Reached only if the named planes passed.
    s.cell.for_each_array(scan);
    s.conc.for_each_array(scan);
    s.wbset.for_each_array(scan);
    s.wb.for_each_array(scan);
    s.branch.for_each_array(scan);
    s.seg.for_each_array(scan);
    s.param.for_each_array(scan);
    s.rel.for_each_array(scan);
    s.struc.for_each_array(scan);
    s.files.for_each_array(scan);
    s.out.for_each_array(scan);
}

}  // namespace hs

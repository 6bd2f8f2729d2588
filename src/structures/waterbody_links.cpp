#include "structures/waterbody_links.hpp"

#include "core/errors.hpp"

namespace hs {

namespace {
[[noreturn]] void not_built() {
    throw ModelStop("branches joined across waterbodies are not available in this version");
}
}  // namespace

void WaterbodyLinks::WATERBODY(ModelState&) {}
void WaterbodyLinks::UPSTREAM_HEAD_FLOWS(ModelState&) { not_built(); }
void WaterbodyLinks::DOWNSTREAM_HEAD_FLOWS(ModelState&) { not_built(); }
void WaterbodyLinks::UPSTREAM_HEAD_PROFILES(ModelState&) { not_built(); }
void WaterbodyLinks::DOWNSTREAM_HEAD_PROFILES(ModelState&) { not_built(); }
void WaterbodyLinks::UPSTREAM_BRANCH_MOMENTUM(ModelState&) { not_built(); }
void WaterbodyLinks::DOWNSTREAM_BRANCH_MOMENTUM(ModelState&) { not_built(); }
void WaterbodyLinks::UPSTREAM_HEAD_VELOCITY(ModelState&) { not_built(); }
void WaterbodyLinks::UPSTREAM_HEAD_SOURCES(ModelState&, const ArrayBase<Real, 2>&, ArrayBase<Real, 2>&) { not_built(); }
void WaterbodyLinks::DOWNSTREAM_HEAD_SOURCES(ModelState&, const ArrayBase<Real, 2>&, ArrayBase<Real, 2>&) { not_built(); }

}  // namespace hs

// Keyword texts shared by every reader and by set-up.  Keywords are
// 8-character texts compared whole and exactly, so they are right-justified.
#pragma once

#include "core/types.hpp"

namespace hs {

inline constexpr const char* KEYWORD_ON = "      ON";
inline constexpr const char* KEYWORD_OFF = "     OFF";

// A switch is on only when it reads exactly "      ON".
inline bool is_on(const Keyword& k) { return k == KEYWORD_ON; }
// The four forcing switches are off only when they read exactly "     OFF".
inline bool is_off(const Keyword& k) { return k == KEYWORD_OFF; }

}  // namespace hs

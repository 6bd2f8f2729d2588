// Names of the files of a case.  Every file name of a case is relative to
// its directory; messages name a file as the user can find it from where the
// program was started.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace hs {

inline std::string case_display_name(const std::filesystem::path& case_dir, const std::string& name) {
    if (case_dir.empty() || case_dir == ".") return name;
    return (case_dir / name).string();
}

// The restart file of the restart output scheduled on Julian day `day`:
// "rso", the day's whole part (truncated toward zero), ".opt".  The name
// must fit RESTART_FILE_NAME_LENGTH characters, so the day may have at most
// five characters (a minus sign included).
inline constexpr std::size_t RESTART_FILE_NAME_LENGTH = 12;
inline std::string restart_file_name(double day) {
    char text[512];
    std::snprintf(text, sizeof text, "%.0f", std::trunc(day) + 0.0);  // + 0.0: no "-0"
    return "rso" + std::string(text) + ".opt";
}

}  // namespace hs

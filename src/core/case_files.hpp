// Names of the files of a case.  Every file name of a case is relative to
// its directory; messages name a file as the user can find it from where the
// program was started.
#pragma once

#include <filesystem>
#include <string>

namespace hs {

inline std::string case_display_name(const std::filesystem::path& case_dir, const std::string& name) {
    if (case_dir.empty() || case_dir == ".") return name;
    return (case_dir / name).string();
}

}  // namespace hs

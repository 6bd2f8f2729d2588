// Where the case gave the values that set-up and the boundary data check
// after the control file is closed: the names of the files as messages show
// them, and the line of the record that held each value, so that a refusal
// made late still points at the line to mend.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hs {

// A file named on a file-name card of the control file.
struct NamedFile {
    std::string name;   // as written (columns 9-80, trailing blanks removed)
    int line = 0;       // line of the record that names it
    std::string card;
    std::string field;
    long entity = 1;    // waterbody, branch or tributary of a card of one name per entity
    bool output = false;
};

struct InputLines {
    std::string control_file = "hs_con.npt";   // as messages name it (with the case directory)
    std::filesystem::path case_dir = ".";      // where the case's file names are relative to
    std::vector<NamedFile> named_files;         // every name of the file-name cards, in file order
    std::vector<std::string> bathymetry_file;  // per waterbody, as messages name it

    // The n-th value read under `key` (a field name) is entity n.
    void note(const std::string& key, int line) { lines_[key].push_back(line); }
    // The value of `entity` (1-based) under `key`.
    void note_at(const std::string& key, long entity, int line) {
        auto& v = lines_[key];
        if (entity < 1) return;
        if (v.size() < static_cast<std::size_t>(entity)) v.resize(static_cast<std::size_t>(entity), 0);
        v[static_cast<std::size_t>(entity - 1)] = line;
    }
    // Line of entity `entity` under `key`; 0 when it was not noted.
    int line(const std::string& key, long entity = 1) const {
        const auto it = lines_.find(key);
        if (it == lines_.end() || entity < 1 || static_cast<std::size_t>(entity) > it->second.size()) return 0;
        return it->second[static_cast<std::size_t>(entity - 1)];
    }
    // Every key noted so far (the field names read), in alphabetical order.
    std::vector<std::string> keys() const {
        std::vector<std::string> k;
        for (const auto& [key, lines] : lines_) k.push_back(key);
        return k;
    }
    // Name of the bathymetry file of waterbody w as messages show it.
    std::string bathymetry(long w) const {
        if (w < 1 || static_cast<std::size_t>(w) > bathymetry_file.size()) return "";
        return bathymetry_file[static_cast<std::size_t>(w - 1)];
    }

private:
    std::map<std::string, std::vector<int>> lines_;
};

}  // namespace hs

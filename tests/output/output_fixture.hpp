// A small case for the output tests: the set-up fixture's grid (one branch
// of segments 2..7, 8 layers of 1 m) inside a whole Model whose case
// directory is a fresh temporary directory, with the calendar texts and the
// run title set.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../setup/setup_fixture.hpp"
#include "driver/model.hpp"
#include "output/output.hpp"

namespace hs::output_testing {

using setup_testing::CaseSpec;
using setup_testing::SetupCase;
using setup_testing::TempDir;

struct OutputCase {
    TempDir dir;
    std::unique_ptr<Model> model;
    ModelState& s() { return model->state; }

    explicit OutputCase(const CaseSpec& spec = CaseSpec{}, void (*dims)(Dimensions&) = nullptr,
                        void (*before_geometry)(ModelState&) = nullptr) {
        SetupCase c(spec, dims);
        if (before_geometry) before_geometry(c.s());
        c.geometry();
        model = std::make_unique<Model>(dir.path);
        model->state = std::move(*c.state);
        auto& r = s().run;
        r.MONTH_NAME = Text<9>("    April");
        r.GDAY = 10;
        r.CALENDAR_YEAR = 2026;
        r.JDAY = 100.5;
        r.ELTM = 0.5;
        r.DEGREES_C = Text<2>(std::string{static_cast<char>(248), 'C'});
        r.ESCAPE_CHARACTER = Text<1>(std::string(1, static_cast<char>(27)));
        for (int n = 0; n < 11; ++n) s().dims.RUN_TITLE[static_cast<std::size_t>(n)] = Text<72>("Title " + std::to_string(n + 1));
    }

    // The text written to an output file by `write`, read back whole.
    template <class W>
    std::string text_of(W write, bool binary = false) {
        static int counter = 0;
        const auto path = dir.path / ("scratch_" + std::to_string(counter++));
        OutputFile f;
        f.create(path, path.string(), binary);
        write(f);
        f.close();
        return read(path);
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream t;
        t << in.rdbuf();
        return t.str();
    }
};

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& t) {
    std::vector<std::string> v;
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

}  // namespace hs::output_testing

#include "driver/hydrostrat.hpp"

#include <ctime>
#include <fstream>
#include <iostream>
#include <string>

#include "control/read_dimensions.hpp"
#include "core/array.hpp"
#include "core/errors.hpp"
#include "core/records.hpp"

namespace hs {

namespace {

const char* const USAGE =
    "usage: hydrostrat [CASE_DIR]\n"
    "\n"
    "Runs the HYDROSTRAT case whose files lie in CASE_DIR (default: the current\n"
    "directory).  The control file hs_con.npt and every file it names are read\n"
    "from CASE_DIR, and the output files are written there.\n"
    "\n"
    "Exit status: 0 normal end, 1 fatal model condition (see hs.err),\n"
    "2 bad input or usage.\n";

double processor_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

void HYDROSTRAT(Model& model) {
    ModelState& s = model.state;

    // ---- Start-up: control file, dimensions and the model state ----
    s.run.CPU_TIME_START = processor_seconds();

    RecordFile control(model.display_name("hs_con.npt"), model.case_file("hs_con.npt").string());
    READ_TITLE_AND_DIMENSIONS(control, s.dims);
    ALLOCATE_MODEL_STATE(s);
    model.transport.TRANSPORT(s);
}

int run_main(int argc, char** argv) {
    Model model;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            return 0;
        }
        if (!arg.empty() && arg[0] == '-') {
            std::cerr << "hydrostrat: error: unknown option " << arg << "\n" << USAGE;
            return 2;
        }
        if (a != 1 || argc > 2) {
            std::cerr << "hydrostrat: error: only one case directory may be given\n" << USAGE;
            return 2;
        }
        model.case_dir = arg;
    }
    if (!std::filesystem::is_directory(model.case_dir)) {
        std::cerr << "hydrostrat: error: " << model.case_dir.string() << ": not a directory\n";
        return 2;
    }

    try {
        HYDROSTRAT(model);
    } catch (const InputError& e) {
        std::cerr << "hydrostrat: error: " << e.what() << "\n";
        return 2;
    } catch (const AllocationError& e) {
        std::cerr << "hydrostrat: error: " << e.what() << "\n";
        return 2;
    } catch (const ModelStop& e) {
        std::cerr << "hydrostrat: error: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "hydrostrat: error: internal error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace hs

// hydrostrat [CASE_DIR]: runs the case whose files lie in CASE_DIR.
#include "driver/hydrostrat.hpp"

int main(int argc, char** argv) { return hs::run_main(argc, argv); }

#!/usr/bin/env python3
"""Writes graph.npt of the example reservoir: one line per constituent slot
of its control file (dissolved solids, one suspended-solids group, the
nutrients and organic matter, one CBOD group, two algal groups, dissolved
oxygen, inorganic carbon and alkalinity), the 15 hydrodynamic fields and the
23 derived constituents.  No run-time graph is switched on.

Run:  python3 make_graph_file.py   (in this directory).
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "river_reservoir"))

from graph_file import write_graph_file  # noqa: E402

SLOTS = ["TDS", "SS", "PO4", "NH4", "NO3", "DSI", "PBSI", "FE", "LDOM", "RDOM", "LPOM", "RPOM",
         "CBOD", "ALGAE", "ALGAE", "DO", "TIC", "ALK"]

if __name__ == "__main__":
    write_graph_file(os.path.join(HERE, "graph.npt"), SLOTS, "Graph control file of the example reservoir")

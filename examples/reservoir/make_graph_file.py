#!/usr/bin/env python3
"""Writes graph.npt of the example reservoir: one line per constituent slot
of its control file (dissolved solids, one suspended-solids group, the
nutrients and organic matter, one CBOD group, two algal groups, dissolved
oxygen, inorganic carbon and alkalinity), the 15 hydrodynamic fields and the
23 derived constituents.  Three run-time graphs are switched on: the
temperature, the horizontal velocity (on a range that suits a reservoir's
slow currents) and the dissolved oxygen.

Run:  python3 make_graph_file.py   (in this directory).
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "river_reservoir"))

from graph_file import number, write_graph_file  # noqa: E402

SLOTS = ["TDS", "SS", "PO4", "NH4", "NO3", "DSI", "PBSI", "FE", "LDOM", "RDOM", "LPOM", "RPOM",
         "CBOD", "ALGAE", "ALGAE", "DO", "TIC", "ALK"]

ON = "      ON"

# Graphs switched on: (line of the file counted from 0, new range or None).
CONSTITUENT_FIRST_LINE = 3
HYDRODYNAMIC_FIRST_LINE = CONSTITUENT_FIRST_LINE + len(SLOTS) + 2
GRAPHS = [
    (HYDRODYNAMIC_FIRST_LINE + 1, (-0.05, 0.05)),          # horizontal velocity, m/s
    (HYDRODYNAMIC_FIRST_LINE + 3, None),                   # temperature
    (CONSTITUENT_FIRST_LINE + SLOTS.index("DO"), None),    # dissolved oxygen
]


def switch_on(path):
    with open(path) as f:
        lines = f.read().split("\n")
    for n, limits in GRAPHS:
        line = lines[n].ljust(77)
        if limits is not None:
            line = line[:53] + number(limits[0]) + number(limits[1]) + line[69:]
        lines[n] = line[:69] + ON
    with open(path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    target = os.path.join(HERE, "graph.npt")
    write_graph_file(target, SLOTS, "Graph control file of the example reservoir")
    switch_on(target)

#!/usr/bin/env python3
"""Writes the every-kind case of the damaged-input tests: the river-reservoir
example (examples/river_reservoir/make_case.py) with one structure of every
kind and a file of every kind the boundary data reads.

  - a pipe from segment 16 to 18, a spillway and a gate at the dam (segments
    23 and 22, leaving the grid), and a pump from the reservoir's segment 15
    into the river's segment 5, each with its end cards and dissolved gas;
  - the river's upstream end an external head (elevation, temperature and
    concentration profiles) in place of its inflow;
  - the river's temperature from a longitudinal profile file;
  - light extinction from files, a gate file, a distributed tributary with
    concentrations and precipitation with concentrations on the reservoir.

The example's generator is run with these changes applied to its text, so
that both cases keep one geometry.  Run:  python3 make_case.py
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "..", "examples", "river_reservoir")

CHANGES = [
    ('c.record("STRUCTS", [1, 1, 1, 1, 0, 0, 0, 0])', 'c.record("STRUCTS", [1, 1, 1, 1, 1, 1, 1, 1])'),
    ('c.record("BRANCH", [RIVER_FIRST, RIVER_LAST, 0, RESERVOIR_FIRST,',
     'c.record("BRANCH", [RIVER_FIRST, RIVER_LAST, -1, RESERVOIR_FIRST,'),
    ('c.record("INITIAL", [real(8.0), real(0.0), "   FRESH"])',
     'c.record("INITIAL", [real(-2.0), real(0.0), "   FRESH"])   # longitudinal profile'),
    ('''    for _ in range(NW):
        c.record("CALC", [ON, ON, ON, OFF, ON, OFF])''',
     '''    c.record("CALC", [ON, ON, ON, OFF, ON, OFF])
    c.record("CALC", [ON, ON, ON, OFF, ON, ON])'''),
    ('''    for _ in range(NB):
        c.record("DST TRIB", [OFF])''',
     '''    c.record("DST TRIB", [OFF])
    c.record("DST TRIB", [ON])'''),
    ('''    c.header("Distributed tributary constituents", "CDTBR      BR 1    BR 2")
    for n in SLOTS:
        c.list(n, [OFF] * NB)
    c.header("Precipitation constituents", "CPRBR      BR 1    BR 2")
    for n in SLOTS:
        c.list(n, [OFF] * NB)''',
     '''    c.header("Distributed tributary constituents", "CDTBR      BR 1    BR 2")
    for n in SLOTS:
        c.list(n, [OFF, ON if n in ("TDS", "DO") else OFF])
    c.header("Precipitation constituents", "CPRBR      BR 1    BR 2")
    for n in SLOTS:
        c.list(n, [OFF, ON if n == "TDS" else OFF])'''),
    ('c.record("EXTINCT", [real(0.45), real(0.01), real(0.01), real(0.45), OFF, OFF])',
     'c.record("EXTINCT", [real(0.45), real(0.01), real(0.01), real(0.45), ON, ON])'),
    ('''    c.record("PIPES")''',
     '''    c.record("PIPES", [16, 18, real(118.0), real(117.5), real(1.0), real(2000.0), real(0.015), real(0.5),
                       "    DOWN"])'''),
    ('''    c.record("PIPE UP")''', '''    c.record("PIPE UP", [" DENSITY", real(0.0), real(0.0), 2, NLAYERS - 1])'''),
    ('''    c.record("PIPE DN")''', '''    c.record("PIPE DN", [" DENSITY", real(0.0), real(0.0), 2, NLAYERS - 1])'''),
    ('''    c.record("SPILLWAY")''',
     '''    c.record("SPILLWAY", [23, 0, real(133.0), real(5.0), real(1.5), real(5.0), real(1.5), "    DOWN"])'''),
    ('''    c.record("SPILL UP")''', '''    c.record("SPILL UP", [" DENSITY", real(0.0), real(0.0), 2, NLAYERS - 1])'''),
    ('''    c.record("SPILL DN")''', '''    c.record("SPILL DN", [" DENSITY", real(0.0), real(0.0), 2, NLAYERS - 1])'''),
    ('''    c.record("SPILLGAS")''', '''    c.record("SPILLGAS", [OFF, 0, real(0.0), real(0.0), real(0.0)])'''),
    ('''    c.record("GATES")''',
     '''    c.record("GATES", [22, 0, real(110.0), real(1.0), real(1.5), real(1.0), real(1.0), real(1.5), real(1.0),
                       "    DOWN"])'''),
    ('''    c.record("GATEWEIR")''', '''    c.record("GATEWEIR", [real(1.0), real(1.5), real(1.0), real(1.5), "     ZGT"])'''),
    ('''    c.record("GATE UP")''', '''    c.record("GATE UP", [" DENSITY", real(0.0), real(0.0), 2, NLAYERS - 1])'''),
    ('''    c.record("GATE DN")''', '''    c.record("GATE DN", [" DENSITY", real(0.0), real(0.0), 2, NLAYERS - 1])'''),
    ('''    c.record("GATEGAS")''', '''    c.record("GATEGAS", [OFF, 0, real(0.0), real(0.0), real(0.0)])'''),
    ('''    c.record("PUMPS")''',
     '''    c.record("PUMPS", [15, 5, real(115.0), real(120.0), real(125.0), real(120.0), real(118.0), real(1.5),
                       "    DOWN"])'''),
    ('''    c.record("PUMPEND")''', '''    c.record("PUMPEND", [" DENSITY", real(0.0), real(0.0), 2, NLAYERS - 1])'''),
    ('names_card("Gate file (no gates)", "QGT FILE", [""])', 'names_card("Gate file", "QGT FILE", ["gate.npt"])'),
    ('["qin_br1.npt", ""]', '["", ""]'),
    ('["tin_br1.npt", ""]', '["", ""]'),
    ('["cin_br1.npt", ""]', '["", ""]'),
    ('names_card("Light extinction file per waterbody (not used)", "EXT FILE", ["", ""])',
     'names_card("Light extinction file per waterbody", "EXT FILE", ["ext_wb1.npt", "ext_wb2.npt"])'),
    ('names_card("Longitudinal profile file per waterbody (not used)", "LPR FILE", ["", ""])',
     'names_card("Longitudinal profile file per waterbody", "LPR FILE", ["lpr_wb1.npt", ""])'),
    ('''                         ("Downstream head concentration file (not used)", "CDH FILE")]:
        names_card(title, label, ["", ""])''',
     '''                         ("Downstream head concentration file (not used)", "CDH FILE")]:
        stem = label[:3].lower()
        used = {"QDT": 2, "TDT": 2, "CDT": 2, "PRE": 2, "TPR": 2, "CPR": 2, "EUH": 1, "TUH": 1, "CUH": 1}
        b = used.get(label[:3])
        names_card(title, label, ["%s_br%d.npt" % (stem, b) if b == jb else "" for jb in (1, 2)])'''),
]


def main():
    source = open(os.path.join(EXAMPLE, "make_case.py")).read()
    for old, new in CHANGES:
        if old not in source:
            raise SystemExit("the example generator no longer holds: " + old)
        source = source.replace(old, new, 1)
    namespace = {"__name__": "every_kind", "__file__": os.path.join(HERE, "make_case_every_kind.py")}
    import sys
    sys.path.insert(0, EXAMPLE)
    exec(compile(source, "make_case (every kind)", "exec"), namespace)
    namespace["HERE"] = HERE
    namespace["main"]()
    # The river's upstream end is a head: it takes no inflow files.
    for name in ("qin_br1.npt", "tin_br1.npt", "cin_br1.npt"):
        os.remove(os.path.join(HERE, name))
    write_extra_files(namespace)


def write_extra_files(m):
    out = lambda name: os.path.join(HERE, name)
    const = m["write_constant_file"]
    field, real = m["field"], m["real"]
    NLAYERS = m["NLAYERS"]
    const(out("gate.npt"), "Gate opening of gate 1", "m", ["GATE"], [1.5])
    for w in (1, 2):
        const(out("ext_wb%d.npt" % w), "Light extinction of waterbody %d" % w, "1/m", ["EXH2O"], [0.5])
    for stem, caption, names, values in [("qdt", "m^3/s", ["QDT"], [0.5]), ("tdt", "deg C", ["TDT"], [12.0]),
                                         ("cdt", "g/m^3: TDS, DO", ["TDS", "DO"], [200.0, 9.0]),
                                         ("pre", "m/s", ["PRE"], [1.0e-8]), ("tpr", "deg C", ["TPR"], [10.0]),
                                         ("cpr", "g/m^3: TDS", ["TDS"], [5.0])]:
        const(out("%s_br2.npt" % stem), "Reservoir %s" % stem, caption, names, values)
    const(out("euh_br1.npt"), "Upstream head of the river", "m", ["ELUH"], [m["river_grid_bottom"](1) + 18.5])

    # Profiles at the head: the bottom layer of the river's first segment
    # less one values, nine to a line; concentrations one group per
    # constituent carried at heads (dissolved solids and oxygen).
    kb = max(k for k in range(2, NLAYERS + 1) if m["river_width"](k, 2) > 0.0)
    n = kb - 1

    def profile_lines(day, value):
        texts = [field(real(value, 3))] * n
        lines = [field(real(day)) + "".join(texts[:9])]
        for k in range(9, n, 9):
            lines.append(" " * 8 + "".join(texts[k:k + 9]))
        return lines

    for name, groups in [("tuh_br1.npt", [9.0]), ("cuh_br1.npt", [180.0, 10.5])]:
        lines = ["Upstream head profile of the river", "layers 2 to %d" % kb, "    JDAY"]
        for day in (1.0, 366.0):
            for value in groups:
                lines += profile_lines(day, value)
        with open(out(name), "w") as f:
            f.write("\n".join(lines) + "\n")

    # Longitudinal profile of the river's temperature: per segment 2 .. 11
    # the layers from the surface layer 4 to the segment's bottom layer.
    lines = ["Longitudinal temperature profile of the river"]
    for i in range(2, 12):
        bottom = max(k for k in range(2, NLAYERS + 1) if m["river_width"](k, i) > 0.0)
        values = [8.0 + 0.1 * i] * (bottom - 4 + 1)
        lines += ["", "segment %d" % i]
        for j in range(0, len(values), 9):
            lines.append("PROFILE ".ljust(8) + "".join(field(real(v, 2)) for v in values[j:j + 9]))
    with open(out("lpr_wb1.npt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the river-reservoir case: a sloped river in one waterbody that runs
into a level reservoir in a second waterbody with thicker layers.

  Waterbody 1, the river: branch 1, computational segments 2-11 (1 and 12 are
  its boundary segments), 1000 m each, bed slope 0.0001, layers of 1 m.  The
  water stands 18.5 m above the grid bottom all along the slope (in layer 3),
  4.5 m above the bed.  Its upstream end takes the river inflow; its
  downstream end is joined as a head to the reservoir's first segment.
  Waterbody 2, the reservoir: branch 2, segments 14-23 (13 and 24 boundary
  segments), 1000 m each, level, layers of 2 m over the same 22 layer
  indices, water surface at 135 m.  Its upstream end is fed by the river (the
  two ends point at each other); a dam with one outlet closes its downstream
  end.  An internal weir (a sill) at segment 19, a tributary into segment 20
  and a withdrawal from segment 22.
  Structures, one of each kind: a pipe (culvert) from river segment 6 to
  reservoir segment 16, a spillway in line at the dam (crest 134.8 m, out of
  the model), a lateral gate offtake at segment 21 (sill 125 m, out of the
  model, opening from qgt.npt: open until day 120.6, closed from day 120.7) and a pump
  from reservoir segment 18 back into river segment 4 (days 120.3 to 120.9, on
  above 134 m, off at 133 m).  The dissolved gas of the spillway and gate
  releases is computed (110 % and 105 % of saturation below them).

Constituents: one generic constituent (water age), one suspended-solids
group, one CBOD group and one algal group; dissolved solids, water age and
dissolved oxygen are computed.  The reservoir starts from a vertical profile
of temperature and dissolved oxygen (vpr_wb2.npt); the river from uniform
values.  The run covers Julian days 120 to 125.

Files written: hs_con.npt, graph.npt, bth_wb1.npt, bth_wb2.npt, vpr_wb2.npt,
met_wb1.npt, met_wb2.npt, wsc.npt, shd.npt, qin_br1.npt, tin_br1.npt,
cin_br1.npt, qot_br2.npt, qtr_tr1.npt, ttr_tr1.npt, ctr_tr1.npt, qwd.npt, qgt.npt.
The time-varying files hold constant values in two records (days 1 and 366):
three header lines, then records with the Julian day in columns 1-8 and the
values in 8-column fields.

Every control-file record is written in 8-column fields: columns 1-8 hold a
label and field n columns 8n+1 to 8n+8; the bathymetry holds ten fields per
record without a label.  Run:  python3 make_case.py   (in this directory).
"""

import math
import os
import sys

from graph_file import write_graph_file

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))

from case_writer import (OFF, ON, ControlFile, bathymetry_lines, continued_record, field,  # noqa: E402
                         open_water_shade_lines, real, write_lines)

NSEGMENTS = 24
NLAYERS = 22
SEGMENT_LENGTH = 1000.0

# Waterbody 1: the river.
RIVER_FIRST, RIVER_LAST = 2, 11
RIVER_SLOPE = 0.0001
RIVER_LAYER = 1.0
RIVER_GRID_BOTTOM = 116.5     # m, grid bottom at the river's downstream boundary segment
RIVER_SURFACE_ABOVE_GRID = 18.5
RIVER_BED_ABOVE_GRID = 14.0

# Waterbody 2: the reservoir.
RESERVOIR_FIRST, RESERVOIR_LAST = 14, 23
RESERVOIR_LAYER = 2.0
RESERVOIR_GRID_BOTTOM = 100.0
RESERVOIR_SURFACE = 135.0
RESERVOIR_BED_UPSTREAM, RESERVOIR_BED_DAM = 126.0, 104.0

WEIR_SEGMENT, WEIR_TOP, WEIR_BOTTOM = 19, 14, 19
TRIBUTARY_SEGMENT = 20
WITHDRAWAL_SEGMENT, WITHDRAWAL_ELEVATION = 22, 112.0

# The hydraulic structures, one of each kind.
PIPE_FROM, PIPE_TO = 6, 16                 # river segment 6 to reservoir segment 16, lateral
PIPE_UPSTREAM_INVERT, PIPE_DOWNSTREAM_INVERT = 132.0, 131.9
PIPE_DIAMETER, PIPE_LENGTH = 0.8, 300.0
SPILLWAY_CREST = 134.8                     # in line at the dam, out of the model
GATE_SEGMENT, GATE_SILL = 21, 125.0        # lateral offtake, out of the model
GATE_OPENINGS = [(1.0, 0.1), (120.6, 0.1), (120.7, 0.0), (366.0, 0.0)]
PUMP_FROM, PUMP_TO = 18, 4                 # reservoir segment 18 back into river segment 4
PUMP_ELEVATION, PUMP_START, PUMP_END = 128.0, 120.3, 120.9
PUMP_ON, PUMP_OFF, PUMP_FLOW = 134.0, 133.0, 0.5

SLOTS = ["TDS", "AGE", "SS", "PO4", "NH4", "NO3", "DSI", "PBSI", "FE", "LDOM", "RDOM", "LPOM", "RPOM",
         "CBOD", "ALGAE", "DO", "TIC", "ALK"]
ACTIVE = ["TDS", "AGE", "DO"]

START_DAY, END_DAY = 120.0, 125.0


# ---------------------------------------------------------------------------
# Geometry

SINA = math.sin(math.atan(RIVER_SLOPE))
COSA = math.cos(math.atan(RIVER_SLOPE))


def river_grid_bottom(i):
    """Grid bottom of river segment i (1-12) as the model places it: the
    bottom elevation at the last segment, rising upstream along the slope; the
    upstream boundary segment level with segment 2, the downstream one (a head
    boundary) a segment length further down."""
    j = min(max(i, RIVER_FIRST), RIVER_LAST)
    bottom = RIVER_GRID_BOTTOM + SINA * SEGMENT_LENGTH * (RIVER_LAST - j)
    if i > RIVER_LAST:
        bottom -= SINA * SEGMENT_LENGTH
    return bottom


def river_width(k, i):
    """Layer k of river segment i: open above the bed (14 m above the grid
    bottom, so layers 2-7), 34 m wide at the top narrowing to 22 m."""
    if i < RIVER_FIRST or i > RIVER_LAST or k == 1 or k == NLAYERS:
        return 0.0
    bottom_above_grid = (NLAYERS - k - 1) * RIVER_LAYER
    if bottom_above_grid < RIVER_BED_ABOVE_GRID:
        return 0.0
    return 22.0 + 2.0 * (7 - k) + 0.2 * (i - RIVER_FIRST)


def reservoir_bed(i):
    return RESERVOIR_BED_UPSTREAM + (RESERVOIR_BED_DAM - RESERVOIR_BED_UPSTREAM) * (i - RESERVOIR_FIRST) / (
        RESERVOIR_LAST - RESERVOIR_FIRST)


def reservoir_width(k, i):
    """Layer k of reservoir segment i: open where the layer's centre lies above
    the bed, widening towards the dam and towards the surface."""
    if i < RESERVOIR_FIRST or i > RESERVOIR_LAST or k == 1 or k == NLAYERS:
        return 0.0
    top = RESERVOIR_GRID_BOTTOM + (NLAYERS - k) * RESERVOIR_LAYER
    centre = top - 0.5 * RESERVOIR_LAYER
    bed = reservoir_bed(i)
    if centre <= bed:
        return 0.0
    top_width = 300.0 + 70.0 * (i - RESERVOIR_FIRST)
    relative = (centre - bed) / (RESERVOIR_GRID_BOTTOM + (NLAYERS - 2) * RESERVOIR_LAYER - bed)
    return round(max(20.0, top_width * min(1.0, relative) ** 0.5), 1)


def write_bathymetry(path, first, last, layer, width, surface, title):
    segments = range(first - 1, last + 2)
    blocks = [("Segment lengths (m)", [real(SEGMENT_LENGTH, 1) for _ in segments]),
              ("Initial water-surface elevations (m)", [real(surface(i), 3) for i in segments]),
              ("Segment orientations (rad)", [real(0.8, 3) for _ in segments]),
              ("Bottom friction (Manning's n)", [real(0.035, 3) for _ in segments]),
              ("Layer thicknesses (m)", [real(layer, 2) for _ in range(NLAYERS)])]
    blocks += [("Cell widths of segment %d (m), layers 1-%d" % (i, NLAYERS),
                [real(width(k, i), 1) for k in range(1, NLAYERS + 1)]) for i in segments]
    write_lines(path, bathymetry_lines(title, blocks))


# ---------------------------------------------------------------------------
# Control file

def write_control_file(path):
    c = ControlFile()
    NW, NB = 2, 2

    c.lines += [
        "HYDROSTRAT control file - river running into a reservoir",
        "Title card: ten lines of run description follow",
        "TITLE C ...............................title................................",
        "        River-reservoir case: a sloped river (waterbody 1, layers of 1 m)",
        "        runs into a level reservoir (waterbody 2, layers of 2 m)",
        "        Sill at segment 19, tributary into segment 20, withdrawal at 22",
        "        One outlet at the dam; dissolved solids, water age and oxygen",
    ] + ["        "] * 6
    c.header("Grid dimensions: waterbodies, branches, segments, layers",
             "GRID     NWATERB NBRANCH NSEGMNT NLAYERS")
    c.record("GRID", [NW, NB, NSEGMENTS, NLAYERS])
    c.header("Structure dimensions",
             "STRUCTS  NTRIBUT NOUTLET  NWEIRS NWITHDR  NGATES NSPILLW  NPIPES  NPUMPS")
    c.record("STRUCTS", [1, 1, 1, 1, 1, 1, 1, 1])
    c.header("Constituent dimensions", "CONSTIT  NGENERC   NSSOL  NALGAE  NEPIPH   NCBOD")
    c.record("CONSTIT", [1, 1, 1, 0, 1])
    c.header("List dimensions", "LISTS    NLISTMX")
    c.record("LISTS", [10])

    c.header("Time limits", "TIME       START     END    YEAR")
    c.record("TIME", [real(START_DAY), real(END_DAY), 2022])
    c.header("Timestep control", "DLT      NDLTDAT  DLTMIN")
    c.record("DLT", [1, real(1.0)])
    c.header("Timestep dates", "DLTDATE  JDAY ...")
    c.list("DLTDATE", [real(START_DAY)])
    c.header("Maximum timesteps", "DLTMAX   seconds ...")
    c.list("DLTMAX", [real(300.0, 1)])
    c.header("Fractions of the stable timestep", "DLTFRAC  fraction ...")
    c.list("DLTFRAC", [real(0.9)])
    c.header("Timestep limits per waterbody", "DLTLIM   VISCOUS   WAVES")
    for _ in range(NW):
        c.record("DLTLIM", [ON, ON])
    c.header("Branches: segments, head codes, flow links, minimum layers, slope",
             "BRANCH        US      DS     UHS     DHS     UQB     DQB   NLMIN   SLOPE")
    # The river's downstream end and the reservoir's upstream end point at
    # each other: a flow link across the two waterbodies.
    c.record("BRANCH", [RIVER_FIRST, RIVER_LAST, 0, RESERVOIR_FIRST, 0, 0, 2, real(RIVER_SLOPE, 4)])
    c.record("BRANCH", [RESERVOIR_FIRST, RESERVOIR_LAST, RIVER_LAST, 0, 0, 0, 2, real(0.0)])
    c.header("Waterbodies: location, grid bottom elevation, branches",
             "WATERBOD    LAT    LONG   ELBOT      BS      BE    JBDN")
    c.record("WATERBOD", [real(47.1), real(9.4), real(RIVER_GRID_BOTTOM, 2), 1, 1, 1])
    c.record("WATERBOD", [real(47.1), real(9.5), real(RESERVOIR_GRID_BOTTOM, 2), 2, 2, 2])
    c.header("Initial conditions: temperature, ice, water type", "INITIAL  T2I    ICEI    WTYPE")
    c.record("INITIAL", [real(8.0), real(0.0), "   FRESH"])
    c.record("INITIAL", [real(-1.0), real(0.0), "   FRESH"])   # vertical profile
    c.header("Balances and sources", "CALC      VBC     EBC     MBC     PQC     EVC     PRC")
    for _ in range(NW):
        c.record("CALC", [ON, ON, ON, OFF, ON, OFF])
    c.header("Forcing switches", "FORCING  WINDC   QINC    QOUTC   HEATC")
    for _ in range(NW):
        c.record("FORCING", [ON, ON, ON, ON])
    c.header("Interpolation of branch inputs", "INTERP   QINIC   DTRIC   HDIC")
    for _ in range(NB):
        c.record("INTERP", [ON, OFF, OFF])
    c.header("Heat exchange: method, switches, evaporation wind function, wind height",
             "HEATEXCH SLHTC   SROC    RHEVC   METIC   FETCHC     AFW     BFW     CFW   WINDH")
    for _ in range(NW):
        c.record("HEATEXCH", ["    TERM", OFF, OFF, ON, OFF, real(9.2), real(0.46), real(2.0), real(2.0)])
    c.header("Ice cover", "ICE      ICEC    SLICEC   ALBEDO   HWICE    BICE    GICE  ICEMIN     ICET2")
    for _ in range(NW):
        c.record("ICE", [OFF, "  DETAIL", real(0.25), real(10.0), real(0.6), real(0.07), real(0.05), real(3.0)])
    c.header("Transport scheme", "TRANSPRT SLTRC   THETA")
    c.record("TRANSPRT", ["  UPWIND", real(0.55)])
    c.record("TRANSPRT", ["ULTIMATE", real(0.55)])
    c.header("Friction and sediment heat", "HYDCOEF       AX      DX    CBHE    TSED      FI   TSEDF FRICC")
    for _ in range(NW):
        c.record("HYDCOEF", [real(1.0), real(1.0), real(0.3), real(11.5), real(0.01), real(1.0), "    MANN"])
    c.header("Vertical eddy viscosity", "EDDYVISC AZC     AZSLC    AZMAX")
    for _ in range(NW):
        c.record("EDDYVISC", ["    NICK", "     IMP", real(1.0)])

    # Structure cards: the dam outlet of branch 2, the sill, the withdrawal
    # and the tributary.
    c.header("Outlet structures per branch", "OUTLETS  NSTR")
    c.record("OUTLETS", [0])
    c.record("OUTLETS", [1])
    for title, label, values in [
            ("Outlet interpolation", "STRIC", [ON]),
            ("Outlet top layer limits", "KTSTR", [2]),
            ("Outlet bottom layer limits", "KBSTR", [NLAYERS - 1]),
            ("Outlet sink types", "SINKC", ["    LINE"]),
            ("Outlet centreline elevations (m)", "ESTR", [real(106.0, 2)]),
            ("Outlet widths (m)", "WSTR", [real(20.0, 2)])]:
        c.header(title, label.ljust(8) + " per structure")
        c.list(label, [])       # branch 1: no outlet
        c.list(label, values)   # branch 2: the dam
    # One structure of every kind (see the module text).
    nl = NLAYERS - 1
    c.header("Pipes", "PIPES     IUPI    IDPI    EUPI    EDPI     WPI   DLXPI     FPI  FMINPI  LATPIC")
    c.record("PIPES", [PIPE_FROM, PIPE_TO, real(PIPE_UPSTREAM_INVERT), real(PIPE_DOWNSTREAM_INVERT),
                       real(PIPE_DIAMETER), real(PIPE_LENGTH), real(0.013), real(0.5), "     LAT"])
    c.header("Pipe upstream ends", "PIPE UP  PDPIC    ETPI    EBPI    KTPI    KBPI")
    c.record("PIPE UP", [" DENSITY", real(0.0), real(0.0), 2, nl])
    c.header("Pipe downstream ends", "PIPE DN  PDPIC    ETPI    EBPI    KTPI    KBPI")
    c.record("PIPE DN", [" DENSITY", real(0.0), real(0.0), 2, nl])
    c.header("Spillways", "SPILLWAY  IUSP    IDSP     ESP    A1SP    B1SP    A2SP    B2SP  LATSPC")
    c.record("SPILLWAY", [RESERVOIR_LAST, 0, real(SPILLWAY_CREST), real(3.0), real(1.5), real(0.0), real(0.5),
                          "    DOWN"])
    c.header("Spillway upstream ends", "SPILL UP PUSPC    ETUS    EBUS    KTUS    KBUS")
    c.record("SPILL UP", [" DENSITY", real(0.0), real(0.0), 2, 5])
    c.header("Spillway downstream ends", "SPILL DN PDSPC    ETDS    EBDS    KTDS    KBDS")
    c.record("SPILL DN", [" DENSITY", real(0.0), real(0.0), 2, nl])
    c.header("Spillway dissolved gas", "SPILLGAS GASSPC    EQSP   AGASSP  BGASSP  CGASSP")
    c.record("SPILLGAS", [ON, 1, real(0.0), real(110.0), real(0.0)])   # 110 % of saturation below
    c.header("Gates", "GATES     IUGT    IDGT     EGT    A1GT    B1GT    G1GT    A2GT    B2GT    G2GT  LATGTC")
    c.record("GATES", [GATE_SEGMENT, 0, real(GATE_SILL), real(2.66), real(0.5), real(1.0), real(0.0), real(0.5),
                       real(0.0), "     LAT"])
    c.header("Gate weir flow", "GATEWEIR  GTA1    GTB1    GTA2    GTB2 DYNVAR")
    c.record("GATEWEIR", [real(0.0), real(1.5), real(0.0), real(0.5), "    GATE"])
    c.header("Gate upstream ends", "GATE UP  PUGTC    ETUG    EBUG    KTUG    KBUG")
    c.record("GATE UP", [" DENSITY", real(0.0), real(0.0), 2, nl])
    c.header("Gate downstream ends", "GATE DN  PDGTC    ETDG    EBDG    KTDG    KBDG")
    c.record("GATE DN", [" DENSITY", real(0.0), real(0.0), 2, nl])
    c.header("Gate dissolved gas", "GATEGAS  GASGTC    EQGT   AGASGT  BGASGT  CGASGT")
    c.record("GATEGAS", [ON, 1, real(0.0), real(105.0), real(0.0)])
    c.header("Pumps", "PUMPS     IUPU    IDPU     EPU  STRTPU   ENDPU   EONPU  EOFFPU     QPU  LATPUC")
    c.record("PUMPS", [PUMP_FROM, PUMP_TO, real(PUMP_ELEVATION), real(PUMP_START), real(PUMP_END),
                       real(PUMP_ON), real(PUMP_OFF), real(PUMP_FLOW), "     LAT"])
    c.header("Pump ends", "PUMPEND  PPUC     ETPU    EBPU    KTPU    KBPU")
    c.record("PUMPEND", [" DENSITY", real(0.0), real(0.0), 2, nl])
    c.header("Internal weir segments", "WEIR SEG segment ...")
    c.list("WEIR SEG", [WEIR_SEGMENT])
    c.header("Internal weir top layers", "WEIR TOP layer ...")
    c.list("WEIR TOP", [WEIR_TOP])
    c.header("Internal weir bottom layers", "WEIR BOT layer ...")
    c.list("WEIR BOT", [WEIR_BOTTOM])
    c.header("Withdrawal interpolation", "WD INT   switch ...")
    c.list("WD INT", [ON])
    c.header("Withdrawal segments", "WD SEG   segment ...")
    c.list("WD SEG", [WITHDRAWAL_SEGMENT])
    c.header("Withdrawal elevations", "WD ELEV  m ...")
    c.list("WD ELEV", [real(WITHDRAWAL_ELEVATION, 2)])
    c.header("Withdrawal top layer limits", "WD TOP   layer ...")
    c.list("WD TOP", [2])
    c.header("Withdrawal bottom layer limits", "WD BOT   layer ...")
    c.list("WD BOT", [NLAYERS - 1])
    c.header("Tributary placement", "TRIB PLC keyword ...")
    c.list("TRIB PLC", [" DENSITY"])
    c.header("Tributary interpolation", "TRIB INT switch ...")
    c.list("TRIB INT", [ON])
    c.header("Tributary segments", "TRIB SEG segment ...")
    c.list("TRIB SEG", [TRIBUTARY_SEGMENT])
    c.header("Tributary top elevations", "TRIB TOP m ...")
    c.list("TRIB TOP", [real(0.0)])
    c.header("Tributary bottom elevations", "TRIB BOT m ...")
    c.list("TRIB BOT", [real(0.0)])
    c.header("Distributed tributaries per branch", "DST TRIB DTRC")
    for _ in range(NB):
        c.record("DST TRIB", [OFF])
    c.header("Reversed outlet flow (none)", "REVERSE    JBRV    KTRV    KBRV    JBSR    KTSR    KBSR")
    c.list("REVERSE", [0, 0, 0, 0, 0, 0])

    # Output cards.
    c.header("Printer type of the snapshot file", "PRINTER  TYPE")
    c.record("PRINTER", ["      IV"])
    fields = ["TLIMIT", "U", "W", "T", "RHO", "AZ", "SHEAR2", "ST", "SB", "ADMX", "DM", "HDG", "ADMZ",
              "HPG", "GRAV"]
    c.header("Hydrodynamic fields printed in the snapshot, one row per field",
             "HYD PRIN   WB 1    WB 2")
    for number, name in enumerate(fields, start=1):
        c.list(name, [ON if number in (2, 4) else OFF] * NW)

    def kind(title, label, on, dates, frequencies, segments=None):
        c.header(title, label.ljust(8) + " SWITCH  NDATES" + ("   NSEGS" if segments is not None else ""))
        for w in range(NW):
            c.record(label, [on[w], len(dates)] + ([len(segments[w])] if segments is not None else []))
        c.header(title + ": dates", label[:4].ljust(4) + "DATE  Julian day ...")
        for _ in range(NW):
            c.list(label[:4] + "DATE", [real(d) for d in dates])
        c.header(title + ": frequencies", label[:4].ljust(4) + "FREQ  days ...")
        for _ in range(NW):
            c.list(label[:4] + "FREQ", [real(f) for f in frequencies])
        if segments is not None:
            c.header(title + ": segments", label[:4].ljust(4) + "SEG   segment ...")
            for w in range(NW):
                c.list(label[:4] + "SEG", segments[w])

    # Every output kind of the five days: daily snapshots, profiles and
    # contour files, six-hourly column tables, a vector plot every other day,
    # three-hourly time series, daily withdrawal outputs and a restart file at
    # the end.
    kind("Snapshot output", "SNAPSHOT", [ON, ON], [START_DAY], [1.0], [[2, 6, 11], [14, 19, 23]])
    kind("Run window", "SCREEN", [OFF, OFF], [START_DAY], [1.0])
    kind("Profile output", "PROFILE", [ON, ON], [START_DAY], [1.0], [[6], [19, 23]])
    kind("Column table output", "TABLE", [ON, ON], [START_DAY], [0.25], [[11], [23]])
    kind("Vector plot output", "VECTOR", [ON, ON], [START_DAY], [2.0])
    kind("Contour output", "CONTOUR", [ON, ON], [START_DAY], [1.0])
    kind("Kinetic flux output", "FLUX", [OFF, OFF], [START_DAY], [1.0])
    c.header("Time series output", "TSR      SWITCH  NDATES  NPOINT")
    c.record("TSR", [ON, 1, 2])
    c.header("Time series dates", "TSR DATE Julian day ...")
    c.list("TSR DATE", [real(START_DAY)])
    c.header("Time series frequencies", "TSR FREQ days ...")
    c.list("TSR FREQ", [real(0.125)])
    c.header("Time series segments: the river mouth and the dam", "TSR SEG  segment ...")
    c.list("TSR SEG", [RIVER_LAST, RESERVOIR_LAST])
    c.header("Time series depths below the surface (m)", "TSR DEP  m ...")
    c.list("TSR DEP", [real(1.0), real(1.0)])
    c.header("Withdrawal output", "WITH OUT SWITCH  NDATES    NSEG")
    c.record("WITH OUT", [ON, 1, 1])
    c.header("Withdrawal output dates", "WDO DATE Julian day ...")
    c.list("WDO DATE", [real(START_DAY)])
    c.header("Withdrawal output frequencies", "WDO FREQ days ...")
    c.list("WDO FREQ", [real(1.0)])
    c.header("Withdrawal output segments: the withdrawal", "WDO SEG  segment ...")
    c.list("WDO SEG", [WITHDRAWAL_SEGMENT])
    c.header("Restart files", "RESTART  RSOC     NRSO    RSIC")
    c.record("RESTART", [ON, 1, OFF])
    c.header("Restart dates", "RSO DATE Julian day ...")
    c.list("RSO DATE", [real(END_DAY)])
    c.header("Restart frequencies", "RSO FREQ days ...")
    c.list("RSO FREQ", [real(10.0)])

    # Constituent cards.
    c.header("Constituent computation", "CST COMP CCC     LIMC     CUF")
    c.record("CST COMP", [ON, OFF, 1])
    c.header("Constituent names and computation switches (no label columns)", "NAME    CAC")
    for n in SLOTS:
        c.lines.append(field(n) + field(ON if n in ACTIVE else OFF))
    derived = ["DOC", "POC", "TOC", "DON", "PON", "TON", "TKN", "TN", "DOP", "POP", "TOP", "TP",
               "APR", "CHLA", "ATOT", "%DO", "TSS", "ISS", "CBODU", "PH", "CO2", "HCO3", "CO3"]
    c.header("Derived constituents: name and output switch per waterbody", "NAME      WB 1    WB 2")
    for number, n in enumerate(derived, start=1):
        c.lines.append(field(n) + "".join(field(ON if number == 16 else OFF) for _ in range(NW)))
    c.header("Kinetic flux switches, one row per flux", "FLUX       WB 1    WB 2")
    for f in range(1, 74):
        c.list("FLUX%d" % f, [OFF] * NW)
    initial = {"TDS": [150.0, 150.0], "AGE": [0.0, 0.0], "SS": [3.0, 3.0], "PO4": [0.01, 0.01],
               "NH4": [0.02, 0.02], "NO3": [0.5, 0.5], "DSI": [4.0, 4.0], "PBSI": [0.1, 0.1],
               "FE": [0.05, 0.05], "LDOM": [0.5, 0.5], "RDOM": [2.0, 2.0], "LPOM": [0.2, 0.2],
               "RPOM": [0.5, 0.5], "CBOD": [1.0, 1.0], "ALGAE": [0.1, 0.1], "DO": [11.0, -1.0],
               "TIC": [10.0, 10.0], "ALK": [60.0, 60.0]}
    c.header("Initial concentrations (g/m^3; -1: vertical profile), one row per constituent",
             "C2I        WB 1    WB 2")
    for n in SLOTS:
        c.list(n, [real(v) for v in initial[n]])
    c.header("Constituents printed, one row per constituent", "CPRN       WB 1    WB 2")
    for n in SLOTS:
        c.list(n, [ON if n in ACTIVE else OFF] * NW)
    c.header("Branch inflow constituents, one row per constituent", "CINBR      BR 1    BR 2")
    for n in SLOTS:
        c.list(n, [ON if n in ACTIVE else OFF, OFF])
    c.header("Tributary constituents, one row per constituent", "CTRTR      TR 1")
    for n in SLOTS:
        c.list(n, [ON if n in ACTIVE else OFF])
    c.header("Distributed tributary constituents", "CDTBR      BR 1    BR 2")
    for n in SLOTS:
        c.list(n, [OFF] * NB)
    c.header("Precipitation constituents", "CPRBR      BR 1    BR 2")
    for n in SLOTS:
        c.list(n, [OFF] * NB)

    # Kinetic coefficient cards.
    c.header("Light extinction", "EXTINCT   EXH2O    EXSS    EXOM    BETA    EXC     EXIC")
    for _ in range(NW):
        c.record("EXTINCT", [real(0.45), real(0.01), real(0.01), real(0.45), OFF, OFF])
    c.header("Algal light extinction (1/m per g/m^3)", "ALG EX   per group")
    c.list("ALG EX", [real(0.1)])
    c.header("Generic constituents: water age grows by one day per day", "GENERIC   CGQ10  CG0DK   CG1DK     CGS")
    c.record("GENERIC", [real(0.0), real(-1.0), real(0.0), real(0.0)])
    c.header("Suspended solids settling (m/day)", "S SOLIDS per group")
    c.list("S SOLIDS", [real(1.0)])
    c.header("Algal rates", "ALGAL RT     AG      AR      AE      AM      AS    AHSP    AHSN   AHSSI    ASAT")
    c.record("ALGAL RT", [real(2.0), real(0.04), real(0.04), real(0.1), real(0.1), real(0.003), real(0.014),
                          real(0.0), real(75.0)])
    c.header("Algal temperature rate multipliers",
             "ALGAL TM    AT1     AT2     AT3     AT4     AK1     AK2     AK3     AK4")
    c.record("ALGAL TM", [real(5.0), real(15.0), real(25.0), real(30.0), real(0.1), real(0.99), real(0.99),
                          real(0.1)])
    c.header("Algal stoichiometry", "ALG STOI     AP      AN      AC     ASI   ACHLA   APOM  ANEQN   ANPR")
    c.record("ALG STOI", [real(0.005), real(0.08), real(0.45), real(0.18), real(0.065), real(0.8), 2,
                          real(0.001)])
    c.header("Epiphyton switches, one row per group", "EPIPHYTN   WB 1    WB 2")
    c.list("EPIPHYTN", [OFF] * NW)
    c.header("Epiphyton output, one row per group", "EPI PRIN   WB 1    WB 2")
    c.list("EPI PRIN", [OFF] * NW)
    c.header("Epiphyton initial values (g/m^2), one row per group", "EPI INIT   WB 1    WB 2")
    c.list("EPI INIT", [real(0.0)] * NW)
    c.header("Epiphyton rates (no epiphyton)", "EPI RATE     EG      ER      EE      EM      EB    EHSP    EHSN   EHSSI")
    c.record("EPI RATE")
    c.header("Epiphyton light (no epiphyton)", "EPI HALF   ESAT     EHS   ENEQN    ENPR")
    c.record("EPI HALF")
    c.header("Epiphyton temperature (no epiphyton)",
             "EPI TEMP    ET1     ET2     ET3     ET4     EK1     EK2     EK3     EK4")
    c.record("EPI TEMP")
    c.header("Epiphyton stoichiometry (no epiphyton)", "EPI STOI     EP      EN      EC     ESI   ECHLA    EPOM")
    c.record("EPI STOI")
    per_waterbody = [
        ("Dissolved organic matter (per day)", "DOM       LDOMDK  RDOMDK   LRDDK", "DOM",
         [real(0.1), real(0.001), real(0.01)]),
        ("Particulate organic matter (per day, m/day)", "POM       LPOMDK  RPOMDK   LRPDK    POMS", "POM",
         [real(0.08), real(0.001), real(0.01), real(0.1)]),
        ("Organic matter stoichiometry", "OM STOIC   ORGP    ORGN    ORGC   ORGSI", "OM STOIC",
         [real(0.005), real(0.08), real(0.45), real(0.18)]),
        ("Organic matter temperature rate multiplier", "OM RATE    OMT1    OMT2    OMK1    OMK2", "OM RATE",
         [real(4.0), real(25.0), real(0.1), real(0.99)]),
    ]
    for title, captions, label, values in per_waterbody:
        c.header(title, captions)
        for _ in range(NW):
            c.record(label, values)
    c.header("CBOD decay", "CBOD        KBOD    TBOD    RBOD")
    c.record("CBOD", [real(0.25), real(1.0147, 4), real(1.4)])
    c.header("CBOD stoichiometry", "CBOD STO   BODP    BODN    BODC")
    c.record("CBOD STO", [real(0.004), real(0.06), real(0.32)])
    per_waterbody = [
        ("Phosphorus", "PHOSPHOR  PO4R   PARTP", "PHOSPHOR", [real(0.001), real(0.0)]),
        ("Ammonium", "AMMONIUM  NH4R   NH4DK", "AMMONIUM", [real(0.001), real(0.12)]),
        ("Nitrification temperature rate multiplier", "NH4 RATE  NH4T1   NH4T2   NH4K1   NH4K2", "NH4 RATE",
         [real(5.0), real(25.0), real(0.1), real(0.99)]),
        ("Nitrate", "NITRATE   NO3DK   NO3S", "NITRATE", [real(0.03), real(0.001)]),
        ("Denitrification temperature rate multiplier", "NO3 RATE  NO3T1   NO3T2   NO3K1   NO3K2", "NO3 RATE",
         [real(5.0), real(25.0), real(0.1), real(0.99)]),
        ("Silica", "SILICA     DSIR    PSIS    PSIDK   PARTSI", "SILICA",
         [real(0.1), real(0.1), real(0.3), real(0.0)]),
        ("Iron", "IRON       FER     FES", "IRON", [real(0.5), real(2.0)]),
        ("Carbon dioxide release from the sediment", "SED CO2   CO2R", "SED CO2", [real(1.2)]),
        ("Oxygen stoichiometry", "STOICH 1  O2NH4    O2OM", "STOICH 1", [real(4.57), real(1.4)]),
    ]
    for title, captions, label, values in per_waterbody:
        c.header(title, captions)
        for _ in range(NW):
            c.record(label, values)
    c.header("Algal oxygen stoichiometry", "STOICH 2   O2AR    O2AG")
    c.record("STOICH 2", [real(1.1), real(1.4)])
    c.header("Epiphyton oxygen stoichiometry, one record per group", "STOICH 3   O2ER    O2EG")
    c.record("STOICH 3", [real(1.1), real(1.4)])
    c.header("Oxygen limit (g/m^3)", "O2 LIMIT  O2LIM")
    c.record("O2 LIMIT", [real(0.1)])
    c.header("Sediment compartment", "SEDIMENT  SEDC  PRNSC    SEDCI   SEDDK    FSOD    FSED")
    for _ in range(NW):
        c.record("SEDIMENT", [OFF, OFF, real(0.0), real(0.1), real(1.0), real(1.0)])
    c.header("Sediment temperature rate multiplier", "SOD RATE  SODT1   SODT2   SODK1   SODK2")
    for _ in range(NW):
        c.record("SOD RATE", [real(4.0), real(25.0), real(0.1), real(0.99)])
    c.header("Sediment oxygen demand per segment (g/m^2/day)", "S DEMAND segment 1 ...")
    c.list("S DEMAND", [real(0.0 if i in (1, 12, 13, 24) else 0.5) for i in range(1, NSEGMENTS + 1)])
    c.header("Reaeration: formula family, equation, user coefficients",
             "REAERATE TYPE    EQN#     COEF1   COEF2   COEF3   COEF4")
    c.record("REAERATE", ["   RIVER", 0, real(0.0), real(0.0), real(0.0), real(0.0)])
    c.record("REAERATE", ["    LAKE", 6, real(0.0), real(0.0), real(0.0), real(0.0)])

    # File-name cards.
    names_card = c.names_card

    names_card("Restart input file (not used)", "RSI FILE", [""])
    names_card("Withdrawal flow file", "QWD FILE", ["qwd.npt"])
    names_card("Gate file", "QGT FILE", ["qgt.npt"])
    names_card("Wind sheltering file", "WSC FILE", ["wsc.npt"])
    names_card("Shade file", "SHD FILE", ["shd.npt"])
    names_card("Bathymetry file per waterbody", "BTH FILE", ["bth_wb1.npt", "bth_wb2.npt"])
    names_card("Meteorology file per waterbody", "MET FILE", ["met_wb1.npt", "met_wb2.npt"])
    names_card("Light extinction file per waterbody (not used)", "EXT FILE", ["", ""])
    names_card("Vertical profile file per waterbody", "VPR FILE", ["", "vpr_wb2.npt"])
    names_card("Longitudinal profile file per waterbody (not used)", "LPR FILE", ["", ""])
    names_card("Branch inflow file (branch 2 is fed by the river)", "QIN FILE", ["qin_br1.npt", ""])
    names_card("Branch inflow temperature file", "TIN FILE", ["tin_br1.npt", ""])
    names_card("Branch inflow concentration file", "CIN FILE", ["cin_br1.npt", ""])
    names_card("Branch outflow file (branch 1 ends at a head)", "QOT FILE", ["", "qot_br2.npt"])
    names_card("Tributary inflow file", "QTR FILE", ["qtr_tr1.npt"])
    names_card("Tributary temperature file", "TTR FILE", ["ttr_tr1.npt"])
    names_card("Tributary concentration file", "CTR FILE", ["ctr_tr1.npt"])
    for title, label in [("Distributed tributary inflow file (not used)", "QDT FILE"),
                         ("Distributed tributary temperature file (not used)", "TDT FILE"),
                         ("Distributed tributary concentration file (not used)", "CDT FILE"),
                         ("Precipitation file (not used)", "PRE FILE"),
                         ("Precipitation temperature file (not used)", "TPR FILE"),
                         ("Precipitation concentration file (not used)", "CPR FILE"),
                         ("Upstream head elevation file (not used)", "EUH FILE"),
                         ("Upstream head temperature file (not used)", "TUH FILE"),
                         ("Upstream head concentration file (not used)", "CUH FILE"),
                         ("Downstream head elevation file (not used)", "EDH FILE"),
                         ("Downstream head temperature file (not used)", "TDH FILE"),
                         ("Downstream head concentration file (not used)", "CDH FILE")]:
        names_card(title, label, ["", ""])
    names_card("Snapshot output file", "SNP FILE", ["snp_wb1.opt", "snp_wb2.opt"])
    names_card("Profile output file", "PRF FILE", ["prf_wb1.opt", "prf_wb2.opt"])
    names_card("Vector plot output file", "VPL FILE", ["vpl_wb1.opt", "vpl_wb2.opt"])
    names_card("Contour output file", "CPL FILE", ["cpl_wb1.opt", "cpl_wb2.opt"])
    names_card("Column table output file", "TBL FILE", ["tbl_wb1.opt", "tbl_wb2.opt"])
    names_card("Kinetic flux output file", "KFL FILE", ["kfl_wb1.opt", "kfl_wb2.opt"])
    names_card("Time series output base name", "TSR FILE", ["tsr.opt"])
    names_card("Spare file name (not used)", "SPR FILE", [""])
    c.write(path)


# ---------------------------------------------------------------------------
# Initial profile and time-varying files

def write_vertical_profile(path):
    """Reservoir temperature and dissolved oxygen for layers 5 (the surface
    layer) to 19 (the deepest bottom layer): one block each, two skipped
    lines and nine values to a line after an 8-column label."""
    layers = range(5, 20)
    temperature = [max(5.0, 14.0 - 0.7 * (k - 5)) for k in layers]
    oxygen = [10.0 - 0.2 * (k - 5) for k in layers]
    lines = ["Vertical initial profiles of the reservoir (waterbody 2), layers 5-19"]
    for caption, values in [("Temperature, deg C", temperature), ("Dissolved oxygen, g/m^3", oxygen)]:
        lines += ["", caption]
        for i in range(0, len(values), 9):
            lines.append("PROFILE ".ljust(8) + "".join(field(real(v, 2)) for v in values[i:i + 9]))
    write_lines(path, lines)


def write_constant_file(path, title, caption, names, values, continued=False):
    """Three header lines, then the same record on days 1 and 366."""
    lines = [title, caption, "    JDAY" + "".join(field(n) for n in names)]
    for day in (1.0, 366.0):
        texts = [field(real(v, 3)) for v in values]
        if not continued:
            lines.append(field(real(day)) + "".join(texts))
        else:
            lines += continued_record(field(real(day)), texts)
    write_lines(path, lines)


def write_gate_file(path):
    """The gate's opening (m): open until day 120.6, closed from day 120.7."""
    lines = ["Opening of the gate at segment %d" % GATE_SEGMENT, "m", "    JDAY    GATE"]
    for day, opening in GATE_OPENINGS:
        lines.append(field(real(day)) + field(real(opening)))
    write_lines(path, lines)


def write_shade(path):
    write_lines(path, open_water_shade_lines(
        "Shade of the river-reservoir case: open water, no shading",
        "fields: SHADE, vegetation heights and distances, reduction factors, 18 topographic angles, window",
        NSEGMENTS))


def main():
    out = lambda name: os.path.join(HERE, name)
    write_control_file(out("hs_con.npt"))
    write_graph_file(out("graph.npt"), SLOTS, "Graph control file of the river-reservoir case")
    write_bathymetry(out("bth_wb1.npt"), RIVER_FIRST, RIVER_LAST, RIVER_LAYER, river_width,
                     lambda i: river_grid_bottom(i) + RIVER_SURFACE_ABOVE_GRID,
                     "Bathymetry of the river: segments 1-12, 22 layers of 1 m, slope 0.0005")
    write_bathymetry(out("bth_wb2.npt"), RESERVOIR_FIRST, RESERVOIR_LAST, RESERVOIR_LAYER, reservoir_width,
                     lambda i: RESERVOIR_SURFACE,
                     "Bathymetry of the reservoir: segments 13-24, 22 layers of 2 m, level")
    write_vertical_profile(out("vpr_wb2.npt"))
    for w in (1, 2):
        write_constant_file(out("met_wb%d.npt" % w), "Meteorology of waterbody %d, constant" % w,
                            "Air and dew-point temperature deg C, wind m/s, direction rad, cloud tenths",
                            ["TAIR", "TDEW", "WIND", "PHI", "CLOUD"], [15.0, 8.0, 2.5, 3.1, 5.0])
    write_constant_file(out("wsc.npt"), "Wind sheltering of the river-reservoir case",
                        "one coefficient per segment 1-24", ["WSC"], [0.9] * NSEGMENTS, continued=True)
    write_shade(out("shd.npt"))
    write_constant_file(out("qin_br1.npt"), "River inflow at the upstream end of branch 1", "m^3/s",
                        ["QIN"], [25.0])
    write_constant_file(out("tin_br1.npt"), "River inflow temperature", "deg C", ["TIN"], [9.0])
    write_constant_file(out("cin_br1.npt"), "River inflow concentrations",
                        "g/m^3: dissolved solids, water age (days), dissolved oxygen", ["TDS", "AGE", "DO"],
                        [180.0, 0.0, 10.5])
    write_constant_file(out("qot_br2.npt"), "Outflow through the dam outlet of branch 2", "m^3/s",
                        ["QSTR"], [22.0])
    write_constant_file(out("qtr_tr1.npt"), "Tributary 1 inflow into segment 20", "m^3/s", ["QTR"], [2.0])
    write_constant_file(out("ttr_tr1.npt"), "Tributary 1 temperature", "deg C", ["TTR"], [11.0])
    write_constant_file(out("ctr_tr1.npt"), "Tributary 1 concentrations",
                        "g/m^3: dissolved solids, water age (days), dissolved oxygen", ["TDS", "AGE", "DO"],
                        [220.0, 0.0, 9.5])
    write_constant_file(out("qwd.npt"), "Withdrawal from segment 22", "m^3/s", ["QWD"], [5.0])
    write_gate_file(out("qgt.npt"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes every file of the example lake: the smallest useful case, and the
template for a case of your own.

The lake: one waterbody of one branch, 10 computational segments of 1000 m
(segments 2-11; 1 and 12 are the branch's boundary segments) and 22 layers of
2 m (layers 1 and 22 are boundary layers), level, 37 m deep at the outlet
end and 15 m at the inflow end.  Its widths come from a survey's hypsography
(the area of the lake at each elevation), its length and the shape of its bed
along the axis (widths_from_hypsography below, which prints each layer's area
and volume beside the survey's).  A river flows in at the upstream end
(segment 2) and one outlet structure draws from the downstream end
(segment 11) at 120 m.  Temperature only: no water-quality constituent is
computed.  The run covers 30 days of spring warming (Julian days 100 to 130
of 2021) under a simple daily meteorology; the lake starts mixed at 5 deg C
and stratifies.

Files written (all into this directory):

  hs_con.npt   control file: every card, with a title and column captions
               in its two header records (the reader skips them)
  bth_wb1.npt  bathymetry: segment lengths, initial water surface,
               orientations, friction, layer thicknesses, cell widths
  met_wb1.npt  meteorology, one record a day
  qin_br1.npt  river inflow (m^3/s), tin_br1.npt its temperature (deg C)
  qot_br1.npt  release through the outlet (m^3/s)
  wsc.npt      wind sheltering, shd.npt shade (both always read)
  graph.npt    labels, print formats, ranges and graph switches (its name is
               fixed: no card names it)

The layout of every file is described in docs/input.md.  Every record of
the control file is cut into 8-column fields: columns 1-8 are a label that
the reader never examines (here a short name of the card), field n is
columns 8n+1 to 8n+8.  Keywords are right-justified in their field ("      ON").

To make a case of your own, copy this directory beside it in examples/ (or
copy examples/case_writer.py, the shared writers of the fixed-column files,
into the copy), change the constants and functions below and run:
python3 make_case.py
The directions (segment orientations and wind directions, compass bearings
in radians, the wind's toward where it blows), the clock of the record days
and the choice of the vertical eddy formula are explained in docs/input.md.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # case_writer.py, here or in examples/

from case_writer import (OFF, ON, ControlFile, bathymetry_lines, continued_record, field,  # noqa: E402
                         open_water_shade_lines, real, temperature_only_graph_lines, unused_constituent_cards,
                         unused_kinetic_cards, write_lines)

# The run's title: up to 10 lines of up to 72 characters, copied into the
# headers of the outputs.
TITLE = ["Example lake: one waterbody, one branch of 10 segments of 1000 m",
         "20 layers of 2 m between the boundary layers (22 in the grid)",
         "River inflow at segment 2, outlet at segment 11, 30 days of spring",
         "Temperature only"]
assert len(TITLE) <= 10 and all(len(line) <= 72 for line in TITLE)
CASE_NAME = "the example lake"       # in the title line of every input file

# Grid ------------------------------------------------------------------------
NSEGMENTS = 12                       # all segments, boundary segments included
NLAYERS = 22                         # all layers, boundary layers included
FIRST_SEGMENT, LAST_SEGMENT = 2, 11  # computational segments of branch 1
SEGMENT_LENGTH = 1000.0              # m
LAYER_THICKNESS = 2.0                # m
GRID_BOTTOM = 100.0                  # m, elevation of the top of layer NLAYERS
WATER_SURFACE = 137.0                # m, initial water level (in layer 3)
OUTLET_ELEVATION = 120.0             # m, centreline of the outlet
LATITUDE, LONGITUDE = 47.0, 8.0      # degrees

# Run -------------------------------------------------------------------------
START_DAY, END_DAY, YEAR = 100.0, 130.0, 2021
INITIAL_TEMPERATURE = 5.0            # deg C, the whole lake
FLOW = 10.0                          # m^3/s, inflow and release alike
# deg C, the temperature of the bed that the water exchanges heat with: the
# annual mean of the water near the bed (in a deep temperate lake that of its
# hypolimnion, 4 to 6 deg C), not that of the air.
SEDIMENT_TEMPERATURE = 5.0


def write(path, lines):
    write_lines(os.path.join(HERE, path), lines)


# Bathymetry from survey data -------------------------------------------------
# The lake's hypsography: the area of the lake (m^2) at each elevation (m),
# from its deepest point (area 0) up to the top of the grid; the area is
# linear in the elevation between the points.
HYPSOGRAPHY = [(100.0, 0.0), (105.0, 0.48e6), (110.0, 1.20e6), (115.0, 2.20e6), (120.0, 3.35e6),
               (125.0, 4.70e6), (130.0, 6.15e6), (135.0, 7.15e6), (140.0, 8.00e6)]


def relative_depth(x):
    """Depth of the lake's bed along its axis, as a share of the greatest
    depth below the top of the grid: x runs from 0 at the upstream (inflow)
    end to 1 at the outlet end.  Here the bed falls evenly from 40 per cent
    of the greatest depth at the inflow end to the deepest point at the
    outlet; a basin deepest in its middle would peak at x = 0.5."""
    return 0.4 + 0.6 * x


def layer_top(k):
    return GRID_BOTTOM + (NLAYERS - k) * LAYER_THICKNESS


def hypsography_area(hypsography, z):
    """Area at elevation z, linear between the points, 0 below the first."""
    if z <= hypsography[0][0]:
        return 0.0
    for (z0, a0), (z1, a1) in zip(hypsography, hypsography[1:]):
        if z <= z1:
            return a0 + (a1 - a0) * (z - z0) / (z1 - z0)
    raise ValueError("the hypsography ends at %g m, below %g m" % (hypsography[-1][0], z))


def hypsography_volume(hypsography, bottom, top):
    """Volume between two elevations: the area integrated exactly, piece by
    piece between the points of the hypsography."""
    cuts = [bottom] + [z for z, _ in hypsography if bottom < z < top] + [top]
    return sum(0.5 * (hypsography_area(hypsography, z0) + hypsography_area(hypsography, z1)) * (z1 - z0)
               for z0, z1 in zip(cuts, cuts[1:]))


def widths_from_hypsography(hypsography, length, nsegments, layer_tops, relative_depth):
    """Cell widths (m) of one branch of `nsegments` equal segments along a
    lake of `length` m that hold the lake of `hypsography`: widths[n][j] of
    layer n (between layer_tops[n] and layer_tops[n + 1], from the top down;
    the last entry of layer_tops is the grid bottom, best the deepest point)
    and segment j (from the upstream end).  The bed of segment j lies
    relative_depth(x) below the top of the grid, x the segment's centre from
    0 (upstream end) to 1 (downstream end), scaled so that the deepest
    segment reaches the grid bottom.

    The widths of a layer add up to the layer's volume in the hypsography
    divided by its thickness and the segment length: the grid holds the
    hypsography's volume layer by layer, and its area over a layer is the
    hypsography's mean area over it.  A layer is shared among the segments
    whose bed lies below its middle, in proportion to the height of its
    middle above each bed, so every segment narrows toward its own bed."""
    dx = length / nsegments
    top, bottom = layer_tops[0], layer_tops[-1]
    depths = [relative_depth((j + 0.5) / nsegments) for j in range(nsegments)]
    beds = [top - d / max(depths) * (top - bottom) for d in depths]
    widths = []
    for z_top, z_bottom in zip(layer_tops, layer_tops[1:]):
        middle = 0.5 * (z_top + z_bottom)
        heights = [max(middle - bed, 0.0) for bed in beds]
        volume = hypsography_volume(hypsography, z_bottom, z_top)
        if volume > 0.0 and sum(heights) == 0.0:
            raise ValueError("no segment's bed lies below the layer from %g to %g m" % (z_bottom, z_top))
        share = volume / ((z_top - z_bottom) * dx * sum(heights)) if volume > 0.0 else 0.0
        widths.append([h * share for h in heights])
    return widths


def print_layers_against_hypsography(hypsography, layer_tops, widths, dx):
    """The area and volume of each layer of the grid beside the hypsography's."""
    print("%10s %10s %14s %14s %14s %14s" % ("top m", "bottom m", "grid area m2", "survey area m2",
                                             "grid vol m3", "survey vol m3"))
    grid_total = survey_total = 0.0
    for n, (z_top, z_bottom) in enumerate(zip(layer_tops, layer_tops[1:])):
        area = sum(widths[n]) * dx
        volume = area * (z_top - z_bottom)
        survey = hypsography_volume(hypsography, z_bottom, z_top)
        grid_total, survey_total = grid_total + volume, survey_total + survey
        print("%10.2f %10.2f %14.0f %14.0f %14.0f %14.0f" % (z_top, z_bottom, area,
                                                          hypsography_area(hypsography, 0.5 * (z_top + z_bottom)),
                                                          volume, survey))
    print("%10s %10s %14s %14s %14.0f %14.0f" % ("", "", "", "total", grid_total, survey_total))


# The lake's layers 2 .. NLAYERS - 1 and segments FIRST_SEGMENT .. LAST_SEGMENT,
# with their widths as the bathymetry file writes them (2 decimals).
WATER_LAYER_TOPS = [layer_top(k) for k in range(2, NLAYERS + 1)]
WIDTHS = [[round(b, 2) for b in row] for row in
          widths_from_hypsography(HYPSOGRAPHY, SEGMENT_LENGTH * (LAST_SEGMENT - FIRST_SEGMENT + 1),
                                  LAST_SEGMENT - FIRST_SEGMENT + 1, WATER_LAYER_TOPS, relative_depth)]


def width(k, i):
    """Width of layer k in segment i (m): 0 in the boundary layers and
    segments and below the bed."""
    if i < FIRST_SEGMENT or i > LAST_SEGMENT or k == 1 or k == NLAYERS:
        return 0.0
    return WIDTHS[k - 2][i - FIRST_SEGMENT]


def write_bathymetry():
    """A title record, then blocks of two header records and ten values per
    record (no label columns): lengths, surface elevations, orientations,
    Manning's n over segments 1..NSEGMENTS; layer thicknesses over layers
    1..NLAYERS; then the widths of each segment over its layers."""
    segments = range(1, NSEGMENTS + 1)
    blocks = [("Segment lengths (m), segments 1-%d" % NSEGMENTS, [real(SEGMENT_LENGTH, 1) for _ in segments]),
              ("Initial water-surface elevations (m)", [real(WATER_SURFACE, 2) for _ in segments]),
              # The downstream axis of every segment points the same way (1.571 rad);
              # the wind direction of the meteorology file is measured on this scale.
              ("Segment orientations (rad)", [real(1.571) for _ in segments]),
              ("Bottom friction (Manning's n)", [real(0.030) for _ in segments]),
              ("Layer thicknesses (m), layers 1-%d" % NLAYERS, [real(LAYER_THICKNESS, 2) for _ in range(NLAYERS)])]
    blocks += [("Cell widths of segment %d (m), layers 1-%d" % (i, NLAYERS),
                [real(width(k, i), 2) for k in range(1, NLAYERS + 1)]) for i in segments]
    write("bth_wb1.npt", bathymetry_lines("Bathymetry of %s: %d segments of %g m, %d layers of %g m" % (CASE_NAME, NSEGMENTS, SEGMENT_LENGTH, NLAYERS, LAYER_THICKNESS),
                                          blocks, "ten values per record, 8 columns each, no label columns"))


# Boundary files --------------------------------------------------------------
# Three header lines, then one record per line: the record's Julian day in
# columns 1-8, then its values in 8-column fields.  The records must reach
# the end day of the run.

def series(path, title, units, captions, rows):
    lines = [title, units, captions]
    for day, values in rows:
        lines.append(field(real(day, 3)) + "".join(field(v) for v in values))
    write(path, lines)


DAYS = [START_DAY + d for d in range(int(END_DAY - START_DAY) + 2)]


def air_temperature(day):
    """deg C: spring warming from 8 to 14 deg C with a five-day swing."""
    return 8.0 + 6.0 * (day - START_DAY) / (END_DAY - START_DAY) + 2.0 * math.sin(2 * math.pi * day / 5.0)


def write_boundary_files():
    # Meteorology: air temperature (deg C), dew point (deg C), wind speed
    # (m/s, at the height of the HEAT EXCHANGE card), wind direction (rad,
    # the compass bearing toward which the wind blows: 4.71, toward the west,
    # is an easterly and blows up the lake, whose segments point east, 1.571;
    # a meteorological direction d in degrees, where the wind comes from, is
    # ((d + 180) mod 360) * pi / 180), cloud cover (0-10).  The record days
    # are UTC at this longitude (8 E: between 15 W and 15 E).  A short-wave
    # column would follow only with SROC ON.
    series("met_wb1.npt", "Meteorology of %s, daily" % CASE_NAME,
           "air and dew-point temperature deg C, wind speed m/s at 10 m, wind direction rad, cloud cover 0-10",
           "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD",
           [(d, [real(air_temperature(d), 2), real(air_temperature(d) - 4.0, 2), real(3.0, 2),
                 real(4.71, 3), real(5.0, 1)]) for d in DAYS])
    series("qin_br1.npt", "River inflow of %s at segment %d" % (CASE_NAME, FIRST_SEGMENT), "inflow m^3/s",
           "    JDAY     QIN", [(d, [real(FLOW, 2)]) for d in DAYS])
    series("tin_br1.npt", "River temperature of %s" % CASE_NAME, "inflow temperature deg C",
           "    JDAY     TIN", [(d, [real(air_temperature(d) - 1.0, 2)]) for d in DAYS])
    series("qot_br1.npt", "Release of %s through the outlet at segment %d" % (CASE_NAME, LAST_SEGMENT),
           "outflow m^3/s, one column per outlet structure of the branch", "    JDAY    QSTR", [(d, [real(FLOW, 2)]) for d in DAYS])

    # Wind sheltering: one coefficient per segment 1..NSEGMENTS, nine on the
    # record's first line after the day and nine on each continuation line
    # (columns 1-8 of a continuation line are left blank).
    lines = ["Wind sheltering of %s: open water" % CASE_NAME, "coefficient per segment 1-12",
             "    JDAY  WSC ..."]
    for day in (START_DAY, END_DAY + 1.0):
        lines += continued_record(field(real(day)), [real(1.0)] * NSEGMENTS)
    write("wsc.npt", lines)

    # Shade: one line per segment, a label and 29 fields; a shade factor of 1
    # (no shade) leaves the other 28 unused.
    write("shd.npt", open_water_shade_lines(
        "Shade of %s: open water, no shading" % CASE_NAME,
        "fields: SHADE, vegetation, reduction factors, 18 topographic angles, window", NSEGMENTS))


# Graph control file ----------------------------------------------------------

GRAPHS_ON = {"Temperature, deg C"}    # the run-time graphs: graph_NN_Name.png


def write_graph_file():
    """Labels, print formats, ranges and graph switches of every quantity."""
    write("graph.npt", temperature_only_graph_lines("Graph control file of %s" % CASE_NAME, GRAPHS_ON))


# Control file ----------------------------------------------------------------

def write_control_file():
    c = ControlFile()

    c.lines += [
        "HYDROSTRAT control file - " + TITLE[0],
        "Title card: ten lines of run description follow (columns 9-80)",
        "TITLE C ...............................title................................",
    ] + [" " * 8 + line for line in TITLE] + [" " * 8] * (10 - len(TITLE))
    c.header("Grid dimensions: waterbodies, branches, segments, layers", "GRID     NWATERB NBRANCH NSEGMNT NLAYERS")
    c.record("GRID", [1, 1, NSEGMENTS, NLAYERS])
    c.header("Structure dimensions", "STRUCTS  NTRIBUT NOUTLET  NWEIRS NWITHDR  NGATES NSPILLW  NPIPES  NPUMPS")
    c.record("STRUCTS", [0, 1, 0, 0, 0, 0, 0, 0])
    c.header("Constituent dimensions", "CONSTIT  NGENERC   NSSOL  NALGAE  NEPIPH   NCBOD")
    c.record("CONSTIT", [0, 0, 0, 0, 0])
    c.header("List dimensions: the longest date or frequency list", "LISTS    NLISTMX")
    c.record("LISTS", [10])

    c.header("Time limits (Julian days) and calendar year", "TIME       START     END    YEAR")
    c.record("TIME", [real(START_DAY), real(END_DAY), YEAR])
    c.header("Timestep control: number of dates, smallest timestep (s)", "DLT      NDLTDAT  DLTMIN")
    c.record("DLT", [1, real(1.0)])
    c.header("Timestep dates", "DLTDATE  JDAY ...")
    c.list("DLTDATE", [real(START_DAY)])
    c.header("Maximum timesteps (s)", "DLTMAX   seconds ...")
    c.list("DLTMAX", [real(3600.0, 1)])
    c.header("Fractions of the stable timestep", "DLTFRAC  fraction ...")
    c.list("DLTFRAC", [real(0.9)])
    c.header("Timestep limits per waterbody", "DLTLIM   VISCOUS   WAVES")
    c.record("DLTLIM", [ON, ON])
    c.header("Branches: segments, head codes, flow links, minimum layers, slope",
             "BRANCH        US      DS     UHS     DHS     UQB     DQB   NLMIN   SLOPE")
    c.record("BRANCH", [FIRST_SEGMENT, LAST_SEGMENT, 0, 0, 0, 0, 2, real(0.0)])
    c.header("Waterbodies: latitude, longitude, grid bottom elevation, branches",
             "WATERBOD    LAT    LONG   ELBOT      BS      BE    JBDN")
    c.record("WATERBOD", [real(LATITUDE), real(LONGITUDE), real(GRID_BOTTOM, 2), 1, 1, 1])
    c.header("Initial conditions: temperature (deg C), ice (m), water type", "INITIAL  T2I    ICEI    WTYPE")
    c.record("INITIAL", [real(INITIAL_TEMPERATURE), real(0.0), "   FRESH"])
    c.header("Balances and sources", "CALC      VBC     EBC     MBC     PQC     EVC     PRC")
    c.record("CALC", [ON, ON, OFF, OFF, ON, OFF])
    c.header("Forcing switches", "FORCING  WINDC   QINC    QOUTC   HEATC")
    c.record("FORCING", [ON, ON, ON, ON])
    c.header("Interpolation of branch inputs", "INTERP   QINIC   DTRIC   HDIC")
    c.record("INTERP", [ON, OFF, OFF])
    c.header("Heat exchange: method, switches, evaporation wind function, wind height (m)",
             "HEATEXCH SLHTC   SROC    RHEVC   METIC   FETCHC     AFW     BFW     CFW   WINDH")
    c.record("HEATEXCH", ["    TERM", OFF, OFF, ON, OFF, real(9.2), real(0.46), real(2.0), real(10.0)])
    c.header("Ice cover", "ICE      ICEC    SLICEC   ALBEDO   HWICE    BICE    GICE  ICEMIN     ICET2")
    c.record("ICE", [OFF, "  DETAIL", real(0.25), real(10.0), real(0.6), real(0.07), real(0.05), real(3.0)])
    c.header("Transport scheme, vertical implicit weight", "TRANSPRT SLTRC   THETA")
    c.record("TRANSPRT", ["ULTIMATE", real(0.55)])
    c.header("Friction and sediment heat", "HYDCOEF       AX      DX    CBHE    TSED      FI   TSEDF FRICC")
    c.record("HYDCOEF", [real(1.0), real(1.0), real(0.3), real(SEDIMENT_TEMPERATURE), real(0.01), real(1.0),
                         "    MANN"])
    # The vertical eddy viscosity of a lake: the default formula (a blank
    # field), whose mixing grows with the shear and the wind's wave shear and
    # is damped by the stratification.  "    NICK" and the other formulas
    # scale with the depth of the water and suit rivers and shallow
    # reservoirs; on a deep lake they mix the summer epilimnion far too deep.
    c.header("Vertical eddy viscosity", "EDDYVISC AZC     AZSLC    AZMAX")
    c.record("EDDYVISC", ["", "     IMP", real(1.0)])

    # One outlet at the downstream end of the branch.
    c.header("Outlet structures per branch", "OUTLETS  NSTR")
    c.record("OUTLETS", [1])
    c.header("Outlet interpolation", "STRIC    per structure")
    c.list("STRIC", [ON])
    c.header("Outlet top layer limits", "KTSTR    per structure")
    c.list("KTSTR", [2])
    c.header("Outlet bottom layer limits", "KBSTR    per structure")
    c.list("KBSTR", [NLAYERS - 1])
    c.header("Outlet sink types", "SINKC    per structure")
    c.list("SINKC", ["    LINE"])
    c.header("Outlet centreline elevations (m)", "ESTR     per structure")
    c.list("ESTR", [real(OUTLET_ELEVATION, 2)])
    c.header("Outlet widths (m)", "WSTR     per structure")
    c.list("WSTR", [real(20.0, 2)])
    # No other structure: each card keeps one (ignored) record.
    for title, label in [("Pipes (none)", "PIPES"), ("Pipe upstream ends (none)", "PIPE UP"),
                         ("Pipe downstream ends (none)", "PIPE DN"), ("Spillways (none)", "SPILLWAY"),
                         ("Spillway upstream ends (none)", "SPILL UP"), ("Spillway downstream ends (none)", "SPILL DN"),
                         ("Spillway dissolved gas (none)", "SPILLGAS"), ("Gates (none)", "GATES"),
                         ("Gate weir flow (none)", "GATEWEIR"), ("Gate upstream ends (none)", "GATE UP"),
                         ("Gate downstream ends (none)", "GATE DN"), ("Gate dissolved gas (none)", "GATEGAS"),
                         ("Pumps (none)", "PUMPS"), ("Pump ends (none)", "PUMPEND"),
                         ("Internal weir segments (none)", "WEIR SEG"), ("Internal weir top layers (none)", "WEIR TOP"),
                         ("Internal weir bottom layers (none)", "WEIR BOT"),
                         ("Withdrawal interpolation (none)", "WD INT"), ("Withdrawal segments (none)", "WD SEG"),
                         ("Withdrawal elevations (none)", "WD ELEV"), ("Withdrawal top layer limits (none)", "WD TOP"),
                         ("Withdrawal bottom layer limits (none)", "WD BOT"),
                         ("Tributary placement (none)", "TRIB PLC"), ("Tributary interpolation (none)", "TRIB INT"),
                         ("Tributary segments (none)", "TRIB SEG"), ("Tributary top elevations (none)", "TRIB TOP"),
                         ("Tributary bottom elevations (none)", "TRIB BOT")]:
        c.header(title, label.ljust(8) + " ...")
        c.record(label)
    c.header("Distributed tributaries per branch", "DST TRIB DTRC")
    c.record("DST TRIB", [OFF])
    c.header("Reversed outlet flow (none)", "REVERSE    JBRV    KTRV    KBRV    JBSR    KTSR    KBSR")
    c.list("REVERSE", [0, 0, 0, 0, 0, 0])

    # Outputs: a snapshot every 10 days, the run window, a daily column table
    # at the outlet end, time series at the surface and at 20 m near the
    # outlet, and the outflow's temperature.
    c.header("Printer type of the snapshot file", "PRINTER  TYPE")
    c.record("PRINTER", ["      IV"])
    fields = ["TLIMIT", "U", "W", "T", "RHO", "AZ", "SHEAR2", "ST", "SB", "ADMX", "DM", "HDG", "ADMZ", "HPG", "GRAV"]
    c.header("Hydrodynamic fields printed in the snapshot, one row per field", "HYD PRIN waterbody 1")
    for number, name in enumerate(fields, start=1):
        c.list(name, [ON if number in (2, 4) else OFF])

    def kind(title, label, on, dates, frequencies, segments=None):
        c.header(title, label.ljust(8) + " SWITCH  NDATES" + ("   NSEGS" if segments is not None else ""))
        c.record(label, [on, len(dates)] + ([len(segments)] if segments is not None else []))
        c.header(title + ": dates", label[:4].ljust(4) + "DATE  Julian day ...")
        c.list(label[:4] + "DATE", [real(d) for d in dates])
        c.header(title + ": frequencies", label[:4].ljust(4) + "FREQ  days ...")
        c.list(label[:4] + "FREQ", [real(f) for f in frequencies])
        if segments is not None:
            c.header(title + ": segments", label[:4].ljust(4) + "SEG   segment ...")
            c.list(label[:4] + "SEG", segments)

    kind("Snapshot output", "SNAPSHOT", ON, [START_DAY], [10.0], [2, 6, 11])
    kind("Run window", "SCREEN", ON, [START_DAY], [1.0])
    kind("Profile output", "PROFILE", OFF, [START_DAY], [1.0], [11])
    kind("Column table output", "TABLE", ON, [START_DAY], [1.0], [6, 11])
    kind("Vector plot output", "VECTOR", OFF, [START_DAY], [10.0])
    kind("Contour output", "CONTOUR", OFF, [START_DAY], [10.0])
    kind("Kinetic flux output", "FLUX", "   ASCII", [START_DAY], [10.0])
    c.header("Time series output", "TSR      SWITCH  NDATES  NPOINT")
    c.record("TSR", [ON, 1, 2])
    c.header("Time series dates", "TSR DATE Julian day ...")
    c.list("TSR DATE", [real(START_DAY)])
    c.header("Time series frequencies (days)", "TSR FREQ days ...")
    c.list("TSR FREQ", [real(0.25)])
    c.header("Time series segments: near the outlet, twice", "TSR SEG  segment ...")
    c.list("TSR SEG", [11, 11])
    c.header("Time series depths below the surface (m)", "TSR DEP  m ...")
    c.list("TSR DEP", [real(1.0), real(20.0)])
    c.header("Withdrawal output", "WITH OUT SWITCH  NDATES    NSEG")
    c.record("WITH OUT", [ON, 1, 1])
    c.header("Withdrawal output dates", "WDO DATE Julian day ...")
    c.list("WDO DATE", [real(START_DAY)])
    c.header("Withdrawal output frequencies (days)", "WDO FREQ days ...")
    c.list("WDO FREQ", [real(1.0)])
    c.header("Withdrawal output segments: the outlet", "WDO SEG  segment ...")
    c.list("WDO SEG", [LAST_SEGMENT])
    c.header("Restart files (none)", "RESTART  RSOC     NRSO    RSIC")
    c.record("RESTART", [OFF, 0, OFF])
    c.header("Restart dates (none)", "RSO DATE Julian day ...")
    c.list("RSO DATE", [])
    c.header("Restart frequencies (none)", "RSO FREQ days ...")
    c.list("RSO FREQ", [])

    # Constituents: the 14 fixed slots are there, none is computed.
    unused_constituent_cards(c)

    # Kinetic coefficients: read though no constituent is computed.  The
    # light extinction of water sets how deep the sun heats the lake.
    c.header("Light extinction", "EXTINCT   EXH2O    EXSS    EXOM    BETA    EXC     EXIC")
    c.record("EXTINCT", [real(0.45), real(0.01), real(0.01), real(0.45), OFF, OFF])
    # The other kinetic cards: read, unused without constituents.
    unused_kinetic_cards(c, NSEGMENTS)

    # File names (columns 9-80).  Files this case does not use are left blank.
    names_card = c.names_card
    names_card("Restart input file (not used)", "RSI FILE", [""])
    names_card("Withdrawal flow file (no withdrawals)", "QWD FILE", [""])
    names_card("Gate file (no gates)", "QGT FILE", [""])
    names_card("Wind sheltering file", "WSC FILE", ["wsc.npt"])
    names_card("Shade file", "SHD FILE", ["shd.npt"])
    names_card("Bathymetry file per waterbody", "BTH FILE", ["bth_wb1.npt"])
    names_card("Meteorology file per waterbody", "MET FILE", ["met_wb1.npt"])
    names_card("Light extinction file per waterbody (not used)", "EXT FILE", [""])
    names_card("Vertical profile file per waterbody (not used)", "VPR FILE", [""])
    names_card("Longitudinal profile file per waterbody (not used)", "LPR FILE", [""])
    names_card("Branch inflow file", "QIN FILE", ["qin_br1.npt"])
    names_card("Branch inflow temperature file", "TIN FILE", ["tin_br1.npt"])
    names_card("Branch inflow concentration file (not used)", "CIN FILE", [""])
    names_card("Branch outflow file", "QOT FILE", ["qot_br1.npt"])
    names_card("Tributary inflow files (no tributaries)", "QTR FILE", [""])
    names_card("Tributary temperature files (no tributaries)", "TTR FILE", [""])
    names_card("Tributary concentration files (no tributaries)", "CTR FILE", [""])
    for title, label in [("Distributed tributary inflow file", "QDT FILE"),
                         ("Distributed tributary temperature file", "TDT FILE"),
                         ("Distributed tributary concentration file", "CDT FILE"),
                         ("Precipitation file", "PRE FILE"), ("Precipitation temperature file", "TPR FILE"),
                         ("Precipitation concentration file", "CPR FILE"),
                         ("Upstream head elevation file", "EUH FILE"), ("Upstream head temperature file", "TUH FILE"),
                         ("Upstream head concentration file", "CUH FILE"),
                         ("Downstream head elevation file", "EDH FILE"),
                         ("Downstream head temperature file", "TDH FILE"),
                         ("Downstream head concentration file", "CDH FILE")]:
        names_card(title + " (not used)", label, [""])
    names_card("Snapshot output file", "SNP FILE", ["snp.opt"])
    names_card("Profile output file", "PRF FILE", ["prf.opt"])
    names_card("Vector plot output file", "VPL FILE", ["vpl.opt"])
    names_card("Contour output file", "CPL FILE", ["cpl.opt"])
    names_card("Column table output file", "TBL FILE", ["tbl.opt"])
    names_card("Kinetic flux output file", "KFL FILE", ["kfl.opt"])
    names_card("Time series output base name (tsr_1.opt, tsr_2.opt, ...)", "TSR FILE", ["tsr.opt"])
    names_card("Spare file name (not used)", "SPR FILE", [""])
    write("hs_con.npt", c.lines)


if __name__ == "__main__":
    print_layers_against_hypsography(HYPSOGRAPHY, WATER_LAYER_TOPS, WIDTHS, SEGMENT_LENGTH)
    write_control_file()
    write_bathymetry()
    write_boundary_files()
    write_graph_file()

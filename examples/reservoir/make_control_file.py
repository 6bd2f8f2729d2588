#!/usr/bin/env python3
"""Writes the control file hs_con.npt of the example reservoir, its bathymetry
bth_wb1.npt, its wind-sheltering file wsc.npt and its shade file shd.npt.

The reservoir: one waterbody of one branch, 24 computational segments of
1200 m (segments 2-25; 1 and 26 are the branch's boundary segments) and 32
layers of 1.5 m (layers 1 and 32 are boundary layers).  The dam is at the
downstream end (segment 25), where the reservoir is 40 m deep and 1350 m wide
at the surface; the bed rises upstream to 6.7 m of water at segment 2, and the
sections narrow with depth and with distance from the dam.  One outlet
structure draws from the dam face.  The run covers one year from Julian day 1.

The time-varying boundary files (met.npt, qin_br1.npt, tin_br1.npt,
cin_br1.npt, qot_br1.npt) are written by make_boundary_files.py.
The water quality: dissolved solids, one group of suspended solids,
phosphate, ammonium, nitrate, the four organic-matter pools, two algal
groups (a spring diatom-like group and a warm-water group), dissolved
oxygen, inorganic carbon and alkalinity, with the sediment compartment on.
Ice forms in winter.  The light extinction is built from the water, the
suspended solids, the particulate organic matter and the algae, so that a
bloom shades itself.  The inflow concentration file carries every
computed constituent, in slot order.

Every record is written in 8-column fields: columns 1-8 hold a label and
field n columns 8n+1 to 8n+8; the bathymetry holds ten fields per record
without a label.  Run:  python3 make_control_file.py   (in this directory).
"""

import math
import os
import sys

from make_boundary_files import inorganic_carbon_at_air

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))

from case_writer import (OFF, ON, ControlFile, bathymetry_lines, continued_record, field,  # noqa: E402
                         open_water_shade_lines, real, write_lines)

# Grid
NSEGMENTS = 26
NLAYERS = 32
FIRST_SEGMENT, LAST_SEGMENT = 2, 25       # computational segments of branch 1
SEGMENT_LENGTH = 1200.0                    # m
LAYER_THICKNESS = 1.5                      # m
GRID_BOTTOM = 100.0                        # m, elevation of the top of layer NLAYERS
WATER_SURFACE = 140.0                      # m, initial water level
BED_RISE = 1.45                            # m of bed rise per segment upstream of the dam
NCONSTITUENTS = 18                         # 14 + 1 suspended solids + 1 CBOD + 2 algal groups
# Light extinction coefficients
EXTINCTION_WATER = 0.35                    # 1/m, water with its dissolved colour
EXTINCTION_SOLIDS = 0.1                    # m^2/g of inorganic suspended solids
EXTINCTION_ORGANIC = 0.1                   # m^2/g of particulate organic matter
EXTINCTION_ALGAE = 0.25                    # m^2/g of algae (about 0.016 m^2/mg of chlorophyll a)


def bed_elevation(i):
    """Bed elevation of computational segment i: lowest at the dam."""
    return GRID_BOTTOM + BED_RISE * (LAST_SEGMENT - i)


def layer_top(k):
    return GRID_BOTTOM + (NLAYERS - k) * LAYER_THICKNESS


def width(k, i):
    """Width of layer k in segment i (m); 0 in the boundary cells and below the bed."""
    if i < FIRST_SEGMENT or i > LAST_SEGMENT or k == 1 or k == NLAYERS:
        return 0.0
    bed = bed_elevation(i)
    centre = layer_top(k) - 0.5 * LAYER_THICKNESS
    if centre <= bed:
        return 0.0
    distance = (LAST_SEGMENT - i) / (LAST_SEGMENT - FIRST_SEGMENT)   # 0 at the dam, 1 upstream
    top_width = 250.0 + 1100.0 * (1.0 - distance) ** 1.2
    relative_height = (centre - bed) / (layer_top(1) - bed)
    return round(max(15.0, top_width * relative_height ** 0.6), 1)


def write_control_file(path):
    c = ControlFile()
    S = range(1, NCONSTITUENTS + 1)

    # Title and dimension cards.
    c.lines += [
        "HYDROSTRAT control file - bundled example reservoir",
        "Title card: ten lines of run description follow",
        "TITLE C ...............................title................................",
        "        Example reservoir: one waterbody, one branch of 24 segments of 1200 m",
        "        30 layers of 1.5 m between the boundary layers (32 in the grid)",
        "        Storage reservoir on a temperate river, dam at the downstream end",
        "        One outlet structure at the dam, meteorology for one calendar year",
        "        Temperature, nutrients, organic matter, two algal groups, oxygen, pH",
    ] + ["        "] * 5
    c.header("Grid dimensions: waterbodies, branches, segments, layers",
             "GRID     NWATERB NBRANCH NSEGMNT NLAYERS")
    c.record("GRID", [1, 1, NSEGMENTS, NLAYERS])
    c.header("Structure dimensions",
             "STRUCTS  NTRIBUT NOUTLET  NWEIRS NWITHDR  NGATES NSPILLW  NPIPES  NPUMPS")
    c.record("STRUCTS", [0, 1, 0, 0, 0, 0, 0, 0])
    c.header("Constituent dimensions", "CONSTIT  NGENERC   NSSOL  NALGAE  NEPIPH   NCBOD")
    c.record("CONSTIT", [0, 1, 2, 0, 1])
    c.header("List dimensions", "LISTS    NLISTMX")
    c.record("LISTS", [100])

    # Time, timestep, branch, waterbody, initial-condition and option cards.
    c.header("Time limits: one year from Julian day 1", "TIME       START     END    YEAR")
    c.record("TIME", [real(1.0), real(366.0), 2021])
    c.header("Timestep control", "DLT      NDLTDAT  DLTMIN")
    c.record("DLT", [1, real(1.0)])
    c.header("Timestep dates", "DLTDATE  JDAY ...")
    c.list("DLTDATE", [real(1.0)])
    c.header("Maximum timesteps", "DLTMAX   seconds ...")
    c.list("DLTMAX", [real(3600.0, 1)])
    c.header("Fractions of the stable timestep", "DLTFRAC  fraction ...")
    c.list("DLTFRAC", [real(0.9)])
    c.header("Timestep limits per waterbody", "DLTLIM   VISCOUS   WAVES")
    c.record("DLTLIM", [ON, ON])
    c.header("Branches: segments, head codes, flow links, minimum layers, slope",
             "BRANCH        US      DS     UHS     DHS     UQB     DQB   NLMIN   SLOPE")
    c.record("BRANCH", [FIRST_SEGMENT, LAST_SEGMENT, 0, 0, 0, 0, 2, real(0.0)])
    c.header("Waterbodies: location, grid bottom elevation, branches",
             "WATERBOD    LAT    LONG   ELBOT      BS      BE    JBDN")
    c.record("WATERBOD", [real(46.8), real(8.2), real(GRID_BOTTOM, 2), 1, 1, 1])
    c.header("Initial conditions: temperature, ice, water type", "INITIAL  T2I    ICEI    WTYPE")
    c.record("INITIAL", [real(4.0), real(0.0), "   FRESH"])
    c.header("Balances and sources", "CALC      VBC     EBC     MBC     PQC     EVC     PRC")
    c.record("CALC", [ON, ON, ON, ON, ON, OFF])
    c.header("Forcing switches", "FORCING  WINDC   QINC    QOUTC   HEATC")
    c.record("FORCING", [ON, ON, ON, ON])
    c.header("Interpolation of branch inputs", "INTERP   QINIC   DTRIC   HDIC")
    c.record("INTERP", [ON, OFF, OFF])
    c.header("Heat exchange: method, switches, evaporation wind function, wind height",
             "HEATEXCH SLHTC   SROC    RHEVC   METIC   FETCHC     AFW     BFW     CFW   WINDH")
    c.record("HEATEXCH", ["    TERM", OFF, ON, ON, OFF, real(9.2), real(0.46), real(2.0), real(10.0)])
    c.header("Ice cover", "ICE      ICEC    SLICEC   ALBEDO   HWICE    BICE    GICE  ICEMIN     ICET2")
    c.record("ICE", [ON, "  DETAIL", real(0.25), real(10.0), real(0.6), real(0.07), real(0.05), real(3.0)])
    c.header("Transport scheme", "TRANSPRT SLTRC   THETA")
    c.record("TRANSPRT", ["ULTIMATE", real(0.55)])
    c.header("Friction and sediment heat", "HYDCOEF       AX      DX    CBHE    TSED      FI   TSEDF FRICC")
    c.record("HYDCOEF", [real(1.0), real(1.0), real(0.3), real(11.5), real(0.01), real(1.0), "    MANN"])
    c.header("Vertical eddy viscosity", "EDDYVISC AZC     AZSLC    AZMAX")
    c.record("EDDYVISC", ["    NICK", "     IMP", real(1.0)])

    # Structure cards: one outlet at the dam, nothing else.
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
    c.list("ESTR", [real(115.0, 2)])
    c.header("Outlet widths (m)", "WSTR     per structure")
    c.list("WSTR", [real(30.0, 2)])
    c.header("Pipes (none)", "PIPES     IUPI    IDPI    EUPI    EDPI     WPI   DLXPI     FPI  FMINPI  LATPIC")
    c.record("PIPES")
    c.header("Pipe upstream ends (none)", "PIPE UP  PDPIC    ETPI    EBPI    KTPI    KBPI")
    c.record("PIPE UP")
    c.header("Pipe downstream ends (none)", "PIPE DN  PDPIC    ETPI    EBPI    KTPI    KBPI")
    c.record("PIPE DN")
    c.header("Spillways (none)", "SPILLWAY  IUSP    IDSP     ESP    A1SP    B1SP    A2SP    B2SP  LATSPC")
    c.record("SPILLWAY")
    c.header("Spillway upstream ends (none)", "SPILL UP PUSPC    ETUS    EBUS    KTUS    KBUS")
    c.record("SPILL UP")
    c.header("Spillway downstream ends (none)", "SPILL DN PDSPC    ETDS    EBDS    KTDS    KBDS")
    c.record("SPILL DN")
    c.header("Spillway dissolved gas (none)", "SPILLGAS GASSPC    EQSP   AGASSP  BGASSP  CGASSP")
    c.record("SPILLGAS")
    c.header("Gates (none)", "GATES     IUGT    IDGT     EGT    A1GT    B1GT    G1GT    A2GT    B2GT    G2GT  LATGTC")
    c.record("GATES")
    c.header("Gate weir flow (none)", "GATEWEIR  GTA1    GTB1    GTA2    GTB2 DYNVAR")
    c.record("GATEWEIR")
    c.header("Gate upstream ends (none)", "GATE UP  PUGTC    ETUG    EBUG    KTUG    KBUG")
    c.record("GATE UP")
    c.header("Gate downstream ends (none)", "GATE DN  PDGTC    ETDG    EBDG    KTDG    KBDG")
    c.record("GATE DN")
    c.header("Gate dissolved gas (none)", "GATEGAS  GASGTC    EQGT   AGASGT  BGASGT  CGASGT")
    c.record("GATEGAS")
    c.header("Pumps (none)", "PUMPS     IUPU    IDPU     EPU  STRTPU   ENDPU   EONPU  EOFFPU     QPU  LATPUC")
    c.record("PUMPS")
    c.header("Pump ends (none)", "PUMPEND  PPUC     ETPU    EBPU    KTPU    KBPU")
    c.record("PUMPEND")
    c.header("Internal weir segments (none)", "WEIR SEG segment ...")
    c.list("WEIR SEG", [])
    c.header("Internal weir top layers (none)", "WEIR TOP layer ...")
    c.list("WEIR TOP", [])
    c.header("Internal weir bottom layers (none)", "WEIR BOT layer ...")
    c.list("WEIR BOT", [])
    c.header("Withdrawal interpolation (none)", "WD INT   switch ...")
    c.list("WD INT", [])
    c.header("Withdrawal segments (none)", "WD SEG   segment ...")
    c.list("WD SEG", [])
    c.header("Withdrawal elevations (none)", "WD ELEV  m ...")
    c.list("WD ELEV", [])
    c.header("Withdrawal top layer limits (none)", "WD TOP   layer ...")
    c.list("WD TOP", [])
    c.header("Withdrawal bottom layer limits (none)", "WD BOT   layer ...")
    c.list("WD BOT", [])
    c.header("Tributary placement (none)", "TRIB PLC keyword ...")
    c.list("TRIB PLC", [])
    c.header("Tributary interpolation (none)", "TRIB INT switch ...")
    c.list("TRIB INT", [])
    c.header("Tributary segments (none)", "TRIB SEG segment ...")
    c.list("TRIB SEG", [])
    c.header("Tributary top elevations (none)", "TRIB TOP m ...")
    c.list("TRIB TOP", [])
    c.header("Tributary bottom elevations (none)", "TRIB BOT m ...")
    c.list("TRIB BOT", [])
    c.header("Distributed tributaries per branch", "DST TRIB DTRC")
    c.record("DST TRIB", [OFF])
    c.header("Reversed outlet flow (none)", "REVERSE    JBRV    KTRV    KBRV    JBSR    KTSR    KBSR")
    c.list("REVERSE", [0, 0, 0, 0, 0, 0])

    # Output cards.
    c.header("Printer type of the snapshot file", "PRINTER  TYPE")
    c.record("PRINTER", ["      IV"])
    fields = ["TLIMIT", "U", "W", "T", "RHO", "AZ", "SHEAR2", "ST", "SB", "ADMX", "DM", "HDG", "ADMZ",
              "HPG", "GRAV"]
    c.header("Hydrodynamic fields printed in the snapshot, one row per field",
             "HYD PRIN waterbody 1")
    for number, name in enumerate(fields, start=1):
        c.list(name, [ON if number in (2, 3, 4, 5, 6) else OFF])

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

    # Every output kind of the run: a monthly snapshot, weekly profiles, a
    # daily column table at the dam, monthly vector plots, contour files and
    # kinetic-flux maps (text), three-hourly time series, daily withdrawal
    # outputs and a restart file at mid-year.
    kind("Snapshot output", "SNAPSHOT", ON, [1.0], [30.0], [2, 5, 9, 13, 17, 21, 25])
    kind("Run window", "SCREEN", ON, [1.0], [1.0])
    kind("Profile output", "PROFILE", ON, [1.0], [7.0], [5, 13, 25])
    kind("Column table output", "TABLE", ON, [1.0], [1.0], [25])
    kind("Vector plot output", "VECTOR", ON, [1.0], [30.0])
    kind("Contour output", "CONTOUR", ON, [1.0], [30.0])
    kind("Kinetic flux output", "FLUX", "ASCII", [1.0], [30.0])
    c.header("Time series output", "TSR      SWITCH  NDATES  NPOINT")
    c.record("TSR", [ON, 1, 2])
    c.header("Time series dates", "TSR DATE Julian day ...")
    c.list("TSR DATE", [real(1.0)])
    c.header("Time series frequencies", "TSR FREQ days ...")
    c.list("TSR FREQ", [real(0.125)])
    c.header("Time series segments: the dam and mid-reservoir", "TSR SEG  segment ...")
    c.list("TSR SEG", [25, 13])
    c.header("Time series depths below the surface (m)", "TSR DEP  m ...")
    c.list("TSR DEP", [real(1.0), real(1.0)])
    c.header("Withdrawal output", "WITH OUT SWITCH  NDATES    NSEG")
    c.record("WITH OUT", [ON, 1, 1])
    c.header("Withdrawal output dates", "WDO DATE Julian day ...")
    c.list("WDO DATE", [real(1.0)])
    c.header("Withdrawal output frequencies", "WDO FREQ days ...")
    c.list("WDO FREQ", [real(1.0)])
    c.header("Withdrawal output segments: the dam", "WDO SEG  segment ...")
    c.list("WDO SEG", [25])
    c.header("Restart files", "RESTART  RSOC     NRSO    RSIC")
    c.record("RESTART", [ON, 1, OFF])
    c.header("Restart dates", "RSO DATE Julian day ...")
    c.list("RSO DATE", [real(183.0)])
    c.header("Restart frequencies", "RSO FREQ days ...")
    c.list("RSO FREQ", [real(365.0)])

    # Constituent cards.
    names = ["TDS", "SS", "PO4", "NH4", "NO3", "DSI", "PBSI", "FE", "LDOM", "RDOM", "LPOM", "RPOM",
             "CBOD", "DIATOMS", "GREENS", "DO", "TIC", "ALK"]
    active = {"TDS", "SS", "PO4", "NH4", "NO3", "LDOM", "RDOM", "LPOM", "RPOM", "DIATOMS", "GREENS", "DO", "TIC",
              "ALK"}
    # Kinetic rates every step.
    c.header("Constituent computation", "CST COMP CCC     LIMC     CUF")
    c.record("CST COMP", [ON, OFF, 1])
    c.header("Constituent names and computation switches (no label columns)", "NAME    CAC")
    for n in names:
        c.lines.append(field(n) + field(ON if n in active else OFF))
    derived = ["DOC", "POC", "TOC", "DON", "PON", "TON", "TKN", "TN", "DOP", "POP", "TOP", "TP",
               "APR", "CHLA", "ATOT", "%DO", "TSS", "ISS", "CBODU", "PH", "CO2", "HCO3", "CO3"]
    c.header("Derived constituents: name and output switch per waterbody", "NAME    WB 1")
    for number, n in enumerate(derived, start=1):
        c.lines.append(field(n) + field(ON if n in ("TP", "TN", "CHLA", "%DO", "PH") else OFF))
    flux_names = ["TISSIN", "TISSOUT", "PO4AR", "PO4AG", "PO4AP", "PO4ER", "PO4EG", "PO4EP", "PO4POM",
                  "PO4DOM", "PO4OM", "PO4SED", "PO4SOD", "PO4SET", "NH4NITR", "NH4AR", "NH4AG", "NH4AP",
                  "NH4ER", "NH4EG", "NH4EP", "NH4POM", "NH4DOM", "NH4OM", "NH4SED", "NH4SOD", "NO3DEN",
                  "NO3AG", "NO3EG", "NO3SED", "DSIAG", "DSIEG", "DSIPIS", "DSISED", "DSISOD", "DSISET",
                  "PSIAM", "PSINET", "PSIDK", "FESET", "FESED", "LDOMDK", "LRDOM", "RDOMDK", "LDOMAP",
                  "LDOMEP", "LPOMDK", "LRPOM", "RPOMDK", "LPOMAP", "LPOMEP", "LPOMSET", "RPOMSET",
                  "CBODDK", "DOAP", "DOAR", "DOEP", "DOER", "DOPOM", "DODOM", "DOOM", "DONITR", "DOCBOD",
                  "DOREAR", "DOSED", "DOSOD", "TICAG", "TICEG", "SEDDK", "SEDAS", "SEDLPOM", "SEDSET",
                  "SODDK"]
    assert len(flux_names) == 73
    c.header("Kinetic flux switches, one row per flux", "FLUX     WB 1")
    # A few fluxes of the phosphorus, nitrogen and oxygen budgets in the flux maps.
    mapped = ("PO4AG", "NH4NITR", "DOAP", "DOREAR", "DOSOD", "SEDDK")
    for n in flux_names:
        c.list(n, [ON if n in mapped else OFF])
    # A well-mixed winter start: cold, clear (the runoff brings the solids),
    # saturated with oxygen, nutrients of a moderately enriched reservoir,
    # inorganic carbon in equilibrium with the air at 4 deg C.
    initial = {"TDS": 300.0, "SS": 0.0, "PO4": 0.03, "NH4": 0.05, "NO3": 0.8, "DSI": 0.0, "PBSI": 0.0,
               "FE": 0.0, "LDOM": 0.5, "RDOM": 2.0, "LPOM": 0.3, "RPOM": 0.5, "CBOD": 0.0, "DIATOMS": 0.05,
               "GREENS": 0.02, "DO": 12.5, "TIC": round(inorganic_carbon_at_air(60.0, 4.0, 300.0), 3),
               "ALK": 60.0}
    c.header("Initial concentrations (g/m^3), one row per constituent", "C2I      WB 1")
    for n in names:
        c.list(n, [real(initial[n])])
    c.header("Constituents printed, one row per constituent", "CPRN     WB 1")
    for n in names:
        c.list(n, [ON if n in active else OFF])
    c.header("Branch inflow constituents, one row per constituent", "CINBR    BR 1")
    for n in names:
        c.list(n, [ON if n in active else OFF])
    c.header("Tributary constituents (no tributaries)", "CTRTR    per tributary")
    for n in names:
        c.list(n, [])
    c.header("Distributed tributary constituents", "CDTBR    BR 1")
    for n in names:
        c.list(n, [OFF])
    c.header("Precipitation constituents", "CPRBR    BR 1")
    for n in names:
        c.list(n, [OFF])

    # Kinetic coefficient cards.
    # Light extinction: the water with its dissolved colour, plus the
    # suspended solids, the particulate organic matter and the algae.
    c.header("Light extinction", "EXTINCT   EXH2O    EXSS    EXOM    BETA    EXC     EXIC")
    c.record("EXTINCT", [real(EXTINCTION_WATER), real(EXTINCTION_SOLIDS), real(EXTINCTION_ORGANIC), real(0.45),
                         OFF, OFF])
    c.header("Algal light extinction (1/m per g/m^3)", "ALG EX   per group")
    c.list("ALG EX", [real(EXTINCTION_ALGAE), real(EXTINCTION_ALGAE)])
    c.header("Generic constituents (none)", "GENERIC   CGQ10  CG0DK   CG1DK     CGS")
    c.record("GENERIC")
    c.header("Suspended solids settling (m/day)", "S SOLIDS per group")
    c.list("S SOLIDS", [real(1.0)])
    c.header("Algal rates", "ALGAL RT     AG      AR      AE      AM      AS    AHSP    AHSN   AHSSI    ASAT")
    # Diatoms: fast, cool-water, heavier; greens: warm-water, lighter.
    c.record("ALGAL RT", [real(1.8), real(0.04), real(0.04), real(0.1), real(0.3), real(0.003), real(0.014),
                          real(0.0), real(60.0)])
    c.record("ALGAL RT", [real(1.6), real(0.04), real(0.04), real(0.1), real(0.1), real(0.005), real(0.02),
                          real(0.0), real(90.0)])
    c.header("Algal temperature rate multipliers",
             "ALGAL TM    AT1     AT2     AT3     AT4     AK1     AK2     AK3     AK4")
    c.record("ALGAL TM", [real(2.0), real(10.0), real(16.0), real(24.0), real(0.1), real(0.99), real(0.99),
                          real(0.1)])
    c.record("ALGAL TM", [real(8.0), real(20.0), real(26.0), real(32.0), real(0.1), real(0.99), real(0.99),
                          real(0.1)])
    # Near the Redfield ratio: 1 % phosphorus, 8 % nitrogen and 45 % carbon
    # of the dry mass, in the algae and in the organic matter they become;
    # chlorophyll a is 1.5 % of the algal mass.
    c.header("Algal stoichiometry", "ALG STOI     AP      AN      AC     ASI   ACHLA   APOM  ANEQN   ANPR")
    c.record("ALG STOI", [real(0.01), real(0.08), real(0.45), real(0.18), real(0.065), real(0.8), 2,
                          real(0.001)])
    c.record("ALG STOI", [real(0.01), real(0.08), real(0.45), real(0.0), real(0.065), real(0.8), 1,
                          real(0.001)])
    c.header("Epiphyton switches, one row per group", "EPIPHYTN WB 1")
    c.list("EPIPHYTN", [OFF])
    c.header("Epiphyton output, one row per group", "EPI PRIN WB 1")
    c.list("EPI PRIN", [OFF])
    c.header("Epiphyton initial values (g/m^2), one row per group", "EPI INIT WB 1")
    c.list("EPI INIT", [real(0.0)])
    c.header("Epiphyton rates (no epiphyton)", "EPI RATE     EG      ER      EE      EM      EB    EHSP    EHSN   EHSSI")
    c.record("EPI RATE")
    c.header("Epiphyton light (no epiphyton)", "EPI HALF   ESAT     EHS   ENEQN    ENPR")
    c.record("EPI HALF")
    c.header("Epiphyton temperature (no epiphyton)",
             "EPI TEMP    ET1     ET2     ET3     ET4     EK1     EK2     EK3     EK4")
    c.record("EPI TEMP")
    c.header("Epiphyton stoichiometry (no epiphyton)", "EPI STOI     EP      EN      EC     ESI   ECHLA    EPOM")
    c.record("EPI STOI")
    c.header("Dissolved organic matter (per day)", "DOM       LDOMDK  RDOMDK   LRDDK")
    c.record("DOM", [real(0.1), real(0.001), real(0.01)])
    c.header("Particulate organic matter (per day, m/day)", "POM       LPOMDK  RPOMDK   LRPDK    POMS")
    c.record("POM", [real(0.08), real(0.001), real(0.01), real(0.1)])
    c.header("Organic matter stoichiometry", "OM STOIC   ORGP    ORGN    ORGC   ORGSI")
    c.record("OM STOIC", [real(0.01), real(0.08), real(0.45), real(0.18)])
    c.header("Organic matter temperature rate multiplier", "OM RATE    OMT1    OMT2    OMK1    OMK2")
    c.record("OM RATE", [real(4.0), real(25.0), real(0.1), real(0.99)])
    c.header("CBOD decay", "CBOD        KBOD    TBOD    RBOD")
    c.record("CBOD", [real(0.25), real(1.0147, 4), real(1.4)])
    c.header("CBOD stoichiometry", "CBOD STO   BODP    BODN    BODC")
    c.record("CBOD STO", [real(0.004), real(0.06), real(0.32)])
    c.header("Phosphorus", "PHOSPHOR  PO4R   PARTP")
    c.record("PHOSPHOR", [real(0.001), real(0.0)])
    c.header("Ammonium", "AMMONIUM  NH4R   NH4DK")
    c.record("AMMONIUM", [real(0.001), real(0.12)])
    c.header("Nitrification temperature rate multiplier", "NH4 RATE  NH4T1   NH4T2   NH4K1   NH4K2")
    c.record("NH4 RATE", [real(5.0), real(25.0), real(0.1), real(0.99)])
    c.header("Nitrate", "NITRATE   NO3DK   NO3S")
    c.record("NITRATE", [real(0.03), real(0.001)])
    c.header("Denitrification temperature rate multiplier", "NO3 RATE  NO3T1   NO3T2   NO3K1   NO3K2")
    c.record("NO3 RATE", [real(5.0), real(25.0), real(0.1), real(0.99)])
    c.header("Silica", "SILICA     DSIR    PSIS    PSIDK   PARTSI")
    c.record("SILICA", [real(0.1), real(0.1), real(0.3), real(0.0)])
    c.header("Iron", "IRON       FER     FES")
    c.record("IRON", [real(0.5), real(2.0)])
    c.header("Carbon dioxide release from the sediment", "SED CO2   CO2R")
    c.record("SED CO2", [real(1.2)])
    c.header("Oxygen stoichiometry", "STOICH 1  O2NH4    O2OM")
    c.record("STOICH 1", [real(4.57), real(1.4)])
    c.header("Algal oxygen stoichiometry", "STOICH 2   O2AR    O2AG")
    c.record("STOICH 2", [real(1.1), real(1.4)])
    c.record("STOICH 2", [real(1.1), real(1.4)])
    c.header("Epiphyton oxygen stoichiometry, one record per group", "STOICH 3   O2ER    O2EG")
    c.record("STOICH 3", [real(1.1), real(1.4)])
    c.header("Oxygen limit (g/m^3)", "O2 LIMIT  O2LIM")
    c.record("O2 LIMIT", [real(0.1)])
    c.header("Sediment compartment", "SEDIMENT  SEDC  PRNSC    SEDCI   SEDDK    FSOD    FSED")
    c.record("SEDIMENT", [ON, OFF, real(0.0), real(0.1), real(1.0), real(1.0)])
    c.header("Sediment temperature rate multiplier", "SOD RATE  SODT1   SODT2   SODK1   SODK2")
    c.record("SOD RATE", [real(4.0), real(25.0), real(0.1), real(0.99)])
    c.header("Sediment oxygen demand per segment (g/m^2/day)", "S DEMAND segment 1 ...")
    sod = []
    for i in range(1, NSEGMENTS + 1):
        if i < FIRST_SEGMENT or i > LAST_SEGMENT:
            sod.append(real(0.0))
        else:
            sod.append(real(0.4 + 0.6 * (i - FIRST_SEGMENT) / (LAST_SEGMENT - FIRST_SEGMENT), 2))
    c.list("S DEMAND", sod)
    c.header("Reaeration: formula family, equation, user coefficients", "REAERATE TYPE    EQN#     COEF1   COEF2   COEF3   COEF4")
    c.record("REAERATE", ["    LAKE", 6, real(0.0), real(0.0), real(0.0), real(0.0)])

    # File-name cards.  Names of files that this run does not use are left blank.
    names_card = c.names_card

    names_card("Restart input file (not used)", "RSI FILE", [""])
    names_card("Withdrawal flow file (no withdrawals)", "QWD FILE", [""])
    names_card("Gate file (no gates)", "QGT FILE", [""])
    names_card("Wind sheltering file", "WSC FILE", ["wsc.npt"])
    names_card("Shade file", "SHD FILE", ["shd.npt"])
    names_card("Bathymetry file per waterbody", "BTH FILE", ["bth_wb1.npt"])
    names_card("Meteorology file per waterbody", "MET FILE", ["met.npt"])
    names_card("Light extinction file per waterbody (not used)", "EXT FILE", [""])
    names_card("Vertical profile file per waterbody (not used)", "VPR FILE", [""])
    names_card("Longitudinal profile file per waterbody (not used)", "LPR FILE", [""])
    names_card("Branch inflow file", "QIN FILE", ["qin_br1.npt"])
    names_card("Branch inflow temperature file", "TIN FILE", ["tin_br1.npt"])
    names_card("Branch inflow concentration file", "CIN FILE", ["cin_br1.npt"])
    names_card("Branch outflow file", "QOT FILE", ["qot_br1.npt"])
    names_card("Tributary inflow files (no tributaries)", "QTR FILE", [])
    names_card("Tributary temperature files (no tributaries)", "TTR FILE", [])
    names_card("Tributary concentration files (no tributaries)", "CTR FILE", [])
    names_card("Distributed tributary inflow file (not used)", "QDT FILE", [""])
    names_card("Distributed tributary temperature file (not used)", "TDT FILE", [""])
    names_card("Distributed tributary concentration file (not used)", "CDT FILE", [""])
    names_card("Precipitation file (not used)", "PRE FILE", [""])
    names_card("Precipitation temperature file (not used)", "TPR FILE", [""])
    names_card("Precipitation concentration file (not used)", "CPR FILE", [""])
    names_card("Upstream head elevation file (not used)", "EUH FILE", [""])
    names_card("Upstream head temperature file (not used)", "TUH FILE", [""])
    names_card("Upstream head concentration file (not used)", "CUH FILE", [""])
    names_card("Downstream head elevation file (not used)", "EDH FILE", [""])
    names_card("Downstream head temperature file (not used)", "TDH FILE", [""])
    names_card("Downstream head concentration file (not used)", "CDH FILE", [""])
    names_card("Snapshot output file", "SNP FILE", ["snp.opt"])
    names_card("Profile output file", "PRF FILE", ["prf.opt"])
    names_card("Vector plot output file", "VPL FILE", ["vpl.opt"])
    names_card("Contour output file", "CPL FILE", ["cpl.opt"])
    names_card("Column table output file", "TBL FILE", ["tbl.opt"])
    names_card("Kinetic flux output file", "KFL FILE", ["kfl.opt"])
    names_card("Time series output base name", "TSR FILE", ["tsr.opt"])
    names_card("Spare file name (not used)", "SPR FILE", [""])
    c.write(path)


def write_bathymetry(path):
    segments = range(1, NSEGMENTS + 1)
    blocks = [("Segment lengths (m)", [real(SEGMENT_LENGTH, 1) for _ in segments]),
              ("Initial water-surface elevations (m)", [real(WATER_SURFACE, 2) for _ in segments]),
              # The valley turns gently from east-north-east to east towards the dam.
              ("Segment orientations (rad)", [real(1.20 + 0.015 * (i - 1), 3) for i in segments]),
              ("Bottom friction (Manning's n)", [real(0.035, 3) for _ in segments]),
              ("Layer thicknesses (m)", [real(LAYER_THICKNESS, 2) for _ in range(NLAYERS)])]
    blocks += [("Cell widths of segment %d (m), layers 1-%d" % (i, NLAYERS),
                [real(width(k, i), 1) for k in range(1, NLAYERS + 1)]) for i in segments]
    write_lines(path, bathymetry_lines("Bathymetry of the example reservoir: 26 segments of 1200 m, 32 layers of 1.5 m",
                                       blocks))


def write_wind_sheltering(path):
    """Two records (day 1 and after the end day), one coefficient per segment,
    nine values on the first line and on each continuation line."""
    def coefficient(i):
        if i < FIRST_SEGMENT or i > LAST_SEGMENT:
            return 1.0
        return 0.80 + 0.20 * (i - FIRST_SEGMENT) / (LAST_SEGMENT - FIRST_SEGMENT)

    lines = ["Wind sheltering coefficients of the example reservoir",
             "the narrow upstream valley shelters the water more than the open basin at the dam",
             "    JDAY  WSC per segment 1-26"]
    for day in (1.0, 367.0):
        lines += continued_record(field(real(day)), [real(coefficient(i), 3) for i in range(1, NSEGMENTS + 1)])
    write_lines(path, lines)


def write_shade(path):
    """Open water: a shade factor of 1 on every segment."""
    write_lines(path, open_water_shade_lines(
        "Shade of the example reservoir: open water, no shading",
        "fields: SHADE, vegetation heights and distances, reduction factors, 18 topographic angles, window",
        NSEGMENTS))


if __name__ == "__main__":
    write_control_file(os.path.join(HERE, "hs_con.npt"))
    write_bathymetry(os.path.join(HERE, "bth_wb1.npt"))
    write_wind_sheltering(os.path.join(HERE, "wsc.npt"))
    write_shade(os.path.join(HERE, "shd.npt"))

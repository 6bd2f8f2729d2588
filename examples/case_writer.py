"""Writers of the fixed-column input files, shared by the example cases.

Every record of the input files is cut into fields of 8 columns.  In the
control file and the shade file columns 1-8 of a record are a label that the
model never reads and field n is columns 8n+1 to 8n+8; the bathymetry has
no label columns (ten fields per record in columns 1-80); a time-varying
file starts its record with the Julian day in columns 1-8.  Numbers are
written right-justified with a decimal point, keywords right-justified
("      ON").  The layouts are described in docs/input.md.

A case script imports this module from its own directory or from the
directory above it (examples/): a copy of an example beside the others finds
it there; a copy elsewhere needs a copy of this file beside its script.
"""

ON, OFF = "      ON", "     OFF"


def field(value):
    """One 8-column field, right-justified."""
    text = value if isinstance(value, str) else str(value)
    if len(text) > 8:
        raise ValueError("field too wide: %r" % text)
    return text.rjust(8)


def real(value, decimals=3):
    """A real with a decimal point that fits 8 columns: `decimals` decimals,
    fewer when the number needs the room."""
    for d in range(decimals, -1, -1):
        text = "%.*f" % (d, value)
        if d == 0:
            text += "."
        if len(text) <= 8:
            return text
    raise ValueError(value)


def write_lines(path, lines):
    """The lines, each ended by a newline."""
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def continued_record(first, values):
    """A record whose values do not fit one line: `first` (the 8-column day
    or label) and nine values, then nine values on each further line, whose
    columns 1-8 are blank."""
    lines = [first + "".join(field(v) for v in values[:9])]
    for n in range(9, len(values), 9):
        lines.append(" " * 8 + "".join(field(v) for v in values[n:n + 9]))
    return lines


class ControlFile:
    """The control file: cards of two header records (a title and column
    captions, which the reader skips) and data records of a label (columns
    1-8) and fields."""

    def __init__(self):
        self.lines = []

    def header(self, title, captions):
        """The two header records of a card: its title and column captions."""
        self.lines.append(title)
        self.lines.append(captions)

    def record(self, label, values=()):
        self.lines.append(label.ljust(8)[:8] + "".join(field(v) for v in values))

    def list(self, label, values):
        """Nine values per record; an empty list still takes one record."""
        values = list(values)
        if not values:
            self.record(label)
        for n in range(0, len(values), 9):
            self.record(label, values[n:n + 9])

    def name(self, label, file_name):
        """A file name in columns 9-80."""
        self.lines.append(label.ljust(8)[:8] + file_name)

    def names_card(self, title, label, names):
        """A file-name card: one name per entity, one blank record when there
        is none."""
        self.header(title, label.ljust(8) + "file name")
        if not names:
            self.name(label, "")
        for n in names:
            self.name(label, n)

    def write(self, path):
        write_lines(path, self.lines)


def bathymetry_lines(title, blocks, caption="ten values per record, 8 columns each"):
    """A bathymetry file: its title record, then for each (block title,
    values) two header records (the title and `caption`) and the values, ten
    per record with no label columns."""
    lines = [title]
    for block_title, values in blocks:
        lines.append(block_title)
        lines.append(caption)
        values = list(values)
        for n in range(0, len(values), 10):
            lines.append("".join(field(v) for v in values[n:n + 10]))
    return lines


def open_water_shade_lines(title, caption, nsegments):
    """A shade file of open water: three header lines, then one line per
    segment 1..nsegments of a label and 29 fields, a shade factor of 1 (no
    shade) and 28 values that a fixed factor leaves unused."""
    lines = [title, caption, "SEG        SHADE"]
    for i in range(1, nsegments + 1):
        lines.append(("SEG%d" % i).ljust(8) + "".join(field(v) for v in [real(1.0)] + [real(0.0)] * 28))
    return lines


# Cards and files of a temperature-only case ---------------------------------

def unused_constituent_cards(c):
    """The constituent cards of a case of one waterbody and one branch
    without tributaries that computes no constituent: the 14 fixed slots,
    every switch off."""
    names = ["TDS", "PO4", "NH4", "NO3", "DSI", "PBSI", "FE", "LDOM", "RDOM", "LPOM", "RPOM", "DO", "TIC", "ALK"]
    c.header("Constituent computation: switch, limiting factors, kinetics interval", "CST COMP CCC     LIMC     CUF")
    c.record("CST COMP", [OFF, OFF, 1])
    c.header("Constituent names and computation switches (no label columns)", "NAME    CAC")
    for n in names:
        c.lines.append(field(n) + field(OFF))
    derived = ["DOC", "POC", "TOC", "DON", "PON", "TON", "TKN", "TN", "DOP", "POP", "TOP", "TP", "APR", "CHLA",
               "ATOT", "%DO", "TSS", "ISS", "CBODU", "PH", "CO2", "HCO3", "CO3"]
    c.header("Derived constituents: name and output switch per waterbody (no label columns)", "NAME    WB 1")
    for n in derived:
        c.lines.append(field(n) + field(OFF))
    c.header("Kinetic flux switches, one row per flux (73)", "FLUX     WB 1")
    for _ in range(73):
        c.list("FLUX", [OFF])
    c.header("Initial concentrations (g/m^3), one row per constituent", "C2I      WB 1")
    for n in names:
        c.list(n, [real(0.0)])
    for title, label in [("Constituents printed", "CPRN     WB 1"), ("Branch inflow constituents", "CINBR    BR 1")]:
        c.header(title + ", one row per constituent", label)
        for n in names:
            c.list(n, [OFF])
    c.header("Tributary constituents (no tributaries), one row per constituent", "CTRTR    per tributary")
    for n in names:
        c.list(n, [])
    for title, label in [("Distributed tributary constituents", "CDTBR    BR 1"),
                         ("Precipitation constituents", "CPRBR    BR 1")]:
        c.header(title + ", one row per constituent", label)
        for n in names:
            c.list(n, [OFF])


def unused_kinetic_cards(c, nsegments):
    """The kinetic cards after LIGHT EXTINCTION of a case of one waterbody
    without algae, epiphyton, generic constituents, suspended solids or CBOD:
    read, and unused while no constituent is computed."""
    # Cards of groups the case does not have: one ignored record each.
    for title, label in [("Algal light extinction (no algae)", "ALG EX"), ("Generic constituents (none)", "GENERIC"),
                         ("Suspended solids settling (none)", "S SOLIDS"), ("Algal rates (no algae)", "ALGAL RT"),
                         ("Algal temperature rate multipliers (no algae)", "ALGAL TM"),
                         ("Algal stoichiometry (no algae)", "ALG STOI")]:
        c.header(title, label.ljust(8) + " ...")
        c.record(label)
    # Epiphyton tables: one row for group 1 even without epiphyton.
    c.header("Epiphyton switches, one row per group", "EPIPHYTN WB 1")
    c.list("EPIPHYTN", [OFF])
    c.header("Epiphyton output, one row per group", "EPI PRIN WB 1")
    c.list("EPI PRIN", [OFF])
    c.header("Epiphyton initial values (g/m^2), one row per group", "EPI INIT WB 1")
    c.list("EPI INIT", [real(0.0)])
    for title, label in [("Epiphyton rates (no epiphyton)", "EPI RATE"), ("Epiphyton light (no epiphyton)", "EPI HALF"),
                         ("Epiphyton temperature (no epiphyton)", "EPI TEMP"),
                         ("Epiphyton stoichiometry (no epiphyton)", "EPI STOI")]:
        c.header(title, label.ljust(8) + " ...")
        c.record(label)
    c.header("Dissolved organic matter (per day)", "DOM       LDOMDK  RDOMDK   LRDDK")
    c.record("DOM", [real(0.1), real(0.001), real(0.01)])
    c.header("Particulate organic matter (per day, m/day)", "POM       LPOMDK  RPOMDK   LRPDK    POMS")
    c.record("POM", [real(0.08), real(0.001), real(0.01), real(0.1)])
    c.header("Organic matter stoichiometry", "OM STOIC   ORGP    ORGN    ORGC   ORGSI")
    c.record("OM STOIC", [real(0.005), real(0.08), real(0.45), real(0.18)])
    c.header("Organic matter temperature rate multiplier", "OM RATE    OMT1    OMT2    OMK1    OMK2")
    c.record("OM RATE", [real(4.0), real(25.0), real(0.1), real(0.99)])
    c.header("CBOD decay (no CBOD groups)", "CBOD        KBOD    TBOD    RBOD")
    c.record("CBOD")
    c.header("CBOD stoichiometry (no CBOD groups)", "CBOD STO   BODP    BODN    BODC")
    c.record("CBOD STO")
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
    c.header("Algal oxygen stoichiometry (no algae)", "STOICH 2   O2AR    O2AG")
    c.record("STOICH 2")
    c.header("Epiphyton oxygen stoichiometry, one record for group 1", "STOICH 3   O2ER    O2EG")
    c.record("STOICH 3", [real(1.1), real(1.4)])
    c.header("Oxygen limit (g/m^3)", "O2 LIMIT  O2LIM")
    c.record("O2 LIMIT", [real(0.1)])
    c.header("Sediment compartment", "SEDIMENT  SEDC  PRNSC    SEDCI   SEDDK    FSOD    FSED")
    c.record("SEDIMENT", [OFF, OFF, real(0.0), real(0.1), real(1.0), real(1.0)])
    c.header("Sediment temperature rate multiplier", "SOD RATE  SODT1   SODT2   SODK1   SODK2")
    c.record("SOD RATE", [real(4.0), real(25.0), real(0.1), real(0.99)])
    c.header("Sediment oxygen demand per segment 1-%d (g/m^2/day)" % nsegments, "S DEMAND segment 1 ...")
    c.list("S DEMAND", [real(0.0)] * nsegments)
    c.header("Reaeration: formula family, equation, user coefficients",
             "REAERATE TYPE    EQN#     COEF1   COEF2   COEF3   COEF4")
    c.record("REAERATE", ["    LAKE", 6, real(0.0), real(0.0), real(0.0), real(0.0)])


CONSTITUENT_LABELS = ["Dissolved solids, g/m^3", "Phosphate, g/m^3", "Ammonium, g/m^3",
                      "Nitrate-nitrite, g/m^3", "Dissolved silica, g/m^3", "Biogenic silica, g/m^3",
                      "Iron, g/m^3", "Labile DOM, g/m^3", "Refractory DOM, g/m^3", "Labile POM, g/m^3",
                      "Refractory POM, g/m^3", "Dissolved oxygen, g/m^3", "Inorganic carbon, g/m^3",
                      "Alkalinity, g/m^3"]
HYDRODYNAMIC_FIELDS = [
    ("Timestep limits, count", "F10.0", 0.0, 100.0), ("Horizontal velocity, m/s", "F10.4", -0.05, 0.05),
    ("Vertical velocity, m/s", "E10.3", -1.0e-4, 1.0e-4), ("Temperature, deg C", "F10.2", 0.0, 20.0),
    ("Density, kg/m^3", "F10.3", 998.0, 1000.0), ("Vertical eddy viscosity, m^2/s", "E10.3", 0.0, 1.0e-2),
    ("Vertical shear squared, 1/s^2", "E10.3", 0.0, 1.0e-3), ("Shear stress at the top, N/m", "E10.3", 0.0, 1.0),
    ("Shear stress at the bottom, N/m", "E10.3", 0.0, 1.0), ("Horizontal momentum advection", "E10.3", -1.0, 1.0),
    ("Horizontal momentum diffusion", "E10.3", -1.0, 1.0), ("Pressure gradient, old surface", "E10.3", -1.0, 1.0),
    ("Vertical momentum advection", "E10.3", -1.0, 1.0), ("Pressure gradient, new surface", "E10.3", -1.0, 1.0),
    ("Gravity along the slope", "E10.3", -1.0, 1.0)]
DERIVED_LABELS = ["Dissolved organic carbon, g/m^3", "Particulate organic carbon, g/m^3",
                  "Total organic carbon, g/m^3", "Dissolved organic nitrogen, g/m^3",
                  "Particulate organic nitrogen, g/m^3", "Total organic nitrogen, g/m^3",
                  "Total Kjeldahl nitrogen, g/m^3", "Total nitrogen, g/m^3", "Dissolved organic phosphorus, mg/m^3",
                  "Particulate organic phosphorus, mg/m^3", "Total organic phosphorus, mg/m^3",
                  "Total phosphorus, mg/m^3", "Algal production, g/m^2/day", "Chlorophyll a, mg/m^3",
                  "Total algae, g/m^3", "Oxygen saturation, percent", "Total suspended solids, g/m^3",
                  "Inorganic suspended solids, g/m^3", "Total CBOD, g/m^3", "pH, units", "Carbon dioxide, g/m^3",
                  "Bicarbonate, g/m^3", "Carbonate, g/m^3"]


def temperature_only_graph_lines(title, graphs_on):
    """The graph control file of a case of the 14 fixed constituent slots,
    none computed, with graphs of the labels in `graphs_on`.  Constituents: 3
    header lines, one line per constituent slot (label in
    columns 1-43, scale 46-53, minimum 54-61, maximum 62-69, switch 70-77);
    hydrodynamic fields: 2 header lines, 15 lines (print format in 45-53);
    derived constituents: 2 header lines, 23 lines laid out as the
    constituents."""
    def switch(label):
        return ON if label in graphs_on else OFF

    lines = [title,
             "Constituents: label, scale, minimum, maximum, graph switch",
             "LABEL".ljust(45) + "   SCALE     MIN     MAX  SWITCH"]
    for label in CONSTITUENT_LABELS:
        lines.append(label.ljust(45) + field(real(1.0)) + field(real(0.0)) + field(real(100.0)) + switch(label))
    lines += ["Hydrodynamic fields: label, print format, minimum, maximum, graph switch",
              "LABEL".ljust(44) + "   FORMAT     MIN     MAX  SWITCH"]
    for label, fmt, low, high in HYDRODYNAMIC_FIELDS:
        lo = real(low) if abs(low) >= 1e-3 or low == 0 else "%.1E" % low
        hi = real(high) if abs(high) >= 1e-3 or high == 0 else "%.1E" % high
        lines.append(label.ljust(44) + fmt.rjust(9) + field(lo) + field(hi) + switch(label))
    lines += ["Derived constituents: label, scale, minimum, maximum, graph switch",
              "LABEL".ljust(45) + "   SCALE     MIN     MAX  SWITCH"]
    for label in DERIVED_LABELS:
        lines.append(label.ljust(45) + field(real(1.0)) + field(real(0.0)) + field(real(100.0)) + switch(label))
    return lines

"""Writes a graph control file graph.npt.

Three sections follow each other directly:

  constituents          3 header lines, then one line per constituent slot:
                        columns 1-43 label, 46-53 scale, 54-61 minimum,
                        62-69 maximum, 70-77 graph switch
  hydrodynamic fields   2 header lines, then 15 lines: 1-43 label,
                        45-53 print format, 54-61 minimum, 62-69 maximum,
                        70-77 graph switch
  derived constituents  2 header lines, then 23 lines laid out as the
                        constituents

A constituent label is a name (at most 19 characters are printed), a comma,
a blank and a unit whose exponent is written with a caret ("Dissolved
oxygen, g/m^3").  The print format of a
hydrodynamic field is a format of one field ("F10.3", "E10.3").
"""

OFF = "     OFF"

# The constituent kinds in slot order, with their labels and display ranges.
SLOT_LABELS = {
    "TDS": ("Dissolved solids, g/m^3", 0.0, 500.0),
    "SS": ("Suspended solids, g/m^3", 0.0, 50.0),
    "PO4": ("Phosphate, g/m^3", 0.0, 0.1),
    "NH4": ("Ammonium, g/m^3", 0.0, 0.5),
    "NO3": ("Nitrate-nitrite, g/m^3", 0.0, 2.0),
    "DSI": ("Dissolved silica, g/m^3", 0.0, 10.0),
    "PBSI": ("Biogenic silica, g/m^3", 0.0, 1.0),
    "FE": ("Iron, g/m^3", 0.0, 1.0),
    "LDOM": ("Labile DOM, g/m^3", 0.0, 5.0),
    "RDOM": ("Refractory DOM, g/m^3", 0.0, 10.0),
    "LPOM": ("Labile POM, g/m^3", 0.0, 5.0),
    "RPOM": ("Refractory POM, g/m^3", 0.0, 5.0),
    "CBOD": ("CBOD, g/m^3", 0.0, 10.0),
    "ALGAE": ("Algae, g/m^3", 0.0, 5.0),
    "DO": ("Dissolved oxygen, g/m^3", 0.0, 15.0),
    "TIC": ("Inorganic carbon, g/m^3", 0.0, 50.0),
    "ALK": ("Alkalinity, g/m^3", 0.0, 200.0),
    "AGE": ("Water age, days", 0.0, 365.0),
}

HYDRODYNAMIC_FIELDS = [
    ("Timestep limits, count", "F10.0", 0.0, 100.0),
    ("Horizontal velocity, m/s", "F10.4", -0.5, 0.5),
    ("Vertical velocity, m/s", "E10.3", -1.0e-4, 1.0e-4),
    ("Temperature, deg C", "F10.2", 0.0, 30.0),
    ("Density, kg/m^3", "F10.3", 995.0, 1000.0),
    ("Vertical eddy viscosity, m^2/s", "E10.3", 0.0, 1.0e-2),
    ("Vertical shear squared, 1/s^2", "E10.3", 0.0, 1.0e-3),
    ("Shear stress at the top, N/m", "E10.3", 0.0, 1.0),
    ("Shear stress at the bottom, N/m", "E10.3", 0.0, 1.0),
    ("Horizontal momentum advection", "E10.3", -1.0, 1.0),
    ("Horizontal momentum diffusion", "E10.3", -1.0, 1.0),
    ("Pressure gradient, old surface", "E10.3", -1.0, 1.0),
    ("Vertical momentum advection", "E10.3", -1.0, 1.0),
    ("Pressure gradient, new surface", "E10.3", -1.0, 1.0),
    ("Gravity along the slope", "E10.3", -1.0, 1.0),
]

DERIVED_CONSTITUENTS = [
    ("Dissolved organic carbon, g/m^3", 0.0, 10.0),
    ("Particulate organic carbon, g/m^3", 0.0, 5.0),
    ("Total organic carbon, g/m^3", 0.0, 15.0),
    ("Dissolved organic nitrogen, g/m^3", 0.0, 1.0),
    ("Particulate organic nitrogen, g/m^3", 0.0, 1.0),
    ("Total organic nitrogen, g/m^3", 0.0, 2.0),
    ("Total Kjeldahl nitrogen, g/m^3", 0.0, 2.0),
    ("Total nitrogen, g/m^3", 0.0, 4.0),
    ("Dissolved organic phosphorus, mg/m^3", 0.0, 50.0),
    ("Particulate organic phosphorus, mg/m^3", 0.0, 50.0),
    ("Total organic phosphorus, mg/m^3", 0.0, 100.0),
    ("Total phosphorus, mg/m^3", 0.0, 100.0),
    ("Algal production, g/m^2/day", 0.0, 5.0),
    ("Chlorophyll a, mg/m^3", 0.0, 50.0),
    ("Total algae, g/m^3", 0.0, 5.0),
    ("Oxygen saturation, percent", 0.0, 150.0),
    ("Total suspended solids, g/m^3", 0.0, 50.0),
    ("Inorganic suspended solids, g/m^3", 0.0, 50.0),
    ("Total CBOD, g/m^3", 0.0, 10.0),
    ("pH, units", 6.0, 9.0),
    ("Carbon dioxide, g/m^3", 0.0, 10.0),
    ("Bicarbonate, g/m^3", 0.0, 100.0),
    ("Carbonate, g/m^3", 0.0, 10.0),
]


def number(value):
    """A real with a decimal point in 8 columns, a blank in front when it fits."""
    for width in (7, 8):
        for d in (3, 2, 1, 0):
            text = "%.*f" % (d, value)
            if d == 0:
                text += "."
            if len(text) <= width and float(text) == value:
                return text.rjust(8)
    text = "%.1E" % value
    if len(text) > 8:
        raise ValueError(value)
    return text.rjust(8)


def scaled_line(label, scale, low, high):
    if len(label) > 43:
        raise ValueError("label too long: %r" % label)
    return label.ljust(45) + number(scale) + number(low) + number(high) + OFF


def write_graph_file(path, slots, title):
    """`slots`: the constituent kinds of the case in slot order (keys of
    SLOT_LABELS)."""
    lines = [title, "Constituents: label, scale, minimum, maximum, graph switch",
             "LABEL".ljust(45) + "   SCALE     MIN     MAX  SWITCH"]
    for kind in slots:
        label, low, high = SLOT_LABELS[kind]
        lines.append(scaled_line(label, 1.0, low, high))
    lines += ["Hydrodynamic fields: label, print format, minimum, maximum, graph switch",
              "LABEL".ljust(44) + "   FORMAT     MIN     MAX  SWITCH"]
    for label, fmt, low, high in HYDRODYNAMIC_FIELDS:
        if len(label) > 43 or len(fmt) > 9:
            raise ValueError("label or format too long: %r %r" % (label, fmt))
        lines.append(label.ljust(44) + fmt.rjust(9) + number(low) + number(high) + OFF)
    lines += ["Derived constituents: label, scale, minimum, maximum, graph switch",
              "LABEL".ljust(45) + "   SCALE     MIN     MAX  SWITCH"]
    for label, low, high in DERIVED_CONSTITUENTS:
        lines.append(scaled_line(label, 1.0, low, high))
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")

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

import os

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


def here(script):
    """The directory of a case script (pass its __file__)."""
    return os.path.dirname(os.path.abspath(script))

#!/usr/bin/env python3
"""Writes the time-varying boundary files of the example reservoir.

A storage reservoir on a temperate mid-latitude river (about 45 N): one
waterbody, one branch, the inflow at the upstream end and one outlet at the
dam.  The files cover Julian days 1 to 367 of a common calendar year, so a
run of that year (day 1 to day 366) never reads past their ends.

    met.npt       hourly meteorology: air and dew-point temperature (deg C),
                  wind speed (m/s) and direction (rad), cloud cover (tenths)
    qin_br1.npt   daily branch-1 inflow (m^3/s)
    tin_br1.npt   daily inflow temperature (deg C)
    cin_br1.npt   daily inflow concentrations (g/m^3) of the constituents
                  listed in INFLOW_CONSTITUENTS, in that order
    qot_br1.npt   daily outflow of the dam outlet (m^3/s)
    ext_wb1.npt   weekly light extinction coefficient of the water (1/m)

The wind-sheltering and shade files, which depend on the grid, are written
with the control file by make_control_file.py.

Every record starts with its Julian day in columns 1-8; values follow in
8-column fields.  Every file begins with three header lines.

The series are built from smooth seasonal and daily cycles plus weather
noise from a fixed-seed generator, so the script writes the same files on
every run.  Outflow follows a one-week running mean of the inflow, so the
reservoir's storage changes little over the year.

Usage: python3 make_boundary_files.py [output directory]
"""

import math
import os
import random
import sys

FIRST_DAY = 1.0
LAST_DAY = 367.0          # one day past the end of a day-1-to-366 run
SEED = 19970101

# Inflow constituents, in ascending slot order: every constituent the
# control file computes.  Its inflow constituent switches must be on for
# exactly these.
INFLOW_CONSTITUENTS = ("TDS", "PO4", "NH4", "NO3", "LDOM", "RDOM", "LPOM", "RPOM", "DIATOMS", "GREENS", "DO",
                       "TIC", "ALK")

TWO_PI = 2.0 * math.pi


def field(value, decimals):
    """An 8-column right-justified field with `decimals` decimals."""
    text = f"{value:8.{decimals}f}"
    if len(text) > 8:
        raise ValueError(f"value {value} does not fit an 8-column field")
    return text


def day_field(day):
    return field(day, 4)


def write(path, headers, records):
    assert len(headers) == 3
    with open(path, "w", newline="\n") as out:
        for h in headers:
            out.write(h.rstrip() + "\n")
        for line in records:
            out.write(line.rstrip() + "\n")


class RedNoise:
    """First-order autoregressive noise with unit variance."""

    def __init__(self, rng, memory_steps):
        self.rng = rng
        self.phi = math.exp(-1.0 / memory_steps)
        self.value = 0.0

    def next(self):
        self.value = self.phi * self.value + math.sqrt(1.0 - self.phi ** 2) * self.rng.gauss(0.0, 1.0)
        return self.value


def season(day, peak_day):
    """Cosine of the annual cycle, 1 on `peak_day`."""
    return math.cos(TWO_PI * (day - peak_day) / 365.0)


def meteorology(rng):
    synoptic_t = RedNoise(rng, 72)      # three-day weather systems
    synoptic_d = RedNoise(rng, 48)
    gust = RedNoise(rng, 12)
    veer = RedNoise(rng, 24)
    cloudiness = RedNoise(rng, 36)
    records = []
    n_hours = int(round((LAST_DAY - FIRST_DAY) * 24))
    for h in range(n_hours + 1):
        day = FIRST_DAY + h / 24.0
        hour = (day - math.floor(day)) * 24.0
        summer = season(day, 200.0)          # warmest in mid-July
        cloud_noise = cloudiness.next()
        # Cloud cover in tenths: cloudier in winter.
        cloud = 5.5 - 1.5 * summer + 3.0 * cloud_noise
        cloud = min(10.0, max(0.0, cloud))
        # Air temperature: annual mean 11 C, seasonal range +-11 C, a daily
        # swing that is widest in clear summer weather and peaks at 15:00.
        swing = (3.0 + 2.0 * (summer + 1.0) / 2.0) * (1.2 - 0.07 * cloud)
        daily = -math.cos(TWO_PI * (hour - 3.0) / 24.0)
        tair = 11.0 + 11.0 * summer + swing * daily + 3.0 * synoptic_t.next()
        # Dew-point depression: small at dawn and in cloud, large on clear
        # summer afternoons.
        depression = 2.0 + 4.0 * (summer + 1.0) / 2.0 + 2.0 * (daily + 1.0) * (1.0 - cloud / 12.0)
        depression += 1.0 * synoptic_d.next()
        tdew = tair - max(0.3, depression)
        # Wind: stronger in winter and in the afternoon.
        mean_wind = 3.4 - 0.8 * summer + 0.8 * daily
        wind = max(0.2, mean_wind * (1.0 + 0.45 * gust.next()))
        # Direction: prevailing from the west-south-west, veering with the weather.
        phi = (4.4 + 0.9 * veer.next()) % TWO_PI
        records.append(day_field(day) + field(tair, 2) + field(tdew, 2) + field(wind, 2)
                       + field(phi, 4) + field(cloud, 1))
    return records


def daily_days():
    n = int(round(LAST_DAY - FIRST_DAY))
    return [FIRST_DAY + d for d in range(n + 1)]


def inflow_series(rng):
    """Daily inflow: high in spring from snowmelt and rain, low in late
    summer, with storm hydrographs that rise in a day and recede over a week."""
    storms = RedNoise(rng, 5)
    days = daily_days()
    # Spin up a week before day 1 so the outflow's running mean has history.
    spin = [FIRST_DAY - 7 + d for d in range(7)]
    flows = []
    storm_flow = 0.0
    for day in spin + days:
        base = 48.0 + 24.0 * season(day, 95.0)          # 24 to 72 m^3/s
        storm_flow *= math.exp(-1.0 / 4.0)
        if rng.random() < 0.04 + 0.03 * (season(day, 95.0) + 1.0) / 2.0:
            storm_flow += rng.uniform(8.0, 25.0)
        flows.append(max(15.0, base + storm_flow + 3.0 * storms.next()))
    return spin + days, flows


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(SEED)

    write(os.path.join(out_dir, "met.npt"),
          ["Example reservoir meteorology, hourly, temperate mid-latitude site",
           "Air and dew-point temperature deg C, wind m/s at the gauge, direction rad, cloud tenths",
           "    JDAY    TAIR    TDEW    WIND     PHI   CLOUD"],
          meteorology(rng))

    days_all, q_all = inflow_series(rng)
    first = days_all.index(FIRST_DAY)
    days = days_all[first:]
    qin = q_all[first:]
    # The dam releases the inflow of the past week on average.
    qot = [sum(q_all[i - 6:i + 1]) / 7.0 for i in range(first, len(q_all))]

    write(os.path.join(out_dir, "qin_br1.npt"),
          ["Example reservoir branch 1 inflow",
           "Daily mean river inflow at the upstream end, m^3/s",
           "    JDAY     QIN"],
          [day_field(d) + field(q, 2) for d, q in zip(days, qin)])

    # River temperature follows the air with a lag of about three weeks and
    # a smaller range; cooler at high flow.
    tin = []
    for d, q in zip(days, qin):
        t = 11.0 + 9.5 * season(d, 215.0) - 0.03 * (q - 48.0)
        tin.append(max(0.5, t))
    write(os.path.join(out_dir, "tin_br1.npt"),
          ["Example reservoir branch 1 inflow temperature",
           "Daily mean river temperature, deg C",
           "    JDAY     TIN"],
          [day_field(d) + field(t, 2) for d, t in zip(days, tin)])

    cin = []
    for d, q, t in zip(days, qin, tin):
        tds = 320.0 * (48.0 / q) ** 0.3           # diluted at high flow, g/m^3
        saturation = 14.62 - 0.3898 * t + 0.006969 * t * t - 5.897e-5 * t ** 3
        oxygen = 0.95 * saturation
        # Nutrients and organic matter of a moderately enriched river: more
        # particulate matter and phosphorus at high flow, nitrate highest in
        # winter.
        flow = (q / 48.0) ** 0.5
        values = {"TDS": tds, "DO": oxygen,
                  "PO4": 0.02 + 0.015 * flow,
                  "NH4": 0.04,
                  "NO3": 0.9 + 0.4 * season(d, 30.0),
                  "LDOM": 0.6, "RDOM": 2.5,
                  "LPOM": 0.3 * flow, "RPOM": 0.5 * flow,
                  "DIATOMS": 0.02, "GREENS": 0.01,
                  "TIC": 14.0, "ALK": 60.0}
        cin.append(day_field(d) + "".join(field(values[c], 3) for c in INFLOW_CONSTITUENTS))
    write(os.path.join(out_dir, "cin_br1.npt"),
          ["Example reservoir branch 1 inflow concentrations",
           "Daily mean, g/m^3: dissolved solids, nutrients, organic matter, algae, oxygen, carbon, alkalinity",
           "    JDAY" + "".join(c[:7].rjust(8) for c in INFLOW_CONSTITUENTS)],
          cin)

    write(os.path.join(out_dir, "qot_br1.npt"),
          ["Example reservoir branch 1 outflow",
           "Daily release through the dam outlet, m^3/s",
           "    JDAY    QSTR"],
          [day_field(d) + field(q, 2) for d, q in zip(days, qot)])

    ext = []
    day = FIRST_DAY
    while True:
        # Clearer in winter, turbid with spring runoff and the summer bloom.
        k = 0.55 + 0.12 * season(day, 110.0) + 0.10 * max(0.0, season(day, 220.0)) \
            + 0.03 * rng.uniform(-1.0, 1.0)
        ext.append(day_field(day) + field(k, 3))
        if day >= LAST_DAY:
            break
        day = min(day + 7.0, LAST_DAY)
    write(os.path.join(out_dir, "ext_wb1.npt"),
          ["Example reservoir light extinction",
           "Weekly light extinction coefficient of the water, 1/m",
           "    JDAY     EXT"],
          ext)


if __name__ == "__main__":
    main()

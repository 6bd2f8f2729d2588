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

The light extinction is not a file: the model builds it from the water,
the suspended solids, the particulate organic matter and the algae
(make_control_file.py gives the coefficients).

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
INFLOW_CONSTITUENTS = ("TDS", "SS", "PO4", "NH4", "NO3", "LDOM", "RDOM", "LPOM", "RPOM", "DIATOMS", "GREENS", "DO",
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


# The carbonate equilibrium of the model's pH computation (fresh water):
# activity coefficients from the ionic strength of the dissolved solids, and
# the dissociation constants of water and carbonic acid.
def carbonate_constants(t, tds):
    tk = t + 273.15
    s = 0.000025 * tds
    r = math.sqrt(s)
    g1 = 10.0 ** (0.004745694 - 0.5085 * r / (1.0 + 1.3124 * r) + 0.04160762 * s - 0.009284843 * s * s)
    g2 = 10.0 ** (0.01205665 - 2.034 * r / (1.0 + 1.4765 * r) + 0.09715745 * s - 0.02067746 * s * s)
    g0 = 10.0 ** (0.0755 * s)
    kw = 10.0 ** (35.3944 - 5242.39 / tk - 0.00835 * tk - 11.8261 * math.log10(tk)) / g1
    k1 = 10.0 ** (14.8435 - 3404.71 / tk - 0.032786 * tk) * g0 / g1
    k2 = 10.0 ** (6.498 - 2902.39 / tk - 0.02379 * tk) * g1 / g2
    return g1, kw, k1, k2


# Air pressure over the reservoir (water surface near 140 m) relative to sea level.
PRESSURE_RATIO = (1.0 - 140.0 / 1000.0 / 44.3) ** 5.25


def inorganic_carbon_at_air(alkalinity, t, tds):
    """Total inorganic carbon (g/m^3 as C) of water of the given alkalinity
    (g/m^3 as CaCO3), temperature and dissolved solids whose carbon dioxide
    equals the model's air saturation, 0.286 exp(-0.0314 T P) g/m^3 as C:
    water in equilibrium with the atmosphere."""
    g1, kw, k1, k2 = carbonate_constants(t, tds)
    co2 = 0.286 * math.exp(-0.0314 * t * PRESSURE_RATIO) / 12000.0    # mol/L
    alk = alkalinity / 50000.0                                         # eq/L

    def carbon_and_excess(x):
        """At hydrogen-ion activity 10^x: total carbon and the charge balance."""
        h = 10.0 ** x
        ct = co2 * (1.0 + k1 / h + k1 * k2 / (h * h))
        hco3 = ct / (1.0 + h / k1 + k2 / h)
        co3 = ct / (1.0 + h / k2 + h * h / (k1 * k2))
        return ct, hco3 + 2.0 * co3 + kw / h - h / g1 - alk

    low, high = -12.0, -4.0          # the balance falls as x rises
    for _ in range(100):
        mid = 0.5 * (low + high)
        if carbon_and_excess(mid)[1] > 0.0:
            low = mid
        else:
            high = mid
    return carbon_and_excess(0.5 * (low + high))[0] * 12000.0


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
        # Suspended solids of the runoff: a few g/m^3 at base flow, turbid in spates.
        solids = 1.5 + 6.0 * (q / 48.0) ** 1.5
        # A hard-water river with its carbon dioxide in equilibrium with the air.
        alkalinity = 60.0
        carbon = inorganic_carbon_at_air(alkalinity, t, tds)
        values = {"TDS": tds, "SS": solids, "DO": oxygen,
                  "PO4": 0.012 + 0.008 * flow,
                  "NH4": 0.04,
                  "NO3": 0.9 + 0.4 * season(d, 30.0),
                  "LDOM": 0.6, "RDOM": 2.5,
                  "LPOM": 0.3 * flow, "RPOM": 0.5 * flow,
                  "DIATOMS": 0.02, "GREENS": 0.01,
                  "TIC": carbon, "ALK": alkalinity}
        cin.append(day_field(d) + "".join(field(values[c], 3) for c in INFLOW_CONSTITUENTS))
    write(os.path.join(out_dir, "cin_br1.npt"),
          ["Example reservoir branch 1 inflow concentrations",
           "Daily mean, g/m^3: dissolved and suspended solids, nutrients, organic matter, algae, oxygen, carbon, alkalinity",
           "    JDAY" + "".join(c[:7].rjust(8) for c in INFLOW_CONSTITUENTS)],
          cin)

    write(os.path.join(out_dir, "qot_br1.npt"),
          ["Example reservoir branch 1 outflow",
           "Daily release through the dam outlet, m^3/s",
           "    JDAY    QSTR"],
          [day_field(d) + field(q, 2) for d, q in zip(days, qot)])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The widths that the lake template builds from a hypsography hold the
hypsography's volume and area layer by layer, narrow toward each segment's
bed without a gap in any column, and the committed bathymetry of the lake
example holds its own hypsography.  Standard library only."""

import os
import sys
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "examples", "lake_temperature"))

import make_case  # noqa: E402


def cone(depth, top_area):
    """A basin whose area grows linearly from 0 at its deepest point."""
    return [(0.0, 0.0), (depth, top_area)]


def layer_tops(top, thicknesses):
    tops = [top]
    for h in thicknesses:
        tops.append(tops[-1] - h)
    return tops


class HypsographyWidths(unittest.TestCase):
    def check_holds(self, hypsography, tops, nsegments, length, shape):
        widths = make_case.widths_from_hypsography(hypsography, length, nsegments, tops, shape)
        dx = length / nsegments
        self.assertEqual(len(widths), len(tops) - 1)
        total = 0.0
        for n, (z_top, z_bottom) in enumerate(zip(tops, tops[1:])):
            row = widths[n]
            self.assertEqual(len(row), nsegments)
            self.assertTrue(all(b >= 0.0 for b in row), row)
            volume = sum(row) * dx * (z_top - z_bottom)
            survey = make_case.hypsography_volume(hypsography, z_bottom, z_top)
            self.assertAlmostEqual(volume / survey, 1.0, places=12, msg="layer %d" % n)
            total += volume
        self.assertAlmostEqual(total / make_case.hypsography_volume(hypsography, tops[-1], tops[0]), 1.0, places=12)
        # Every column is open from the top down to its bed, with no closed
        # cell between two open ones.
        for j in range(nsegments):
            column = [widths[n][j] for n in range(len(widths))]
            open_cells = [b > 0.0 for b in column]
            bottom = open_cells.index(False) if False in open_cells else len(column)
            self.assertTrue(all(open_cells[:bottom]) and not any(open_cells[bottom:]), (j, column))
        return widths

    def test_a_cone_layer_by_layer(self):
        # Area 0 at 0 m to 4 km^2 at 40 m: the layer from b to t holds
        # 4e6 / 40 * (t^2 - b^2) / 2 m^3.
        hyps = cone(40.0, 4.0e6)
        tops = layer_tops(40.0, [2.0] * 20)
        widths = self.check_holds(hyps, tops, 8, 8000.0, lambda x: 0.3 + 0.7 * x)
        for n, (t, b) in enumerate(zip(tops, tops[1:])):
            self.assertAlmostEqual(sum(widths[n]) * 1000.0 * 2.0, 4.0e6 / 40.0 * (t * t - b * b) / 2.0, delta=1e-3)
        # The deepest segment (the last) is open down to the grid bottom;
        # the shallowest (the first) closes above it.
        self.assertGreater(widths[-1][-1], 0.0)
        self.assertEqual(widths[-1][0], 0.0)

    def test_layers_that_do_not_meet_the_survey_points(self):
        # Uneven layers whose boundaries fall between the points of a
        # hypsography with a break in its slope; a basin deepest in the middle.
        hyps = [(100.0, 0.0), (103.5, 0.2e6), (111.0, 1.9e6), (118.0, 2.1e6), (130.0, 6.0e6)]
        tops = layer_tops(130.0, [1.0, 1.5, 2.0, 2.5, 3.0, 3.0, 4.0, 4.0, 4.0, 5.0])
        widths = self.check_holds(hyps, tops, 12, 6000.0, lambda x: 1.0 - abs(x - 0.5))
        # The two middle segments are the deepest and widest at the bottom.
        bottom = widths[-1]
        self.assertEqual(max(bottom), bottom[5])
        self.assertEqual(bottom[5], bottom[6])

    def test_the_volume_below_each_elevation(self):
        hyps = [(0.0, 0.0), (10.0, 1.0e6), (20.0, 3.0e6)]
        self.assertAlmostEqual(make_case.hypsography_volume(hyps, 0.0, 10.0), 5.0e6)
        self.assertAlmostEqual(make_case.hypsography_volume(hyps, 0.0, 20.0), 5.0e6 + 20.0e6)
        self.assertAlmostEqual(make_case.hypsography_volume(hyps, 5.0, 15.0), 0.5 * (0.5e6 + 1.0e6) * 5.0 +
                               0.5 * (1.0e6 + 2.0e6) * 5.0)
        with self.assertRaises(ValueError):
            make_case.hypsography_area(hyps, 20.5)

    def test_the_committed_lake_holds_its_hypsography(self):
        # The bathymetry file as written (widths to 2 decimals): each layer's
        # volume within 0.01 m of width over the lake.
        path = os.path.join(SOURCE, "examples", "lake_temperature", "bth_wb1.npt")
        with open(path) as f:
            lines = f.read().split("\n")
        nl, ns = make_case.NLAYERS, make_case.NSEGMENTS
        n = 1
        blocks = []
        while n < len(lines) and lines[n]:
            n += 2  # the block's two header records
            count = ns if len(blocks) < 4 else nl  # lengths, surfaces, orientations, friction; then layers
            block = []
            while len(block) < count:
                line = lines[n]
                block += [float(line[c:c + 8]) for c in range(0, len(line), 8)]
                n += 1
            blocks.append(block)
        self.assertEqual(len(blocks), 5 + ns)
        dx = blocks[0][1]
        thickness = blocks[4]
        for k in range(2, nl):
            top = make_case.layer_top(k)
            volume = sum(blocks[5 + i - 1][k - 1] for i in range(1, ns + 1)) * dx * thickness[k - 1]
            survey = make_case.hypsography_volume(make_case.HYPSOGRAPHY, top - thickness[k - 1], top)
            self.assertAlmostEqual(volume, survey, delta=0.006 * ns * dx * thickness[k - 1], msg="layer %d" % k)


if __name__ == "__main__":
    unittest.main()

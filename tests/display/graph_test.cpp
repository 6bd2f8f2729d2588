// The graphs: numbering of the graph set, name parts and captions, the fill
// of the viewer array, the palette rule, and the images decoded back.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "display/graph_image.hpp"
#include "display_fixture.hpp"

namespace hs {
namespace {

using namespace display_testing;

// Two waterbodies of one branch each: segments 2-4 and 7-9, six layers.
CaseSpec two_waterbodies() {
    CaseSpec c;
    c.nlayers = 6;
    c.nsegments = 10;
    c.branches = {{2, 4}, {7, 9}};
    c.waterbodies = {{1, 1}, {2, 2}};
    return c;
}

// Active cells from the surface layers given down to layer 5 in every
// segment; the values k*100 + i.
void lay_out(ModelState& s, int kt1, int kt2) {
    s.wb.KTWB(1) = kt1;
    s.wb.KTWB(2) = kt2;
    for (int jb = 1; jb <= 2; ++jb) s.branch.CUS(jb) = s.branch.BRANCH_UPSTREAM_SEGMENT(jb);
    for (int i = 1; i <= s.dims.NSEGMENTS; ++i) {
        s.seg.BOTTOM_LAYER(i) = 5;
        for (int k = 1; k <= s.dims.NLAYERS; ++k) s.cell.TEMPERATURE(k, i) = 100.0 * k + i;
    }
}

TEST(GraphNames, NamePartOfALabel) {
    struct Case {
        const char* label;
        Integer length;
    } cases[] = {
        {"Temperature, C", 11},
        {"Tracer, g/m^3", 6},
        {"Horizontal velocity [U], m/s", 23},    // the comma decides
        {"[U]", 3},                               // the bracket decides
        {"Vertical eddy viscosity", 23},          // neither: the text without its trailing blanks
        {", first comma only", 18},
        {"   Indented name", 13},                 // leading blanks count out of the length, not the start
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(graph_name_length(Text<43>(c.label)), c.length) << c.label;
}

TEST(GraphNames, CaptionHoldsTheDayDateAndYearIn44Characters) {
    DisplayCase d(two_waterbodies());
    ModelState& s = d.s();
    s.run.JDAY = 150.75;
    s.run.MONTH_NAME = Text<9>("      May");
    s.run.GDAY = 30;
    s.run.CALENDAR_YEAR = 2026;
    EXPECT_EQ(graph_caption(s, 2), "    Julian day = 150.75       May 30, 2026  ");
    EXPECT_EQ(graph_caption(s, 3), "    Julian day = 150.750       May 30, 2026 ");
    s.run.JDAY = 12345.5;
    s.run.MONTH_NAME = Text<9>("September");
    EXPECT_EQ(graph_caption(s, 3), "    Julian day = 12345.500 September 30, 202");  // kept at 44
}

TEST(GraphSet, NoSwitchOnAllocatesTheTablesAndStartsNoViewer) {
    DisplayCase d(two_waterbodies());
    ModelState& s = d.s();
    s.run.GRAPH_WINDOWS_PENDING = true;
    d.open(1);
    EXPECT_FALSE(s.run.GRAPH_WINDOWS_PENDING);
    EXPECT_EQ(d.graph.GRAPH_HANDLE.extent(1), 15 + s.dims.NCONSTITUENTS + 23);
    EXPECT_EQ(d.graph.GRAPH_ARRAY.extent(1), 6);
    EXPECT_EQ(d.graph.GRAPH_ARRAY.extent(2), 10);
    EXPECT_EQ(d.viewers.viewer_count(), 0);
    // A second window does not start the graphs again.
    s.run.GRAPH_WINDOWS_PENDING = false;
    d.open(2);
    EXPECT_EQ(d.viewers.viewer_count(), 0);
}

TEST(GraphSet, EveryGraphHasItsOwnEntryInNumberOrder) {
    DisplayCase d(two_waterbodies());
    ModelState& s = d.s();
    lay_out(s, 2, 2);
    const int nc = s.dims.NCONSTITUENTS, nd = 23;
    s.out.HYDRODYNAMIC_GRAPH_ON(4) = true;
    s.out.HYDRODYNAMIC_GRAPH_LABEL(4) = Text<43>("Temperature, C");
    s.out.CONSTITUENT_GRAPH_ON(nc) = true;
    s.out.CONSTITUENT_GRAPH_LABEL(nc) = Text<43>("Alkalinity, g/m^3");
    s.out.CONSTITUENT_GRAPH_MAX(nc) = 1.0;
    for (int jd = 1; jd <= nd; ++jd) {
        s.out.DERIVED_GRAPH_ON(jd) = true;
        s.out.DERIVED_GRAPH_LABEL(jd) = Text<43>("Derived " + std::to_string(jd) + ", g/m^3");
    }
    s.run.GRAPH_WINDOWS_PENDING = true;
    d.open(1);

    ASSERT_EQ(d.viewers.viewer_count(), 2 + nd);
    // Started in graph order, so the handles follow it.
    EXPECT_EQ(d.graph.GRAPH_HANDLE(4), 1);
    EXPECT_EQ(d.graph.GRAPH_HANDLE(15 + nc), 2);
    for (int jd = 1; jd <= nd; ++jd) {
        const int n = 15 + nc + jd;
        EXPECT_EQ(d.graph.GRAPH_HANDLE(n), 2 + jd);
        EXPECT_EQ(s.out.GRAPH_NAME_LENGTH(n), jd < 10 ? 9 : 10);
    }
    EXPECT_EQ(d.graph.GRAPH_HANDLE.extent(1), 15 + nc + nd);  // the last graph is the last entry
    EXPECT_EQ(s.out.GRAPH_NAME_LENGTH(4), 11);
    EXPECT_EQ(s.out.GRAPH_NAME_LENGTH(15 + nc), 10);

    const ArrayViewer& t = *d.viewers.viewer(1);
    EXPECT_EQ(t.name.substr(0, 11 + 17), "Temperature    Julian day = ");
    EXPECT_EQ(t.name.size(), 11u + 44u);
    EXPECT_EQ(t.dimension_name[0], "Layer number");
    EXPECT_EQ(t.dimension_name[1], "Segment number");
    EXPECT_EQ(t.orientation, 2);
    EXPECT_EQ(t.graph_type, 2);
    EXPECT_EQ(t.precision, 1);
    EXPECT_TRUE(t.shown);
    EXPECT_TRUE(t.show_palette);
    EXPECT_EQ(t.images_written, 1);
    EXPECT_EQ(t.image.filename(), "graph_01_Temperature.png");
    EXPECT_TRUE(std::filesystem::exists(t.image));
    EXPECT_TRUE(d.viewers.watched(d.graph.GRAPH_ARRAY));

    // A refresh a second later rewrites every image, captions with three decimals.
    d.wall_seconds += 1.0;
    s.run.JDAY = 1.5;
    s.run.GRAPH_UPDATE_DUE = true;
    d.screen.UPDATE_SCREEN(s);
    EXPECT_FALSE(s.run.GRAPH_UPDATE_DUE);
    EXPECT_EQ(d.viewers.viewer(1)->images_written, 2);
    EXPECT_EQ(d.viewers.viewer(2 + nd)->images_written, 2);
    EXPECT_NE(d.viewers.viewer(1)->name.find("Julian day = 1.500"), std::string::npos);
    // Only the first refresh of an output pass redraws the graphs.
    d.screen.UPDATE_SCREEN(s);
    EXPECT_EQ(d.viewers.viewer(1)->images_written, 2);
}

TEST(GraphPalette, NegativeMaximumLeavesTheRangeToTheViewer) {
    struct Case {
        Real minimum, maximum;
        bool automatic;
    } cases[] = {{0.0, -1.0, true}, {-5.0, 0.0, false}, {4.0, 30.0, false}};
    for (const Case& c : cases) {
        DisplayCase d(two_waterbodies());
        ModelState& s = d.s();
        lay_out(s, 2, 2);
        s.out.HYDRODYNAMIC_GRAPH_ON(4) = true;
        s.out.HYDRODYNAMIC_GRAPH_MIN(4) = c.minimum;
        s.out.HYDRODYNAMIC_GRAPH_MAX(4) = c.maximum;
        s.run.GRAPH_WINDOWS_PENDING = true;
        d.open(1);
        const ArrayViewer& v = *d.viewers.viewer(1);
        EXPECT_EQ(v.palette_auto, c.automatic) << c.maximum;
        const PaletteRange r = palette_range(v, d.graph.GRAPH_ARRAY);
        if (c.automatic) {
            // The active cells' own range, from the first cell of the surface
            // layer to the deepest cell of the last segment; the cells that
            // are not active take no part in it.
            EXPECT_EQ(r.low, 202.0);
            EXPECT_EQ(r.high, 509.0);
        } else {
            EXPECT_EQ(r.low, c.minimum);
            EXPECT_EQ(r.high, c.maximum);
        }
    }
}

TEST(GraphFill, InactiveCellsHoldTheFillValueAndActiveCellsTheScaledField) {
    DisplayCase d(two_waterbodies());
    ModelState& s = d.s();
    lay_out(s, 3, 3);
    s.branch.CUS(1) = 3;  // segment 2 has left the branch
    d.graph.GRAPH(s);
    d.graph.FILL_GRAPH_ARRAY(s, s.cell.TEMPERATURE, -1.0, 2.0);
    for (int i = 1; i <= 10; ++i)
        for (int k = 1; k <= 6; ++k) {
            const bool active = (i >= 3 && i <= 4) || (i >= 7 && i <= 9);
            const Real want = active && k >= 3 && k <= 5 ? 2.0 * (100.0 * k + i) : -1.0;
            EXPECT_EQ(d.graph.GRAPH_ARRAY(k, i), want) << k << "," << i;
        }
}

TEST(GraphFill, DeeperSurfaceIsDrawnOnTheNextWaterbodysSurfaceRow) {
    struct Case {
        int kt1, kt2;
        int first_row, shift;  // of waterbody 1
    } cases[] = {{5, 3, 3, 2}, {3, 5, 3, 0}, {4, 4, 4, 0}};
    for (const Case& c : cases) {
        DisplayCase d(two_waterbodies());
        ModelState& s = d.s();
        lay_out(s, c.kt1, c.kt2);
        for (int i = 1; i <= 10; ++i) s.seg.BOTTOM_LAYER(i) = 6;
        d.graph.GRAPH(s);
        d.graph.FILL_GRAPH_ARRAY(s, s.cell.TEMPERATURE, 0.0, 1.0);
        for (int k = 1; k <= 6; ++k) {
            // Waterbody 1, segment 3: rows first_row .. 6 - shift hold layers kt1 .. 6.
            const Real want1 = (k >= c.first_row && k <= 6 - c.shift) ? 100.0 * (k + c.shift) + 3 : 0.0;
            EXPECT_EQ(d.graph.GRAPH_ARRAY(k, 3), want1) << c.kt1 << "/" << c.kt2 << " row " << k;
            // Waterbody 2, the last, is always drawn at its own layers.
            const Real want2 = k >= c.kt2 ? 100.0 * k + 8 : 0.0;
            EXPECT_EQ(d.graph.GRAPH_ARRAY(k, 8), want2) << c.kt1 << "/" << c.kt2 << " row " << k;
        }
    }
}

TEST(GraphFill, SegmentsLeftByTheBranchAreDrawnInactiveFromTheNextRefresh) {
    DisplayCase d(two_waterbodies());
    ModelState& s = d.s();
    lay_out(s, 2, 2);
    s.out.HYDRODYNAMIC_GRAPH_ON(4) = true;
    s.out.HYDRODYNAMIC_GRAPH_MIN(4) = -9.0;
    s.run.GRAPH_WINDOWS_PENDING = true;
    d.open(1);
    EXPECT_EQ(d.graph.GRAPH_ARRAY(3, 2), 302.0);
    s.branch.CUS(1) = 3;
    s.run.IWATERBODY = 1;
    s.run.GRAPH_UPDATE_DUE = true;
    d.screen.UPDATE_SCREEN(s);
    // Not the graph's minimum (-9), which would read as a value of the scale.
    EXPECT_TRUE(std::isnan(d.graph.GRAPH_ARRAY(3, 2)));
    EXPECT_EQ(d.graph.GRAPH_ARRAY(3, 3), 303.0);
}

// Decodes a PNG into its width, height and the colour of pixel (x, y).
struct Decoded {
    cairo_surface_t* surface = nullptr;
    explicit Decoded(const std::filesystem::path& p) : surface(cairo_image_surface_create_from_png(p.c_str())) {}
    ~Decoded() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    RgbColour at(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF), static_cast<int>(px & 0xFF)};
    }
};

// Colours equal to rounding (tolerance 1), or to the change over one pixel
// row of the colour bar (tolerance 4).
void expect_near(const RgbColour& a, const RgbColour& b, const std::string& what, int tolerance = 1) {
    EXPECT_NEAR(a.red, b.red, tolerance) << what;
    EXPECT_NEAR(a.green, b.green, tolerance) << what;
    EXPECT_NEAR(a.blue, b.blue, tolerance) << what;
}

TEST(GraphImage, DecodesToItsSizeAndACellHasTheColourOfItsPlaceOnTheScale) {
    DisplayCase d(two_waterbodies());
    ModelState& s = d.s();
    lay_out(s, 2, 2);
    s.out.HYDRODYNAMIC_GRAPH_ON(4) = true;
    s.out.HYDRODYNAMIC_GRAPH_LABEL(4) = Text<43>("Temperature, C");
    s.out.HYDRODYNAMIC_GRAPH_MIN(4) = 0.0;
    s.out.HYDRODYNAMIC_GRAPH_MAX(4) = 1000.0;
    s.cell.TEMPERATURE(3, 7) = 250.0;  // a quarter up the scale
    s.cell.TEMPERATURE(4, 8) = 2000.0; // above the range: the top colour
    s.run.GRAPH_WINDOWS_PENDING = true;
    d.open(1);

    const ArrayViewer& v = *d.viewers.viewer(1);
    const GraphImageLayout g = graph_image_layout(v, d.graph.GRAPH_ARRAY);
    Decoded png(v.image);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), g.width);
    EXPECT_EQ(png.height(), g.height);
    EXPECT_EQ(g.rows, 6);
    EXPECT_EQ(g.columns, 10);
    EXPECT_GE(g.cell_width, 16);  // cells scaled up to a readable size
    EXPECT_GE(g.cell_height, 16);

    auto cell_centre = [&](int k, int i) {
        return png.at(g.left + (i - 1) * g.cell_width + g.cell_width / 2, g.top + (k - 1) * g.cell_height + g.cell_height / 2);
    };
    // The legend row at a fraction f of the scale, counted from the bottom.
    const int grid_h = g.rows * g.cell_height;
    auto legend_at = [&](double f) {
        return png.at(g.legend_x + g.legend_width / 2, g.top + static_cast<int>((1.0 - f) * grid_h));
    };
    expect_near(cell_centre(3, 7), scale_colour(0.25), "quarter");
    expect_near(cell_centre(3, 7), legend_at(0.25), "quarter against the legend", 4);
    expect_near(cell_centre(4, 8), scale_colour(1.0), "top");
    // Cells that are not active (layer 1 here) in the neutral colour, which
    // is not a colour of the scale, and the same colour in the legend's
    // swatch below the colour bar.
    EXPECT_EQ(cell_centre(1, 1), INACTIVE_COLOUR);
    EXPECT_EQ(png.at(g.legend_x + g.legend_width / 2, g.top + grid_h + 16), INACTIVE_COLOUR);
    for (int n = 0; n <= 1000; ++n) {
        const RgbColour c = scale_colour(n / 1000.0);
        EXPECT_GT(std::abs(c.red - 200) + std::abs(c.green - 200) + std::abs(c.blue - 200), 100) << n;
    }
    EXPECT_EQ(v.palette_unit, "C");
    expect_near(legend_at(0.999), scale_colour(1.0), "legend top", 4);
    // The scale runs from dark blue through cyan and yellow to dark red.
    EXPECT_EQ(scale_colour(0.0), (RgbColour{0, 0, 128}));
    EXPECT_EQ(scale_colour(0.5), (RgbColour{128, 255, 128}));
    EXPECT_EQ(scale_colour(1.0), (RgbColour{128, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(v.image.string() + ".part"));
}

// The numbers of the colour bar: nice values at even steps, each text
// telling its value apart from its neighbours'.
TEST(GraphLegend, TicksAreEvenStepsWrittenWithTheDigitsTheyNeed) {
    struct Case {
        Real low, high;
        std::vector<std::string> texts;
    } cases[] = {
        {-0.05, 0.05, {"-0.04", "-0.02", "0.00", "0.02", "0.04"}},
        {0.0, 20.0, {"0", "5", "10", "15", "20"}},
        {0.0, 30.0, {"0", "10", "20", "30"}},
        {4.0, 30.0, {"5", "10", "15", "20", "25", "30"}},
        {998.0, 1000.0, {"998.0", "998.5", "999.0", "999.5", "1000.0"}},
        {0.0, 0.001, {"0.0000", "0.0002", "0.0004", "0.0006", "0.0008", "0.0010"}},
        {-1.0e-4, 1.0e-4, {"-1.0E-04", "-5.0E-05", "0.0E+00", "5.0E-05", "1.0E-04"}},
        {995.0, 995.00001, {"995.000000", "995.000002", "995.000004", "995.000006", "995.000008", "995.000010"}},
        {12.5, 12.5, {"12.5"}},
    };
    for (const Case& c : cases) {
        const std::vector<LegendTick> ticks = legend_ticks({c.low, c.high});
        std::vector<std::string> texts;
        for (const LegendTick& t : ticks) texts.push_back(t.text);
        EXPECT_EQ(texts, c.texts) << c.low << " .. " << c.high;
    }
    // Over many ranges: 2 to 6 ticks inside the range, evenly spaced, at
    // their place on the bar, and no two texts alike.
    for (double low : {-7.3, -0.05, 0.0, 0.2, 3.0, 995.0})
        for (double span : {1.0e-5, 0.013, 0.1, 0.7, 1.0, 9.0, 35.0, 1234.0}) {
            const std::vector<LegendTick> ticks = legend_ticks({low, low + span});
            ASSERT_GE(ticks.size(), 2u) << low << " + " << span;
            EXPECT_LE(ticks.size(), 6u);
            std::set<std::string> distinct;
            const double step = ticks[1].value - ticks[0].value;
            for (std::size_t j = 0; j < ticks.size(); ++j) {
                EXPECT_GE(ticks[j].value, low - 1e-9 * span);
                EXPECT_LE(ticks[j].value, low + span * (1 + 1e-9));
                EXPECT_NEAR(ticks[j].fraction, (ticks[j].value - low) / span, 1e-6);
                if (j > 0) { EXPECT_NEAR(ticks[j].value - ticks[j - 1].value, step, 1e-6 * step); }
                distinct.insert(ticks[j].text);
            }
            EXPECT_EQ(distinct.size(), ticks.size()) << low << " + " << span;
        }
}

TEST(GraphLegend, CaptionHasNoGapsAndTheUnitComesFromTheLabel) {
    EXPECT_EQ(graph_image_caption("Temperature    Julian day = 130.000 May       10, 2021    "),
              "Temperature, Julian day = 130.000 May 10, 2021");
    EXPECT_EQ(graph_image_caption("Horizontal velocity [U]    Julian day = 2.50 January   3, 2021"),
              "Horizontal velocity [U], Julian day = 2.50 January 3, 2021");
    EXPECT_EQ(graph_image_caption("    Julian day = 2.50"), "Julian day = 2.50");
    EXPECT_EQ(graph_image_caption(""), "");
    struct Case {
        const char* label;
        const char* unit;
    } cases[] = {{"Temperature, deg C", "deg C"}, {"Horizontal velocity [U], m/s", "m/s"},
                 {"Dissolved oxygen,   g/m^3   ", "g/m^3"}, {"Vertical eddy viscosity", ""}, {"Tracer,", ""}};
    for (const Case& c : cases) EXPECT_EQ(graph_unit(Text<43>(c.label)), c.unit) << c.label;
}

TEST(GraphImage, AnImageThatCannotBeWrittenLeavesTheRunGoing) {
    DisplayCase d(two_waterbodies());
    ModelState& s = d.s();
    lay_out(s, 2, 2);
    ArrayViewerLibrary nowhere(d.dir.path / "missing" / "dir");
    Graph graph(nowhere);
    s.out.HYDRODYNAMIC_GRAPH_ON(2) = true;
    graph.GRAPH(s);
    graph.start_graph_set(s);
    EXPECT_EQ(nowhere.viewer_count(), 1);
    EXPECT_FALSE(std::filesystem::exists(nowhere.viewer(1)->image));
}

TEST(GraphImage, FileNamesComeFromTheHandleAndTheName) {
    EXPECT_EQ(viewer_image_name(4, "Temperature    Julian day = 1.00"), "graph_04_Temperature.png");
    EXPECT_EQ(viewer_image_name(12, "Dissolved oxygen    Julian"), "graph_12_Dissolved_oxygen.png");
    EXPECT_EQ(viewer_image_name(3, "Horizontal velocity [U]  Julian"), "graph_03_Horizontal_velocity_U.png");
    EXPECT_EQ(viewer_image_name(7, ""), "graph_07.png");
}

// Images follow the wall clock: written when a graph starts, then at most
// once a second however often the graphs are refreshed; the content of a
// refresh inside the second waits, and a later write (on the clock or at the
// end of the run) draws the last content taken, under its caption.
TEST(GraphImageSchedule, AnImageAtMostOnceASecondAndTheLastContentAtTheEnd) {
    DisplayCase d(two_waterbodies());
    ModelState& s = d.s();
    lay_out(s, 2, 2);
    s.out.HYDRODYNAMIC_GRAPH_ON(4) = true;
    s.out.HYDRODYNAMIC_GRAPH_LABEL(4) = Text<43>("Temperature, C");
    s.out.HYDRODYNAMIC_GRAPH_MIN(4) = 0.0;
    s.out.HYDRODYNAMIC_GRAPH_MAX(4) = 1000.0;
    d.wall_seconds = 100.0;
    s.run.GRAPH_WINDOWS_PENDING = true;
    d.open(1);
    const ArrayViewer& v = *d.viewers.viewer(1);
    EXPECT_EQ(v.images_written, 1);  // the start always draws
    EXPECT_FALSE(d.viewers.images_waiting());

    struct Refresh {
        double wall;      // s of the image clock
        int written;      // images written after the refresh
        bool waiting;     // content left waiting
    } refreshes[] = {
        {100.2, 1, true},   // inside the first second
        {100.9, 1, true},
        {101.0, 2, false},  // a second after the start: written
        {101.5, 2, true},
        {101.99, 2, true},
        {104.0, 3, false},  // a long pause: written at once
        {104.1, 3, true},
    };
    int n = 0;
    for (const Refresh& r : refreshes) {
        d.wall_seconds = r.wall;
        s.run.JDAY = 2.0 + ++n;
        s.cell.TEMPERATURE(3, 7) = 100.0 * n;
        s.run.IWATERBODY = 1;
        s.run.GRAPH_UPDATE_DUE = true;
        d.screen.UPDATE_SCREEN(s);
        EXPECT_EQ(v.images_written, r.written) << "at " << r.wall;
        EXPECT_EQ(d.viewers.images_waiting(), r.waiting) << "at " << r.wall;
    }

    // The end of the run writes the waiting content: the last refresh's.
    d.viewers.write_waiting_images();
    EXPECT_EQ(v.images_written, 4);
    EXPECT_FALSE(d.viewers.images_waiting());
    EXPECT_NE(v.name.find("Julian day = 9.000"), std::string::npos);
    const GraphImageLayout g = graph_image_layout(v, v.taken);
    Decoded png(v.image);
    ASSERT_TRUE(png.ok());
    const RgbColour cell = png.at(g.left + 6 * g.cell_width + g.cell_width / 2, g.top + 2 * g.cell_height + g.cell_height / 2);
    const RgbColour want = scale_colour(0.7);  // 700 of 0 .. 1000
    EXPECT_NEAR(cell.red, want.red, 1);
    EXPECT_NEAR(cell.green, want.green, 1);
    EXPECT_NEAR(cell.blue, want.blue, 1);
    // Nothing waits, so a second call writes nothing.
    d.viewers.write_waiting_images();
    EXPECT_EQ(v.images_written, 4);
}

}  // namespace
}  // namespace hs

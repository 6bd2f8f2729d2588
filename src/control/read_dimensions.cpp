#include "control/read_dimensions.hpp"

#include <limits>

namespace hs {

namespace {

// A count on a dimension card: an integer, zero or more.
Integer read_count(RecordFile& f, int n, const char* name) {
    const Integer v = f.integer(n, name);
    if (v < 0) f.fail(name, "a count cannot be negative (" + std::to_string(v) + ")");
    return v;
}

}  // namespace

void READ_TITLE_AND_DIMENSIONS(RecordFile& f, Dimensions& d) {
    f.set_card("TITLE");
    f.skip(3);
    for (int line = 0; line < 10; ++line) {
        f.next();
        d.RUN_TITLE[static_cast<std::size_t>(line)] = Text<72>(f.columns(9, 80));
    }
    d.RUN_TITLE[10] = Text<72>();

    f.begin_card("GRID DIMENSIONS");
    d.NWATERBODIES = read_count(f, 1, "NWATERBODIES");
    d.NBRANCHES = read_count(f, 2, "NBRANCHES");
    d.NSEGMENTS = read_count(f, 3, "NSEGMENTS");
    d.NLAYERS = read_count(f, 4, "NLAYERS");

    f.begin_card("STRUCTURE DIMENSIONS");
    d.NTRIBUTARIES = read_count(f, 1, "NTRIBUTARIES");
    d.NOUTLETS_MAX = read_count(f, 2, "NOUTLETS_MAX");
    d.NINTERNAL_WEIRS = read_count(f, 3, "NINTERNAL_WEIRS");
    d.NWITHDRAWALS = read_count(f, 4, "NWITHDRAWALS");
    d.NGATES = read_count(f, 5, "NGATES");
    d.NSPILLWAYS = read_count(f, 6, "NSPILLWAYS");
    d.NPIPES = read_count(f, 7, "NPIPES");
    d.NPUMPS = read_count(f, 8, "NPUMPS");
    const long long limit = std::numeric_limits<Integer>::max();
    const long long structures = 0LL + d.NGATES + d.NSPILLWAYS + d.NPIPES + d.NPUMPS;
    if (structures + d.NTRIBUTARIES > limit || structures + d.NWITHDRAWALS > limit)
        f.fail("NGATES", "the structure counts are too large");

    f.begin_card("CONSTITUENT DIMENSIONS");
    d.NGENERIC_CONSTITUENTS = read_count(f, 1, "NGENERIC_CONSTITUENTS");
    d.NSUSPENDED_SOLIDS = read_count(f, 2, "NSUSPENDED_SOLIDS");
    d.NALGAE = read_count(f, 3, "NALGAE");
    d.NEPIPHYTON = read_count(f, 4, "NEPIPHYTON");
    d.NCBOD = read_count(f, 5, "NCBOD");
    const long long slots = 14LL + d.NGENERIC_CONSTITUENTS + d.NSUSPENDED_SOLIDS + d.NCBOD + d.NALGAE;
    if (slots > limit) f.fail("NGENERIC_CONSTITUENTS", "the constituent counts are too large");

    f.begin_card("LIST DIMENSIONS");
    d.NLIST_ENTRIES_MAX = read_count(f, 1, "NLIST_ENTRIES_MAX");

    LAYOUT_CONSTITUENT_SLOTS(d);
}

}  // namespace hs

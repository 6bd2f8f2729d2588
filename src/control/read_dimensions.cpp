#include "control/read_dimensions.hpp"

#include <limits>

#include <unistd.h>

#include "core/errors.hpp"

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
    const int grid_line = f.line();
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

    // A grid that cannot fit in memory is refused here, before any array is
    // allocated, rather than running the machine out of memory.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page_size > 0) {
        const double memory = static_cast<double>(pages) * static_cast<double>(page_size);
        const double needed = estimated_state_bytes(d);
        if (needed > memory) {
            const double gib = 1024.0 * 1024.0 * 1024.0;
            throw InputError(f.name(), grid_line, "GRID DIMENSIONS", "NLAYERS",
                             "a grid of " + std::to_string(d.NLAYERS) + " layers and " +
                                 std::to_string(d.NSEGMENTS) + " segments needs about " +
                                 std::to_string(static_cast<long long>(needed / gib + 0.5)) +
                                 " GiB of memory, more than the " +
                                 std::to_string(static_cast<long long>(memory / gib + 0.5)) +
                                 " GiB of this machine");
        }
    }
}

}  // namespace hs

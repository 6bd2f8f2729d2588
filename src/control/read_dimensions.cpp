/*
 * Reads the title lines and dimension cards from the start of the control file into Dimensions,
 * refusing counts that could not work before anything is sized by them. The cards are taken
 * strictly in file order, since the limits on later counts are computed from the segments,
 * branches and layers read first. Each count is also remembered with its card and line, so that
 * the memory estimate made at the end can still point at the record to blame. The memory figure
 * comes from the caller; machine_memory_bytes supplies one from the physical memory and the
 * process limit.
 */
#include "control/read_dimensions.hpp"

#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <unistd.h>

#include "core/errors.hpp"
#include "core/input_bounds.hpp"
#include "state/model_state.hpp"

namespace hs {

namespace {

// A count on a dimension card: an integer, zero or more.
Integer read_count(RecordFile& f, int n, const char* name) {
    const Integer v = f.integer(n, name);
    if (v < 0) f.fail(name, "a count cannot be negative (" + std::to_string(v) + ")");
    return v;
}

// A count of a dimension card, where it was read.
struct CountField {
    // A pointer to member, so the same entry can read the count from the real dimensions and
    // overwrite it in a trial copy.
    Integer Dimensions::*count;
    const char* card;
    const char* field;
    int line;
};

// Bytes the run needs for these counts: the model state counted exactly, a
// quarter more for the work arrays of the routines that keep their own, and
// a fixed allowance for the program itself.
double needed_bytes(const Dimensions& d) {
    return 1.25 * MODEL_STATE_BYTES(d) + 64.0 * 1024 * 1024;
}

// Rounds to the nearest whole GiB: 2.5 gives "3" and 0.4 gives "0". The cut-off keeps the cast to
// long long within range for absurdly large counts.
std::string gib_text(double bytes) {
    const double gib = bytes / (1024.0 * 1024.0 * 1024.0);
    if (gib >= 1.0e15) return "more than 10^15";
    return std::to_string(static_cast<long long>(gib + 0.5));
}

// The count to blame for a state that does not fit: the one whose cut to a
// modest size (10) saves the most memory; the first in card order on a tie.
const CountField& count_at_fault(const Dimensions& d, const std::vector<CountField>& counts) {
    const double needed = needed_bytes(d);
    std::size_t worst = 0;
    double largest_saving = -1.0;
    for (std::size_t n = 0; n < counts.size(); ++n) {
        // Counts of 10 or less are passed over, because setting them to 10 would enlarge the state
        // or leave it alone. If none is larger, the first count read is blamed, so `counts` must
        // not be empty.
        if (d.*(counts[n].count) <= 10) continue;
        Dimensions cut = d;
        cut.*(counts[n].count) = 10;
        // The slot layout follows from the counts, so it is redone for the trial copy before its
        // size is taken. With 5000 segments and 40 layers, one trial has 10 segments and 40
        // layers, another 5000 segments and 10 layers.
        LAYOUT_CONSTITUENT_SLOTS(cut);
        const double saving = needed - needed_bytes(cut);
        if (saving > largest_saving) {
            largest_saving = saving;
            worst = n;
        }
    }
    return counts[worst];
}

}  // namespace

namespace {

// The process's address-space limit in bytes; 0 when there is none.
double address_space_limit_bytes() {
    // The soft limit is the one in force. A failed query counts as no limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return static_cast<double>(limit.rlim_cur);
    return 0.0;
}

}  // namespace

// The smaller of physical memory and the address-space limit, or 0 when neither is known, which
// turns the memory check off. It is the installed total, not what is free at the moment.
double machine_memory_bytes() {
    double memory = 0.0;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell. The product is formed in double so that it
    // cannot overflow a long.
    if (pages > 0 && page_size > 0) memory = static_cast<double>(pages) * static_cast<double>(page_size);
    const double address_space = address_space_limit_bytes();
    if (address_space > 0.0 && (memory <= 0.0 || address_space < memory)) memory = address_space;
    return memory;
}

void READ_TITLE_AND_DIMENSIONS(RecordFile& f, Dimensions& d, double memory_bytes) {
    f.set_card("TITLE");
    f.skip(3);
    for (int line = 0; line < 10; ++line) {
        f.next();
        // Columns 9-80 are exactly the 72 characters of a title line; columns 1-8 hold the label.
        d.RUN_TITLE[static_cast<std::size_t>(line)] = Text<72>(f.columns(9, 80));
    }
    // The ten lines read fill entries 0 to 9; this last entry has no line in the file.
    d.RUN_TITLE[10] = Text<72>();

    std::vector<CountField> counts;
    const char* card = "";
    auto begin = [&](const char* name) {
        card = name;
        f.begin_card(name);
    };
    // Takes its card name from the latest begin(), so begin() must come first. The names are kept
    // as bare pointers, which holds because they are string literals.
    auto count = [&](Integer Dimensions::*member, int n, const char* name) {
        d.*member = read_count(f, n, name);
        counts.push_back({member, card, name, f.line()});
    };

    // A count larger than what the grid can use, refused at its record.
    auto at_most = [&](Integer Dimensions::*member, const char* name, long long most, const std::string& why) {
        // The failure is reported at the current record, so a limit must be checked before the
        // next card is begun.
        if (d.*member > most)
            f.fail(name, "the count " + std::to_string(d.*member) + " is more than the grid can use: " + why +
                             " allow at most " + std::to_string(most));
    };

    begin("GRID DIMENSIONS");
    count(&Dimensions::NWATERBODIES, 1, "NWATERBODIES");
    count(&Dimensions::NBRANCHES, 2, "NBRANCHES");
    count(&Dimensions::NSEGMENTS, 3, "NSEGMENTS");
    count(&Dimensions::NLAYERS, 4, "NLAYERS");
    // Together these two keep waterbodies <= branches <= segments: with 20 segments and 5
    // branches, a sixth waterbody is refused.
    at_most(&Dimensions::NBRANCHES, "NBRANCHES", d.NSEGMENTS,
            "a branch holds at least one segment, and the " + std::to_string(d.NSEGMENTS) + " segments (NSEGMENTS)");
    at_most(&Dimensions::NWATERBODIES, "NWATERBODIES", d.NBRANCHES,
            "a waterbody holds at least one branch, and the " + std::to_string(d.NBRANCHES) + " branches (NBRANCHES)");

    begin("STRUCTURE DIMENSIONS");
    count(&Dimensions::NTRIBUTARIES, 1, "NTRIBUTARIES");
    count(&Dimensions::NOUTLETS_MAX, 2, "NOUTLETS_MAX");
    count(&Dimensions::NINTERNAL_WEIRS, 3, "NINTERNAL_WEIRS");
    count(&Dimensions::NWITHDRAWALS, 4, "NWITHDRAWALS");
    count(&Dimensions::NGATES, 5, "NGATES");
    count(&Dimensions::NSPILLWAYS, 6, "NSPILLWAYS");
    count(&Dimensions::NPIPES, 7, "NPIPES");
    count(&Dimensions::NPUMPS, 8, "NPUMPS");
    {
        // Widened before multiplying, so a large segment count cannot overflow. With no segments
        // the limit is 0 and any structure count above 0 is refused.
        const long long per_segment = static_cast<long long>(bounds::PER_SEGMENT_MAX) * d.NSEGMENTS;
        const std::string segments = std::to_string(bounds::PER_SEGMENT_MAX) + " to each of the " +
                                     std::to_string(d.NSEGMENTS) + " segments (NSEGMENTS)";
        at_most(&Dimensions::NTRIBUTARIES, "NTRIBUTARIES", per_segment, segments);
        at_most(&Dimensions::NOUTLETS_MAX, "NOUTLETS_MAX",
                static_cast<long long>(bounds::OUTLETS_PER_LAYER_MAX) * d.NLAYERS,
                std::to_string(bounds::OUTLETS_PER_LAYER_MAX) + " outlets to each of the " +
                    std::to_string(d.NLAYERS) + " layers (NLAYERS) at the end of a branch");
        at_most(&Dimensions::NINTERNAL_WEIRS, "NINTERNAL_WEIRS", per_segment, segments);
        at_most(&Dimensions::NWITHDRAWALS, "NWITHDRAWALS", per_segment, segments);
        at_most(&Dimensions::NGATES, "NGATES", per_segment, segments);
        at_most(&Dimensions::NSPILLWAYS, "NSPILLWAYS", per_segment, segments);
        at_most(&Dimensions::NPIPES, "NPIPES", per_segment, segments);
        at_most(&Dimensions::NPUMPS, "NPUMPS", per_segment, segments);
    }
    const long long limit = std::numeric_limits<Integer>::max();
    // Each count may fit an Integer while their sum does not, hence the long long sum. The four
    // are added to tributaries, withdrawals and outlets separately, and each total must fit.
    const long long structures = 0LL + d.NGATES + d.NSPILLWAYS + d.NPIPES + d.NPUMPS;
    if (structures + d.NTRIBUTARIES > limit || structures + d.NWITHDRAWALS > limit ||
        structures + d.NOUTLETS_MAX > limit)
        f.fail("NGATES", "the structure counts are too large");

    begin("CONSTITUENT DIMENSIONS");
    count(&Dimensions::NGENERIC_CONSTITUENTS, 1, "NGENERIC_CONSTITUENTS");
    count(&Dimensions::NSUSPENDED_SOLIDS, 2, "NSUSPENDED_SOLIDS");
    count(&Dimensions::NALGAE, 3, "NALGAE");
    count(&Dimensions::NEPIPHYTON, 4, "NEPIPHYTON");
    count(&Dimensions::NCBOD, 5, "NCBOD");
    // Checked before the slots are laid out. Two generic constituents, three solids, one CBOD
    // group and two algae give 14 + 8 = 22; epiphyton take no part in this sum.
    const long long slots = 14LL + d.NGENERIC_CONSTITUENTS + d.NSUSPENDED_SOLIDS + d.NCBOD + d.NALGAE;
    if (slots > limit) f.fail("NGENERIC_CONSTITUENTS", "the constituent counts are too large");

    begin("LIST DIMENSIONS");
    count(&Dimensions::NLIST_ENTRIES_MAX, 1, "NLIST_ENTRIES_MAX");
    if (d.NLIST_ENTRIES_MAX > bounds::LIST_ENTRIES_MAX)
        f.fail("NLIST_ENTRIES_MAX", "the capacity " + std::to_string(d.NLIST_ENTRIES_MAX) +
                                        " of the date and frequency lists is more than a run can use: at most " +
                                        std::to_string(bounds::LIST_ENTRIES_MAX) +
                                        " entries (a date every hour for eleven years)");

    // Needs all the constituent counts, and must precede the memory estimate.
    LAYOUT_CONSTITUENT_SLOTS(d);

    // Counts whose state cannot fit in memory are refused here, before any
    // array is allocated, rather than running the machine out of memory.
    // Every array of the state is counted; the count that is to blame is named.
    if (memory_bytes > 0.0) {
        const double needed = needed_bytes(d);
        if (needed > memory_bytes) {
            const CountField& c = count_at_fault(d, counts);
            // Thrown directly because the file now stands at the last card, while the count at
            // fault may be on an earlier one.
            throw InputError(f.name(), c.line, c.card, c.field,
                             "the model state for " + std::string(c.field) + " = " +
                                 std::to_string(d.*(c.count)) + " with " + std::to_string(d.NLAYERS) +
                                 " layers and " + std::to_string(d.NSEGMENTS) + " segments needs about " +
                                 gib_text(needed) + " GiB of memory, more than " +
                                 (memory_bytes == address_space_limit_bytes()
                                      ? "the process's address-space limit of " + gib_text(memory_bytes) + " GiB"
                                      : "the " + gib_text(memory_bytes) + " GiB of this machine"));
        }
    }
}

}  // namespace hs

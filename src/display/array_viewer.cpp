/*
 * Keeps a list of numbered viewers, each pointing at an array of the caller, and has their content
 * written as images. The setters only store settings; showing a viewer, or updating a shown one,
 * copies its array and name and writes an image if it is the first or the interval has passed.
 * Otherwise the copy waits for a later update or for write_waiting_images, which a caller must run
 * at the end if the last content is to be drawn. Arrays are held by address and must outlive their
 * use here.
 */
#include "display/array_viewer.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "core/number_format.hpp"
#include "display/graph_image.hpp"

namespace hs {

long OleInitialize(void*) { return 0; }

// A steady clock does not jump when the system time is changed. Its zero point is arbitrary, so
// only differences between two readings mean anything.
ImageClock steady_image_clock() {
    return [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
}

// The interval is in the units of the given clock, seconds for steady_image_clock.
ArrayViewerLibrary::ArrayViewerLibrary(std::filesystem::path directory, ImageClock clock, double interval)
    : directory_(std::move(directory)), clock_(std::move(clock)), interval_(interval) {}

void ArrayViewerLibrary::agl_allocate(std::size_t, Array2<Real>& array, Integer extent1, Integer extent2) {
    array.allocate("GRAPH_ARRAY", extent1, extent2);
}

// Arrays are told apart by address, not content; starting the same one twice adds it once.
void ArrayViewerLibrary::FAGLSTARTWATCH(const Array2<Real>& array, Integer& status) {
    if (!watched(array)) watched_.push_back(&array);
    status = 0;
}

bool ArrayViewerLibrary::watched(const Array2<Real>& array) const {
    return std::find(watched_.begin(), watched_.end(), &array) != watched_.end();
}

void ArrayViewerLibrary::FAVSTARTVIEWER(Integer& handle, Integer& status) {
    ArrayViewer v;
    // A handle is the viewer's position plus one, so viewers must not be removed or reordered once
    // handed out.
    v.handle = static_cast<Integer>(viewers_.size()) + 1;
    handle = v.handle;
    viewers_.push_back(std::move(v));
    status = 0;
}

// Gives the setters their viewer and their status: 0 when found, 1 with a null pointer for a
// handle outside 1 .. number of viewers.
ArrayViewer* ArrayViewerLibrary::find(Integer handle, Integer& status) {
    if (handle < 1 || handle > static_cast<Integer>(viewers_.size())) {
        status = 1;
        return nullptr;
    }
    status = 0;
    return &viewers_[static_cast<std::size_t>(handle - 1)];
}

const ArrayViewer* ArrayViewerLibrary::viewer(Integer handle) const {
    if (handle < 1 || handle > static_cast<Integer>(viewers_.size())) return nullptr;
    return &viewers_[static_cast<std::size_t>(handle - 1)];
}

void ArrayViewerLibrary::FAVSETPRECISION(Integer handle, Integer precision, Integer& status) {
    // Out-of-range requests are adjusted without an error: 9 is stored as 6, -1 as 0.
    if (ArrayViewer* v = find(handle, status)) v->precision = std::clamp<Integer>(precision, 0, 6);
}
void ArrayViewerLibrary::FAVSETARRAY(Integer handle, const Array2<Real>& array, Integer& status) {
    // Only the address is stored; the values are read later, in take.
    if (ArrayViewer* v = find(handle, status)) v->array = &array;
}
void ArrayViewerLibrary::FAVSETIMAGEORIENTATION(Integer handle, Integer orientation, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) v->orientation = orientation;
}
void ArrayViewerLibrary::FAVSETARRAYNAME(Integer handle, std::string_view name, Integer length, Integer& status) {
    // The clamp keeps the length within the text: a length of 80 for a 5-character name takes all
    // 5, a negative one gives an empty name.
    if (ArrayViewer* v = find(handle, status))
        v->name = std::string(name.substr(0, static_cast<std::size_t>(std::clamp<Integer>(
                                                  length, 0, static_cast<Integer>(name.size())))));
}
void ArrayViewerLibrary::FAVSETRESOLUTION(Integer handle, Integer resolution, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) v->resolution = resolution;
}
void ArrayViewerLibrary::FAVSETRESOLUTIONAUTOADJUST(Integer handle, Integer on, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) v->resolution_auto = on != 0;
}
void ArrayViewerLibrary::FAVSETGRAPHTYPE(Integer handle, Integer type, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) v->graph_type = type;
}
void ArrayViewerLibrary::FAVSETPALETTEAUTOADJUST(Integer handle, Integer on, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) v->palette_auto = on != 0;
}
void ArrayViewerLibrary::FAVSETPALETTERANGE(Integer handle, Real minimum, Real maximum, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) {
        v->palette_min = minimum;
        v->palette_max = maximum;
    }
}
void ArrayViewerLibrary::FAVSETSHOWPALETTE(Integer handle, Integer on, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) v->show_palette = on != 0;
}
void ArrayViewerLibrary::set_palette_unit(Integer handle, std::string_view unit, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) v->palette_unit = std::string(unit);
}
void ArrayViewerLibrary::FAVSETDIMNAME(Integer handle, Integer dimension, std::string_view name, Integer length,
                                       Integer& status) {
    ArrayViewer* v = find(handle, status);
    if (!v) return;
    if (dimension != 1 && dimension != 2) {
        // Overrides the 0 set by find, so that a bad dimension (2) can be told from a bad handle
        // (1).
        status = 2;
        return;
    }
    v->dimension_name[dimension - 1] = std::string(
        name.substr(0, static_cast<std::size_t>(std::clamp<Integer>(length, 0, static_cast<Integer>(name.size())))));
}

void ArrayViewerLibrary::FAVSHOWWINDOW(Integer handle, Integer on, Integer& status) {
    ArrayViewer* v = find(handle, status);
    if (!v) return;
    v->shown = on != 0;
    // Showing a viewer that is already shown takes its content again. Hiding takes nothing, and an
    // image already waiting stays waiting.
    if (v->shown) take(*v);
}

// For a hidden viewer this does nothing and still reports status 0.
void ArrayViewerLibrary::FAVUPDATE(Integer handle, Integer, Integer& status) {
    ArrayViewer* v = find(handle, status);
    if (v && v->shown) take(*v);
}

// Takes the watched array's content and the name; writes the image when the
// viewer has none yet or its last one is an interval old.
void ArrayViewerLibrary::take(ArrayViewer& v) {
    // Without an array nothing is marked as waiting, so write_image is not reached with empty
    // content.
    if (!v.array) return;
    const Array2<Real>& a = *v.array;
    // The copy below needs equal shapes; storage is allocated anew only when the shape has
    // changed.
    if (v.taken.extent(1) != a.extent(1) || v.taken.extent(2) != a.extent(2))
        v.taken.allocate("viewer content", a.extent(1), a.extent(2));
    // A copy of its own lets the caller go on changing the array while the image waits.
    std::copy(a.begin(), a.end(), v.taken.begin());
    v.taken_name = v.name;
    v.image_waiting = true;
    // With an interval of 5 and an image written at 10, content taken at 12 waits and content
    // taken at 15 is written at once. Content taken while another waits replaces it.
    if (v.images_written == 0 || clock_() - v.image_written_at >= interval_) write_image(v);
}

void ArrayViewerLibrary::write_image(ArrayViewer& v) {
    // The path is fixed at the first image; later ones go to the same path even when the name has
    // changed.
    if (v.image.empty()) v.image = directory_ / viewer_image_name(v.handle, v.taken_name);
    // The image is drawn from what the viewer took, under the name it took.
    std::swap(v.name, v.taken_name);
    write_graph_image(v, v.taken, v.image);
    std::swap(v.name, v.taken_name);
    ++v.images_written;
    // Read after drawing, so the time spent on the image does not count towards the interval.
    v.image_written_at = clock_();
    v.image_waiting = false;
}

// Writes regardless of the interval; viewers with nothing new since their last image are passed
// over.
void ArrayViewerLibrary::write_waiting_images() {
    for (ArrayViewer& v : viewers_)
        if (v.image_waiting) write_image(v);
}

bool ArrayViewerLibrary::images_waiting() const {
    return std::any_of(viewers_.begin(), viewers_.end(), [](const ArrayViewer& v) { return v.image_waiting; });
}

// Builds the file name from the handle and the part of the name before its first double blank, or
// all of it when there is none. Handle 3 with "Temperature, C  day 12" gives
// "graph_03_Temperature_C.png"; a name without letters or digits in that part gives
// "graph_03.png".
std::string viewer_image_name(Integer handle, std::string_view name) {
    const std::size_t gap = name.find("  ");
    std::string_view head = name.substr(0, gap);
    std::string slug;
    bool pending = false;
    for (char c : head) {
        // The cast is needed because isalnum is undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            // A run of other characters becomes one underscore, written only once a further letter
            // or digit follows; this keeps underscores off both ends before the cut to 40.
            if (pending && !slug.empty()) slug += '_';
            slug += c;
            pending = false;
        } else {
            pending = true;
        }
    }
    if (slug.size() > 40) slug.resize(40);
    std::string n = format_integer(handle, 2);
    std::replace(n.begin(), n.end(), ' ', '0');
    return "graph_" + n + (slug.empty() ? "" : "_" + slug) + ".png";
}

}  // namespace hs

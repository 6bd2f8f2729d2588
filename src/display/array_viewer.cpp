#include "display/array_viewer.hpp"

#include <algorithm>
#include <cctype>

#include "core/number_format.hpp"
#include "display/graph_image.hpp"

namespace hs {

long OleInitialize(void*) { return 0; }

ArrayViewerLibrary::ArrayViewerLibrary(std::filesystem::path directory) : directory_(std::move(directory)) {}

void ArrayViewerLibrary::agl_allocate(std::size_t, Array2<Real>& array, Integer extent1, Integer extent2) {
    array.allocate("GRAPH_ARRAY", extent1, extent2);
}

void ArrayViewerLibrary::FAGLSTARTWATCH(const Array2<Real>& array, Integer& status) {
    if (!watched(array)) watched_.push_back(&array);
    status = 0;
}

bool ArrayViewerLibrary::watched(const Array2<Real>& array) const {
    return std::find(watched_.begin(), watched_.end(), &array) != watched_.end();
}

void ArrayViewerLibrary::FAVSTARTVIEWER(Integer& handle, Integer& status) {
    ArrayViewer v;
    v.handle = static_cast<Integer>(viewers_.size()) + 1;
    viewers_.push_back(v);
    handle = v.handle;
    status = 0;
}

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
    if (ArrayViewer* v = find(handle, status)) v->precision = std::clamp<Integer>(precision, 0, 6);
}
void ArrayViewerLibrary::FAVSETARRAY(Integer handle, const Array2<Real>& array, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) v->array = &array;
}
void ArrayViewerLibrary::FAVSETIMAGEORIENTATION(Integer handle, Integer orientation, Integer& status) {
    if (ArrayViewer* v = find(handle, status)) v->orientation = orientation;
}
void ArrayViewerLibrary::FAVSETARRAYNAME(Integer handle, std::string_view name, Integer length, Integer& status) {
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
    if (v->shown) draw(*v);
}

void ArrayViewerLibrary::FAVUPDATE(Integer handle, Integer, Integer& status) {
    ArrayViewer* v = find(handle, status);
    if (v && v->shown) draw(*v);
}

void ArrayViewerLibrary::draw(ArrayViewer& v) {
    if (!v.array) return;
    if (v.image.empty()) v.image = directory_ / viewer_image_name(v.handle, v.name);
    write_graph_image(v, *v.array, v.image);
    ++v.images_written;
}

std::string viewer_image_name(Integer handle, std::string_view name) {
    const std::size_t gap = name.find("  ");
    std::string_view head = name.substr(0, gap);
    std::string slug;
    bool pending = false;
    for (char c : head) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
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

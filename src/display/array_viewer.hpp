// The array-viewer library of the run display: a viewer watches a
// layer-by-segment array of reals and shows it as a colour image with its
// palette legend, each viewer an image file in the case directory.
//
// A viewer takes the array's content and its name whenever it is shown or
// updated, but its image is written only as often as a person could follow
// it: at once when it is shown, then at most once per image interval of the
// wall clock (an update inside the interval keeps its content waiting), and
// the waiting content of every viewer when the program asks for it at the
// end of a run.  So the image on disk is at most an interval behind, and at
// the end it shows the last content the viewer took.
//
// The operations are those of an array-viewer library (allocate a watched
// array, start a viewer, set its array, name, dimension names, graph type,
// palette range and automatic adjustment, resolution, precision and image
// orientation, show it, update it).  Every operation but the allocation takes
// a status argument last, which it sets to 0 on success and to a non-zero
// code when the handle names no viewer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

// The settings and state of one viewer.
struct ArrayViewer {
    Integer handle = 0;
    const Array2<Real>* array = nullptr;  // the watched array
    std::string name;                      // array name: caption of the image
    std::string dimension_name[2];         // dimension 1 and 2
    Integer precision = 2;                 // decimals of the legend numbers
    Integer orientation = 1;               // 2: dimension 1 down the rows, dimension 2 across
    Integer graph_type = 1;                // 2: a colour image of the cells
    Integer resolution = 1;
    bool resolution_auto = true;
    bool palette_auto = true;              // colour range from the array's own values
    Real palette_min = 0.0, palette_max = 1.0;
    bool show_palette = false;
    std::string palette_unit;              // written on the colour bar
    bool shown = false;
    int images_written = 0;
    std::filesystem::path image;           // the image file, fixed when the viewer is first shown

    // The content taken at the last show or update, drawn when the image is
    // written, and whether it waits to be written.
    Array2<Real> taken;
    std::string taken_name;
    bool image_waiting = false;
    double image_written_at = 0.0;  // s of the library's clock, when images_written > 0
};

// Seconds of a monotonic wall clock (any origin).
using ImageClock = std::function<double()>;
ImageClock steady_image_clock();

// Result of the COM start-up; always success here.
long OleInitialize(void* reserved);

class ArrayViewerLibrary {
public:
    // Images are written to `directory`, each viewer's at most once per
    // `interval` seconds of `clock` (0: at every show and update).
    explicit ArrayViewerLibrary(std::filesystem::path directory = ".", ImageClock clock = steady_image_clock(),
                                double interval = 1.0);

    // Allocates `array` as extent1 x extent2 reals (`bytes` bytes).
    void agl_allocate(std::size_t bytes, Array2<Real>& array, Integer extent1, Integer extent2);
    void FAGLSTARTWATCH(const Array2<Real>& array, Integer& status);
    // Starts a viewer and sets `handle` to its handle (1, 2, ... in start order).
    void FAVSTARTVIEWER(Integer& handle, Integer& status);
    void FAVSETPRECISION(Integer handle, Integer precision, Integer& status);
    void FAVSETARRAY(Integer handle, const Array2<Real>& array, Integer& status);
    void FAVSETIMAGEORIENTATION(Integer handle, Integer orientation, Integer& status);
    void FAVSETARRAYNAME(Integer handle, std::string_view name, Integer length, Integer& status);
    void FAVSETRESOLUTION(Integer handle, Integer resolution, Integer& status);
    void FAVSETRESOLUTIONAUTOADJUST(Integer handle, Integer on, Integer& status);
    void FAVSETGRAPHTYPE(Integer handle, Integer type, Integer& status);
    void FAVSETPALETTEAUTOADJUST(Integer handle, Integer on, Integer& status);
    void FAVSETPALETTERANGE(Integer handle, Real minimum, Real maximum, Integer& status);
    void FAVSETSHOWPALETTE(Integer handle, Integer on, Integer& status);
    // The unit of the array's values, written on the colour bar.
    void set_palette_unit(Integer handle, std::string_view unit, Integer& status);
    void FAVSETDIMNAME(Integer handle, Integer dimension, std::string_view name, Integer length, Integer& status);
    // Shows the viewer: its image is drawn from the array's content now.
    void FAVSHOWWINDOW(Integer handle, Integer on, Integer& status);
    // Takes the array's content again and redraws a shown viewer.
    void FAVUPDATE(Integer handle, Integer on, Integer& status);

    // Writes the image of every viewer whose taken content waits (the end of
    // a run, or a fatal stop): the images then show the last content taken.
    void write_waiting_images();
    // Whether any viewer's content waits to be written.
    bool images_waiting() const;

    int viewer_count() const { return static_cast<int>(viewers_.size()); }
    const ArrayViewer* viewer(Integer handle) const;
    const std::filesystem::path& directory() const { return directory_; }
    bool watched(const Array2<Real>& array) const;

private:
    ArrayViewer* find(Integer handle, Integer& status);
    void take(ArrayViewer& v);
    void write_image(ArrayViewer& v);
    std::filesystem::path directory_;
    ImageClock clock_;
    double interval_;
    std::vector<ArrayViewer> viewers_;
    std::vector<const Array2<Real>*> watched_;
};

// The image file name of a viewer: "graph_", its handle in two digits, "_"
// and its name up to the first two blanks in a row, letters and digits kept
// and every other run of characters made one "_" (graph_04_Temperature.png).
std::string viewer_image_name(Integer handle, std::string_view name);

}  // namespace hs

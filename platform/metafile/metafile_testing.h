#pragma once
// Test support: a written metafile read back by independent converters (libemf2svg
// for EMF, libwmf's wmf2svg for WMF) and rasterised by rsvg-convert.

#include <QImage>

#include <optional>
#include <string>
#include <vector>

namespace kv::metafile::testing {

// Whether the outside programs the conversion needs are installed.
bool converters_available(bool wmf);

// The metafile at path as an image width pixels wide; nullopt when a step fails.
std::optional<QImage> render_metafile(const std::string& path, bool wmf, int width_px);

// What our own reader takes from an EMF or a WMF: the header and the records the
// canvas writes. Coordinates are in the file's units.
struct EmfSummary {
    bool valid = false;
    int bounds[4] = {0, 0, 0, 0};    // device pixels
    int frame[4] = {0, 0, 0, 0};     // 0.01 mm
    int device_px[2] = {0, 0};
    int device_mm[2] = {0, 0};
    std::u16string description;      // with its zero separators
    std::vector<int> font_heights;   // lfHeight of each font made, in recorded units
    std::vector<std::u16string> texts;   // each EXTTEXTOUTW's code units
    std::vector<std::pair<int, int>> text_points;   // and its reference point
    int window_ext[2] = {0, 0};      // the last SETWINDOWEXTEX
    int viewport_ext[2] = {0, 0};    // the last SETVIEWPORTEXTEX
    int map_mode = 0;                // the last SETMAPMODE
    int pictures = 0;                // STRETCHDIBITS records
    std::vector<std::pair<int, int>> pens;   // style and width of each pen made
    struct BrushMade {
        int style = 0, colour = 0, hatch = 0;
    };
    std::vector<BrushMade> brushes;  // each CREATEBRUSHINDIRECT
    std::vector<int> mix_modes;      // each SETROP2
    std::vector<int> back_modes;     // each SETBKMODE
    std::vector<int> back_colours;   // each SETBKCOLOR
    struct Vertex {
        int x = 0, y = 0, red = 0, green = 0, blue = 0;
    };
    struct Gradient {
        int mode = 0;
        std::vector<Vertex> vertices;
        std::vector<int> meshes;     // vertex indices, 2 per rectangle or 3 per triangle
    };
    std::vector<Gradient> gradients;
    std::vector<int> arc_records;    // EMF 45 ARC, 46 CHORD, 47 PIE; WMF 0x0817, 0x0830, 0x081A; in order
    struct Arc {
        int kind = 0;                // 0 arc, 1 chord, 2 pie
        int box[4] = {0, 0, 0, 0};   // left, top, right, bottom
        int start[2] = {0, 0};
        int end[2] = {0, 0};
    };
    std::vector<Arc> arcs;
    struct PatternBrush {
        int usage = -1;              // 0 RGB colours
        QImage picture;              // null unless a 24-bit DIB
    };
    std::vector<PatternBrush> pattern_brushes;   // EMR_CREATEDIBPATTERNBRUSHPT, META_DIBCREATEPATTERNBRUSH
    // WMF only: the placeable header's box and units an inch, the object count of
    // the header, and each EXTTEXTOUT's bytes (GBK).
    int wmf_box[4] = {0, 0, 0, 0};
    int wmf_inch = 0;
    int wmf_objects = 0;
    std::vector<std::string> wmf_texts;
};
EmfSummary read_emf(const std::string& path);
// The same from a placeable WMF; valid when the file ends in its EOF record.
EmfSummary read_wmf(const std::string& path);

// A fresh file path in the temporary folder.
std::string temp_path(const std::string& name);

// While it lives, no file of the process grows beyond `bytes` (0: none takes a byte):
// a write past it fails as on a full disk, and SIGXFSZ is ignored.
class FullDisk {
public:
    explicit FullDisk(unsigned long bytes = 0);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    unsigned long saved_cur_ = 0, saved_max_ = 0;
    void (*saved_handler_)(int) = nullptr;
};

} // namespace kv::metafile::testing

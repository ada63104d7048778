#include "platform/metafile/metafile_canvas.h"

#include "platform/gdi/reference_device.h"
#include "platform/profile/profile.h"
#include "platform/text/encoding.h"

extern "C" {
#include <uwmf.h>
}

#include <QPainter>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::metafile {

namespace {

U_COLORREF colour_of(gdi::Rgb c) {
    return colorref3_set(uint8_t(gdi::red_of(c)), uint8_t(gdi::green_of(c)), uint8_t(gdi::blue_of(c)));
}

int16_t clamp16(int v) { return static_cast<int16_t>(std::max(-32768, std::min(32767, v))); }

uint32_t system_pen_style(gdi::PenStyle s) {
    switch (s) {
    case gdi::PenStyle::solid: return U_PS_SOLID;
    case gdi::PenStyle::dash: return U_PS_DASH;
    case gdi::PenStyle::dot: return U_PS_DOT;
    case gdi::PenStyle::dash_dot: return U_PS_DASHDOT;
    case gdi::PenStyle::dash_dot_dot: return U_PS_DASHDOTDOT;
    case gdi::PenStyle::null: return U_PS_NULL;
    case gdi::PenStyle::inside_frame: return U_PS_INSIDEFRAME;
    }
    return U_PS_SOLID;
}

// Units per inch of a unit; the pixel unit is the reference device's pixel.
int upi_of(gdi::MapUnit u) {
    const int k = gdi::units_per_inch(u);
    return k ? k : gdi::kReferenceDevice.dpi;
}

int extent_in(int mm100, gdi::MapUnit u) { return gdi::round_half_away(double(mm100) * upi_of(u) / 2540.0); }

// From the finest unit to the coarsest.
constexpr gdi::MapUnit kByFineness[] = {gdi::MapUnit::mm100, gdi::MapUnit::twips,   gdi::MapUnit::inch1000,
                                        gdi::MapUnit::mm10,  gdi::MapUnit::inch100, gdi::MapUnit::pixel};

// UTF-16 of a UTF-8 text, without a terminating zero.
std::vector<uint16_t> utf16_of(const char* utf8) {
    size_t len = 0;
    uint16_t* w = U_Utf8ToUtf16le(utf8, 0, &len);
    std::vector<uint16_t> out;
    if (w) out.assign(w, w + len);
    std::free(w);
    return out;
}

bool has_non_ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// A picture as a 24-bit bottom-up DIB: its header and its pixel rows, each padded
// to four bytes; transparent parts shown over white. The header is null on failure.
struct Dib {
    PU_BITMAPINFO header = nullptr;
    std::vector<char> pixels;
    int width = 0, height = 0;
    Dib() = default;
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    ~Dib() { std::free(header); }
};

void make_dib(const QImage& img, const QRect& part, Dib& out) {
    QImage pic(part.size(), QImage::Format_RGB32);
    pic.fill(Qt::white);
    {
        QPainter p(&pic);
        p.drawImage(QPoint(0, 0), img, part);
    }
    const int w = pic.width(), h = pic.height();
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    out.pixels.assign(stride * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pic.constScanLine(y));
        char* row = out.pixels.data() + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            row[3 * x] = char(qBlue(line[x]));
            row[3 * x + 1] = char(qGreen(line[x]));
            row[3 * x + 2] = char(qRed(line[x]));
        }
    }
    out.width = w;
    out.height = h;
    out.header = bitmapinfo_set(bitmapinfoheader_set(w, h, 1, 24, U_BI_RGB, uint32_t(out.pixels.size()), 0, 0, 0, 0),
                                nullptr);
}

// The library writes the whole file with one fwrite and ignores what the fclose
// after it answers, which is where a buffered stream's failed write (a full disk)
// shows: unbuffered, the fwrite meets the failure itself and the library answers it.
void unbuffered(std::FILE* f) {
    if (f) std::setvbuf(f, nullptr, _IONBF, 0);
}

// Closes a stream the library left open (it does on a failure); true when there
// was none or it closed cleanly.
bool close_stream(std::FILE*& f) {
    if (!f) return true;
    const bool ok = std::fclose(f) == 0;
    f = nullptr;
    return ok;
}

// The file holds all it was given and has reached the disk: a write that failed
// where no answer showed it, or only on the way to the disk, is caught here.
bool whole_on_disk(const std::string& path, size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_size == off_t(size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace

struct MetafileCanvas::Writer {
    Format format;
    bool failed = false;
    bool finished = false;
    std::vector<char*> records;   // owned, in drawing order
    EMFHANDLES* eht = nullptr;
    WMFHANDLES* wht = nullptr;
    uint32_t pen = 0, brush = 0, font = 0;   // handles in use, 0 none
    std::optional<gdi::Pen> pen_state;
    std::optional<gdi::Brush> brush_state;
    int brush_hatch = -1;
    gdi::RasterOp rop = gdi::RasterOp::copy_pen;   // the readers' initial mix mode
    std::optional<gdi::Font> font_state;
    std::optional<gdi::Rgb> text_colour;
    gdi::FillMode fill_mode = gdi::FillMode::alternate;   // as set in the header records

    explicit Writer(Format f) : format(f) {
        if (f == Format::emf) failed = emf_htable_create(128, 128, &eht) != 0;
        else failed = wmf_htable_create(128, 128, &wht) != 0;
    }
    ~Writer() {
        for (char* r : records) std::free(r);
        if (eht) emf_htable_free(&eht);
        if (wht) wmf_htable_free(&wht);
    }
    void add(char* rec) {
        if (!rec) {
            failed = true;
            return;
        }
        records.push_back(rec);
    }

    void select_pen(const gdi::Pen& p) {
        if (pen_state && *pen_state == p) return;
        const uint32_t style = system_pen_style(p.style);
        // Only solid pens have a width; the dashed and dotted ones are one device pixel.
        const int width = style == U_PS_SOLID || style == U_PS_INSIDEFRAME ? p.width : 0;
        uint32_t ih = 0;
        if (format == Format::emf) {
            add(createpen_set(&ih, eht, logpen_set(style, point32_set(width, 0), colour_of(p.colour))));
            add(selectobject_set(ih, eht));
            if (pen) add(deleteobject_set(&pen, eht));
        } else {
            add(wcreatepenindirect_set(&ih, wht, U_PEN_set(uint16_t(style),
                                                          uint16_t(std::max(0, std::min(width, 32767))),
                                                          colour_of(p.colour))));
            add(wselectobject_set(ih, wht));
            if (pen) add(wdeleteobject_set(&pen, wht));
        }
        pen = ih;
        pen_state = p;
    }

    // raw_hatch >= 0: a hatch brush with that code, whatever the brush's own hatch.
    void select_brush(const gdi::Brush& b, int raw_hatch = -1) {
        if (brush_state && *brush_state == b && brush_hatch == raw_hatch) return;
        if (b.style == gdi::BrushStyle::picture && b.picture && !b.picture->isNull()) {
            select_pattern_brush(*b.picture);
        } else {
            uint32_t style = U_BS_SOLID;
            int hatch = 0;
            if (b.style == gdi::BrushStyle::none || b.style == gdi::BrushStyle::picture || gdi::is_none(b.colour))
                style = U_BS_NULL;
            else if (raw_hatch >= 0) {
                style = U_BS_HATCHED;
                hatch = raw_hatch;
            } else if (b.style == gdi::BrushStyle::hatch) {
                style = U_BS_HATCHED;
                hatch = static_cast<int>(b.hatch);
            }
            uint32_t ih = 0;
            if (format == Format::emf) {
                add(createbrushindirect_set(&ih, eht, logbrush_set(style, colour_of(b.colour), hatch)));
            } else {
                add(wcreatebrushindirect_set(&ih, wht, U_WLOGBRUSH_set(uint16_t(style), colour_of(b.colour),
                                                                      uint16_t(hatch))));
            }
            use_brush(ih);
        }
        brush_state = b;
        brush_hatch = raw_hatch;
    }

    // A picture brush: the picture as a DIB pattern, tiled by the reader.
    void select_pattern_brush(const QImage& picture) {
        Dib dib;
        make_dib(picture, picture.rect(), dib);
        if (!dib.header) {
            failed = true;
            return;
        }
        uint32_t ih = 0;
        if (format == Format::emf)
            add(createdibpatternbrushpt_set(&ih, eht, U_DIB_RGB_COLORS, dib.header, uint32_t(dib.pixels.size()),
                                            dib.pixels.data()));
        else
            add(wcreatedibpatternbrush_srcdib_set(&ih, wht, U_DIB_RGB_COLORS, dib.header,
                                                  uint32_t(dib.pixels.size()), dib.pixels.data()));
        use_brush(ih);
    }

    // Selects the brush just made and deletes the one it replaces.
    void use_brush(uint32_t ih) {
        if (format == Format::emf) {
            add(selectobject_set(ih, eht));
            if (brush) add(deleteobject_set(&brush, eht));
        } else {
            add(wselectobject_set(ih, wht));
            if (brush) add(wdeleteobject_set(&brush, wht));
        }
        brush = ih;
    }

    void set_rop(gdi::RasterOp op) {
        if (rop == op) return;
        const uint32_t mode = uint32_t(op) + 1;   // the mix modes count from 1
        add(format == Format::emf ? U_EMRSETROP2_set(mode) : U_WMRSETROP2_set(uint16_t(mode)));
        rop = op;
    }

    void select_font(const gdi::Font& f, bool wide_text) {
        if (font_state && *font_state == f) return;
        const uint8_t charset = wide_text || has_non_ascii(f.face) ? U_GB2312_CHARSET : U_DEFAULT_CHARSET;
        const int weight = f.weight == 0 ? 400 : f.weight;
        uint32_t ih = 0;
        if (format == Format::emf) {
            size_t len = 0;
            uint16_t* face = U_Utf8ToUtf16le(f.face.c_str(), 0, &len);
            uint16_t name[U_LF_FACESIZE] = {0};
            if (face) std::memcpy(name, face, sizeof(uint16_t) * std::min<size_t>(len, U_LF_FACESIZE - 1));
            std::free(face);
            U_LOGFONT lf = logfont_set(f.height, f.width, f.escapement, f.escapement, weight, f.italic, f.underline,
                                       f.strikeout, charset, 0, 0, 0, 0, name);
            add(extcreatefontindirectw_set(&ih, eht, reinterpret_cast<const char*>(&lf), nullptr));
            add(selectobject_set(ih, eht));
            if (font) add(deleteobject_set(&font, eht));
        } else {
            std::string face = text::utf8_to_gbk(f.face);
            if (face.size() > 31) face.resize(31);
            U_FONT* uf = U_FONT_set(clamp16(f.height), clamp16(f.width), clamp16(f.escapement), clamp16(f.escapement),
                                    clamp16(weight), f.italic, f.underline, f.strikeout, charset, 0, 0, 0, 0,
                                    face.data());
            if (!uf) {
                failed = true;
                return;
            }
            add(wcreatefontindirect_set(&ih, wht, uf));
            std::free(uf);
            add(wselectobject_set(ih, wht));
            if (font) add(wdeleteobject_set(&font, wht));
        }
        font = ih;
        font_state = f;
    }

    void set_text_colour(gdi::Rgb c) {
        if (text_colour && *text_colour == c) return;
        add(format == Format::emf ? U_EMRSETTEXTCOLOR_set(colour_of(c)) : U_WMRSETTEXTCOLOR_set(colour_of(c)));
        text_colour = c;
    }
};

MetafileCanvas::MetafileCanvas(Format format, int width, int height, gdi::MapUnit unit)
    : format_(format), frame_w_(std::max(1, width)), frame_h_(std::max(1, height)), width_(frame_w_),
      height_(frame_h_), writer_(new Writer(format)), measurer_(1, 1) {
    if (width < 1 || height < 1) writer_->failed = true;
    set_unit(unit);
    font_record(FontRecord{});
    Writer& w = *writer_;
    if (format == Format::emf) {
        w.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
        w.add(U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
        w.add(U_EMRSETPOLYFILLMODE_set(U_ALTERNATE));
    } else {
        // Opaque except around text: some WMF readers draw every fill half
        // transparent while the background mode is transparent.
        w.add(U_WMRSETBKCOLOR_set(colour_of(0xFFFFFF)));
        w.add(U_WMRSETBKMODE_set(U_OPAQUE));
        w.add(U_WMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
        w.add(U_WMRSETPOLYFILLMODE_set(U_ALTERNATE));
    }
}

std::optional<gdi::MapUnit> MetafileCanvas::wmf_unit_for(int width, int height, gdi::MapUnit unit) {
    for (gdi::MapUnit u : kByFineness) {
        if (upi_of(u) > upi_of(unit)) continue;   // finer than the caller's unit
        if (extent_in(width, u) <= 32767 && extent_in(height, u) <= 32767) return u;
    }
    return std::nullopt;
}

const char* MetafileCanvas::description_application() { return "Korvell"; }
const char* MetafileCanvas::description_title() { return "《Korvell 通用条码标签设计系统》矢量条码"; }

void MetafileCanvas::set_unit(gdi::MapUnit unit) {
    recorded_ = unit;
    if (format_ == Format::wmf) {
        const auto fit = wmf_unit_for(frame_w_, frame_h_, unit);
        if (!fit) {
            writer_->failed = true;
            return;
        }
        recorded_ = *fit;
    }
    width_ = std::max(1, extent_in(frame_w_, recorded_));
    height_ = std::max(1, extent_in(frame_h_, recorded_));
    gdi::Mapping m;
    m.unit = unit;
    m.dpi_x = m.dpi_y = upi_of(recorded_);
    set_mapping(m);
    gdi::Mapping own;
    own.unit = unit;
    own.dpi_x = own.dpi_y = upi_of(unit);
    measurer_.set_mapping(own);
    // A font made from the record follows the unit.
    if (record_font_ && font_ == *record_font_) {
        record_font_ = font_of(font_record_);
        set_font(*record_font_);
    }
    measurer_.set_font(font_);
    write_mapping();
}

void MetafileCanvas::write_mapping() {
    Writer& w = *writer_;
    const int upi = upi_of(recorded_);
    if (format_ == Format::emf) {
        // The window covers the reference device's millimetres in the unit; the
        // viewport its pixels.
        const gdi::ReferenceDevice& d = gdi::kReferenceDevice;
        const bool pixel = recorded_ == gdi::MapUnit::pixel;
        const int wx = pixel ? d.width_px : int(std::trunc(double(d.width_mm) * upi / 25.4));
        const int wy = pixel ? d.height_px : int(std::trunc(double(d.height_mm) * upi / 25.4));
        w.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        w.add(U_EMRSETWINDOWORGEX_set(point32_set(0, 0)));
        w.add(U_EMRSETWINDOWEXTEX_set(sizel_set(wx, wy)));
        w.add(U_EMRSETVIEWPORTORGEX_set(point32_set(0, 0)));
        w.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(d.width_px, d.height_px)));
    } else {
        w.add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        w.add(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
        w.add(U_WMRSETWINDOWEXT_set(point16_set(clamp16(width_), clamp16(height_))));
    }
}

gdi::Rect MetafileCanvas::dev(const gdi::Rect& r) const {
    return gdi::Rect{to_device_x(r.left), to_device_y(r.top), to_device_x(r.right), to_device_y(r.bottom)}.normalised();
}

MetafileCanvas::~MetafileCanvas() = default;

bool MetafileCanvas::ok() const { return writer_ && !writer_->failed && !writer_->finished; }

bool MetafileCanvas::save(const std::string& path, int* error) {
    if (error != nullptr) *error = 0;
    if (!ok() || path.empty()) return false;
    Writer& w = *writer_;
    w.finished = true;
    bool good = false;
    // The errno of the first step that failed, taken before later steps can change it.
    int failure = 0;
    const auto note = [&] {
        if (!good && failure == 0) failure = errno != 0 ? errno : EIO;
    };
    errno = 0;
    // Made here with the mode the file should have; the writers reopen it by name.
    std::string tmp;
    const int made = profile::create_file_beside(path, tmp, 0666);
    if (made < 0) {
        note();
        tmp.clear();
    } else {
        ::close(made);
    }
    if (made >= 0 && format_ == Format::emf) {
        EMFTRACK* et = nullptr;
        if (emf_start(tmp.c_str(), 1 << 16, 1 << 16, &et) != 0) note();
        else {
            unbuffered(et->fp);
            const gdi::ReferenceDevice& d = gdi::kReferenceDevice;
            // The extent in reference-device pixels, rounded: readers size their page by it.
            const int bx = gdi::round_half_away(double(frame_w_) * d.width_px / (d.width_mm * 100.0));
            const int by = gdi::round_half_away(double(frame_h_) * d.height_px / (d.height_mm * 100.0));
            const U_RECTL bounds = rectl_set(point32_set(0, 0), point32_set(std::max(1, bx), std::max(1, by)));
            const U_RECTL frame = rectl_set(point32_set(0, 0), point32_set(frame_w_, frame_h_));
            // Application, a zero, the title, two zeros.
            std::vector<uint16_t> desc = utf16_of(description_application());
            desc.push_back(0);
            const std::vector<uint16_t> title = utf16_of(description_title());
            desc.insert(desc.end(), title.begin(), title.end());
            desc.push_back(0);
            desc.push_back(0);
            char* header = U_EMRHEADER_set(bounds, frame, nullptr, U_CBSTR(desc.size()), desc.data(),
                                           sizel_set(d.width_px, d.height_px), sizel_set(d.width_mm, d.height_mm), 0);
            good = header && emf_append(reinterpret_cast<U_ENHMETARECORD*>(header), et, 1) == 0;
            for (char*& r : w.records) {
                good = good && emf_append(reinterpret_cast<U_ENHMETARECORD*>(r), et, 1) == 0;
                r = nullptr;
            }
            char* eof = U_EMREOF_set(0, nullptr, et);
            good = good && eof && emf_append(reinterpret_cast<U_ENHMETARECORD*>(eof), et, 1) == 0;
            good = good && emf_finish(et, w.eht) == 0;
            note();
            const size_t written = et->used;
            good = close_stream(et->fp) && good;
            note();
            emf_free(&et);
            good = good && whole_on_disk(tmp, written);
            note();
        }
    } else if (made >= 0) {
        WMFTRACK* wt = nullptr;
        if (wmf_start(tmp.c_str(), 1 << 16, 1 << 16, &wt) != 0) note();
        else {
            unbuffered(wt->fp);
            const int upi = upi_of(recorded_);
            U_PAIRF* size = U_PAIRF_set(float(width_) / float(upi), float(height_) / float(upi));
            char* header = size ? U_WMRHEADER_set(size, unsigned(upi)) : nullptr;
            std::free(size);
            good = header && wmf_header_append(reinterpret_cast<U_METARECORD*>(header), wt, 1) == 0;
            for (char*& r : w.records) {
                good = good && wmf_append(reinterpret_cast<U_METARECORD*>(r), wt, 1) == 0;
                r = nullptr;
            }
            char* eof = U_WMREOF_set();
            good = good && eof && wmf_append(reinterpret_cast<U_METARECORD*>(eof), wt, 1) == 0;
            good = good && wmf_finish(wt) == 0;
            note();
            const size_t written = wt->used;
            good = close_stream(wt->fp) && good;
            note();
            wmf_free(&wt);
            // Readers size their object table from the header's object count: the
            // handle table's high-water mark (after the 22-byte placeable header).
            if (good) {
                std::FILE* f = std::fopen(tmp.c_str(), "r+b");
                const uint32_t objects = w.wht->peak + 1;
                const unsigned char count[2] = {uint8_t(objects & 0xFF), uint8_t((objects >> 8) & 0xFF)};
                good = f && std::fseek(f, 22 + 10, SEEK_SET) == 0 && std::fwrite(count, 1, 2, f) == 2;
                if (f) good = std::fclose(f) == 0 && good;
                note();
            }
            good = good && whole_on_disk(tmp, written);
            note();
        }
    }
    for (char* r : w.records) std::free(r);
    w.records.clear();
    std::error_code ec;
    if (good) {
        std::filesystem::rename(tmp, path, ec);
        good = !ec;
        if (ec) failure = ec.value();
    }
    if (!good && !tmp.empty()) std::filesystem::remove(tmp, ec);
    if (error != nullptr) *error = good ? 0 : (failure != 0 ? failure : EIO);
    return good;
}

void MetafileCanvas::set_clip_rect(const gdi::Rect&) { clipped_ = true; }
void MetafileCanvas::set_clip_region(const gdi::Region&) { clipped_ = true; }
void MetafileCanvas::clear_clip() { clipped_ = false; }

void MetafileCanvas::clear() {
    const gdi::Brush saved = brush_;
    brush_ = gdi::Brush::solid(background_);
    fill_rect(gdi::Rect{0, 0, to_logical_x(width_), to_logical_y(height_)});
    brush_ = saved;
}

void MetafileCanvas::line_to(int x, int y) {
    if (!ok()) return;
    Writer& w = *writer_;
    begin_shape();
    const gdi::Point a = dev(current_.x, current_.y), b = dev(x, y);
    if (format_ == Format::emf) {
        w.add(U_EMRMOVETOEX_set(point32_set(a.x, a.y)));
        w.add(U_EMRLINETO_set(point32_set(b.x, b.y)));
    } else {
        w.add(U_WMRMOVETO_set(point16_set(clamp16(a.x), clamp16(a.y))));
        w.add(U_WMRLINETO_set(point16_set(clamp16(b.x), clamp16(b.y))));
    }
    current_ = {x, y};
}

namespace {
U_RECTL bounds_of(std::span<const gdi::Point> pts) {
    int l = pts[0].x, t = pts[0].y, r = l, b = t;
    for (const auto& p : pts) {
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
    }
    return rectl_set(point32_set(l, t), point32_set(r, b));
}
} // namespace

// The point lists of the two formats: 32-bit for EMF, 16-bit (clamped) for WMF.
static std::vector<U_POINTL> emf_points(std::span<const gdi::Point> points) {
    std::vector<U_POINTL> p;
    p.reserve(points.size());
    for (const auto& q : points) p.push_back(point32_set(q.x, q.y));
    return p;
}

static std::vector<gdi::Point> device_points(const gdi::Canvas& c, std::span<const gdi::Point> points) {
    std::vector<gdi::Point> p;
    p.reserve(points.size());
    for (const auto& q : points) p.push_back(c.to_device(q));
    return p;
}

static std::vector<U_POINT16> wmf_points(std::span<const gdi::Point> points) {
    std::vector<U_POINT16> p;
    p.reserve(points.size());
    for (const auto& q : points) p.push_back(point16_set(clamp16(q.x), clamp16(q.y)));
    return p;
}

void MetafileCanvas::polyline(std::span<const gdi::Point> points) {
    if (!ok() || points.size() < 2) return;
    Writer& w = *writer_;
    begin_shape();
    const std::vector<gdi::Point> dp = device_points(*this, points);
    if (format_ == Format::emf) {
        std::vector<U_POINTL> p = emf_points(dp);
        w.add(U_EMRPOLYLINE_set(bounds_of(dp), uint32_t(p.size()), p.data()));
    } else {
        std::vector<U_POINT16> p = wmf_points(dp);
        w.add(U_WMRPOLYLINE_set(uint16_t(std::min<size_t>(p.size(), 32767)), p.data()));
    }
}

void MetafileCanvas::polygon(std::span<const gdi::Point> points) {
    if (!ok() || points.size() < 2) return;
    Writer& w = *writer_;
    begin_shape();
    const std::vector<gdi::Point> dp = device_points(*this, points);
    if (fill_mode() != w.fill_mode) {
        w.fill_mode = fill_mode();
        const uint32_t mode = w.fill_mode == gdi::FillMode::winding ? U_WINDING : U_ALTERNATE;
        w.add(format_ == Format::emf ? U_EMRSETPOLYFILLMODE_set(mode) : U_WMRSETPOLYFILLMODE_set(uint16_t(mode)));
    }
    if (format_ == Format::emf) {
        std::vector<U_POINTL> p = emf_points(dp);
        w.add(U_EMRPOLYGON_set(bounds_of(dp), uint32_t(p.size()), p.data()));
    } else {
        std::vector<U_POINT16> p = wmf_points(dp);
        w.add(U_WMRPOLYGON_set(uint16_t(std::min<size_t>(p.size(), 32767)), p.data()));
    }
}

void MetafileCanvas::poly_bezier(std::span<const gdi::Point> points) {
    if (!ok() || points.size() < 4) return;
    if (format_ == Format::wmf) {   // old-style metafiles have no curves: the control polygon's ends
        polyline(points);
        return;
    }
    Writer& w = *writer_;
    begin_shape();
    const std::vector<gdi::Point> dp = device_points(*this, points);
    std::vector<U_POINTL> p = emf_points(dp);
    w.add(U_EMRPOLYBEZIER_set(bounds_of(dp), uint32_t(p.size()), p.data()));
}

void MetafileCanvas::rectangle(const gdi::Rect& r0) {
    if (!ok()) return;
    record_rectangle(dev(r0));
}

void MetafileCanvas::record_rectangle(const gdi::Rect& r) {
    Writer& w = *writer_;
    begin_shape();
    if (format_ == Format::emf)
        w.add(U_EMRRECTANGLE_set(rectl_set(point32_set(r.left, r.top), point32_set(r.right, r.bottom))));
    else
        w.add(U_WMRRECTANGLE_set(U_RECT16_set(point16_set(clamp16(r.left), clamp16(r.top)),
                                              point16_set(clamp16(r.right), clamp16(r.bottom)))));
}

void MetafileCanvas::round_rect(const gdi::Rect& r0, int cw0, int ch0) {
    if (!ok()) return;
    const gdi::Rect r = dev(r0);
    const int cw = length_to_device_x(cw0), ch = length_to_device_y(ch0);
    Writer& w = *writer_;
    begin_shape();
    if (format_ == Format::emf)
        w.add(U_EMRROUNDRECT_set(rectl_set(point32_set(r.left, r.top), point32_set(r.right, r.bottom)),
                                 sizel_set(cw, ch)));
    else
        w.add(U_WMRROUNDRECT_set(clamp16(cw), clamp16(ch),
                                 U_RECT16_set(point16_set(clamp16(r.left), clamp16(r.top)),
                                              point16_set(clamp16(r.right), clamp16(r.bottom)))));
}

void MetafileCanvas::ellipse(const gdi::Rect& r0) {
    if (!ok()) return;
    const gdi::Rect r = dev(r0);
    Writer& w = *writer_;
    begin_shape();
    if (format_ == Format::emf)
        w.add(U_EMRELLIPSE_set(rectl_set(point32_set(r.left, r.top), point32_set(r.right, r.bottom))));
    else
        w.add(U_WMRELLIPSE_set(U_RECT16_set(point16_set(clamp16(r.left), clamp16(r.top)),
                                            point16_set(clamp16(r.right), clamp16(r.bottom)))));
}

void MetafileCanvas::arc(const gdi::Rect& box, gdi::Point start, gdi::Point end, ArcKind kind) {
    if (!ok()) return;
    const gdi::Rect r = dev(box);
    const gdi::Point a = dev(start.x, start.y), b = dev(end.x, end.y);
    Writer& w = *writer_;
    begin_shape();
    if (format_ == Format::emf) {
        const U_RECTL rl = rectl_set(point32_set(r.left, r.top), point32_set(r.right, r.bottom));
        const U_POINTL pa = point32_set(a.x, a.y), pb = point32_set(b.x, b.y);
        w.add(kind == ArcKind::arc     ? U_EMRARC_set(rl, pa, pb)
              : kind == ArcKind::chord ? U_EMRCHORD_set(rl, pa, pb)
                                       : U_EMRPIE_set(rl, pa, pb));
    } else {
        const U_RECT16 rs = U_RECT16_set(point16_set(clamp16(r.left), clamp16(r.top)),
                                         point16_set(clamp16(r.right), clamp16(r.bottom)));
        const U_POINT16 pa = point16_set(clamp16(a.x), clamp16(a.y)), pb = point16_set(clamp16(b.x), clamp16(b.y));
        w.add(kind == ArcKind::arc     ? U_WMRARC_set(pa, pb, rs)
              : kind == ArcKind::chord ? U_WMRCHORD_set(pa, pb, rs)
                                       : U_WMRPIE_set(pa, pb, rs));
    }
}

void MetafileCanvas::fill_rect(const gdi::Rect& r0) {
    if (!ok()) return;
    const gdi::Rect r = dev(r0);
    if (r.width() == 0 || r.height() == 0) return;
    const bool picture = brush_.style == gdi::BrushStyle::picture;
    if (brush_.style == gdi::BrushStyle::none || (picture && (!brush_.picture || brush_.picture->isNull())) ||
        (!picture && gdi::is_none(brush_.colour)))
        return;
    // A rectangle without an outline covers one unit less each way than the
    // fill of the same corners: grow it by one unit so neighbours meet.
    const gdi::Pen saved = pen_;
    pen_ = gdi::Pen{gdi::PenStyle::null, 0, 0};
    record_rectangle(gdi::Rect{r.left, r.top, r.right + 1, r.bottom + 1});
    pen_ = saved;
}

void MetafileCanvas::gradient_rect(int x, int y, int w, int h, int direction, gdi::Rgb c1, gdi::Rgb c2) {
    if (w <= 0 || h <= 0) return;
    fill_gradient(x, y, w, h, c1, c2, std::clamp(direction, 1, 8));
}

void MetafileCanvas::set_pixel(int x, int y, gdi::Rgb c) { fill_rect(gdi::Rect{x, y, x + 1, y + 1}, gdi::Brush::solid(c)); }

void MetafileCanvas::text_out(int x, int y, std::string_view utf8) {
    if (!ok() || utf8.empty()) return;
    Writer& w = *writer_;
    const std::string text(utf8);
    w.select_font(device_font(), has_non_ascii(text));
    w.set_text_colour(text_colour_);
    const gdi::Point at = dev(x, y);
    if (format_ == Format::emf) {
        size_t len = 0;
        uint16_t* wide = U_Utf8ToUtf16le(text.c_str(), 0, &len);
        if (!wide) {
            w.failed = true;
            return;
        }
        // Advances per UTF-16 unit; a character beyond the BMP puts its width on its first unit.
        std::vector<uint32_t> dx;
        const auto widths = measurer_.char_widths(text);
        size_t k = 0;
        for (size_t i = 0; i < len; ++i) {
            const bool low_surrogate = wide[i] >= 0xDC00 && wide[i] <= 0xDFFF;
            dx.push_back(low_surrogate ? 0
                                       : uint32_t(k < widths.size() ? std::max(0, length_to_device_x(widths[k++])) : 0));
        }
        const U_RECTL none = rectl_set(point32_set(0, 0), point32_set(-1, -1));
        char* et = emrtext_set(point32_set(at.x, at.y), U_NUM_STR(len), 2, wide, U_ETO_NONE, none, dx.data());
        std::free(wide);
        if (!et) {
            w.failed = true;
            return;
        }
        const gdi::Size ext = measurer_.text_extent(text);
        const U_RECTL bounds = rectl_set(point32_set(at.x, at.y), point32_set(at.x + length_to_device_x(ext.cx),
                                                                           at.y + length_to_device_y(ext.cy)));
        const bool opaque = !gdi::is_none(text_background_);
        if (opaque) {
            w.add(U_EMRSETBKCOLOR_set(colour_of(text_background_)));
            w.add(U_EMRSETBKMODE_set(U_OPAQUE));
        }
        w.add(U_EMREXTTEXTOUTW_set(bounds, U_GM_COMPATIBLE, 1.0f, 1.0f, reinterpret_cast<PU_EMRTEXT>(et)));
        if (opaque) w.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
        std::free(et);
    } else {
        std::string bytes = text::utf8_to_gbk(text);
        if (bytes.size() > 32767) bytes.resize(32767);
        const U_RECT16 none = U_RECT16_set(point16_set(0, 0), point16_set(0, 0));
        const bool opaque = !gdi::is_none(text_background_);
        if (opaque) w.add(U_WMRSETBKCOLOR_set(colour_of(text_background_)));
        else w.add(U_WMRSETBKMODE_set(U_TRANSPARENT));
        w.add(U_WMREXTTEXTOUT_set(point16_set(clamp16(at.x), clamp16(at.y)), int16_t(bytes.size()), 0, bytes.c_str(),
                                  nullptr, none));
        if (opaque) w.add(U_WMRSETBKCOLOR_set(colour_of(0xFFFFFF)));
        else w.add(U_WMRSETBKMODE_set(U_OPAQUE));
    }
}

void MetafileCanvas::write_text_by_character(std::optional<int> x, std::optional<int> y, std::string_view utf8) {
    const gdi::Point kept = current_;
    int at_x = x.value_or(current_.x), at_y = y.value_or(current_.y);
    const std::vector<int> widths = measurer_.char_widths(utf8);
    std::size_t pos = 0, k = 0;
    while (pos < utf8.size()) {
        // One UTF-8 character.
        const unsigned char lead = static_cast<unsigned char>(utf8[pos]);
        const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        text_out(at_x, at_y, utf8.substr(pos, len));
        const int w = k < widths.size() ? std::max(0, widths[k]) : 0;
        switch (font_.escapement) {
        case 0: at_x = gdi::Rect::saturate(std::int64_t(at_x) + w); break;
        case 1800: at_x = gdi::Rect::saturate(std::int64_t(at_x) - w); break;
        case 900: at_y = gdi::Rect::saturate(std::int64_t(at_y) - w); break;
        default: at_y = gdi::Rect::saturate(std::int64_t(at_y) + w); break;
        }
        pos += len;
        ++k;
    }
    current_ = kept;
}

gdi::Size MetafileCanvas::text_extent(std::string_view utf8) { return measurer_.text_extent(utf8); }
std::vector<int> MetafileCanvas::char_widths(std::string_view utf8) { return measurer_.char_widths(utf8); }
std::vector<gdi::Canvas::WidthCount> MetafileCanvas::char_width_counts(std::string_view utf8)
{
    return measurer_.char_width_counts(utf8);
}
gdi::TextMetrics MetafileCanvas::text_metrics() { return measurer_.text_metrics(); }

gdi::Pen MetafileCanvas::device_pen() const {
    gdi::Pen p = pen_;
    p.width = length_to_device_x(p.width);
    return p;
}

gdi::Font MetafileCanvas::device_font() const {
    gdi::Font f = font_;
    f.height = length_to_device_y(f.height);
    f.width = length_to_device_x(f.width);
    return f;
}

void MetafileCanvas::draw_image(int x, int y, const QImage& img) {
    if (img.isNull()) return;
    // One image pixel is one pixel of the reference device.
    const int upi = gdi::units_per_inch(unit());
    auto logical = [upi](int px) {
        return upi == 0 ? px : gdi::round_half_away(double(px) * upi / gdi::kReferenceDevice.dpi);
    };
    stretch_image(gdi::Rect{x, y, x + logical(img.width()), y + logical(img.height())}, img);
}

void MetafileCanvas::stretch_image(const gdi::Rect& dest, const QImage& img, const gdi::Rect& src, gdi::Rgb) {
    if (!ok() || img.isNull()) return;
    QRect part = (src.width() == 0 && src.height() == 0) ? img.rect()
                                                         : QRect(src.left, src.top, src.width(), src.height());
    part = part.intersected(img.rect());
    const gdi::Rect d = dev(dest);
    if (part.isEmpty() || d.width() == 0 || d.height() == 0) return;
    Dib dib;
    make_dib(img, part, dib);
    if (!dib.header) {
        writer_->failed = true;
        return;
    }
    const int w = dib.width, h = dib.height;
    PU_BITMAPINFO bmi = dib.header;
    std::vector<char>& px = dib.pixels;
    Writer& wr = *writer_;
    if (format_ == Format::emf) {
        wr.add(U_EMRSTRETCHDIBITS_set(rectl_set(point32_set(d.left, d.top), point32_set(d.right, d.bottom)),
                                      point32_set(d.left, d.top), point32_set(d.width(), d.height()),
                                      point32_set(0, 0), point32_set(w, h), U_DIB_RGB_COLORS, U_SRCCOPY, bmi,
                                      uint32_t(px.size()), px.data()));
    } else {
        wr.add(U_WMRSTRETCHDIB_set(point16_set(clamp16(d.left), clamp16(d.top)),
                                   point16_set(clamp16(d.width()), clamp16(d.height())), point16_set(0, 0),
                                   point16_set(clamp16(w), clamp16(h)), U_DIB_RGB_COLORS, U_SRCCOPY, bmi,
                                   uint32_t(px.size()), px.data()));
    }
}

void MetafileCanvas::begin_shape() {
    Writer& w = *writer_;
    w.set_rop(rop_);
    w.select_pen(device_pen());
    w.select_brush(brush_, raw_hatch_ >= 0 && brush_ == raw_brush_ ? raw_hatch_ : -1);
}

namespace {
constexpr gdi::MapUnit kUnitOfCode[] = {gdi::MapUnit::pixel,   gdi::MapUnit::mm10,     gdi::MapUnit::mm100,
                                        gdi::MapUnit::inch100, gdi::MapUnit::inch1000, gdi::MapUnit::twips};

} // namespace

int MetafileCanvas::unit_code(std::optional<int> code) {
    const int old = int(unit());
    // Setting applies the mapping again, also for the same unit.
    if (code && *code >= 0 && *code <= 5) set_unit(kUnitOfCode[*code]);
    return old;
}

int MetafileCanvas::pen_style_code(std::optional<int> code) {
    const int old = gdi::pen_style_index(pen_.style);
    if (code && *code >= 0 && *code <= 6) pen_.style = gdi::pen_style_from_index(*code);
    return old;
}

int MetafileCanvas::draw_mode(std::optional<int> code) {
    const int old = int(rop_);
    if (code && *code >= 0 && *code <= 15) rop_ = gdi::RasterOp(*code);
    return old;
}

int MetafileCanvas::pen_width(std::optional<int> width) {
    const int old = pen_.width;
    if (width) pen_.width = *width;
    return old;
}

gdi::Rgb MetafileCanvas::pen_color(std::optional<gdi::Rgb> colour) {
    const gdi::Rgb old = pen_.colour;
    if (colour) pen_.colour = *colour;
    return old;
}

int MetafileCanvas::fill_style(std::optional<int> code) {
    int old = 1;
    if (raw_hatch_ >= 0 && brush_ == raw_brush_) old = raw_hatch_ + 2;
    else if (brush_.style == gdi::BrushStyle::none) old = 0;
    else if (brush_.style == gdi::BrushStyle::hatch) old = int(brush_.hatch) + 2;
    if (!code || *code < 0 || *code > 55) return old;
    const gdi::Rgb colour = brush_.colour;
    raw_hatch_ = -1;
    if (*code == 0) brush_ = gdi::Brush{gdi::BrushStyle::none, colour, gdi::HatchStyle::horizontal, {}, {}};
    else if (*code == 1) brush_ = gdi::Brush::solid(colour);
    else if (*code <= 7) brush_ = gdi::Brush::hatched(gdi::HatchStyle(*code - 2), colour);
    else {
        brush_ = gdi::Brush::hatched(gdi::HatchStyle::horizontal, colour);
        raw_hatch_ = *code - 2;
        raw_brush_ = brush_;
    }
    return old;
}

gdi::Rgb MetafileCanvas::fill_color(std::optional<gdi::Rgb> colour) {
    const gdi::Rgb old = brush_.colour;
    if (colour) {
        const bool raw = raw_hatch_ >= 0 && brush_ == raw_brush_;
        brush_.colour = *colour;
        if (raw) raw_brush_ = brush_;
    }
    return old;
}

gdi::Rgb MetafileCanvas::text_color(std::optional<gdi::Rgb> colour) {
    const gdi::Rgb old = text_colour_;
    if (colour) text_colour_ = *colour;
    return old;
}

gdi::Rgb MetafileCanvas::text_back_color(std::optional<gdi::Rgb> colour) {
    const gdi::Rgb old = text_background_;
    if (colour) text_background_ = *colour;
    return old;
}

gdi::Font MetafileCanvas::font_of(const FontRecord& r) const {
    return gdi::font_of_record(r, unit(), gdi::kReferenceDevice.dpi);
}

FontRecord MetafileCanvas::font_record(std::optional<FontRecord> font) {
    const FontRecord old = font_record_;
    if (font) {
        font_record_ = *font;
        record_font_ = font_of(font_record_);
        set_font(*record_font_);
    }
    return old;
}

void MetafileCanvas::draw_polygon(std::span<const int> xy, std::optional<int> count) {
    const std::vector<gdi::Point> pts = gdi::points_of_pairs(xy, count);
    polygon(pts);
}

void MetafileCanvas::move_to(std::optional<int> x, std::optional<int> y) {
    if (!x && !y) return;
    current_ = {x.value_or(current_.x), y.value_or(current_.y)};
}

void MetafileCanvas::write_line(std::string_view utf8) {
    const gdi::Point at = current_;
    text_out(at.x, at.y, utf8);
    current_ = {at.x, gdi::Rect::saturate(std::int64_t(at.y) + text_height(utf8))};
}

void MetafileCanvas::write_text(std::string_view utf8) {
    const gdi::Point at = current_;
    text_out(at.x, at.y, utf8);
    current_ = {gdi::Rect::saturate(std::int64_t(at.x) + text_width(utf8)), at.y};
}

int MetafileCanvas::text_width(std::string_view utf8) { return utf8.empty() ? 0 : text_extent(utf8).cx; }
int MetafileCanvas::text_height(std::string_view utf8) { return utf8.empty() ? 0 : text_extent(utf8).cy; }

int MetafileCanvas::convert_units(int value, int kind) const {
    if (kind < 1 || kind > 4) return 0;
    const int upi = gdi::units_per_inch(unit());
    if (upi == 0) return value;   // the pixel unit
    const int dpi = gdi::kReferenceDevice.dpi;
    return kind <= 2 ? gdi::round_half_away(double(value) * dpi / upi)
                     : gdi::round_half_away(double(value) * upi / dpi);
}

namespace {
QImage picture_of(std::string_view bytes) {
    QImage img;
    if (!bytes.empty()) img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()));
    return img;
}

// Pixels to 0.01 mm at the screen's 96 dpi, cut to whole units, then to pixels
// of the reference device, rounded.
int picture_pixels(int pixels) {
    const int himetric = int(std::int64_t(pixels) * 2540 / 96);
    return gdi::round_half_away(double(himetric) * gdi::kReferenceDevice.dpi / 2540.0);
}
} // namespace

int MetafileCanvas::picture_width(std::string_view bytes) {
    const QImage img = picture_of(bytes);
    return img.isNull() ? 0 : picture_pixels(img.width());
}

int MetafileCanvas::picture_height(std::string_view bytes) {
    const QImage img = picture_of(bytes);
    return img.isNull() ? 0 : picture_pixels(img.height());
}

void MetafileCanvas::draw_picture(std::string_view bytes, int x, int y, std::optional<int> width,
                                  std::optional<int> height) {
    const QImage img = picture_of(bytes);
    if (img.isNull()) return;
    const int w = width.value_or(picture_pixels(img.width())), h = height.value_or(picture_pixels(img.height()));
    stretch_image(gdi::Rect{x, y, gdi::Rect::saturate(std::int64_t(x) + w), gdi::Rect::saturate(std::int64_t(y) + h)},
                  img);
}

bool MetafileCanvas::fill_gradient(int left, int top, int width, int height, gdi::Rgb c1, gdi::Rgb c2,
                                   std::optional<int> type0) {
    const int type = type0.value_or(2);
    if (type < 1 || type > 8) return false;
    if (!ok()) return true;
    const int L = left, T = top;
    const int R = gdi::Rect::saturate(std::int64_t(left) + width), B = gdi::Rect::saturate(std::int64_t(top) + height);
    if (format_ == Format::wmf) {
        // Bands along the main axis; the diagonals band from the corner of colour 1.
        const int w = R - L, h = B - T;
        if (w == 0 || h == 0) return true;
        const bool vertical = type == 1 || type == 5;
        const bool reverse = type == 5 || type == 6 || type == 7 || type == 4;
        const int steps = 32;
        const gdi::Brush saved = brush_;
        for (int i = 0; i < steps; ++i) {
            const double t = (i + 0.5) / steps;
            const double f = reverse ? 1 - t : t;
            auto mix = [&](int a, int b) { return int(a + (b - a) * f + 0.5); };
            brush_ = gdi::Brush::solid(gdi::rgb(mix(gdi::red_of(c1), gdi::red_of(c2)),
                                                mix(gdi::green_of(c1), gdi::green_of(c2)),
                                                mix(gdi::blue_of(c1), gdi::blue_of(c2))));
            if (vertical)
                fill_rect(gdi::Rect{L, T + h * i / steps, R, T + h * (i + 1) / steps});
            else
                fill_rect(gdi::Rect{L + w * i / steps, T, L + w * (i + 1) / steps, B});
        }
        brush_ = saved;
        return true;
    }
    auto vertex = [&](int x, int y, gdi::Rgb c) {
        const gdi::Point d = dev(x, y);
        U_TRIVERTEX v{};
        v.x = d.x;
        v.y = d.y;
        v.Red = uint16_t(gdi::red_of(c) << 8);
        v.Green = uint16_t(gdi::green_of(c) << 8);
        v.Blue = uint16_t(gdi::blue_of(c) << 8);
        v.Alpha = 0;
        return v;
    };
    const gdi::Rgb avg = gdi::rgb((gdi::red_of(c1) + gdi::red_of(c2)) / 2, (gdi::green_of(c1) + gdi::green_of(c2)) / 2,
                                  (gdi::blue_of(c1) + gdi::blue_of(c2)) / 2);
    int xs[4] = {L, R, L, R}, ys[4] = {T, B, B, T};
    switch (type) {
    case 4: xs[0] = R; xs[1] = L; xs[2] = R; xs[3] = L; break;
    case 5: ys[0] = B; ys[1] = T; break;
    case 6: xs[0] = R; xs[1] = L; break;
    case 7:
        xs[0] = R; xs[1] = L; xs[2] = R; xs[3] = L;
        ys[0] = B; ys[1] = T; ys[2] = T; ys[3] = B;
        break;
    case 8: ys[0] = B; ys[1] = T; ys[2] = T; ys[3] = B; break;
    default: break;
    }
    U_TRIVERTEX v[4] = {vertex(xs[0], ys[0], c1), vertex(xs[1], ys[1], c2), vertex(xs[2], ys[2], avg),
                        vertex(xs[3], ys[3], avg)};
    const uint32_t mesh[6] = {0, 1, 2, 0, 1, 3};
    const bool triangles = type == 3 || type == 4 || type == 7 || type == 8;
    const uint32_t mode = triangles ? U_GRADIENT_FILL_TRIANGLE
                          : (type == 1 || type == 5) ? U_GRADIENT_FILL_RECT_V
                                                     : U_GRADIENT_FILL_RECT_H;
    const gdi::Rect box = dev(gdi::Rect{L, T, R, B});
    Writer& w = *writer_;
    begin_shape();
    w.add(U_EMRGRADIENTFILL_set(rectl_set(point32_set(box.left, box.top), point32_set(box.right, box.bottom)),
                                triangles ? 4 : 2, triangles ? 2 : 1, mode, v, mesh));
    return true;
}

void MetafileCanvas::font_changed() { measurer_.set_font(font_); }

} // namespace kv::metafile

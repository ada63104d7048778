#include "platform/metafile/metafile_testing.h"

extern "C" {
#include <emf2svg.h>
}

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>

namespace kv::metafile::testing {

namespace {

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The reader draws at the size asked for: its hairlines are then output pixels,
// not pixels of the file's (coarse) reference device.
bool emf_to_svg(const std::string& path, const QString& svg, int width_px) {
    QFile in(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly)) return false;
    QByteArray data = in.readAll();
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("svg");
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = width_px;
    options.imgHeight = 0;
    char* out = nullptr;
    size_t out_len = 0;
    const int ok = emf2svg(data.data(), size_t(data.size()), &out, &out_len, &options);
    if (!ok || !out) {
        std::free(out);
        return false;
    }
    QFile f(svg);
    const bool written = f.open(QIODevice::WriteOnly) && f.write(out, qint64(out_len)) == qint64(out_len);
    std::free(out);
    return written;
}

} // namespace

bool converters_available(bool wmf) {
    if (QStandardPaths::findExecutable("rsvg-convert").isEmpty()) return false;
    return !wmf || !QStandardPaths::findExecutable("wmf2svg").isEmpty();
}

namespace {

// Little-endian fields of a file read whole; reads beyond the end give 0.
struct Bytes {
    QByteArray d;
    uint32_t u32(qsizetype at) const {
        if (at < 0 || at + 4 > d.size()) return 0;
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(d[at + i]);
        return v;
    }
    int i32(qsizetype at) const { return int(int32_t(u32(at))); }
    int u16(qsizetype at) const {
        if (at < 0 || at + 2 > d.size()) return 0;
        return uint8_t(d[at]) | (uint8_t(d[at + 1]) << 8);
    }
    int i16(qsizetype at) const { return int(int16_t(uint16_t(u16(at)))); }
    std::u16string utf16(qsizetype at, uint32_t n) const {
        std::u16string t;
        for (uint32_t i = 0; i < n && at + 2 * qsizetype(i) + 1 < d.size(); ++i)
            t.push_back(char16_t(u16(at + 2 * i)));
        return t;
    }
    // A 24-bit DIB: its header at header, its bottom-up rows at bits.
    QImage dib(qsizetype header, qsizetype bits) const {
        const int w = i32(header + 4), h = i32(header + 8), bpp = u16(header + 14);
        if (bpp != 24 || w <= 0 || h <= 0 || w > 4096 || h > 4096) return {};
        const qsizetype stride = (qsizetype(w) * 3 + 3) / 4 * 4;
        if (bits < 0 || bits + stride * h > d.size()) return {};
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            const qsizetype row = bits + stride * (h - 1 - y);
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgb(uint8_t(d[row + 3 * x + 2]), uint8_t(d[row + 3 * x + 1]),
                                        uint8_t(d[row + 3 * x])));
        }
        return img;
    }
};

bool load(const std::string& path, Bytes& b) {
    QFile in(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly)) return false;
    b.d = in.readAll();
    return true;
}

} // namespace

EmfSummary read_emf(const std::string& path) {
    EmfSummary s;
    Bytes b;
    if (!load(path, b)) return s;
    const QByteArray& d = b.d;
    auto u32 = [&b](qsizetype at) { return b.u32(at); };
    auto i32 = [&b](qsizetype at) { return b.i32(at); };
    auto utf16 = [&b](qsizetype at, uint32_t n) { return b.utf16(at, n); };
    if (u32(0) != 1 || u32(40) != 0x464D4520) return s;   // EMR_HEADER, " EMF"
    for (int i = 0; i < 4; ++i) {
        s.bounds[i] = i32(8 + 4 * i);
        s.frame[i] = i32(24 + 4 * i);
    }
    s.description = utf16(u32(64), u32(60));
    s.device_px[0] = i32(72);
    s.device_px[1] = i32(76);
    s.device_mm[0] = i32(80);
    s.device_mm[1] = i32(84);
    qsizetype at = 0;
    while (at + 8 <= d.size()) {
        const uint32_t type = u32(at), size = u32(at + 4);
        if (size < 8 || at + qsizetype(size) > d.size()) return s;
        switch (type) {
        case 9: s.window_ext[0] = i32(at + 8); s.window_ext[1] = i32(at + 12); break;
        case 11: s.viewport_ext[0] = i32(at + 8); s.viewport_ext[1] = i32(at + 12); break;
        case 17: s.map_mode = i32(at + 8); break;
        case 81: ++s.pictures; break;
        case 38: s.pens.push_back({i32(at + 12), i32(at + 16)}); break;
        case 82: s.font_heights.push_back(i32(at + 12)); break;
        case 84: {
            const qsizetype text = at + 36;   // after the bounds, graphics mode and scales
            s.texts.push_back(utf16(at + qsizetype(u32(text + 12)), u32(text + 8)));
            s.text_points.push_back({i32(text), i32(text + 4)});
            break;
        }
        case 39: s.brushes.push_back({i32(at + 12), i32(at + 16), i32(at + 20)}); break;
        case 94:   // EMR_CREATEDIBPATTERNBRUSHPT: handle, usage, header and bits by offset
            s.pattern_brushes.push_back({i32(at + 12), b.dib(at + u32(at + 16), at + u32(at + 24))});
            break;
        case 45:
        case 46:
        case 47: {   // box, start, end
            s.arc_records.push_back(int(type));
            EmfSummary::Arc a;
            a.kind = int(type) - 45;
            for (int i = 0; i < 4; ++i) a.box[i] = i32(at + 8 + 4 * i);
            a.start[0] = i32(at + 24);
            a.start[1] = i32(at + 28);
            a.end[0] = i32(at + 32);
            a.end[1] = i32(at + 36);
            s.arcs.push_back(a);
            break;
        }
        case 20: s.mix_modes.push_back(i32(at + 8)); break;
        case 18: s.back_modes.push_back(i32(at + 8)); break;
        case 25: s.back_colours.push_back(i32(at + 8)); break;
        case 118: {   // EMR_GRADIENTFILL: bounds, counts, mode, vertices, meshes
            EmfSummary::Gradient g;
            const uint32_t nv = u32(at + 24), nm = u32(at + 28);
            g.mode = i32(at + 32);
            const bool triangles = g.mode == 2;
            qsizetype v = at + 36;
            for (uint32_t i = 0; i < nv && i < 1024; ++i, v += 16) {
                auto u16 = [&](qsizetype o) { return int(u32(o) & 0xFFFF); };
                g.vertices.push_back({i32(v), i32(v + 4), u16(v + 8), u16(v + 10), u16(v + 12)});
            }
            for (uint32_t i = 0; i < nm * (triangles ? 3 : 2) && i < 3072; ++i, v += 4) g.meshes.push_back(i32(v));
            s.gradients.push_back(g);
            break;
        }
        case 14: s.valid = true; break;   // EMR_EOF
        default: break;
        }
        at += qsizetype(size);
    }
    return s;
}

EmfSummary read_wmf(const std::string& path) {
    EmfSummary s;
    Bytes b;
    if (!load(path, b)) return s;
    if (b.u32(0) != 0x9AC6CDD7u) return s;   // the placeable header's key
    for (int i = 0; i < 4; ++i) s.wmf_box[i] = b.i16(6 + 2 * i);
    s.wmf_inch = b.u16(14);
    const qsizetype header = 22;
    if (b.u16(header + 2) != 9) return s;   // header of nine words
    s.wmf_objects = b.u16(header + 10);
    qsizetype at = header + 18;
    // Parameters follow the size (4 bytes) and the function (2 bytes); points are y before x.
    while (at + 6 <= b.d.size()) {
        const uint32_t words = b.u32(at);
        const int function = b.u16(at + 4);
        if (words < 3 || at + qsizetype(words) * 2 > b.d.size()) return s;
        const qsizetype p = at + 6;
        switch (function) {
        case 0x0000: s.valid = true; return s;   // EOF
        case 0x0103: s.map_mode = b.u16(p); break;
        case 0x020C: s.window_ext[0] = b.i16(p + 2); s.window_ext[1] = b.i16(p); break;
        case 0x0104: s.mix_modes.push_back(b.u16(p)); break;
        case 0x0102: s.back_modes.push_back(b.u16(p)); break;
        case 0x0201: s.back_colours.push_back(b.i32(p)); break;
        case 0x02FA: s.pens.push_back({b.u16(p), b.i16(p + 2)}); break;
        case 0x02FC: s.brushes.push_back({b.u16(p), b.i32(p + 2), b.u16(p + 6)}); break;
        case 0x02FB: s.font_heights.push_back(b.i16(p)); break;
        case 0x0F43: ++s.pictures; break;
        case 0x0142: {   // style, usage, then the DIB: header and rows (no colour table at 24 bits)
            const qsizetype dib = p + 4;
            const int bpp = b.u16(dib + 14);
            const qsizetype table = bpp <= 8 ? 4 * (qsizetype(b.u32(dib + 32)) ? b.u32(dib + 32) : 1u << bpp) : 0;
            s.pattern_brushes.push_back({b.u16(p + 2), b.dib(dib, dib + b.u32(dib) + table)});
            break;
        }
        case 0x0A32: {   // y, x, count, options, [rectangle], bytes
            const int count = b.i16(p + 4), options = b.u16(p + 6);
            const qsizetype text = p + 8 + ((options & 0x0006) ? 8 : 0);
            s.text_points.push_back({b.i16(p + 2), b.i16(p)});
            if (count > 0 && text + count <= b.d.size()) s.wmf_texts.push_back(b.d.mid(text, count).toStdString());
            break;
        }
        case 0x0817:
        case 0x0830:
        case 0x081A: {   // end y, end x, start y, start x, bottom, right, top, left
            s.arc_records.push_back(function);
            EmfSummary::Arc a;
            a.kind = function == 0x0817 ? 0 : function == 0x0830 ? 1 : 2;
            a.end[1] = b.i16(p);
            a.end[0] = b.i16(p + 2);
            a.start[1] = b.i16(p + 4);
            a.start[0] = b.i16(p + 6);
            a.box[3] = b.i16(p + 8);
            a.box[2] = b.i16(p + 10);
            a.box[1] = b.i16(p + 12);
            a.box[0] = b.i16(p + 14);
            s.arcs.push_back(a);
            break;
        }
        default: break;
        }
        at += qsizetype(words) * 2;
    }
    return s;
}

FullDisk::FullDisk(unsigned long bytes) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    saved_cur_ = old.rlim_cur;
    saved_max_ = old.rlim_max;
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
}

FullDisk::~FullDisk() {
    rlimit old{};
    old.rlim_cur = saved_cur_;
    old.rlim_max = saved_max_;
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, saved_handler_);
}

std::string temp_path(const std::string& name) {
    return (QDir::tempPath() + "/kv_" + QUuid::createUuid().toString(QUuid::Id128) + "_").toStdString() + name;
}

std::optional<QImage> render_metafile(const std::string& path, bool wmf, int width_px) {
    if (!converters_available(wmf)) return std::nullopt;
    const QString svg = QString::fromStdString(path) + ".svg";
    const QString png = QString::fromStdString(path) + ".png";
    bool ok = wmf ? run("wmf2svg", {"-o", svg, QString::fromStdString(path)}) : emf_to_svg(path, svg, width_px);
    ok = ok && run("rsvg-convert", {"-w", QString::number(width_px), "-b", "white", "-o", png, svg});
    std::optional<QImage> result;
    if (ok) {
        QImage img(png);
        if (!img.isNull()) result = img;
    }
    QFile::remove(svg);
    QFile::remove(png);
    return result;
}

} // namespace kv::metafile::testing

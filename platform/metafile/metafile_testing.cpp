#include "platform/metafile/metafile_testing.h"

extern "C" {
#include <emf2svg.h>
}

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <cstdlib>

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

EmfSummary read_emf(const std::string& path) {
    EmfSummary s;
    QFile in(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly)) return s;
    const QByteArray d = in.readAll();
    auto u32 = [&d](qsizetype at) -> uint32_t {
        if (at < 0 || at + 4 > d.size()) return 0;
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(d[at + i]);
        return v;
    };
    auto i32 = [&](qsizetype at) { return int(int32_t(u32(at))); };
    auto utf16 = [&d](qsizetype at, uint32_t n) {
        std::u16string t;
        for (uint32_t i = 0; i < n && at + 2 * qsizetype(i) + 1 < d.size(); ++i)
            t.push_back(char16_t(uint8_t(d[at + 2 * i]) | (uint8_t(d[at + 2 * i + 1]) << 8)));
        return t;
    };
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
        case 45:
        case 46:
        case 47: s.arc_records.push_back(int(type)); break;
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

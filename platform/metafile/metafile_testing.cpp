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

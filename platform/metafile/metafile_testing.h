#pragma once
// Test support: a written metafile read back by independent converters (libemf2svg
// for EMF, libwmf's wmf2svg for WMF) and rasterised by rsvg-convert.

#include <QImage>

#include <optional>
#include <string>

namespace kv::metafile::testing {

// Whether the outside programs the conversion needs are installed.
bool converters_available(bool wmf);

// The metafile at path as an image width pixels wide; nullopt when a step fails.
std::optional<QImage> render_metafile(const std::string& path, bool wmf, int width_px);

// A fresh file path in the temporary folder.
std::string temp_path(const std::string& name);

} // namespace kv::metafile::testing

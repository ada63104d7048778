#pragma once
// The program's strings are UTF-8; these turn them into Qt's and back.

#include <QString>

#include <string>

namespace kv::ui {

inline QString q(const std::string& t) { return QString::fromStdString(t); }
inline std::string s(const QString& t) { return t.toStdString(); }

} // namespace kv::ui

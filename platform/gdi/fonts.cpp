#include "platform/gdi/canvas.h"

#include <algorithm>
#include <cctype>

#include <QFont>
#include <QString>

namespace kv::gdi {

namespace {

struct Alias {
  const char* windows_face;
  const char* family;
};

// Windows faces of label files and the installed families drawn in their place.
constexpr Alias kAliases[] = {
    {"宋体", "Noto Serif CJK SC"},       {"新宋体", "Noto Serif CJK SC"},
    {"SimSun", "Noto Serif CJK SC"},     {"NSimSun", "Noto Serif CJK SC"},
    {"楷体", "Noto Serif CJK SC"},       {"楷体_GB2312", "Noto Serif CJK SC"},
    {"仿宋", "Noto Serif CJK SC"},       {"仿宋_GB2312", "Noto Serif CJK SC"},
    {"黑体", "Noto Sans CJK SC"},        {"SimHei", "Noto Sans CJK SC"},
    {"微软雅黑", "Noto Sans CJK SC"},    {"Microsoft YaHei", "Noto Sans CJK SC"},
    {"Arial", "Liberation Sans"},        {"Tahoma", "Liberation Sans"},
    {"Verdana", "Liberation Sans"},      {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '@')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string resolve_face(std::string_view windows_face) {
  // '@' marks a vertical-writing face on Windows; the family is the same.
  const std::string_view face = trimmed(windows_face);
  if (face.empty()) return "Noto Serif CJK SC";
  for (const Alias& a : kAliases)
    if (equal_ascii_nocase(face, a.windows_face)) return a.family;
  return std::string(face);
}

void install_face_substitutions() {
  for (const Alias& a : kAliases)
    QFont::insertSubstitution(QString::fromUtf8(a.windows_face), QString::fromUtf8(a.family));
}

}  // namespace kv::gdi

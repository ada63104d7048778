#pragma once
// The one caption walk: every caption of a window and its children, for translation
// and for the checks that look for untranslated captions.

#include <QString>

#include <functional>
#include <string_view>

class QWidget;

namespace kv::ui {

// A tree or list item whose text is a name of the user's own (a folder, a file) is no
// caption: with this data role true the walk passes its text by.
inline constexpr int kOwnNameRole = Qt::UserRole + 0x4b56;

// Calls `visit` with every caption of the window and its children (window titles, labels,
// buttons, group boxes, check and radio boxes, edit boxes (text and placeholder), combo
// and list items, tab texts, menus and actions, tool tips and status tips, tree and table
// headers, spin box prefixes and suffixes); a changed result is written back.
using CaptionVisitor = std::function<QString(const QString& owner, const QString& text)>;
void visit_captions(QWidget* window, const CaptionVisitor& visit);

// Rewrites every caption through the translation service, with g_updating_controls held.
void translate_captions(QWidget* window);

// The text in the current UI language, for Qt controls.
QString ui_qtext(std::string_view text);

} // namespace kv::ui

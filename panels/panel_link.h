#pragma once
// Puts the property panels into the main window's frame; the program links them to the
// designer as its panel side.

#include <string>

class QMainWindow;
class QTabWidget;
class QWidget;

namespace kv::panels {

// Builds the pages into "选择夹2" and the size boxes into "属性_总底" of the window.
void attach_panels(QWidget* window, QTabWidget* pages, QWidget* size_group);
// The designer's typed size into the size boxes.
void write_size_boxes(const std::string& width, const std::string& height);
// The editor of an object kind: the font window, the barcode input window, the 2-D
// input window or the paragraph's in-place editor.
void open_object_editor(int kind);
// Once the services know the edition: outside the Simplified Chinese edition the size combo
// lists the point sizes only, as the font window does.
void localise_panels();
// Forgets the window's controls.
void detach_panels();

} // namespace kv::panels

#pragma once
// Puts the property panels into the main window's frame and makes them the designer's
// panel side.

class QMainWindow;
class QTabWidget;
class QWidget;

namespace kv::panels {

// Builds the pages into "选择夹2" and the size boxes into "属性_总底" of the window, and
// routes the designer's panel hooks here.
void attach_panels(QWidget* window, QTabWidget* pages, QWidget* size_group);
// Once the services know the edition: outside the Simplified Chinese edition the size combo
// lists the point sizes only, as the font window does.
void localise_panels();
// Forgets the window's controls and gives the designer its own hooks back.
void detach_panels();

} // namespace kv::panels

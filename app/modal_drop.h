#pragma once

class QWidget;

namespace kv {

// While the new-label window is up, a label file dropped on the main window closes it and
// opens the file, as a drop on the window itself does. Qt refuses drags on the windows a
// modal window blocks before any handler sees them, so under X11 the main window's drag
// messages are answered here for that time. Elsewhere (offscreen, other window systems)
// this does nothing.
void accept_drops_under_new_label_window(QWidget* main_window);

} // namespace kv

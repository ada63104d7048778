#pragma once
// Windows built at fixed coordinates hold their Chinese captions; English and
// Traditional Chinese captions are often longer. These widen such a window to the
// captions it holds once translated, measured with each control's own font.

class QWidget;

namespace kv::ui {

// The width a control needs to show its caption whole (its text within the margins,
// indicator and frame its style draws around it), 0 for a control without one.
int caption_width(const QWidget* control);

// Widens every control of the window (and its children) that is narrower than its
// caption; the controls to its right on the same row move along, the frames around them
// and the window itself grow with them; a row of tabs shows every tab instead of
// scrolling them. A window of fixed size keeps a fixed size, a control laid out by a
// layout gets a least width instead. Heights and vertical places
// stay. Call it once the captions are in their language; a second call changes nothing.
void fit_to_captions(QWidget* window);

} // namespace kv::ui

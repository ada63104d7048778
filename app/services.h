#pragma once
// What the main window takes from the settings file and the translation of captions,
// gathered in one place so the window code calls these few functions only.

#include "app/settings.h"
#include "app/translation.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"

namespace kv {

using text::ui_text;
using ui::translate_captions;

} // namespace kv

/*
 * Swaps the caller's font face according to the UI language, queried again on every call.
 */
#include "render/ui_text.h"

#include "platform/text/ui_text.h"

namespace kv::render {

std::string ui_font_face(std::string_view face)
{
    const int language = text::ui_language();
    // For these two languages the passed face is ignored, even an empty one.
    if (language == 1 || language == 2)
        return "Tahoma";
    return std::string(face);
}

} // namespace kv::render

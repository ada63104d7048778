#pragma once
// Tests: the Traditional Chinese UI for the life of a scope.

#include "platform/text/traditional.h"
#include "platform/text/ui_text.h"

namespace kv::text::testing {

// Every UI text shown in Traditional characters, as the Traditional edition shows them;
// the Simplified UI comes back at the end of the scope.
class TraditionalUi {
public:
    TraditionalUi()
    {
        set_ui_language(1);
        set_ui_translator([](const std::string& t) { return to_traditional(t); });
    }
    ~TraditionalUi()
    {
        set_ui_translator({});
        set_ui_language(0);
    }
    TraditionalUi(const TraditionalUi&) = delete;
    TraditionalUi& operator=(const TraditionalUi&) = delete;
};

} // namespace kv::text::testing

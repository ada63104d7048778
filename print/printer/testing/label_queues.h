#pragma once
// The private CUPS server the printer tests print to, with the label queues "kv203"
// (203 dpi) and "kv300" (300 dpi). It starts before the application, since the CUPS
// client reads its server once; a test program adds the environment once:
//   const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LabelQueueEnvironment);

#include "platform/gdi/canvas.h"
#include "platform/gdi/gui_test_env.h"
#include "platform/printing/testing/private_cups.h"

#include <string>

namespace kv::printing::testing {

inline PrivateCups* g_cups = nullptr;
inline bool g_cups_ok = false;     // false: g_cups_error says why the server did not start
inline std::string g_cups_error;

class LabelQueueEnvironment : public gdi::testing::GuiEnvironment {
protected:
    void before_application() override
    {
        g_cups = new PrivateCups;
        g_cups_ok = g_cups->start() && g_cups->add_queue("kv203", 203) && g_cups->add_queue("kv300", 300);
        if (!g_cups_ok)
            g_cups_error = g_cups->error();
    }
    void after_application() override { gdi::set_screen_dpi(96); }
    void after_exit() override
    {
        delete g_cups;
        g_cups = nullptr;
    }
};

} // namespace kv::printing::testing

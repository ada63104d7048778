#include "platform/text/slots.h"

#include <cstdio>
#include <cstdlib>

namespace kv {

namespace {
bool g_program_linked = false;
} // namespace

void set_program_linked(bool linked) { g_program_linked = linked; }

void unset_slot_called(const char* name)
{
#ifdef KORVELL_STOP_ON_UNSET_SLOT
    if (g_program_linked) {
        std::fprintf(stderr, "korvell: the slot %s was called while unset\n", name);
        std::abort();
    }
#else
    (void)name;
#endif
}

} // namespace kv

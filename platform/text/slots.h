#pragma once
// The registries of std::function slots through which lower layers reach the program.
// A slot the program must fill is called through slot_filled() or call_slot(). While
// the program has linked its registries (the main window is up), an empty one stops
// the test build at once, naming it, so a gap in the wiring shows on the first run
// that reaches it; a build without tests, and a test that fills only the slots its
// code needs, go on with the caller's safe fallback.

#include <functional>
#include <type_traits>
#include <utility>

namespace kv {

// Set while the program's registries are filled (from the main window's making to its close).
void set_program_linked(bool linked);

// Reports a slot that was called while empty (test build, program linked: aborts, naming it).
void unset_slot_called(const char* name);

// True when the slot is filled; an empty one is reported first.
template <class Signature>
bool slot_filled(const std::function<Signature>& slot, const char* name)
{
    if (slot)
        return true;
    unset_slot_called(name);
    return false;
}

// Calls the slot; an empty one is reported and gives a value-initialised result.
template <class R, class... Params, class... Args>
R call_slot(const std::function<R(Params...)>& slot, const char* name, Args&&... args)
{
    if (slot_filled(slot, name))
        return slot(std::forward<Args>(args)...);
    if constexpr (!std::is_void_v<R>)
        return R{};
}

} // namespace kv

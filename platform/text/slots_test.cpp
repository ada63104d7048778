#include "platform/text/slots.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

struct Linked {
    explicit Linked(bool on) { set_program_linked(on); }
    ~Linked() { set_program_linked(false); }
};

TEST(Slots, AFilledSlotIsCalledWithItsArguments)
{
    Linked linked(true);
    std::function<int(int)> twice = [](int v) { return 2 * v; };
    EXPECT_TRUE(slot_filled(twice, "registry.twice"));
    EXPECT_EQ(call_slot(twice, "registry.twice", 21), 42);
}

TEST(Slots, AnEmptySlotOutsideTheProgramFallsBack)
{
    Linked linked(false);
    const std::function<int(int)> slot;
    EXPECT_FALSE(slot_filled(slot, "registry.slot"));
    EXPECT_EQ(call_slot(slot, "registry.slot", 3), 0);
}

TEST(SlotsDeathTest, AnEmptySlotTheLinkedProgramCallsStopsItNamingTheSlot)
{
    const std::function<void(int)> slot;
    EXPECT_DEATH(
        {
            set_program_linked(true);
            call_slot(slot, "some_links.show_help", 1);
        },
        "the slot some_links\\.show_help was called while unset");
}

} // namespace
} // namespace kv

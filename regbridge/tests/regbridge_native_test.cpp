/*
 * Pins the stub's contract from the native side: success for each selector tried, zero after a
 * write, and a null address tolerated.
 */
#include "regbridge.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST(regbridge, get_reg_overwrites_the_receiving_value_with_zero_for_any_selector) {
    for (uint64_t selector : {uint64_t{0}, uint64_t{1}, uint64_t{0x1234}, UINT64_MAX}) {
        // Starts nonzero, so a GetReg that left the value untouched would fail here.
        int32_t value = -12345;
        EXPECT_EQ(GetReg(selector, &value), 0);
        EXPECT_EQ(value, 0) << "selector " << selector;
    }
}

TEST(regbridge, set_reg_succeeds_and_a_later_read_still_gives_zero) {
    EXPECT_EQ(SetReg(7, 0x5a5a5a5a), 0);
    int32_t value = 99;
    EXPECT_EQ(GetReg(7, &value), 0);
    EXPECT_EQ(value, 0);
}

TEST(regbridge, get_reg_with_no_receiving_value_still_succeeds) {
    EXPECT_EQ(GetReg(3, nullptr), 0);
}

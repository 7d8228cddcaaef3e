// The HSPICE reader's call scope: every global the reader keeps is set for
// the call and found again as it was once the call is over, whatever the
// call did to it meanwhile.
#include "hspice_call_scope.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void* scope_calloc(std::size_t count, std::size_t size) {
    return std::calloc(count, size);
}
void scope_free(void* p) {
    std::free(p);
}
void scope_print(const char*) {}

double* no_column(void*, int, std::size_t, std::size_t) {
    return nullptr;
}
void no_give_back(void*, int) {}

TEST(HspiceCallScope, SetsEveryGlobalAndPutsEachBack) {
    const spice_column_store outer_store{no_column, no_give_back, nullptr};
    const spice_column_store inner_store{no_column, no_give_back, nullptr};
    // A state left by some earlier caller.
    const spice_data_host outer_host = spice_data_set_host(spice_data_plain_host());
    spice_set_column_store(&outer_store);
    hs_form = hs_reader_form::current;
    GLOBAL_VORTAN_FLAG = 1;
    hs_sizing_counter = {7, 8};
    hs_reading_counter = {9, 10};
    const spice_data_host before = spice_data_current_host();
    {
        hspice_call_scope call({scope_calloc, scope_free, scope_print}, hs_reader_form::older);
        EXPECT_EQ(spice_data_current_host().print_fn, scope_print);
        EXPECT_EQ(spice_data_current_host().calloc_fn, scope_calloc);
        EXPECT_EQ(hs_form, hs_reader_form::older);
        EXPECT_EQ(GLOBAL_VORTAN_FLAG, 0);
        EXPECT_FALSE(call.suite_output());
        EXPECT_EQ(hs_sizing_counter.count_for_null_event, 0);
        EXPECT_EQ(hs_reading_counter.next_block_size, 0);
        // No store until the caller names one.
        EXPECT_EQ(spice_set_column_store(nullptr), nullptr);
        call.use_column_store(&inner_store);
        EXPECT_EQ(spice_set_column_store(&inner_store), &inner_store);
        // What a read does to the globals.
        GLOBAL_VORTAN_FLAG = 1;
        EXPECT_TRUE(call.suite_output());
        hs_sizing_counter = {1, 2};
        hs_reading_counter = {3, 4};
    }
    EXPECT_EQ(spice_data_current_host().print_fn, before.print_fn);
    EXPECT_EQ(spice_data_current_host().calloc_fn, before.calloc_fn);
    EXPECT_EQ(spice_data_current_host().free_fn, before.free_fn);
    EXPECT_EQ(spice_set_column_store(nullptr), &outer_store);
    EXPECT_EQ(hs_form, hs_reader_form::current);
    EXPECT_EQ(GLOBAL_VORTAN_FLAG, 1);
    EXPECT_EQ(hs_sizing_counter.count_for_null_event, 7);
    EXPECT_EQ(hs_sizing_counter.next_block_size, 8);
    EXPECT_EQ(hs_reading_counter.count_for_null_event, 9);
    EXPECT_EQ(hs_reading_counter.next_block_size, 10);
    spice_data_set_host(outer_host);
    GLOBAL_VORTAN_FLAG = 0;
    hs_sizing_counter = {};
    hs_reading_counter = {};
}

} // namespace

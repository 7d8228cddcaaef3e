// Feeds arbitrary text to the entry-field expression parser: it must answer
// every input with a value or a message, never crash, hang or run out of
// stack, and a value it returns must be a well-formed matrix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    loop_runtime::eval_result r = loop_runtime::evaluate_expression(text);
    if (r.ok == !r.message.empty())
        std::abort();
    if (r.ok && r.value.data.size() != r.value.rows * r.value.cols)
        std::abort();
    return 0;
}

// Feeds arbitrary bytes to the design-file reader as Open and batch runs use
// it: it must answer with the design's 122 values or with a design_file_error
// naming the file and the cause, never crash, hang or allocate beyond a small
// multiple of the input (the run's -malloc_limit_mb holds it to that).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/mat5_reader.h"

namespace {

// The design's fields in file order, as loop_designer asks for them.
const std::vector<std::string> names = {"fo_value",
                                        "type1_radio",
                                        "type2_radio",
                                        "fz_over_fo_value",
                                        "fz_over_fo_value_enable",
                                        "pll_fz_over_fo_old",
                                        "order1_radio",
                                        "order2_radio",
                                        "order3_radio",
                                        "butter_radio",
                                        "bessel_radio",
                                        "cheby1_radio",
                                        "cheby2_radio",
                                        "elliptical_radio",
                                        "pll_shape",
                                        "pll_order",
                                        "pll_type",
                                        "pll_plot_type",
                                        "ripple_cheby1",
                                        "ripple_cheby2",
                                        "pripple_elliptical",
                                        "sripple_elliptical",
                                        "pripple_value",
                                        "pripple_value_enable",
                                        "sripple_value",
                                        "sripple_value_enable",
                                        "ref_freq_value",
                                        "out_freq_value",
                                        "ch_pump_value",
                                        "ch_pump_value_enable",
                                        "ch_pump_toggle",
                                        "vco_value",
                                        "vco_value_enable",
                                        "vco_toggle",
                                        "freq_offset_value",
                                        "freq_offset_value_enable",
                                        "sd_order_toggle",
                                        "sd_order1_radio",
                                        "sd_order2_radio",
                                        "sd_order3_radio",
                                        "sd_order4_radio",
                                        "sd_order5_radio",
                                        "sd_value",
                                        "sd_value_enable",
                                        "sd_toggle",
                                        "vco_old_value",
                                        "freq_old_value",
                                        "sd_old_value",
                                        "ch_pump_old_value",
                                        "sd_old_radio",
                                        "par_pole1_value",
                                        "par_Q_value",
                                        "par_pole3_value",
                                        "par_pole4_value",
                                        "par_pole5_value",
                                        "par_zero1_value",
                                        "par_zero2_value",
                                        "par_Q2_value",
                                        "par_pole1_value_enable",
                                        "par_Q_value_enable",
                                        "par_pole3_value_enable",
                                        "par_pole4_value_enable",
                                        "par_pole5_value_enable",
                                        "par_zero1_value_enable",
                                        "par_zero2_value_enable",
                                        "par_Q2_value_enable",
                                        "par_pole1_toggle",
                                        "par_Q_toggle",
                                        "par_pole3_toggle",
                                        "par_pole4_toggle",
                                        "par_pole5_toggle",
                                        "par_zero1_toggle",
                                        "par_zero2_toggle",
                                        "par_Q2_toggle",
                                        "par_pole1_old_value",
                                        "par_Q_old_value",
                                        "par_pole3_old_value",
                                        "par_pole4_old_value",
                                        "par_pole5_old_value",
                                        "par_zero1_old_value",
                                        "par_zero2_old_value",
                                        "par_Q2_old_value",
                                        "alter_k_value",
                                        "alter_fp_value",
                                        "alter_fz_value",
                                        "alter_qp_value",
                                        "alter_k_value_enable",
                                        "alter_fp_value_enable",
                                        "alter_fz_value_enable",
                                        "alter_qp_value_enable",
                                        "alter_k_toggle",
                                        "alter_fp_toggle",
                                        "alter_fz_toggle",
                                        "alter_qp_toggle",
                                        "pole_zero_radio",
                                        "transfer_radio",
                                        "step_radio",
                                        "noise_radio",
                                        "alter_k_old_value",
                                        "alter_fp_old_value",
                                        "alter_fz_old_value",
                                        "alter_qp_old_value",
                                        "pll_xmin_pole_zero",
                                        "pll_xmax_pole_zero",
                                        "pll_ymin_pole_zero",
                                        "pll_ymax_pole_zero",
                                        "pll_xmin_transfer",
                                        "pll_xmax_transfer",
                                        "pll_ymin_transfer",
                                        "pll_ymax_transfer",
                                        "pll_xmin_step",
                                        "pll_xmax_step",
                                        "pll_ymin_step",
                                        "pll_ymax_step",
                                        "pll_xmin_noise",
                                        "pll_xmax_noise",
                                        "pll_ymin_noise",
                                        "pll_ymax_noise",
                                        "xmin_value",
                                        "xmax_value",
                                        "ymin_value",
                                        "ymax_value"};

} // namespace

// libFuzzer calls this once per input in the same process, so the call leaves nothing behind: the
// names list is const and the result dies with the try block. The return value carries no verdict.
// A broken promise shows up only as the process dying, through std::abort here, an escaping
// exception or a sanitizer report. An input that is simply not a design file counts as a normal
// run as long as the refusal has the right form.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The view borrows the fuzzer's buffer without copying it, so it is valid only during this
    // call. Its length is given explicitly because the bytes carry no terminator and may hold
    // zeros anywhere; building the view from the pointer alone would stop at the first zero or run
    // past the end. With size 0 the view is empty, which is a legal input for the reader too.
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The handler names one exception type on purpose. Anything not derived from
    // design_file_error, such as a std::bad_alloc or std::out_of_range let out by the reader,
    // passes through, ends the process and is recorded as a finding. Widening the catch to
    // std::exception would hide those cases. The std::abort calls inside the block are unaffected,
    // since abort raises a signal and does not throw.
    try {
        // The second argument is the label the handler below looks for in the error text, so the
        // two literals have to change together; otherwise correct refusals would abort. The names
        // list is both the request and the yardstick: the checks that follow compare the result
        // with the same vector that was passed in, so adding or removing a field needs no change
        // to them.
        loop_files::design_values v =
            loop_files::mat5::read_varlist_bytes(bytes, "fuzz.mat", names);
        // The count has to be settled before the loop, which runs to v.size() but also indexes
        // names. With 122 names, a result of 123 entries would make the loop read names[122], one
        // past the end, and the fault would lie in this harness instead of the reader. A short
        // result is caught here as well; the loop alone would accept 121 matching entries, or none
        // at all.
        if (v.size() != names.size())
            std::abort();
        // Entries are compared by position, so the right fields in the wrong order fail too: if
        // the first two came back swapped, i = 0 would find type1_radio where fo_value is expected
        // and abort. With the equal counts checked above, this also rules out a missing, repeated
        // or foreign name. Only names are compared; the values themselves depend on the input, and
        // nothing is asserted about them here.
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i].name != names[i])
                std::abort();
    } catch (const loop_files::design_file_error& e) {
        // Every refusal names the file.
        if (std::string_view(e.what()).find("fuzz.mat") == std::string_view::npos)
            std::abort();
    }
    // Accepted and refused inputs both end here. Returning 0 lets libFuzzer keep the input in its
    // corpus when it reached new code, which matters for refused files as well, because half-valid
    // ones are the starting points for mutations that get deeper into the reader. Returning -1 for
    // refusals would keep them out of the corpus.
    return 0;
}

#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/runtime.h"
#include "window/parts_settings.h"
#include "window/runtime_names.h"

namespace loop_window {

// Every tagged object of the design window, in the layout's order.
// clang-format off
#define LOOP_WINDOW_TAGS(X) \
    X(figure1)              \
    X(pole_zero_radio)      \
    X(transfer_radio)       \
    X(step_radio)           \
    X(noise_radio)          \
    X(order1_radio)         \
    X(order2_radio)         \
    X(order3_radio)         \
    X(butter_radio)         \
    X(bessel_radio)         \
    X(cheby1_radio)         \
    X(cheby2_radio)         \
    X(elliptical_radio)     \
    X(type1_radio)          \
    X(type2_radio)          \
    X(fo_value)             \
    X(fz_over_fo_value)     \
    X(pripple_value)        \
    X(sripple_value)        \
    X(ref_freq_value)       \
    X(out_freq_value)       \
    X(ch_pump_toggle)       \
    X(ch_pump_value)        \
    X(vco_toggle)           \
    X(vco_value)            \
    X(freq_offset_value)    \
    X(sd_toggle)            \
    X(sd_value)             \
    X(sd_order_toggle)      \
    X(sd_order1_radio)      \
    X(sd_order2_radio)      \
    X(sd_order3_radio)      \
    X(sd_order4_radio)      \
    X(sd_order5_radio)      \
    X(par_pole1_toggle)     \
    X(par_Q_toggle)         \
    X(par_pole3_toggle)     \
    X(par_pole4_toggle)     \
    X(par_pole5_toggle)     \
    X(par_zero1_toggle)     \
    X(par_zero2_toggle)     \
    X(par_Q2_toggle)        \
    X(par_pole1_value)      \
    X(par_Q_value)          \
    X(par_pole3_value)      \
    X(par_pole4_value)      \
    X(par_pole5_value)      \
    X(par_zero1_value)      \
    X(par_zero2_value)      \
    X(par_Q2_value)         \
    X(alter_k_toggle)       \
    X(alter_fp_toggle)      \
    X(alter_fz_toggle)      \
    X(alter_qp_toggle)      \
    X(alter_k_value)        \
    X(alter_fp_value)       \
    X(alter_fz_value)       \
    X(alter_qp_value)       \
    X(xmin_value)           \
    X(xmax_value)           \
    X(ymin_value)           \
    X(ymax_value)           \
    X(k_value)              \
    X(fp_value)             \
    X(fz_value)             \
    X(qp_value)             \
    X(jitter_value)         \
    X(apply)                \
    X(file_menu)            \
    X(open)                 \
    X(save)                 \
    X(saveas)               \
    X(print)                \
    X(close)                \
    X(edit)                 \
    X(copy_param)           \
    X(copy_plot)            \
    X(Templates)            \
    X(load_mask_data)

// The program's text fields of the window state, in the order start-up sets
// them (the handles, numbers and sd_old_radio stand apart).
#define LOOP_WINDOW_TEXT_FIELDS(X) \
    X(home)                        \
    X(pll_plot_type)               \
    X(pll_shape)                   \
    X(pll_fz_over_fo_old)          \
    X(pll_xmin_pole_zero)          \
    X(pll_xmax_pole_zero)          \
    X(pll_ymin_pole_zero)          \
    X(pll_ymax_pole_zero)          \
    X(pll_xmin_transfer)           \
    X(pll_xmax_transfer)           \
    X(pll_ymin_transfer)           \
    X(pll_ymax_transfer)           \
    X(pll_xmin_step)               \
    X(pll_xmax_step)               \
    X(pll_ymin_step)               \
    X(pll_ymax_step)               \
    X(pll_xmin_noise)              \
    X(pll_xmax_noise)              \
    X(pll_ymin_noise)              \
    X(pll_ymax_noise)              \
    X(ripple_cheby1)               \
    X(ripple_cheby2)               \
    X(pripple_elliptical)          \
    X(sripple_elliptical)          \
    X(vco_old_value)               \
    X(freq_old_value)              \
    X(sd_old_value)                \
    X(ch_pump_old_value)           \
    X(par_pole1_old_value)         \
    X(par_Q_old_value)             \
    X(par_pole3_old_value)         \
    X(par_pole4_old_value)         \
    X(par_pole5_old_value)         \
    X(par_zero1_old_value)         \
    X(par_zero2_old_value)         \
    X(par_Q2_old_value)            \
    X(alter_k_old_value)           \
    X(alter_fp_old_value)          \
    X(alter_fz_old_value)          \
    X(alter_qp_old_value)          \
    X(LastFile)                    \
    X(LastTemplateFile)            \
    X(template_data)               \
    X(LastPlotFile)

#define LOOP_WINDOW_NUMBER_FIELDS(X) X(pll_order) X(pll_type) X(num_noise_lines)
// clang-format on

// The window-state record of the design window. The first part is what
// guihandles finds (one handle per tag), the second the program's fields
// with their start values.
struct pll_handles {
#define LOOP_WINDOW_DECLARE_HANDLE(t) handle t = 0;
    LOOP_WINDOW_TAGS(LOOP_WINDOW_DECLARE_HANDLE)
#undef LOOP_WINDOW_DECLARE_HANDLE

    std::string home;
    handle fighandle = 0;
    handle axes1 = 0;
    std::string pll_plot_type = "pole_zero";
    double pll_order = 2;
    std::string pll_shape = "butter";
    double pll_type = 1;
    std::string pll_fz_over_fo_old = "Value?";
    std::string pll_xmin_pole_zero = "Xmin?", pll_xmax_pole_zero = "Xmax?",
                pll_ymin_pole_zero = "Ymin?", pll_ymax_pole_zero = "Ymax?";
    std::string pll_xmin_transfer = "Xmin?", pll_xmax_transfer = "Xmax?",
                pll_ymin_transfer = "Ymin?", pll_ymax_transfer = "Ymax?";
    std::string pll_xmin_step = "Xmin?", pll_xmax_step = "Xmax?", pll_ymin_step = "Ymin?",
                pll_ymax_step = "Ymax?";
    std::string pll_xmin_noise = "Xmin?", pll_xmax_noise = "Xmax?", pll_ymin_noise = "Ymin?",
                pll_ymax_noise = "Ymax?";
    std::string ripple_cheby1 = "Passband?";
    std::string ripple_cheby2 = "Stopband?";
    std::string pripple_elliptical = "Passband?";
    std::string sripple_elliptical = "Stopband?";
    std::string vco_old_value, freq_old_value, sd_old_value, ch_pump_old_value;
    // The remembered sigma-delta order: 1 to 5, or the empty text.
    field_value sd_old_radio = std::string();
    std::string par_pole1_old_value, par_Q_old_value, par_pole3_old_value, par_pole4_old_value,
        par_pole5_old_value, par_zero1_old_value, par_zero2_old_value, par_Q2_old_value;
    std::string alter_k_old_value, alter_fp_old_value, alter_fz_old_value, alter_qp_old_value;
    std::string LastFile, LastTemplateFile, template_data, LastPlotFile;
    double num_noise_lines = 0;
    // The inputs of the parts of the design, saved beside the design's own
    // fields in design files.
    parts_settings parts;

    // The handle stored under a tag; throws runtime_error for an unknown tag.
    handle control(std::string_view tag) const;
    static const std::vector<std::string>& tag_names();

    // The program's fields by name, for design files and batch runs. Setting
    // a field with a value of the other kind is refused with runtime_error.
    field_value field(std::string_view name) const;
    void set_field(std::string_view name, const field_value& v);
    static const std::vector<std::string>& field_names();

    // The remembered axis-limit text of a limit ("xmin" ...) and plot kind,
    // or nullptr for a kind that has none.
    std::string* axis_limit_text(std::string_view limit, std::string_view plot_type);

    bool operator==(const pll_handles&) const = default;
};

// guihandles(fig): a record with the handle of every tagged object of fig.
pll_handles guihandles_of(const runtime& rt, handle fig);

// The plot window's own record.
struct plot_handles {
    handle figure1 = 0;
    handle axes1 = 0;
    bool operator==(const plot_handles&) const = default;
};
plot_handles plot_guihandles_of(const runtime& rt, handle fig);

} // namespace loop_window

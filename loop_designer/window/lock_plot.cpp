/*
 * Keeps the lock window: a figure with the frequency axes above the voltage axes, and its state
 * stored in the figure itself, so the state goes when the window does. A run is drawn by
 * show_lock_run, which then records its job as the one shown; until then show_lock_note may use
 * the heading for messages. Both make the lock window current in order to draw, and give the
 * earlier figure back afterwards.
 */
#include "window/lock_plot.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>

#include "runtime/plotting.h"
#include "window/control_builders.h"
#include "window/parts_texts.h"

namespace loop_window {

namespace {

namespace colours = loop_runtime::colours;
using loop_runtime::handle;
using loop_runtime::runtime;
using loop_runtime::series;

constexpr double trace_width = 1.5;

// Each axes' curves in blue, then red.
light_axes lock_look(std::array<double, 4> area) {
    return {{}, area, {{0, 0, 0.8}, {0.8, 0, 0}}};
}

void lock_menus(runtime& rt, handle fig) {
    handle file = add_menu_header(rt, fig, "lock_file_menu", "&File", false);
    add_menu_item(rt, file, "save_transient", "Save &Transient...", "Ctrl+S");
    handle run = add_menu_header(rt, fig, "lock_simulate_menu", "&Simulate", false);
    add_menu_item(rt, run, "lock_plot", "&Run Again", "Ctrl+R");
}

// A frequency to ten digits in the unit that suits it: "1.000001 GHz".
std::string frequency_text(double hz) {
    const char* units[] = {"Hz", "kHz", "MHz", "GHz"};
    int u = 0;
    // Moves up a unit while the size reaches the next one: 2500000 passes 1e3 and 1e6 but not 1e9,
    // so u ends at 2 and the text is "2.5 MHz". The size is taken without its sign, so negative
    // values scale alike, and zero stays in Hz.
    while (u < 3 && std::fabs(hz) >= 1e3 * std::pow(1e3, u))
        ++u;
    char text[48];
    std::snprintf(text, sizeof text, "%.10g %s", hz / std::pow(1e3, u), units[u]);
    return text;
}

std::array<double, 2> span_of(const std::vector<double>& y) {
    // Starts inverted, so a trace without a finite value leaves lo above hi and gets the span -1
    // to 1.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (double v : y)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return lo <= hi ? std::array<double, 2>{lo, hi} : std::array<double, 2>{-1, 1};
}

// The lock time as a dashed line across the trace, with a dot where it
// meets the axis' reference level.
void mark_lock_time(runtime& rt, const std::optional<double>& t, const std::vector<double>& y,
                    double level) {
    if (!t)
        return;
    const std::array<double, 2> span = span_of(y);
    // With hold on, the marks join the trace; otherwise this plot would replace it.
    hold(rt, true);
    plot(rt, {{{*t, *t}, {span[0], span[1]}, "--k"}, {{*t}, {level}, "ko"}});
    hold(rt, false);
}

void draw_frequency(runtime& rt, handle ax, const lock_job& job, const lock_outcome& out) {
    const loop_engine::lock::lock_summary& s = *out.summary;
    axes(rt, ax);
    // Hold is off for the first plot, so the new trace replaces the curves of an earlier run.
    hold(rt, false);
    std::vector<double> offset;
    offset.reserve(out.trace.f_hz.size());
    for (double f : out.trace.f_hz)
        offset.push_back(f - s.target_hz);
    set_line_width(rt, plot(rt, {{out.trace.f_time, offset, "-b"}}).front(), trace_width);
    // The band the output must stay in to count as locked.
    const double band = job.inputs.lock_tol * std::fabs(job.inputs.lock.step_hz);
    const double t_end = out.trace.f_time.empty() ? 0.0 : out.trace.f_time.back();
    hold(rt, true);
    // The band scales with the size of the step, whatever its sign: a tolerance of 0.001 and a
    // step of -2e6 Hz put the dotted lines at +2000 and -2000 Hz.
    plot(rt, {{{0.0, t_end}, {band, band}, ":k"}, {{0.0, t_end}, {-band, -band}, ":k"}});
    hold(rt, false);
    mark_lock_time(rt, s.lock_time_s, offset, 0.0);
    title(rt, lock_title(job, s));
    ylabel(rt, "Output - " + frequency_text(s.target_hz) + " (Hz)");
    grid(rt, true);
    zoom(rt, true);
}

void draw_voltage(runtime& rt, handle ax, const lock_outcome& out) {
    const loop_engine::lock::lock_summary& s = *out.summary;
    axes(rt, ax);
    hold(rt, false);
    set_line_width(rt, plot(rt, {{out.trace.v_time, out.trace.v_volt, "-r"}}).front(), trace_width);
    // The voltage has no target to refer to, so its last kept value sets the height of the dot.
    const double v_end = out.trace.v_volt.empty() ? 0.0 : out.trace.v_volt.back();
    mark_lock_time(rt, s.lock_time_s, out.trace.v_volt, v_end);
    title(rt, "");
    xlabel(rt, "Time (s)");
    ylabel(rt, "Tuning Voltage (V)");
    grid(rt, true);
    zoom(rt, true);
}

} // namespace

handle find_lock_window(const runtime& rt) {
    return find_tool_figure(rt, lock_figure_tag);
}

handle open_lock_window(runtime& rt) {
    return open_tool_figure(
        rt, lock_figure_tag, "Lock", {140, 100, 800, 640}, [](runtime& rt, handle fig) {
            lock_menus(rt, fig);
            // An area reads left, bottom, width, height as fractions of the window: this one is
            // the upper half, the next the lower.
            add_light_axes(rt, fig, lock_freq_axes_tag, lock_look({0, 0.5, 1, 0.5}));
            add_light_axes(rt, fig, lock_volt_axes_tag, lock_look({0, 0, 1, 0.5}));
        });
}

std::string lock_title(const lock_job& job, const loop_engine::lock::lock_summary& s) {
    const double step = job.inputs.lock.step_hz;
    // A negative step brings its own sign, so just the plus is added.
    std::string text = "Step " + std::string(step > 0 ? "+" : "") + engineering(step, "Hz") + ": ";
    // Without a lock time the simulated span is given: 5000 periods at a reference of 50 MHz are
    // 100 microseconds.
    if (s.lock_time_s)
        text += "locked in " + engineering(*s.lock_time_s, "s");
    else
        text += "not locked within " + engineering(double(s.periods) / job.f_ref, "s");
    if (std::isfinite(job.linear_lock_time_s))
        text += " (linear " + engineering(job.linear_lock_time_s, "s") + ")";
    text += ", " + std::to_string(s.cycle_slips) +
            (s.cycle_slips == 1 ? " cycle slip" : " cycle slips");
    return text;
}

void show_lock_run(runtime& rt, handle figure, std::shared_ptr<const lock_job> job,
                   const lock_outcome& outcome) {
    const handle freq = tagged_object(rt, figure, lock_freq_axes_tag);
    const handle volt = tagged_object(rt, figure, lock_volt_axes_tag);
    // The drawing functions read the summary without testing it, so a run without one has to stop
    // here.
    if (freq == 0 || volt == 0 || !job || !outcome.summary)
        return;
    const handle current = rt.current_figure();
    draw_frequency(rt, freq, *job, outcome);
    draw_voltage(rt, volt, outcome);
    // Reads the state, changes one field and stores it back, so the busy flag survives. The job is
    // moved from only after the drawing has used it.
    lock_window_state state = lock_state(rt);
    state.shown = std::move(job);
    set_lock_state(rt, state);
    if (current != 0 && rt.is_valid(current))
        rt.set_current_figure(current);
}

void show_lock_note(runtime& rt, const std::string& text) {
    const handle fig = find_lock_window(rt);
    const handle freq = fig ? tagged_object(rt, fig, lock_freq_axes_tag) : 0;
    // Once a run is shown, the heading describes that run, so a later note must not overwrite it.
    if (freq == 0 || lock_state(rt).shown)
        return;
    const handle current = rt.current_figure();
    axes(rt, freq);
    title(rt, text);
    if (current != 0 && rt.is_valid(current))
        rt.set_current_figure(current);
}

lock_window_state lock_state(const runtime& rt) {
    const handle fig = find_lock_window(rt);
    if (fig == 0)
        return {};
    // The pointer form of any_cast gives null when the figure holds no data or data of another
    // type, and the caller then gets an empty state. The result is a copy: changes need
    // set_lock_state.
    const auto* state = std::any_cast<lock_window_state>(&rt.guidata_any(fig));
    return state ? *state : lock_window_state{};
}

void set_lock_state(runtime& rt, lock_window_state state) {
    if (const handle fig = find_lock_window(rt))
        rt.store_guidata(fig, std::move(state));
}

} // namespace loop_window

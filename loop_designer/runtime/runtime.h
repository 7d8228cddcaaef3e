#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/services.h"
#include "runtime/value.h"

namespace loop_runtime {

// An error raised inside a callback. It ends the callback; the dispatcher
// prints its message on the console and the windows stay.
struct runtime_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct rgb {
    double r = 0, g = 0, b = 0;
    bool operator==(const rgb&) const = default;
};

namespace colours {
inline constexpr rgb white{1, 1, 1};
inline constexpr rgb black{0, 0, 0};
inline constexpr rgb disabled_grey{0.831, 0.816, 0.784};
inline constexpr rgb result_text{1, 1, 0.5};
} // namespace colours

// The plot window's curve colours, used in turn for successive curves.
const std::vector<rgb>& plot_colour_order();

enum class object_type { root, figure, axes, line, text, legend, control, menu, panel };
enum class control_style { radiobutton, togglebutton, edit, text, pushbutton };

// Names of the properties a view may need to refresh after a change.
enum class property {
    name,
    visible,
    color,
    string,
    value,
    enable,
    background_color,
    foreground_color,
    children,
    line_data,
    axes_style,
    label,
};

// Where a control sits in its panel: a cell of the panel's grid. This is
// the layout's Position, expressed for a window that resizes.
struct grid_cell {
    int row = 0;
    int col = 0;
    int row_span = 1;
    int col_span = 1;
};

// One graphics object. Every object carries the whole set of properties the
// program uses; each kind reads the ones that concern it.
struct graphics_object {
    handle id = 0;
    object_type type = object_type::root;
    handle parent = 0;
    std::vector<handle> children; // newest first, as the runtime lists them
    std::string tag;

    // figure
    std::string name;
    std::string number_title = "on";
    std::string integer_handle = "on";
    std::string handle_visibility = "on";
    std::string visible = "on";
    std::string close_request_fcn = "closereq";
    std::string layout_file;
    std::vector<rgb> default_axes_color_order;
    std::array<double, 4> position{0, 0, 0, 0}; // left, top, width, height (pixels)
    rgb color{0.831, 0.816, 0.784};
    handle current_axes = 0; // a figure's CurrentAxes

    // axes, lines, legends, texts
    rgb x_color = colours::black;
    rgb y_color = colours::black;
    double line_width = 0.5;
    std::vector<rgb> color_order;
    std::string x_scale = "linear";
    std::string y_scale = "linear";
    std::string line_style = "-";
    std::string marker = "none";
    double marker_size = 6;
    std::vector<double> x_data, y_data;
    std::string title, x_label, y_label;
    bool hold = false;
    bool grid = false;
    bool zoom = false;
    std::optional<std::array<double, 4>> limits; // axis([xmin xmax ymin ymax])
    // The user's zoomed view, shown over limits; a new plot or axis() drops it.
    std::optional<std::array<double, 4>> zoom_limits;
    std::vector<std::string> legend_entries;
    // The share of its figure an axes is drawn in: left, bottom, width and
    // height as fractions of the figure, from its lower left corner (as
    // normalised Position). Empty: the whole figure.
    std::optional<std::array<double, 4>> area;
    handle plot_axes = 0; // a legend's axes: the legend itself sits in the figure

    // controls, menus, panels
    control_style style = control_style::text;
    std::string string; // a control's String, a panel's title
    double value = 0, min = 0, max = 1;
    std::string enable = "on";
    rgb background_color = colours::white;
    rgb foreground_color = colours::black;
    std::string callback;    // the name the dispatcher is called with
    std::string label;       // a menu's Label
    std::string accelerator; // a menu's key, e.g. "O" for Ctrl+O
    std::string tooltip;     // what the field expects, with its unit
    grid_cell cell;
};

// Observes the model: the Qt view mirrors every change it is told about.
class runtime_observer {
  public:
    virtual ~runtime_observer() = default;
    virtual void object_created(handle) {}
    virtual void object_deleted(handle) {}
    virtual void property_changed(handle, property) {}
};

// The figure-and-control runtime the program runs on: numeric handles with
// the root at 0, guidata storage, close requests, the environment, and the
// services behind the dialogs. It holds no toolkit; a view observes it.
class runtime {
  public:
    explicit runtime(runtime_services& services);

    runtime_services& services() { return services_; }

    // --- objects
    bool is_valid(handle h) const { return objects_.count(h) != 0; }
    const graphics_object& get(handle h) const;
    handle create(object_type type, handle parent, const std::string& tag = {});
    // delete(h): the object and its children go, without a close request.
    void remove(handle h);
    handle figure_of(handle h) const;
    // Objects of one figure with a tag, in creation order.
    std::vector<handle> tagged_objects(handle figure) const;
    std::vector<handle> figures() const; // every figure, oldest first

    // A change that the view is told about. Callbacks use the setters below.
    template <class F> void modify(handle h, property p, F f) {
        f(mutable_get(h));
        notify(h, p);
    }
    void set_string(handle h, const std::string& s);
    void set_value(handle h, double v);
    void set_enable(handle h, const std::string& on_off);
    void set_background_color(handle h, rgb c);
    void set_foreground_color(handle h, rgb c);
    void set_name(handle h, const std::string& name);
    void set_visible(handle h, const std::string& on_off);
    void set_color(handle h, rgb c);
    // set(handles, 'Value', 0): each control of the list.
    void set_value_each(const std::vector<handle>& hs, double v);

    // get/set by property name, for the text and number properties
    // ("String", "Value", "Min", "Max", "Enable", "Name", "Visible",
    // "LineStyle", "LineWidth", "XScale", ...). A name the runtime does not
    // know, or a value of the wrong kind, is a runtime_error.
    field_value get_property(handle h, std::string_view name) const;
    void set_property(handle h, std::string_view name, const field_value& v);

    // --- root
    std::string show_hidden_handles() const { return show_hidden_handles_; }
    void set_show_hidden_handles(const std::string& on_off) { show_hidden_handles_ = on_off; }
    // The current figure, hidden or not; 0 when no figure is open.
    handle current_figure() const;
    void set_current_figure(handle fig);
    // The root's Children: open figures, newest first; figures whose handle
    // is not visible are listed only while ShowHiddenHandles is "on".
    std::vector<handle> root_children() const;

    // --- layouts
    using layout_builder = std::function<handle(runtime&)>;
    // openfig(file, policy): a layout is recognised by its file name
    // ("pll_gui", "pll_plot.fig"); the builder makes the figure in code.
    void register_layout(const std::string& file_name, layout_builder builder);
    handle openfig(const std::string& file, const std::string& policy);

    // --- guidata
    void store_guidata(handle h, std::any record);
    const std::any& guidata_any(handle h) const;
    template <class T> T guidata(handle h) const { return guidata_view<T>(h); }
    // The stored record itself, for a reader that only looks: it stays valid
    // until the figure's data is stored again.
    template <class T> const T& guidata_view(handle h) const {
        const std::any& a = guidata_any(h);
        if (const T* p = std::any_cast<T>(&a))
            return *p;
        throw runtime_error("No application data of this kind is stored with the figure");
    }

    // --- life
    // close(h): the figure's close request runs (or the figure is deleted
    // when it has none).
    void close(handle fig);
    // How the runtime calls the program's entry point with a callback name.
    using dispatcher = std::function<void(const std::string& name, handle h)>;
    void set_dispatcher(dispatcher d) { dispatcher_ = std::move(d); }
    void dispatch(const std::string& name, handle h);
    void exit_program();
    bool exit_requested() const { return exit_requested_; }

    // --- environment
    using environment = std::function<std::optional<std::string>(const std::string&)>;
    void set_environment(environment env) { env_ = std::move(env); }
    std::optional<std::string> getenv(const std::string& name) const;
    static bool isdir(const std::string& path);

    // --- lasterr: the message of the last evaluation failure
    const std::string& lasterr() const { return lasterr_; }
    void set_lasterr(std::string message) { lasterr_ = std::move(message); }

    // --- dialogs, shortcuts to the services
    void errordlg(const std::string& message, const std::string& title) {
        services_.error_dialog(message, title);
    }
    void console(const std::string& line) { services_.console_line(line); }

    // --- observers
    void add_observer(runtime_observer* o) { observers_.push_back(o); }
    void remove_observer(runtime_observer* o);

    // --- what a program run changes: the objects, their stored state, the
    // figure order and the root's properties (not the layouts, dispatcher,
    // environment or observers, which are set up once). A batch of designs
    // keeps one taken after start-up and puts it back before each design, so
    // that no design sees what the one before it left.
    struct state {
        std::map<handle, graphics_object> objects;
        std::map<handle, std::any> guidata;
        std::vector<handle> figure_stack;
        std::string show_hidden_handles;
        handle next_handle = 1;
        bool exit_requested = false;
        std::string lasterr;
        std::uint64_t serial = 0; // which saved state this is
    };
    state save_state();
    // Observers are not told: a view shows a runtime that is not restored.
    // Putting back the state last saved or restored copies only the objects
    // changed since, a handful of a window's hundreds.
    void restore_state(const state& s);

  private:
    graphics_object& mutable_get(handle h);
    void notify(handle h, property p);
    void changed(handle h) { changed_.insert(h); }

    runtime_services& services_;
    std::map<handle, graphics_object> objects_;
    std::map<handle, std::any> guidata_;
    std::map<std::string, layout_builder> layouts_;
    std::vector<handle> figure_stack_; // most recently current last
    std::vector<runtime_observer*> observers_;
    std::string show_hidden_handles_ = "off";
    handle next_handle_ = 1;
    dispatcher dispatcher_;
    environment env_;
    bool exit_requested_ = false;
    std::string lasterr_;
    // Objects created, changed or deleted since the state with this serial
    // was saved or restored.
    std::unordered_set<handle> changed_;
    std::uint64_t synced_ = 0;
};

} // namespace loop_runtime

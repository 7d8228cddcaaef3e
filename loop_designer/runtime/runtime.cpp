/*
 * Keeps a tree of graphics objects in a table keyed by handle, with the root at handle 0 and
 * figures, axes and controls below it. Changes are reported to observers and noted in a set of
 * changed handles, which lets restore_state undo them without copying the whole table. A stack of
 * figures decides which one is current, its last entry being the answer. Layout builders, the
 * callback dispatcher and the environment lookup are supplied from outside, and files named by
 * openfig are never read. Program data is stored per figure and goes when the figure goes.
 */
#include "runtime/runtime.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace loop_runtime {

const std::vector<rgb>& plot_colour_order() {
    static const std::vector<rgb> order{{1, 1, 0}, {1, 0, 1}, {0, 1, 1},         {1, 0, 0},
                                        {0, 1, 0}, {0, 0, 1}, {0.75, 0.75, 0.75}};
    return order;
}

// The root must exist before anything else, since create looks up the parent and figures are
// created under handle 0.
runtime::runtime(runtime_services& services) : services_(services) {
    graphics_object root;
    root.id = 0;
    root.type = object_type::root;
    objects_.emplace(0, root);
}

const graphics_object& runtime::get(handle h) const {
    auto it = objects_.find(h);
    if (it == objects_.end())
        throw runtime_error("Invalid handle " + std::to_string(h));
    return it->second;
}

// Marks the object as changed before handing it out. A write that went round this would be missed
// by the quick path of restore_state.
graphics_object& runtime::mutable_get(handle h) {
    auto it = objects_.find(h);
    if (it == objects_.end())
        throw runtime_error("Invalid handle " + std::to_string(h));
    changed(h);
    return it->second;
}

void runtime::notify(handle h, property p) {
    // A copy: an observer may add or remove observers while it is told.
    auto observers = observers_;
    for (runtime_observer* o : observers)
        o->property_changed(h, p);
}

void runtime::remove_observer(runtime_observer* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

handle runtime::create(object_type type, handle parent, const std::string& tag) {
    // Looked up first, so an invalid parent throws before a handle is used up or anything is
    // linked.
    graphics_object& p = mutable_get(parent);
    graphics_object obj;
    obj.id = next_handle_++;
    obj.type = type;
    obj.parent = parent;
    obj.tag = tag;
    // New children go to the front. Code that wants the newest child takes the first match, and
    // code that wants drawing order walks backwards.
    p.children.insert(p.children.begin(), obj.id);
    handle h = obj.id;
    objects_.emplace(h, std::move(obj));
    changed(h);
    // A new figure becomes the current one at once.
    if (type == object_type::figure)
        figure_stack_.push_back(h);
    // Observers are told only after the object is stored and linked, so they can look it up by its
    // handle.
    auto observers = observers_;
    for (runtime_observer* o : observers)
        o->object_created(h);
    return h;
}

void runtime::remove(handle h) {
    if (h == 0)
        throw runtime_error("The root cannot be deleted");
    if (!is_valid(h))
        throw runtime_error("Invalid handle " + std::to_string(h));
    // Children first, so that an observer never sees an orphan.
    std::vector<handle> kids = get(h).children;
    // The list is a copy because each removal edits the parent's children. The check skips a child
    // that an observer has already deleted in the meantime.
    for (handle k : kids)
        if (is_valid(k))
            remove(k);
    handle parent = get(h).parent;
    auto observers = observers_;
    // Told while the object is still in the table, so an observer can read its last state.
    for (runtime_observer* o : observers)
        o->object_deleted(h);
    auto& siblings = mutable_get(parent).children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
    objects_.erase(h);
    // Noted even though the object is gone, so that restore_state knows to put it back.
    changed(h);
    guidata_.erase(h);
    // If the current figure was removed, the one used before it becomes current. For other objects
    // this and the guidata erase find nothing.
    figure_stack_.erase(std::remove(figure_stack_.begin(), figure_stack_.end(), h),
                        figure_stack_.end());
}

// Climbs the parent links and returns the first figure met, which is h itself when h is a figure.
// Reaching the root means there is none, and that throws.
handle runtime::figure_of(handle h) const {
    while (h != 0) {
        const graphics_object& o = get(h);
        if (o.type == object_type::figure)
            return h;
        h = o.parent;
    }
    throw runtime_error("The object belongs to no figure");
}

std::vector<handle> runtime::tagged_objects(handle figure) const {
    std::vector<handle> out;
    for (const auto& [h, o] : objects_) {
        if (o.tag.empty() || h == 0)
            continue;
        // Climbs as figure_of does but without throwing, since tagged objects outside every figure
        // are merely passed over. A tagged figure counts as belonging to itself.
        handle f = h;
        while (f != 0 && get(f).type != object_type::figure)
            f = get(f).parent;
        if (f == figure)
            out.push_back(h);
    }
    return out; // handles grow with creation, so the map order is creation order
}

std::vector<handle> runtime::figures() const {
    std::vector<handle> out;
    for (const auto& [h, o] : objects_)
        if (o.type == object_type::figure)
            out.push_back(h);
    return out;
}

void runtime::set_string(handle h, const std::string& s) {
    modify(h, property::string, [&](graphics_object& o) { o.string = s; });
}
void runtime::set_value(handle h, double v) {
    modify(h, property::value, [&](graphics_object& o) { o.value = v; });
}
void runtime::set_enable(handle h, const std::string& on_off) {
    modify(h, property::enable, [&](graphics_object& o) { o.enable = on_off; });
}
void runtime::set_background_color(handle h, rgb c) {
    modify(h, property::background_color, [&](graphics_object& o) { o.background_color = c; });
}
void runtime::set_foreground_color(handle h, rgb c) {
    modify(h, property::foreground_color, [&](graphics_object& o) { o.foreground_color = c; });
}
void runtime::set_name(handle h, const std::string& name) {
    modify(h, property::name, [&](graphics_object& o) { o.name = name; });
}
void runtime::set_visible(handle h, const std::string& on_off) {
    modify(h, property::visible, [&](graphics_object& o) { o.visible = on_off; });
}
void runtime::set_color(handle h, rgb c) {
    modify(h, property::color, [&](graphics_object& o) { o.color = c; });
}
namespace {

// Ties a property name to the member that stores it and to the notice observers receive. Get and
// set both search these tables, so a new property needs only a new row.
struct text_property {
    const char* name;
    std::string graphics_object::*field;
    property notice;
};
// Several names share one notice: a change of Tag or Callback is announced as label, so an
// observer cannot tell from the notice alone which of them changed.
const text_property text_properties[] = {
    {"String", &graphics_object::string, property::string},
    {"Enable", &graphics_object::enable, property::enable},
    {"Name", &graphics_object::name, property::name},
    {"Visible", &graphics_object::visible, property::visible},
    {"Tag", &graphics_object::tag, property::label},
    {"Callback", &graphics_object::callback, property::label},
    {"Label", &graphics_object::label, property::label},
    {"NumberTitle", &graphics_object::number_title, property::name},
    {"IntegerHandle", &graphics_object::integer_handle, property::name},
    {"HandleVisibility", &graphics_object::handle_visibility, property::name},
    {"CloseRequestFcn", &graphics_object::close_request_fcn, property::name},
    {"LineStyle", &graphics_object::line_style, property::line_data},
    {"Marker", &graphics_object::marker, property::line_data},
    {"XScale", &graphics_object::x_scale, property::axes_style},
    {"YScale", &graphics_object::y_scale, property::axes_style},
};

struct number_property {
    const char* name;
    double graphics_object::*field;
    property notice;
};
const number_property number_properties[] = {
    {"Value", &graphics_object::value, property::value},
    {"Min", &graphics_object::min, property::value},
    {"Max", &graphics_object::max, property::value},
    {"LineWidth", &graphics_object::line_width, property::line_data},
    {"MarkerSize", &graphics_object::marker_size, property::line_data},
};

} // namespace

// Names must match exactly, including case. The object's type is not considered, so any valid
// handle answers to each name in the tables.
field_value runtime::get_property(handle h, std::string_view name) const {
    const graphics_object& o = get(h);
    for (const text_property& p : text_properties)
        if (name == p.name)
            return o.*p.field;
    for (const number_property& p : number_properties)
        if (name == p.name)
            return o.*p.field;
    throw runtime_error("There is no " + std::string(name) + " property here");
}

void runtime::set_property(handle h, std::string_view name, const field_value& v) {
    for (const text_property& p : text_properties)
        if (name == p.name) {
            // The type is checked before modify, so a bad value changes nothing and no observer
            // hears of it.
            if (!std::holds_alternative<std::string>(v))
                throw runtime_error("Bad value for the property " + std::string(name) +
                                    ": a text is needed");
            modify(h, p.notice, [&](graphics_object& o) { o.*p.field = std::get<std::string>(v); });
            return;
        }
    for (const number_property& p : number_properties)
        if (name == p.name) {
            if (!std::holds_alternative<double>(v))
                throw runtime_error("Bad value for the property " + std::string(name) +
                                    ": a number is needed");
            modify(h, p.notice, [&](graphics_object& o) { o.*p.field = std::get<double>(v); });
            return;
        }
    throw runtime_error("There is no " + std::string(name) + " property here");
}

void runtime::set_value_each(const std::vector<handle>& hs, double v) {
    for (handle h : hs)
        set_value(h, v);
}

handle runtime::current_figure() const {
    return figure_stack_.empty() ? 0 : figure_stack_.back();
}

void runtime::set_current_figure(handle fig) {
    if (get(fig).type != object_type::figure)
        throw runtime_error("Handle " + std::to_string(fig) + " is not a figure");
    // Taken out before it is pushed, so each figure is on the stack once: making 1 current turns
    // 1, 2, 3 into 2, 3, 1. Closing it later falls back to 3.
    figure_stack_.erase(std::remove(figure_stack_.begin(), figure_stack_.end(), fig),
                        figure_stack_.end());
    figure_stack_.push_back(fig);
}

std::vector<handle> runtime::root_children() const {
    std::vector<handle> out;
    for (handle h : get(0).children) {
        const graphics_object& o = get(h);
        // The filter applies to this list only; figures() also returns the hidden ones. The order
        // is that of the child list, newest first.
        if (o.type == object_type::figure &&
            (o.handle_visibility == "on" || show_hidden_handles_ == "on"))
            out.push_back(h);
    }
    return out;
}

void runtime::register_layout(const std::string& file_name, layout_builder builder) {
    layouts_[file_name] = std::move(builder);
}

handle runtime::openfig(const std::string& file, const std::string& policy) {
    // A layout is known by its file name; the folder it is looked up in must
    // exist, as it would for a layout read from disk.
    std::filesystem::path p(file);
    std::string key = p.filename().string();
    if (p.has_parent_path() && !isdir(p.parent_path().string()))
        throw runtime_error("openfig: the folder of " + file + " does not exist");
    auto it = layouts_.find(key);
    // A name without an extension gets a second try, so "panel" finds a layout registered as
    // "panel.fig".
    if (it == layouts_.end() && p.extension().empty())
        it = layouts_.find(key + ".fig");
    if (it == layouts_.end())
        throw runtime_error("openfig: cannot open the layout file " + file);
    if (policy == "reuse") {
        // Figures come oldest first, so with several open copies the oldest is brought forward,
        // and the builder does not run.
        for (handle f : figures())
            if (get(f).layout_file == key) {
                set_current_figure(f);
                return f;
            }
    } else if (policy != "new") {
        // Refused before the builder runs, so a mistyped policy creates no figure.
        throw runtime_error("openfig: unknown policy " + policy);
    }
    handle fig = it->second(*this);
    mutable_get(fig).layout_file = key;
    // The builder may have made or selected other figures, so the one it returned is put on top
    // explicitly.
    set_current_figure(fig);
    return fig;
}

void runtime::store_guidata(handle h, std::any record) {
    // Keyed by the owning figure, so a record stored through one control can be read through any
    // other in the same figure. An object outside a figure makes figure_of throw.
    guidata_[figure_of(h)] = std::move(record);
}

const std::any& runtime::guidata_any(handle h) const {
    // A lasting empty value is needed because the function returns a reference even when nothing
    // was stored.
    static const std::any none;
    auto it = guidata_.find(figure_of(h));
    return it == guidata_.end() ? none : it->second;
}

void runtime::close(handle fig) {
    const graphics_object& f = get(fig);
    if (f.type != object_type::figure)
        throw runtime_error("close: handle " + std::to_string(fig) + " is not a figure");
    // The figure being closed is the current one while its request runs.
    set_current_figure(fig);
    // A copy, since the figure and its text may be gone before the request has finished.
    std::string request = f.close_request_fcn;
    if (request.empty() || request == "closereq")
        remove(fig);
    else
        dispatch(request, fig);
}

void runtime::dispatch(const std::string& name, handle h) {
    if (!dispatcher_)
        throw runtime_error("No program is there to run " + name);
    dispatcher_(name, h);
}

void runtime::exit_program() {
    exit_requested_ = true;
    // The flag is set first, so it already holds when the services are told. The call itself ends
    // nothing and returns.
    services_.end_program();
}

std::optional<std::string> runtime::getenv(const std::string& name) const {
    // A supplied lookup replaces the process environment entirely: a name it does not know is not
    // searched for there.
    if (env_)
        return env_(name);
    const char* v = std::getenv(name.c_str());
    if (!v)
        return std::nullopt;
    return std::string(v);
}

bool runtime::isdir(const std::string& path) {
    std::error_code ec;
    // The error code form returns false for a path that cannot be examined, where the other form
    // would throw.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

runtime::state runtime::save_state() {
    // Shared by all runtimes, so no two snapshots carry the same number and one taken from another
    // runtime cannot pass for this one's latest. Counting starts at 1, which leaves 0 to mean no
    // snapshot.
    static std::atomic<std::uint64_t> serials{0};
    // From here on the set holds just what differs from this snapshot.
    changed_.clear();
    synced_ = ++serials;
    return {objects_,     guidata_,        figure_stack_, show_hidden_handles_,
            next_handle_, exit_requested_, lasterr_,      synced_};
}

void runtime::restore_state(const state& s) {
    // The changed set is relative to one snapshot only, so the short way is open just for that
    // one. If handle 3 was edited and 8 created since, 3 is copied back and 8, absent from the
    // snapshot, is erased. Any other snapshot needs the full copy below.
    if (s.serial != 0 && s.serial == synced_) {
        for (handle h : changed_) {
            auto it = s.objects.find(h);
            if (it == s.objects.end())
                objects_.erase(h);
            else
                objects_.insert_or_assign(h, it->second);
        }
    } else {
        objects_ = s.objects;
    }
    changed_.clear();
    // The table now equals this snapshot, so restoring it again after further changes is quick
    // too.
    synced_ = s.serial;
    guidata_ = s.guidata;
    figure_stack_ = s.figure_stack;
    show_hidden_handles_ = s.show_hidden_handles;
    // Handles given out after the snapshot will be given out again, so ones kept from before the
    // restore may come to name other objects. Observers are not told of a restore and must refresh
    // by other means.
    next_handle_ = s.next_handle;
    exit_requested_ = s.exit_requested;
    lasterr_ = s.lasterr;
}

} // namespace loop_runtime

#pragma once

#include <functional>
#include <map>

#include <QPointer>

#include "runtime/runtime.h"
#include "window/runtime_names.h"

class QWidget;
class QMenu;
class QAction;
class QGridLayout;

namespace loop_window {

// Ends the running event loop; outside one it does nothing.
void end_event_loop();

// Mirrors the runtime's figures in Qt widgets. A change in the model updates
// its widget; a user's action updates the model and dispatches the control's
// callback through the runtime, as the program's entry point expects.
class qt_view : public runtime_observer {
  public:
    explicit qt_view(runtime& rt);
    ~qt_view() override;
    qt_view(const qt_view&) = delete;
    qt_view& operator=(const qt_view&) = delete;

    // Widgets for objects that exist before the view does.
    void adopt_existing();

    // The widget of a control, panel or axes; the window of a figure.
    QWidget* widget_of(handle h) const;
    // The window the user works in last, for dialogs to sit on.
    QWidget* active_window() const;

    void object_created(handle h) override;
    void object_deleted(handle h) override;
    void property_changed(handle h, property p) override;

  private:
    struct item {
        QWidget* widget = nullptr;
        QMenu* menu = nullptr;
        QAction* action = nullptr;
        QGridLayout* grid = nullptr; // where children of a figure or panel go
        grid_cell placed{-1, -1, 0, 0};
        bool edited = false; // a field typed into since its callback last ran
        control_style made_as = control_style::text;
        // An axes of a figure whose first axes has the canvas: that canvas
        // draws the whole figure, this axes with it.
        QPointer<QWidget> drawn_by;
    };

    void create_widget(handle h);
    void sync(handle h);
    void place(handle h, item& it);
    void run_callback(handle h);
    void repaint_axes_of(handle h);
    // The canvas an axes of this figure already has, or nullptr.
    QWidget* canvas_of_figure(handle figure) const;

    runtime& rt_;
    std::map<handle, item> items_;
};

} // namespace loop_window

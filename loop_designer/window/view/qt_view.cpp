/*
 * Keeps a tree of Qt widgets in step with the runtime's objects. The runtime announces creation,
 * deletion and property changes; each object gets an item in a map keyed by its handle, and sync
 * copies the object's whole state to whatever widget the item holds. In the other direction, a
 * widget's signal first writes the new value to the runtime and then runs the object's callback,
 * with its figure made current. Parents must be known before their children, since a child is
 * placed in its parent's grid or menu. Lines, texts and legends have no widget: a change to one
 * repaints the canvas that draws their axes.
 */
#include "window/view/qt_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "window/view/plot_canvas.h"

namespace loop_window {

namespace {

QColor to_qcolor(rgb c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A figure's window: closing it from the title bar runs the figure's close
// request instead of closing the window directly.
class figure_window : public QMainWindow {
  public:
    std::function<void()> on_close;

  protected:
    void closeEvent(QCloseEvent* e) override {
        // The window stays open unless the runtime deletes the figure; object_deleted then hides
        // and destroys it.
        e->ignore();
        if (on_close)
            on_close();
    }
};

void set_field_colours(QWidget* w, rgb background, rgb foreground) {
    QPalette pal = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, to_qcolor(background));
        // The disabled group keeps its own text colour, so a disabled field still looks greyed out
        // on the new background.
        if (group != QPalette::Disabled)
            pal.setColor(group, QPalette::Text, to_qcolor(foreground));
    }
    w->setPalette(pal);
}

} // namespace

void end_event_loop() {
    // Only a running loop is ended: an exit asked for outside one would end
    // every later loop at once, modal dialogs included.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

qt_view::qt_view(runtime& rt) : rt_(rt) {
    rt_.add_observer(this);
}

// Leaves the observer list first, so that no notification reaches a view being torn down. Only
// figure windows are deleted by hand: widgets placed inside them are their Qt children and go with
// them, and deleting those as well would free them twice.
qt_view::~qt_view() {
    rt_.remove_observer(this);
    for (auto& [h, it] : items_)
        if (rt_.is_valid(h) && rt_.get(h).type == object_type::figure)
            delete it.widget;
}

void qt_view::adopt_existing() {
    // Parents before children: handles grow with creation.
    for (handle f : rt_.figures()) {
        std::vector<handle> todo{f};
        while (!todo.empty()) {
            handle h = todo.back();
            todo.pop_back();
            // An object that already has an item is skipped, so adopting twice builds no second
            // widget. Each object is created before its children are pushed, because create_widget
            // looks its parent up in items_.
            if (!items_.count(h))
                object_created(h);
            for (handle c : rt_.get(h).children)
                todo.push_back(c);
        }
    }
    for (auto& [h, it] : items_)
        sync(h);
}

QWidget* qt_view::widget_of(handle h) const {
    auto it = items_.find(h);
    return it == items_.end() ? nullptr : it->second.widget;
}

// Falls back on the current figure's window when no window of the application is active, and
// returns null when there is no figure either; a dialog then has no parent.
QWidget* qt_view::active_window() const {
    if (QWidget* w = QApplication::activeWindow())
        return w;
    handle f = rt_.current_figure();
    return f ? widget_of(f) : nullptr;
}

void qt_view::object_created(handle h) {
    create_widget(h);
    sync(h);
}

// Builds what the object's type calls for and stores an item in every case, even an empty one,
// because sync ignores handles without an item. Properties are not copied here; object_created
// calls sync for that straight afterwards.
void qt_view::create_widget(handle h) {
    const graphics_object& o = rt_.get(h);
    item it;
    auto parent_item = items_.find(o.parent);
    switch (o.type) {
    case object_type::figure: {
        auto* win = new figure_window;
        win->on_close = [this, h] {
            // The close request can run program code that throws. The message goes to the console,
            // since an exception must not pass through Qt's event handling.
            try {
                rt_.close(h);
            } catch (const std::exception& e) {
                rt_.console(e.what());
            }
        };
        auto* central = new QWidget;
        it.grid = new QGridLayout(central);
        it.grid->setContentsMargins(10, 10, 10, 10);
        it.grid->setSpacing(10);
        win->setCentralWidget(central);
        it.widget = win;
        // Shown once the current callback has finished building it.
        QTimer::singleShot(0, win, [this, h] {
            // The timer fires from the event loop, when the figure may already have been deleted
            // or made invisible, so both are checked again.
            if (rt_.is_valid(h) && rt_.get(h).visible == "on")
                if (QWidget* w = widget_of(h))
                    w->show();
        });
        break;
    }
    case object_type::panel: {
        auto* box = new QGroupBox;
        it.grid = new QGridLayout(box);
        it.grid->setAlignment(Qt::AlignTop);
        it.grid->setHorizontalSpacing(8);
        it.grid->setVerticalSpacing(6);
        it.widget = box;
        break;
    }
    case object_type::axes: {
        // A figure has one canvas, made by its first axes. Later axes keep widget null and only
        // remember that canvas, so place leaves them alone. The QPointer turns null if the canvas
        // is destroyed before them.
        if (QWidget* canvas = canvas_of_figure(rt_.figure_of(h))) {
            it.drawn_by = canvas;
            break;
        }
        auto* canvas = new plot_canvas(rt_, h);
        it.widget = canvas;
        if (parent_item != items_.end())
            if (auto* win = dynamic_cast<QMainWindow*>(parent_item->second.widget)) {
                // A plot window: the canvas covers the client area, the
                // status bar below it reads out the cursor.
                parent_item->second.grid->setContentsMargins(0, 0, 0, 0);
                auto* readout = new QLabel;
                readout->setObjectName("readout");
                win->statusBar()->addWidget(readout, 1);
                canvas->on_readout = [readout = QPointer<QLabel>(readout)](const QString& s) {
                    if (readout) // the window may be tearing down
                        readout->setText(s);
                };
            }
        break;
    }
    case object_type::control:
        // The kind is known once the layout has set the style; made in sync.
        break;
    case object_type::menu: {
        if (parent_item == items_.end())
            break;
        // A menu directly under a figure becomes a drop-down in the menu bar, and one under such a
        // menu becomes an action in it. The first runs its callback just before it opens, so the
        // callback can still change the entries.
        if (rt_.get(o.parent).type == object_type::figure) {
            auto* win = static_cast<QMainWindow*>(parent_item->second.widget);
            it.menu = win->menuBar()->addMenu(QString());
            QObject::connect(it.menu, &QMenu::aboutToShow, it.menu, [this, h] { run_callback(h); });
        } else if (parent_item->second.menu) {
            it.action = parent_item->second.menu->addAction(QString());
            QObject::connect(it.action, &QAction::triggered, it.action,
                             [this, h] { run_callback(h); });
        }
        break;
    }
    default:
        break;
    }
    items_[h] = it;
    if (o.type == object_type::line || o.type == object_type::legend || o.type == object_type::text)
        repaint_axes_of(h);
}

// Must be called while the object can still be read from the runtime, since its type and parent
// decide what is removed.
void qt_view::object_deleted(handle h) {
    auto found = items_.find(h);
    if (found == items_.end())
        return;
    item it = found->second;
    // The item goes first, so that any call made during the removal finds nothing for this handle.
    items_.erase(found);
    const graphics_object& o = rt_.get(h);
    if (o.type == object_type::figure && it.widget) {
        it.widget->hide();
        // deleteLater rather than delete: the figure may be closing from a callback of one of its
        // own buttons, whose signal is still being delivered.
        it.widget->deleteLater();
        // The figure is still listed while its deletion is announced.
        if (rt_.figures().size() <= 1)
            end_event_loop();
    } else if (it.action) {
        it.action->deleteLater();
    } else if (it.menu) {
        it.menu->menuAction()->setVisible(false);
        it.menu->deleteLater();
    } else if (it.widget && items_.count(o.parent)) {
        // Reached only while the parent still has an item. Once the parent has gone, its own
        // widget takes the children placed in it along.
        it.widget->hide();
        it.widget->deleteLater();
    }
    if (o.type == object_type::line || o.type == object_type::legend || o.type == object_type::text)
        repaint_axes_of(o.parent);
}

void qt_view::property_changed(handle h, property p) {
    (void)p;
    auto it = items_.find(h);
    if (it == items_.end())
        return;
    // Which property changed does not matter, since sync copies them all.
    sync(h);
}

// Climbs from any object to its axes: a line or text through its parent, a legend through
// plot_axes. If the climb meets no axes, nothing is repainted.
void qt_view::repaint_axes_of(handle h) {
    while (h != 0 && rt_.is_valid(h) && rt_.get(h).type != object_type::axes)
        h = rt_.get(h).type == object_type::legend ? rt_.get(h).plot_axes : rt_.get(h).parent;
    auto found = items_.find(h);
    if (found == items_.end())
        return;
    // An axes without a canvas of its own repaints the one that draws it, found in drawn_by.
    QWidget* w = found->second.widget ? found->second.widget : found->second.drawn_by.data();
    if (auto* canvas = dynamic_cast<plot_canvas*>(w))
        canvas->invalidate();
}

QWidget* qt_view::canvas_of_figure(handle figure) const {
    // Only the axes that owns the canvas has a widget, so axes that merely share it never match.
    for (const auto& [axes, it] : items_)
        if (it.widget && rt_.is_valid(axes) && rt_.get(axes).type == object_type::axes &&
            rt_.figure_of(axes) == figure)
            return it.widget;
    return nullptr;
}

void qt_view::run_callback(handle h) {
    // A widget waiting for deleteLater can outlive its object, so a late signal may carry a dead
    // handle.
    if (!rt_.is_valid(h))
        return;
    // Acting in a window makes its figure the current one.
    rt_.set_current_figure(rt_.figure_of(h));
    // A copy, because the callback may delete the object that holds the name.
    const std::string name = rt_.get(h).callback;
    if (!name.empty())
        rt_.dispatch(name, h);
}

void qt_view::place(handle h, item& it) {
    const graphics_object& o = rt_.get(h);
    if (!it.widget || o.type == object_type::figure)
        return;
    auto parent = items_.find(o.parent);
    if (parent == items_.end() || !parent->second.grid)
        return;
    const grid_cell& c = o.cell;
    // sync runs on every property change, so an unchanged cell returns here without disturbing the
    // layout. placed starts at row -1, which lets the first placement through.
    if (it.placed.row == c.row && it.placed.col == c.col && it.placed.row_span == c.row_span &&
        it.placed.col_span == c.col_span)
        return;
    QGridLayout* grid = parent->second.grid;
    grid->removeWidget(it.widget);
    grid->addWidget(it.widget, c.row, c.col, c.row_span, c.col_span);
    // The last column the field covers takes the spare width: at column 1 with a span of 2, column
    // 2 stretches. Panels and axes do the same with their last row for the spare height.
    if (o.type == object_type::control && o.style == control_style::edit)
        grid->setColumnStretch(c.col + c.col_span - 1, 1);
    if (o.type == object_type::panel || o.type == object_type::axes)
        grid->setRowStretch(c.row + c.row_span - 1, 1);
    it.placed = c;
}

// Works in two stages: a control without a widget of the right style gets one, then the object's
// properties are copied to the widget. The second stage for a control relies on the first having
// made it.
void qt_view::sync(handle h) {
    auto found = items_.find(h);
    if (found == items_.end() || !rt_.is_valid(h))
        return;
    item& it = found->second;
    const graphics_object& o = rt_.get(h);

    // made_as starts as text, so for a new text control only the missing widget shows that one is
    // needed.
    if (o.type == object_type::control && (!it.widget || it.made_as != o.style)) {
        // A control gets its widget once its style is known, and a new one
        // should the style change.
        if (it.widget) {
            it.widget->hide();
            it.widget->deleteLater();
            // Forgets the old cell. Otherwise place would find the cell unchanged and never add
            // the new widget to the grid.
            it.placed = grid_cell{-1, -1, 0, 0};
        }
        it.made_as = o.style;
        QWidget* w = nullptr;
        switch (o.style) {
        case control_style::radiobutton:
        case control_style::togglebutton: {
            // A press flips the Value between Min and Max, then the callback
            // decides what stays selected.
            QAbstractButton* b = nullptr;
            if (o.style == control_style::radiobutton) {
                auto* r = new QRadioButton;
                r->setAutoExclusive(false); // the callbacks keep each group exclusive
                b = r;
            } else {
                b = new QCheckBox;
            }
            // clicked comes from a press and not from setChecked, so the setChecked further down
            // cannot start the callback again. The value is stored before the callback runs, so
            // the callback reads the new one.
            QObject::connect(b, &QAbstractButton::clicked, b, [this, h](bool checked) {
                const graphics_object& c = rt_.get(h);
                rt_.set_value(h, checked ? c.max : c.min);
                run_callback(h);
            });
            w = b;
            break;
        }
        case control_style::edit: {
            auto* e = new QLineEdit;
            e->setMinimumWidth(96);
            // textEdited is sent for typing but not for setText, so text written by the program
            // does not mark the field as edited.
            QObject::connect(e, &QLineEdit::textEdited, e, [this, h](const QString& s) {
                items_[h].edited = true;
                rt_.set_string(h, s.toStdString());
            });
            // Enter runs the field's callback; leaving a changed field does too.
            QObject::connect(e, &QLineEdit::returnPressed, e, [this, h] {
                // Cleared before the callback, because Qt sends editingFinished right after
                // returnPressed; with edited still set, Enter would run the callback twice.
                items_[h].edited = false;
                run_callback(h);
            });
            QObject::connect(e, &QLineEdit::editingFinished, e, [this, h] {
                // Looks the item up with find because the callback run by Enter may have deleted
                // the field, and indexing would create an empty item for it.
                auto i = items_.find(h);
                if (i != items_.end() && i->second.edited) {
                    i->second.edited = false;
                    run_callback(h);
                }
            });
            w = e;
            break;
        }
        case control_style::pushbutton: {
            auto* b = new QPushButton;
            QObject::connect(b, &QPushButton::clicked, b, [this, h] { run_callback(h); });
            w = b;
            break;
        }
        case control_style::text: {
            auto* l = new QLabel;
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            w = l;
            break;
        }
        }
        it.widget = w;
        // The tag is read only at the moment the button is made, so it has to be set by then for
        // the shortcuts to exist.
        if (o.style == control_style::pushbutton && o.tag == "apply") {
            // Apply from anywhere in the design window.
            if (QWidget* win = widget_of(rt_.figure_of(h))) {
                // Return is the main key and Enter the one on the number pad; Qt treats them as
                // different keys.
                for (const char* key : {"Ctrl+Return", "Ctrl+Enter"}) {
                    auto* sc = new QShortcut(QKeySequence(key), win);
                    auto* button = static_cast<QPushButton*>(w);
                    // As a click does, the key takes the focus first: a
                    // field typed into runs its callback before Apply, not
                    // in the middle of it when a dialog takes the focus.
                    QObject::connect(sc, &QShortcut::activated, button, [button] {
                        button->setFocus(Qt::ShortcutFocusReason);
                        button->click();
                    });
                }
            }
        }
    }

    switch (o.type) {
    case object_type::figure: {
        auto* win = static_cast<QMainWindow*>(it.widget);
        QString title = q(o.name);
        if (o.number_title == "on")
            title = QString("Figure %1: %2").arg(h).arg(title);
        win->setWindowTitle(title);
        // Position: left and top edge on the screen, width and height.
        if (o.position[2] > 0 && o.position[3] > 0 && !win->isVisible()) {
            // Applied only while the window is hidden, so later property changes do not undo the
            // user's own moving and resizing.
            win->move(int(o.position[0]), int(o.position[1]));
            win->resize(int(o.position[2]), int(o.position[3]));
        }
        QPalette pal = win->palette();
        pal.setColor(QPalette::Window, to_qcolor(o.color));
        // A plain child widget does not paint its own background unless asked to, so the figure's
        // colour needs this.
        win->centralWidget()->setAutoFillBackground(true);
        win->centralWidget()->setPalette(pal);
        if (o.visible == "off")
            win->hide();
        // The canvas is drawn from the figure's state too, so a change to the figure repaints the
        // axes directly under it.
        for (handle c : o.children)
            if (rt_.get(c).type == object_type::axes)
                repaint_axes_of(c);
        break;
    }
    case object_type::panel:
        static_cast<QGroupBox*>(it.widget)->setTitle(q(o.string));
        place(h, it);
        break;
    case object_type::axes:
        repaint_axes_of(h);
        place(h, it);
        break;
    case object_type::menu:
        if (it.menu) {
            it.menu->setTitle(q(o.label));
        } else if (it.action) {
            it.action->setText(q(o.label));
            it.action->setShortcut(QKeySequence(q(o.accelerator)));
            it.action->setEnabled(o.enable != "off");
        }
        break;
    case object_type::control: {
        QWidget* w = it.widget;
        // "inactive" counts as enabled here. An edit field in that state is made read-only below,
        // and it takes focus by click but not by Tab, so its text can still be selected.
        const bool enabled = o.enable != "off";
        w->setEnabled(enabled);
        w->setToolTip(q(o.tooltip));
        switch (o.style) {
        case control_style::radiobutton:
        case control_style::togglebutton: {
            auto* b = static_cast<QAbstractButton*>(w);
            b->setText(q(o.string));
            // An exact comparison works because a press stores max itself, not a computed value.
            b->setChecked(o.value == o.max);
            break;
        }
        case control_style::edit: {
            auto* e = static_cast<QLineEdit*>(w);
            // Typing comes back here through set_string, with the text already equal. Setting it
            // again would send the cursor to the end in the middle of a word.
            if (e->text() != q(o.string))
                e->setText(q(o.string));
            e->setReadOnly(o.enable == "inactive");
            if (o.enable == "inactive")
                e->setFocusPolicy(Qt::ClickFocus);
            set_field_colours(e, o.background_color, o.foreground_color);
            break;
        }
        case control_style::pushbutton:
            static_cast<QPushButton*>(w)->setText(q(o.string));
            break;
        case control_style::text:
            static_cast<QLabel*>(w)->setText(q(o.string));
            break;
        }
        place(h, it);
        break;
    }
    default:
        // Lines, texts and legends end here: with no widget to update, their canvas is redrawn.
        repaint_axes_of(h);
        break;
    }
}

} // namespace loop_window

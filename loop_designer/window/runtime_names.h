#pragma once

// The runtime's names the window's code writes unqualified. A using-directive
// here would pour every runtime name into loop_window, and from there into
// each file and test that includes a window header; naming them one by one
// keeps what the window leans on visible and stops the leak at this list.
// Functions called with a runtime argument (plot, title, axes, ...) are
// found by argument lookup and need no declaration here.
#include "runtime/expression.h"
#include "runtime/matrix.h"
#include "runtime/plotting.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "runtime/value.h"

namespace loop_window {

namespace colours = loop_runtime::colours;

using loop_runtime::control_style;
using loop_runtime::eval_result;
using loop_runtime::evaluate_expression;
using loop_runtime::field_value;
using loop_runtime::file_choice;
using loop_runtime::file_filter;
using loop_runtime::graphics_object;
using loop_runtime::grid_cell;
using loop_runtime::handle;
using loop_runtime::legend_result;
using loop_runtime::matrix;
using loop_runtime::object_type;
using loop_runtime::plot_colour_order;
using loop_runtime::property;
using loop_runtime::rgb;
using loop_runtime::runtime;
using loop_runtime::runtime_error;
using loop_runtime::runtime_observer;
using loop_runtime::runtime_services;
using loop_runtime::series;

} // namespace loop_window

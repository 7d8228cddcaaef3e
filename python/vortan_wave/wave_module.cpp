// vortan_wave._core: the waveform load core (wave_load.h) and peak_thin's
// rule as Python functions. The Python half of the package (__init__.py) wraps the
// result in Waveforms and turns the reader's notes into warnings.
#include "peak_thin_core.h"
#include "wave_load.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <complex>
#include <memory>

namespace py = pybind11;
using vortan::waveform::wave_file;
using vortan::waveform::wave_signal;

namespace {

// The signal's memory as an array without a copy: the array's base is a
// capsule holding one reference to the buffer's owner, released when numpy
// frees the array.
py::array to_array(const wave_signal& s) {
    auto* keep = new std::shared_ptr<void>(s.owner);
    py::capsule base(keep, [](void* p) { delete static_cast<std::shared_ptr<void>*>(p); });
    const auto item = static_cast<py::ssize_t>(s.complex ? 2 * sizeof(double) : sizeof(double));
    py::dtype type = s.complex ? py::dtype::of<std::complex<double>>() : py::dtype::of<double>();
    const auto rows = static_cast<py::ssize_t>(s.rows);
    if (!s.swept)
        return py::array(type, {rows}, {item}, s.data, base);
    return py::array(type, {rows, static_cast<py::ssize_t>(s.sweeps)},
                     {item, item * static_cast<py::ssize_t>(s.sweep_stride)}, s.data, base);
}

// What the file says a signal is, or None.
py::object kind_name(vortan::waveform::signal_kind kind) {
    using vortan::waveform::signal_kind;
    switch (kind) {
    case signal_kind::time:
        return py::str("time");
    case signal_kind::voltage:
        return py::str("voltage");
    case signal_kind::current:
        return py::str("current");
    case signal_kind::frequency:
        return py::str("frequency");
    case signal_kind::unknown:
        break;
    }
    return py::none();
}

py::dict load(const std::string& path) {
    wave_file file;
    {
        // The reading is all ours: other threads run meanwhile.
        py::gil_scoped_release unlocked;
        file = vortan::waveform::load_file(path);
    }
    py::list names;
    py::list arrays;
    py::list kinds;
    for (const wave_signal& s : file.signals) {
        names.append(py::str(s.name));
        arrays.append(to_array(s));
        kinds.append(kind_name(s.kind));
    }
    py::list sweep_names;
    py::list sweep_arrays;
    for (const wave_signal& s : file.sweep_values) {
        sweep_names.append(py::str(s.name));
        sweep_arrays.append(to_array(s));
    }
    py::list notes;
    for (const std::string& note : file.notes)
        notes.append(py::str(note));
    py::dict out;
    out["format"] = file.format;
    out["analysis"] = file.analysis.empty() ? py::object(py::none()) : py::str(file.analysis);
    out["names"] = names;
    out["arrays"] = arrays;
    out["kinds"] = kinds;
    out["sweep_names"] = sweep_names;
    out["sweep_arrays"] = sweep_arrays;
    out["notes"] = notes;
    return out;
}

using column_array = py::array_t<double, py::array::f_style | py::array::forcecast>;

// peak_thin's rule on numpy arrays: 1-D traces or rows x columns matrices,
// thinned to `points` rows (two per interval). A trace the rule leaves
// alone comes back as it was given.
py::tuple thin(py::array x_in, py::array y_in, std::size_t points) {
    if (points < 2)
        throw py::value_error("thin: points must be 2 or more");
    const column_array x = column_array::ensure(x_in);
    const column_array y = column_array::ensure(y_in);
    if (!x || !y || x.ndim() < 1 || x.ndim() > 2 || y.ndim() < 1 || y.ndim() > 2)
        throw py::value_error("thin: x and y must be 1-D or 2-D arrays of numbers");
    auto shape = [](const column_array& a) {
        return peak_thin_core::column_matrix{a.data(), static_cast<std::size_t>(a.shape(0)),
                                             a.ndim() == 2 ? static_cast<std::size_t>(a.shape(1))
                                                           : std::size_t{1}};
    };
    const peak_thin_core::column_matrix xm = shape(x);
    const peak_thin_core::column_matrix ym = shape(y);
    if (xm.rows != ym.rows)
        throw py::value_error("thin: x and y must have the same number of rows");
    const std::size_t intervals = points / 2;
    if (!peak_thin_core::thins(xm, intervals))
        return py::make_tuple(x_in, y_in);
    auto out_shape = [&](const column_array& a, std::size_t cols) {
        return a.ndim() == 2 ? std::vector<py::ssize_t>{static_cast<py::ssize_t>(2 * intervals),
                                                        static_cast<py::ssize_t>(cols)}
                             : std::vector<py::ssize_t>{static_cast<py::ssize_t>(2 * intervals)};
    };
    column_array x_new(out_shape(x, xm.cols));
    column_array y_new(out_shape(y, ym.cols));
    {
        py::gil_scoped_release unlocked;
        peak_thin_core::thin(xm, ym, intervals, x_new.mutable_data(), y_new.mutable_data());
    }
    return py::make_tuple(x_new, y_new);
}

} // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "Native half of vortan_wave: the waveform readers and peak_thin's rule.";
    py::register_exception<vortan::waveform::load_error>(m, "FormatError", PyExc_ValueError);
    m.def("load", &load, py::arg("path"),
          "Reads a waveform file; a dict of names, arrays and what the file says of itself.");
    m.def("thin", &thin, py::arg("x"), py::arg("y"), py::arg("points"),
          "Thins y over x to `points` rows, keeping each interval's smallest and largest y.");
}

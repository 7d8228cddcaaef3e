// vortan_loop._core: the design engine for Python. A run is the batch's own
// run of the design; the curves of its cases and the tolerance samples are
// numpy arrays. The package's Python half turns them into results and tables.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <stdexcept>

#include "design_run.h"
#include "engine/numeric/polynomial.h"
#include "engine/parts/message_sink.h"
#include "engine/plot_data.h"
#include "window/parts_input_table.h"

namespace py = pybind11;
using namespace vortan_loop;

namespace {

using real_array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The bounds check for every call that takes a case number. The index is unsigned, so a negative
// Python index is refused in the argument conversion and does not count from the end.
const loop_engine::closed_loop& case_of(const design_run& r, std::size_t i) {
    if (i >= r.cases.size())
        throw py::index_error("no case " + std::to_string(i) + " (the run drew " +
                              std::to_string(r.cases.size()) + ")");
    // The reference points into the run, so it is good only as long as the run lives; callers use
    // it within one call and return copies.
    return r.cases[i];
}

// Copies into memory that numpy owns, so the array stays valid after the vector or the run has
// gone.
py::array_t<std::complex<double>> complex_array(const loop_engine::complex_vector& v) {
    py::array_t<std::complex<double>> out(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), out.mutable_data());
    return out;
}

py::array_t<double> real_of(const std::vector<double>& v) {
    py::array_t<double> out(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), out.mutable_data());
    return out;
}

// H(j 2 pi f) of the closed loop at every f.
py::array_t<std::complex<double>> transfer(const design_run& r, std::size_t i, real_array f) {
    const loop_engine::closed_loop& loop = case_of(r, i);
    // The result takes the shape of f, so a two-dimensional grid comes back two-dimensional. One
    // flat index serves both arrays because real_array forces f into contiguous row-major doubles
    // and the new array has the same layout.
    py::array_t<std::complex<double>> out(f.request().shape);
    const double* in = f.data();
    std::complex<double>* h = out.mutable_data();
    for (py::ssize_t k = 0; k < f.size(); ++k) {
        // Frequencies come in hertz and the polynomials take s in radians per second: f = 1e6
        // gives s = j 6.283e6.
        const std::complex<double> s(0.0, 2.0 * M_PI * in[k]);
        h[k] =
            loop_engine::polyval(loop.closed_zeros, s) / loop_engine::polyval(loop.closed_poles, s);
    }
    return out;
}

// The step plot's samples up to t_end: (t, g).
py::tuple step(const design_run& r, std::size_t i, double t_end) {
    // Written as a negated comparison so that NaN is refused too; t_end <= 0 would let it through.
    if (!(t_end > 0))
        throw py::value_error("step: the end time must be positive");
    // A new sink for each call, so the message raised below belongs to this curve and not to an
    // earlier one.
    loop_engine::parts::message_sink sink;
    auto curve = loop_engine::step_plot_data(case_of(r, i), loop_engine::entry_value::row({0.0}),
                                             loop_engine::entry_value::row({t_end}), r.fo, sink);
    if (!curve)
        throw py::value_error("step: " + sink.first_message);
    return py::make_tuple(real_of(curve->t), real_of(curve->g));
}

py::dict noise(const design_run& r, std::size_t i) {
    // The index is checked before the noise setup, so a bad case number raises IndexError even for
    // a run without spectra.
    const loop_engine::closed_loop& loop = case_of(r, i);
    if (!r.noise)
        throw py::value_error("noise: " + r.noise_error);
    const loop_engine::noise_spectra s = loop_engine::noise_case(*r.noise, loop);
    py::dict out;
    // The frequencies come from the run's setup and not from the case, so all cases of one run
    // share the same grid.
    out["f"] = real_of(r.noise->f);
    out["sd"] = real_of(s.S_sd);
    out["vco"] = real_of(s.S_vco);
    out["pfd"] = real_of(s.S_pfd);
    out["total"] = real_of(s.S_tn);
    out["integrated"] = s.integ_noise;
    out["jitter_fs"] = s.rms_jitter;
    return out;
}

// The one way to the tolerance model: each binding that needs it raises the same ValueError, with
// the stored reason, instead of reading an empty optional.
const tolerance_model& model_of(const design_run& r) {
    if (!r.tolerance)
        throw py::value_error("no parts to draw: " + r.tolerance_error);
    return *r.tolerance;
}

// Samples first .. first+count-1 as columns; the engine runs without the
// interpreter's lock, so threads draw at once.
py::dict tolerance(const design_run& r, std::uint64_t seed, std::uint64_t first, std::size_t count,
                   double r_tol, double c_tol, bool normal) {
    const tolerance_model& m = model_of(r);
    // run_samples steps its rows by the number of parts present, and part_names() lists exactly
    // those, so the two widths agree. With 5 parts, sample k starts at element 5 * k of the
    // row-major array.
    const std::size_t width = m.part_names().size();
    py::array_t<double> parts({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(width)});
    py::array_t<double> fc(count), pm(count), lock(count);
    py::object jitter = py::none();
    // The raw pointers are taken here, while the interpreter's lock is still held. The arrays they
    // point into are locals of this function, so they outlive the unlocked block.
    tolerance_columns cols{parts.mutable_data(), fc.mutable_data(), pm.mutable_data(),
                           lock.mutable_data(), nullptr};
    if (m.band) {
        py::array_t<double> j(count);
        cols.jitter_band_fs = j.mutable_data();
        // This assignment shares j's array and adds a reference; without it the buffer would be
        // freed at the end of this block and cols would keep a dangling pointer.
        jitter = j;
    }
    const tolerance_draw d{r_tol, c_tol, normal, seed};
    {
        // Until the closing brace nothing may touch a Python object: run_samples gets only C++
        // data and raw pointers. The brace takes the lock back before the dictionary is built.
        py::gil_scoped_release unlocked;
        run_samples(m, d, first, count, cols);
    }
    py::dict out;
    out["parts"] = parts;
    out["fc"] = fc;
    out["phase_margin"] = pm;
    out["lock_time_s"] = lock;
    out["jitter_band_fs"] = jitter;
    return out;
}

} // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The loop designer's engine: design runs, their curves and tolerance samples";
    // No constructor is bound, so Python gets a Run only from run(), and its fields are read-only
    // there.
    py::class_<design_run>(m, "Run")
        .def_readonly("status", &design_run::status)
        .def_readonly("report", &design_run::report)
        .def_readonly("said", &design_run::said)
        .def_readonly("error_title", &design_run::error_title)
        .def_readonly("error_message", &design_run::error_message)
        .def_readonly("order", &design_run::order)
        .def_readonly("type", &design_run::type)
        .def_readonly("fo", &design_run::fo)
        .def("case_count", [](const design_run& r) { return r.cases.size(); })
        .def("poles",
             [](const design_run& r, std::size_t i) {
                 // Worked out again from the stored loop at each call; nothing is cached in the
                 // run.
                 return complex_array(loop_engine::closed_loop_pole_zero(case_of(r, i)).pole_vals);
             })
        .def("zeros",
             [](const design_run& r, std::size_t i) {
                 return complex_array(loop_engine::closed_loop_pole_zero(case_of(r, i)).zero_vals);
             })
        .def("transfer", &transfer)
        .def("step", &step)
        .def("noise", &noise)
        .def_property_readonly("tolerance_error",
                               [](const design_run& r) {
                                   // None means the tolerance calls will work. Otherwise this
                                   // gives the reason as a string, so Python can ask without
                                   // catching an exception.
                                   return r.tolerance ? py::object(py::none())
                                                      : py::object(py::str(r.tolerance_error));
                               })
        .def("part_names", [](const design_run& r) { return model_of(r).part_names(); })
        .def("part_values", [](const design_run& r) { return model_of(r).part_values(); })
        .def("part_is_capacitor",
             [](const design_run& r) { return model_of(r).part_is_capacitor(); })
        .def("has_band", [](const design_run& r) { return model_of(r).band.has_value(); })
        .def("tolerance", &tolerance, py::arg("seed"), py::arg("first"), py::arg("count"),
             py::arg("r_tol"), py::arg("c_tol"), py::arg("normal"));
    m.def("parts_inputs", [] {
        py::list out;
        // The list keeps the table's order, and each text is copied into a Python string, so the
        // result does not depend on the table's storage.
        for (const loop_window::parts_input& row : loop_window::parts_input_table()) {
            py::dict d;
            d["name"] = std::string(row.name);
            d["label"] = std::string(row.label);
            d["tooltip"] = std::string(row.tooltip);
            d["default"] = std::string(row.default_text);
            out.append(d);
        }
        return out;
    });
    m.def(
        "run",
        [](const std::string& design, const std::string& plot,
           const std::vector<std::pair<std::string, bool>>& clicks,
           const std::vector<std::pair<std::string, std::string>>& sets) {
            // All tags are checked before the run starts, so one bad tag at the end of the list
            // raises without any click having been worked.
            for (const auto& [tag, on] : clicks)
                if (!clickable(tag))
                    throw py::value_error("no radio or toggle " + tag);
            // Under the interpreter's lock: one headless program at a time.
            return run_recipe(design_recipe{design, plot, clicks, sets});
        },
        py::arg("design"), py::arg("plot"), py::arg("clicks"), py::arg("sets"));
}

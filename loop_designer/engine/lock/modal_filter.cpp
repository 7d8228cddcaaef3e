#include "engine/lock/modal_filter.h"

#include <Eigen/Eigenvalues>
#include <Eigen/SVD>

#include <cmath>

namespace loop_engine::lock {

namespace {

// Below this size phi1 and phi2 come from their series: expm1(x) - x loses
// the digits phi2 needs as x shrinks. The terms kept leave an error under
// 1e-17: ten below 0.1, seven below 0.01, five below 0.001 (the pump's
// pulses in lock, the most frequent case).
constexpr double series_below = 0.1;

// 1/k! for k = 0..12.
constexpr double inverse_factorial[13] = {
    1.0,        1.0,         1.0 / 2,      1.0 / 6,       1.0 / 24,       1.0 / 120,      1.0 / 720,
    1.0 / 5040, 1.0 / 40320, 1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600};

template <class T> void series(T x, double size, T& phi1, T& phi2) {
    // phi1 = sum x^k/(k+1)!, phi2 = sum x^k/(k+2)!, k = 0..terms, by Horner.
    const int terms = size < 1e-3 ? 5 : size < 1e-2 ? 7 : 10;
    T p1 = T(inverse_factorial[terms + 1]);
    T p2 = T(inverse_factorial[terms + 2]);
    for (int k = terms - 1; k >= 0; --k) {
        p1 = p1 * x + T(inverse_factorial[k + 1]);
        p2 = p2 * x + T(inverse_factorial[k + 2]);
    }
    phi1 = p1;
    phi2 = p2;
}

// e^x - 1 without cancellation for complex x = a + ib:
// e^a cos b - 1 = expm1(a) cos b - 2 sin^2(b/2).
cplx expm1(cplx x) {
    const double a = x.real();
    const double b = x.imag();
    const double s = std::sin(b / 2.0);
    const double em1 = std::expm1(a);
    return {em1 * std::cos(b) - 2.0 * s * s, (em1 + 1.0) * std::sin(b)};
}

} // namespace

mode_step step_of(cplx x) {
    mode_step s;
    if (x == 0.0) // the integrator
        return {1.0, 1.0, 0.5};
    if (x.imag() == 0.0) {
        const double r = x.real();
        double p1, p2;
        if (std::abs(r) < series_below) {
            series(r, std::abs(r), p1, p2);
        } else {
            const double em1 = std::expm1(r);
            p1 = em1 / r;
            p2 = (em1 - r) / (r * r);
        }
        s.e = 1.0 + r * p1;
        s.phi1 = p1;
        s.phi2 = p2;
        return s;
    }
    const double size = std::abs(x.real()) + std::abs(x.imag()); // >= |x|, cheaper
    if (size < series_below) {
        series(x, size, s.phi1, s.phi2);
        s.e = 1.0 + x * s.phi1;
    } else {
        const cplx em1 = expm1(x);
        s.e = em1 + 1.0;
        s.phi1 = em1 / x;
        s.phi2 = (em1 - x) / (x * x);
    }
    return s;
}

std::optional<modal_filter> modal_filter::create(const state_space& s, std::string& why) {
    const auto n = static_cast<std::size_t>(s.A.rows());
    if (n == 0 || s.A.cols() != s.A.rows() || static_cast<std::size_t>(s.B.size()) != n ||
        static_cast<std::size_t>(s.C.size()) != n) {
        why = "the filter's state-space model is malformed";
        return std::nullopt;
    }
    if (n > max_modes) {
        why = "the filter has more than 8 capacitors";
        return std::nullopt;
    }
    if (!s.A.allFinite() || !s.B.allFinite() || !s.C.allFinite() || !std::isfinite(s.D)) {
        why = "the filter's state-space model is not finite";
        return std::nullopt;
    }
    Eigen::EigenSolver<Eigen::MatrixXd> eig(s.A);
    if (eig.info() != Eigen::Success) {
        why = "the filter's poles cannot be found";
        return std::nullopt;
    }
    const Eigen::MatrixXcd V = eig.eigenvectors();
    const Eigen::VectorXcd lambda = eig.eigenvalues();
    // Repeated poles leave V (nearly) singular: no set of modes splits such
    // a filter, and the rounded parts of a real design never land on one.
    Eigen::JacobiSVD<Eigen::MatrixXcd> svd(V);
    const auto sv = svd.singularValues();
    if (!(sv(sv.size() - 1) > 1e-10 * sv(0))) {
        why = "the filter has repeated poles";
        return std::nullopt;
    }
    const Eigen::MatrixXcd Vinv = V.inverse();
    const Eigen::VectorXcd b = Vinv * s.B.cast<cplx>();
    const Eigen::RowVectorXcd c = s.C.cast<cplx>() * V;
    const double scale = s.A.cwiseAbs().maxCoeff();

    modal_filter f;
    f.D_ = s.D;
    std::size_t zeros = 0;
    for (std::size_t j = 0; j < n; ++j) {
        cplx l = lambda(static_cast<Eigen::Index>(j));
        const bool zero = std::abs(l) <= 1e-9 * scale;
        const bool real = zero || std::abs(l.imag()) <= 1e-12 * std::abs(l);
        if (!real && l.imag() < 0.0)
            continue; // its conjugate is kept and counted twice
        const std::size_t k = f.count_++;
        f.lambda_[k] = zero ? cplx(0.0) : real ? cplx(l.real()) : l;
        f.b_[k] = b(static_cast<Eigen::Index>(j));
        f.c_[k] = (real ? 1.0 : 2.0) * c(static_cast<Eigen::Index>(j));
        if (zero) {
            ++zeros;
            f.integrator_ = k;
            f.integrator_gain_ = (f.c_[k] * f.b_[k]).real();
        }
    }
    if (zeros != 1 || !(std::abs(f.integrator_gain_) > 0.0)) {
        why = "the filter does not integrate the pump's current once (it needs exactly one pole "
              "at zero frequency)";
        return std::nullopt;
    }
    return f;
}

filter_state modal_filter::at_rest(double v_start) const {
    filter_state x;
    x.z[integrator_] = v_start / c_[integrator_];
    return x;
}

double modal_filter::voltage(const filter_state& x, double i) const {
    double v = D_ * i;
    for (std::size_t j = 0; j < count_; ++j)
        v += (c_[j] * x.z[j]).real();
    return v;
}

double modal_filter::voltage_after(const filter_state& x, double i, double h) const {
    filter_state next;
    advance(x, i, h, &next);
    return voltage(next, i);
}

double modal_filter::advance(const filter_state& x, double i, double h, filter_state* next) const {
    double integral = D_ * i * h;
    for (std::size_t j = 0; j < count_; ++j) {
        const mode_step s = step_of(lambda_[j] * h);
        const cplx bi = b_[j] * i;
        integral += (c_[j] * (h * s.phi1 * x.z[j] + h * h * s.phi2 * bi)).real();
        if (next)
            next->z[j] = s.e * x.z[j] + h * s.phi1 * bi;
    }
    return integral;
}

} // namespace loop_engine::lock

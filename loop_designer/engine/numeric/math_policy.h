#pragma once

// What a domain or overflow error does inside the engine, decided once: the
// special functions return NaN or infinity and set errno instead of throwing,
// so nothing thrown by the maths can cross into a window callback. The engine
// passes such values on; the dominant-pole and jitter rules then report them.
#include <boost/math/policies/policy.hpp>

namespace loop_engine::math_policy {

using policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::pole_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>>;

} // namespace loop_engine::math_policy

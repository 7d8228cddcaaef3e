#pragma once

#include <optional>
#include <string>
#include <utility>

namespace loop_engine::parts {

// A value, or the text saying why there is none. The parts code refuses
// instead of showing a value it cannot stand behind; the caller shows the
// text where the value would have been.
template <class T> struct checked {
    std::optional<T> value;
    std::string error;

    checked(T v) : value(std::move(v)) {}
    static checked refused(std::string why) {
        checked c;
        c.error = std::move(why);
        return c;
    }

    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    const T* operator->() const { return &*value; }

  private:
    checked() = default;
};

} // namespace loop_engine::parts

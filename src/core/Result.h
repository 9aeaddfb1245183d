// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sw {

/** An error that names the file (or thing) it is about and says what went wrong. */
struct Error {
    std::string message;
};

/**
 * A value or an Error. The core reports failures this way and never shows anything;
 * the message box, or the line on standard error, happens once at the edge.
 */
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(m_v); }
    const T& value() const& { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(m_v); }

private:
    std::variant<T, Error> m_v;
};

/** Result of an operation that yields nothing but success. */
struct Done {};
using Status = Result<Done>;
inline Status success() { return Done{}; }

}  // namespace sw

#pragma once

// A value or the reason there is none; failures cross module boundaries as values.

#include <optional>
#include <string>
#include <utility>

namespace tomewick {

// Marked so a caller cannot drop a failure by ignoring the value.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    static Result failure(std::string reason) { return Result(std::nullopt, std::move(reason)); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    T& operator*() & { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const std::string& error() const { return m_error; }

private:
    Result(std::nullopt_t, std::string reason) : m_error(std::move(reason)) {}
    std::optional<T> m_value;
    std::string m_error;
};

// For operations that return nothing but may fail.
struct Done {};
using Status = Result<Done>;
inline Status success() {
    return Done{};
}

}  // namespace tomewick

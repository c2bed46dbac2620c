// Keeping allocation failures inside the library: public calls report running out
// of memory (or a size no container can hold) through their failure value.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace KivCommon {

// Runs fn and returns its result, or `failure` when fn runs out of memory. fn must
// leave every object it touched valid when it throws.
template <class Fn>
std::invoke_result_t<Fn&> NoThrow(std::type_identity_t<std::invoke_result_t<Fn&>> failure, Fn&& fn) noexcept {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return failure;
    } catch (const std::length_error&) {
        return failure;
    }
}

// Runs fn, which returns nothing; false when it ran out of memory.
template <class Fn>
bool Completed(Fn&& fn) noexcept {
    return NoThrow(false, [&] {
        fn();
        return true;
    });
}

// Gives a container n elements (kept ones unchanged, new ones value-initialised);
// false, with the container as it was, when the memory is not there.
template <class C>
bool TryResize(C& c, std::size_t n) noexcept {
    return Completed([&] { c.resize(n); });
}

// Makes a container n copies of v; false, with the container as it was, when the
// memory is not there.
template <class C, class T>
bool TryAssign(C& c, std::size_t n, const T& v) noexcept {
    return Completed([&] { c.assign(n, v); });
}

// A process-wide object built in static storage on first use and never destroyed,
// so that it stays usable during static destruction. Building it allocates nothing.
template <class T>
T& Lasting() noexcept {
    static_assert(std::is_nothrow_default_constructible_v<T>);
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* const object = ::new (static_cast<void*>(storage)) T();
    return *object;
}

}  // namespace KivCommon

// A non-owning reference to a callable: calling through it allocates nothing, so the
// band splitter can take any lambda without a copy.
#pragma once

#include <memory>
#include <type_traits>

namespace KivCommon {

template <class Signature>
class FunctionRef;

template <class R, class... A>
class FunctionRef<R(A...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef(F&& f) noexcept  // NOLINT(google-explicit-constructor): used like a function
        : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          m_call([](void* object, A... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(static_cast<A>(a)...);
          }) {}

    R operator()(A... a) const { return m_call(m_object, static_cast<A>(a)...); }

private:
    void* m_object;
    R (*m_call)(void*, A...);
};

}  // namespace KivCommon

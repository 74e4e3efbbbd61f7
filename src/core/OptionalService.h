// A hook that the program may leave uninstalled. Its absence shows where it
// is called: a hook that answers gives std::nullopt when it is absent, so the
// caller writes its fallback at the call (`hook.Call(path).value_or(false)`);
// one that answers nothing is skipped and Call says whether it ran. There is
// no conversion to bool, so `hook && hook(...)` does not compile.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace qm {

template <class Signature>
class TOptionalService;

template <class R, class... Args>
class TOptionalService<R(Args...)> {
 public:
  using TFunction = std::function<R(Args...)>;
  // What Call gives: whether the hook ran, or its answer if it is present.
  using TAnswer = std::conditional_t<std::is_void_v<R>, bool, std::optional<std::decay_t<R>>>;

  TOptionalService() = default;
  TOptionalService(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TOptionalService> &&
                                              std::is_constructible_v<TFunction, F&&>>>
  TOptionalService(F&& function) : function_(std::forward<F>(function)) {}

  bool Present() const { return static_cast<bool>(function_); }

  TAnswer Call(Args... args) const {
    if constexpr (std::is_void_v<R>) {
      if (!function_) return false;
      function_(std::forward<Args>(args)...);
      return true;
    } else {
      if (!function_) return std::nullopt;
      return function_(std::forward<Args>(args)...);
    }
  }

 private:
  TFunction function_;
};

}  // namespace qm

// The bits of one value as a value of another type of the same size, like
// std::bit_cast, which the web build's C++ library does not have yet. Both
// compilers provide the builtin that std::bit_cast is made of.
#pragma once

#include <type_traits>

namespace base {

template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bitCast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace base

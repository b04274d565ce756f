// A case of a parameterised test printed by its name, never by its bytes, so
// that a failure says which case failed ("GetParam() = CtrlEnd"). A test file
// brings it in with `using test_support::PrintTo;` in the namespace of its
// cases, where GoogleTest looks for a printer.
#pragma once

#include <ostream>
#include <string_view>

namespace test_support {

template <typename Case>
requires requires(const Case& c) {
  std::string_view(c.name);
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace test_support

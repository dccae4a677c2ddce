#pragma once
// The plain name of a type (no namespace), known at compile time.
#include <string_view>

namespace eng {

template <class T>
constexpr std::string_view TypeName() {
    std::string_view f = __PRETTY_FUNCTION__;
    const std::size_t eq = f.find("T = ");
    f = f.substr(eq + 4);
    const std::size_t end = f.find_first_of(";]");
    f = f.substr(0, end);
    const std::size_t colon = f.rfind("::");
    return colon == std::string_view::npos ? f : f.substr(colon + 2);
}

}  // namespace eng

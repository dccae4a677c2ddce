#pragma once
// C++20 coroutines under one name on every toolchain: `eng::coro` is the standard library's
// namespace where it has <coroutine>, else that of the Coroutines TS header (emscripten's
// clang 14 libc++ has only <experimental/coroutine>). The compiler's machinery is the same.
#if __has_include(<coroutine>)
#include <coroutine>
namespace eng {
namespace coro = std;
}
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace eng {
namespace coro = std::experimental;
}
#else
#error "No coroutine support in this standard library"
#endif

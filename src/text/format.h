// Formats into a caller's buffer of `size` bytes with the runtime's own
// formatter. The result follows one of two conventions, and callers must
// accept both: the full length of the text (C99), or -1 / `size` without a
// terminator when the text does not fit (the Windows runtime, which the stub
// uses to stay small). A result in 0..size-1 is always terminated.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace inst {

#if defined(__GNUC__)
__attribute__((format(printf, 3, 0)))
#endif
inline int FormatInto(char* buffer, size_t size, const char* format, va_list args) {
#if defined(_WIN32)
  return _vsnprintf(buffer, size, format, args);
#else
  return std::vsnprintf(buffer, size, format, args);
#endif
}

// FormatInto with the arguments in the call; true when the whole text fit
// (and is terminated). Use this, never std::snprintf: in the Windows build
// that is the C99 formatter of the compiler's runtime, which would add a
// whole formatting library to the stub.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
inline bool FormatBuffer(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = FormatInto(buffer, size, format, args);
  va_end(args);
  return written >= 0 && static_cast<size_t>(written) < size;
}

}  // namespace inst

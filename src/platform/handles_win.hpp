// Owning types for Windows handles, one per kind, in the spirit of WIL.
#pragma once

#include <windows.h>

#include <utility>

namespace velmo {

template <class T, auto Close, auto Invalid>
class unique_any {
 public:
  unique_any() = default;
  explicit unique_any(T value) : value_(value) {}
  unique_any(unique_any&& other) noexcept : value_(std::exchange(other.value_, invalid())) {}
  unique_any& operator=(unique_any&& other) noexcept {
    if (this != &other) reset(std::exchange(other.value_, invalid()));
    return *this;
  }
  unique_any(const unique_any&) = delete;
  unique_any& operator=(const unique_any&) = delete;
  ~unique_any() { reset(); }

  T get() const { return value_; }
  T* put() {
    reset();
    return &value_;
  }
  T release() { return std::exchange(value_, invalid()); }
  void reset(T value = invalid()) {
    if (value_ != invalid()) Close(value_);
    value_ = value;
  }
  explicit operator bool() const { return value_ != invalid(); }

 private:
  static T invalid() { return reinterpret_cast<T>(Invalid); }
  T value_ = invalid();
};

inline void close_handle(HANDLE h) { CloseHandle(h); }
inline void close_hkey(HKEY k) { RegCloseKey(k); }
inline void close_find(HANDLE h) { FindClose(h); }

// Kernel handles whose invalid value is NULL (processes, threads, events).
using unique_handle = unique_any<HANDLE, close_handle, 0>;
// File handles, whose invalid value is INVALID_HANDLE_VALUE.
using unique_file = unique_any<HANDLE, close_handle, -1>;
// Folder listings (FindFirstFileExW), whose invalid value is INVALID_HANDLE_VALUE.
using unique_find = unique_any<HANDLE, close_find, -1>;
// Registry keys opened by the program; predefined roots are never wrapped.
using unique_hkey = unique_any<HKEY, close_hkey, 0>;

}  // namespace velmo

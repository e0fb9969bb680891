// Owning types for COM, in the spirit of WIL: an interface pointer that is
// released once, a string that the system allocated with CoTaskMemAlloc, and the
// per-thread COM initialisation undone at the end of its scope.
#pragma once

#include <objbase.h>

#include <utility>

namespace velmo {

template <class T>
class com_ptr {
 public:
  com_ptr() = default;
  com_ptr(com_ptr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  com_ptr& operator=(com_ptr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.ptr_, nullptr));
    return *this;
  }
  com_ptr(const com_ptr&) = delete;
  com_ptr& operator=(const com_ptr&) = delete;
  ~com_ptr() { reset(); }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // For functions that hand out a new reference.
  T** put() {
    reset();
    return &ptr_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

  void reset(T* ptr = nullptr) {
    if (ptr_ != nullptr) ptr_->Release();
    ptr_ = ptr;
  }

 private:
  T* ptr_ = nullptr;
};

class unique_cotaskmem_string {
 public:
  unique_cotaskmem_string() = default;
  unique_cotaskmem_string(unique_cotaskmem_string&& other) noexcept
      : ptr_(std::exchange(other.ptr_, nullptr)) {}
  unique_cotaskmem_string& operator=(unique_cotaskmem_string&& other) noexcept {
    if (this != &other) reset(std::exchange(other.ptr_, nullptr));
    return *this;
  }
  unique_cotaskmem_string(const unique_cotaskmem_string&) = delete;
  unique_cotaskmem_string& operator=(const unique_cotaskmem_string&) = delete;
  ~unique_cotaskmem_string() { reset(); }

  const wchar_t* get() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  wchar_t** put() {
    reset();
    return &ptr_;
  }
  void reset(wchar_t* ptr = nullptr) {
    if (ptr_ != nullptr) CoTaskMemFree(ptr_);
    ptr_ = ptr;
  }

 private:
  wchar_t* ptr_ = nullptr;
};

// CoInitializeEx for this thread, undone by CoUninitialize when the scope ends,
// only when it succeeded.
class unique_com_init {
 public:
  explicit unique_com_init(DWORD flags) : result_(CoInitializeEx(nullptr, flags)) {}
  unique_com_init(const unique_com_init&) = delete;
  unique_com_init& operator=(const unique_com_init&) = delete;
  ~unique_com_init() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  bool ok() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

}  // namespace velmo

// Move-only owners for Win32 resources, all from one template with the "invalid" value built in.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace qvx {

// Owns one handle and closes it exactly when it is replaced or the owner dies. Traits supplies the
// handle type, the value that means "nothing held" and the closing call, so handles of the same
// C++ type can still be closed differently.
template <typename Traits>
class unique_resource {
 public:
  using value_type = typename Traits::type;
  unique_resource() = default;
  explicit unique_resource(value_type v) : v_(v) {}
  ~unique_resource() { reset(); }
  unique_resource(unique_resource&& o) noexcept : v_(std::exchange(o.v_, Traits::invalid())) {}
  unique_resource& operator=(unique_resource&& o) noexcept {
    // The source is emptied before reset closes the old value here, so the two owners never hold
    // the same handle.
    if (this != &o) reset(std::exchange(o.v_, Traits::invalid()));
    return *this;
  }
  unique_resource(const unique_resource&) = delete;
  unique_resource& operator=(const unique_resource&) = delete;

  value_type get() const { return v_; }
  explicit operator bool() const { return v_ != Traits::invalid(); }
  void reset(value_type v = Traits::invalid()) {
    // Do not pass the value already held: it would be closed and then stored again.
    if (v_ != Traits::invalid()) Traits::close(v_);
    v_ = v;
  }
  // Ownership passes to the caller, who must now close the value.
  [[nodiscard]] value_type release() { return std::exchange(v_, Traits::invalid()); }
  // For out-parameters: closes the current value and hands out its address.
  value_type* put() {
    // Without this the API would overwrite the old handle and leak it. Whatever is written to the
    // address is owned from then on.
    reset();
    return &v_;
  }

 private:
  value_type v_ = Traits::invalid();
};

// CreateFile reports failure as INVALID_HANDLE_VALUE, not null. Held under HandleTraits, a failed
// open would test as true.
struct FileHandleTraits {
  using type = HANDLE;
  static type invalid() { return INVALID_HANDLE_VALUE; }
  static void close(type h) { ::CloseHandle(h); }
};
// For calls such as CreateEvent that return null on failure.
struct HandleTraits {
  using type = HANDLE;
  static type invalid() { return nullptr; }
  static void close(type h) { ::CloseHandle(h); }
};
struct HkeyTraits {
  using type = HKEY;
  static type invalid() { return nullptr; }
  static void close(type h) { ::RegCloseKey(h); }
};
struct HmoduleTraits {
  using type = HMODULE;
  static type invalid() { return nullptr; }
  static void close(type h) { ::FreeLibrary(h); }
};
// Search handles need FindClose; CloseHandle is not valid for them.
struct FindTraits {
  using type = HANDLE;
  static type invalid() { return INVALID_HANDLE_VALUE; }
  static void close(type h) { ::FindClose(h); }
};
// DestroyWindow works only on the thread that created the window, so the owner must be reset or
// destroyed there.
struct WindowTraits {
  using type = HWND;
  static type invalid() { return nullptr; }
  static void close(type h) { ::DestroyWindow(h); }
};
// Select the object out of any device context before its owner goes, as DeleteObject fails on a
// selected one.
struct GdiTraits {
  using type = HGDIOBJ;
  static type invalid() { return nullptr; }
  static void close(type h) { ::DeleteObject(h); }
};
// TRUE means discard. To commit, take the handle with release() and call EndUpdateResourceW with
// FALSE.
struct ResourceUpdateTraits {  // an update that was never committed is discarded
  using type = HANDLE;
  static type invalid() { return nullptr; }
  static void close(type h) { ::EndUpdateResourceW(h, TRUE); }
};

using unique_file = unique_resource<FileHandleTraits>;    // CreateFile
using unique_handle = unique_resource<HandleTraits>;      // processes, threads, events, timers
using unique_hkey = unique_resource<HkeyTraits>;
using unique_hmodule = unique_resource<HmoduleTraits>;
using unique_find = unique_resource<FindTraits>;
using unique_hwnd = unique_resource<WindowTraits>;
using unique_gdi = unique_resource<GdiTraits>;
using unique_resource_update = unique_resource<ResourceUpdateTraits>;

// A COM interface pointer that releases its reference.
template <typename T>
class com_ptr {
 public:
  com_ptr() = default;
  ~com_ptr() { reset(); }
  com_ptr(com_ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  com_ptr& operator=(com_ptr&& o) noexcept {
    // On self-assignment, reset would release the reference and leave null behind.
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  com_ptr(const com_ptr&) = delete;
  com_ptr& operator=(const com_ptr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  template <typename U>
  com_ptr<U> as() const {
    // QueryInterface adds the reference that the result owns. The result is null when this pointer
    // is null or the object lacks the interface, so test it before use.
    com_ptr<U> out;
    if (p_) p_->QueryInterface(__uuidof(U), out.put_void());
    return out;
  }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread, apartment-threaded as the shell objects require.
class com_init {
 public:
  com_init() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~com_init() {
    // S_FALSE, COM already initialized on this thread, is a success too and needs its own
    // CoUninitialize. A failure such as RPC_E_CHANGED_MODE must not be balanced.
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  com_init(const com_init&) = delete;
  com_init& operator=(const com_init&) = delete;

 private:
  HRESULT hr_;
};

}  // namespace qvx

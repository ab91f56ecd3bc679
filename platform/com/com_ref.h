// A holder of one COM reference: released when the holder goes.
#pragma once

#include <utility>

namespace winplatform {

template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller owns.
  explicit ComRef(Interface *owned) : object_(owned) {}
  ComRef(ComRef &&other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef &operator=(ComRef &&other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ComRef(const ComRef &) = delete;
  ComRef &operator=(const ComRef &) = delete;
  ~ComRef() {
    if (object_ != nullptr) object_->Release();
  }

  Interface *get() const { return object_; }
  Interface *operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Where an out-parameter call stores a new reference; the holder must be empty.
  void **out() { return reinterpret_cast<void **>(&object_); }

 private:
  Interface *object_ = nullptr;
};

}  // namespace winplatform

// gfx::Ref<T>: an owning reference to a counted object (a device object, the
// device, Direct3D, a sound buffer), as ComPtr holds a COM interface. It
// holds exactly one reference while non-null: a copy adds one, a move hands
// it on and leaves null behind, destruction and Reset give it back. A raw
// pointer comes in only by name: Adopt for a reference the caller already
// owns (what a Create... call hands out), Share for one the Ref adds itself.
#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

namespace gfx {

template <typename T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}

  // Takes over the caller's reference; nothing is added.
  [[nodiscard]] static Ref Adopt(T* object) noexcept {
    Ref r;
    r.object_ = object;
    return r;
  }
  // Adds a reference of its own; the caller keeps the one it has.
  [[nodiscard]] static Ref Share(T* object) noexcept {
    if (object) object->AddRef();
    return Adopt(object);
  }

  Ref(const Ref& other) noexcept : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  // A Ref to a derived class converts, as its pointer does (a Texture to a BaseTexture).
  template <typename U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) noexcept : Ref(Share(other.Get())) {}
  template <typename U>
    requires std::is_convertible_v<U*, T*>
  Ref(Ref<U>&& other) noexcept : object_(other.Detach()) {}

  // By value: copy and move assignment in one, and assigning a Ref to itself
  // keeps its object alive.
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_) object_->Release();
  }

  T* Get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  // Gives the reference back and leaves null.
  void Reset() noexcept { Ref().Swap(*this); }
  // Hands the reference to the caller, who must release it; leaves null.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(object_, nullptr); }
  // For a Create...(..., &out) call: gives back what is held, then lends the
  // empty slot; the reference the call writes there is adopted. Calls that
  // fail write null or nothing.
  T** Put() noexcept {
    Reset();
    return &object_;
  }
  void Swap(Ref& other) noexcept { std::swap(object_, other.object_); }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.object_ == b.object_; }
  friend bool operator==(const Ref& a, const T* b) noexcept { return a.object_ == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return !a.object_; }

 private:
  T* object_ = nullptr;
};

}  // namespace gfx

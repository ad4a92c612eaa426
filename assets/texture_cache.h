// The per-scene texture cache: one texture per asset id, loaded on first
// request. The cache holds a reference to every texture it made until it is
// cleared or destroyed.
#pragma once
#include <cstdint>
#include <map>
#include <utility>

#include "gfx/device.h"
#include "gfx/ref.h"

namespace assets {

class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  // A moved-from cache is empty.
  TextureCache(TextureCache&& other) noexcept : entries_(std::exchange(other.entries_, {})) {}
  TextureCache& operator=(TextureCache&& other) noexcept {
    entries_ = std::exchange(other.entries_, {});
    return *this;
  }

  // A reference of the caller's own to id's texture, made on `device`, or
  // null. The first request's mipmapped flag decides the levels; an entry
  // left empty by a failed load is tried again on the next request. One
  // cache serves one device: it is cleared when the device goes.
  gfx::Ref<gfx::Texture> Get(gfx::Device* device, uint16_t id, bool mipmapped);

  // Releases every texture and forgets every entry, empty ones included.
  void Clear();

  size_t EntryCount() const { return entries_.size(); }

 private:
  std::map<uint16_t, gfx::Ref<gfx::Texture>> entries_;
};

}  // namespace assets

// The per-scene texture cache: one texture per asset id, loaded on first
// request. The cache holds a reference to every texture it made until it is
// cleared or destroyed.
#pragma once
#include <cstdint>
#include <map>

#include "gfx/device.h"

namespace assets {

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache() { Clear(); }
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  TextureCache(TextureCache&& other) noexcept : entries_(std::move(other.entries_)) {
    other.entries_.clear();
  }
  TextureCache& operator=(TextureCache&& other) noexcept;

  // A new reference to id's texture (the caller releases it), or null. The
  // first request's mipmapped flag decides the levels; an entry left empty
  // by a failed load is tried again on the next request.
  gfx::Texture* Get(uint16_t id, bool mipmapped);

  // Releases every texture and forgets every entry, empty ones included.
  void Clear();

  size_t EntryCount() const { return entries_.size(); }

 private:
  std::map<uint16_t, gfx::Texture*> entries_;
};

// The cache of the unit being built or drawn, made current with its device.
TextureCache* CurrentTextureCache();
void SetCurrentTextureCache(TextureCache* cache);

// TextureCache::Get on the current cache; null when there is none.
gfx::Texture* GetCachedTexture(uint16_t id, bool mipmapped);

}  // namespace assets

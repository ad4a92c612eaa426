#include "assets/texture_cache.h"

#include "assets/texture_loader.h"

namespace assets {
namespace {
TextureCache* g_current = nullptr;
}

TextureCache& TextureCache::operator=(TextureCache&& other) noexcept {
  if (this != &other) {
    Clear();
    entries_ = std::move(other.entries_);
    other.entries_.clear();
  }
  return *this;
}

gfx::Texture* TextureCache::Get(uint16_t id, bool mipmapped) {
  gfx::Texture*& entry = entries_[id];
  if (!entry) CreateTextureFromResource(id, &entry, mipmapped);  // failure leaves it empty
  if (entry) entry->AddRef();
  return entry;
}

void TextureCache::Clear() {
  for (auto& [id, texture] : entries_) gfx::SafeRelease(texture);
  entries_.clear();
}

TextureCache* CurrentTextureCache() { return g_current; }
void SetCurrentTextureCache(TextureCache* cache) { g_current = cache; }

gfx::Texture* GetCachedTexture(uint16_t id, bool mipmapped) {
  return g_current ? g_current->Get(id, mipmapped) : nullptr;
}

}  // namespace assets

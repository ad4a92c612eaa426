/*
 * Serves textures by asset id from the current cache, loading through the texture loader on a
 * miss; with no current cache a request gives null.
 */
#include "assets/texture_cache.h"

#include "assets/texture_loader.h"

namespace assets {
namespace {
TextureCache* g_current = nullptr;
}

gfx::Ref<gfx::Texture> TextureCache::Get(uint16_t id, bool mipmapped) {
  // operator[] inserts an empty entry for a new id, so EntryCount includes failed loads.
  gfx::Ref<gfx::Texture>& entry = entries_[id];
  if (!entry) CreateTextureFromResource(id, entry.Put(), mipmapped);  // failure leaves it empty
  return entry;
}

void TextureCache::Clear() { entries_.clear(); }

TextureCache* CurrentTextureCache() { return g_current; }
void SetCurrentTextureCache(TextureCache* cache) { g_current = cache; }

gfx::Ref<gfx::Texture> GetCachedTexture(uint16_t id, bool mipmapped) {
  return g_current ? g_current->Get(id, mipmapped) : nullptr;
}

}  // namespace assets

/*
 * Finds or adds the id's map entry, has the loader fill an empty one in place, and returns a
 * reference to it.
 */
#include "assets/texture_cache.h"

#include "assets/texture_loader.h"

namespace assets {

gfx::Ref<gfx::Texture> TextureCache::Get(gfx::Device* device, uint16_t id, bool mipmapped) {
  gfx::Ref<gfx::Texture>& entry = entries_[id];
  if (!entry)
    CreateTextureFromResource(device, id, entry.Put(), mipmapped);  // failure leaves it empty
  return entry;
}

void TextureCache::Clear() { entries_.clear(); }

}  // namespace assets

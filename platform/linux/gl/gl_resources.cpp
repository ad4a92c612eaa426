// The OpenGL device's resources: formats, mip levels, the device's factory
// calls, and the back buffer as a surface.
#include "platform/linux/gl/gl_resources.h"

#include <algorithm>
#include <cstring>

#include "assets/dxt3.h"
#include "assets/mip_chain.h"
#include "platform/linux/gl/gl_device_state.h"

namespace gl {

using gfx::Format;

// Maps Direct3D formats to GL ones, lays out mip levels, moves their bytes to and from GL, and
// creates the device's textures, buffers and back buffer surface. The TexFormat picked at creation
// steers every later step on a level. A level's bytes are a CPU copy: UploadLevel sends them,
// ReleaseLevel may free them, and ReadLevel brings them back, which must happen before LockLevel
// hands out a pointer into them. The helpers act on whatever texture is bound to the target, so
// the caller binds it first.
bool MapFormat(Format f, bool s3tc, bool decodeDxt3, TexFormat* t) {
  switch (f) {
    case Format::A8R8G8B8: *t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    // The final true is given to the X formats alone, whose top bits are padding and not alpha.
    case Format::X8R8G8B8: *t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, true}; return true;
    case Format::R8G8B8: *t = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
    case Format::R5G6B5: *t = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    // The REV layout puts alpha in the top bit of the 16-bit word, then red, green and blue, which
    // is Direct3D's order.
    case Format::A1R5G5B5: *t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case Format::X1R5G5B5:
      *t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, true};
      return true;
    case Format::A4R4G4B4: *t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    case Format::DXT1:
      if (!s3tc) return false;
      *t = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false, 8};
      return true;
    case Format::DXT3:
      if (!s3tc) return false;
      *t = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false, 16};
      // GL gets plain BGRA, yet the level still counts as compressed with 16-byte blocks, so
      // callers that lock it see the DXT3 layout they expect.
      if (decodeDxt3) *t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true, false, 16, true};
      return true;
    default: return false;
  }
}

// Computes each level's size and pitch without calling GL. Zero levels asks for the full chain
// down to 1x1.
std::vector<Level> MakeLevels(uint32_t w, uint32_t h, uint32_t levels, Format f,
                              const TexFormat& tf) {
  if (levels == 0) levels = assets::FullMipLevelCount(w, h);
  std::vector<Level> out;
  for (uint32_t i = 0; i < levels; ++i) {
    Level l;
    l.width = w;
    l.height = h;
    if (tf.compressed) {
      // Blocks cover 4x4 texels and partial ones count whole: a DXT1 level 5 wide and 2 high has 2
      // blocks of 8 bytes, pitch 16, in 1 row. A 1x1 level still takes a full block.
      l.pitch = ((w + 3) / 4) * tf.blockBytes;
      l.rows = (h + 3) / 4;
    } else {
      l.pitch = w * gfx::BytesPerPixel(f);
      l.rows = h;
    }
    l.size = size_t(l.pitch) * l.rows;
    // Allocated now and kept, so ReadLevel finds the level resident and does not ask GL for DXT3
    // data it does not hold.
    if (tf.decodeDxt3) l.bytes.resize(l.size);
    out.push_back(std::move(l));
    // Each side halves, rounding down, and stops at 1: 8x2 is followed by 4x1, 2x1 and 1x1.
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return out;
}

// Specifies the whole level again from its CPU bytes. A level not yet written passes null, which
// gives it storage with undefined contents.
void UploadLevel(GLenum target, uint32_t index, const Level& l, Format f, const TexFormat& tf) {
  // Rows are packed without padding: an R8G8B8 row 3 wide is 9 bytes, and GL's default alignment
  // of 4 would step 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const uint8_t* bytes = l.written ? l.bytes.data() : nullptr;
  if (tf.decodeDxt3) {
    std::vector<uint8_t> bgra;
    if (bytes) {
      bgra.resize(size_t(l.width) * l.height * 4);
      assets::DecodeDxt3(bytes, l.width, l.height, bgra.data());
    }
    glTexImage2D(target, GLint(index), GLint(tf.internal), GLsizei(l.width), GLsizei(l.height),
                 0, tf.format, tf.type, bytes ? bgra.data() : nullptr);
  } else if (tf.compressed) {
    glCompressedTexImage2D(target, GLint(index), tf.internal, GLsizei(l.width),
                           GLsizei(l.height), 0, GLsizei(l.size), bytes);
  } else {
    // GL counts row length in pixels, so the pitch is divided by the pixel size. It is put back to
    // 0 below, since this state is shared and the decoded path relies on tight rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(l.pitch / gfx::BytesPerPixel(f)));
    glTexImage2D(target, GLint(index), GLint(tf.internal), GLsizei(l.width), GLsizei(l.height),
                 0, tf.format, tf.type, bytes);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
}

// Makes the level's bytes resident. If the size already matches, they are kept, so pending writes
// are not overwritten from GL. A level not yet written reads as zeros without a GL call.
void ReadLevel(GLenum target, uint32_t index, Level& l, Format f, const TexFormat& tf) {
  if (l.bytes.size() == l.size) return;
  l.bytes.assign(l.size, 0);
  if (!l.written) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Compressed data comes back as whole blocks, filling exactly l.size bytes; the row length
  // setting is used for plain pixels.
  if (tf.compressed) {
    glGetCompressedTexImage(target, GLint(index), l.bytes.data());
  } else {
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(l.pitch / gfx::BytesPerPixel(f)));
    glGetTexImage(target, GLint(index), tf.format, tf.type, l.bytes.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  }
}

void ReleaseLevel(Level& l, const TexFormat& tf) {
  // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
  // Decoded DXT3 levels are kept because their bytes are the sole copy in that format. Bytes
  // changed since the last upload must be uploaded first or they are lost.
  if (!tf.decodeDxt3) std::vector<uint8_t>().swap(l.bytes);
}

void LevelDesc(const Level& l, Format f, uint32_t usage, gfx::Pool pool, gfx::SurfaceDesc* d) {
  d->Format = f;
  d->Type = gfx::ResourceType::SURFACE;
  d->Usage = usage;
  d->Pool = pool;
  d->Size = uint32_t(l.size);
  d->Width = l.width;
  d->Height = l.height;
}

// Points into the level's CPU bytes, which must be resident. The pointer holds until they are
// released or reallocated.
HRESULT LockLevel(Level& l, Format f, const TexFormat& tf, const gfx::Rect* rect,
                  gfx::LockedRect* locked) {
  if (!locked) return D3DERR_INVALIDCALL;
  size_t offset = 0;
  if (rect) {
    // Right and bottom are exclusive, so they may equal the level's size; empty or inverted
    // rectangles are refused.
    if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(l.width) ||
        rect->bottom > int32_t(l.height) || rect->left >= rect->right ||
        rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
    // Compressed offsets go by block and round down to the one holding the corner: left 8, top 4
    // in DXT1 is one pitch plus 2 blocks, or 16 bytes.
    if (tf.compressed)
      offset = size_t(rect->top / 4) * l.pitch + size_t(rect->left / 4) * tf.blockBytes;
    else
      offset = size_t(rect->top) * l.pitch + size_t(rect->left) * gfx::BytesPerPixel(f);
  }
  // The pitch is the full level's even for a smaller rectangle, so callers step rows by it.
  locked->Pitch = int32_t(l.pitch);
  locked->pBits = l.bytes.data() + offset;
  return S_OK;
}

namespace {

// The back buffer as a surface: its description, and a read-only copy in
// X8R8G8B8 layout when locked.
class BackBufferSurface final : public gfx::Surface {
 public:
  // Holds a device reference until the surface is destroyed, since locking reads through the
  // device.
  explicit BackBufferSurface(GlDevice* device) : device_(device) {
    device_->AddRef();
    desc_.Format = Format::X8R8G8B8;
    desc_.Type = gfx::ResourceType::SURFACE;
    desc_.Usage = gfx::Usage::RENDERTARGET;
    desc_.Width = device->Width();
    desc_.Height = device->Height();
    desc_.Size = desc_.Width * desc_.Height * 4;
  }
  ~BackBufferSurface() override { device_->Release(); }
  HRESULT GetDesc(gfx::SurfaceDesc* d) override {
    if (!d) return D3DERR_INVALIDCALL;
    *d = desc_;
    return S_OK;
  }
  // Locks the whole surface or nothing. Each lock reads the frame again, and the pointer lasts
  // until the next lock or the surface's end.
  HRESULT LockRect(gfx::LockedRect* locked, const gfx::Rect* rect, uint32_t) override {
    if (!locked || rect) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> rgba = device_->ReadBackBufferRGBA();
    bytes_.resize(rgba.size());
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
      // Swaps red and blue: RGBA bytes 10, 20, 30, 255 become 30, 20, 10, 255, the memory order of
      // X8R8G8B8.
      bytes_[i] = rgba[i + 2];
      bytes_[i + 1] = rgba[i + 1];
      bytes_[i + 2] = rgba[i];
      bytes_[i + 3] = 0xFF;
    }
    locked->Pitch = int32_t(desc_.Width * 4);
    locked->pBits = bytes_.data();
    return S_OK;
  }
  // Nothing is copied back, so writes to the locked copy do not reach the screen.
  HRESULT UnlockRect() override { return S_OK; }

 private:
  GlDevice* device_;
  gfx::SurfaceDesc desc_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

// Returns tightly packed RGBA, top row first, whichever framebuffer the device draws to.
std::vector<uint8_t> GlDevice::ReadBackBufferRGBA() {
  GlState& s = *s_;
  s.life->MakeCurrent();  // the back buffer's surface reads it outside any device call
  std::vector<uint8_t> px(size_t(s.width) * s.height * 4);
  glFinish();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.DrawFramebuffer());
  // A window has front and back buffers, and the frame being drawn is in the back one.
  if (s.direct) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The offscreen target stores the top row first, so GL's row order is
  // already D3D's; a window's framebuffer stores the bottom row first.
  glReadPixels(0, 0, GLsizei(s.width), GLsizei(s.height), GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  if (s.direct) {
    const size_t row = size_t(s.width) * 4;
    // Swaps rows from the outside in: with 4 rows, 0 with 3 and then 1 with 2. With an odd count
    // the middle row stays.
    for (size_t top = 0, bottom = s.height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(px.begin() + top * row, px.begin() + (top + 1) * row,
                       px.begin() + bottom * row);
  }
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 0xFF;  // X8R8G8B8 has no alpha
  return px;
}

// --- resources ---------------------------------------------------------------

HRESULT GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                Format format, gfx::Pool pool, gfx::Texture** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  TexFormat tf;
  if (width == 0 || height == 0 || width > 4096 || height > 4096) return D3DERR_INVALIDCALL;
  // The software rasterizer flag chooses decoding DXT3 on the CPU. A format with no GL match fails
  // here, before anything is allocated.
  if (!MapFormat(format, s_->s3tc, s_->softwareRasterizer, &tf)) return D3DERR_INVALIDCALL;
  if (usage & (gfx::Usage::RENDERTARGET | gfx::Usage::DEPTHSTENCIL)) {
    ReportUnsupported("texture usage", usage);
    return D3DERR_INVALIDCALL;
  }
  *out = new GlTexture(s_->life, width, height, levels, usage, format, pool, tf);
  // The texture is given the shared life object and not the device itself.
  return S_OK;
}

HRESULT GlDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                    gfx::Pool pool, gfx::CubeTexture** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  TexFormat tf;
  // One edge serves both sides, since cube faces are square.
  if (edge == 0 || edge > 4096) return D3DERR_INVALIDCALL;
  if (!MapFormat(format, s_->s3tc, s_->softwareRasterizer, &tf)) return D3DERR_INVALIDCALL;
  *out = new GlCubeTexture(s_->life, edge, levels, usage, format, pool, tf);
  return S_OK;
}

HRESULT GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                     gfx::Pool pool, gfx::VertexBuffer** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (length == 0) return D3DERR_INVALIDCALL;
  *out = new GlVertexBuffer(s_->life, length, usage, fvf, pool);
  return S_OK;
}

HRESULT GlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format,
                                    gfx::Pool pool, gfx::IndexBuffer** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Indices are 16 or 32 bits wide; other formats and an empty buffer are refused.
  if (length == 0 || (format != Format::INDEX16 && format != Format::INDEX32))
    return D3DERR_INVALIDCALL;
  *out = new GlIndexBuffer(s_->life, length, usage, format, pool);
  return S_OK;
}

// There is one back buffer, index 0. Each call makes a new surface, which the caller must release
// to let go of its device reference.
HRESULT GlDevice::GetBackBuffer(uint32_t index, gfx::BackBufferType type, gfx::Surface** out) {
  if (!out || index != 0 || type != gfx::BackBufferType::MONO) return D3DERR_INVALIDCALL;
  *out = new BackBufferSurface(this);
  return S_OK;
}

// Asks MapFormat with the same flags as the texture calls, so the answer matches what creation
// accepts by format.
bool GlDevice::SupportsTextureFormat(Format format) {
  TexFormat tf;
  return MapFormat(format, s_->s3tc, s_->softwareRasterizer, &tf);
}

}  // namespace gl

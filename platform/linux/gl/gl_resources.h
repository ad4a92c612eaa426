// The OpenGL device's resources: textures and cube textures with their mip
// levels, vertex and index buffers, and the life they share with the device.
// Every resource keeps a CPU copy while locked (Lock hands it out, Unlock
// uploads), as the managed pool does. Pairs with gl_resources.cpp.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gfx/device.h"
#include "platform/linux/gl/gl_api.h"

namespace gl {

// Resources outlive nothing: once the device is gone their GL names are dead.
// While it lives they tell it what they changed behind its binding caches.
struct DeviceLife {
  // Makes the device's context current. Several devices (one per monitor)
  // share a thread, so a resource's GL names are only its own in that
  // context: every resource call that touches GL binds it first.
  std::function<void()> bind;
  void MakeCurrent() const {
    if (alive && bind) bind();
  }
  bool alive = true;
  bool textureBindingsStale = false;  // a texture was bound for upload or deleted
  std::vector<uint64_t> deadBuffers;  // serials whose vertex arrays must go
  uint64_t nextSerial = 1;
  // A whole rewrite of a dynamic buffer gets new storage, so it never waits
  // for draws still reading the old one. A software rasterizer reads vertices
  // while the draw call runs, so there it is plain copying, and new storage
  // would only cost page faults.
  bool respecifyDynamic = true;
};
using Life = std::shared_ptr<DeviceLife>;

struct TexFormat {
  GLenum internal = 0, format = 0, type = 0;
  bool compressed = false, alphaOne = false;
  uint32_t blockBytes = 0;
  // DXT3 kept as blocks for Lock but handed to GL decoded: a software
  // rasterizer decodes blocks at every texel fetch, far slower than plain texels.
  bool decodeDxt3 = false;
};


bool MapFormat(gfx::Format f, bool s3tc, bool decodeDxt3, TexFormat* t);

// A mip level. Its bytes exist only while locked (and for DXT3 decoded for
// GL, whose blocks GL cannot hand back): a managed resource is mostly written
// once, and a later lock reads the texels back from GL.
struct Level {
  uint32_t width = 0, height = 0, pitch = 0, rows = 0;  // rows of pixels or of blocks
  size_t size = 0;
  bool written = false;  // unlocked at least once; before that GL holds no texels
  std::vector<uint8_t> bytes;
};


std::vector<Level> MakeLevels(uint32_t w, uint32_t h, uint32_t levels, gfx::Format f,
                              const TexFormat& tf);
// Uploads the level's bytes; a level never written only gets its storage
// (a new Direct3D resource's contents are undefined too, and the loaders
// fill every level before drawing).
void UploadLevel(GLenum target, uint32_t index, const Level& l, gfx::Format f,
                 const TexFormat& tf);
// Gives a level its bytes back for a lock: what GL holds (the texture is bound).
void ReadLevel(GLenum target, uint32_t index, Level& l, gfx::Format f, const TexFormat& tf);
// After an upload the copy goes, except where GL cannot give it back.
void ReleaseLevel(Level& l, const TexFormat& tf);
void LevelDesc(const Level& l, gfx::Format f, uint32_t usage, gfx::Pool pool,
               gfx::SurfaceDesc* d);
HRESULT LockLevel(Level& l, gfx::Format f, const TexFormat& tf, const gfx::Rect* rect,
                  gfx::LockedRect* locked);

class GlTexture final : public gfx::Texture {
 public:
  GlTexture(Life life, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, gfx::Format f,
            gfx::Pool pool, const TexFormat& tf)
      : life_(std::move(life)), format_(f), usage_(usage), pool_(pool), tf_(tf),
        levels_(MakeLevels(w, h, levels, f, tf)) {
    life_->MakeCurrent();
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels_.size() - 1));
    if (tf.alphaOne) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    for (uint32_t i = 0; i < levels_.size(); ++i)
      UploadLevel(GL_TEXTURE_2D, i, levels_[i], format_, tf_);
    life_->textureBindingsStale = true;
  }
  ~GlTexture() override {
    if (!life_->alive) return;
    life_->MakeCurrent();
    glDeleteTextures(1, &name);
    life_->textureBindingsStale = true;
  }
  uint32_t GetLevelCount() override { return uint32_t(levels_.size()); }
  HRESULT GetLevelDesc(uint32_t level, gfx::SurfaceDesc* d) override {
    if (level >= levels_.size() || !d) return D3DERR_INVALIDCALL;
    LevelDesc(levels_[level], format_, usage_, pool_, d);
    return S_OK;
  }
  HRESULT LockRect(uint32_t level, gfx::LockedRect* locked, const gfx::Rect* rect,
                   uint32_t) override {
    if (level >= levels_.size() || !locked) return D3DERR_INVALIDCALL;
    life_->MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, name);
    life_->textureBindingsStale = true;
    ReadLevel(GL_TEXTURE_2D, level, levels_[level], format_, tf_);
    return LockLevel(levels_[level], format_, tf_, rect, locked);
  }
  HRESULT UnlockRect(uint32_t level) override {
    if (level >= levels_.size() || levels_[level].bytes.size() != levels_[level].size)
      return D3DERR_INVALIDCALL;
    life_->MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, name);
    life_->textureBindingsStale = true;
    levels_[level].written = true;
    UploadLevel(GL_TEXTURE_2D, level, levels_[level], format_, tf_);
    ReleaseLevel(levels_[level], tf_);
    return S_OK;
  }
  GLuint name = 0;

 private:
  Life life_;
  gfx::Format format_;
  uint32_t usage_;
  gfx::Pool pool_;
  TexFormat tf_;
  std::vector<Level> levels_;
};

class GlCubeTexture final : public gfx::CubeTexture {
 public:
  GlCubeTexture(Life life, uint32_t edge, uint32_t levels, uint32_t usage, gfx::Format f,
                gfx::Pool pool, const TexFormat& tf)
      : life_(std::move(life)), format_(f), usage_(usage), pool_(pool), tf_(tf) {
    for (auto& face : faces_) face = MakeLevels(edge, edge, levels, f, tf);
    life_->MakeCurrent();
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, GLint(faces_[0].size() - 1));
    if (tf.alphaOne) glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // Direct3D's face order and face orientation are GL's; rows go in as stored.
    for (uint32_t f6 = 0; f6 < 6; ++f6)
      for (uint32_t i = 0; i < faces_[f6].size(); ++i)
        UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f6, i, faces_[f6][i], format_, tf_);
    life_->textureBindingsStale = true;
  }
  ~GlCubeTexture() override {
    if (!life_->alive) return;
    life_->MakeCurrent();
    glDeleteTextures(1, &name);
    life_->textureBindingsStale = true;
  }
  uint32_t GetLevelCount() override { return uint32_t(faces_[0].size()); }
  HRESULT GetLevelDesc(uint32_t level, gfx::SurfaceDesc* d) override {
    if (level >= faces_[0].size() || !d) return D3DERR_INVALIDCALL;
    LevelDesc(faces_[0][level], format_, usage_, pool_, d);
    return S_OK;
  }
  HRESULT LockRect(gfx::CubeFace face, uint32_t level, gfx::LockedRect* locked,
                   const gfx::Rect* rect, uint32_t) override {
    uint32_t f = uint32_t(face);
    if (f >= 6 || level >= faces_[f].size() || !locked) return D3DERR_INVALIDCALL;
    life_->MakeCurrent();
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    life_->textureBindingsStale = true;
    ReadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, faces_[f][level], format_, tf_);
    return LockLevel(faces_[f][level], format_, tf_, rect, locked);
  }
  HRESULT UnlockRect(gfx::CubeFace face, uint32_t level) override {
    uint32_t f = uint32_t(face);
    if (f >= 6 || level >= faces_[f].size() ||
        faces_[f][level].bytes.size() != faces_[f][level].size)
      return D3DERR_INVALIDCALL;
    life_->MakeCurrent();
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    life_->textureBindingsStale = true;
    faces_[f][level].written = true;
    UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, faces_[f][level], format_, tf_);
    ReleaseLevel(faces_[f][level], tf_);
    return S_OK;
  }
  GLuint name = 0;

 private:
  Life life_;
  gfx::Format format_;
  uint32_t usage_;
  gfx::Pool pool_;
  TexFormat tf_;
  std::array<std::vector<Level>, 6> faces_;
};

// Vertex and index buffers. A dynamic buffer keeps a CPU copy; a static one
// holds bytes only while locked and reads them back from GL when locked again.
class GlBuffer {
 public:
  GlBuffer(Life life, GLenum target, uint32_t length, uint32_t usage)
      : life_(std::move(life)), target_(target), size_(length),
        dynamic_((usage & gfx::Usage::DYNAMIC) != 0), serial(life_->nextSerial++) {
    life_->MakeCurrent();
    glGenBuffers(1, &name);
    Bind();
    glBufferData(target_, GLsizeiptr(length), nullptr, Hint());
    if (dynamic_) bytes_.assign(length, 0);
  }
  ~GlBuffer() {
    if (!life_->alive) return;
    life_->MakeCurrent();
    glDeleteBuffers(1, &name);
    life_->deadBuffers.push_back(serial);
  }
  HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data) {
    if (!data || locked_ || offset > size_) return D3DERR_INVALIDCALL;
    if (size == 0) size = size_ - offset;
    if (offset + uint64_t(size) > size_) return D3DERR_INVALIDCALL;
    if (bytes_.size() != size_) {
      bytes_.assign(size_, 0);
      if (size > 0 && written_) {
        Bind();
        glGetBufferSubData(target_, GLintptr(offset), GLsizeiptr(size), bytes_.data() + offset);
      }
    }
    locked_ = true;
    lockOffset_ = offset;
    lockSize_ = size;
    *data = bytes_.data() + offset;
    return S_OK;
  }
  HRESULT Unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    if (lockSize_ > 0) {
      // Until then GL holds only undefined bytes: upload the whole copy once.
      if (!written_) lockOffset_ = 0, lockSize_ = size_;
      written_ = true;
      Bind();
      if (dynamic_ && life_->respecifyDynamic && lockOffset_ == 0 && lockSize_ == size_)
        glBufferData(target_, GLsizeiptr(size_), bytes_.data(), Hint());
      else
        glBufferSubData(target_, GLintptr(lockOffset_), GLsizeiptr(lockSize_),
                        bytes_.data() + lockOffset_);
    }
    if (!dynamic_) std::vector<uint8_t>().swap(bytes_);
    return S_OK;
  }
  uint32_t Size() const { return size_; }

 private:
  Life life_;
  GLenum target_;
  uint32_t size_;
  bool dynamic_;

 public:
  const uint64_t serial;  // never reused, unlike GL names
  GLuint name = 0;

 private:
  GLenum Hint() const { return dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }
  void Bind() {
    life_->MakeCurrent();
    // The element binding belongs to the bound vertex array; draws rebind it.
    glBindBuffer(target_, name);
  }
  std::vector<uint8_t> bytes_;
  bool written_ = false;
  bool locked_ = false;
  uint32_t lockOffset_ = 0, lockSize_ = 0;
};

class GlVertexBuffer final : public gfx::VertexBuffer {
 public:
  GlVertexBuffer(Life life, uint32_t length, uint32_t usage, uint32_t fvf, gfx::Pool pool)
      : buffer(std::move(life), GL_ARRAY_BUFFER, length, usage) {
    desc_.Format = gfx::Format::VERTEXDATA;
    desc_.Type = gfx::ResourceType::VERTEXBUFFER;
    desc_.Usage = usage;
    desc_.Pool = pool;
    desc_.Size = length;
    desc_.FVF = fvf;
  }
  HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t) override {
    return buffer.Lock(offset, size, data);
  }
  HRESULT Unlock() override { return buffer.Unlock(); }
  HRESULT GetDesc(gfx::BufferDesc* d) override {
    if (!d) return D3DERR_INVALIDCALL;
    *d = desc_;
    return S_OK;
  }
  GlBuffer buffer;

 private:
  gfx::BufferDesc desc_;
};

class GlIndexBuffer final : public gfx::IndexBuffer {
 public:
  GlIndexBuffer(Life life, uint32_t length, uint32_t usage, gfx::Format f, gfx::Pool pool)
      : buffer(std::move(life), GL_ELEMENT_ARRAY_BUFFER, length, usage) {
    desc_.Format = f;
    desc_.Type = gfx::ResourceType::INDEXBUFFER;
    desc_.Usage = usage;
    desc_.Pool = pool;
    desc_.Size = length;
  }
  HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t) override {
    return buffer.Lock(offset, size, data);
  }
  HRESULT Unlock() override { return buffer.Unlock(); }
  HRESULT GetDesc(gfx::BufferDesc* d) override {
    if (!d) return D3DERR_INVALIDCALL;
    *d = desc_;
    return S_OK;
  }
  bool Wide() const { return desc_.Format == gfx::Format::INDEX32; }
  GlBuffer buffer;

 private:
  gfx::BufferDesc desc_;
};


}  // namespace gl

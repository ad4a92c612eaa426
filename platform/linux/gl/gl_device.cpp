// The OpenGL 3.3 core implementation of gfx::Device. States are kept as
// Direct3D values and turned into GL state at each draw; every resource keeps
// a CPU copy (Lock hands it out, Unlock uploads), as the managed pool does.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/linux/gl/gl_device.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "assets/dxt3.h"
#include "gfx/vs_tokens.h"
#include "platform/linux/gl/gl_shaders.h"

#ifndef GL_FRAGMENT_SHADER_INVOCATIONS_ARB
#define GL_FRAGMENT_SHADER_INVOCATIONS_ARB 0x82F4
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#endif

namespace gl {

using gfx::Format;
using gfx::RenderState;
using gfx::TextureStageState;

void ReportUnsupported(const char* what, uint32_t a, uint32_t b) {
  static std::set<std::string> seen;
  char key[160];
  std::snprintf(key, sizeof key, "%s (%u, %u)", what, a, b);
  if (!seen.insert(key).second) return;
  std::fprintf(stderr, "marevia gl: not reproduced: %s\n", key);
#ifndef NDEBUG
  assert(!"state or operation the OpenGL device does not reproduce");
#endif
}

namespace {

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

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

bool MapFormat(Format f, bool s3tc, bool decodeDxt3, TexFormat* t) {
  switch (f) {
    case Format::A8R8G8B8: *t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case Format::X8R8G8B8: *t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, true}; return true;
    case Format::R8G8B8: *t = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
    case Format::R5G6B5: *t = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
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
      if (decodeDxt3) *t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true, false, 16, true};
      return true;
    default: return false;
  }
}

// A mip level. Its bytes exist only while locked (and for DXT3 decoded for
// GL, whose blocks GL cannot hand back): a managed resource is mostly written
// once, and a later lock reads the texels back from GL.
struct Level {
  uint32_t width = 0, height = 0, pitch = 0, rows = 0;  // rows of pixels or of blocks
  size_t size = 0;
  bool written = false;  // unlocked at least once; before that GL holds no texels
  std::vector<uint8_t> bytes;
};

uint32_t FullChain(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  while (w > 1 || h > 1) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    ++n;
  }
  return n;
}

std::vector<Level> MakeLevels(uint32_t w, uint32_t h, uint32_t levels, Format f,
                              const TexFormat& tf) {
  if (levels == 0) levels = FullChain(w, h);
  std::vector<Level> out;
  for (uint32_t i = 0; i < levels; ++i) {
    Level l;
    l.width = w;
    l.height = h;
    if (tf.compressed) {
      l.pitch = ((w + 3) / 4) * tf.blockBytes;
      l.rows = (h + 3) / 4;
    } else {
      l.pitch = w * gfx::BytesPerPixel(f);
      l.rows = h;
    }
    l.size = size_t(l.pitch) * l.rows;
    if (tf.decodeDxt3) l.bytes.resize(l.size);
    out.push_back(std::move(l));
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return out;
}

// Uploads the level's bytes; a level never written only gets its storage
// (a new Direct3D resource's contents are undefined too, and the loaders
// fill every level before drawing).
void UploadLevel(GLenum target, uint32_t index, const Level& l, Format f, const TexFormat& tf) {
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
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(l.pitch / gfx::BytesPerPixel(f)));
    glTexImage2D(target, GLint(index), GLint(tf.internal), GLsizei(l.width), GLsizei(l.height),
                 0, tf.format, tf.type, bytes);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
}

// Gives a level its bytes back for a lock: what GL holds (the texture is bound).
void ReadLevel(GLenum target, uint32_t index, Level& l, Format f, const TexFormat& tf) {
  if (l.bytes.size() == l.size) return;
  l.bytes.assign(l.size, 0);
  if (!l.written) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (tf.compressed) {
    glGetCompressedTexImage(target, GLint(index), l.bytes.data());
  } else {
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(l.pitch / gfx::BytesPerPixel(f)));
    glGetTexImage(target, GLint(index), tf.format, tf.type, l.bytes.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  }
}

// After an upload the copy goes, except where GL cannot give it back.
void ReleaseLevel(Level& l, const TexFormat& tf) {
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

HRESULT LockLevel(Level& l, Format f, const TexFormat& tf, const gfx::Rect* rect,
                  gfx::LockedRect* locked) {
  if (!locked) return D3DERR_INVALIDCALL;
  size_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(l.width) ||
        rect->bottom > int32_t(l.height) || rect->left >= rect->right ||
        rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
    if (tf.compressed)
      offset = size_t(rect->top / 4) * l.pitch + size_t(rect->left / 4) * tf.blockBytes;
    else
      offset = size_t(rect->top) * l.pitch + size_t(rect->left) * gfx::BytesPerPixel(f);
  }
  locked->Pitch = int32_t(l.pitch);
  locked->pBits = l.bytes.data() + offset;
  return S_OK;
}

class GlTexture final : public gfx::Texture {
 public:
  GlTexture(Life life, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format f,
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
  Format format_;
  uint32_t usage_;
  gfx::Pool pool_;
  TexFormat tf_;
  std::vector<Level> levels_;
};

class GlCubeTexture final : public gfx::CubeTexture {
 public:
  GlCubeTexture(Life life, uint32_t edge, uint32_t levels, uint32_t usage, Format f,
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
  Format format_;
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
    desc_.Format = Format::VERTEXDATA;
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
  GlIndexBuffer(Life life, uint32_t length, uint32_t usage, Format f, gfx::Pool pool)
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
  bool Wide() const { return desc_.Format == Format::INDEX32; }
  GlBuffer buffer;

 private:
  gfx::BufferDesc desc_;
};

// The back buffer as a surface: its description, and a read-only copy in
// X8R8G8B8 layout when locked.
class BackBufferSurface final : public gfx::Surface {
 public:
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
  HRESULT LockRect(gfx::LockedRect* locked, const gfx::Rect* rect, uint32_t) override {
    if (!locked || rect) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> rgba = device_->ReadBackBufferRGBA();
    bytes_.resize(rgba.size());
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
      bytes_[i] = rgba[i + 2];
      bytes_[i + 1] = rgba[i + 1];
      bytes_[i + 2] = rgba[i];
      bytes_[i + 3] = 0xFF;
    }
    locked->Pitch = int32_t(desc_.Width * 4);
    locked->pBits = bytes_.data();
    return S_OK;
  }
  HRESULT UnlockRect() override { return S_OK; }

 private:
  GlDevice* device_;
  gfx::SurfaceDesc desc_;
  std::vector<uint8_t> bytes_;
};

// Groups of uniforms, each uploaded to a program only when its state changed
// since that program last saw it.
enum Group { kTarget, kConstants, kTransforms, kLighting, kFog, kFactor, kGroups };

// Uniform locations of one linked program (-1 where a stage lacks one).
struct ProgramInfo {
  GLuint program = 0;
  GLint pixelOffset = -1, flipY = -1;
  GLint tex2D = -1, texCube = -1, tex1 = -1, textureFactor = -1, fogColour = -1, alphaRef = -1;
  GLint constants = -1;
  // Fixed function only.
  GLint viewport = -1, worldView = -1, normalMatrix = -1, projection = -1, lightToward = -1,
        lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, matDiffuse = -1,
        matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1,
        globalAmbient = -1, texMatrix = -1, fogStart = -1, fogEnd = -1;
  std::array<uint64_t, kGroups> seen{};  // state generations last uploaded
};

GLuint Compile(GLenum type, const std::string& source, std::string* log) {
  GLuint sh = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(sh, 1, &text, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(sh, sizeof buf, nullptr, buf);
    if (log) *log = buf;
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

}  // namespace

namespace {

// Links compiled shaders (which stay alive for other pairs).
GLuint LinkShaders(GLuint vs, GLuint fs, const char* const* feedback, int feedbackCount,
                   std::string* log) {
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  if (feedbackCount > 0)
    glTransformFeedbackVaryings(p, feedbackCount, feedback, GL_INTERLEAVED_ATTRIBS);
  glLinkProgram(p);
  glDetachShader(p, vs);
  glDetachShader(p, fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    if (log) *log = buf;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace

// Linking with optional transform-feedback varyings; shared with the tests.
GLuint LinkProgram(const std::string& vertex, const std::string& fragment,
                   const char* const* feedback, int feedbackCount, std::string* log) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = LinkShaders(vs, fs, feedback, feedbackCount, log);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return p;
}

namespace {

ProgramInfo Locate(GLuint p) {
  ProgramInfo i;
  i.program = p;
  auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
  i.pixelOffset = u("uPixelOffset");
  i.flipY = u("uFlipY");
  i.tex2D = u("uTex2D");
  i.texCube = u("uTexCube");
  i.tex1 = u("uTex1");
  i.textureFactor = u("uTextureFactor");
  i.fogColour = u("uFogColour");
  i.alphaRef = u("uAlphaRef");
  i.constants = u("c");
  i.viewport = u("uViewport");
  i.worldView = u("uWorldView");
  i.normalMatrix = u("uNormalMatrix");
  i.projection = u("uProjection");
  i.lightToward = u("uLightToward");
  i.lightDiffuse = u("uLightDiffuse");
  i.lightSpecular = u("uLightSpecular");
  i.lightAmbient = u("uLightAmbient");
  i.matDiffuse = u("uMatDiffuse");
  i.matAmbient = u("uMatAmbient");
  i.matSpecular = u("uMatSpecular");
  i.matEmissive = u("uMatEmissive");
  i.matPower = u("uMatPower");
  i.globalAmbient = u("uGlobalAmbient");
  i.texMatrix = u("uTexMatrix");
  i.fogStart = u("uFogStart");
  i.fogEnd = u("uFogEnd");
  glUseProgram(p);
  if (i.tex2D >= 0) glUniform1i(i.tex2D, 0);
  if (i.texCube >= 0) glUniform1i(i.texCube, 1);
  if (i.tex1 >= 0) glUniform1i(i.tex1, 2);
  return i;
}

// A vertex program: its compiled vertex shader, linked with each fragment
// program it is drawn with.
struct ShaderEntry {
  GLuint vertexShader = 0;
  std::vector<gfx::VsInputBinding> inputs;
  bool live = false;
};

// One vertex attribute as a vertex array records it.
struct AttributeSpec {
  GLuint location;
  const GlBuffer* buffer;
  uint32_t stride, offset, type;
};

// What GL is known to hold, so draws change only what differs (~0: unknown).
struct GlShadow {
  GLuint program = ~0u, vao = ~0u, tex2D = ~0u, texCube = ~0u, tex1 = ~0u;
  GLuint sampler[3] = {~0u, ~0u, ~0u};
  int depthTest = -1, depthMask = -1, blend = -1, colorMask = -1, cull = -1;
  GLenum depthFunc = ~0u, src = ~0u, dst = ~0u;  // GL_ZERO is 0
};

void Colour4(gfx::D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float(c & 0xFF) / 255.0f;
  out[3] = float((c >> 24) & 0xFF) / 255.0f;
}

GLenum BlendFactor(uint32_t b) {
  using namespace gfx::BLEND;
  switch (b) {
    case ZERO: return GL_ZERO;
    case ONE: return GL_ONE;
    case SRCCOLOR: return GL_SRC_COLOR;
    case INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case SRCALPHA: return GL_SRC_ALPHA;
    case INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case DESTALPHA: return GL_DST_ALPHA;
    case INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case DESTCOLOR: return GL_DST_COLOR;
    case INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: ReportUnsupported("blend factor", b); return GL_ONE;
  }
}

GLenum CompareFunc(uint32_t c) {
  using namespace gfx::CMP;
  switch (c) {
    case NEVER: return GL_NEVER;
    case LESS: return GL_LESS;
    case EQUAL: return GL_EQUAL;
    case LESSEQUAL: return GL_LEQUAL;
    case GREATER: return GL_GREATER;
    case NOTEQUAL: return GL_NOTEQUAL;
    case GREATEREQUAL: return GL_GEQUAL;
    case ALWAYS: return GL_ALWAYS;
    default: ReportUnsupported("compare function", c); return GL_LEQUAL;
  }
}

GLint AddressMode(uint32_t a) {
  using namespace gfx::TADDRESS;
  switch (a) {
    case WRAP: return GL_REPEAT;
    case MIRROR: return GL_MIRRORED_REPEAT;
    case CLAMP: return GL_CLAMP_TO_EDGE;
    case BORDER: return GL_CLAMP_TO_BORDER;
    default: ReportUnsupported("texture address mode", a); return GL_REPEAT;
  }
}

// Inverse transpose of the upper 3 x 3 block, for normals (row vectors).
void NormalMatrix(const core::Matrix& m, float out[9]) {
  float a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 0), e = m(1, 1), f = m(1, 2),
        g = m(2, 0), h = m(2, 1), k = m(2, 2);
  float A = e * k - f * h, B = -(d * k - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-30f) {
    for (int i = 0; i < 9; ++i) out[i] = m(i / 3, i % 3);
    return;
  }
  float inv = 1.0f / det;
  // Cofactor matrix / det is the inverse transpose.
  float cof[9] = {A, B, C, -(b * k - c * h), a * k - c * g, -(a * h - b * g),
                  b * f - c * e, -(a * f - c * d), a * e - b * d};
  for (int i = 0; i < 9; ++i) out[i] = cof[i] * inv;
}

}  // namespace

struct GlState {
  Life life = std::make_shared<DeviceLife>();
  PresentTarget* target = nullptr;
  uint32_t width = 0, height = 0;
  Format depthFormat = Format::D16;
  bool clipControl = false, s3tc = false, softwareRasterizer = false, inScene = false;

  GLuint fbo = 0, colour = 0, depth = 0;
  // Drawing into the window's framebuffer (bottom row first): no offscreen
  // target and no copy at Present. Once the window's size leaves the back
  // buffer's, the offscreen target takes over.
  bool direct = false, offscreenOnly = false, shaderFlip = false;
  GLuint DrawFramebuffer() const { return direct ? 0 : fbo; }
  // A rectangle of D3D rows in GL's window coordinates.
  GLint RowsUp(int32_t top, int32_t bottom) const { return direct ? GLint(height) - bottom : top; }
  // Programs by (vertex stage, fragment key); vertex stage: a program's index,
  // or kFixedStage | the fixed-function key.
  static constexpr uint64_t kFixedStage = 1ull << 31;
  std::map<std::pair<uint64_t, uint64_t>, ProgramInfo> programs;
  std::map<uint32_t, GLuint> fixedShaders;
  std::map<uint64_t, GLuint> fragmentShaders;
  std::map<std::vector<uint64_t>, GLuint> vertexArrays;  // by layout and buffer serials
  std::map<std::array<uint32_t, 8>, GLuint> samplers;
  std::array<uint64_t, kGroups> generation{};
  GlShadow shadow;
  bool failedProgramReported = false;
  void Touch(Group g) { ++generation[g]; }
  ProgramInfo* Program(uint64_t stage, GLuint vertexShader, const FragmentKey& key);
  GLuint VertexArray(const AttributeSpec* specs, size_t count);
  GLuint Sampler(const std::array<uint32_t, 8>& key);
  void DropDeadVertexArrays();
  void DropPrograms(bool fixedToo);

  std::array<uint32_t, 256> rs{};
  std::array<std::array<uint32_t, 32>, 8> tss{};
  core::Matrix world = core::Identity(), view = core::Identity(), projection = core::Identity(),
               texture0 = core::Identity();
  gfx::Material material{};
  gfx::Light light{};
  bool lightOn = false;
  std::array<float, 96 * 4> constants{};

  uint32_t shader = 0;
  std::vector<ShaderEntry> shaders;
  std::array<gfx::VertexBuffer*, 16> streams{};
  std::array<uint32_t, 16> strides{};
  gfx::IndexBuffer* indices = nullptr;
  uint32_t baseVertex = 0;
  std::array<gfx::BaseTexture*, 8> textures{};

  void DefaultStates();
  bool MakeTarget(uint32_t w, uint32_t h);
  void DeleteShaders();

  // MAREVIA_FRAGMENT_STATS: the fragments the rasteriser shaded, by vertex
  // program handle or FVF code, over the scenes drawn; reported when the
  // device goes. A measuring aid: each counted draw waits for its result.
  GLuint statsQuery = 0;
  uint32_t statsScenes = 0;
  std::map<uint32_t, uint64_t> statsFragments;
  void ReportFragmentStats() const;
};

void GlState::ReportFragmentStats() const {
  if (!statsQuery) return;
  uint64_t total = 0;
  for (const auto& [key, count] : statsFragments) total += count;
  const double scenes = statsScenes ? double(statsScenes) : 1.0;
  std::fprintf(stderr, "marevia gl: fragments per scene over %u scenes at %ux%u: total %.0f\n",
               statsScenes, width, height, double(total) / scenes);
  for (const auto& [key, count] : statsFragments)
    std::fprintf(stderr, "marevia gl: fragments %s 0x%X: %.0f\n",
                 (key & 1) ? "program" : "fvf", key, double(count) / scenes);
}

void GlState::DefaultStates() {
  rs.fill(0);
  using R = RenderState;
  auto set = [this](R s, uint32_t v) { rs[uint32_t(s)] = v; };
  set(R::ZENABLE, 1);
  set(R::FILLMODE, 3);
  set(R::SHADEMODE, 2);
  set(R::ZWRITEENABLE, 1);
  set(R::LASTPIXEL, 1);
  set(R::SRCBLEND, gfx::BLEND::ONE);
  set(R::DESTBLEND, gfx::BLEND::ZERO);
  set(R::CULLMODE, gfx::CULL::CCW);
  set(R::ZFUNC, gfx::CMP::LESSEQUAL);
  set(R::ALPHAFUNC, gfx::CMP::ALWAYS);
  set(R::FOGEND, FloatBits(1.0f));
  set(R::FOGDENSITY, FloatBits(1.0f));
  set(R::TEXTUREFACTOR, 0xFFFFFFFFu);
  set(R::CLIPPING, 1);
  set(R::LIGHTING, 1);
  set(R::COLORVERTEX, 1);
  set(R::LOCALVIEWER, 1);
  set(R::DIFFUSEMATERIALSOURCE, gfx::MCS::COLOR1);
  set(R::SPECULARMATERIALSOURCE, gfx::MCS::COLOR2);
  set(R::COLORWRITEENABLE, 0xF);
  set(R::BLENDOP, 1);
  for (uint32_t st = 0; st < tss.size(); ++st) {
    auto& t = tss[st];
    t.fill(0);
    using T = TextureStageState;
    t[uint32_t(T::COLOROP)] = st == 0 ? gfx::TOP::MODULATE : gfx::TOP::DISABLE;
    t[uint32_t(T::ALPHAOP)] = st == 0 ? gfx::TOP::SELECTARG1 : gfx::TOP::DISABLE;
    t[uint32_t(T::COLORARG1)] = t[uint32_t(T::ALPHAARG1)] = gfx::TA::TEXTURE;
    t[uint32_t(T::COLORARG2)] = t[uint32_t(T::ALPHAARG2)] = gfx::TA::CURRENT;
    t[uint32_t(T::TEXCOORDINDEX)] = st;
    t[uint32_t(T::ADDRESSU)] = t[uint32_t(T::ADDRESSV)] = t[uint32_t(T::ADDRESSW)] =
        gfx::TADDRESS::WRAP;
    t[uint32_t(T::MAGFILTER)] = t[uint32_t(T::MINFILTER)] = gfx::TEXF::POINT;
    t[uint32_t(T::MIPFILTER)] = gfx::TEXF::NONE;
    t[uint32_t(T::MAXANISOTROPY)] = 1;
  }
  world = view = projection = texture0 = core::Identity();
  material = {};
  light = {};
  lightOn = false;
  constants.fill(0.0f);
  for (int g = 0; g < kGroups; ++g) Touch(Group(g));
}

bool GlState::MakeTarget(uint32_t w, uint32_t h) {
  if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
  const bool wasDirect = direct;
  direct = !offscreenOnly && target && target->CanDrawDirectly(w, h, depthFormat);
  if (direct != wasDirect) Touch(kTarget);
  // In the window the rows run the other way. With clip control GL mirrors
  // them itself, winding and edge rules included, so edge pixels fall as they
  // do offscreen; without it the vertex stage mirrors the position (uFlipY)
  // and the winding turns.
  shaderFlip = direct && !clipControl;
  if (clipControl) glClipControl(direct ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glFrontFace(shaderFlip ? GL_CW : GL_CCW);
  if (direct) {
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    fbo = colour = depth = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    width = w;
    height = h;
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    Touch(kTarget);
    return true;
  }
  if (!fbo) glGenFramebuffers(1, &fbo);
  if (!colour) glGenRenderbuffers(1, &colour);
  if (!depth) glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(w), GLsizei(h));
  GLenum depthInternal = GL_DEPTH_COMPONENT24;
  if (depthFormat == Format::D16 || depthFormat == Format::D16_LOCKABLE)
    depthInternal = GL_DEPTH_COMPONENT16;
  else if (depthFormat == Format::D32)
    depthInternal = GL_DEPTH_COMPONENT32;
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, depthInternal, GLsizei(w), GLsizei(h));
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  width = w;
  height = h;
  glViewport(0, 0, GLsizei(w), GLsizei(h));
  Touch(kTarget);
  return true;
}

// Programs linked from vertex programs, and with fixedToo every one.
void GlState::DropPrograms(bool fixedToo) {
  for (auto it = programs.begin(); it != programs.end();) {
    if (fixedToo || !(it->first.first & kFixedStage)) {
      glDeleteProgram(it->second.program);
      it = programs.erase(it);
    } else {
      ++it;
    }
  }
  shadow.program = ~0u;
}

void GlState::DeleteShaders() {
  DropPrograms(false);
  for (auto& e : shaders)
    if (e.live) glDeleteShader(e.vertexShader);
  shaders.clear();
}

ProgramInfo* GlState::Program(uint64_t stage, GLuint vertexShader, const FragmentKey& key) {
  const uint64_t fk = key.Packed();
  auto found = programs.find({stage, fk});
  if (found != programs.end()) return &found->second;
  std::string log;
  GLuint& fs = fragmentShaders[fk];
  if (!fs) fs = Compile(GL_FRAGMENT_SHADER, FragmentSource(key), &log);
  GLuint p = fs ? LinkShaders(vertexShader, fs, nullptr, 0, &log) : 0;
  if (!p) {
    if (!failedProgramReported) std::fprintf(stderr, "marevia gl: program: %s\n", log.c_str());
    failedProgramReported = true;
    return nullptr;
  }
  shadow.program = ~0u;  // Locate leaves the new program in use
  return &programs.emplace(std::make_pair(stage, fk), Locate(p)).first->second;
}

GLuint GlState::VertexArray(const AttributeSpec* specs, size_t count) {
  std::vector<uint64_t> key;
  key.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    key.push_back(specs[i].buffer->serial);
    key.push_back(uint64_t(specs[i].location) << 56 | uint64_t(specs[i].type) << 48 |
                  uint64_t(specs[i].offset) << 24 | specs[i].stride);
  }
  GLuint& vao = vertexArrays[key];
  if (vao) return vao;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  shadow.vao = vao;
  for (size_t i = 0; i < count; ++i) {
    const AttributeSpec& a = specs[i];
    glBindBuffer(GL_ARRAY_BUFFER, a.buffer->name);
    const void* at = reinterpret_cast<const void*>(uintptr_t(a.offset));
    if (a.type == gfx::VSD::D3DCOLOR)
      glVertexAttribPointer(a.location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(a.stride), at);
    else
      glVertexAttribPointer(a.location, GLint(a.type + 1), GL_FLOAT, GL_FALSE, GLsizei(a.stride),
                            at);
    glEnableVertexAttribArray(a.location);
  }
  return vao;
}

// Vertex arrays that reference a buffer gone since the last draw.
void GlState::DropDeadVertexArrays() {
  if (life->deadBuffers.empty()) return;
  std::set<uint64_t> dead(life->deadBuffers.begin(), life->deadBuffers.end());
  life->deadBuffers.clear();
  for (auto it = vertexArrays.begin(); it != vertexArrays.end();) {
    bool uses = false;
    for (size_t i = 0; i < it->first.size(); i += 2) uses = uses || dead.count(it->first[i]);
    if (uses) {
      if (shadow.vao == it->second) shadow.vao = ~0u;
      glDeleteVertexArrays(1, &it->second);
      it = vertexArrays.erase(it);
    } else {
      ++it;
    }
  }
}

GLuint GlState::Sampler(const std::array<uint32_t, 8>& key) {
  GLuint& sm = samplers[key];
  if (sm) return sm;
  glGenSamplers(1, &sm);
  uint32_t mag = key[0], min = key[1], mip = key[2];
  GLint magF = mag == gfx::TEXF::LINEAR ? GL_LINEAR : GL_NEAREST;
  GLint minF;
  bool linear = min == gfx::TEXF::LINEAR;
  if (mip == gfx::TEXF::LINEAR)
    minF = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  else if (mip == gfx::TEXF::POINT)
    minF = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else
    minF = linear ? GL_LINEAR : GL_NEAREST;
  float border[4];
  Colour4(key[6], border);
  glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magF);
  glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, minF);
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, AddressMode(key[3]));
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, AddressMode(key[4]));
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, AddressMode(key[5]));
  glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
  glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, BitsFloat(key[7]));
  return sm;
}

GlDevice::GlDevice() : s_(std::make_unique<GlState>()) {}

GlDevice::~GlDevice() {
  GlState& s = *s_;
  s.life->MakeCurrent();
  s.ReportFragmentStats();
  if (s.statsQuery) glDeleteQueries(1, &s.statsQuery);
  for (auto*& t : s.textures) gfx::SafeRelease(t);
  for (auto*& v : s.streams) gfx::SafeRelease(v);
  gfx::SafeRelease(s.indices);
  s.DeleteShaders();
  s.DropPrograms(true);
  for (auto& [key, sh] : s.fixedShaders) glDeleteShader(sh);
  for (auto& [key, sh] : s.fragmentShaders) glDeleteShader(sh);
  for (auto& [key, sm] : s.samplers) glDeleteSamplers(1, &sm);
  for (auto& [key, vao] : s.vertexArrays) glDeleteVertexArrays(1, &vao);
  glDeleteRenderbuffers(1, &s.colour);
  glDeleteRenderbuffers(1, &s.depth);
  glDeleteFramebuffers(1, &s.fbo);
  s.life->alive = false;
}

HRESULT GlDevice::Create(uint32_t width, uint32_t height, Format depthFormat,
                         PresentTarget* target, GlDevice** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return D3DERR_NOTAVAILABLE;
  GlDevice* d = new GlDevice();
  GlState& s = *d->s_;
  s.target = target;
  s.depthFormat = depthFormat;
  GLint major = 0, minor = 0, extensions = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
  s.clipControl = major > 4 || (major == 4 && minor >= 5);
  for (GLint i = 0; i < extensions; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (!e) continue;
    if (!std::strcmp(e, "GL_ARB_clip_control")) s.clipControl = true;
    if (!std::strcmp(e, "GL_EXT_texture_compression_s3tc")) s.s3tc = true;
  }
  if (const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
    s.softwareRasterizer = std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe");
  s.life->respecifyDynamic = !s.softwareRasterizer;
  if (!s.MakeTarget(width, height)) {
    d->Release();
    return D3DERR_NOTAVAILABLE;
  }
  // Registers and fixed-function inputs no vertex array feeds read (0, 0, 0, 1);
  // generated programs never read an input the layout lacks otherwise.
  for (GLuint i = 0; i < 16; ++i) glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 1.0f);
  s.DefaultStates();
  if (const char* stats = std::getenv("MAREVIA_FRAGMENT_STATS"); stats && *stats)
    glGenQueries(1, &s.statsQuery);
  *out = d;
  return S_OK;
}

void GlDevice::SetContextBinder(std::function<void()> bind) { s_->life->bind = std::move(bind); }

uint32_t GlDevice::Width() const { return s_->width; }
uint32_t GlDevice::Height() const { return s_->height; }
bool GlDevice::HasClipControl() const { return s_->clipControl; }
bool GlDevice::HasS3tc() const { return s_->s3tc; }
bool GlDevice::DrawsDirectly() const { return s_->direct; }

std::vector<uint8_t> GlDevice::ReadBackBufferRGBA() {
  GlState& s = *s_;
  s.life->MakeCurrent();  // the back buffer's surface reads it outside any device call
  std::vector<uint8_t> px(size_t(s.width) * s.height * 4);
  glFinish();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.DrawFramebuffer());
  if (s.direct) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The offscreen target stores the top row first, so GL's row order is
  // already D3D's; a window's framebuffer stores the bottom row first.
  glReadPixels(0, 0, GLsizei(s.width), GLsizei(s.height), GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  if (s.direct) {
    const size_t row = size_t(s.width) * 4;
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
  if (!MapFormat(format, s_->s3tc, s_->softwareRasterizer, &tf)) return D3DERR_INVALIDCALL;
  if (usage & (gfx::Usage::RENDERTARGET | gfx::Usage::DEPTHSTENCIL)) {
    ReportUnsupported("texture usage", usage);
    return D3DERR_INVALIDCALL;
  }
  *out = new GlTexture(s_->life, width, height, levels, usage, format, pool, tf);
  return S_OK;
}

HRESULT GlDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                    gfx::Pool pool, gfx::CubeTexture** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  TexFormat tf;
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
  if (length == 0 || (format != Format::INDEX16 && format != Format::INDEX32))
    return D3DERR_INVALIDCALL;
  *out = new GlIndexBuffer(s_->life, length, usage, format, pool);
  return S_OK;
}

HRESULT GlDevice::GetBackBuffer(uint32_t index, gfx::BackBufferType type, gfx::Surface** out) {
  if (!out || index != 0 || type != gfx::BackBufferType::MONO) return D3DERR_INVALIDCALL;
  *out = new BackBufferSurface(this);
  return S_OK;
}

bool GlDevice::SupportsTextureFormat(Format format) {
  TexFormat tf;
  return MapFormat(format, s_->s3tc, s_->softwareRasterizer, &tf);
}

// --- states ------------------------------------------------------------------

HRESULT GlDevice::SetRenderState(RenderState state, uint32_t value) {
  uint32_t n = uint32_t(state);
  if (n >= s_->rs.size()) {
    ReportUnsupported("render state", n, value);
    return D3DERR_INVALIDCALL;
  }
  using R = RenderState;
  switch (state) {
    // Reproduced at draw time.
    case R::ZENABLE:
      if (value > 1) ReportUnsupported("ZENABLE", value);
      break;
    case R::ZWRITEENABLE: case R::SRCBLEND: case R::DESTBLEND: case R::CULLMODE: case R::ZFUNC:
    case R::ALPHABLENDENABLE: case R::FOGENABLE: case R::SPECULARENABLE: case R::FOGCOLOR:
    case R::FOGSTART: case R::FOGEND: case R::RANGEFOGENABLE: case R::TEXTUREFACTOR:
    case R::LIGHTING: case R::AMBIENT: case R::COLORVERTEX: case R::NORMALIZENORMALS:
    case R::DIFFUSEMATERIALSOURCE: case R::SPECULARMATERIALSOURCE:
    case R::AMBIENTMATERIALSOURCE: case R::EMISSIVEMATERIALSOURCE: case R::COLORWRITEENABLE:
    case R::DITHERENABLE: case R::CLIPPING: case R::LASTPIXEL: case R::ALPHAREF:
    case R::ALPHAFUNC: case R::FOGDENSITY: case gfx::kAddedLight:
      break;
    case R::FOGVERTEXMODE:
      if (value != gfx::FOG::NONE && value != gfx::FOG::LINEAR)
        ReportUnsupported("FOGVERTEXMODE", value);
      break;
    // Accepted at the Direct3D default only.
    case R::FOGTABLEMODE: if (value != gfx::FOG::NONE) ReportUnsupported("FOGTABLEMODE", value); break;
    case R::FILLMODE: if (value != 3) ReportUnsupported("FILLMODE", value); break;
    case R::SHADEMODE: if (value != 2) ReportUnsupported("SHADEMODE", value); break;
    case R::ALPHATESTENABLE: break;
    case R::STENCILENABLE: if (value) ReportUnsupported("STENCILENABLE", value); break;
    case R::LOCALVIEWER: if (!value) ReportUnsupported("LOCALVIEWER", value); break;
    case R::BLENDOP: if (value != 1) ReportUnsupported("BLENDOP", value); break;
    default: ReportUnsupported("render state", n, value); break;
  }
  if (s_->rs[n] != value) {
    switch (state) {
      case R::FOGSTART: case R::FOGEND: case R::FOGCOLOR: s_->Touch(kFog); break;
      case R::TEXTUREFACTOR: case R::ALPHAREF: s_->Touch(kFactor); break;
      case R::AMBIENT: s_->Touch(kLighting); break;
      default: break;
    }
  }
  s_->rs[n] = value;
  return S_OK;
}

HRESULT GlDevice::GetRenderState(RenderState state, uint32_t* value) {
  uint32_t n = uint32_t(state);
  if (!value || n >= s_->rs.size()) return D3DERR_INVALIDCALL;
  *value = s_->rs[n];
  return S_OK;
}

HRESULT GlDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  uint32_t n = uint32_t(state);
  if (stage >= 8 || n >= 32) return D3DERR_INVALIDCALL;
  using T = TextureStageState;
  auto argOk = [](uint32_t a) {
    return a == gfx::TA::DIFFUSE || a == gfx::TA::CURRENT || a == gfx::TA::TEXTURE ||
           a == gfx::TA::TFACTOR || a == gfx::TA::SPECULAR;
  };
  switch (state) {
    case T::COLOROP: case T::ALPHAOP:
      if (stage == 0 ? !(value == gfx::TOP::DISABLE || value == gfx::TOP::SELECTARG1 ||
                         value == gfx::TOP::SELECTARG2 || value == gfx::TOP::MODULATE ||
                         value == gfx::TOP::BLENDDIFFUSEALPHA)
                     : value != gfx::TOP::DISABLE)
        ReportUnsupported(state == T::COLOROP ? "COLOROP" : "ALPHAOP", stage, value);
      break;
    case T::COLORARG1: case T::COLORARG2: case T::ALPHAARG1: case T::ALPHAARG2:
      if (!argOk(value)) ReportUnsupported("texture argument", n, value);
      break;
    case T::TEXCOORDINDEX:
      if (value != stage && value != (gfx::TSS_TCI::CAMERASPACEREFLECTIONVECTOR | stage))
        ReportUnsupported("TEXCOORDINDEX", stage, value);
      break;
    case T::TEXTURETRANSFORMFLAGS:
      if (value > gfx::TTFF::COUNT4) ReportUnsupported("TEXTURETRANSFORMFLAGS", stage, value);
      break;
    case T::MAGFILTER: case T::MINFILTER:
      if (value != gfx::TEXF::POINT && value != gfx::TEXF::LINEAR)
        ReportUnsupported("texture filter", n, value);
      break;
    case T::MIPFILTER:
      if (value > gfx::TEXF::LINEAR) ReportUnsupported("MIPFILTER", value);
      break;
    case T::ADDRESSU: case T::ADDRESSV: case T::ADDRESSW: case T::BORDERCOLOR:
    case T::MIPMAPLODBIAS: case T::MAXANISOTROPY:
      break;
    case T::MAXMIPLEVEL: if (value) ReportUnsupported("MAXMIPLEVEL", value); break;
    default: ReportUnsupported("texture stage state", n, value); break;
  }
  s_->tss[stage][n] = value;
  return S_OK;
}

HRESULT GlDevice::GetTextureStageState(uint32_t stage, TextureStageState state,
                                       uint32_t* value) {
  uint32_t n = uint32_t(state);
  if (!value || stage >= 8 || n >= 32) return D3DERR_INVALIDCALL;
  *value = s_->tss[stage][n];
  return S_OK;
}

HRESULT GlDevice::SetTransform(gfx::TransformState state, const core::Matrix* m) {
  if (!m) return D3DERR_INVALIDCALL;
  switch (state) {
    case gfx::TransformState::WORLD: s_->world = *m; break;
    case gfx::TransformState::VIEW: s_->view = *m; break;
    case gfx::TransformState::PROJECTION: s_->projection = *m; break;
    case gfx::TransformState::TEXTURE0: s_->texture0 = *m; break;
    default: ReportUnsupported("transform", uint32_t(state)); return D3DERR_INVALIDCALL;
  }
  s_->Touch(kTransforms);
  return S_OK;
}

HRESULT GlDevice::SetMaterial(const gfx::Material* m) {
  if (!m) return D3DERR_INVALIDCALL;
  s_->material = *m;
  s_->Touch(kLighting);
  return S_OK;
}

HRESULT GlDevice::SetLight(uint32_t index, const gfx::Light* l) {
  if (!l) return D3DERR_INVALIDCALL;
  if (index != 0 || l->Type != gfx::LightType::DIRECTIONAL) {
    ReportUnsupported("light", index, uint32_t(l->Type));
    return index == 0 ? S_OK : D3DERR_INVALIDCALL;
  }
  s_->light = *l;
  s_->Touch(kLighting);
  return S_OK;
}

HRESULT GlDevice::LightEnable(uint32_t index, bool enable) {
  if (index != 0) {
    if (enable) ReportUnsupported("light", index);
    return S_OK;
  }
  s_->lightOn = enable;
  return S_OK;
}

// --- vertex programs ---------------------------------------------------------

HRESULT GlDevice::CreateVertexShader(const uint32_t* declaration, const uint32_t* function,
                                     uint32_t* handle, uint32_t usage) {
  // Direct3D's own call has no lengths: the token streams are trusted to end
  // within these.
  return CreateVertexShaderSized(declaration, 4096, function, 65536, handle, usage);
}

HRESULT GlDevice::CreateVertexShaderSized(const uint32_t* declaration, size_t declarationTokens,
                                          const uint32_t* function, size_t functionTokens,
                                          uint32_t* handle, uint32_t) {
  if (!declaration || !handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  if (!function) {
    ReportUnsupported("fixed-function vertex declaration");
    return D3DERR_INVALIDCALL;
  }
  ShaderEntry e;
  std::string error;
  if (!gfx::DecodeVertexDeclaration(declaration, declarationTokens, &e.inputs, &error)) {
    std::fprintf(stderr, "marevia gl: vertex declaration: %s\n", error.c_str());
    return D3DERR_INVALIDCALL;
  }
  // The function runs to its end token; comments may hold any value. A
  // comment or a stream that does not end inside the given tokens is refused.
  size_t count = 0;
  bool ended = false;
  while (count < functionTokens) {
    uint32_t t = function[count];
    if (t == gfx::VS::END) {
      ++count;
      ended = true;
      break;
    }
    if (count > 0 && (t & gfx::VS::OPCODE_MASK) == gfx::VS::COMMENT)
      count += (t & gfx::VS::COMMENT_SIZE_MASK) >> gfx::VS::COMMENT_SIZE_SHIFT;
    ++count;
  }
  if (!ended) {
    std::fprintf(stderr, "marevia gl: vertex program: no end token within %zu tokens\n",
                 functionTokens);
    return D3DERR_INVALIDCALL;
  }
  gfx::VsProgram program;
  std::string glsl;
  if (!gfx::DecodeVertexProgram(function, count, &program, &error) ||
      !TranslateVertexProgram(program, false, &glsl, &error, !s_->clipControl)) {
    std::fprintf(stderr, "marevia gl: vertex program: %s\n", error.c_str());
    return D3DERR_INVALIDCALL;
  }
  e.vertexShader = Compile(GL_VERTEX_SHADER, glsl, &error);
  if (!e.vertexShader) {
    std::fprintf(stderr, "marevia gl: vertex program GLSL: %s\n", error.c_str());
    return D3DERR_INVALIDCALL;
  }
  e.live = true;
  if (s_->shaders.empty()) s_->shaders.emplace_back();  // handle 1 is never handed out
  s_->shaders.push_back(std::move(e));
  *handle = uint32_t((s_->shaders.size() - 1) << 1) | 1u;
  return S_OK;
}

HRESULT GlDevice::DeleteVertexShader(uint32_t handle) {
  uint32_t i = handle >> 1;
  if (!(handle & 1) || i == 0 || i >= s_->shaders.size() || !s_->shaders[i].live)
    return D3DERR_INVALIDCALL;
  for (auto it = s_->programs.begin(); it != s_->programs.end();) {
    if (it->first.first == i) {
      glDeleteProgram(it->second.program);
      it = s_->programs.erase(it);
    } else {
      ++it;
    }
  }
  s_->shadow.program = ~0u;
  glDeleteShader(s_->shaders[i].vertexShader);
  s_->shaders[i].live = false;
  if (s_->shader == handle) s_->shader = 0;
  return S_OK;
}

HRESULT GlDevice::SetVertexShader(uint32_t handleOrFvf) {
  s_->shader = handleOrFvf;
  return S_OK;
}

HRESULT GlDevice::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  if (!data || reg + uint64_t(count) > 96) return D3DERR_INVALIDCALL;
  if (count == 0) return S_OK;
  if (std::memcmp(&s_->constants[reg * 4], data, size_t(count) * 16) != 0) {
    std::memcpy(&s_->constants[reg * 4], data, size_t(count) * 16);
    s_->Touch(kConstants);
  }
  return S_OK;
}

// --- drawing -----------------------------------------------------------------

HRESULT GlDevice::SetStreamSource(uint32_t stream, gfx::VertexBuffer* buffer, uint32_t stride) {
  if (stream >= 16) return D3DERR_INVALIDCALL;
  gfx::ReplaceRef(s_->streams[stream], buffer);
  s_->strides[stream] = stride;
  return S_OK;
}

HRESULT GlDevice::SetIndices(gfx::IndexBuffer* buffer, uint32_t baseVertexIndex) {
  gfx::ReplaceRef(s_->indices, buffer);
  s_->baseVertex = baseVertexIndex;
  return S_OK;
}

HRESULT GlDevice::SetTexture(uint32_t stage, gfx::BaseTexture* texture) {
  if (stage >= 8) return D3DERR_INVALIDCALL;
  // Stage 1 serves the added light (gfx::kAddedLight) only.
  if (texture && stage > 1) ReportUnsupported("texture on stage", stage);
  gfx::ReplaceRef(s_->textures[stage], texture);
  return S_OK;
}

namespace {

bool Primitive(gfx::PrimitiveType type, uint32_t count, GLenum* mode, GLsizei* vertices) {
  using P = gfx::PrimitiveType;
  switch (type) {
    case P::POINTLIST: *mode = GL_POINTS; *vertices = GLsizei(count); return true;
    case P::LINELIST: *mode = GL_LINES; *vertices = GLsizei(count * 2); return true;
    case P::LINESTRIP: *mode = GL_LINE_STRIP; *vertices = GLsizei(count + 1); return true;
    case P::TRIANGLELIST: *mode = GL_TRIANGLES; *vertices = GLsizei(count * 3); return true;
    case P::TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *vertices = GLsizei(count + 2); return true;
    case P::TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *vertices = GLsizei(count + 2); return true;
  }
  return false;
}

void Uniform4(GLint loc, const gfx::ColorValue& c) {
  if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}

void Enable(GLenum cap, bool on, int* known) {
  if (*known == int(on)) return;
  *known = on;
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

// Texture stage 0 and the output tests as the fragment program needs them.
// Stage 1's texture when the added light is on and a program gives its inputs.
gfx::BaseTexture* AddedLightTexture(const GlState& s, bool program) {
  gfx::BaseTexture* t = s.textures[1];
  if (!program || s.rs[uint32_t(gfx::kAddedLight)] == 0 || !t ||
      t->GetType() != gfx::ResourceType::TEXTURE)
    return nullptr;
  return t;
}

FragmentKey MakeFragmentKey(const GlState& s, int texKind, bool preTransformed) {
  using T = TextureStageState;
  using R = RenderState;
  const auto& t = s.tss[0];
  auto op = [](uint32_t o) {
    return uint8_t(o == gfx::TOP::SELECTARG1 || o == gfx::TOP::SELECTARG2 ||
                           o == gfx::TOP::MODULATE || o == gfx::TOP::BLENDDIFFUSEALPHA
                       ? o
                       : gfx::TOP::DISABLE);
  };
  FragmentKey k;
  k.texKind = uint8_t(texKind);
  k.colorOp = op(t[uint32_t(T::COLOROP)]);
  k.colorArg1 = uint8_t(t[uint32_t(T::COLORARG1)] & 15);
  k.colorArg2 = uint8_t(t[uint32_t(T::COLORARG2)] & 15);
  k.alphaOp = op(t[uint32_t(T::ALPHAOP)]);
  k.alphaArg1 = uint8_t(t[uint32_t(T::ALPHAARG1)] & 15);
  k.alphaArg2 = uint8_t(t[uint32_t(T::ALPHAARG2)] & 15);
  k.specularAdd = s.rs[uint32_t(R::SPECULARENABLE)] != 0;
  k.fog = s.rs[uint32_t(R::FOGENABLE)] != 0 && !preTransformed;
  uint32_t func = s.rs[uint32_t(R::ALPHAFUNC)];
  k.alphaFunc = uint8_t(s.rs[uint32_t(R::ALPHATESTENABLE)] && func >= 1 && func <= 8 ? func : 8);
  k.addedLight = AddedLightTexture(s, !preTransformed && (s.shader & 1)) != nullptr;
  return k;
}

// Whether vertices [first, first + count) of a stream lie inside its buffer.
bool StreamHolds(const GlBuffer& b, uint32_t stride, uint32_t first, uint32_t count,
                 uint32_t vertexBytes) {
  if (count == 0) return true;
  uint64_t end = (uint64_t(first) + count - 1) * stride + vertexBytes;
  return end <= b.Size();
}

}  // namespace

// Turns the Direct3D state into GL state and issues one draw.
static HRESULT Draw(GlState& s, gfx::PrimitiveType type, uint32_t first, uint32_t primitives,
                    bool indexed) {
  GLenum mode;
  GLsizei vertices;
  if (!Primitive(type, primitives, &mode, &vertices)) return D3DERR_INVALIDCALL;
  if (primitives == 0) return S_OK;
  using R = RenderState;
  auto rs = [&s](R r) { return s.rs[uint32_t(r)]; };
  using T = TextureStageState;
  auto tss = [&s](T t) { return s.tss[0][uint32_t(t)]; };
  auto buffer = [](gfx::VertexBuffer* vb) { return &static_cast<GlVertexBuffer*>(vb)->buffer; };

  auto* ib = static_cast<GlIndexBuffer*>(s.indices);
  if (indexed) {
    if (!ib) return D3DERR_INVALIDCALL;
    uint32_t size = ib->Wide() ? 4 : 2;
    if ((uint64_t(first) + uint64_t(vertices)) * size > ib->buffer.Size())
      return D3DERR_INVALIDCALL;
  }

  // Texture stage 0's kind decides the fragment program's sampler.
  gfx::BaseTexture* tex = s.textures[0];
  int kind = 0;
  if (tex && tex->GetType() == gfx::ResourceType::TEXTURE) kind = 1;
  if (tex && tex->GetType() == gfx::ResourceType::CUBETEXTURE) kind = 2;

  // Inputs: the attributes of the layout, each inside its buffer for a plain draw.
  AttributeSpec specs[16];
  size_t specCount = 0;
  const bool program = (s.shader & 1) != 0;
  bool preTransformed = false;
  ProgramInfo* info = nullptr;
  FixedVertexKey fixedKey;
  if (program) {
    uint32_t i = s.shader >> 1;
    if (i == 0 || i >= s.shaders.size() || !s.shaders[i].live) return D3DERR_INVALIDCALL;
    const ShaderEntry& entry = s.shaders[i];
    for (const auto& b : entry.inputs) {
      if (b.stream >= 16 || b.reg >= 16 || !s.streams[b.stream]) continue;
      const GlBuffer* gb = buffer(s.streams[b.stream]);
      if (!indexed && !StreamHolds(*gb, s.strides[b.stream], first, uint32_t(vertices),
                                   b.offset + gfx::VsInputTypeSize(b.type)))
        return D3DERR_INVALIDCALL;
      specs[specCount++] = {b.reg, gb, s.strides[b.stream], b.offset, b.type};
    }
    info = s.Program(i, entry.vertexShader, MakeFragmentKey(s, kind, false));
  } else {
    if (s.shader == 0) return D3DERR_INVALIDCALL;  // a program that failed to build
    uint32_t fvf = s.shader;
    const uint32_t known = gfx::Fvf::XYZ | gfx::Fvf::XYZRHW | gfx::Fvf::NORMAL |
                           gfx::Fvf::DIFFUSE | gfx::Fvf::SPECULAR | 0xF00;
    if (fvf & ~known) ReportUnsupported("FVF", fvf);
    uint32_t texSets = (fvf >> 8) & 0xF;
    if (!s.streams[0]) return D3DERR_INVALIDCALL;
    const GlBuffer* gb = buffer(s.streams[0]);
    uint32_t stride = s.strides[0], off = 0;
    preTransformed = (fvf & 0xE) == gfx::Fvf::XYZRHW;
    if ((fvf & 0xE) != gfx::Fvf::XYZ && !preTransformed) ReportUnsupported("FVF position", fvf);
    auto add = [&](GLuint location, uint32_t type, uint32_t bytes) {
      specs[specCount++] = {location, gb, stride, off, type};
      off += bytes;
    };
    add(ffloc::kPosition, preTransformed ? gfx::VSD::FLOAT4 : gfx::VSD::FLOAT3,
        preTransformed ? 16 : 12);
    if (fvf & gfx::Fvf::NORMAL) add(ffloc::kNormal, gfx::VSD::FLOAT3, 12);
    if (fvf & gfx::Fvf::DIFFUSE) add(ffloc::kDiffuse, gfx::VSD::D3DCOLOR, 4);
    if (fvf & gfx::Fvf::SPECULAR) add(ffloc::kSpecular, gfx::VSD::D3DCOLOR, 4);
    if (texSets > 0) add(ffloc::kTex0, gfx::VSD::FLOAT2, 8 * texSets);
    if (!indexed && !StreamHolds(*gb, stride, first, uint32_t(vertices), off))
      return D3DERR_INVALIDCALL;

    FixedVertexKey& k = fixedKey;
    k.preTransformed = preTransformed;
    k.hasDiffuse = (fvf & gfx::Fvf::DIFFUSE) != 0;
    k.hasSpecular = (fvf & gfx::Fvf::SPECULAR) != 0;
    if (!preTransformed) {
      k.hasNormal = (fvf & gfx::Fvf::NORMAL) != 0;
      k.lighting = rs(R::LIGHTING) != 0;
      k.lightOn = s.lightOn;
      k.specularEnable = rs(R::SPECULARENABLE) != 0;
      k.normalize = rs(R::NORMALIZENORMALS) != 0;
      k.colorVertex = rs(R::COLORVERTEX) != 0;
      k.materialSource[0] = uint8_t(rs(R::DIFFUSEMATERIALSOURCE) & 3);
      k.materialSource[1] = uint8_t(rs(R::SPECULARMATERIALSOURCE) & 3);
      k.materialSource[2] = uint8_t(rs(R::AMBIENTMATERIALSOURCE) & 3);
      k.materialSource[3] = uint8_t(rs(R::EMISSIVEMATERIALSOURCE) & 3);
      k.texGen = tss(T::TEXCOORDINDEX) == gfx::TSS_TCI::CAMERASPACEREFLECTIONVECTOR ? 3 : 0;
      k.texTransform = uint8_t(tss(T::TEXTURETRANSFORMFLAGS) & 7);
      bool fog = rs(R::FOGENABLE) != 0;
      uint32_t fogMode = rs(R::FOGVERTEXMODE);
      if (fog && fogMode != gfx::FOG::LINEAR)
        ReportUnsupported("fixed-function fog without FOGVERTEXMODE LINEAR", fogMode);
      k.fogMode = fog && fogMode == gfx::FOG::LINEAR ? 3 : 0;
      k.rangeFog = rs(R::RANGEFOGENABLE) != 0;
    } else if (rs(R::FOGENABLE)) {
      ReportUnsupported("fog on pre-transformed vertices");
    }
    const uint32_t packed = k.Packed();
    GLuint& vs = s.fixedShaders[packed];
    std::string log;
    if (!vs) vs = Compile(GL_VERTEX_SHADER, FixedFunctionVertexSource(k, !s.clipControl), &log);
    if (!vs) {
      std::fprintf(stderr, "marevia gl: fixed-function shader: %s\n", log.c_str());
      s.fixedShaders.erase(packed);
      return D3DERR_INVALIDCALL;
    }
    info = s.Program(GlState::kFixedStage | packed, vs, MakeFragmentKey(s, kind, preTransformed));
  }
  if (!info) return D3DERR_INVALIDCALL;
  if (program && rs(R::FOGENABLE) && rs(R::FOGTABLEMODE) != gfx::FOG::NONE)
    ReportUnsupported("table fog with a vertex program");

  GlShadow& g = s.shadow;
  glBindFramebuffer(GL_FRAMEBUFFER, s.DrawFramebuffer());
  glViewport(0, 0, GLsizei(s.width), GLsizei(s.height));
  if (g.program != info->program) {
    glUseProgram(info->program);
    g.program = info->program;
  }
  s.DropDeadVertexArrays();
  GLuint vao = s.VertexArray(specs, specCount);
  if (g.vao != vao) {
    glBindVertexArray(vao);
    g.vao = vao;
  }

  // Uniforms whose state changed since this program last saw it.
  auto stale = [&](Group group) { return info->seen[group] != s.generation[group]; };
  if (stale(kTarget)) {
    glUniform2f(info->pixelOffset, 1.0f / float(s.width), 1.0f / float(s.height));
    if (info->flipY >= 0) glUniform1f(info->flipY, s.shaderFlip ? -1.0f : 1.0f);
    if (info->viewport >= 0) glUniform2f(info->viewport, float(s.width), float(s.height));
  }
  if (program && stale(kConstants)) glUniform4fv(info->constants, 96, s.constants.data());
  if (!program && !preTransformed) {
    const ProgramInfo& f = *info;
    if (stale(kTransforms)) {
      core::Matrix wv = core::Multiply(s.world, s.view);
      float nm[9];
      NormalMatrix(wv, nm);
      glUniformMatrix4fv(f.worldView, 1, GL_FALSE, &wv.m[0][0]);
      glUniformMatrix3fv(f.normalMatrix, 1, GL_FALSE, nm);
      glUniformMatrix4fv(f.projection, 1, GL_FALSE, &s.projection.m[0][0]);
      glUniformMatrix4fv(f.texMatrix, 1, GL_FALSE, &s.texture0.m[0][0]);
    }
    if (stale(kTransforms) || stale(kLighting)) {
      // The light shines along its direction in world space; the shader wants
      // the unit vector towards it in camera space.
      core::Vec3 dir = core::Vec3TransformNormal(s.light.Direction, s.view);
      dir = core::Normalize(dir);
      glUniform3f(f.lightToward, -dir.x, -dir.y, -dir.z);
      Uniform4(f.lightDiffuse, s.light.Diffuse);
      Uniform4(f.lightSpecular, s.light.Specular);
      Uniform4(f.lightAmbient, s.light.Ambient);
      Uniform4(f.matDiffuse, s.material.Diffuse);
      Uniform4(f.matAmbient, s.material.Ambient);
      Uniform4(f.matSpecular, s.material.Specular);
      Uniform4(f.matEmissive, s.material.Emissive);
      glUniform1f(f.matPower, s.material.Power);
      float amb[4];
      Colour4(rs(R::AMBIENT), amb);
      glUniform4fv(f.globalAmbient, 1, amb);
    }
    if (stale(kFog)) {
      glUniform1f(f.fogStart, BitsFloat(rs(R::FOGSTART)));
      glUniform1f(f.fogEnd, BitsFloat(rs(R::FOGEND)));
    }
  }
  if (stale(kFog) && info->fogColour >= 0) {
    float fogColour[4];
    Colour4(rs(R::FOGCOLOR), fogColour);
    glUniform3f(info->fogColour, fogColour[0], fogColour[1], fogColour[2]);
  }
  if (stale(kFactor)) {
    float tfactor[4];
    Colour4(rs(R::TEXTUREFACTOR), tfactor);
    if (info->textureFactor >= 0) glUniform4fv(info->textureFactor, 1, tfactor);
    if (info->alphaRef >= 0) glUniform1f(info->alphaRef, float(rs(R::ALPHAREF) & 0xFF));
  }
  info->seen = s.generation;

  // Texture stage 0: 2D textures on unit 0, cube textures on unit 1.
  if (s.life->textureBindingsStale) {
    s.life->textureBindingsStale = false;
    g.tex2D = g.texCube = g.tex1 = ~0u;
  }
  if (kind != 0) {
    GLuint name = kind == 1 ? static_cast<GlTexture*>(tex)->name
                            : static_cast<GlCubeTexture*>(tex)->name;
    GLuint& bound = kind == 1 ? g.tex2D : g.texCube;
    if (bound != name) {
      if (kind == 2) glActiveTexture(GL_TEXTURE1);
      glBindTexture(kind == 1 ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, name);
      if (kind == 2) glActiveTexture(GL_TEXTURE0);
      bound = name;
    }
    GLuint sm = s.Sampler({tss(T::MAGFILTER), tss(T::MINFILTER), tss(T::MIPFILTER),
                           tss(T::ADDRESSU), tss(T::ADDRESSV), tss(T::ADDRESSW),
                           tss(T::BORDERCOLOR), tss(T::MIPMAPLODBIAS)});
    GLuint unit = kind == 1 ? 0 : 1;
    if (g.sampler[unit] != sm) {
      glBindSampler(unit, sm);
      g.sampler[unit] = sm;
    }
  }
  // The added light's texture: stage 1 on unit 2, with stage 1's sampling.
  if (gfx::BaseTexture* added = AddedLightTexture(s, program)) {
    const GLuint name = static_cast<GlTexture*>(added)->name;
    if (g.tex1 != name) {
      glActiveTexture(GL_TEXTURE2);
      glBindTexture(GL_TEXTURE_2D, name);
      glActiveTexture(GL_TEXTURE0);
      g.tex1 = name;
    }
    const auto& t1 = s.tss[1];
    auto at = [&t1](T t) { return t1[uint32_t(t)]; };
    GLuint sm = s.Sampler({at(T::MAGFILTER), at(T::MINFILTER), at(T::MIPFILTER), at(T::ADDRESSU),
                           at(T::ADDRESSV), at(T::ADDRESSW), at(T::BORDERCOLOR),
                           at(T::MIPMAPLODBIAS)});
    if (g.sampler[2] != sm) {
      glBindSampler(2, sm);
      g.sampler[2] = sm;
    }
  }

  // Output merger.
  Enable(GL_DEPTH_TEST, rs(R::ZENABLE) != 0, &g.depthTest);
  if (rs(R::ZENABLE)) {
    GLenum func = CompareFunc(rs(R::ZFUNC));
    if (g.depthFunc != func) glDepthFunc(g.depthFunc = func);
  }
  int depthMask = rs(R::ZWRITEENABLE) ? 1 : 0;
  if (g.depthMask != depthMask) glDepthMask(GLboolean(g.depthMask = depthMask));
  Enable(GL_BLEND, rs(R::ALPHABLENDENABLE) != 0, &g.blend);
  if (rs(R::ALPHABLENDENABLE)) {
    GLenum src = BlendFactor(rs(R::SRCBLEND)), dst = BlendFactor(rs(R::DESTBLEND));
    if (g.src != src || g.dst != dst) glBlendFunc(g.src = src, g.dst = dst);
  }
  int cw = int(rs(R::COLORWRITEENABLE) & 0xF);
  if (g.colorMask != cw) {
    glColorMask(cw & 1, (cw >> 1) & 1, (cw >> 2) & 1, (cw >> 3) & 1);
    g.colorMask = cw;
  }
  int cull = 0;
  switch (rs(R::CULLMODE)) {
    case gfx::CULL::NONE: cull = 0; break;
    case gfx::CULL::CW: cull = GL_FRONT; break;
    default: cull = GL_BACK; break;
  }
  if (g.cull != cull) {
    if (cull == 0) {
      glDisable(GL_CULL_FACE);
    } else {
      if (g.cull <= 0) glEnable(GL_CULL_FACE);
      glCullFace(GLenum(cull));
    }
    g.cull = cull;
  }

  if (s.statsQuery) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, s.statsQuery);
  if (indexed) {
    uint32_t size = ib->Wide() ? 4 : 2;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->buffer.name);
    glDrawElementsBaseVertex(mode, vertices, ib->Wide() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(first) * size),
                             GLint(s.baseVertex));
  } else {
    glDrawArrays(mode, GLint(first), vertices);
  }
  if (s.statsQuery) {
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    GLuint64 shaded = 0;
    glGetQueryObjectui64v(s.statsQuery, GL_QUERY_RESULT, &shaded);
    s.statsFragments[s.shader] += shaded;
  }
  return S_OK;
}

HRESULT GlDevice::DrawPrimitive(gfx::PrimitiveType type, uint32_t startVertex,
                                uint32_t primitiveCount) {
  return Draw(*s_, type, startVertex, primitiveCount, false);
}

HRESULT GlDevice::DrawIndexedPrimitive(gfx::PrimitiveType type, uint32_t, uint32_t,
                                       uint32_t startIndex, uint32_t primitiveCount) {
  return Draw(*s_, type, startIndex, primitiveCount, true);
}

HRESULT GlDevice::Clear(uint32_t count, const gfx::Rect* rects, uint32_t flags,
                        gfx::D3DCOLOR color, float z, uint32_t) {
  GlState& s = *s_;
  glBindFramebuffer(GL_FRAMEBUFFER, s.DrawFramebuffer());
  GLbitfield mask = 0;
  if (flags & gfx::ClearFlags::TARGET) {
    float c[4];
    Colour4(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    s.shadow.colorMask = 0xF;
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & gfx::ClearFlags::ZBUFFER) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    s.shadow.depthMask = 1;
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & gfx::ClearFlags::STENCIL) ReportUnsupported("stencil clear");
  if (count == 0 || !rects) {
    glClear(mask);
    return S_OK;
  }
  // The offscreen target stores the top row first, so D3D rectangles need no
  // flip there.
  glEnable(GL_SCISSOR_TEST);
  for (uint32_t i = 0; i < count; ++i) {
    const gfx::Rect& r = rects[i];
    if (r.right <= r.left || r.bottom <= r.top) continue;
    glScissor(r.left, s.RowsUp(r.top, r.bottom), r.right - r.left, r.bottom - r.top);
    glClear(mask);
  }
  glDisable(GL_SCISSOR_TEST);
  return S_OK;
}

HRESULT GlDevice::BeginScene() {
  if (s_->inScene) return D3DERR_INVALIDCALL;
  s_->inScene = true;
  ++s_->statsScenes;
  return S_OK;
}

HRESULT GlDevice::EndScene() {
  if (!s_->inScene) return D3DERR_INVALIDCALL;
  s_->inScene = false;
  return S_OK;
}

HRESULT GlDevice::Present() {
  GlState& s = *s_;
  if (!s.target) {
    glFlush();
    return S_OK;
  }
  int w = 0, h = 0;
  s.target->DrawableSize(&w, &h);
  if (s.direct) {
    s.target->Swap();
    // The window no longer has the back buffer's size: from the next frame
    // on the device draws offscreen and Present stretches the copy.
    if (uint32_t(w) != s.width || uint32_t(h) != s.height) {
      s.offscreenOnly = true;
      s.MakeTarget(s.width, s.height);
    }
    return S_OK;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Flipped: the window's default framebuffer keeps GL's bottom-up rows.
  glBlitFramebuffer(0, 0, GLint(s.width), GLint(s.height), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  s.target->Swap();
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  return S_OK;
}

HRESULT GlDevice::TestCooperativeLevel() { return S_OK; }

HRESULT GlDevice::Reset(gfx::PresentParameters* params) {
  GlState& s = *s_;
  uint32_t w = s.width, h = s.height;
  if (params) {
    if (params->BackBufferWidth) w = params->BackBufferWidth;
    if (params->BackBufferHeight) h = params->BackBufferHeight;
    if (params->EnableAutoDepthStencil) s.depthFormat = params->AutoDepthStencilFormat;
  }
  // Like Direct3D 8: states go back to their defaults and the programs are gone.
  for (auto*& t : s.textures) gfx::SafeRelease(t);
  for (auto*& v : s.streams) gfx::SafeRelease(v);
  gfx::SafeRelease(s.indices);
  s.DeleteShaders();
  s.shader = 0;
  s.DefaultStates();
  s.inScene = false;
  s.offscreenOnly = false;  // the window may have the new size
  return s.MakeTarget(w, h) ? S_OK : D3DERR_INVALIDCALL;
}

}  // namespace gl

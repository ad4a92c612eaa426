// The OpenGL device's draw: the inputs of the vertex layout bound as vertex
// arrays, the program and its stale uniforms, textures and samplers, the
// output merger, and one GL draw; and the clear.
#include <cstdio>
#include <set>
#include <string>

#include "platform/linux/gl/gl_device_state.h"
#include "platform/linux/gl/gl_state_translation.h"

namespace gl {

using gfx::RenderState;
using gfx::TextureStageState;

// Returns the cached vertex array for this exact layout and set of buffers, building it on first
// use. Draw calls it once per draw, after DropDeadVertexArrays has removed entries whose buffers
// are gone.
GLuint GlState::VertexArray(const AttributeSpec* specs, size_t count) {
  std::vector<uint64_t> key;
  key.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    // Two words per attribute: the buffer's serial, then the packed layout. The serial is used
    // because GL may hand a deleted buffer's name to a new buffer, and a key made of names would
    // then find an array pointing at the old storage.
    key.push_back(specs[i].buffer->serial);
    // Location sits from bit 56, type from bit 48, offset in bits 24 to 47 and stride below bit
    // 24. Offset and stride must each stay under 2^24 or they would spill into the neighbouring
    // field.
    key.push_back(uint64_t(specs[i].location) << 56 | uint64_t(specs[i].type) << 48 |
                  uint64_t(specs[i].offset) << 24 | specs[i].stride);
  }
  // A missing key inserts 0, which GL does not use as a generated name, so 0 means "not built yet"
  // and the new name is written straight into the map through the reference.
  GLuint& vao = vertexArrays[key];
  if (vao) return vao;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  // Building leaves the new array bound. Recording that here lets Draw skip its own bind.
  shadow.vao = vao;
  for (size_t i = 0; i < count; ++i) {
    const AttributeSpec& a = specs[i];
    // glVertexAttribPointer captures whichever buffer is bound to GL_ARRAY_BUFFER at that moment,
    // so the bind has to precede it for each attribute.
    glBindBuffer(GL_ARRAY_BUFFER, a.buffer->name);
    const void* at = reinterpret_cast<const void*>(uintptr_t(a.offset));
    // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA puts the channels back in
    // order and normalising maps 0..255 to 0..1, so 0xFFFF0000 arrives as opaque red. The float
    // types count up from 0, hence type + 1 components in the other branch.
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
  // The list is copied into a set for quick lookups and then cleared, so each dead serial is
  // handled once.
  std::set<uint64_t> dead(life->deadBuffers.begin(), life->deadBuffers.end());
  life->deadBuffers.clear();
  for (auto it = vertexArrays.begin(); it != vertexArrays.end();) {
    bool uses = false;
    // Serials occupy the even slots of the key. Stepping by one would also compare packed layout
    // words with serials and could drop a live array.
    for (size_t i = 0; i < it->first.size(); i += 2) uses = uses || dead.count(it->first[i]);
    if (uses) {
      // Deleting the bound vertex array makes GL fall back to binding 0, so the shadow must stop
      // claiming that this one is bound.
      if (shadow.vao == it->second) shadow.vao = ~0u;
      glDeleteVertexArrays(1, &it->second);
      it = vertexArrays.erase(it);
    } else {
      ++it;
    }
  }
}

// --- drawing -----------------------------------------------------------------

HRESULT GlDevice::SetStreamSource(uint32_t stream, gfx::VertexBuffer* buffer, uint32_t stride) {
  if (stream >= 16) return D3DERR_INVALIDCALL;
  // Only the device's state changes here. The buffer reaches GL at the next draw, when the
  // attributes are gathered and a vertex array is looked up.
  gfx::ReplaceRef(s_->streams[stream], buffer);
  s_->strides[stream] = stride;
  return S_OK;
}

HRESULT GlDevice::SetIndices(gfx::IndexBuffer* buffer, uint32_t baseVertexIndex) {
  gfx::ReplaceRef(s_->indices, buffer);
  // Kept for indexed draws, where GL adds it to each index fetched; plain draws ignore it.
  s_->baseVertex = baseVertexIndex;
  return S_OK;
}

HRESULT GlDevice::SetTexture(uint32_t stage, gfx::BaseTexture* texture) {
  // The bound matches the eight entries of the textures array. Clearing a higher stage with null
  // is accepted without a report.
  if (stage >= 8) return D3DERR_INVALIDCALL;
  // Stage 1 serves the added light (gfx::Device::SetAddedLight) only.
  if (texture && stage > 1) ReportUnsupported("texture on stage", stage);
  gfx::ReplaceRef(s_->textures[stage], texture);
  return S_OK;
}

namespace {

// A location of -1 means the linked program has no such uniform, and the call is then skipped.
void Uniform4(GLint loc, const gfx::ColorValue& c) {
  if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}

void Enable(GLenum cap, bool on, int* known) {
  // The shadow starts at -1, which equals neither 0 nor 1, so the first call for a capability
  // always reaches GL.
  if (*known == int(on)) return;
  *known = on;
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

// Whether vertices [first, first + count) of a stream lie inside its buffer.
bool StreamHolds(const GlBuffer& b, uint32_t stride, uint32_t first, uint32_t count,
                 uint32_t vertexBytes) {
  // Besides being trivially true, an empty range would make first + count - 1 wrap around when
  // first is 0.
  if (count == 0) return true;
  // The last vertex needs only its own bytes, not a full stride. With stride 32, 24 bytes used,
  // first 10 and count 3, the end is 12 * 32 + 24 = 408. The 64-bit arithmetic keeps large
  // arguments from wrapping.
  uint64_t end = (uint64_t(first) + count - 1) * stride + vertexBytes;
  return end <= b.Size();
}

}  // namespace

// Inputs of a vertex program: its declared registers, each inside its buffer
// for a plain draw.
static HRESULT ProgramInputs(GlState& s, uint32_t first, GLsizei vertices, bool indexed, int kind,
                             AttributeSpec* specs, size_t& specCount, ProgramInfo*& info) {
  auto buffer = [](gfx::VertexBuffer* vb) { return &static_cast<GlVertexBuffer*>(vb)->buffer; };
  // Bit 0 of the handle marks a vertex program and the rest is its index, so handle 7 means
  // shaders[3]. Index 0 is refused, as is a slot that is no longer live.
  uint32_t i = s.shader >> 1;
  if (i == 0 || i >= s.shaders.size() || !s.shaders[i].live) return D3DERR_INVALIDCALL;
  const ShaderEntry& entry = s.shaders[i];
  for (const auto& b : entry.inputs) {
    // An input whose stream has no buffer is left out of the vertex array; the shader then reads
    // GL's current constant value for that attribute.
    if (b.stream >= 16 || b.reg >= 16 || !s.streams[b.stream]) continue;
    const GlBuffer* gb = buffer(s.streams[b.stream]);
    // Only plain draws know their vertex range up front. For indexed draws it depends on the index
    // values, which are not read here.
    if (!indexed && !StreamHolds(*gb, s.strides[b.stream], first, uint32_t(vertices),
                                 b.offset + gfx::VsInputTypeSize(b.type)))
      return D3DERR_INVALIDCALL;
    specs[specCount++] = {b.reg, gb, s.strides[b.stream], b.offset, b.type};
  }
  info = s.Program(i, entry.vertexShader, MakeFragmentKey(s, kind, false));
  return S_OK;
}

// Inputs of the fixed-function pipeline: the FVF's attributes on stream 0 and
// the generated vertex program the render states ask for.
static HRESULT FixedFunctionInputs(GlState& s, uint32_t first, GLsizei vertices, bool indexed,
                                   int kind, AttributeSpec* specs, size_t& specCount,
                                   ProgramInfo*& info, bool& preTransformed) {
  using R = RenderState;
  // Render states and texture stage states are stored as raw 32-bit values, indexed by the numeric
  // value of their enum.
  auto rs = [&s](R r) { return s.rs[uint32_t(r)]; };
  using T = TextureStageState;
  auto tss = [&s](T t) { return s.tss[0][uint32_t(t)]; };
  auto buffer = [](gfx::VertexBuffer* vb) { return &static_cast<GlVertexBuffer*>(vb)->buffer; };
  FixedVertexKey fixedKey;
  if (s.shader == 0) return D3DERR_INVALIDCALL;  // a program that failed to build
  uint32_t fvf = s.shader;
  const uint32_t known = gfx::Fvf::XYZ | gfx::Fvf::XYZRHW | gfx::Fvf::NORMAL |
                         gfx::Fvf::DIFFUSE | gfx::Fvf::SPECULAR | 0xF00;
  if (fvf & ~known) ReportUnsupported("FVF", fvf);
  // Bits 8 to 11 hold the number of texture coordinate sets, so 0x200 gives two.
  uint32_t texSets = (fvf >> 8) & 0xF;
  if (!s.streams[0]) return D3DERR_INVALIDCALL;
  const GlBuffer* gb = buffer(s.streams[0]);
  uint32_t stride = s.strides[0], off = 0;
  preTransformed = (fvf & 0xE) == gfx::Fvf::XYZRHW;
  if ((fvf & 0xE) != gfx::Fvf::XYZ && !preTransformed) ReportUnsupported("FVF position", fvf);
  // Appends one attribute at the running offset and moves past it. The calls below must therefore
  // follow the order of the fields in an FVF vertex: position, normal, diffuse, specular, texture
  // coordinates.
  auto add = [&](GLuint location, uint32_t type, uint32_t bytes) {
    specs[specCount++] = {location, gb, stride, off, type};
    off += bytes;
  };
  add(ffloc::kPosition, preTransformed ? gfx::VSD::FLOAT4 : gfx::VSD::FLOAT3,
      preTransformed ? 16 : 12);
  if (fvf & gfx::Fvf::NORMAL) add(ffloc::kNormal, gfx::VSD::FLOAT3, 12);
  if (fvf & gfx::Fvf::DIFFUSE) add(ffloc::kDiffuse, gfx::VSD::D3DCOLOR, 4);
  if (fvf & gfx::Fvf::SPECULAR) add(ffloc::kSpecular, gfx::VSD::D3DCOLOR, 4);
  // Only the first coordinate set becomes an attribute; the others just lengthen the vertex.
  // Position, normal, diffuse and two sets put the coordinates at offset 12 + 12 + 4 = 28 and end
  // at 28 + 16 = 44.
  if (texSets > 0) add(ffloc::kTex0, gfx::VSD::FLOAT2, 8 * texSets);
  if (!indexed && !StreamHolds(*gb, stride, first, uint32_t(vertices), off))
    return D3DERR_INVALIDCALL;

  FixedVertexKey& k = fixedKey;
  k.preTransformed = preTransformed;
  k.hasDiffuse = (fvf & gfx::Fvf::DIFFUSE) != 0;
  k.hasSpecular = (fvf & gfx::Fvf::SPECULAR) != 0;
  // Pre-transformed vertices leave these fields at their defaults, so changes to lighting or fog
  // states do not multiply their shader variants.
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
    // Linear fog is the one mode carried into the key. Other modes, once reported, get the same
    // key as fog switched off.
    k.fogMode = fog && fogMode == gfx::FOG::LINEAR ? 3 : 0;
    k.rangeFog = rs(R::RANGEFOGENABLE) != 0;
  } else if (rs(R::FOGENABLE)) {
    ReportUnsupported("fog on pre-transformed vertices");
  }
  const uint32_t packed = k.Packed();
  // Maps the packed key to its compiled shader. The reference stays valid while the shader is
  // compiled, and the entry is erased on failure so that no zero name remains in the cache.
  GLuint& vs = s.fixedShaders[packed];
  std::string log;
  if (!vs) vs = Compile(GL_VERTEX_SHADER, FixedFunctionVertexSource(k, !s.clipControl), &log);
  if (!vs) {
    std::fprintf(stderr, "marevia gl: fixed-function shader: %s\n", log.c_str());
    s.fixedShaders.erase(packed);
    return D3DERR_INVALIDCALL;
  }
  // kFixedStage sets bit 31, which keeps fixed-function keys apart from the small program indices
  // that share the same program map.
  info = s.Program(GlState::kFixedStage | packed, vs, MakeFragmentKey(s, kind, preTransformed));
  return S_OK;
}

// Uniforms whose state changed since this program last saw it.
static void SetStaleUniforms(GlState& s, ProgramInfo* info, bool program, bool preTransformed) {
  using R = RenderState;
  auto rs = [&s](R r) { return s.rs[uint32_t(r)]; };
  // Generations are compared per program, because GL keeps uniform values in each program. If fog
  // is at generation 5 and this program last saw 3, it gets the current values even though other
  // programs ran in between.
  auto stale = [&](Group group) { return info->seen[group] != s.generation[group]; };
  if (stale(kTarget)) {
    // Half a pixel in clip space, for Direct3D's pixel centres: 800 pixels span 2 units, so one
    // pixel is 0.0025 and half of it 0.00125, which is 1 / 800.
    glUniform2f(info->pixelOffset, 1.0f / float(s.width), 1.0f / float(s.height));
    if (info->flipY >= 0) glUniform1f(info->flipY, s.shaderFlip ? -1.0f : 1.0f);
    if (info->viewport >= 0) glUniform2f(info->viewport, float(s.width), float(s.height));
  }
  if (program && stale(kConstants)) glUniform4fv(info->constants, 96, s.constants.data());
  if (!program && !preTransformed) {
    const ProgramInfo& f = *info;
    if (stale(kTransforms)) {
      // World comes before view, the row-vector order. The matrices are uploaded untransposed, so
      // the shader sees these rows as GLSL columns.
      core::Matrix wv = core::Multiply(s.world, s.view);
      float nm[9];
      NormalMatrix(wv, nm);
      glUniformMatrix4fv(f.worldView, 1, GL_FALSE, &wv.m[0][0]);
      glUniformMatrix3fv(f.normalMatrix, 1, GL_FALSE, nm);
      glUniformMatrix4fv(f.projection, 1, GL_FALSE, &s.projection.m[0][0]);
      glUniformMatrix4fv(f.texMatrix, 1, GL_FALSE, &s.texture0.m[0][0]);
    }
    // The light direction is taken through the view matrix, so a camera change makes it stale even
    // when the light itself has not changed.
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
      // Direct3D passes these distances as the bit pattern of a float inside the 32-bit state
      // value, so the bits are reinterpreted, not converted.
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
    // The reference stays on the 0..255 scale here, unlike the colours.
    if (info->alphaRef >= 0) glUniform1f(info->alphaRef, float(rs(R::ALPHAREF) & 0xFF));
  }
  // All groups are marked as seen, which is sound because a given program takes the same branches
  // above on each draw.
  info->seen = s.generation;
}

// Textures and samplers: stage 0 and the added light's stage 1.
static void BindTextures(GlState& s, int kind, bool program) {
  using T = TextureStageState;
  auto tss = [&s](T t) { return s.tss[0][uint32_t(t)]; };
  gfx::BaseTexture* tex = s.textures[0];
  GlShadow& g = s.shadow;
  // Texture stage 0: 2D textures on unit 0, cube textures on unit 1.
  if (s.life->textureBindingsStale) {
    s.life->textureBindingsStale = false;
    // Forgetting the names forces the binds below to be issued again, since the units may no
    // longer hold what the shadow says.
    g.tex2D = g.texCube = g.tex1 = ~0u;
  }
  if (kind != 0) {
    // The casts rely on kind, which Draw derived from the texture's own GetType: 1 is a 2D
    // texture, 2 a cube.
    GLuint name = kind == 1 ? static_cast<GlTexture*>(tex)->name
                            : static_cast<GlCubeTexture*>(tex)->name;
    GLuint& bound = kind == 1 ? g.tex2D : g.texCube;
    if (bound != name) {
      // Unit 0 is the resting active unit. The 2D path binds without selecting a unit, so the cube
      // path must switch back afterwards.
      if (kind == 2) glActiveTexture(GL_TEXTURE1);
      glBindTexture(kind == 1 ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, name);
      if (kind == 2) glActiveTexture(GL_TEXTURE0);
      bound = name;
    }
    // The eight values form the sampler cache key, and their order must match what Sampler
    // expects. The mip filter goes through StageZeroMipFilter instead of being read straight from
    // the stage state.
    GLuint sm = s.Sampler({tss(T::MAGFILTER), tss(T::MINFILTER), StageZeroMipFilter(s),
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
}

// Output merger: depth, blending, colour writes and culling.
static void SetOutputMerger(GlState& s) {
  using R = RenderState;
  auto rs = [&s](R r) { return s.rs[uint32_t(r)]; };
  GlShadow& g = s.shadow;
  Enable(GL_DEPTH_TEST, rs(R::ZENABLE) != 0, &g.depthTest);
  // With the test off the comparison function has no effect, so it is left alone and caught up
  // when depth is enabled again.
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
  // The low four bits are red, green, blue and alpha. A value of 7 writes colour and leaves alpha
  // untouched.
  int cw = int(rs(R::COLORWRITEENABLE) & 0xF);
  if (g.colorMask != cw) {
    glColorMask(cw & 1, (cw >> 1) & 1, (cw >> 2) & 1, (cw >> 3) & 1);
    g.colorMask = cw;
  }
  int cull = 0;
  const uint32_t passCull = s.passCull;
  // A non-zero pass cull overrides CULLMODE; zero leaves the choice to the render state. Clockwise
  // faces count as front faces, so CW culls GL_FRONT.
  switch (passCull != 0 ? passCull : rs(R::CULLMODE)) {
    case gfx::CULL::NONE: cull = 0; break;
    case gfx::CULL::CW: cull = GL_FRONT; break;
    default: cull = GL_BACK; break;
  }
  if (g.cull != cull) {
    if (cull == 0) {
      glDisable(GL_CULL_FACE);
    } else {
      // Covers both unknown (-1) and disabled (0). Switching between front and back needs only
      // glCullFace.
      if (g.cull <= 0) glEnable(GL_CULL_FACE);
      glCullFace(GLenum(cull));
    }
    g.cull = cull;
  }
}

// The GL draw, counted per vertex program or FVF when statistics are on.
static void DrawCounted(GlState& s, GLenum mode, uint32_t first, GLsizei vertices, bool indexed,
                        const GlIndexBuffer* ib) {
  if (s.statsQuery) {
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, s.statsQuery);
    glBeginQuery(GL_SAMPLES_PASSED, s.statsPassedQuery);
  }
  if (indexed) {
    uint32_t size = ib->Wide() ? 4 : 2;
    // The element buffer binding belongs to the bound vertex array, so it is set here, after Draw
    // has bound that array. Cached arrays may still carry the index buffer of an earlier draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->buffer.name);
    // GL takes a byte offset, so start index 6 with 16-bit indices becomes 12.
    glDrawElementsBaseVertex(mode, vertices, ib->Wide() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(first) * size),
                             GLint(s.baseVertex));
  } else {
    glDrawArrays(mode, GLint(first), vertices);
  }
  if (s.statsQuery) {
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 shaded = 0, passed = 0;
    // Asking for GL_QUERY_RESULT blocks until the GPU has finished the draw.
    glGetQueryObjectui64v(s.statsQuery, GL_QUERY_RESULT, &shaded);
    glGetQueryObjectui64v(s.statsPassedQuery, GL_QUERY_RESULT, &passed);
    s.statsFragments[s.shader] += shaded;
    s.statsPassed[s.shader] += passed;
  }
}

// Turns the Direct3D state into GL state and issues one draw.
static HRESULT Draw(GlState& s, gfx::PrimitiveType type, uint32_t first, uint32_t primitives,
                    bool indexed) {
  GLenum mode;
  GLsizei vertices;
  if (!Primitive(type, primitives, &mode, &vertices)) return D3DERR_INVALIDCALL;
  // An empty draw succeeds before any buffer or shader is looked at, so it does so even with
  // nothing bound.
  if (primitives == 0) return S_OK;
  using R = RenderState;
  auto rs = [&s](R r) { return s.rs[uint32_t(r)]; };

  auto* ib = static_cast<GlIndexBuffer*>(s.indices);
  if (indexed) {
    if (!ib) return D3DERR_INVALIDCALL;
    uint32_t size = ib->Wide() ? 4 : 2;
    // The index range must fit in the buffer: three indices from index 6 at 2 bytes each need 18
    // bytes. The sum is done in 64 bits so it cannot wrap.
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
  // Bit 0 tells a program handle from an FVF code, since both share the one shader field.
  const bool program = (s.shader & 1) != 0;
  bool preTransformed = false;
  ProgramInfo* info = nullptr;
  const HRESULT chosen =
      program ? ProgramInputs(s, first, vertices, indexed, kind, specs, specCount, info)
              : FixedFunctionInputs(s, first, vertices, indexed, kind, specs, specCount, info,
                                    preTransformed);
  if (chosen != S_OK) return chosen;
  if (!info) return D3DERR_INVALIDCALL;
  if (program && rs(R::FOGENABLE) && rs(R::FOGTABLEMODE) != gfx::FOG::NONE)
    ReportUnsupported("table fog with a vertex program");

  GlShadow& g = s.shadow;
  glBindFramebuffer(GL_FRAMEBUFFER, s.DrawFramebuffer());
  glViewport(0, 0, GLsizei(s.width), GLsizei(s.height));
  // The program has to be current before SetStaleUniforms runs, because glUniform calls write to
  // the program in use.
  if (g.program != info->program) {
    glUseProgram(info->program);
    g.program = info->program;
  }
  // Runs ahead of the lookup so that the array found or built next is not deleted before the draw.
  s.DropDeadVertexArrays();
  GLuint vao = s.VertexArray(specs, specCount);
  if (g.vao != vao) {
    glBindVertexArray(vao);
    g.vao = vao;
  }

  SetStaleUniforms(s, info, program, preTransformed);
  BindTextures(s, kind, program);
  SetOutputMerger(s);
  DrawCounted(s, mode, first, vertices, indexed, ib);
  return S_OK;
}

HRESULT GlDevice::DrawPrimitive(gfx::PrimitiveType type, uint32_t startVertex,
                                uint32_t primitiveCount) {
  return Draw(*s_, type, startVertex, primitiveCount, false);
}

// The vertex range hint is ignored; the indices and the base vertex alone decide which vertices
// are fetched.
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
    // glClear obeys the write masks, while a Direct3D clear does not depend on the write states.
    // The masks are opened here and the shadow updated, so the next draw restores whatever its
    // states ask for.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    s.shadow.colorMask = 0xF;
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & gfx::ClearFlags::ZBUFFER) {
    glClearDepth(z);
    // With depth writes masked off, glClear would leave the depth buffer unchanged.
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
    // Empty or inverted rectangles are skipped; a negative width or height would be a GL error in
    // glScissor.
    if (r.right <= r.left || r.bottom <= r.top) continue;
    // glScissor takes the lower edge in GL's rows. For a window 600 high drawn directly, top 10
    // and bottom 30 give y = 570 with height 20; offscreen, y stays 10.
    glScissor(r.left, s.RowsUp(r.top, r.bottom), r.right - r.left, r.bottom - r.top);
    glClear(mask);
  }
  // Draw does not set the scissor test, so leaving it on would clip later draws to the last
  // rectangle.
  glDisable(GL_SCISSOR_TEST);
  return S_OK;
}

}  // namespace gl

// Our own enumerations and records for the Direct3D 8 subset the scene uses.
// Every value is Direct3D 8's, so the Windows back-end passes them straight
// through and the Linux back-end interprets the same numbers.
#pragma once
#include <cstdint>

#include "core/math.h"

namespace gfx {

using D3DCOLOR = uint32_t;  // 0xAARRGGBB

// The first character lands in the lowest byte: 'D', 'X', 'T', '1' (0x44, 0x58, 0x54, 0x31) gives
// 0x31545844. The uint8_t casts keep a negative char from sign-extending over the bytes above it.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}

enum class Format : uint32_t {
  UNKNOWN = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  D16_LOCKABLE = 70,
  D32 = 71,
  D15S1 = 73,
  D24S8 = 75,
  D24X8 = 77,
  D24X4S4 = 79,
  D16 = 80,
  VERTEXDATA = 100,
  INDEX16 = 101,
  INDEX32 = 102,
  DXT1 = MakeFourCC('D', 'X', 'T', '1'),
  DXT3 = MakeFourCC('D', 'X', 'T', '3'),
};

enum class Pool : uint32_t { DEFAULT = 0, MANAGED = 1, SYSTEMMEM = 2, SCRATCH = 3 };

namespace Usage {
constexpr uint32_t RENDERTARGET = 0x1, DEPTHSTENCIL = 0x2, WRITEONLY = 0x8,
                   SOFTWAREPROCESSING = 0x10, DYNAMIC = 0x200;
}
namespace LockFlags {
constexpr uint32_t READONLY = 0x10, NOSYSLOCK = 0x800, NOOVERWRITE = 0x1000, DISCARD = 0x2000;
}
namespace Fvf {
// XYZ and XYZRHW are alternatives, not flags to combine. TEX1 is a count of one in the bits from 8
// up, so two coordinate sets are 0x200, not a further flag.
constexpr uint32_t XYZ = 0x002, XYZRHW = 0x004, NORMAL = 0x010, PSIZE = 0x020, DIFFUSE = 0x040,
                   SPECULAR = 0x080, TEX1 = 0x100;
}
namespace ClearFlags {
constexpr uint32_t TARGET = 1, ZBUFFER = 2, STENCIL = 4;
}

enum class RenderState : uint32_t {
  ZENABLE = 7,
  FILLMODE = 8,
  SHADEMODE = 9,
  ZWRITEENABLE = 14,
  ALPHATESTENABLE = 15,
  LASTPIXEL = 16,
  SRCBLEND = 19,
  DESTBLEND = 20,
  CULLMODE = 22,
  ZFUNC = 23,
  ALPHAREF = 24,
  ALPHAFUNC = 25,
  DITHERENABLE = 26,
  ALPHABLENDENABLE = 27,
  FOGENABLE = 28,
  SPECULARENABLE = 29,
  FOGCOLOR = 34,
  FOGTABLEMODE = 35,
  // SetRenderState takes a uint32_t, so the float's bit pattern is passed, not its converted
  // value: 1.0f goes in as 0x3F800000, not as 1.
  FOGSTART = 36,  // float bits
  FOGEND = 37,    // float bits
  // Float bits in Direct3D 8 as well, like FOGSTART and FOGEND.
  FOGDENSITY = 38,
  RANGEFOGENABLE = 48,
  STENCILENABLE = 52,
  TEXTUREFACTOR = 60,
  CLIPPING = 136,
  LIGHTING = 137,
  AMBIENT = 139,
  FOGVERTEXMODE = 140,
  COLORVERTEX = 141,
  LOCALVIEWER = 142,
  NORMALIZENORMALS = 143,
  DIFFUSEMATERIALSOURCE = 145,
  SPECULARMATERIALSOURCE = 146,
  AMBIENTMATERIALSOURCE = 147,
  EMISSIVEMATERIALSOURCE = 148,
  COLORWRITEENABLE = 168,
  BLENDOP = 171,
};

enum class TextureStageState : uint32_t {
  COLOROP = 1,
  COLORARG1 = 2,
  COLORARG2 = 3,
  ALPHAOP = 4,
  ALPHAARG1 = 5,
  ALPHAARG2 = 6,
  TEXCOORDINDEX = 11,
  ADDRESSU = 13,
  ADDRESSV = 14,
  BORDERCOLOR = 15,
  MAGFILTER = 16,
  MINFILTER = 17,
  MIPFILTER = 18,
  MIPMAPLODBIAS = 19,
  MAXMIPLEVEL = 20,
  MAXANISOTROPY = 21,
  TEXTURETRANSFORMFLAGS = 24,
  ADDRESSW = 25,
  COLORARG0 = 26,
  ALPHAARG0 = 27,
  RESULTARG = 28,
};

enum class TransformState : uint32_t {
  VIEW = 2,
  PROJECTION = 3,
  TEXTURE0 = 16,
  TEXTURE1 = 17,
  WORLD = 256,
};

enum class PrimitiveType : uint32_t {
  POINTLIST = 1,
  LINELIST = 2,
  LINESTRIP = 3,
  TRIANGLELIST = 4,
  TRIANGLESTRIP = 5,
  TRIANGLEFAN = 6,
};

// Values of render and texture-stage states.
namespace TOP {
constexpr uint32_t DISABLE = 1, SELECTARG1 = 2, SELECTARG2 = 3, MODULATE = 4, MODULATE2X = 5,
                   ADD = 7, BLENDDIFFUSEALPHA = 12, BLENDTEXTUREALPHA = 13;
}
namespace TA {
// The low four bits pick the source and the higher bits modify it: TEXTURE | COMPLEMENT is 0x12,
// and masking that with SELECTMASK gives TEXTURE (2) back. Compare sources only after masking.
constexpr uint32_t DIFFUSE = 0, CURRENT = 1, TEXTURE = 2, TFACTOR = 3, SPECULAR = 4,
                   SELECTMASK = 0xF, COMPLEMENT = 0x10, ALPHAREPLICATE = 0x20;
}
namespace TEXF {
constexpr uint32_t NONE = 0, POINT = 1, LINEAR = 2, ANISOTROPIC = 3;
}
namespace TADDRESS {
constexpr uint32_t WRAP = 1, MIRROR = 2, CLAMP = 3, BORDER = 4;
}
namespace TTFF {
// PROJECTED is a flag added to a count: COUNT3 | PROJECTED is 259.
constexpr uint32_t DISABLE = 0, COUNT1 = 1, COUNT2 = 2, COUNT3 = 3, COUNT4 = 4, PROJECTED = 256;
}
namespace TSS_TCI {
// The upper half selects a generated coordinate source, while the lower 16 bits still carry a
// coordinate set index: CAMERASPACEPOSITION | 1 is 0x20001.
constexpr uint32_t PASSTHRU = 0, CAMERASPACENORMAL = 0x10000, CAMERASPACEPOSITION = 0x20000,
                   CAMERASPACEREFLECTIONVECTOR = 0x30000;
}
namespace BLEND {
constexpr uint32_t ZERO = 1, ONE = 2, SRCCOLOR = 3, INVSRCCOLOR = 4, SRCALPHA = 5, INVSRCALPHA = 6,
                   DESTALPHA = 7, INVDESTALPHA = 8, DESTCOLOR = 9, INVDESTCOLOR = 10;
}
namespace CULL {
constexpr uint32_t NONE = 1, CW = 2, CCW = 3;
}
namespace CMP {
// Each value less one is a mask of passing outcomes: 1 for less, 2 for equal, 4 for greater.
// LESSEQUAL - 1 = 3 is less or equal; NOTEQUAL - 1 = 5 is less or greater.
constexpr uint32_t NEVER = 1, LESS = 2, EQUAL = 3, LESSEQUAL = 4, GREATER = 5, NOTEQUAL = 6,
                   GREATEREQUAL = 7, ALWAYS = 8;
}
namespace FOG {
constexpr uint32_t NONE = 0, EXP = 1, EXP2 = 2, LINEAR = 3;
}
namespace MCS {
constexpr uint32_t MATERIAL = 0, COLOR1 = 1, COLOR2 = 2;
}

enum class LightType : uint32_t { POINT = 1, SPOT = 2, DIRECTIONAL = 3 };
// Halving a value gives the axis and its low bit the sign: NEGATIVE_Y is 3, so axis 1, negative
// side.
enum class CubeFace : uint32_t {
  POSITIVE_X = 0, NEGATIVE_X = 1, POSITIVE_Y = 2, NEGATIVE_Y = 3, POSITIVE_Z = 4, NEGATIVE_Z = 5
};
enum class ResourceType : uint32_t {
  SURFACE = 1, TEXTURE = 3, CUBETEXTURE = 5, VERTEXBUFFER = 6, INDEXBUFFER = 7
};
enum class BackBufferType : uint32_t { MONO = 0 };

// Same layout as D3DCOLORVALUE, D3DMATERIAL8 and D3DLIGHT8.
struct ColorValue {
  float r, g, b, a;
};
// Field order is part of the layout: four colours of 16 bytes and Power make 68 bytes.
struct Material {
  ColorValue Diffuse, Ambient, Specular, Emissive;
  float Power;
};
// Specular comes before Ambient here, the reverse of Material, so positional initialisers cannot
// be carried from one to the other.
struct Light {
  LightType Type;
  ColorValue Diffuse, Specular, Ambient;
  core::Vec3 Position, Direction;
  float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};

struct SurfaceDesc {
  // The member takes its type's name, so the type needs the gfx:: qualifier; Pool below needs it
  // for the same reason.
  gfx::Format Format = gfx::Format::UNKNOWN;
  ResourceType Type = ResourceType::SURFACE;
  uint32_t Usage = 0;
  gfx::Pool Pool = gfx::Pool::DEFAULT;
  uint32_t Size = 0;
  uint32_t MultiSampleType = 0;
  uint32_t Width = 0, Height = 0;
};
struct BufferDesc {
  gfx::Format Format = gfx::Format::VERTEXDATA;
  ResourceType Type = ResourceType::VERTEXBUFFER;
  uint32_t Usage = 0;
  gfx::Pool Pool = gfx::Pool::DEFAULT;
  uint32_t Size = 0;
  uint32_t FVF = 0;
};
// Pitch is the distance in bytes between rows and may exceed width times bytes per pixel, so step
// from row to row by Pitch.
struct LockedRect {
  int32_t Pitch = 0;
  void* pBits = nullptr;
};
// As in a Windows RECT, right and bottom are exclusive: the width is right - left.
struct Rect {
  int32_t left, top, right, bottom;
};

// Vertex shader declaration tokens.
namespace VSD {
// Inside this namespace D3DCOLOR is the element type 4 and hides the gfx::D3DCOLOR colour alias.
constexpr uint32_t FLOAT1 = 0, FLOAT2 = 1, FLOAT3 = 2, FLOAT4 = 3, D3DCOLOR = 4;
// The top three bits hold the token kind, here 1: Stream(1) is 0x20000001.
constexpr uint32_t Stream(uint32_t n) { return (1u << 29) | n; }
// Kind 2, with the type from bit 16 and the register below it: Reg(3, FLOAT2) is 0x40010003.
// Nothing is masked, so a register of 0x10000 or more would spill into the type.
constexpr uint32_t Reg(uint32_t reg, uint32_t type) { return (2u << 29) | (type << 16) | reg; }
constexpr uint32_t End() { return 0xFFFFFFFFu; }
}  // namespace VSD

// Bytes per pixel of the uncompressed formats; 0 for block and unknown formats.
uint32_t BytesPerPixel(Format f);
// These formats are sized in 4x4 blocks, 8 bytes each for DXT1 and 16 for DXT3: a DXT1 row of
// blocks 5 texels wide takes 2 blocks, 16 bytes.
bool IsBlockCompressed(Format f);

}  // namespace gfx

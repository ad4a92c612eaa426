// The water surface overhead: a screen-aligned grid projected each frame from
// the camera onto the water plane (dense near the viewer, sparse towards the
// horizon), lifted by a multi-octave integer noise field that flows with the
// millisecond clock, lit with a highlight and reflecting the sky cube.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/math.h"
#include "gfx/device.h"
#include "gfx/ref.h"

namespace render {

struct WaterVertex {
  float x, y, z;
  float nx, ny, nz;
  gfx::D3DCOLOR colour;
};
static_assert(sizeof(WaterVertex) == 28);
constexpr uint32_t kWaterFvf = gfx::Fvf::XYZ | gfx::Fvf::NORMAL | gfx::Fvf::DIFFUSE;
constexpr gfx::D3DCOLOR kWaterColour = 0xE0C0FFAA;

constexpr int kNoiseSlices = 256, kPacketSize = 16, kOctaves = 8, kMapSize = 128;

// The time step shared by every water surface of the process, smoothed over
// about a hundred frames; starts at 0.
float WaterSmoothedStep();
void SetWaterSmoothedStep(float step);
// Instances that show one moment on several monitors cannot share a phase
// that each sums from its own frames: with a moment set (application seconds
// on their shared clock), the phase is the one a steady rate gives at that
// moment, animationSpeed per second, the same in every instance and in a
// snapshot of it. nullopt: the phase advances with the frames again.
void SetWaterPhaseMoment(std::optional<double> seconds);
std::optional<double> WaterPhaseMoment();

// 1 / sqrt(x) from a bit-pattern guess and one Newton-style refinement.
float FastInverseSqrt(float x);

class WaterSurface {
 public:
  WaterSurface() = default;
  WaterSurface(const WaterSurface&) = delete;
  WaterSurface& operator=(const WaterSurface&) = delete;

  void SetupWaterMaterial(gfx::Device* device);
  // Noise, projector, grid and normals for this frame, seen with the frame
  // camera's view and projection; then the vertex buffer is overwritten.
  void UpdateWaterSurface(const core::Matrix& view, const core::Matrix& projection);
  bool DrawWaterGeometry(gfx::Device* device);
  float HeightAt(float x, float z) const;

  // Steps of the update, public for tests and benchmarks.
  void AnimateNoise();
  // The part of AnimateNoise that carries state from frame to frame: the
  // smoothed step and the phase, from the clock. Frames nobody looks at need
  // only this.
  void AdvancePhase();
  // Fills projector; false when no part of the slab around level is in view.
  bool ComputeProjector(const core::Matrix& view, const core::Matrix& projection);
  // Where the ray through grid point (u, v) meets y = 0, homogeneous.
  core::Vec4 GridCorner(float u, float v) const;
  // Positions of the grid into the planes below; ComputeNormals then writes
  // positions and normals into the vertices, each vertex once.
  void FillGrid();
  void ComputeNormals();

  // The dynamic vertex buffer does not survive a device reset.
  void ReleaseVertexBuffer() { vertexBuffer.Reset(); }

  const WaterVertex& Vertex(int row, int column) const { return vertices[row * width + column]; }

  float level = 0;
  float farEdge = 1;
  gfx::D3DCOLOR colour = kWaterColour;
  float animationSpeed = 2.0f;
  int32_t width = 0, height = 0;  // W columns, H rows
  std::vector<WaterVertex> vertices;
  gfx::Ref<gfx::VertexBuffer> vertexBuffer;
  gfx::Ref<gfx::IndexBuffer> indexBuffer;
  float phase = 0;
  uint32_t lastTime = 0;
  int32_t octaves = 0;
  float heightScale = 0;
  float octaveWeights[kOctaves] = {};
  int32_t noiseTable[kNoiseSlices][kPacketSize][kPacketSize] = {};
  int32_t octavePackets[kOctaves][kPacketSize][kPacketSize] = {};
  int32_t heightMaps[2][kMapSize][kMapSize] = {};
  // The maps in 16 bits, each row with its first value again at the end:
  // FillGrid reads a cell and its right neighbour in one 32-bit load, and both
  // maps together fit the first-level cache far better. Made by AnimateNoise;
  // narrowFit is false when some value falls outside the 15-bit range the
  // lookups need, and FillGrid then reads heightMaps.
  static constexpr int kNarrowPitch = kMapSize + 8;
  alignas(16) int16_t narrowMaps[2][kMapSize][kNarrowPitch] = {};
  bool narrowFit = false;
  // Two cells and the two below them, as the lookups gather them.
  struct MapQuad {
    int16_t v[4];  // (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
  };
  core::Vec4 gridCorners[4] = {};
  core::Matrix projector = core::Identity();

  // The grid's positions plane by plane, kept by FillGrid for the normals;
  // sized with the grid so that an update allocates nothing.
  std::vector<float> planeX, planeY, planeZ;

 private:
  bool RowsFit() const;
};

// A grid of (quality - 1) x 16 + 32 columns (quality clamped to 1 ... 9) and
// twice as many rows, its buffers on `device`; the noise table is drawn from
// the C run-time generator.
std::unique_ptr<WaterSurface> CreateWaterSurface(gfx::Device* device, int32_t quality,
                                                 int32_t calmness);

}  // namespace render

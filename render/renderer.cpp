#include "render/renderer.h"

namespace render {
void Renderer::SetupRendererDevice() {}
}  // namespace render

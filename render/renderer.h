// The Renderer draws one Scene on one device: the background, then its fixed
// sequence of passes. (Placeholder declaration; the full record follows.)
#pragma once

namespace render {

class Renderer {
 public:
  void SetupRendererDevice();
};

}  // namespace render

// Loads the GL driver on a thread of its own while the rest of start-up runs:
// with llvmpipe, ld.so relocating the driver and LLVM is the longest single
// step before the first frame. The thread uses a display connection of its
// own and keeps it open until Release, so that the driver stays loaded until
// the saver's own GLX context holds it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace linuxos {

// llvmpipe starts one rasterising thread per core. On a many-core machine
// more than six cost CPU per frame and add no frames (1920x1080 on 15 cores:
// about 0.8x the CPU at the same frame rate), and a saver should leave the
// rest of the machine alone. Only llvmpipe reads the variable.
unsigned DefaultRasterThreads(unsigned cores);
// Sets LP_NUM_THREADS for this process unless the user has set it. Call
// before any thread starts and before the driver loads.
void ApplyRasterThreadDefault();

class GlDriverPreload {
 public:
  GlDriverPreload();
  ~GlDriverPreload();  // releases and joins
  GlDriverPreload(const GlDriverPreload&) = delete;
  GlDriverPreload& operator=(const GlDriverPreload&) = delete;

  // The saver's context exists: the thread closes its connection and ends.
  // Returns at once.
  void Release();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::thread thread_;
};

}  // namespace linuxos

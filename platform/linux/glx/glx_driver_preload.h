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

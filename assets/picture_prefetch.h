// Pictures of a scene decoded ahead on worker threads, while the process is
// still opening its windows and devices: each job is the CPU part of a
// texture (the decoded picture and its mip chain, or a cube face filtered to
// its edge) exactly as the loader would compute it on the drawing thread, so
// the scene builds the same either way. The loader takes a finished job on
// the drawing thread and only uploads it; a job nobody has started yet is
// left to the loader, which then computes it itself (no waiting on a queue).
//
// The prefetch owns its threads; they touch only the job list, under its
// lock, and the asset bytes, which are read-only. At most a bounded number of
// finished pictures wait unclaimed, so prefetching cannot raise the peak of
// memory much above what the build itself holds.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "assets/image.h"

namespace assets {

struct PictureJob {
  enum class Kind { Texture, CubeFace };
  uint16_t id = 0;
  Kind kind = Kind::Texture;
  bool mipmapped = false;  // Texture: the complete chain, or level 0 only
  uint32_t edge = 0;       // CubeFace: the face's edge
  bool operator==(const PictureJob&) const = default;
};

// What the loader gets for a job: found is false for an asset that does not
// exist; hr the decoder's result; levels the texture's levels (Texture, in
// the picture's own format) or the face's levels (CubeFace, A8R8G8B8).
struct PreparedPicture {
  bool found = false;
  HRESULT hr = E_FAIL;
  std::vector<Image> levels;
};

// The work of one job, the same on any thread.
PreparedPicture PreparePicture(const PictureJob& job, const uint8_t* data, uint32_t size,
                               bool found);

class PicturePrefetch {
 public:
  // Resolves every job's asset bytes on the calling thread and starts up to
  // `threads` workers (0: none; the loader then does all the work).
  PicturePrefetch(std::vector<PictureJob> jobs, unsigned threads, size_t maxWaiting = 6);
  ~PicturePrefetch();  // stops the workers after their current job
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // Workers for this machine: one core is the drawing thread's; a few are
  // enough for the scene's pictures.
  static unsigned DefaultWorkers();

  // The job's result when a worker has started it (waiting for it to
  // finish); false when there is no such job, it was taken already, or no
  // worker has started it (the caller computes it then, and no worker will).
  bool Take(const PictureJob& job, PreparedPicture* out);

 private:
  enum class State { Waiting, Running, Done, Taken };
  struct Entry {
    PictureJob job;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    bool found = false;
    State state = State::Waiting;
    PreparedPicture result;
  };
  void Work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;  // guarded by mutex_
  size_t unclaimed_ = 0;        // Running or Done; guarded by mutex_
  size_t maxWaiting_;
  bool stopping_ = false;       // guarded by mutex_
  std::vector<std::thread> workers_;
};

// The prefetch the texture loader consults; null (the default) for none.
// Set and cleared on the drawing thread, around the builds that use it.
PicturePrefetch* CurrentPicturePrefetch();
void SetCurrentPicturePrefetch(PicturePrefetch* prefetch);

}  // namespace assets

/*
 * Decodes pictures on worker threads ahead of the loader, which collects them by job. The
 * constructor looks up the asset bytes and then starts the workers; each claims the first waiting
 * entry, prepares it without the lock and stores the result. An entry goes from Waiting through
 * Running and Done to Taken, or straight to Taken when the loader gets there first. One mutex
 * guards the states and the count of unclaimed pictures.
 */
#include "assets/picture_prefetch.h"

#include <algorithm>
#include <new>

#include "assets/mip_chain.h"
#include "assets/resource_store.h"

namespace assets {
namespace {
PicturePrefetch* g_current = nullptr;
}

PreparedPicture PreparePicture(const PictureJob& job, const uint8_t* data, uint32_t size,
                               bool found) {
  PreparedPicture p;
  p.found = found;
  if (!found) return p;
  Image picture;
  p.hr = DecodeImage(data, size, &picture);
  if (FAILED(p.hr)) return p;
  if (job.kind == PictureJob::Kind::CubeFace) {
    // Converted first because ResampleBox works on 4-byte pixels and cannot read DXT3 blocks.
    Image top = ResampleBox(ToArgb(picture), job.edge, job.edge);
    p.levels = BuildMipChain(std::move(top), FullMipLevelCount(job.edge, job.edge));
  } else {
    const uint32_t levels = job.mipmapped ? FullMipLevelCount(picture.width, picture.height) : 1;
    p.levels = BuildMipChain(std::move(picture), levels);
  }
  return p;
}

PicturePrefetch::PicturePrefetch(std::vector<PictureJob> jobs, unsigned threads,
                                 size_t maxWaiting)
    : maxWaiting_(maxWaiting ? maxWaiting : 1) {
  entries_.reserve(jobs.size());
  for (const PictureJob& job : jobs) {
    Entry e;
    e.job = job;
    AssetBytes bytes = LoadAssetResource(job.id);
    e.found = bool(bytes);
    e.data = bytes.data;
    e.size = bytes.size;
    entries_.push_back(std::move(e));
  }
  // Threads start only once entries_ is complete: workers keep pointers into it while unlocked, so
  // it must not grow afterwards.
  try {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    // Fewer workers (or none): the loader does what they do not.
  }
}

PicturePrefetch::~PicturePrefetch() {
  {
    // Set under the lock, so a worker about to sleep cannot miss it. A worker in the middle of a
    // picture finishes it before join returns.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
  if (g_current == this) g_current = nullptr;
}

unsigned PicturePrefetch::DefaultWorkers() {
  // hardware_concurrency may return 0, which gives one worker; 3 cores give 2, and 8 give the cap
  // of 4.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, 4u) : 1u;
}

void PicturePrefetch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Entry* next = nullptr;
    // A free place for one more finished picture, or nothing left to start.
    changed_.wait(lock, [&] {
      if (stopping_) return true;
      // Reset because the predicate runs again after each wake-up, when the earlier choice may be
      // gone.
      next = nullptr;
      for (Entry& e : entries_)
        if (e.state == State::Waiting) {
          next = &e;
          break;
        }
      return next == nullptr || unclaimed_ < maxWaiting_;
    });
    if (stopping_ || !next) return;
    next->state = State::Running;
    // Counted when claimed, so running and finished pictures together stay within maxWaiting_.
    ++unclaimed_;
    const PictureJob job = next->job;
    const uint8_t* data = next->data;
    const uint32_t size = next->size;
    const bool found = next->found;
    lock.unlock();
    PreparedPicture result;
    try {
      result = PreparePicture(job, data, size, found);
    } catch (const std::bad_alloc&) {
      // A fresh result drops whatever was half built; the entry still reaches Done, so Take does
      // not wait forever.
      result = PreparedPicture{};
      result.found = found;
      result.hr = E_OUTOFMEMORY;
    }
    lock.lock();
    next->result = std::move(result);
    next->state = State::Done;
    changed_.notify_all();
  }
}

bool PicturePrefetch::Take(const PictureJob& job, PreparedPicture* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (Entry& e : entries_) {
    // Skipping taken entries lets a job listed twice be served twice.
    if (e.job != job || e.state == State::Taken) continue;
    if (e.state == State::Waiting) {
      e.state = State::Taken;  // the caller computes it; no worker will
      return false;
    }
    // The wait releases the mutex, which the worker needs to store its result.
    changed_.wait(lock, [&] { return e.state == State::Done; });
    *out = std::move(e.result);
    e.result = PreparedPicture{};
    e.state = State::Taken;
    // Frees a place, and the notification wakes a worker held back by the limit.
    --unclaimed_;
    changed_.notify_all();
    return true;
  }
  return false;
}

PicturePrefetch* CurrentPicturePrefetch() { return g_current; }
void SetCurrentPicturePrefetch(PicturePrefetch* prefetch) { g_current = prefetch; }

}  // namespace assets

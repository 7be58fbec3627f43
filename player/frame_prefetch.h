// The frame due next is unpacked on a worker thread while the current one is on the
// screen, so that a character of thousands of frames, each dropped from the set of
// unpacked pictures long before it comes round again, does not unpack inside its paint.
// The worker reads only its own copy of the packed bytes and writes only its own
// buffer; the pixels reach the picture on the GUI thread, and only while the picture
// still holds the packed copy they were made from.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/kpf.h"
#include "player/unpacked_pictures.h"
#include "util/rv_bitmap.h"

namespace tuvo {

class TFramePrefetch {
 public:
  // The bytes of the pictures in hand count against set's budget.
  explicit TFramePrefetch(TUnpackedPictures& set) : set_(set) {}
  ~TFramePrefetch();
  TFramePrefetch(const TFramePrefetch&) = delete;
  TFramePrefetch& operator=(const TFramePrefetch&) = delete;

  // Unpacks the picture's pixels on the worker, unless it has them or they are being
  // made already. One picture is unpacked at a time: a request made meanwhile waits,
  // and takes the place of any other that waits. Pixels made earlier and not taken by
  // now are let go.
  void Request(const TRVBitmapPtr& picture);
  // Gives the picture the pixels made for it when they are ready and its packed copy
  // is still the one they were made from; never waits for the worker. True when taken.
  bool Adopt(TRVBitmap& picture);
  // Bytes held for pictures not shown yet: packed copies and pixels.
  int64_t HeldBytes() const { return reserved_; }
  // Pictures that took pixels made ahead, since the start.
  uint64_t AdoptedCount() const { return adopted_; }
  // For tests and benchmarks: waits until the worker has nothing in hand or waiting.
  bool WaitUntilIdle(std::chrono::milliseconds limit);
  // For tests: runs on the worker before each unpack.
  std::function<void()> BeforeUnpack;

 private:
  struct Job {
    std::weak_ptr<TRVBitmap> picture;
    const TRVBitmap* key = nullptr;
    uint64_t stamp = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> packed;
    std::vector<uint32_t> pixels;
    bool hasPartialAlpha = false;
    bool failed = false;
    int64_t bytes = 0;  // counted against the budget until taken or let go
  };
  void Run();
  static bool SameJob(const Job* job, const TRVBitmap& picture);
  // What the jobs and the spare room hold (the lock is held).
  int64_t Holding() const;

  TUnpackedPictures& set_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::unique_ptr<Job> waiting_, working_, ready_;
  std::vector<uint8_t> spare_;  // room for the next packed copy
  bool stop_ = false;
  int64_t reserved_ = 0;
  uint64_t adopted_ = 0;
  std::thread thread_;
};

// The player's worker, counted in UnpackedPictures().
TFramePrefetch& FramePrefetch();

// The picture a frame shows in a slot: the slot's own, else the frame's, else slot 0's.
TRVBitmapPtr FramePicture(const TTuvoFrame& frame, int32_t slot);
// The picture of the frame the playback shows after shown in the project's current
// animation: the next one, or the first again when another pass follows. Null when none
// follows, when it is no picture frame, or when shown is not the current frame.
TRVBitmapPtr PictureDueNext(const TKPF& project, const TTuvoFrame* shown);

}  // namespace tuvo

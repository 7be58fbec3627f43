#include "player/frame_prefetch.h"

#include <algorithm>

namespace tuvo {

TFramePrefetch::~TFramePrefetch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool TFramePrefetch::SameJob(const Job* job, const TRVBitmap& picture) {
  return job && job->key == &picture && job->stamp == picture.PackedStamp();
}

void TFramePrefetch::Request(const TRVBitmapPtr& picture) {
  if (!picture || picture->HasPixels() || !picture->HasPacked()) return;
  const int64_t pixelBytes = int64_t(picture->Width) * picture->Height * 4;
  if (pixelBytes == 0 || pixelBytes > TRVBitmap::kMaxPixelBytes) return;
  int64_t held = 0;
  {
    std::lock_guard lock(mutex_);
    if (SameJob(waiting_.get(), *picture) || SameJob(working_.get(), *picture) || SameJob(ready_.get(), *picture))
      return;
    // Made for a paint that has been and gone.
    ready_.reset();
    auto job = std::make_unique<Job>();
    job->picture = picture;
    job->key = picture.get();
    job->stamp = picture->PackedStamp();
    job->width = picture->Width;
    job->height = picture->Height;
    // A copy: the picture's own bytes may be changed or freed, or be a view of a
    // project file that closes, while the worker reads. Into the room of the copy
    // before, whose pages are mapped already.
    job->packed = std::move(spare_);
    job->packed.assign(picture->PackedData(), picture->PackedData() + picture->PackedSize());
    job->bytes = pixelBytes + int64_t(job->packed.capacity());
    waiting_ = std::move(job);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    held = reserved_ = Holding();
  }
  wake_.notify_one();
  set_.SetReserved(held);
}

bool TFramePrefetch::Adopt(TRVBitmap& picture) {
  std::unique_ptr<Job> job;
  int64_t held = 0;
  {
    std::lock_guard lock(mutex_);
    if (!ready_ || ready_->key != &picture) return false;
    job = std::move(ready_);
    held = reserved_ = Holding();
  }
  set_.SetReserved(held);
  // The key alone could be a new picture at the address of one that went.
  const auto alive = job->picture.lock();
  if (job->failed || alive.get() != &picture) return false;
  if (!picture.AdoptPixels(job->pixels, job->stamp, job->hasPartialAlpha)) return false;
  ++adopted_;
  return true;
}

bool TFramePrefetch::WaitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return !waiting_ && !working_; });
}

int64_t TFramePrefetch::Holding() const {
  int64_t bytes = int64_t(spare_.capacity());
  for (const Job* job : {waiting_.get(), working_.get(), ready_.get()})
    if (job) bytes += job->bytes;
  return bytes;
}

void TFramePrefetch::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || waiting_; });
    if (stop_) return;
    working_ = std::move(waiting_);
    Job& job = *working_;
    lock.unlock();
    // Only the job's own fields are touched from here until the lock is taken again.
    try {
      if (BeforeUnpack) BeforeUnpack();
      job.pixels = TRVBitmap::UnpackPixels(job.packed.data(), int32_t(job.packed.size()), job.width, job.height);
      job.hasPartialAlpha = TRVBitmap::PartialAlphaIn(job.pixels.data(), job.pixels.size());
    } catch (...) {
      // The paint unpacks it itself and meets the error there.
      job.failed = true;
      std::vector<uint32_t>().swap(job.pixels);
    }
    std::vector<uint8_t> leftover;
    lock.lock();
    // The larger room is kept for the next copy; the other is freed outside the lock.
    if (job.packed.capacity() > spare_.capacity()) spare_.swap(job.packed);
    leftover.swap(job.packed);
    ready_ = std::move(working_);
    idle_.notify_all();
    if (leftover.capacity() > 0) {
      lock.unlock();
      std::vector<uint8_t>().swap(leftover);
      lock.lock();
    }
  }
}

TFramePrefetch& FramePrefetch() {
  static TFramePrefetch prefetch(UnpackedPictures());
  return prefetch;
}

TRVBitmapPtr FramePicture(const TTuvoFrame& frame, int32_t slot) {
  const int index = std::clamp(slot, 0, kFrameSlotCount - 1);
  TRVBitmapPtr picture = frame.Slots[size_t(index)].Picture ? frame.Slots[size_t(index)].Picture : frame.Picture;
  if (!picture && index != 0) picture = frame.Slots[0].Picture;
  return picture;
}

TRVBitmapPtr PictureDueNext(const TKPF& project, const TTuvoFrame* shown) {
  const TTuvoEvent* animation = project.Current;
  if (!animation || !shown) return nullptr;
  const auto& frames = animation->Frames;
  const int64_t count = int64_t(frames.size());
  // Painted from the frame tick, before the index moves on; or painted again after it.
  int64_t at = -1;
  for (int64_t i : {int64_t(project.FrameIndex), int64_t(project.FrameIndex) - 1})
    if (at < 0 && i >= 0 && i < count && frames[size_t(i)].get() == shown) at = i;
  if (at < 0) return nullptr;
  int64_t next = at + 1;
  if (next >= count) {
    // The tick's rule for another pass, with the count the pass's end will give.
    if (!AnotherPass(animation->LoopCount, static_cast<uint16_t>(project.LoopCounter + 1))) return nullptr;
    next = 0;
  }
  const TTuvoFrame& frame = *frames[size_t(next)];
  if (frame.Kind != fkPicture) return nullptr;
  return FramePicture(frame, animation->MirrorSlot);
}

}  // namespace tuvo

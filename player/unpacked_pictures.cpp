#include "player/unpacked_pictures.h"

#include <algorithm>

namespace tuvo {

void TUnpackedPictures::Shown(const std::shared_ptr<TRVBitmap>& picture) {
  if (!picture) return;
  TRVBitmap* key = picture.get();
  const int64_t bytes = picture->PixelSize();
  auto found = index_.find(key);
  if (found != index_.end()) {
    held_ -= found->second->bytes;
    order_.erase(found->second);
    index_.erase(found);
  }
  if (bytes == 0) return;
  order_.push_front({key, picture, bytes});
  index_[key] = order_.begin();
  held_ += bytes;
  Trim();
}

void TUnpackedPictures::SetBudget(int64_t budgetBytes) {
  budget_ = budgetBytes;
  Trim();
}

void TUnpackedPictures::SetReserved(int64_t bytes) {
  reserved_ = std::max<int64_t>(0, bytes);
  Trim();
}

void TUnpackedPictures::Clear() {
  order_.clear();
  index_.clear();
  held_ = 0;
}

void TUnpackedPictures::Trim() {
  while (held_ + reserved_ > budget_ && order_.size() > 1) {
    Entry& oldest = order_.back();
    // A picture that went with its project needs nothing; one whose pixels were
    // changed since it was packed keeps them (they exist nowhere else).
    if (auto alive = oldest.picture.lock()) alive->DropPixels();
    held_ -= oldest.bytes;
    index_.erase(oldest.key);
    order_.pop_back();
  }
}

TUnpackedPictures& UnpackedPictures() {
  static TUnpackedPictures pictures(int64_t{32} << 20);
  return pictures;
}

}  // namespace tuvo

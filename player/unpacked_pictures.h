// The pictures whose pixels a character keeps unpacked after showing them: a bounded
// set, the least recently shown dropped first, so that a character of thousands of
// frames does not come to hold every one of them unpacked. A dropped picture keeps its
// packed copy and is unpacked again when it is next shown.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "util/rv_bitmap.h"

namespace tuvo {

class TUnpackedPictures {
 public:
  explicit TUnpackedPictures(int64_t budgetBytes) : budget_(budgetBytes) {}

  // The picture was just shown with its pixels unpacked; older ones are dropped while
  // the unpacked pixels come to more than the budget. The one just shown stays.
  void Shown(const std::shared_ptr<TRVBitmap>& picture);
  // Unpacked bytes of the pictures in the set, as they were when shown.
  int64_t HeldBytes() const { return held_; }
  // Bytes held elsewhere for pictures about to be shown (the frame unpacked ahead),
  // counted against the budget too.
  void SetReserved(int64_t bytes);
  int64_t Reserved() const { return reserved_; }
  int64_t Budget() const { return budget_; }
  void SetBudget(int64_t budgetBytes);
  void Clear();

 private:
  struct Entry {
    TRVBitmap* key;
    std::weak_ptr<TRVBitmap> picture;
    int64_t bytes;
  };
  void Trim();

  int64_t budget_;
  int64_t held_ = 0;
  int64_t reserved_ = 0;
  std::list<Entry> order_;  // most recently shown first
  std::unordered_map<TRVBitmap*, std::list<Entry>::iterator> index_;
};

// The process's set: 32 MiB of unpacked pixels, some 128 frames of 256 x 256.
TUnpackedPictures& UnpackedPictures();

}  // namespace tuvo

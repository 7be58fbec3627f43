// A frame timer that never fires by itself: a test moves playback on by hand.
#pragma once

#include <cstdint>

#include "model/kpf.h"

namespace tuvo::test {

class FakeFrameTimer : public IFrameTimer {
 public:
  void SetEnabled(bool e) override { enabled = e; }
  bool Enabled() const override { return enabled; }
  void SetInterval(int32_t ms) override { interval = ms; }
  bool enabled = false;
  int32_t interval = 0;
};

}  // namespace tuvo::test

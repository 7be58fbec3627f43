// The editor's preview playback with a fake frame timer.
#include <gtest/gtest.h>

#include <QImage>

#include "model/kpf_editor.h"
#include "util/rv_bitmap.h"
#include "fake_frame_timer.h"

namespace tuvo {
namespace {

using StepTimer = test::FakeFrameTimer;

class EditorPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = TKPF::MakeFrameTimer;
    TKPF::MakeFrameTimer = [this] {
      auto t = std::make_unique<StepTimer>();
      timer = t.get();
      return std::unique_ptr<IFrameTimer>(std::move(t));
    };
    TKPF::SoundOutput = [this](TKPF&, int32_t i, int32_t m) { played.push_back({i, m}); };
  }
  void TearDown() override {
    TKPF::MakeFrameTimer = saved;
    TKPF::SoundOutput = nullptr;
  }
  // Fires the timer until it stops (bounded).
  void RunOut() {
    for (int i = 0; i < 1000 && timer && timer->enabled; ++i) timer->OnTimer();
  }
  std::function<std::unique_ptr<IFrameTimer>()> saved;
  StepTimer* timer = nullptr;
  std::vector<std::pair<int, int>> played;
};

TEST_F(EditorPlayback, FrameSoundModesOverThreePasses) {
  TKPFEditor p;
  p.Muted = false;
  p.Sounds.push_back(NewTuvoSound());
  p.Sounds.push_back(NewTuvoSound());
  auto e = NewTuvoEvent();
  e->LoopCount = 3;
  auto f = NewTuvoFrame();
  for (auto [index, mode] : {std::pair{0, smOnce}, std::pair{1, smEveryPass}}) {
    auto ref = NewTuvoSound();
    ref->Index = index;
    ref->Mode = mode;
    f->Sounds.push_back(std::move(ref));
  }
  e->Frames.push_back(std::move(f));
  p.Animations.push_back(std::move(e));
  p.CurrentIndex = 0;
  std::vector<int32_t> started;
  std::vector<uint16_t> ended;
  p.OnAnimationStart = [&](int32_t id, TKPF*) { started.push_back(id); };
  p.OnAnimationEnd = [&](uint16_t g, TKPF*) { ended.push_back(g); };
  p.StartAnimation();
  RunOut();
  EXPECT_EQ(played, (std::vector<std::pair<int, int>>{{0, smOnce}, {1, smEveryPass}, {1, smEveryPass}, {1, smEveryPass}}));
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(ended.size(), 1u);
  // A new start plays the once-only sound again.
  played.clear();
  p.StartAnimation();
  RunOut();
  EXPECT_EQ(played.front(), (std::pair<int, int>{0, smOnce}));
}

TEST_F(EditorPlayback, DrawsPictureFramesIntoThePreview) {
  TKPFEditor p;
  auto e = NewTuvoEvent();
  e->LoopCount = 1;
  auto f = NewTuvoFrame();
  f->Picture = std::make_shared<TRVBitmap>();
  f->Picture->Width = 2;
  f->Picture->Height = 1;
  f->Picture->SetPixels({0xFF112233, 0xFF445566});
  f->Delay = 7;
  e->Frames.push_back(std::move(f));
  p.Animations.push_back(std::move(e));
  p.CurrentIndex = 0;
  QImage preview;
  p.PreviewBitmap = &preview;
  p.StartAnimation();
  EXPECT_EQ(timer->interval, 70);
  ASSERT_EQ(preview.width(), 2);
  EXPECT_EQ(preview.pixel(1, 0), 0xFF445566u);
  p.StopAnimation();
  EXPECT_EQ(p.FrameIndex, -1);
  EXPECT_FALSE(timer->enabled);
}

TEST_F(EditorPlayback, NothingToStart) {
  TKPFEditor p;
  p.StartAnimation();
  EXPECT_EQ(timer, nullptr);
  p.Animations.push_back(NewTuvoEvent());
  p.CurrentIndex = -1;
  p.StartAnimation();
  EXPECT_EQ(timer, nullptr);
}

}  // namespace
}  // namespace tuvo

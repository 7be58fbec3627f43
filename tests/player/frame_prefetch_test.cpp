// The frame due next, unpacked on the worker, and the rules for taking its pixels.
#include "player/frame_prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>

#include "player/character_window.h"
#include "player_test_support.h"

namespace tuvo {
namespace {

constexpr auto kWait = std::chrono::seconds(20);

std::vector<uint32_t> Pixels(uint32_t seed, int count = 16 * 16) {
  std::vector<uint32_t> px(static_cast<size_t>(count));
  for (auto& v : px) {
    seed = seed * 1664525u + 1013904223u;
    v = 0xFF000000u | (seed >> 8);
  }
  px[3] = 0x80336699u;  // one half-transparent pixel
  return px;
}

// A 16 x 16 picture as the player holds it once loaded: packed only, its alpha learnt at
// its first unpack.
std::shared_ptr<TRVBitmap> Packed(uint32_t seed) {
  auto p = std::make_shared<TRVBitmap>();
  p->Width = 16;
  p->Height = 16;
  p->SetPixels(Pixels(seed));
  p->Pack();
  p->AlphaPending = true;
  p->HasAlpha = false;
  return p;
}

std::vector<uint32_t> Held(TRVBitmap& p) { return std::vector<uint32_t>(p.Pixels(), p.Pixels() + p.PixelSize() / 4); }

class FramePrefetchTest : public ::testing::Test {
 protected:
  TUnpackedPictures set{1 << 20};
  TFramePrefetch prefetch{set};
};

TEST_F(FramePrefetchTest, ReadyPixelsAreTakenByTheirPictureOnce) {
  auto picture = Packed(1);
  auto other = Packed(2);
  prefetch.Request(picture);
  // Counted in the budget from the request on: the packed copy and the pixels to come.
  EXPECT_EQ(set.Reserved(), 16 * 16 * 4 + picture->PackedSize());
  ASSERT_TRUE(prefetch.WaitUntilIdle(kWait));
  EXPECT_FALSE(picture->HasPixels());  // the worker never touches the picture
  EXPECT_FALSE(prefetch.Adopt(*other));
  EXPECT_TRUE(prefetch.Adopt(*picture));
  // The pixels are the picture's now; only the room for the next packed copy is kept.
  EXPECT_EQ(set.Reserved(), picture->PackedSize());
  ASSERT_TRUE(picture->HasPixels());
  EXPECT_FALSE(picture->AlphaPending);
  EXPECT_TRUE(picture->HasAlpha);
  EXPECT_EQ(Held(*picture), Pixels(1));
  EXPECT_TRUE(picture->DropPixels());  // the packed copy is current
  EXPECT_FALSE(prefetch.Adopt(*picture));
  // One with pixels, or with nothing packed, is not unpacked again.
  other->Pixels();
  prefetch.Request(other);
  prefetch.Request(std::make_shared<TRVBitmap>());
  prefetch.Request(nullptr);
  EXPECT_EQ(set.Reserved(), picture->PackedSize());
}

TEST_F(FramePrefetchTest, PixelsMadeForAnOlderPackedCopyAreNotTaken) {
  const struct {
    const char* name;
    void (*meanwhile)(TRVBitmap&);
  } kCases[] = {
      {"unpacked and changed by the paint", [](TRVBitmap& p) { p.MutablePixels()[0] = 0xFF010203u; }},
      {"changed and packed again",
       [](TRVBitmap& p) {
         p.MutablePixels()[0] = 0xFF010203u;
         p.Pack();
       }},
      {"given other pixels", [](TRVBitmap& p) { p.SetPixels(std::vector<uint32_t>(16 * 16, 0xFF010203u)); }},
      {"emptied", [](TRVBitmap& p) { p.Clear(); }},
  };
  for (const auto& c : kCases) {
    auto picture = Packed(3);
    prefetch.Request(picture);
    ASSERT_TRUE(prefetch.WaitUntilIdle(kWait));
    c.meanwhile(*picture);
    EXPECT_FALSE(prefetch.Adopt(*picture)) << c.name;
    EXPECT_LE(set.Reserved(), 16 * 16 * 4 + 64) << c.name;  // the packed copy's room
    if (picture->Width != 0) {
      EXPECT_EQ(picture->Pixels()[0], 0xFF010203u) << c.name;
    }
  }
}

// While the worker unpacks, the picture and the project file its packed bytes are read
// from in place both go. The worker read its own copy; nothing is taken afterwards,
// not even by a new picture that happens to get the same address.
TEST_F(FramePrefetchTest, AProjectThatGoesWhileTheWorkerRunsIsNeverTouched) {
  struct Project {
    std::vector<uint8_t> file;
    TRVBitmapPtr picture = std::make_shared<TRVBitmap>();
  };
  auto project = std::make_unique<Project>();
  {
    TRVBitmap source;
    source.Width = 16;
    source.Height = 16;
    source.SetPixels(Pixels(4));
    TMemoryStream record;
    source.SaveToStream(record);
    project->file = record.Bytes();
  }
  project->picture->LoadFromMemory(project->file.data(), project->file.size(), false);
  ASSERT_TRUE(project->picture->NotOwned);
  std::promise<void> started, release;
  std::shared_future<void> go = release.get_future().share();
  prefetch.BeforeUnpack = [&started, go] {
    started.set_value();
    go.wait();
  };
  prefetch.Request(project->picture);
  ASSERT_EQ(started.get_future().wait_for(kWait), std::future_status::ready);
  const TRVBitmap* was = project->picture.get();
  // The file's bytes are written over before they are freed: a read of them would show.
  std::memset(project->file.data(), 0xEE, project->file.size());
  project.reset();
  auto newcomer = Packed(4);
  release.set_value();
  ASSERT_TRUE(prefetch.WaitUntilIdle(kWait));
  prefetch.BeforeUnpack = nullptr;
  EXPECT_FALSE(prefetch.Adopt(*newcomer)) << (newcomer.get() == was ? "same address" : "another address");
  EXPECT_FALSE(newcomer->HasPixels());
  // A request made while the worker was busy waits its turn; a newer one takes its place.
  auto first = Packed(5), second = Packed(6);
  std::promise<void> started2, release2;
  std::shared_future<void> go2 = release2.get_future().share();
  std::atomic<int> unpacks{0};
  prefetch.BeforeUnpack = [&, go2] {
    if (unpacks++ == 0) {
      started2.set_value();
      go2.wait();
    }
  };
  prefetch.Request(newcomer);
  ASSERT_EQ(started2.get_future().wait_for(kWait), std::future_status::ready);
  prefetch.Request(first);
  prefetch.Request(second);
  release2.set_value();
  ASSERT_TRUE(prefetch.WaitUntilIdle(kWait));
  prefetch.BeforeUnpack = nullptr;
  EXPECT_EQ(unpacks.load(), 2);
  EXPECT_FALSE(prefetch.Adopt(*first));
  EXPECT_TRUE(prefetch.Adopt(*second));
  EXPECT_EQ(Held(*second), Pixels(6));
}

// The set of unpacked pictures keeps its budget with the pictures in hand counted.
TEST_F(FramePrefetchTest, PicturesInHandCountAgainstTheBudget) {
  set.SetBudget(3 * 16 * 16 * 4);
  std::vector<TRVBitmapPtr> shown;
  for (uint32_t i = 0; i < 3; ++i) {
    shown.push_back(Packed(10 + i));
    shown.back()->Pixels();
    set.Shown(shown.back());
  }
  EXPECT_TRUE(shown[0]->HasPixels());
  auto next = Packed(20);
  prefetch.Request(next);
  EXPECT_FALSE(shown[0]->HasPixels());  // the oldest made room
  EXPECT_TRUE(shown[2]->HasPixels());
  ASSERT_TRUE(prefetch.WaitUntilIdle(kWait));
  EXPECT_TRUE(prefetch.Adopt(*next));
  set.Shown(next);
  EXPECT_LE(set.HeldBytes() + set.Reserved(), set.Budget());
}

// The frame the playback shows next, as the frame tick steps.
TEST(PictureDueNext, IsTheNextFrameOfTheCurrentAnimationOrTheFirstOfAnotherPass) {
  TKPF project;
  TTuvoEvent animation;
  for (uint32_t i = 0; i < 3; ++i) {
    auto f = NewTuvoFrame();
    f->Picture = Packed(30 + i);
    f->Slots[0].Picture = f->Picture;
    animation.Frames.push_back(std::move(f));
  }
  auto mirrored = Packed(40);
  animation.Frames[1]->Slots[1].Picture = mirrored;
  TTuvoFrame* const f0 = animation.Frames[0].get();
  TTuvoFrame* const f1 = animation.Frames[1].get();
  TTuvoFrame* const f2 = animation.Frames[2].get();
  TTuvoFrame stranger;
  const struct {
    const char* name;
    TTuvoFrame* shown;
    int32_t frameIndex;
    int16_t loopCount;
    uint16_t loopCounter;
    uint8_t mirror;
    TRVBitmapPtr want;
  } kCases[] = {
      {"from the tick", f0, 0, 2, 0, 0, f1->Picture},
      {"painted again after the tick", f0, 1, 2, 0, 0, f1->Picture},
      {"mirrored", f0, 0, 2, 0, 1, mirrored},
      {"mirror slot unused", f1, 1, 2, 0, 1, f2->Picture},
      {"last frame, another pass", f2, 2, 2, 0, 0, f0->Picture},
      {"last frame, endless", f2, 2, 0, 500, 0, f0->Picture},
      {"last frame of the last pass", f2, 2, 2, 1, 0, nullptr},
      {"not the current frame", &stranger, 0, 2, 0, 0, nullptr},
      {"index past the end", f0, 7, 2, 0, 0, nullptr},
  };
  for (const auto& c : kCases) {
    project.Current = &animation;
    project.FrameIndex = c.frameIndex;
    animation.LoopCount = c.loopCount;
    project.LoopCounter = c.loopCounter;
    animation.MirrorSlot = c.mirror;
    EXPECT_EQ(PictureDueNext(project, c.shown), c.want) << c.name;
  }
  animation.MirrorSlot = 0;
  project.FrameIndex = 0;
  animation.Frames[1]->Kind = fkURL;
  EXPECT_EQ(PictureDueNext(project, f0), nullptr);
  project.Current = nullptr;
  EXPECT_EQ(PictureDueNext(project, f0), nullptr);
}

// Painting a frame of the playing animation sends the next one to the worker, and the
// next paint shows that frame's own pixels.
TEST(FramePrefetchInTheWindow, APaintSendsTheNextFrameAhead) {
  testing::App();
  TFormKPFPlayer::ForceComposited = 0;
  {
    TFormKPFPlayer e;
    e.AfterConstruction();
    e.CreateRunTimeObjects();
    TTuvoEvent animation;
    animation.LoopCount = 0;
    for (uint32_t i = 0; i < 3; ++i) {
      auto f = NewTuvoFrame();
      f->Picture = Packed(50 + i);
      f->Picture->HasAlpha = false;
      f->Picture->AlphaPending = false;
      f->Slots[0].Picture = f->Picture;
      animation.Frames.push_back(std::move(f));
    }
    ASSERT_TRUE(FramePrefetch().WaitUntilIdle(kWait));
    std::atomic<int> unpacks{0};
    FramePrefetch().BeforeUnpack = [&] { ++unpacks; };
    e.Current = &animation;
    for (int32_t i = 0; i < 4; ++i) {
      e.FrameIndex = i % 3;
      TTuvoFrame& frame = *animation.Frames[size_t(i % 3)];
      e.PaintFrame(0, 0, &frame, 0);
      ASSERT_TRUE(FramePrefetch().WaitUntilIdle(kWait));
      // The first frame comes round again still unpacked: nothing more to do.
      EXPECT_EQ(unpacks.load(), std::min(i + 1, 2)) << i;
      // The fast bitmap holds the frame bottom-up: its first pixel is the last row's.
      uint32_t v;
      std::memcpy(&v, e.FastBitmap.Pixel(0, 0), 4);
      EXPECT_EQ(v, Pixels(50 + uint32_t(i % 3))[15 * 16]) << i;
      if (i < 2) {
        EXPECT_FALSE(animation.Frames[size_t(i + 1)]->Picture->HasPixels()) << i;
      }
    }
    FramePrefetch().BeforeUnpack = nullptr;
  }
  TFormKPFPlayer::ForceComposited = -1;
}

}  // namespace
}  // namespace tuvo

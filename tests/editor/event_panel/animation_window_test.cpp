/*
 * Tests the animation window's preview, type filter and play buttons, first alone and then inside
 * a project window. The stage tests paint directly into an image and read pixels back. The
 * playback tests replace TKPF::MakeFrameTimer with a factory for fake timers, so time passes only
 * when a test calls OnTimer(), and the frame on show is recognised by the colour at the centre of
 * the preview.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include "editor/event_panel/animation_window.h"
#include "editor/editor_test_support.h"
#include "editor/project_window.h"
#include "fake_frame_timer.h"
#include "model/kpf_editor.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF, kGrey = 0xFFB0B0B0, kBlack = 0xFF000000;

// The filler is none of the three colours above, so pixels that a stage left alone can be told
// from painted ones. ARGB32 is not premultiplied, so the value reads back exactly despite its low
// alpha.
QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(0x12345678);
  return image;
}

TEST(AnimationPreviewStages, StageZeroPaintsTheCheckerboard) {
  // Neither side is a multiple of 8, so the squares cut off at the right and bottom edges are
  // covered too.
  QImage buffer = Blank(20, 19);
  TAnimPreview::PreviewPaintStage(buffer, 0);
  // (x, y): rows 0-7 start grey, rows 8-15 white, every 8 columns the other colour.
  const struct {
    // A pixel is grey when x / 8 + y / 8, in whole numbers, is even. So (19, 8) gives 2 + 1 = 3
    // and is white, while (19, 18) gives 2 + 2 = 4 and is grey.
    int x, y;
    QRgb colour;
  } pixels[] = {{0, 0, kGrey},   {7, 7, kGrey},   {8, 0, kWhite},  {15, 7, kWhite}, {16, 0, kGrey},
                {0, 8, kWhite},  {7, 15, kWhite}, {8, 8, kGrey},   {15, 15, kGrey}, {19, 8, kWhite},
                {0, 16, kGrey},  {8, 18, kWhite}, {19, 18, kGrey}};
  for (const auto& p : pixels) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(buffer.pixel(p.x, p.y), p.colour);
  }
  // No filler may be left: stage 0 has to cover the whole buffer.
  for (int y = 0; y < buffer.height(); ++y)
    for (int x = 0; x < buffer.width(); ++x) {
      const QRgb c = buffer.pixel(x, y);
      ASSERT_TRUE(c == kWhite || c == kGrey) << x << "," << y;
    }
}

TEST(AnimationPreviewStages, LaterStagesFrameTheBufferInBlack) {
  for (int stage : {1, 2}) {
    SCOPED_TRACE(stage);
    QImage buffer = Blank(5, 4);
    TAnimPreview::PreviewPaintStage(buffer, stage);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        // The frame is one pixel wide. In this 5 x 4 buffer the inner 3 x 2 pixels must keep the
        // filler, or the stage would paint over the picture.
        const bool edge = x == 0 || y == 0 || x == 4 || y == 3;
        EXPECT_EQ(buffer.pixel(x, y), edge ? kBlack : QRgb(0x12345678)) << x << "," << y;
      }
  }
  QImage none;
  TAnimPreview::PreviewPaintStage(none, 0);  // nothing to paint, no crash
  TAnimPreview::PreviewPaintStage(none, 1);
  EXPECT_TRUE(none.isNull());
}

TEST(AnimationPreviewStages, ThePictureLiesBetweenTheStages) {
  test::App();
  TAnimPreview preview;
  preview.resize(40, 34);
  QImage picture(4, 2, QImage::Format_ARGB32);
  picture.fill(0xFFFF0000);
  preview.Bitmap() = picture;
  QImage shown = preview.Render();
  ASSERT_EQ(shown.size(), QSize(40, 34));
  // The picture starts at ((40 - 4) / 2, (34 - 2) / 2) = (18, 16).
  EXPECT_EQ(shown.pixel(18, 16), 0xFFFF0000u);  // centred: columns 18-21, rows 16-17
  EXPECT_EQ(shown.pixel(21, 17), 0xFFFF0000u);
  EXPECT_EQ(shown.pixel(17, 16), kGrey);  // the checkerboard around it
  EXPECT_EQ(shown.pixel(22, 18), kGrey);
  EXPECT_EQ(shown.pixel(9, 1), kWhite);
  // By the checkerboard alone this corner would be grey; black shows that the frame is painted
  // after it.
  EXPECT_EQ(shown.pixel(0, 0), kBlack);
  EXPECT_EQ(shown.pixel(39, 33), kBlack);
  EXPECT_EQ(shown.pixel(1, 1), kGrey);
  // The doubled picture is centred again: (40 - 8) / 2 = 16 and (34 - 4) / 2 = 15, so it ends at
  // (23, 18).
  preview.SetScale(2.0);  // 8 x 4 from (16, 15)
  shown = preview.Render();
  EXPECT_EQ(shown.pixel(16, 15), 0xFFFF0000u);
  EXPECT_EQ(shown.pixel(23, 18), 0xFFFF0000u);
  EXPECT_NE(shown.pixel(15, 15), 0xFFFF0000u);
  EXPECT_NE(shown.pixel(16, 19), 0xFFFF0000u);
}

TEST(AnimationWindow, TheTypeFilterStartsWithAll) {
  test::App();
  TfmAnim anim;
  EXPECT_EQ(anim.windowTitle(), "Animation");
  EXPECT_EQ(anim.CBAnimationType->count(), 5);
  EXPECT_EQ(anim.CBAnimationType->itemText(0), "All");
  EXPECT_TRUE(anim.btnPlay->isEnabled());
  EXPECT_FALSE(anim.btnStop->isEnabled());
  // A new list replaces the old types but keeps "All" in front, so type i stands at entry i + 1.
  anim.SetAnimationTypes({"Idle", "Walk"});
  ASSERT_EQ(anim.CBAnimationType->count(), 3);
  EXPECT_EQ(anim.CBAnimationType->itemText(0), "All");
  EXPECT_EQ(anim.CBAnimationType->itemText(2), "Walk");
}

// A project window whose frame timer a test drives by hand: one animation of three
// frames, each its own colour and delay.
class AnimationPlaybackTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // Kept so that TearDown can put it back: the factory is global, and the replacement captures
    // this fixture.
    saved = TKPF::MakeFrameTimer;
    TKPF::MakeFrameTimer = [this] {
      auto t = std::make_unique<test::FakeFrameTimer>();
      // A plain pointer for the test to drive the timer with. Ownership goes to the caller, so it
      // is valid only as long as that owner keeps the timer.
      timer = t.get();
      return std::unique_ptr<IFrameTimer>(std::move(t));
    };
    project = std::make_unique<TfmProject>(QString());
    TKPFEditor& e = project->Project();
    auto a = NewTuvoEvent();
    a->Id = 1;
    a->Name = "Blink";
    // One pass, so playback must end by itself after the third frame.
    a->LoopCount = 1;
    for (size_t f = 0; f < 3; ++f) {
      auto frame = NewTuvoFrame();
      auto p = std::make_shared<TRVBitmap>();
      p->Width = 6;
      p->Height = 6;
      // 6 x 6 = 36 pixels of one colour, so any pixel of the picture tells which frame is shown.
      p->SetPixels(std::vector<uint32_t>(36, colours[f]));
      p->RefCount = 1;
      frame->Picture = p;
      frame->Delay = delays[f];
      e.ImagePool.push_back(p);
      a->Frames.push_back(std::move(frame));
    }
    e.Animations.push_back(std::move(a));
    project->ShowProject();
    project->PreviewPicture()->resize(60, 60);
  }
  void TearDown() override {
    // The project goes first, while the replaced factory and the fixture's fake dialogs are still
    // in place.
    project.reset();
    TKPF::MakeFrameTimer = saved;
    EditorFixture::TearDown();
  }
  // In the 60 x 60 preview the 6 x 6 picture covers 27 to 32 in both directions, so (30, 30) lies
  // inside it.
  QRgb Centre() const { return project->PreviewPicture()->Render().pixel(30, 30); }

  const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  const int16_t delays[3] = {15, 30, 5};
  std::function<std::unique_ptr<IFrameTimer>()> saved;
  test::FakeFrameTimer* timer = nullptr;
  std::unique_ptr<TfmProject> project;
};

TEST_F(AnimationPlaybackTest, PlayStepsThroughTheFramesWithTheirDelays) {
  TfmAnim& anim = *project->AnimationWindow();
  QTest::mouseClick(anim.btnPlay, Qt::LeftButton);
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(anim.btnPlay->isEnabled());
  EXPECT_TRUE(anim.btnStop->isEnabled());
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(Centre(), colours[step]);
    EXPECT_TRUE(timer->enabled);
    // The interval is ten times the frame's delay: 15 gives 150, 30 gives 300 and 5 gives 50.
    EXPECT_EQ(timer->interval, delays[step] * 10);
    // Stands for the delay running out. The third call finds no further frame and ends the pass.
    timer->OnTimer();
  }
  // One pass only: the last frame stays and the buttons turn back.
  EXPECT_FALSE(timer->enabled);
  EXPECT_EQ(Centre(), colours[2]);
  EXPECT_TRUE(anim.btnPlay->isEnabled());
  EXPECT_FALSE(anim.btnStop->isEnabled());
}

TEST_F(AnimationPlaybackTest, StopEndsPlaybackAtOnce) {
  TfmAnim& anim = *project->AnimationWindow();
  QTest::mouseClick(anim.btnPlay, Qt::LeftButton);
  timer->OnTimer();
  EXPECT_EQ(Centre(), colours[1]);
  QTest::mouseClick(anim.btnStop, Qt::LeftButton);
  EXPECT_FALSE(timer->enabled);
  EXPECT_TRUE(anim.btnPlay->isEnabled());
  EXPECT_FALSE(anim.btnStop->isEnabled());
  // Stop keeps the frame it was reached on; it does not go back to the first.
  EXPECT_EQ(Centre(), colours[1]);
}

TEST_F(AnimationPlaybackTest, TheTypeFilterNarrowsTheBrowser) {
  TKPFEditor& e = project->Project();
  auto other = NewTuvoEvent();
  other->Id = 2;
  other->Name = "Open";
  other->Group = 1;
  e.AddAnimation(std::move(other));
  e.FillAnimationBrowserItems(-1);
  ASSERT_EQ(e.Browser->Count(), 2);
  QComboBox* filter = project->AnimationWindow()->CBAnimationType;
  filter->setCurrentIndex(2);  // the second event kind: group 1
  // QComboBox does not emit activated() when code sets the index, so the test emits it as a user's
  // choice would.
  emit filter->activated(2);
  EXPECT_EQ(e.Browser->Count(), 1);
  // "All" takes entry 0, so entry 2 means group 1.
  EXPECT_EQ(e.BrowserGroup, 1);
  filter->setCurrentIndex(0);
  emit filter->activated(0);
  EXPECT_EQ(e.Browser->Count(), 2);
}

}  // namespace
}  // namespace tuvo

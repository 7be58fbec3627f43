/*
 * The tests fill an editor's animation browser from three small animations and check its panels,
 * group filter, selection and thumbnails. The fixture gives each test a fresh editor and collects
 * in codes_ the code of each command sent once SetUp is done. Panels exist only after
 * FillAnimationBrowserItems has run, so the tests that read or click one call it first. Two
 * numberings meet in the checks: GetItem, Click and SelectedIndex count panels in caption order,
 * while Tag and CurrentIndex count positions in Animations.
 */
#include <gtest/gtest.h>

#include "model/kpf_editor.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

// "Walk" (group 0, 80x80, 4 frames), "Idle" (group 2, 64x48, 1 frame), "Fall"
// (group 0, 32x32, no frames); the first frames are solid blue.
class AnimationBrowser : public testing::Test {
 protected:
  void SetUp() override {
    struct A {
      const char* name;
      int group, w, h, frames;
    } table[] = {{"Walk", 0, 80, 80, 4}, {"Idle", 2, 64, 48, 1}, {"Fall", 0, 32, 32, 0}};
    for (const A& t : table) {
      auto a = NewTuvoEvent();
      a->Id = p_.NextAnimationId++;
      a->Name = t.name;
      a->Group = static_cast<uint16_t>(t.group);
      a->Width = static_cast<int16_t>(t.w);
      a->Height = static_cast<int16_t>(t.h);
      for (int f = 0; f < t.frames; ++f) {
        auto frame = NewTuvoFrame();
        frame->Picture = std::make_shared<TRVBitmap>();
        frame->Picture->Width = static_cast<uint16_t>(t.w);
        frame->Picture->Height = static_cast<uint16_t>(t.h);
        frame->Picture->SetPixels(std::vector<uint32_t>(size_t(t.w) * t.h, 0xFF0000FFu));
        a->Frames.push_back(std::move(frame));
      }
      p_.Animations.push_back(std::move(a));
    }
    p_.Browser->SetClientSize(400, 300);
    p_.OnCommand = [this](const void*, uint8_t code, const CommandParam&, const CommandParam&) { codes_.push_back(code); };
  }
  TKPFEditor p_;
  std::vector<uint8_t> codes_;
};

TEST_F(AnimationBrowser, EveryGroupGivesOnePanelPerAnimationWithItsSizeAndFrameCount) {
  p_.FillAnimationBrowserItems(-1);
  const TRVThumbnailGrid& b = *p_.Browser;
  ASSERT_EQ(b.Count(), 3);
  // Panels are in caption order; each keeps its animation and index.
  struct Want {
    const char* caption;
    const char* line2;
    int tag, image;
  } want[] = {{"Fall", "32x32 (0)", 2, 66}, {"Idle", "64x48 (1)", 1, 68}, {"Walk", "80x80 (4)", 0, 66}};
  for (int i = 0; i < 3; ++i) {
    const TRVThumbnailItem* it = b.GetItem(i);
    EXPECT_EQ(it->Caption, want[i].caption);
    EXPECT_EQ(it->Line2, want[i].line2);
    EXPECT_EQ(it->Tag, want[i].tag);
    // The image follows the animation's group as 66 + group: group 0 gives 66, group 2 gives 68.
    EXPECT_EQ(it->ImageIndex, want[i].image);
    EXPECT_EQ(it->Data, p_.Animations[static_cast<size_t>(want[i].tag)].get());
  }
  EXPECT_EQ(p_.BrowserGroup, -1);
}

TEST_F(AnimationBrowser, AGroupBecomesTheFilterAnd255KeepsIt) {
  p_.FillAnimationBrowserItems(0);
  EXPECT_EQ(p_.BrowserGroup, 0);
  EXPECT_EQ(p_.Browser->Count(), 2);
  // Moving "Idle" into group 0 raises the count from 2 to 3, which shows that 255 keeps the filter
  // but reads the groups again.
  p_.Animations[1]->Group = 0;
  p_.FillAnimationBrowserItems(255);
  EXPECT_EQ(p_.BrowserGroup, 0);
  EXPECT_EQ(p_.Browser->Count(), 3);
  p_.FillAnimationBrowserItems(7);
  EXPECT_EQ(p_.Browser->Count(), 0);
}

TEST_F(AnimationBrowser, FillingSendsNoCommandAndChoosingAPanelSelectsItsAnimation) {
  p_.FillAnimationBrowserItems(-1);
  EXPECT_TRUE(codes_.empty());
  p_.Browser->Click(1);  // "Idle", animation 1
  EXPECT_EQ(p_.CurrentIndex, 1);
  // The selection also selects the animation's frame.
  EXPECT_EQ(codes_, (std::vector<uint8_t>{ecSelectFrame, ecSelectAnimation}));
  // A refill selects the focused panel again; the animation is current already.
  codes_.clear();
  p_.FillAnimationBrowserItems(255);
  EXPECT_EQ(p_.Browser->SelectedIndex(), 1);
  EXPECT_TRUE(codes_.empty());
}

TEST_F(AnimationBrowser, ThumbnailIsTheFirstFrameAndNothingForAnEmptyOrGoneAnimation) {
  p_.FillAnimationBrowserItems(-1);
  QImage target(120, 150, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  const QRect rect(5, 29, 108, 91);
  QRect bounds;
  p_.BrowserGetThumbnail(p_.Browser->GetItem(2), bounds, rect, target);  // "Walk"
  // The 108x91 rect has room for the 80x80 picture, so it is drawn at its own size, and the blue
  // centre stands out from the black fill.
  ASSERT_EQ(bounds.width(), 80);
  EXPECT_EQ(target.pixel(bounds.center()), 0xFF0000FFu);
  bounds = QRect();
  p_.BrowserGetThumbnail(p_.Browser->GetItem(0), bounds, rect, target);  // "Fall": no frames
  EXPECT_TRUE(bounds.isNull());
  // The panel for "Walk" still holds its old Data pointer and Tag 0, but position 0 is now "Idle",
  // which does have a frame. A lookup by Tag alone would draw the wrong picture, so the null
  // bounds show that the panel is recognised as stale.
  p_.Animations.erase(p_.Animations.begin());  // "Walk" deleted before a refill
  p_.BrowserGetThumbnail(p_.Browser->GetItem(2), bounds, rect, target);
  EXPECT_TRUE(bounds.isNull());
}

TEST_F(AnimationBrowser, TheLoaderHookIsUnsetUntilAWindowShowsTheBrowser) {
  EXPECT_FALSE(p_.FillAnimationBrowser);
  EXPECT_EQ(p_.Browser2->Count(), 0);
  EXPECT_FALSE(p_.Browser2->OnSelectItem);
}

}  // namespace
}  // namespace tuvo

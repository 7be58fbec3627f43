/*
 * Checks the resize, crop and colour replace dialogs on their own, without the frame editor. The
 * resize dialog takes a pointer to the crop dialog and opens it from its set area button; the
 * rectangle dragged there comes back as Crop and fills the size fields. Tests either set the
 * fields and drag by direct calls or send mouse events to the shown widgets, and the fixture's
 * dialogs.modal stands in for the modal loop where one dialog opens another.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "editor/editor_test_support.h"
#include "editor/pixel_editor/colour_replace_dialog.h"
#include "editor/pixel_editor/colour_swatch.h"
#include "editor/pixel_editor/crop_area_dialog.h"
#include "editor/pixel_editor/resize_canvas_dialog.h"

namespace tuvo {
namespace {

void Fill(TRVBitmap& b, int w, int h) {
  b.Width = static_cast<uint16_t>(w);
  b.Height = static_cast<uint16_t>(h);
  // One of the factors is widened first, so the product is computed as size_t. The colour is of no
  // importance here; the tests look at sizes and rectangles.
  b.SetPixels(std::vector<uint32_t>(size_t(w) * h, 0xFF336699u));
}

class PictureDialogsTest : public test::EditorFixture {};

// The ratio comes from the canvas size, here 2 to 1, and works both ways: width 50 gives height
// 25, and height 30 gives width 60. Setting one field must not bounce back and alter the one just
// typed.
TEST_F(PictureDialogsTest, KeepAspectRatioMakesEachFieldFollowTheOther) {
  TfmResizeCanvas d;
  d.SetCanvasSize(200, 100);
  d.Activate();
  EXPECT_EQ(d.lblRect->text(), QStringLiteral("N/A"));
  EXPECT_EQ(d.CBFilter->currentText(), QStringLiteral("Nearest"));
  d.edWidth->setText(QStringLiteral("50"));
  EXPECT_EQ(d.edHeight->text(), QStringLiteral("25"));
  d.edHeight->setText(QStringLiteral("30"));
  EXPECT_EQ(d.edWidth->text(), QStringLiteral("60"));
  // Halves go to the even side: 5 x 0.5 = 2.5 -> 2, 7 x 0.5 = 3.5 -> 4.
  d.edWidth->setText(QStringLiteral("5"));
  EXPECT_EQ(d.edHeight->text(), QStringLiteral("2"));
  d.edWidth->setText(QStringLiteral("7"));
  EXPECT_EQ(d.edHeight->text(), QStringLiteral("4"));
  // Without the box the fields are apart.
  d.CBPropotion->setChecked(false);
  d.edWidth->setText(QStringLiteral("90"));
  EXPECT_EQ(d.edHeight->text(), QStringLiteral("4"));
  EXPECT_EQ(d.CanvasWidth(), 90);
  EXPECT_EQ(d.CanvasHeight(), 4);
}

// Zero, text that is no number and negative numbers disable OK alike.
TEST_F(PictureDialogsTest, OkNeedsBothSidesAboveZero) {
  TfmResizeCanvas d;
  d.SetCanvasSize(200, 100);
  d.Activate();
  EXPECT_TRUE(d.btnOK->isEnabled());
  d.edWidth->setText(QStringLiteral("0"));
  EXPECT_FALSE(d.btnOK->isEnabled());
  // With the ratio on, a change to one field would rewrite the other. Taking it off keeps the
  // width at a valid 10, so the height alone decides about OK.
  d.CBPropotion->setChecked(false);
  d.edWidth->setText(QStringLiteral("10"));
  d.edHeight->setText(QStringLiteral("abc"));
  EXPECT_FALSE(d.btnOK->isEnabled());
  d.edHeight->setText(QStringLiteral("-3"));
  EXPECT_FALSE(d.btnOK->isEnabled());
  d.edHeight->setText(QStringLiteral("3"));
  EXPECT_TRUE(d.btnOK->isEnabled());
}

TEST_F(PictureDialogsTest, CropModeTurnsTheFilterOffAndTheRectangleFollowsTheFields) {
  // The resize dialog opens this one through the pointer it is given, so it is declared first and
  // outlives it.
  TfmSetArea area;
  TfmResizeCanvas d(&area);
  d.SetCanvasSize(40, 20);
  d.Activate();
  EXPECT_TRUE(d.CBFilter->isEnabled());
  EXPECT_FALSE(d.btnSetArea->isEnabled());
  d.rbCrop->setChecked(true);
  EXPECT_FALSE(d.CBFilter->isEnabled());
  EXPECT_TRUE(d.btnSetArea->isEnabled());
  EXPECT_EQ(d.ResizeMode(), 1);
  // Right and bottom are exclusive, so a rectangle from 0, 0 ends at the canvas size itself.
  EXPECT_EQ(d.lblRect->text(), QStringLiteral("(0,0,40,20)"));
  d.edWidth->setText(QStringLiteral("10"));
  // Width 10 pulls the height to 5 through the 2 to 1 ratio, and the rectangle has to show both
  // new values, not the old height of 20.
  EXPECT_EQ(d.lblRect->text(), QStringLiteral("(0,0,10,5)"));
  // Also without the ratio the rectangle keeps the fields' size, so frames match the canvas.
  d.CBPropotion->setChecked(false);
  d.edHeight->setText(QStringLiteral("8"));
  EXPECT_EQ(d.Crop, (TRVRect{0, 0, 10, 8}));
  d.rbScale->setChecked(true);
  EXPECT_EQ(d.lblRect->text(), QStringLiteral("N/A"));
}

TEST_F(PictureDialogsTest, AfterSetAreaTheFieldsShowTheRectanglesSizeAndCannotBeEdited) {
  TRVBitmap picture;
  Fill(picture, 60, 40);
  TfmSetArea area;
  area.SetPicture(picture);
  TfmResizeCanvas d(&area);
  d.SetCanvasSize(60, 40);
  d.Activate();
  d.rbCrop->setChecked(true);
  dialogs.modal = [&](QDialog& shown) {
    // Confirms that the dialog handed in is the one opened, since the drag below acts on it
    // directly.
    EXPECT_EQ(&shown, &area);
    area.MouseDown(QPoint(50, 30));
    area.MouseMove(QPoint(10, 5));  // dragged up and to the left
    area.MouseUp();
    return int(QDialog::Accepted);
  };
  d.btnSetArea->click();
  // The drag ran from (50, 30) to (10, 5), but the corners are put in order, so the size is 50 -
  // 10 = 40 by 30 - 5 = 25.
  EXPECT_EQ(d.Crop, (TRVRect{10, 5, 50, 30}));
  EXPECT_EQ(d.edWidth->text(), QStringLiteral("40"));
  EXPECT_EQ(d.edHeight->text(), QStringLiteral("25"));
  EXPECT_TRUE(d.edWidth->isReadOnly());
  EXPECT_TRUE(d.edHeight->isReadOnly());
  // The rectangle need not have the canvas's ratio of 3 to 2. With the box left on, width 40 would
  // ask for a height of about 27 and contradict the 25 that was dragged.
  EXPECT_FALSE(d.CBPropotion->isChecked());
  EXPECT_EQ(d.lblRect->text(), QStringLiteral("(10,5,50,30)"));
  // A cancelled crop dialog changes nothing.
  dialogs.modal = [](QDialog&) { return int(QDialog::Rejected); };
  TfmResizeCanvas again(&area);
  again.SetCanvasSize(60, 40);
  again.Activate();
  again.rbCrop->setChecked(true);
  again.btnSetArea->click();
  EXPECT_FALSE(again.edWidth->isReadOnly());
  // The crop dialog was dragged earlier in this test, but after Cancel the new resize dialog still
  // has the whole canvas as its rectangle.
  EXPECT_EQ(again.Crop, (TRVRect{0, 0, 60, 40}));
}

// The larger picture gets 8 more in width and 81 more in height, 308 by 281. The same sums for 60
// by 40 give 68 by 121, and the dialog is 200 by 150 instead, so small pictures do not shrink it
// that far.
TEST_F(PictureDialogsTest, TheCropDialogSizesItselfAroundThePicture) {
  const struct {
    int w, h;
    QSize client;
  } cases[] = {{60, 40, {200, 150}}, {300, 200, {308, 281}}};
  for (const auto& c : cases) {
    TRVBitmap picture;
    Fill(picture, c.w, c.h);
    TfmSetArea area;
    area.SetPicture(picture);
    EXPECT_EQ(area.size(), c.client);
    EXPECT_EQ(area.Image->size(), QSize(c.w, c.h));
    EXPECT_EQ(area.Image->x(), (c.client.width() - c.w) / 2);
    EXPECT_EQ(area.Bevel1->geometry(), area.Image->geometry().adjusted(-1, -1, 1, 1));
    // QRect::right() is the last column inside, hence the + 1. The buttons end 5 before and start
    // 5 after the middle, which leaves a gap of 10.
    EXPECT_EQ(area.btnOK->geometry().right() + 1, c.client.width() / 2 - 5);
    EXPECT_EQ(area.btnCancel->x(), c.client.width() / 2 + 5);
    EXPECT_EQ(area.CropRectangle(), (TRVRect{0, 0, c.w, c.h}));
    EXPECT_EQ(area.lblCrop->text(), QStringLiteral("Crop area : (0,0,%1,%2)").arg(c.w).arg(c.h));
  }
}

// Whatever corner the drag starts from, left and top hold the smaller values. Points outside are
// held to the picture, so (90, 70) becomes (60, 40) and (-20, -10) becomes (0, 0).
TEST_F(PictureDialogsTest, DraggingTheCropRectangleInAnyDirectionStopsAtThePicturesEdges) {
  TRVBitmap picture;
  Fill(picture, 60, 40);
  TfmSetArea area;
  area.SetPicture(picture);
  area.show();
  QApplication::processEvents();
  const struct {
    const char* name;
    QPoint press, release;
    TRVRect expected;
  } cases[] = {
      {"down right", {10, 5}, {50, 30}, {10, 5, 50, 30}},
      {"up left", {50, 30}, {10, 5}, {10, 5, 50, 30}},
      {"up right", {10, 30}, {50, 5}, {10, 5, 50, 30}},
      {"down left", {50, 5}, {10, 30}, {10, 5, 50, 30}},
      {"beyond right and bottom", {10, 5}, {90, 70}, {10, 5, 60, 40}},
      {"beyond left and top", {50, 30}, {-20, -10}, {0, 0, 50, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The events go to Image and not to the dialog, so their positions are picture coordinates.
    // The dialog is reused for the cases, so a press has to begin a new rectangle.
    QTest::mousePress(area.Image, Qt::LeftButton, Qt::NoModifier, c.press);
    EXPECT_TRUE(area.Dragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(c.release), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.Image, &move);
    QTest::mouseRelease(area.Image, Qt::LeftButton, Qt::NoModifier, c.release);
    EXPECT_FALSE(area.Dragging());
    EXPECT_EQ(area.CropRectangle(), c.expected);
    const TRVRect& r = c.expected;
    EXPECT_EQ(area.lblCrop->text(), QStringLiteral("Crop area : (%1,%2,%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom));
  }
  // Moving without the button down changes nothing; the right button starts no drag.
  const TRVRect before = area.CropRectangle();
  area.MouseMove(QPoint(1, 1));
  QTest::mousePress(area.Image, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_FALSE(area.Dragging());
  EXPECT_EQ(area.CropRectangle(), before);
  area.hide();
}

TEST_F(PictureDialogsTest, TheReplaceDialogHatchesATransparentSwatchAndChoosesTheToColour) {
  TfmColorReplace d;
  d.SetFromColour(RGBColor(1, 2, 3));
  d.SetToColour(RGBColor(4, 5, 6));
  d.CBTrans1->setChecked(true);
  EXPECT_TRUE(d.Shape1->Hatched());
  d.CBTrans1->setChecked(false);
  EXPECT_FALSE(d.Shape1->Hatched());
  d.CBTrans2->setChecked(true);
  EXPECT_TRUE(d.Shape2->Hatched());
  int asked = 0;
  // The chooser receives the current colour in c and returns the new one the same way. Counting
  // the calls shows which swatch opens it.
  const ColourChooser old = SetColourChooser([&](TColor& c, QWidget*) {
    ++asked;
    EXPECT_EQ(c, RGBColor(4, 5, 6));
    c = RGBColor(7, 8, 9);
    return true;
  });
  d.show();
  QApplication::processEvents();
  QTest::mouseClick(d.Shape2, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(d.ToColour(), RGBColor(7, 8, 9));
  QTest::mouseClick(d.Shape1, Qt::LeftButton);  // the caller's colour only
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(d.FromColour(), RGBColor(1, 2, 3));
  // The chooser outlives this test and refers to the local asked, so the old one must be put back
  // before the function ends.
  SetColourChooser(old);
  d.hide();
}

}  // namespace
}  // namespace tuvo

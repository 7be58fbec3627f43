/*
 * Drives the frame editor from a 4 by 3 picture and checks the pixels, transparent key, undo step
 * and widgets that result. The fixture draws the picture into a fresh editor before activating it,
 * and PixelsOf flattens pictures so that they compare whole. Some tests pass picture coordinates
 * straight to MouseDownAt, MouseMoveAt and MouseUp; others send Qt events to the view and convert
 * with PixelToViewRect. Modal dialogs, questions and file choices are answered through the
 * fixture's dialogs and ask objects, which must be set before the call that opens them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QPainter>
#include <cstring>

#include "editor/pixel_editor/colour_replace_dialog.h"
#include "editor/pixel_editor/colour_swatch.h"
#include "editor/pixel_editor/frame_properties.h"
#include "editor/pixel_editor/pixel_geometry.h"
#include "editor/pixel_editor/pixel_view.h"
#include "editor/screen_cursors.h"
#include "editor/editor_test_support.h"
#include "util/settings.h"

namespace tuvo {
namespace {

// Pixels are 0xAARRGGBB, so these three are fully opaque, and a cleared pixel compares as plain 0.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// Pixels by rows of letters: r red, b blue, w white.
void Draw(TRVBitmap& b, std::initializer_list<const char*> rows) {
  // The first row alone sets the width. The rows must be equally long and there must be at least
  // one, or the pixel count no longer matches Width times Height.
  b.Width = static_cast<uint16_t>(std::strlen(*rows.begin()));
  b.Height = static_cast<uint16_t>(rows.size());
  std::vector<uint32_t> pixels;
  // Letters other than r and b become white, so a mistyped letter gives a white pixel and no
  // error.
  for (const char* row : rows)
    for (const char* c = row; *c; ++c) pixels.push_back(*c == 'r' ? kRed : *c == 'b' ? kBlue : kWhite);
  b.SetPixels(std::move(pixels));
}

// Reads row by row from the top left, the same order Draw writes, so pixel (x, y) is at index y *
// Width + x. With a width of 4, (2, 1) is at index 6.
std::vector<uint32_t> PixelsOf(TRVBitmap& b) {
  std::vector<uint32_t> v;
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x) v.push_back(b.GetPixel(x, y));
  return v;
}

// Holds one active editor per test. The editor is not shown here, so tests that depend on layout
// or painting events show it themselves and then let the event loop run.
class FramePropertiesTest : public test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    InstallEditorCursors();
    editor = std::make_unique<TfmFrameProperties>();
    // The picture goes in before Activate and RefreshView, so the buttons and the view start from
    // it. Tests that change the bitmap behind the editor's back have to call one of these again
    // when they look at the widgets.
    Draw(editor->Bitmap, {"rrbb", "rrbb", "wwww"});
    editor->Activate();
    editor->RefreshView();
  }
  void TearDown() override {
    // The editor is destroyed while the base fixture is still up, because its remembered settings
    // belong to the fixture's registry. Resetting an already empty pointer does nothing, so a test
    // may destroy the editor earlier.
    editor.reset();
    EditorFixture::TearDown();
  }
  TRVBitmap& B() { return editor->Bitmap; }

  std::unique_ptr<TfmFrameProperties> editor;
};

// An opaque picture has no key, so the fill has to choose one: the clicked red becomes
// TransparentColor and the four red pixels become 0. The blue and white areas must stay as they
// were.
TEST_F(FramePropertiesTest, TheFirstTransparentFillOnAnOpaquePictureKeysTheClickedColourAndClearsTheArea) {
  editor->SelectTool(TfmFrameProperties::ToolFillTransparent);
  ASSERT_FALSE(editor->SBRemovetrans->isEnabled());
  editor->MouseDownAt(QPoint(1, 0), Qt::LeftButton);
  EXPECT_TRUE(B().Transparent);
  EXPECT_EQ(B().TransparentColor, kRed);
  EXPECT_EQ(PixelsOf(B()), (std::vector<uint32_t>{0, 0, kBlue, kBlue, 0, 0, kBlue, kBlue, kWhite, kWhite, kWhite, kWhite}));
  EXPECT_TRUE(editor->SBRemovetrans->isEnabled());
  ASSERT_TRUE(editor->CanUndo());
  // Undo gives back the opaque picture, not one keyed on red.
  editor->UndoClick();
  // The undo step has to carry the Transparent flag as well as the pixels; with the pixels alone,
  // the restored red area would still be shown as see-through.
  EXPECT_FALSE(B().Transparent);
  EXPECT_EQ(B().GetPixel(0, 0), kRed);
  EXPECT_FALSE(editor->SBRemovetrans->isEnabled());
}

// The key is stored with its alpha forced to FF: 0x80102030 gives the key 0xFF102030, while the
// pixel itself is cleared to 0. The white neighbour differs in colour, so the fill stops there.
TEST_F(FramePropertiesTest, TheKeyOfAHalfSeeThroughPixelIsItsColourMadeSolid) {
  B().SetPixel(0, 2, 0x80102030u);
  editor->SelectTool(TfmFrameProperties::ToolFillTransparent);
  editor->MouseDownAt(QPoint(0, 2), Qt::RightButton);
  EXPECT_EQ(B().TransparentColor, 0xFF102030u);
  EXPECT_EQ(B().GetPixel(0, 2), 0u);
  EXPECT_EQ(B().GetPixel(1, 2), kWhite);
}

// Once a key exists, the clicked colour no longer matters for it: the red area takes the blue key
// and TransparentColor stays blue.
TEST_F(FramePropertiesTest, OnAKeyedPictureTheTransparentFillPaintsTheKeyWithTheChosenAlpha) {
  B().Transparent = true;
  B().TransparentColor = kBlue;
  editor->SelectTool(TfmFrameProperties::ToolFillTransparent);
  editor->MouseDownAt(QPoint(0, 0), Qt::LeftButton);
  // The alpha field has not been touched yet, so the fill is opaque and equals the key exactly.
  EXPECT_EQ(B().GetPixel(0, 0), kBlue);
  EXPECT_EQ(B().GetPixel(1, 1), kBlue);
  EXPECT_EQ(B().TransparentColor, kBlue);
  editor->edAlpha->setValue(100);
  editor->MouseDownAt(QPoint(0, 2), Qt::LeftButton);
  // An alpha of 100 is 0x64, put in front of the key's colour bytes 0000FF. The click was at the
  // left end of the white row, so checking its right end shows that the fill ran across.
  EXPECT_EQ(B().GetPixel(3, 2), 0x640000FFu);
}

// The left button fills with SelectedColor and the right button with SelectedColor2. The second
// fill replaces the stored step, so undo returns to the picture with the green area and not to the
// one drawn in SetUp.
TEST_F(FramePropertiesTest, UndoAfterTwoFillsGivesBackThePictureBeforeTheSecondOnly) {
  editor->SelectTool(TfmFrameProperties::ToolFill);
  editor->SelectedColor->SetColour(RGBColor(0, 255, 0));  // green
  editor->SelectedColor2->SetColour(RGBColor(255, 255, 0));
  editor->MouseDownAt(QPoint(0, 0), Qt::LeftButton);
  const std::vector<uint32_t> afterFirst = PixelsOf(B());
  EXPECT_EQ(afterFirst[0], 0xFF00FF00u);
  editor->MouseDownAt(QPoint(3, 2), Qt::RightButton);  // the second colour
  EXPECT_EQ(B().GetPixel(0, 2), 0xFFFFFF00u);
  editor->UndoClick();
  // The whole picture is compared, so the first fill must survive the undo and the white row must
  // come back.
  EXPECT_EQ(PixelsOf(B()), afterFirst);
  EXPECT_FALSE(editor->CanUndo());
  editor->UndoClick();  // only one step is kept
  EXPECT_EQ(PixelsOf(B()), afterFirst);
}

// A stroke runs from MouseDownAt to MouseUp, and the undo step is taken once for it. If each move
// stored its own step, undo would bring back just part of the row.
TEST_F(FramePropertiesTest, APencilStrokeDraggedAcrossThePicturePaintsEveryPixelItCrosses) {
  editor->SelectTool(TfmFrameProperties::ToolPencil);
  editor->SelectedColor->SetColour(RGBColor(1, 2, 3));
  editor->edAlpha->setValue(200);
  const std::vector<uint32_t> before = PixelsOf(B());
  editor->MouseDownAt(QPoint(0, 1), Qt::RightButton);  // either button draws the first colour
  EXPECT_TRUE(editor->Drawing());
  editor->MouseMoveAt(QPoint(3, 1));  // a quick move: the pixels between are painted too
  // The mouse reported x = 0 and then x = 3, so 1 and 2 are painted only if the editor joins the
  // two points. Alpha 200 is 0xC8, which gives 0xC8010203.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(B().GetPixel(x, 1), 0xC8010203u) << x;
  editor->MouseUp();
  EXPECT_FALSE(editor->Drawing());
  // After the release a move must not paint, so the pixel at the start of the bottom row stays
  // white.
  editor->MouseMoveAt(QPoint(0, 2));
  EXPECT_EQ(B().GetPixel(0, 2), kWhite);
  editor->UndoClick();  // the stroke is one step
  EXPECT_EQ(PixelsOf(B()), before);
}

// The left button loads SelectedColor and the right one SelectedColor2, but both write the one
// alpha field. The second pick therefore replaces 0x7F with 255.
TEST_F(FramePropertiesTest, ThePickerTakesThePixelsColourAndAlphaForTheButtonsSwatch) {
  B().SetPixel(2, 0, 0x7F0A0B0Cu);
  editor->SelectTool(TfmFrameProperties::ToolGetColor);
  editor->MouseDownAt(QPoint(2, 0), Qt::LeftButton);
  EXPECT_EQ(editor->SelectedColor->Colour(), RGBColor(0x0A, 0x0B, 0x0C));
  EXPECT_EQ(editor->edAlpha->value(), 0x7F);
  editor->MouseDownAt(QPoint(0, 0), Qt::RightButton);
  EXPECT_EQ(editor->SelectedColor2->Colour(), RGBColor(255, 0, 0));
  EXPECT_EQ(editor->edAlpha->value(), 255);
  // Picking reads the picture and must leave the pixel as it was, its alpha included.
  EXPECT_EQ(B().GetPixel(2, 0), 0x7F0A0B0Cu);
}

// The level is a power of two: a picture pixel covers 1 << level view pixels, from 1 at level 0 to
// 16 at level 4. The buttons are disabled at the ends of the range.
TEST_F(FramePropertiesTest, ZoomGoesFromOneToSixteenTimesAndBack) {
  EXPECT_EQ(editor->ZoomLevel(), 0);
  EXPECT_FALSE(editor->btnZoomOut->isEnabled());
  for (int level = 1; level <= 4; ++level) {
    editor->btnZoomIn->click();
    EXPECT_EQ(editor->ZoomLevel(), level);
    // The 2 extra view pixels leave room for a one pixel frame on both sides. At level 4 the 4 by
    // 3 picture needs 66 by 50.
    EXPECT_EQ(editor->ImageView->minimumSize(), QSize((4 << level) + 2, (3 << level) + 2));
  }
  EXPECT_FALSE(editor->btnZoomIn->isEnabled());
  // A click on a disabled button has no effect, so the level stays at 4.
  editor->btnZoomIn->click();
  EXPECT_EQ(editor->ZoomLevel(), 4);
  for (int level = 3; level >= 0; --level) {
    editor->btnZoomOut->click();
    EXPECT_EQ(editor->ZoomLevel(), level);
  }
  EXPECT_FALSE(editor->btnZoomOut->isEnabled());
  EXPECT_TRUE(editor->btnZoomIn->isEnabled());
}

// Goes through real view events, which checks the conversion from view to picture coordinates that
// the other tests skip by calling MouseDownAt directly.
TEST_F(FramePropertiesTest, ClicksOnTheViewReachThePixelUnderTheCursorsHotSpot) {
  editor->show();
  QApplication::processEvents();
  TPixelView* view = editor->ImageView;
  editor->SetZoomLevel(2);
  // The zoom changes the view's minimum size. Pending layout has to run before view->size() is
  // used, or the rectangle below would be computed for a size the view no longer has.
  QApplication::processEvents();
  editor->SelectTool(TfmFrameProperties::ToolPencil);
  editor->SelectedColor->SetColour(RGBColor(0, 0, 0));
  const QPoint target(2, 1);
  const QRect area = PixelToViewRect(target, view->size(), view->PictureSize(), 2);
  // The window system puts the hot spot at the event's position: no offset of our own.
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, area.topLeft());
  // The press is on the very first view pixel of the target, so an error of one towards the left
  // would paint the red pixel (1, 1) instead.
  EXPECT_EQ(B().GetPixel(2, 1), 0xFF000000u);
  EXPECT_EQ(B().GetPixel(1, 1), kRed);
  // At level 2 a picture pixel is 4 view pixels wide, so 4 to the right of the target's last
  // column is the last column of pixel (3, 1). The event is built by hand to report the left
  // button as held.
  QMouseEvent move(QEvent::MouseMove, QPointF(area.bottomRight() + QPoint(4, 0)), QPointF(), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  EXPECT_EQ(B().GetPixel(3, 1), 0xFF000000u);
  EXPECT_EQ(editor->lbPos->text(), QStringLiteral("3:1"));
  EXPECT_EQ(editor->lblColor->text(), QStringLiteral("FF0000FF"));  // as it was under the mouse
  EXPECT_EQ(view->cursor().hotSpot(), ScreenCursor(crPencil).hotSpot());
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, area.topLeft());
  EXPECT_FALSE(editor->Drawing());
  // Outside the picture: no position, the default cursor, and a click changes nothing.
  QMouseEvent out(QEvent::MouseMove, QPointF(0, 0), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // The picture does not begin at the view's corner because of its frame, so (0, 0) is outside it.
  QApplication::sendEvent(view, &out);
  EXPECT_EQ(editor->lbPos->text(), QStringLiteral("--:--"));
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
  const auto before = PixelsOf(B());
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
  EXPECT_EQ(PixelsOf(B()), before);
  // The fill tools and the picker show their own cursors.
  const std::pair<int, int> cursors[] = {{TfmFrameProperties::ToolFillTransparent, crFill},
                                         {TfmFrameProperties::ToolFill, crFill},
                                         {TfmFrameProperties::ToolGetColor, crGetColor}};
  for (const auto& [tool, cursor] : cursors) {
    editor->SelectTool(tool);
    QMouseEvent in(QEvent::MouseMove, QPointF(area.center()), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &in);
    EXPECT_EQ(view->cursor().hotSpot(), ScreenCursor(cursor).hotSpot()) << tool;
    // A standard cursor shape has no pixmap, so this shows that the tool's own image is in use.
    EXPECT_FALSE(view->cursor().pixmap().isNull());
  }
  editor->hide();
}

TEST_F(FramePropertiesTest, RemovingTheTransparentAreaAsksFirstAndCanBeUndone) {
  B().Transparent = true;
  B().TransparentColor = kBlue;
  // The key was set on the bitmap directly; activating again brings the button up to date with it.
  editor->Activate();
  ASSERT_TRUE(editor->SBRemovetrans->isEnabled());
  // The answer No has to leave the key alone, yet the question must have been asked once.
  ask.answer = UserAnswer::No;
  editor->RemoveTransparentClick();
  EXPECT_TRUE(B().Transparent);
  ASSERT_EQ(ask.questions.size(), 1u);
  EXPECT_EQ(ask.questions[0], QStringLiteral("Remove transparent area"));
  ask.answer = UserAnswer::Yes;
  editor->RemoveTransparentClick();
  EXPECT_FALSE(B().Transparent);
  EXPECT_FALSE(editor->SBRemovetrans->isEnabled());
  editor->UndoClick();
  EXPECT_TRUE(B().Transparent);
  // Undo restores the key colour too, since the flag without its colour would make the wrong
  // pixels see-through.
  EXPECT_EQ(B().TransparentColor, kBlue);
}

// The two swatches supply the colours to replace from and to. Red becomes green, blue is left
// alone, and the checked second box makes green the key.
TEST_F(FramePropertiesTest, ReplacingAColourInThisFrameMarksTheNewColourTransparentWhenAsked) {
  editor->SelectedColor->SetColour(RGBColor(255, 0, 0));
  editor->SelectedColor2->SetColour(RGBColor(0, 255, 0));
  bool shown = false;
  // This runs in place of the modal loop, and its return value is the dialog's result. The
  // reference cast throws if another dialog is opened, so a wrong dialog cannot pass unnoticed.
  dialogs.modal = [&](QDialog& d) {
    auto& r = dynamic_cast<TfmColorReplace&>(d);
    shown = true;
    EXPECT_EQ(r.FromColour(), RGBColor(255, 0, 0));
    EXPECT_EQ(r.ToColour(), RGBColor(0, 255, 0));
    EXPECT_FALSE(r.CBTrans1->isEnabled());  // an opaque picture has no key to start from
    EXPECT_FALSE(r.CBApplyAll->isEnabled());  // no project: the icon or a lone picture
    r.CBTrans2->setChecked(true);
    return int(QDialog::Accepted);
  };
  editor->ColorReplaceClick();
  // Without this check the expectations inside the callback would count for nothing if no dialog
  // had opened.
  ASSERT_TRUE(shown);
  EXPECT_EQ(B().GetPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(B().GetPixel(2, 0), kBlue);
  EXPECT_TRUE(B().Transparent);
  EXPECT_EQ(B().TransparentColor, 0xFF00FF00u);
  EXPECT_TRUE(editor->SBRemovetrans->isEnabled());
  editor->UndoClick();
  EXPECT_EQ(B().GetPixel(0, 0), kRed);
  EXPECT_FALSE(B().Transparent);
}

TEST_F(FramePropertiesTest, ReplacingTheKeyColourStartsFromTheKeyAndAnUncheckedToBoxDropsTheKey) {
  B().Transparent = true;
  B().TransparentColor = kBlue;
  editor->SelectedColor->SetColour(RGBColor(0, 0, 255));  // the key colour as a screen colour
  editor->SelectedColor2->SetColour(RGBColor(9, 9, 9));
  dialogs.modal = [&](QDialog& d) {
    auto& r = dynamic_cast<TfmColorReplace&>(d);
    EXPECT_TRUE(r.CBTrans1->isEnabled());
    // The colour to replace equals the key, so the first box starts checked and the swatch is
    // hatched.
    EXPECT_TRUE(r.CBTrans1->isChecked());
    EXPECT_TRUE(r.Shape1->Hatched());
    return int(QDialog::Accepted);
  };
  editor->ColorReplaceClick();
  EXPECT_EQ(B().GetPixel(2, 0), 0xFF090909u);
  EXPECT_FALSE(B().Transparent);
  // Dropping the key also resets TransparentColor to opaque white, so the old blue is not left
  // behind.
  EXPECT_EQ(B().TransparentColor, 0xFFFFFFFFu);
  // Cancelled: nothing changes.
  const auto before = PixelsOf(B());
  dialogs.modal = [](QDialog&) { return int(QDialog::Rejected); };
  // White is present in the bottom row and the other swatch is still (9, 9, 9), so an ignored
  // Cancel would visibly change the picture.
  editor->SelectedColor->SetColour(RGBColor(255, 255, 255));
  editor->ColorReplaceClick();
  EXPECT_EQ(PixelsOf(B()), before);
}

// The delay is limited to 0 to 32767 before it is stored. 65551 is 65536 + 15, so plain narrowing
// to 16 bits would give 15 where 32767 is expected. Text that is no number counts as 0, and
// surrounding blanks are ignored.
TEST_F(FramePropertiesTest, ApplyTakesTheDelayHeldWithinTheFramesRange) {
  const struct {
    const char* text;
    uint16_t delay;
  } cases[] = {{"25", 25}, {"65551", 32767}, {"-4", 0}, {"x", 0}, {" 30 ", 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts each case from 12, so a result left over from the previous case cannot pass for a new
    // one.
    B().Delay = 12;
    dialogs.modal = [&](QDialog& d) {
      EXPECT_EQ(editor->edDelay->text(), QStringLiteral("12"));
      editor->edDelay->setText(QLatin1String(c.text));
      editor->btnApply->click();
      // The click has already set the dialog's result, so handing it back lets Execute see what
      // the button decided.
      return d.result();
    };
    ASSERT_TRUE(editor->Execute());
    EXPECT_EQ(B().Delay, c.delay);
  }
  // Enter in the delay field applies too.
  dialogs.modal = [&](QDialog& d) {
    editor->edDelay->setText(QStringLiteral("44"));
    QTest::keyClick(editor->edDelay, Qt::Key_Return);
    return d.result();
  };
  ASSERT_TRUE(editor->Execute());
  EXPECT_EQ(B().Delay, 44);
  dialogs.modal = [&](QDialog& d) {
    editor->edDelay->setText(QStringLiteral("99"));
    editor->btnCancel->click();
    return d.result();
  };
  EXPECT_FALSE(editor->Execute());
  // Cancel discards the 99 and keeps the 44 applied with Enter.
  EXPECT_EQ(B().Delay, 44);
}

TEST_F(FramePropertiesTest, ColoursToolAndBackgroundAreRememberedBetweenEditors) {
  // Defaults on a fresh registry.
  EXPECT_EQ(editor->SelectedColor->Colour(), clWhite);
  EXPECT_EQ(editor->SelectedColor2->Colour(), clBlack);
  EXPECT_EQ(editor->CurrentTool(), TfmFrameProperties::ToolFill);
  EXPECT_EQ(editor->CBBG->currentIndex(), 0);
  editor->SelectedColor->SetColour(RGBColor(1, 2, 3));
  editor->SelectedColor2->SetColour(RGBColor(4, 5, 6));
  editor->SelectTool(TfmFrameProperties::ToolGetColor);
  editor->SetBackgroundChoice(2);
  // Destroying the editor before the registry is read ensures that the values have been written by
  // then, and that the next editor takes its state from there.
  editor.reset();
  // The default of -1 is no valid tool or background index, so a missing entry fails the check.
  EXPECT_EQ(ReadRegInteger("SelectedTool", -1), 3);
  EXPECT_EQ(ReadRegInteger("TransColor", -1), 2);
  TfmFrameProperties next;
  next.Activate();
  EXPECT_EQ(next.SelectedColor->Colour(), RGBColor(1, 2, 3));
  EXPECT_EQ(next.SelectedColor2->Colour(), RGBColor(4, 5, 6));
  EXPECT_EQ(next.CurrentTool(), TfmFrameProperties::ToolGetColor);
  EXPECT_TRUE(next.SBGetColor->isChecked());
  EXPECT_EQ(next.CBBG->currentIndex(), 2);
  EXPECT_EQ(next.ImageView->Background().first, clGreen);
}

// The second editor exists before the choice is made, so it would show the change if the
// background were held in common. The shared checkerboard colours must not move either.
TEST_F(FramePropertiesTest, TheBackgroundChoiceBelongsToThisEditorAlone) {
  const TCheckerboardColors shared = CheckerboardColors();
  TfmFrameProperties other;
  editor->SetBackgroundChoice(1);
  EXPECT_EQ(editor->ImageView->Background().first, clBlue);
  EXPECT_EQ(editor->ImageView->Background().second, clRed);
  EXPECT_EQ(other.ImageView->Background().first, clBtnFace);
  EXPECT_EQ(CheckerboardColors().first, shared.first);
  EXPECT_EQ(CheckerboardColors().second, shared.second);
}

TEST_F(FramePropertiesTest, SaveWritesThePictureAsABitmapAndRemembersTheFolder) {
  // The chosen name has no extension, and the editor adds .BMP, so the file is read back as
  // saved.BMP.
  dialogs.fileNames = {Path("saved")};
  editor->SaveClick();
  ASSERT_EQ(dialogs.fileFilters.size(), 1u);
  EXPECT_EQ(dialogs.fileFilters[0], QStringLiteral("Bitmap file|*.BMP"));
  const QByteArray bytes = ReadFile(Path("saved.BMP"));
  ASSERT_FALSE(bytes.isEmpty());
  const QImage image = DecodeBmp(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_EQ(image.size(), QSize(4, 3));
  // The alpha is set to FF on the decoded side, so just the colour bytes count. Bitmaps usually
  // store rows bottom up; a flipped picture would have white at (0, 0) instead of red.
  EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, kRed);
  EXPECT_EQ(image.pixel(3, 1) | 0xFF000000u, kBlue);
  EXPECT_EQ(QString::fromStdString(ReadRegString("FrameDir", "")), QFileInfo(Path("saved")).absolutePath());
  // A folder that cannot be written is reported, not a crash.
  dialogs.fileNames = {Path("no/such/folder/x.bmp")};
  editor->SaveClick();
  EXPECT_EQ(ask.messages.size(), 1u);
}

// Records the areas the view repaints.
struct PaintSpy : QObject {
  QRegion painted;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    // Returning false lets the event go on to the view, so watching does not stop it from
    // painting.
    return false;
  }
};

TEST_F(FramePropertiesTest, OneChangedPixelRepaintsOnlyTheAreaItCovers) {
  editor->show();
  editor->SetZoomLevel(3);
  QApplication::processEvents();
  PaintSpy spy;
  // Installed after the first events have run, so the painting caused by showing and zooming is
  // not recorded.
  editor->ImageView->installEventFilter(&spy);
  editor->SelectTool(TfmFrameProperties::ToolPencil);
  editor->SelectedColor->SetColour(RGBColor(0, 0, 0));
  editor->MouseDownAt(QPoint(1, 2), Qt::LeftButton);
  editor->MouseUp();
  QApplication::processEvents();
  const QRect area = PixelToViewRect(QPoint(1, 2), editor->ImageView->size(), QSize(4, 3), 3);
  // Compared before grab(), which renders the whole view and would add all of it to the recorded
  // area.
  EXPECT_EQ(spy.painted, QRegion(area));
  // What is painted: the new pixel, and the background where the key colour is.
  const QImage shot = editor->ImageView->grab().toImage();
  EXPECT_EQ(shot.pixel(area.center()) | 0xFF000000u, 0xFF000000u);
  editor->ImageView->removeEventFilter(&spy);
  editor->hide();
}

TEST_F(FramePropertiesTest, KeyColouredPixelsShowTheEditorsBackground) {
  B().Transparent = true;
  B().TransparentColor = kBlue;
  editor->SetBackgroundChoice(2);  // green and black
  editor->RefreshView();
  TPixelView& view = *editor->ImageView;
  // At its minimum size the view holds just the picture and its frame, and at level 0 a picture
  // pixel is one view pixel, so picture offsets can be used directly.
  view.resize(view.minimumSize());
  // A new QImage has undefined contents, so the expected colours have to come from Paint.
  QImage shot(view.size(), QImage::Format_ARGB32);
  QPainter p(&shot);
  view.Paint(p, view.rect());
  p.end();
  const QRect pic = view.PictureRect();
  EXPECT_EQ(shot.pixel(pic.topLeft() + QPoint(2, 0)), ColorToQColor(clGreen).rgb());  // blue pixel: background
  EXPECT_EQ(shot.pixel(pic.topLeft()), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(pic.topLeft() - QPoint(1, 1)), qRgb(0, 0, 0));  // the frame around the picture
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

// In a picture without pixels even (0, 0) is outside. The tools must neither set a key nor store
// an undo step, whether called directly or through a click on the view.
TEST_F(FramePropertiesTest, AnEmptyPictureTakesEveryToolWithoutChange) {
  editor->Bitmap.Clear();
  editor->RefreshView();
  editor->show();
  QApplication::processEvents();
  for (int tool = TfmFrameProperties::ToolFillTransparent; tool <= TfmFrameProperties::ToolGetColor; ++tool) {
    editor->SelectTool(tool);
    editor->MouseDownAt(QPoint(0, 0), Qt::LeftButton);
    editor->MouseMoveAt(QPoint(0, 0));
    editor->MouseUp();
    QTest::mouseClick(editor->ImageView, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  }
  EXPECT_TRUE(B().Empty());
  EXPECT_FALSE(B().Transparent);
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_EQ(editor->lbPos->text(), QStringLiteral("--:--"));
  editor->hide();
}

}  // namespace
}  // namespace tuvo

namespace tuvo {
namespace {

TEST_F(FramePropertiesTest, TheBevelFramesTheCurrentToolsButton) {
  editor->show();
  QApplication::processEvents();
  for (QToolButton* button : {editor->SBFillTransparent, editor->SBFill, editor->SBPencil, editor->SBGetColor}) {
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isChecked());
    // The bevel lies one pixel outside the button on every side: the corner moves by (-1, -1) and
    // the size grows by 2. The button's place is mapped to the editor because it may sit inside
    // another widget.
    const QRect frame(button->mapTo(editor.get(), QPoint(0, 0)) - QPoint(1, 1), button->size() + QSize(2, 2));
    EXPECT_EQ(editor->Selected->geometry(), frame) << button->objectName().toStdString();
  }
  EXPECT_EQ(editor->CurrentTool(), TfmFrameProperties::ToolGetColor);
  editor->hide();
}

}  // namespace
}  // namespace tuvo

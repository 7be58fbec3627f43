// The form designer window offscreen: placing, moving and sizing objects with the
// mouse and the keys, the object list and inspector, saving through the project
// window's dialogs, Escape, the preview, the choosers, and a form that looks the same
// on the canvas as in the run-time window.
#include "editor/designer/form_designer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "editor/designer/choosers.h"
#include "editor/designer/design_canvas.h"
#include "editor/designer/object_inspector.h"
#include "editor/designer/property_editors.h"
#include "editor/project_dialogs.h"
#include "editor/widgets/balloon_hint.h"
#include "editor_test_support.h"
#include "model/forms/form_properties.h"
#include "model/kpf_editor.h"
#include "util/settings.h"
#include "player/forms/custom_form.h"

namespace tuvo::editor {
namespace {

using test::EditorFixture;

// Drives a TfmEditForm by its own calls, by mouse and key events sent straight to its widgets, or
// through ProjectDialogs(). An action goes from the canvas into Design().DesignObjects, and the
// object list, the inspector and the actions are then checked against it. The inherited ask holds
// the answer to give and the questions and messages shown, while dialogs.modal replaces the run of
// a modal dialog, so both are set before the action that needs them. List entry 0 is the form and
// entry i + 1 is DesignObjects[i].
class FormDesignerTest : public EditorFixture {
 protected:
  // A designer on a new form, ready as its opener shows it.
  std::unique_ptr<TfmEditForm> NewDesigner(int32_t formId = 4) {
    auto d = std::make_unique<TfmEditForm>();
    // The id goes in ahead of Prepare because the new form is named from it: id 4 gives "Form4".
    d->FormId = formId;
    d->Prepare();
    return d;
  }
  // Presses and releases with the kind's tool chosen. The placed object ends up selected and the
  // designer goes back to the select tool, so a second object needs its tool chosen again.
  void Place(TfmEditForm& d, int16_t kind, int x, int y) {
    d.SelectTool(KindTool(kind));
    d.CanvasPress(x, y);
    d.CanvasRelease();
  }
  static void Mouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButtons held) {
    const QPointF at(x, y);
    // Qt gives a move no button of its own, so the button is NoButton there and a drag shows in
    // held alone. For a release, held is the state afterwards, which is NoButton.
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    // sendEvent returns after the widget has handled the event, so a test can check the result on
    // its next line.
    QApplication::sendEvent(w, &e);
  }
  QByteArray PngBytes(QRgb colour, int w, int h) {
    // RGB32 has no alpha, and PNG loses nothing, so the colour read back from the bytes is exactly
    // the one filled in.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
  }
};

TEST_F(FormDesignerTest, ANewFormIsNamedByItsIdAndNothingIsToSave) {
  auto d = NewDesigner(12);
  EXPECT_EQ(d->windowTitle(), "Dynamic Form Editor");
  EXPECT_EQ(d->FormObject()->Name, "Form12");
  // A form without objects still has its own entry in the list.
  EXPECT_EQ(d->CBObjects->count(), 1);
  EXPECT_EQ(d->CBObjects->itemText(0), "Form12");
  EXPECT_EQ(d->Properties->Inspected(), d->FormObject());
  EXPECT_FALSE(d->actSaveForm->isEnabled());
  EXPECT_FALSE(d->actDeleteObject->isEnabled());
  EXPECT_TRUE(d->ToolItems[kSelectTool]->isChecked());
  EXPECT_EQ(d->Canvas->Picture().size(), QSize(423, 309));
}

TEST_F(FormDesignerTest, TheMouseOnTheCanvasPlacesMovesAndSizesAnObject) {
  auto d = NewDesigner();
  d->show();
  QWidget* canvas = d->Canvas;
  // The toolbar action is triggered here instead of calling SelectTool, so the step from the
  // button to the tool is tested too. ToolItems is indexed by the tool that KindTool gives for the
  // kind.
  d->ToolItems[static_cast<size_t>(KindTool(okButton))]->trigger();
  Mouse(canvas, QEvent::MouseButtonPress, 20, 30, Qt::LeftButton);
  Mouse(canvas, QEvent::MouseButtonRelease, 20, 30, Qt::NoButton);
  ASSERT_EQ(d->Design().DesignObjects.size(), 1u);
  // The list holds pointers, and no object is added or removed below, so this reference stays good
  // to the end of the test.
  TMyObject& b = *d->Design().DesignObjects[0];
  EXPECT_EQ(b.Name, "Button1");
  EXPECT_EQ(d->CBObjects->currentText(), "Button1");
  EXPECT_EQ(d->Properties->Inspected(), &b);
  EXPECT_TRUE(d->actSaveForm->isEnabled());
  EXPECT_TRUE(d->actDeleteObject->isEnabled());
  // The tool has dropped back to select, so the press at 40, 40 below takes hold of the button and
  // does not place a second one.
  EXPECT_TRUE(d->ToolItems[kSelectTool]->isChecked());

  // Drag from inside: the first step decides, the next moves.
  Mouse(canvas, QEvent::MouseButtonPress, 40, 40, Qt::LeftButton);
  // This step from 40, 40 to 41, 41 moves nothing. The next one goes 10 right and 5 down from
  // there, so the button at 20, 30 lands on 30, 35.
  Mouse(canvas, QEvent::MouseMove, 41, 41, Qt::LeftButton);
  Mouse(canvas, QEvent::MouseMove, 51, 46, Qt::LeftButton);
  Mouse(canvas, QEvent::MouseButtonRelease, 51, 46, Qt::NoButton);
  EXPECT_EQ(b.Left, 30);
  EXPECT_EQ(b.Top, 35);
  EXPECT_EQ(d->Properties->Text("Left"), "30");

  // Hover over the bottom-right corner shows the sizing cursor; dragging sizes.
  Mouse(canvas, QEvent::MouseMove, 105, 60, Qt::NoButton);
  EXPECT_EQ(canvas->cursor().shape(), Qt::SizeFDiagCursor);
  Mouse(canvas, QEvent::MouseButtonPress, 105, 60, Qt::LeftButton);
  // Sizing uses the first step in full, unlike moving: 20 right and 10 down turn 75 x 25 into 95 x
  // 35.
  Mouse(canvas, QEvent::MouseMove, 125, 70, Qt::LeftButton);
  Mouse(canvas, QEvent::MouseButtonRelease, 125, 70, Qt::NoButton);
  EXPECT_EQ(b.Width, 95);
  EXPECT_EQ(b.Height, 35);

  // Dragging the right edge past the left one is refused.
  Mouse(canvas, QEvent::MouseMove, 125, 52, Qt::NoButton);
  EXPECT_EQ(canvas->cursor().shape(), Qt::SizeHorCursor);
  Mouse(canvas, QEvent::MouseButtonPress, 125, 52, Qt::LeftButton);
  // Column 10 is left of the object's Left of 30, so the width would come out below zero. The old
  // 95 is kept, not a smallest width.
  Mouse(canvas, QEvent::MouseMove, 10, 52, Qt::LeftButton);
  Mouse(canvas, QEvent::MouseButtonRelease, 10, 52, Qt::NoButton);
  EXPECT_EQ(b.Width, 95);

  // Ctrl+arrows move by a pixel.
  canvas->setFocus();
  QTest::keyClick(canvas, Qt::Key_Left, Qt::ControlModifier);
  QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(b.Left, 29);
  EXPECT_EQ(b.Top, 36);
  EXPECT_EQ(d->Properties->Text("Top"), "36");
}

TEST_F(FormDesignerTest, SavingThroughTheProjectDialogsHandsBackTheRecords) {
  TFormDesignerChoice choice;
  choice.NextFormId = 9;
  // Takes the place of the dialog's modal run: it works on the designer that DesignForm made, and
  // the code it returns is what DesignForm sees as the dialog's answer.
  dialogs.modal = [&](QDialog& dialog) {
    auto* d = dynamic_cast<TfmEditForm*>(&dialog);
    EXPECT_NE(d, nullptr);
    // A failed EXPECT does not stop the function, so this return keeps the null pointer from being
    // used below.
    if (!d) return int(QDialog::Rejected);
    Place(*d, okLabel, 10, 10);
    Place(*d, okEdit, 50, 60);
    d->CanvasPress(55, 65);
    // The first step settles that this is a move. The second goes 4 right and 4 down, which takes
    // the edit from 50, 60 to 54, 64.
    d->CanvasMove(true, 56, 66);
    d->CanvasMove(true, 60, 70);
    d->CanvasRelease();
    // Saving also ends the dialog, so result() below already holds the code for OK.
    d->actSaveForm->trigger();
    return d->result();
  };
  ASSERT_TRUE(ProjectDialogs().DesignForm(nullptr, choice));
  EXPECT_EQ(choice.Name, "Form9");
  TFormDesign read;
  // The records are read back into a separate design, so the checks cover what was written and not
  // what the designer still has in memory.
  read.ReadFormStream(choice.Records);
  ASSERT_EQ(read.DesignObjects.size(), 2u);
  EXPECT_EQ(read.DesignObjects[0]->Name, "Text1");
  EXPECT_EQ(read.DesignObjects[0]->GetCaption(), "Enter Text");
  // The number runs on across kinds: the label took 1, so the first edit is Edit2.
  EXPECT_EQ(read.DesignObjects[1]->Name, "Edit2");
  EXPECT_EQ(read.DesignObjects[1]->Left, 54);
  EXPECT_EQ(read.DesignObjects[1]->Top, 64);

  // Opened again on those records under another name, a cancel changes nothing.
  const std::vector<uint8_t> before = choice.Records;
  choice.Name = "Order";
  dialogs.modal = [&](QDialog& dialog) {
    auto& d = static_cast<TfmEditForm&>(dialog);
    EXPECT_EQ(d.FormObject()->Name, "Order");
    // One entry for the form and two for its objects.
    EXPECT_EQ(d.CBObjects->count(), 3);
    // The two sizes are compared, not the bytes, because the form has another name now. "Form9"
    // and "Order" both have five letters, so the length must agree.
    EXPECT_EQ(d.WriteFormStream().size(), before.size());
    // Taking over the caller's name does not count as a change, or closing the form untouched
    // would ask to save it.
    EXPECT_FALSE(d.Modified());
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(ProjectDialogs().DesignForm(nullptr, choice));
  EXPECT_EQ(choice.Records, before);
  EXPECT_EQ(choice.Name, "Order");
}

TEST_F(FormDesignerTest, ADamagedFormIsReportedAndNotOpened) {
  TFormDesignerChoice choice;
  // Six bytes that do not read as a form. They must be refused before a window is made, and handed
  // back as they came.
  choice.Records = {5, 0, 0, 0, 1, 0};
  bool opened = false;
  // Answers OK if it is ever run, so a designer opened on bad records would show in both opened
  // and the return value.
  dialogs.modal = [&](QDialog&) {
    opened = true;
    return int(QDialog::Accepted);
  };
  EXPECT_FALSE(ProjectDialogs().DesignForm(nullptr, choice));
  EXPECT_FALSE(opened);
  EXPECT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(choice.Records, (std::vector<uint8_t>{5, 0, 0, 0, 1, 0}));
}

TEST_F(FormDesignerTest, EscapeAsksBeforeUnsavedWorkIsLost) {
  const struct {
    UserAnswer answer;
    bool open;
    int result;
  } cases[] = {
      {UserAnswer::Cancel, true, QDialog::Rejected},
      {UserAnswer::No, false, QDialog::Rejected},
      {UserAnswer::Yes, false, QDialog::Accepted},
  };
  for (const auto& c : cases) {
    auto d = NewDesigner();
    // A placed object is what makes the form modified. Without it Escape would close at once, as
    // the end of this test shows.
    Place(*d, okButton, 5, 5);
    d->show();
    ask.answer = c.answer;
    // ask is shared by the rounds of this loop, so the last round's question has to go before the
    // next one is counted.
    ask.questions.clear();
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_EQ(ask.questions, (std::vector<QString>{"Save modified form"}));
    EXPECT_EQ(d->isVisible(), c.open);
    // After Cancel the dialog is still running and has no result to compare, so the result in that
    // row is not used.
    if (!c.open) {
      EXPECT_EQ(d->result(), c.result);
    }
    // Whatever the answer, the objects are all there.
    EXPECT_EQ(d->Design().DesignObjects.size(), 1u);
    // With Yes the records are left in ResultStream for the opener, and they match what the design
    // writes now.
    if (c.answer == UserAnswer::Yes) {
      EXPECT_EQ(d->ResultStream, d->WriteFormStream());
    }
  }
  // With nothing to save, Escape closes without a question.
  auto d = NewDesigner();
  d->show();
  ask.questions.clear();
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_TRUE(ask.questions.empty());
  EXPECT_FALSE(d->isVisible());
}

TEST_F(FormDesignerTest, TheListAndTheInspectorFollowTheSelection) {
  auto d = NewDesigner();
  Place(*d, okLabel, 10, 10);
  Place(*d, okButton, 100, 100);
  d->ChooseListEntry(1);
  // Entry 1 is object 0. Choosing entry 0, the form, gives -1 further down.
  EXPECT_EQ(d->Design().SelectedIndex, 0);
  EXPECT_EQ(d->Properties->Inspected(), d->Design().DesignObjects[0].get());
  // Later objects lie in front. The label is the first of two, so it can go forward but is already
  // at the back.
  EXPECT_TRUE(d->actBringToFront->isEnabled());
  EXPECT_FALSE(d->actSendtoback->isEnabled());
  d->ChooseListEntry(0);
  EXPECT_EQ(d->Design().SelectedIndex, -1);
  EXPECT_EQ(d->Properties->Inspected(), d->FormObject());

  // A new name goes into the list; refused values are shown and leave the object.
  d->ChooseListEntry(2);
  EXPECT_TRUE(d->Properties->SetText("Name", "OkButton"));
  EXPECT_EQ(d->CBObjects->itemText(2), "OkButton");
  // "text1" clashes with the label's "Text1" although the case differs, "no good" has a space, the
  // two sizes are negative and "x" is not a number.
  const struct {
    const char* property;
    const char* text;
  } refused[] = {{"Name", "text1"}, {"Name", "no good"}, {"Width", "-1"}, {"Height", "-30"}, {"Left", "x"}};
  for (const auto& c : refused) {
    ask.messages.clear();
    // The whole stream is compared, so a refused value that changed some other property would be
    // noticed as well.
    const std::vector<uint8_t> before = d->WriteFormStream();
    EXPECT_FALSE(d->Properties->SetText(c.property, c.text)) << c.property;
    EXPECT_EQ(ask.messages.size(), 1u) << c.property;
    EXPECT_EQ(d->WriteFormStream(), before) << c.property;
  }
  // Height and Left were refused after Width, and the Width editor shows the stored 75 again, not
  // the "-1" that was typed.
  auto* width = qobject_cast<QLineEdit*>(d->Properties->Editor("Width"));
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->text(), "75");

  // Bring to front / send to back move the list entry with the object.
  d->ChooseListEntry(1);
  // The label goes from index 0 to 1, so its entry goes from 1 to 2 and the current entry goes
  // with it. SendToBack then undoes the move.
  d->BringToFront();
  EXPECT_EQ(d->CBObjects->itemText(2), "Text1");
  EXPECT_EQ(d->CBObjects->currentIndex(), 2);
  d->SendToBack();
  EXPECT_EQ(d->CBObjects->itemText(1), "Text1");
}

TEST_F(FormDesignerTest, DeletingAsksFirstAndNewNamesStayUnique) {
  auto d = NewDesigner();
  Place(*d, okLabel, 10, 10);
  Place(*d, okLabel, 10, 40);
  d->ChooseListEntry(1);
  // The answer is set before the call because DeleteObject asks while it runs. With No both labels
  // stay.
  ask.answer = UserAnswer::No;
  d->DeleteObject();
  EXPECT_EQ(d->Design().DesignObjects.size(), 2u);
  ask.answer = UserAnswer::Yes;
  d->DeleteObject();
  ASSERT_EQ(d->Design().DesignObjects.size(), 1u);
  EXPECT_EQ(d->CBObjects->count(), 2);
  EXPECT_EQ(d->Properties->Inspected(), d->FormObject());
  Place(*d, okLabel, 10, 70);
  // One label is left, Text2, so a name made from the count of objects would clash with it. The
  // numbering goes on to 3 instead.
  EXPECT_EQ(d->Design().DesignObjects[1]->Name, "Text3");
}

TEST_F(FormDesignerTest, ScriptEventsAskTheProjectWindowByTag) {
  auto d = NewDesigner();
  Place(*d, okButton, 10, 10);
  std::vector<int32_t> asked;
  int32_t answer = 0;
  // The tag works both ways: it arrives with what the object has now and leaves with the project
  // window's answer.
  d->OnEditScriptRequest = [&](int32_t& tag) {
    asked.push_back(tag);
    tag = answer;
  };
  TMyObject& b = *d->Design().DesignObjects[0];
  answer = 7;  // a new script was made
  EXPECT_TRUE(d->Properties->Edit("_OnClick"));
  EXPECT_EQ(b.Script(ssOnClick), 7);
  answer = 0;  // nothing changed
  EXPECT_FALSE(d->Properties->Edit("_OnClick"));
  EXPECT_EQ(b.Script(ssOnClick), 7);
  answer = -1;  // no script
  EXPECT_TRUE(d->Properties->Edit("_OnClick"));
  EXPECT_EQ(b.Script(ssOnClick), -1);
  // The number sent out is not the stored one. Without a script it is 0, and script 7 goes out as
  // 7 + 2 = 9. The third request is 9 again because the answer 0 had left script 7 in place. An
  // answer of 7 is stored as 7.
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 9, 9}));
  EXPECT_EQ(d->Properties->Text("_OnClick"), "[none]");
}

// Every pixel of the controls' rectangles, except the canvas grid's dots.
void ExpectSamePixels(const QImage& designed, const QImage& run, const TMyObject& o) {
  int compared = 0, differing = 0;
  for (int y = o.Top; y < o.Top + o.Height; ++y)
    for (int x = o.Left; x < o.Left + o.Width; ++x) {
      if (IsGridPoint(x, y, designed.width(), designed.height())) continue;
      ++compared;
      if (designed.pixel(x, y) != run.pixel(x, y)) ++differing;
    }
  // An empty or nearly empty rectangle would have no differences either, so a least number of
  // compared pixels is asked for.
  EXPECT_GT(compared, 100) << o.Name;
  EXPECT_EQ(differing, 0) << o.Name << " differs in " << differing << " of " << compared << " pixels";
}

TEST_F(FormDesignerTest, AFormLooksTheSameDesignedAndRun) {
  auto d = NewDesigner();
  Place(*d, okButton, 20, 20);
  Place(*d, okLabel, 20, 70);
  Place(*d, okCheckBox, 150, 20);
  Place(*d, okEdit, 150, 70);
  // Entry 2 is the label, the second object placed.
  d->ChooseListEntry(2);
  ASSERT_TRUE(d->Properties->SetText("Caption", "A label of some length"));
  d->ChooseListEntry(0);  // no selection frame
  ASSERT_TRUE(d->Properties->SetText("Color", "$0080C0E0"));
  // Both pictures are brought to RGB32, so equal colours are equal numbers whatever format the two
  // windows painted in.
  const QImage designed = d->Canvas->Picture().convertToFormat(QImage::Format_RGB32);

  TfmCustomForm run;
  // The run-time window loads what the designer writes, so a property lost in the stream would
  // show up as differing pixels.
  run.LoadFromStream(d->WriteFormStream());
  run.Widget()->move(0, 0);
  run.ShowForm(0);
  // Lets the pending show and paint events run before the window is grabbed.
  QApplication::processEvents();
  const QImage shown = run.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_GE(shown.width(), designed.width());
  ASSERT_GE(shown.height(), designed.height());
  for (const auto& o : d->Design().DesignObjects) ExpectSamePixels(designed, shown, *o);
  // The form's own colour shows between them.
  EXPECT_EQ(designed.pixel(300, 250), shown.pixel(300, 250));
  // The colour value has red in its lowest byte: $0080C0E0 is red E0, green C0 and blue 80. This
  // also rules out that both windows merely show the same default colour.
  EXPECT_EQ(QColor(designed.pixel(300, 250)), QColor(0xE0, 0xC0, 0x80));
  run.Close();
}

TEST_F(FormDesignerTest, MovingDrawsNothingAnewChangingDoes) {
  auto d = NewDesigner();
  Place(*d, okButton, 20, 20);
  // Taken after placing, so the drawing of the new button is not counted.
  const int before = d->Canvas->Renderer.Renders;
  d->CanvasNudge(1, 0);
  d->CanvasNudge(0, 1);
  // A nudge changes Left or Top, and the button's finished picture is used again at the new place.
  // The caption changes the picture itself and costs one rendering.
  EXPECT_EQ(d->Canvas->Renderer.Renders, before);
  ASSERT_TRUE(d->Properties->SetText("Caption", "Other"));
  EXPECT_EQ(d->Canvas->Renderer.Renders, before + 1);
}

TEST_F(FormDesignerTest, APngPictureIsStoredAsKind54AndShown) {
  const QString file = WriteFile("blue.png", PngBytes(qRgb(0, 0, 255), 30, 20));
  auto d = NewDesigner();
  Place(*d, okImage, 40, 50);
  // The file dialog opened by btnLoad answers with this name.
  dialogs.fileNames = {file};
  dialogs.modal = [](QDialog& dialog) {
    auto& picture = static_cast<TfmLoadPicture&>(dialog);
    picture.btnLoad->click();
    EXPECT_EQ(picture.lbl->text(), "30x20");
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(d->Properties->Edit("Image"));
  auto& image = static_cast<TMyImage&>(*d->Design().DesignObjects[0]);
  EXPECT_EQ(image.Image.Kind, 54);
  // Blue sits in the high byte of this colour order, so this is the picture's own blue. It is
  // stored as the key colour, yet the pixels below still show blue.
  EXPECT_EQ(image.Image.TransparentColor, 0x00FF0000);
  EXPECT_EQ(QColor(d->Canvas->Picture().pixel(45, 55)), QColor(0, 0, 255));
  // The last pixel of the 30 x 20 picture placed at 40, 50: 40 + 29 and 50 + 19.
  EXPECT_EQ(QColor(d->Canvas->Picture().pixel(69, 69)), QColor(0, 0, 255));
  // The run-time window shows it too.
  TfmCustomForm run;
  run.LoadFromStream(d->WriteFormStream());
  run.ShowForm(0);
  const QImage shown = run.Widget()->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(45, 55)), QColor(0, 0, 255));
  run.Close();
}

TEST_F(FormDesignerTest, OpeningThePictureDialogKeepsTheStoredKeyColour) {
  TMyFormBackground picture;
  const QByteArray png = PngBytes(qRgb(10, 20, 30), 4, 4);
  picture.Data.assign(png.begin(), png.end());
  picture.Kind = 54;
  picture.TransparentColor = 0x00123456;
  QString shownColour;
  dialogs.modal = [&](QDialog& dialog) {
    auto& d = static_cast<TfmLoadPicture&>(dialog);
    // The replaced modal run does not show the dialog, so the picture is put up by hand.
    d.ShowPicture();
    shownColour = d.Sh->palette().color(QPalette::Window).name();
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditPicture(nullptr, picture));
  EXPECT_EQ(picture.TransparentColor, 0x00123456);
  // Red is the lowest byte of 0x00123456, so the swatch reads 56, 34, 12 in Qt's order.
  EXPECT_EQ(shownColour, "#563412");
  EXPECT_EQ(picture.Kind, 54);

  // A click on a pixel picks its colour; outside the picture nothing.
  dialogs.modal = [&](QDialog& dialog) {
    auto& d = static_cast<TfmLoadPicture&>(dialog);
    // The picture is 4 x 4, so column 4 is the first one outside it and 3, 3 is its last pixel.
    d.PreviewPressed(4, 0);
    EXPECT_EQ(d.Picture.KeyColour, 0x00123456);
    d.PreviewPressed(3, 3);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditPicture(nullptr, picture));
  // The pixel's red 10, green 20 and blue 30 are 0A, 14 and 1E, written from the lowest byte up.
  EXPECT_EQ(picture.TransparentColor, 0x001E140A);

  // Clear and OK: no picture.
  dialogs.modal = [&](QDialog& dialog) {
    static_cast<TfmLoadPicture&>(dialog).btnClear->click();
    return int(QDialog::Accepted);
  };
  // Removing the picture counts as a change, so EditPicture returns true although there is no
  // picture at the end.
  ASSERT_TRUE(EditPicture(nullptr, picture));
  EXPECT_EQ(picture.Kind, 0);
  EXPECT_FALSE(picture.HasData());
}

TEST_F(FormDesignerTest, ThePageChooserWillNotTakeTheFileOptionWithoutAFile) {
  TfmChooseHTML chooser;
  EXPECT_EQ(chooser.windowTitle(), "Choose HTML Source");
  EXPECT_TRUE(chooser.RB1->isChecked());
  EXPECT_FALSE(chooser.edURL->isEnabled());
  chooser.show();
  // The address is filled in while the file option is still chosen, so OK must not accept it in
  // place of the file.
  chooser.edURL->setText("http://example.com/");
  chooser.btnOK->click();
  EXPECT_TRUE(chooser.isVisible());
  EXPECT_EQ(ask.messages.size(), 1u);
  chooser.RB2->click();
  EXPECT_TRUE(chooser.edURL->isEnabled());
  EXPECT_FALSE(chooser.edHTMLFile->isEnabled());
  chooser.btnOK->click();
  EXPECT_FALSE(chooser.isVisible());
  EXPECT_EQ(chooser.result(), QDialog::Accepted);

  // Even when a caller takes the dialog's answer without its OK button, the page stays.
  TMyHTMLFile page;
  page.Lines = {"<p>kept</p>"};
  page.FileName = "kept.htm";
  dialogs.modal = [](QDialog& dialog) {
    auto& c = static_cast<TfmChooseHTML&>(dialog);
    EXPECT_EQ(c.edHTMLFile->text(), "kept.htm");
    // The file option stays chosen with an empty name. The handler returns Accepted without a
    // click on btnOK, so EditPage has to refuse this by itself.
    c.edHTMLFile->clear();
    c.edURL->setText("http://lost/");
    return int(QDialog::Accepted);
  };
  EXPECT_FALSE(EditPage(nullptr, page));
  EXPECT_EQ(page.Mode, 1);
  EXPECT_EQ(page.Lines, (TStrings{"<p>kept</p>"}));
}

TEST_F(FormDesignerTest, ThePageChooserBrowsesFromItsRememberedFolder) {
  const QString file = WriteFile("pages/index.htm", "<html><title>T</title></html>\n");
  dialogs.fileNames = {file};
  TMyHTMLFile page;
  page.Mode = 2;
  page.URL = "http://old/";
  dialogs.modal = [](QDialog& dialog) {
    auto& c = static_cast<TfmChooseHTML&>(dialog);
    EXPECT_TRUE(c.RB2->isChecked());
    EXPECT_EQ(c.edURL->text(), "http://old/");
    // The page came with Mode 2, the address. The file option has to be chosen before SB1 can
    // browse for a file.
    c.RB1->click();
    c.SB1->click();
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditPage(nullptr, page));
  EXPECT_EQ(page.Mode, 1);
  EXPECT_EQ(page.Lines, (TStrings{"<html><title>T</title></html>"}));
  EXPECT_EQ(dialogs.fileFilters.back().left(14), "All HTML files");
  // The folder of the chosen file is kept, not the file name.
  EXPECT_EQ(ReadRegString("HTMLDir", ""), Path("pages").toStdString());
}

TEST_F(FormDesignerTest, APreviewWithoutATitleBarShowsHowToCloseIt) {
  auto d = NewDesigner();
  Place(*d, okButton, 20, 20);
  // BorderStyle belongs to the form, so the form must be the inspected object and not the button
  // just placed.
  d->ChooseListEntry(0);
  const struct {
    const char* set;
    bool balloon;
  } cases[] = {{"fbsSizeable", false}, {"fbsNone", true}, {"fbsHint", true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(d->Properties->SetText("BorderStyle", c.set));
    int shown = 0;
    // Runs while the preview is up. It checks the window and its balloon, and closes the preview
    // itself.
    d->OnPreviewShown = [&](TfmCustomForm& preview, TRVHint* balloon) {
      ++shown;
      EXPECT_TRUE(preview.IsVisible());
      // One button was placed, and the form counts as an object too.
      EXPECT_EQ(preview.Objects.size(), 2u);
      EXPECT_EQ(balloon != nullptr, c.balloon) << c.set;
      if (balloon) {
        EXPECT_TRUE(balloon->Window()->isVisible());
        bool found = false;
        for (QLabel* l : balloon->TextPanel()->findChildren<QLabel*>())
          found = found || l->text().contains("Press Alt+F4 to close Preview");
        EXPECT_TRUE(found);
      }
      preview.Close();
    };
    d->PreviewForm();
    // The checks above sit in the callback, so they would pass unseen if it were not called.
    EXPECT_EQ(shown, 1) << c.set;
  }
}

TEST_F(FormDesignerTest, OldFormsAreRewrittenWithTheirKeyColour) {
  TFormDesign old;
  old.NewForm(1);
  old.FormObject->Borderless = true;
  old.AddObject(okBevel, 3, 3);
  std::vector<uint8_t> records = old.WriteFormStream();
  std::string name = "Old";
  TKPFEditor editor;
  // The name and the key colour are taken from the arguments and written into the records, which
  // are replaced in place.
  ASSERT_TRUE(ProjectDialogs().ConvertForm(nullptr, editor, name, 0x00ABCDEF, records));
  TFormDesign read;
  read.ReadFormStream(records);
  EXPECT_EQ(read.FormObject->Name, "Old");
  EXPECT_EQ(read.FormObject->Background.TransparentColor, 0x00ABCDEF);
  EXPECT_EQ(read.DesignObjects.size(), 1u);
  std::vector<uint8_t> damaged = {1, 2, 3};
  EXPECT_FALSE(ProjectDialogs().ConvertForm(nullptr, editor, name, 0, damaged));
  EXPECT_EQ(damaged, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(FormDesignerTest, TheMovieChooserReadsTheMovieOrSaysWhyNot) {
  // The length is given, so the array is exactly these four bytes, and the same four are expected
  // in Movie.
  const QString file = WriteFile("movies/m.swf", QByteArray("FWS\x06", 4));
  TMyFlashFile movie;
  dialogs.fileNames = {file};
  dialogs.modal = [](QDialog& dialog) {
    auto& c = static_cast<TfmChooseFlash&>(dialog);
    EXPECT_EQ(c.windowTitle(), "Choose Flash Source");
    EXPECT_EQ(c.RB1->text(), "My Flash is stored in disk");
    c.SB1->click();
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditMovie(nullptr, movie));
  EXPECT_EQ(movie.Movie, (std::vector<uint8_t>{'F', 'W', 'S', 6}));
  EXPECT_EQ(movie.FileName, file.toStdString());
  EXPECT_EQ(dialogs.fileFilters.back(), "Flash file (*.SWF)|*.swf");
  EXPECT_EQ(ReadRegString("SWFDir", ""), Path("movies").toStdString());

  // A file that cannot be read is reported and the movie stays.
  dialogs.modal = [&](QDialog& dialog) {
    static_cast<TfmChooseFlash&>(dialog).edHTMLFile->setText(Path("none.swf"));
    return int(QDialog::Accepted);
  };
  // The dialog was accepted, but the file cannot be read. EditMovie reports that and returns
  // false, with the four bytes from before still there.
  EXPECT_FALSE(EditMovie(nullptr, movie));
  EXPECT_EQ(ask.messages.size(), 1u);
  EXPECT_EQ(movie.Movie.size(), 4u);
}

TEST_F(FormDesignerTest, ItemListsAndSetsAreEditedFromTheInspector) {
  auto d = NewDesigner();
  Place(*d, okListBox, 10, 10);
  dialogs.modal = [](QDialog& dialog) {
    auto* lines = dialog.findChild<QPlainTextEdit*>("Lines");
    EXPECT_NE(lines, nullptr);
    // The blank third line is an item of its own, so four items are expected.
    if (lines) lines->setPlainText("one\ntwo\n\nfour");
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(d->Properties->Edit("Items"));
  EXPECT_EQ(static_cast<TMyListBox&>(*d->Design().DesignObjects[0]).Items, (TStrings{"one", "two", "", "four"}));
  EXPECT_TRUE(d->Modified());
  // A cancelled editor changes nothing.
  dialogs.modal = [](QDialog&) { return int(QDialog::Rejected); };
  EXPECT_FALSE(d->Properties->Edit("Items"));
  EXPECT_EQ(static_cast<TMyListBox&>(*d->Design().DesignObjects[0]).Items.size(), 4u);

  d->ChooseListEntry(0);
  EXPECT_EQ(d->Properties->Text("BorderIcons"), "[biSystemMenu,biMinimize,biMaximize]");
  // The names may stand in another order and with spaces. The set replaces the old one, so
  // minimize and maximize are gone afterwards.
  EXPECT_TRUE(d->Properties->SetText("BorderIcons", "[biHelp, biSystemMenu]"));
  EXPECT_EQ(d->FormObject()->BorderIcons, biSystemMenu | biHelp);
  // One unknown name refuses the whole text, and the old set stays.
  EXPECT_FALSE(d->Properties->SetText("BorderIcons", "[biNothing]"));
  EXPECT_EQ(d->FormObject()->BorderIcons, biSystemMenu | biHelp);
  EXPECT_TRUE(d->Properties->SetText("Borderless", "True"));
  EXPECT_TRUE(d->FormObject()->Borderless);
  auto* choice = qobject_cast<QComboBox*>(d->Properties->Editor("Borderless"));
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->currentText(), "True");
}

TEST_F(FormDesignerTest, HugeSizesAreDrawnOnlyAsFarAsTheCanvasGoes) {
  auto d = NewDesigner();
  Place(*d, okButton, 10, 10);
  Place(*d, okFlash, 30, 30);
  d->ChooseListEntry(1);
  // Close to the largest 32-bit number, 2147483647, though the right edge at 10 + 2000000000 still
  // fits. The picture keeps the form's size, not the object's.
  ASSERT_TRUE(d->Properties->SetText("Width", "2000000000"));
  d->ChooseListEntry(2);
  ASSERT_TRUE(d->Properties->SetText("Height", "2000000000"));
  EXPECT_EQ(d->Canvas->Picture().size(), QSize(423, 309));
  d->ChooseListEntry(0);
  ASSERT_TRUE(d->Properties->SetText("Width", "100000"));
  // The width is cut at 4096 and the height is left alone. The form could otherwise ask for a
  // picture 100000 pixels wide.
  EXPECT_EQ(d->Canvas->Picture().width(), 4096);
  EXPECT_EQ(d->Canvas->Picture().height(), 309);
}

TEST_F(FormDesignerTest, TheFontDialogChangesTheFontButNotItsColour) {
  auto d = NewDesigner();
  Place(*d, okLabel, 10, 10);
  TMyObject& label = *d->Design().DesignObjects[0];
  // Set to red beforehand, so a colour overwritten by the font dialog would be noticed.
  label.Font.Color = 0x000000FF;
  dialogs.modal = [](QDialog& dialog) {
    auto* fonts = dynamic_cast<QFontDialog*>(&dialog);
    EXPECT_NE(fonts, nullptr);
    if (!fonts) return int(QDialog::Rejected);
    QFont chosen("DejaVu Sans");
    chosen.setPointSize(12);
    chosen.setBold(true);
    chosen.setItalic(true);
    fonts->setCurrentFont(chosen);
    // Ends the dialog as its OK button would, which is when QFontDialog takes the current font as
    // the selected one.
    fonts->accept();
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(d->Properties->Edit("Font"));
  EXPECT_TRUE(label.Font.Bold);
  EXPECT_TRUE(label.Font.Italic);
  EXPECT_FALSE(label.Font.Underline);
  EXPECT_EQ(label.Font.Size, 12);
  // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels, and the sign marks a character
  // height, as in Windows fonts.
  EXPECT_EQ(label.Font.Height, -16);
  EXPECT_EQ(label.Font.Color, 0x000000FF);
  EXPECT_TRUE(d->Modified());
  // The label sized itself to the new font on the canvas.
  EXPECT_EQ(d->Properties->Text("Height"), QString::number(label.Height));
}

TEST_F(FormDesignerTest, TheWindowItsActionsAndItsQuestionsAreTranslated) {
  WriteFile("language/de.ini",
            "[Language]\r\nName=Deutsch\r\n[STRINGS]\r\nDynamic Form Editor=Formular-Editor\r\n"
            "Save Form=Formular speichern\r\nCreate standard button for your form=Knopf anlegen\r\n"
            "Enter Text=Text eingeben\r\nSave modified form=Formular speichern?\r\n");
  // The language is chosen before the designer is made, because its title, actions and hints are
  // translated while it is set up.
  SetCurrentLanguageFile("de.ini");
  auto d = NewDesigner();
  EXPECT_EQ(d->windowTitle(), "Formular-Editor");
  EXPECT_EQ(d->actSaveForm->text(), "Formular speichern");
  EXPECT_EQ(d->ToolItems[static_cast<size_t>(KindTool(okButton))]->toolTip(), "Knopf anlegen");
  Place(*d, okLabel, 5, 5);
  // The translated caption becomes part of the form's data, not just of what the window shows.
  EXPECT_EQ(d->Design().DesignObjects[0]->GetCaption(), "Text eingeben");
  d->show();
  ask.answer = UserAnswer::Cancel;
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_EQ(ask.questions, (std::vector<QString>{"Formular speichern?"}));
}

}  // namespace
}  // namespace tuvo::editor

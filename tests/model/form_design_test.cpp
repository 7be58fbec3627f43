// The form designer's model: the zones under the mouse, drag steps, the selection
// frame, names of new objects, the drawing order and the form record stream it reads
// and writes.
#include "model/forms/form_design.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "model/byte_builder.h"

namespace tuvo {
namespace {

using test::Bytes;

// ---- zones ----

// An object at (10, 20) of 40 x 30: corners (10,20) (50,20) (10,50) (50,50), edge
// middles (30,20) (30,50) (10,35) (50,35).
constexpr TDesignBounds kBox{10, 20, 40, 30};

// The limit of three pixels holds on both axes and includes the third: (53, 53) is three away from
// the corner (50, 50) and hits it, while (54, 50) is four away and gives dzInside. The point (0,
// 0) lies outside the box and still gives dzInside, so a caller can't use this result to learn
// whether the mouse is over the object.
TEST(DesignZones, HoverFindsTheZoneWithinThreePixelsOfItsPoint) {
  const struct {
    int x, y, zone;
  } cases[] = {
      {50, 50, dzBottomRight}, {53, 53, dzBottomRight}, {47, 47, dzBottomRight}, {54, 50, dzInside},
      {10, 20, dzTopLeft},     {7, 17, dzTopLeft},      {6, 20, dzInside},       {50, 20, dzTopRight},
      {52, 18, dzTopRight},    {10, 50, dzBottomLeft},  {13, 53, dzBottomLeft},  {30, 20, dzTop},
      {33, 23, dzTop},         {30, 50, dzBottom},      {27, 47, dzBottom},      {10, 35, dzLeft},
      {7, 38, dzLeft},         {50, 35, dzRight},       {53, 32, dzRight},       {30, 35, dzInside},
      {30, 24, dzInside},      {0, 0, dzInside},        {34, 20, dzInside},
  };
  for (const auto& c : cases) EXPECT_EQ(HoverZone(kBox, c.x, c.y), c.zone) << c.x << "," << c.y;
}

// The table fixes the order of the checks. At (2, 0) the points of left (0, 2) and right (4, 2)
// are both two pixels off on each axis, and right wins. Stopping at the first match, or checking
// in another order, would change the zone a small object reports.
TEST(DesignZones, OnASmallObjectTheLaterZoneWins) {
  // 4 x 4 at (0, 0): every point lies near several zones; the edges' middles come last.
  constexpr TDesignBounds small{0, 0, 4, 4};
  const struct {
    int x, y, zone;
  } cases[] = {
      {4, 4, dzRight},        // bottom-right, bottom, right
      {0, 0, dzLeft},         // top-left, top, left
      {2, 0, dzRight},        // top-left, top-right, top, left, right
      {-3, -3, dzTopLeft},    // only the top-left corner is near
      {7, 7, dzBottomRight},  // only the bottom-right corner is near
  };
  for (const auto& c : cases) EXPECT_EQ(HoverZone(small, c.x, c.y), c.zone) << c.x << "," << c.y;
}

// The corners (50, 20) and (10, 50) have zones of their own in HoverZone but give dzInside here,
// as do the edge middles. These zones are therefore reached through a hover that comes before the
// press.
TEST(DesignZones, TheFirstStepOfADragKnowsOnlyTwoCorners) {
  const struct {
    int x, y, zone;
  } cases[] = {
      {50, 50, dzBottomRight}, {53, 47, dzBottomRight}, {10, 20, dzTopLeft}, {13, 23, dzTopLeft},
      {50, 20, dzInside},      {10, 50, dzInside},      {30, 20, dzInside},  {30, 35, dzInside},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstStepZone(kBox, c.x, c.y), c.zone) << c.x << "," << c.y;
}

// Sizing keeps the opposite edge still. For dzTopLeft with (5, -2), Left goes from 10 to 15 and
// Width from 40 to 35, so the right edge stays at 50; Top goes to 18 and Height to 32, so the
// bottom stays at 50. The edge zones ignore the other axis: dzRight takes the 5 and drops the -2.
TEST(DesignZones, EachZoneMovesOrSizesByItsRule) {
  const struct {
    int zone, dx, dy;
    TDesignBounds after;
  } cases[] = {
      {dzInside, 5, -2, {15, 18, 40, 30}},    {dzBottomRight, 5, -2, {10, 20, 45, 28}},
      {dzTopLeft, 5, -2, {15, 18, 35, 32}},   {dzTopRight, 5, -2, {10, 18, 45, 32}},
      {dzBottomLeft, 5, -2, {15, 20, 35, 28}}, {dzTop, 5, -2, {10, 18, 40, 32}},
      {dzBottom, 5, -2, {10, 20, 40, 28}},    {dzLeft, 5, -2, {15, 20, 35, 30}},
      {dzRight, 5, -2, {10, 20, 45, 30}},
  };
  for (const auto& c : cases) {
    // DragBounds changes its argument in place, so each case starts from a fresh copy.
    TDesignBounds b = kBox;
    EXPECT_TRUE(DragBounds(c.zone, c.dx, c.dy, b)) << c.zone;
    EXPECT_EQ(b, c.after) << "zone " << c.zone;
  }
}

// The box is 40 by 30, so a step of 41 across or 31 down leaves a size of -1. A refused step must
// leave the bounds as they were, with neither the position nor the other axis half applied.
TEST(DesignZones, AStepThatWouldLeaveANegativeSizeIsRefused) {
  const struct {
    int zone, dx, dy;
  } cases[] = {
      {dzRight, -41, 0}, {dzLeft, 41, 0},       {dzBottom, 0, -31}, {dzTop, 0, 31},
      {dzTopLeft, 41, 0}, {dzBottomRight, 0, -31}, {dzTopRight, -41, 0}, {dzBottomLeft, 0, -31},
  };
  for (const auto& c : cases) {
    TDesignBounds b = kBox;
    EXPECT_FALSE(DragBounds(c.zone, c.dx, c.dy, b)) << c.zone;
    EXPECT_EQ(b, kBox) << c.zone;
  }
  // Down to nothing is still a size.
  TDesignBounds b = kBox;
  EXPECT_TRUE(DragBounds(dzRight, -40, 0, b));
  EXPECT_EQ(b.Width, 0);
  // An object that came negative from an old form can still be moved.
  TDesignBounds old{0, 0, -5, 10};
  EXPECT_TRUE(DragBounds(dzInside, 3, 3, old));
  EXPECT_EQ(old, (TDesignBounds{3, 3, -5, 10}));
  // A number that is no zone is refused as well and doesn't fall through to a move.
  EXPECT_FALSE(DragBounds(42, 1, 1, old));
}

// ---- the selection frame and the grid ----

TEST(DesignFrame, HandlesSitAtTheCornersAndTheEdgeMiddles) {
  const struct {
    int w, h;
    // The order is the top row from left to right, the left and right middles, then the bottom
    // row. A middle is (W + 6) / 2 - 3 in integer division: for W = 75 that is 81 / 2 = 40, less
    // 3, which gives 37.
    std::array<THandleRect, 8> handles;
  } cases[] = {
      // m = (W + 6) / 2, n = (H + 6) / 2
      {40, 30, {{{0, 0}, {20, 0}, {40, 0}, {0, 15}, {40, 15}, {0, 30}, {20, 30}, {40, 30}}}},
      {75, 25, {{{0, 0}, {37, 0}, {75, 0}, {0, 12}, {75, 12}, {0, 25}, {37, 25}, {75, 25}}}},
      {0, 0, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
      {1, 1, {{{0, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 1}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(SelectionHandles(c.w, c.h), c.handles) << c.w << "x" << c.h;
}

// Dots sit at 1, 5, 9 and so on, on both axes, and stay clear of the last column and row. The
// value -3 fits the step of four (1 - 4) but lies off the form, so the lower bound needs a check
// of its own.
TEST(DesignFrame, GridDotsEveryFourPixelsInsideTheForm) {
  const struct {
    int x, y;
    bool dot;
  } cases[] = {
      {1, 1, true},   {5, 1, true},   {1, 9, true},   {0, 0, false},  {2, 1, false}, {1, 2, false},
      {17, 13, true}, {18, 1, false}, {17, 17, false} /* y = H - 1 */, {1, 16, false}, {-3, 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsGridPoint(c.x, c.y, 19, 18), c.dot) << c.x << "," << c.y;
  EXPECT_TRUE(IsGridPoint(17, 13, 19, 18));
  // The same point loses its dot when the form is one pixel narrower, because 17 is then the last
  // column.
  EXPECT_FALSE(IsGridPoint(17, 13, 18, 18));  // x = W - 1
}

// The hint cases each change one field of a default form, so a single condition is enough to need
// the hint. The fbsNone case shows that having border icons doesn't help when there is no border
// to show them in.
TEST(DesignFrame, PreviewsWithoutTitleOrButtonsGetTheCloseHint) {
  const struct {
    const char* what;
    std::function<void(TMyForm&)> set;
    bool hint;
  } cases[] = {
      {"sizeable", [](TMyForm&) {}, false},
      {"borderless", [](TMyForm& f) { f.Borderless = true; }, true},
      {"balloon", [](TMyForm& f) { f.BorderStyle = fbsHint; }, true},
      {"no border, icons kept", [](TMyForm& f) { f.BorderStyle = fbsNone; }, true},
      {"full screen", [](TMyForm& f) { f.FullScreen = true; }, true},
      {"no icons", [](TMyForm& f) { f.BorderIcons = 0; }, true},
      {"dialog", [](TMyForm& f) { f.BorderStyle = fbsDialog; }, false},
  };
  for (const auto& c : cases) {
    TMyForm f;
    c.set(f);
    EXPECT_EQ(PreviewNeedsCloseHint(f), c.hint) << c.what;
  }
}

// ---- tools and names ----

TEST(DesignTools, EveryToolPlacesItsKindAndNamesIt) {
  const struct {
    int tool;
    int16_t kind;
    const char* base;
  } cases[] = {
      {0, okLabel, "Text"},         {1, okImage, "Image"},       {2, okEdit, "Edit"},
      {3, okButton, "Button"},      {4, okComboBox, "Combobox"}, {5, okRadioGroup, "Radiogroup"},
      {6, okListBox, "Listbox"},    {7, okCheckBox, "Checkbox"}, {8, okMemo, "Memo"},
      {9, okHTML, "HTML"},          {10, okFlash, "Flash"},      {12, okBevel, "Bevel"},
      {13, okBitBtn, "Buttonimage"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToolKind(c.tool), c.kind);
    EXPECT_EQ(KindTool(c.kind), c.tool);
    EXPECT_EQ(BaseName(c.kind), c.base);
    TFormDesign d;
    d.NewForm(1);
    d.Tool = c.tool;
    // With a placing tool active, a press creates the object at that point and then returns to the
    // select tool, so one choice of tool places one object.
    d.Press(3, 4);
    ASSERT_EQ(d.DesignObjects.size(), 1u) << c.tool;
    EXPECT_EQ(d.DesignObjects[0]->Kind(), c.kind);
    EXPECT_EQ(d.DesignObjects[0]->Name, std::string(c.base) + "1");
    EXPECT_EQ(d.Tool, kSelectTool);
  }
  // The two lookups report failure differently: ToolKind gives 0, while KindTool gives -1 because
  // 0 is the label's tool number.
  EXPECT_EQ(ToolKind(kSelectTool), 0);
  EXPECT_EQ(ToolKind(14), 0);
  EXPECT_EQ(ToolKind(-1), 0);
  EXPECT_EQ(KindTool(okForm), -1);
  EXPECT_EQ(KindTool(15), -1);
  // The form has a base name for its own numbering but no tool, as it is made by NewForm.
  EXPECT_EQ(BaseName(okForm), "Form");
  EXPECT_EQ(BaseName(0), "");
}

TEST(DesignNames, NewObjectsGetNamesNoObjectHas) {
  TFormDesign d;
  d.NewForm(3);
  EXPECT_EQ(d.FormObject->Name, "Form3");
  // Numbering starts at the count of objects plus one, whatever their kinds, and goes up until the
  // name is free.
  for (int i = 0; i < 3; ++i) d.AddObject(okLabel, 0, 0);
  EXPECT_EQ(d.DesignObjects[0]->Name, "Text1");
  EXPECT_EQ(d.DesignObjects[1]->Name, "Text2");
  EXPECT_EQ(d.DesignObjects[2]->Name, "Text3");
  EXPECT_EQ(d.DesignObjects[0]->GetCaption(), "Enter Text");

  // After a delete the count falls back to a number that is still taken.
  d.Select(0);
  ASSERT_TRUE(d.DeleteSelected());
  // Two objects remain, so the search starts at 3; Text3 still exists and the result is Text4.
  EXPECT_EQ(d.AddObject(okLabel, 0, 0)->Name, "Text4");

  // Names compare without case, the form's own name included.
  d.DesignObjects[0]->Name = "button4";
  d.FormObject->Name = "BUTTON5";
  // Three objects make 4 the first try. Both "button4" and the form's "BUTTON5" block their
  // numbers, which leaves 6.
  EXPECT_EQ(d.AddObject(okButton, 0, 0)->Name, "Button6");
  EXPECT_TRUE(d.NameTaken("TEXT3"));
  // The second argument leaves one object out of the comparison, so an object doesn't clash with
  // the name it already has.
  EXPECT_FALSE(d.NameTaken("Text3", d.DesignObjects[1].get()));

  // However many there are, no two are alike.
  for (int i = 0; i < 40; ++i) d.AddObject(i % 2 ? okLabel : okButton, 0, 0);
  std::set<std::string> seen;
  for (const auto& o : d.DesignObjects) EXPECT_TRUE(seen.insert(o->Name).second) << o->Name;
}

// ---- the mouse and the keys ----

TEST(DesignMouse, APressOnTheRightOrBottomEdgeSelectsTheTopmostObject) {
  // Both far edges belong to the object: x = 85 still hits the first button and x = 86 misses. The
  // point (60, 32) lies in both buttons and selects index 1, as objects later in the list are on
  // top.
  TFormDesign d;
  d.NewForm(1);
  d.AddObject(okButton, 10, 10);  // 75 x 25: to (85, 35)
  d.AddObject(okButton, 50, 30);
  d.Release();
  const struct {
    int x, y, selected;
  } cases[] = {
      {85, 20, 0}, {20, 35, 0}, {10, 10, 0}, {86, 20, -1}, {60, 32, 1}, {125, 55, 1}, {9, 10, -1},
  };
  for (const auto& c : cases) {
    // Any other tool would make the press place a new object and change the list under test.
    d.Tool = kSelectTool;
    d.Press(c.x, c.y);
    d.Release();
    EXPECT_EQ(d.SelectedIndex, c.selected) << c.x << "," << c.y;
  }
}

TEST(DesignMouse, PlacingThenDraggingMovesAndSizesTheObject) {
  TFormDesign d;
  d.NewForm(1);
  d.Tool = KindTool(okButton);
  d.Press(10, 10);
  EXPECT_TRUE(d.Placing);
  EXPECT_FALSE(d.Move(true, 30, 30));  // ignored until the release
  d.Release();
  TMyObject& b = *d.DesignObjects[0];
  EXPECT_EQ(BoundsOf(b), (TDesignBounds{10, 10, 75, 25}));
  // Cleared so that the check after the drag shows that moving sets the flag, not the earlier
  // placing.
  d.Modified = false;

  // Inside: the first step only decides the zone, the next ones move.
  d.Press(20, 20);
  EXPECT_FALSE(d.Move(true, 22, 21));
  // The anchor is now (22, 21), where the first step ended. The next steps add (3, 3) and (1, 0),
  // so the button goes from (10, 10) to (14, 13), and the (2, 1) of the first step is not made up.
  EXPECT_TRUE(d.Move(true, 25, 24));
  EXPECT_TRUE(d.Move(true, 26, 24));
  d.Release();
  EXPECT_EQ(BoundsOf(b), (TDesignBounds{14, 13, 75, 25}));
  EXPECT_TRUE(d.Modified);

  // Hovering over the right edge's middle, then dragging, sizes from the right.
  int zone = -2;
  // The right edge's middle is at 14 + 75 = 89 across and 13 + 12 = 25 down. The hover has already
  // set the zone, so the first step after the press sizes at once: 99 - 89 = 10 makes the width
  // 85, and the vertical part is ignored.
  d.Move(false, 89, 25, &zone);
  EXPECT_EQ(zone, dzRight);
  d.Press(89, 25);
  EXPECT_TRUE(d.Move(true, 99, 40));
  d.Release();
  EXPECT_EQ(BoundsOf(b), (TDesignBounds{14, 13, 85, 25}));

  // Dragging the right edge left past the left edge stops at nothing.
  d.Move(false, 99, 25, &zone);
  d.Press(99, 25);
  // The step is 0 - 99, which would make the width 85 - 99 = -14.
  EXPECT_FALSE(d.Move(true, 0, 25));
  EXPECT_EQ(b.Width, 85);
  // Measured from the kept anchor 99, the step is -79 and the width 6. If the refused step had
  // moved the anchor to 0, this one would widen the button to 105.
  EXPECT_TRUE(d.Move(true, 20, 25));  // the anchor stayed where the refused step began
  EXPECT_EQ(b.Width, 6);
  d.Release();
  EXPECT_GE(b.Width, 0);
  // Release forgets the zone, so it can't leak into the next drag.
  EXPECT_EQ(d.DragMode, dzUnknown);
}

TEST(DesignKeys, CtrlArrowsMoveOnlyASelectedObject) {
  TFormDesign d;
  d.NewForm(1);
  // A new form has no selected object. The refused key must also leave Modified alone, or an
  // untouched design would count as changed.
  EXPECT_FALSE(d.Nudge(1, 0));
  EXPECT_FALSE(d.Modified);
  d.AddObject(okEdit, 5, 5);
  d.Placing = true;
  EXPECT_FALSE(d.Nudge(1, 0));  // not while placing
  d.Release();
  // No Select call is needed, because AddObject leaves the new object selected.
  EXPECT_TRUE(d.Nudge(-1, 0));
  EXPECT_TRUE(d.Nudge(0, 1));
  EXPECT_EQ(d.DesignObjects[0]->Left, 4);
  EXPECT_EQ(d.DesignObjects[0]->Top, 6);
  d.Select(-1);
  EXPECT_FALSE(d.Nudge(0, 1));
}

TEST(DesignOrder, SendToBackAndBringToFrontKeepTheSelection) {
  TFormDesign d;
  d.NewForm(1);
  for (int16_t k : {okLabel, okEdit, okButton}) d.AddObject(k, 0, 0);
  auto names = [&] {
    std::string s;
    for (const auto& o : d.DesignObjects) s += o->Name + " ";
    return s;
  };
  // Index 0 is the back and the last index the front. SelectedIndex has to follow the object when
  // the list is reordered, or the BringToFront below would move a different one.
  d.Select(1);
  ASSERT_TRUE(d.SendToBack());
  EXPECT_EQ(names(), "Edit2 Text1 Button3 ");
  EXPECT_EQ(d.Selected()->Name, "Edit2");
  ASSERT_TRUE(d.BringToFront());
  EXPECT_EQ(names(), "Text1 Button3 Edit2 ");
  EXPECT_EQ(d.SelectedIndex, 2);
  // The object list puts the form at entry 0, so an object's entry is its index plus one: 2
  // becomes 3.
  EXPECT_EQ(d.ListIndexOf(d.Selected()), 3);
  EXPECT_EQ(d.ListEntry(0), d.FormObject.get());
  d.Select(-1);
  EXPECT_FALSE(d.SendToBack());
  EXPECT_FALSE(d.BringToFront());
  EXPECT_FALSE(d.DeleteSelected());
}

// ---- the form record stream ----

Bytes& Header(Bytes& b, const std::string& name, int l, int t, int w, int h, int ext = 0) {
  // Writes the fields that the record kinds share. The last number is the length of the extra
  // bytes that follow for the kind; the bodies below have none and leave it at 0.
  b.Z(name).I32(l).I32(t).I32(w).I32(h).I32(0);  // tag 0
  b.U8(1).I32(0).U8(1).U8(1).U8(0);             // visible, cursor, submit, enabled, no pop-up
  return b.I32(ext);
}

// The length in front counts the whole body, including the two bytes of the kind.
Bytes& Record(Bytes& b, const Bytes& body) { return b.I32(static_cast<int64_t>(body.get().size())).Raw(body); }

// The bytes expected for an untouched new form, so a change to the defaults NewForm sets must be
// repeated here.
Bytes FormBody(const std::string& name) {
  Bytes b;
  b.I16(okForm);
  Header(b, name, 0, 0, 423, 309);
  // Going through uint32_t first keeps the colour from being sign-extended when it is widened to
  // 64 bits.
  b.Z("").I32(static_cast<int64_t>(static_cast<uint32_t>(clBtnFace)));
  b.U8(fbsSizeable).U8(fpoDesigned);
  b.I32(0).I32(0).U8(0);  // no background picture
  b.U8(0).U8(biSystemMenu | biMinimize | biMaximize).Z("");
  b.U8(0).U8(0).U8(0);
  // The form's three script numbers; -1 means no script.
  return b.I32(-1).I32(-1).I32(-1);
}

// The size 300 x 200 is what a bevel gets when it is placed with the tool. The body ends with the
// style and shape bytes and, unlike a button, has no font or script number.
Bytes BevelBody(const std::string& name, int l, int t) {
  Bytes b;
  b.I16(okBevel);
  Header(b, name, l, t, 300, 200);
  return b.U8(bsRaised).U8(bsBox);
}

// The caption, font and size are those of a freshly placed button.
Bytes ButtonBody(const std::string& name, int l, int t) {
  Bytes b;
  b.I16(okButton);
  Header(b, name, l, t, 75, 25);
  b.Z("Button").Z("").U8(bmNormal);
  b.Z("MS Sans Serif").I32(static_cast<int64_t>(static_cast<uint32_t>(clWindowText))).I32(8).U8(0).U8(1).I32(-11);
  return b.I32(-1);
}

std::vector<uint8_t> Golden() {
  Bytes s;
  Record(s, FormBody("Form7"));
  Record(s, BevelBody("Bevel1", 5, 6));
  Record(s, ButtonBody("Button2", 20, 30));
  // A length of 0 followed by the kind 0xFFFF ends the stream.
  return s.I32(0).I16(0xFFFF);
}

// Comparing against bytes built by hand catches a mistake that reader and writer share, which a
// round trip would miss. The bevel must be placed before the button, since that order gives the
// names Bevel1 and Button2.
TEST(DesignStream, ANewDesignWritesTheRecordsOfItsLayout) {
  TFormDesign d;
  d.NewForm(7);
  d.Tool = KindTool(okBevel);
  d.Press(5, 6);
  d.Release();
  d.Tool = KindTool(okButton);
  d.Press(20, 30);
  d.Release();
  EXPECT_EQ(d.WriteFormStream(), Golden());
}

TEST(DesignStream, WhatIsReadIsWrittenBackByteForByte) {
  TFormDesign d;
  d.ReadFormStream(Golden());
  ASSERT_EQ(d.DesignObjects.size(), 2u);
  EXPECT_EQ(d.FormObject->Name, "Form7");
  // A read leaves nothing selected.
  EXPECT_EQ(d.SelectedIndex, -1);
  EXPECT_EQ(d.WriteFormStream(), Golden());
}

TEST(DesignStream, ARecordOfAnUnknownKindBetweenTwoKnownOnesIsDropped) {
  Bytes s;
  Record(s, FormBody("Form7"));
  Record(s, BevelBody("Bevel1", 5, 6));
  // The reader can't interpret kind 15, but the length in front tells it where the next record
  // starts. The record isn't kept, so writing gives the golden bytes without it.
  Record(s, Bytes().I16(15).I32(1234).Z("later"));
  Record(s, ButtonBody("Button2", 20, 30));
  s.I32(0).I16(0xFFFF);
  TFormDesign d;
  d.ReadFormStream(s);
  ASSERT_EQ(d.DesignObjects.size(), 2u);
  EXPECT_EQ(d.DesignObjects[0]->Kind(), okBevel);
  EXPECT_EQ(d.DesignObjects[1]->Kind(), okButton);
  EXPECT_EQ(d.WriteFormStream(), Golden());
}

TEST(DesignStream, AStreamWithoutAFormRecordGetsANewForm) {
  Bytes s;
  Record(s, BevelBody("Bevel1", 5, 6));
  s.I32(0).I16(0xFFFF);
  TFormDesign d;
  d.ReadFormStream(s);
  ASSERT_TRUE(d.FormObject);
  // The width 423 is the one NewForm gives, so the design has a usable form even when the stream
  // brings none.
  EXPECT_EQ(d.FormObject->Width, 423);
  EXPECT_EQ(d.DesignObjects.size(), 1u);
}

TEST(DesignStream, ObjectsReadAndMadeAreHandedToTheHook) {
  TFormDesign d;
  std::vector<std::string> hooked;
  // The hook sees the form too, and it runs when the name is already set, both for objects read
  // and for new ones.
  d.OnObjectAdded = [&](TMyObject& o) { hooked.push_back(o.Name); };
  d.ReadFormStream(Golden());
  d.AddObject(okMemo, 0, 0);
  EXPECT_EQ(hooked, (std::vector<std::string>{"Form7", "Bevel1", "Button2", "Memo3"}));
}

TEST(DesignStream, DamagedStreamsRaiseAndLeaveTheDesignAsItWas) {
  const std::vector<uint8_t> good = Golden();
  TFormDesign d;
  d.NewForm(2);
  d.AddObject(okLabel, 1, 1);
  const std::vector<uint8_t> before = d.WriteFormStream();
  int raised = 0;
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    try {
      d.ReadFormStream(bytes);
      // A cut that still reads replaces the design, so the starting one is rebuilt for the
      // comparison in the next round.
      d.NewForm(2);
      d.AddObject(okLabel, 1, 1);
    } catch (const EReadError&) {
      ++raised;
      // The design must not be touched until the whole stream has been read; filling it record by
      // record would fail here.
      EXPECT_EQ(d.WriteFormStream(), before) << "cut at " << cut;
    }
  }
  // Without this the test would pass even if no cut were ever refused.
  EXPECT_GT(raised, 0);
  for (size_t i = 0; i < good.size(); ++i)
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> bytes = good;
      bytes[i] ^= flip;
      // A flipped bit may land in a caption or a colour and leave a readable stream, so both
      // outcomes are accepted. An exception of another type would still fail the test.
      try {
        d.ReadFormStream(bytes);
        // Whatever was read writes a stream that reads again.
        TFormDesign again;
        again.ReadFormStream(d.WriteFormStream());
        EXPECT_EQ(again.WriteFormStream(), d.WriteFormStream());
      } catch (const EReadError&) {
      }
    }
}

}  // namespace
}  // namespace tuvo

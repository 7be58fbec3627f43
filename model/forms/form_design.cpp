/*
 * Keeps a dialog form in memory while it is drawn, and changes it in answer to mouse and key
 * events. A press selects an object or places a new one, the following moves turn mouse distances
 * into new bounds through the zone functions, and the release ends the step. Between these calls
 * the state lives in SelectedIndex, DragMode, LastX, LastY and Placing, so the calls must arrive
 * in that order. Loading and saving hand the objects to the record stream functions of the same
 * names in namespace tuvo.
 */
#if TUVO_DESIGN_TIME

#include "model/forms/form_design.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tuvo {

namespace {

// Tool number -> record kind (the bevel and the picture button come after select).
constexpr std::array<int16_t, kToolCount> kToolKinds = {okLabel,  okImage, okEdit,    okButton, okComboBox,
                                                        okRadioGroup, okListBox, okCheckBox, okMemo, okHTML,
                                                        okFlash,  0,       okBevel,   okBitBtn};

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Near(int x, int y, int px, int py) { return std::abs(x - px) <= kZoneReach && std::abs(y - py) <= kZoneReach; }

}  // namespace

int16_t ToolKind(int tool) { return tool >= 0 && tool < kToolCount ? kToolKinds[static_cast<size_t>(tool)] : 0; }

int KindTool(int16_t kind) {
  // Kind 0 has to be turned away here, because the table holds 0 at the select tool's place and
  // the loop would return 11 for it.
  if (kind <= okForm) return -1;
  for (int t = 0; t < kToolCount; ++t)
    if (kToolKinds[static_cast<size_t>(t)] == kind) return t;
  return -1;
}

std::string BaseName(int16_t kind) {
  static const char* const names[] = {"Form",     "Text",    "Image", "Edit", "Button", "Combobox", "Radiogroup",
                                      "Listbox",  "Checkbox", "Memo", "HTML", "Flash",  "Bevel",    "Buttonimage"};
  if (kind < kFirstObjectKind || kind > kLastObjectKind) return {};
  return names[kind - kFirstObjectKind];
}

TDesignBounds BoundsOf(const TMyObject& o) { return {o.Left, o.Top, o.Width, o.Height}; }

// Corners stand before edge midpoints in the table, so on small objects a midpoint wins. For a 4 x
// 4 object at (10, 10) with the mouse at (10, 10), the top-left corner, the top and the left
// points are all within reach, and the result is dzLeft.
int HoverZone(const TDesignBounds& b, int x, int y) {
  const int right = b.Left + b.Width, bottom = b.Top + b.Height;
  const struct {
    int zone, px, py;
  } points[] = {
      {dzBottomRight, right, bottom},
      {dzTopLeft, b.Left, b.Top},
      {dzTopRight, right, b.Top},
      {dzBottomLeft, b.Left, bottom},
      {dzTop, b.Left + b.Width / 2, b.Top},
      {dzBottom, b.Left + b.Width / 2, bottom},
      {dzLeft, b.Left, b.Top + b.Height / 2},
      {dzRight, right, b.Top + b.Height / 2},
  };
  int zone = dzInside;
  for (const auto& p : points)
    if (Near(x, y, p.px, p.py)) zone = p.zone;
  return zone;
}

int FirstStepZone(const TDesignBounds& b, int x, int y) {
  // On an object so small that both corners are in reach, testing this corner first makes the drag
  // size it with its origin fixed.
  if (Near(x, y, b.Left + b.Width, b.Top + b.Height)) return dzBottomRight;
  if (Near(x, y, b.Left, b.Top)) return dzTopLeft;
  return dzInside;
}

bool DragBounds(int zone, int dX, int dY, TDesignBounds& b) {
  TDesignBounds n = b;
  // The far edges are taken before the step, so zones that move the left or top edge keep the
  // opposite one in place. With Left 10, Width 50 and dX 5, dzLeft gives Left 15 and Width 60 - 15
  // = 45.
  const int right = b.Left + b.Width, bottom = b.Top + b.Height;
  switch (zone) {
    case dzInside:
      n.Left += dX;
      n.Top += dY;
      break;
    case dzBottomRight:
      n.Width += dX;
      n.Height += dY;
      break;
    case dzTopLeft:
      n.Left += dX;
      n.Top += dY;
      n.Width = right - n.Left;
      n.Height = bottom - n.Top;
      break;
    case dzTopRight:
      n.Width += dX;
      n.Top += dY;
      n.Height = bottom - n.Top;
      break;
    case dzBottomLeft:
      n.Left += dX;
      n.Width = right - n.Left;
      n.Height += dY;
      break;
    case dzTop:
      n.Top += dY;
      n.Height = bottom - n.Top;
      break;
    case dzBottom: n.Height += dY; break;
    case dzLeft:
      n.Left += dX;
      n.Width = right - n.Left;
      break;
    case dzRight: n.Width += dX; break;
    default: return false;
  }
  // A size the step made negative is refused; one read from an old form may stay.
  if ((n.Width < 0 && n.Width != b.Width) || (n.Height < 0 && n.Height != b.Height)) return false;
  b = n;
  return true;
}

std::array<THandleRect, 8> SelectionHandles(int w, int h) {
  // The frame is 6 wider and higher than the object, and a handle's corner lies 3 before its
  // centre. For w = 100, m is 53 and the middle handle starts at 50. The result runs row by row
  // from the top, not in TDragZone order.
  const int m = (w + 6) / 2, n = (h + 6) / 2;
  return {{{0, 0}, {m - 3, 0}, {w, 0}, {0, n - 3}, {w, n - 3}, {0, h}, {m - 3, h}, {w, h}}};
}

bool IsGridPoint(int x, int y, int w, int h) {
  // Dots fall on 1, 5, 9 and so on, and the last column and row stay free: at w = 10 the dots are
  // at 1 and 5, since 9 is not below w - 1.
  return x >= 0 && y >= 0 && x % 4 == 1 && y % 4 == 1 && x < w - 1 && y < h - 1;
}

bool PreviewNeedsCloseHint(const TMyForm& f) {
  return f.Borderless || f.BorderStyle == fbsHint || f.BorderStyle == fbsNone || f.FullScreen || f.BorderIcons == 0;
}

// ---- the design ----

void TFormDesign::NewForm(int32_t formId) {
  // Replacing the form and clearing the list destroys the old objects, so pointers got earlier
  // from Selected or ListEntry end here. Modified keeps its value.
  FormObject = std::make_unique<TMyForm>();
  FormObject->Name = "Form" + std::to_string(formId);
  DesignObjects.clear();
  SelectedIndex = -1;
  DragMode = dzUnknown;
  LastX = LastY = -1;
  Placing = false;
  Tool = kSelectTool;
  if (OnObjectAdded) OnObjectAdded(*FormObject);
}

void TFormDesign::ReadFormStream(const std::vector<uint8_t>& records) {
  TFormStreamContent content;
  tuvo::ReadFormStream(records, content);  // raises before anything here changes
  std::unique_ptr<TMyForm> form;
  std::vector<std::unique_ptr<TMyObject>> objects;
  // content.FormObject points into this same list, so ownership is taken from the matching entry.
  // With several form records the last one is kept, and the others are destroyed with content.
  for (auto& o : content.Objects) {
    if (o.get() == content.FormObject)
      form.reset(static_cast<TMyForm*>(o.release()));
    else if (o->Kind() != okForm)
      objects.push_back(std::move(o));
  }
  if (!form) form = std::make_unique<TMyForm>();
  FormObject = std::move(form);
  DesignObjects = std::move(objects);
  SelectedIndex = -1;
  DragMode = dzUnknown;
  LastX = LastY = -1;
  Placing = false;
  Tool = kSelectTool;
  // The callback runs after every member is replaced, so it sees the finished design, the form
  // first.
  if (OnObjectAdded) {
    OnObjectAdded(*FormObject);
    for (auto& o : DesignObjects) OnObjectAdded(*o);
  }
}

std::vector<uint8_t> TFormDesign::WriteFormStream() const {
  std::vector<const TMyObject*> list;
  if (FormObject) list.push_back(FormObject.get());
  for (const auto& o : DesignObjects) list.push_back(o.get());
  TMemoryStream s;
  tuvo::WriteFormStream(list, s);
  return s.TakeBytes();
}

TMyObject* TFormDesign::Selected() const {
  // The index is checked at each call because SelectedIndex is a public field; a stale value gives
  // null instead of a read past the list.
  return SelectedIndex >= 0 && SelectedIndex < static_cast<int>(DesignObjects.size())
             ? DesignObjects[static_cast<size_t>(SelectedIndex)].get()
             : nullptr;
}

TMyObject* TFormDesign::ListEntry(int index) const {
  if (index == 0) return FormObject.get();
  if (index < 1 || index > static_cast<int>(DesignObjects.size())) return nullptr;
  return DesignObjects[static_cast<size_t>(index - 1)].get();
}

int TFormDesign::ListIndexOf(const TMyObject* o) const {
  // The null test keeps a null argument from matching a design that has no form yet, which would
  // be reported as entry 0.
  if (o && o == FormObject.get()) return 0;
  for (size_t i = 0; i < DesignObjects.size(); ++i)
    if (DesignObjects[i].get() == o) return static_cast<int>(i) + 1;
  return -1;
}

int TFormDesign::ObjectAt(int x, int y) const {
  // Searching from the end finds the object drawn last, hence the one on top.
  for (int i = static_cast<int>(DesignObjects.size()) - 1; i >= 0; --i) {
    const TMyObject& o = *DesignObjects[static_cast<size_t>(i)];
    if (x >= o.Left && x <= o.Left + o.Width && y >= o.Top && y <= o.Top + o.Height) return i;
  }
  return -1;
}

bool TFormDesign::NameTaken(const std::string& name, const TMyObject* except) const {
  // Control names that differ in case alone count as equal here, as they do in
  // tuvo::ReadFormStream, which refuses a stream holding both.
  const std::string wanted = UpperAscii(name);
  if (FormObject && FormObject.get() != except && UpperAscii(FormObject->Name) == wanted) return true;
  for (const auto& o : DesignObjects)
    if (o.get() != except && UpperAscii(o->Name) == wanted) return true;
  return false;
}

std::string TFormDesign::UniqueName(int16_t kind) const {
  const std::string base = BaseName(kind);
  // With Text1 to Text3 and Text1 deleted, two objects remain, so Text3 is tried first, found
  // taken, and Text4 is returned.
  for (size_t n = DesignObjects.size() + 1;; ++n) {
    std::string name = base + std::to_string(n);
    if (!NameTaken(name)) return name;
  }
}

TMyObject* TFormDesign::AddObject(int16_t kind, int x, int y) {
  if (kind <= okForm || kind > kLastObjectKind) return nullptr;
  std::unique_ptr<TMyObject> o = NewMyObject(kind);
  if (!o) return nullptr;
  if (kind == okLabel) o->SetCaption(NewLabelCaption);
  o->Left = x;
  o->Top = y;
  // The name is made before the object joins the list, so the count leaves it out and the first
  // label on an empty form becomes Text1.
  o->Name = UniqueName(kind);
  // The object itself stays where it is when its owner moves into the vector, so this pointer
  // remains good for the callback and the caller.
  TMyObject* added = o.get();
  DesignObjects.push_back(std::move(o));
  SelectedIndex = static_cast<int>(DesignObjects.size()) - 1;
  LastX = x;
  LastY = y;
  if (OnObjectAdded) OnObjectAdded(*added);
  return added;
}

void TFormDesign::Press(int x, int y) {
  // Set before AddObject so that OnObjectAdded already sees it; until Release, Move and Nudge then
  // leave the new object alone.
  Placing = true;
  const int16_t kind = ToolKind(Tool);
  if (kind == 0) {
    Placing = false;
    SelectedIndex = ObjectAt(x, y);
    if (SelectedIndex >= 0) {
      LastX = x;
      LastY = y;
    }
  } else {
    AddObject(kind, x, y);
  }
  Tool = kSelectTool;
  Modified = true;
}

bool TFormDesign::Move(bool leftHeld, int x, int y, int* zone) {
  if (Placing) return false;
  TMyObject* o = Selected();
  if (leftHeld && o && LastX >= 0) {
    TDesignBounds b = BoundsOf(*o);
    // When no hover has set a zone, the first held move just picks one and takes a new starting
    // point; the object changes from the next move on.
    if (DragMode == dzUnknown) {
      DragMode = FirstStepZone(b, x, y);
      LastX = x;
      LastY = y;
      return false;
    }
    // A refused step leaves LastX and LastY alone, so the next distance still counts from the last
    // accepted point. At width 5, a move from 100 to 90 on dzRight is refused, and a move on to 97
    // gives width 2.
    if (!DragBounds(DragMode, x - LastX, y - LastY, b)) return false;
    o->Left = b.Left;
    o->Top = b.Top;
    o->Width = b.Width;
    o->Height = b.Height;
    LastX = x;
    LastY = y;
    Modified = true;
    return true;
  }
  // The zone found while hovering is kept in DragMode, so a drag that follows starts with it at
  // once.
  DragMode = o ? HoverZone(BoundsOf(*o), x, y) : dzInside;
  if (zone) *zone = DragMode;
  return false;
}

void TFormDesign::Release() {
  Placing = false;
  if (Selected()) DragMode = dzUnknown;
}

bool TFormDesign::Nudge(int dX, int dY) {
  TMyObject* o = Selected();
  if (Placing || !o || (dX == 0 && dY == 0)) return false;
  o->Left += dX;
  o->Top += dY;
  Modified = true;
  return true;
}

void TFormDesign::Select(int index) {
  SelectedIndex = index >= 0 && index < static_cast<int>(DesignObjects.size()) ? index : -1;
}

bool TFormDesign::DeleteSelected() {
  if (!Selected()) return false;
  DesignObjects.erase(DesignObjects.begin() + SelectedIndex);
  SelectedIndex = -1;
  // Without a starting point, held moves drag nothing until Press or AddObject sets a new one.
  LastX = -1;
  DragMode = dzUnknown;
  Modified = true;
  return true;
}

bool TFormDesign::SendToBack() {
  if (!Selected()) return false;
  // The owner is moved out before erase, which would otherwise destroy the object. With A, B, C
  // and B selected the order becomes B, A, C, and pointers to the objects stay valid.
  auto o = std::move(DesignObjects[static_cast<size_t>(SelectedIndex)]);
  DesignObjects.erase(DesignObjects.begin() + SelectedIndex);
  DesignObjects.insert(DesignObjects.begin(), std::move(o));
  SelectedIndex = 0;
  Modified = true;
  return true;
}

bool TFormDesign::BringToFront() {
  if (!Selected()) return false;
  auto o = std::move(DesignObjects[static_cast<size_t>(SelectedIndex)]);
  DesignObjects.erase(DesignObjects.begin() + SelectedIndex);
  DesignObjects.push_back(std::move(o));
  // The selection follows the object to its new place, so a repeated call acts on the same one.
  SelectedIndex = static_cast<int>(DesignObjects.size()) - 1;
  Modified = true;
  return true;
}

// Records are assigned as the last step, after reading and writing have succeeded. Records of
// unknown kinds are skipped on reading and so are absent from the result.
void ConvertOldForm(const std::string& name, int32_t colour, std::vector<uint8_t>& records) {
  TFormDesign d;
  d.ReadFormStream(records);
  d.FormObject->Name = name;
  d.FormObject->Background.TransparentColor = colour;
  records = d.WriteFormStream();
}

}  // namespace tuvo

#endif  // TUVO_DESIGN_TIME

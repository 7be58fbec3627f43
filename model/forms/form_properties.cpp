/*
 * Builds one table of published properties for each of the fourteen form object kinds, so that an
 * editor can list, read and change any object through the same interface. The tables are made
 * once, on first use, and hold closures that take a TDesignedObject and reach the record through
 * its Object reference. Plain values go through those getters and setters, and the setters that
 * check a value throw EPropertyValueError before storing, so a refused value leaves the record as
 * it was. Fonts, string lists, pictures, pages and movies have no getter; the lookup functions
 * near the end find them by property name, so the names there and in the tables must agree.
 * PropertyText turns an entry into display text and relies on the same lookups.
 */
#if TUVO_DESIGN_TIME

#include "model/forms/form_properties.h"

#include <cstdio>
#include <map>

#include "model/forms/form_design.h"

namespace tuvo {

namespace {

using D = TDesignedObject;
using TP = TPublishedProperty;

// Views the designed record as its concrete kind. The cast is unchecked: it holds because the
// closures using it sit in the table chosen by that record's own Kind(). An entry put into another
// kind's table would read the wrong memory.
template <class K>
K& As(const D& d) {
  return static_cast<K&>(d.Object);
}

// Adds no range check of its own. The setter receives the full 64-bit value, so one that stores
// into a narrower field has to test the range first, as Size and Place do.
TP Int(std::string name, std::function<int64_t(const D&)> get, std::function<void(D&, int64_t)> set) {
  return OrdinalProperty<D>(std::move(name), TPropertyKind::Integer, std::move(get), std::move(set));
}

// Reads give exactly 0 or 1, and any non-zero value written counts as true.
TP Bool(std::string name, std::function<bool(const D&)> get, std::function<void(D&, bool)> set) {
  return OrdinalProperty<D>(
      std::move(name), TPropertyKind::Boolean, [get](const D& d) -> int64_t { return get(d) ? 1 : 0; },
      [set](D& d, int64_t v) { set(d, v != 0); });
}

// The ordinal is the index into the names, so the names must stand in the order of the C++ enum
// whose value is stored. Reordering one without the other would show and store wrong choices.
TP Enum(std::string name, std::vector<std::string> names, std::function<int64_t(const D&)> get,
        std::function<void(D&, int64_t)> set) {
  // Taken before the names are moved into the entry; the setter keeps only this count.
  const auto count = static_cast<int64_t>(names.size());
  return OrdinalProperty<D>(
      std::move(name), TPropertyKind::Enumeration, std::move(get),
      [set, count](D& d, int64_t v) {
        // With the three button modes, 0 to 2 pass while -1 and 3 throw. This check also makes the
        // callers' casts to uint8_t lossless.
        if (v < 0 || v >= count) throw EPropertyValueError("Invalid property value");
        set(d, v);
      },
      0, std::move(names));
}

TP Str(std::string name, std::function<std::string(const D&)> get, std::function<void(D&, const std::string&)> set) {
  return StringProperty<D>(std::move(name), std::move(get), std::move(set));
}

// The name is only a label; the value is the common header's Color whatever name is given. The
// object class makes PropertyText show the number in hexadecimal.
TP Colour(std::string name) {
  TP p = Int(
      std::move(name), [](const D& d) -> int64_t { return d.Object.Color; },
      [](D& d, int64_t v) { d.Object.Color = static_cast<TColor>(v); });
  p.ObjectClass = kColorClass;
  return p;
}

// An entry for a sub-object, without getter or setter. Only string lists get an accessor here; the
// other parts are reached through the lookup function for their type.
TP Part(std::string name, const char* cls) {
  TP p;
  p.Name = std::move(name);
  p.Kind = TPropertyKind::Class;
  p.ObjectClass = cls;
  if (std::string(cls) == kStringsClass) {
    // The closure needs its own copy of the name, because it outlives this local entry.
    const std::string n = p.Name;
    p.StringList = [n](TRVPersistent& o) { return StringsProperty(static_cast<D&>(o).Object, n); };
  }
  return p;
}

// The value is a script id, with -1 for none. Changing the kind from Integer to Method makes
// PropertyText show the script's name in place of the number.
TP Script(std::string name, TScriptSlot slot) {
  TP p = Int(
      std::move(name), [slot](const D& d) -> int64_t { return d.Object.Script(slot); },
      [slot](D& d, int64_t v) { d.Object.SetScript(slot, static_cast<int32_t>(v)); });
  p.Kind = TPropertyKind::Method;
  p.ObjectClass = kScriptClass;
  return p;
}

// Goes through the virtual caption methods. The combo box overrides them to mean its value, and
// its table has no Caption entry.
TP CaptionProperty() {
  return Str(
      "Caption", [](const D& d) { return d.Object.GetCaption(); }, [](D& d, const std::string& s) { d.Object.SetCaption(s); });
}

// The kinds that add this entry must be the ones FontProperty accepts, or the entry would lead to
// no font.
TP FontPart() { return Part("Font", kFontClass); }

// Zero is allowed, negatives are not. The closures keep the name as a bare pointer for the error
// message, so it must outlive the tables; the callers pass literals.
TP Size(const char* name, int32_t TMyObject::*field) {
  return Int(
      name, [field](const D& d) -> int64_t { return d.Object.*field; },
      [field, name](D& d, int64_t v) {
        if (v < 0) throw EPropertyValueError(std::string(name) + " must not be negative");
        // Must come before the cast: 2147483648 does not fit the 32-bit field.
        if (v > INT32_MAX) throw EPropertyValueError("Invalid property value");
        d.Object.*field = static_cast<int32_t>(v);
      });
}

// Unlike Size, this accepts negatives, since an object may lie left of or above the origin. Tag
// uses it too, for its full 32-bit range.
TP Place(const char* name, int32_t TMyObject::*field) {
  return Int(
      name, [field](const D& d) -> int64_t { return d.Object.*field; },
      [field](D& d, int64_t v) {
        if (v < INT32_MIN || v > INT32_MAX) throw EPropertyValueError("Invalid property value");
        d.Object.*field = static_cast<int32_t>(v);
      });
}

TP NameProperty() {
  return Str(
      "Name", [](const D& d) { return d.Object.Name; },
      [](D& d, const std::string& s) {
        // The empty test is separate because IsValidObjectName accepts an empty name, which a
        // designed object may not be given.
        if (s.empty() || !IsValidObjectName(s)) throw EPropertyValueError("\"" + s + "\" is not a valid component name");
        // Duplicates are looked for only when the object belongs to a design. The object itself is
        // passed along so that the check knows who is asking.
        if (d.Design && d.Design->NameTaken(s, &d.Object))
          throw EPropertyValueError("A component named " + s + " already exists");
        d.Object.Name = s;
      });
}

// The properties every kind publishes, after the kind's own.
void AddCommon(TPropertyTable& t) {
  t.push_back(Place("Left", &TMyObject::Left));
  t.push_back(Place("Top", &TMyObject::Top));
  t.push_back(Size("Width", &TMyObject::Width));
  t.push_back(Size("Height", &TMyObject::Height));
  t.push_back(Bool(
      "Visible", [](const D& d) { return d.Object.Visible; }, [](D& d, bool b) { d.Object.Visible = b; }));
  // Goes through the virtual SetEnabled, so a kind can react to the change; Visible is written
  // straight to its field.
  t.push_back(Bool(
      "Enabled", [](const D& d) { return d.Object.Enabled; }, [](D& d, bool b) { d.Object.SetEnabled(b); }));
  t.push_back(Int(
      "Cursor", [](const D& d) -> int64_t { return d.Object.Cursor; },
      [](D& d, int64_t v) {
        // The field is an Int16, so 32768 is refused here rather than wrapped to a negative number
        // by the cast.
        if (v < INT16_MIN || v > INT16_MAX) throw EPropertyValueError("Invalid property value");
        d.Object.Cursor = static_cast<int16_t>(v);
      }));
  t.push_back(Bool(
      "IncludeOnSubmit", [](const D& d) { return d.Object.IncludeOnSubmit; },
      [](D& d, bool b) { d.Object.IncludeOnSubmit = b; }));
  t.push_back(Place("Tag", &TMyObject::Tag));
}

// In the order of TButtonMode, as the index is what gets stored.
const std::vector<std::string> kButtonModes = {"Normal", "SubmitForm", "ResetForm"};

// Works on the shared base class, so the push button and the picture button can both use it.
TP ButtonMode() {
  return Enum(
      "Mode", kButtonModes, [](const D& d) -> int64_t { return As<TMyButtonBase>(d).Mode; },
      [](D& d, int64_t v) { As<TMyButtonBase>(d).Mode = static_cast<uint8_t>(v); });
}

TP SubmitValue() {
  return Str(
      "SubmitValue", [](const D& d) { return As<TMyButtonBase>(d).SubmitValue; },
      [](D& d, const std::string& s) { As<TMyButtonBase>(d).SubmitValue = s; });
}

// The order of an entry in the table is fixed here: Name first, then the kind's own properties,
// then the common ones.
TPropertyTable BuildTable(int16_t kind) {
  TPropertyTable t;
  t.push_back(NameProperty());
  switch (kind) {
    case okForm:
      t.push_back(CaptionProperty());
      t.push_back(Colour("Color"));
      t.push_back(Enum(
          "BorderStyle", {"fbsDialog", "fbsSingle", "fbsNone", "fbsSizeable", "fbsToolWindow", "fbsSizeToolWin", "fbsHint"},
          [](const D& d) -> int64_t { return As<TMyForm>(d).BorderStyle; },
          [](D& d, int64_t v) { As<TMyForm>(d).BorderStyle = static_cast<uint8_t>(v); }));
      // Seventeen names matching TFormPosition one for one, from 0 for fpoDesigned to 16 for
      // fpoBottomRightScreen.
      t.push_back(Enum(
          "Position",
          {"fpoDesigned", "fpoDefault", "fpoDefaultPosOnly", "fpoDefaultSizeOnly", "fpoScreenCenter", "fpoDesktopCenter",
           "fpoMainFormCenter", "fpoOwnerFormCenter", "fpoAboveTaskbarLeft", "fpoAboveTaskBarCenter",
           "fpoAboveTaskbarRight", "fpoTopLeftScreen", "fpoTopCenterScreen", "fpoTopRightScreen", "fpoBottomLeftScreen",
           "fpoBottomCenterScreen", "fpoBottomRightScreen"},
          [](const D& d) -> int64_t { return As<TMyForm>(d).Position; },
          [](D& d, int64_t v) { As<TMyForm>(d).Position = static_cast<uint8_t>(v); }));
      {
        // A set of bits, where name i stands for bit i. The setter masks instead of throwing: 0x1F
        // is stored as 0x0F, dropping the bit that has no name.
        TP icons = OrdinalProperty<D>(
            "BorderIcons", TPropertyKind::Set, [](const D& d) -> int64_t { return As<TMyForm>(d).BorderIcons; },
            [](D& d, int64_t v) { As<TMyForm>(d).BorderIcons = static_cast<uint8_t>(v & 0x0F); }, 0,
            {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
        t.push_back(std::move(icons));
      }
      t.push_back(Part("Background", kPictureClass));
      t.push_back(Bool(
          "Borderless", [](const D& d) { return As<TMyForm>(d).Borderless; },
          [](D& d, bool b) { As<TMyForm>(d).Borderless = b; }));
      t.push_back(Str(
          "ActionURL", [](const D& d) { return As<TMyForm>(d).ActionURL; },
          [](D& d, const std::string& s) { As<TMyForm>(d).ActionURL = s; }));
      t.push_back(Bool(
          "AlwaysOnTop", [](const D& d) { return As<TMyForm>(d).AlwaysOnTop; },
          [](D& d, bool b) { As<TMyForm>(d).AlwaysOnTop = b; }));
      t.push_back(Bool(
          "FullScreen", [](const D& d) { return As<TMyForm>(d).FullScreen; },
          [](D& d, bool b) { As<TMyForm>(d).FullScreen = b; }));
      t.push_back(Bool(
          "Dragable", [](const D& d) { return As<TMyForm>(d).Dragable; }, [](D& d, bool b) { As<TMyForm>(d).Dragable = b; }));
      // The field belongs to the common header, but only the form publishes it.
      t.push_back(Bool(
          "Showpopup", [](const D& d) { return d.Object.Showpopup; }, [](D& d, bool b) { d.Object.Showpopup = b; }));
      t.push_back(Script("_OnShow", ssOnShow));
      t.push_back(Script("_OnClose", ssOnClose));
      t.push_back(Script("_OnClick", ssOnClick));
      break;
    case okLabel:
      t.push_back(CaptionProperty());
      t.push_back(FontPart());
      t.push_back(Bool(
          "WordWrap", [](const D& d) { return As<TMyLabel>(d).WordWrap; }, [](D& d, bool b) { As<TMyLabel>(d).WordWrap = b; }));
      t.push_back(Bool(
          "AutoSize", [](const D& d) { return As<TMyLabel>(d).AutoSize; }, [](D& d, bool b) { As<TMyLabel>(d).AutoSize = b; }));
      t.push_back(Bool(
          "Transparent", [](const D& d) { return As<TMyLabel>(d).Transparent; },
          [](D& d, bool b) { As<TMyLabel>(d).Transparent = b; }));
      t.push_back(Script("_OnClick", ssOnClick));
      break;
    case okImage:
      t.push_back(Part("Image", kPictureClass));
      t.push_back(Script("_OnClick", ssOnClick));
      break;
    case okEdit:
      t.push_back(Str(
          "Text", [](const D& d) { return d.Object.Text; }, [](D& d, const std::string& s) { d.Object.Text = s; }));
      t.push_back(FontPart());
      t.push_back(Bool(
          "PasswordField", [](const D& d) { return As<TMyEdit>(d).PasswordField; },
          [](D& d, bool b) { As<TMyEdit>(d).PasswordField = b; }));
      t.push_back(Script("_OnChange", ssOnChange));
      break;
    case okButton:
      t.push_back(CaptionProperty());
      t.push_back(FontPart());
      t.push_back(ButtonMode());
      t.push_back(SubmitValue());
      t.push_back(Script("_OnClick", ssOnClick));
      break;
    case okComboBox:
      t.push_back(FontPart());
      t.push_back(Part("Items", kStringsClass));
      t.push_back(Int(
          "ItemIndex", [](const D& d) -> int64_t { return As<TMyComboBox>(d).ItemIndex; },
          [](D& d, int64_t v) {
            // -1 means no item is selected, so it is the lowest value accepted.
            if (v < -1 || v > INT32_MAX) throw EPropertyValueError("Invalid property value");
            As<TMyComboBox>(d).ItemIndex = static_cast<int32_t>(v);
          }));
      t.push_back(Enum(
          "Mode", {"ddmnormal", "ddmlist"}, [](const D& d) -> int64_t { return As<TMyComboBox>(d).Mode; },
          [](D& d, int64_t v) { As<TMyComboBox>(d).Mode = static_cast<uint8_t>(v); }));
      t.push_back(Bool(
          "Sorted", [](const D& d) { return As<TMyComboBox>(d).Sorted; }, [](D& d, bool b) { As<TMyComboBox>(d).Sorted = b; }));
      t.push_back(Script("_OnClick", ssOnClick));
      break;
    case okRadioGroup:
      t.push_back(CaptionProperty());
      t.push_back(Colour("Color"));
      t.push_back(FontPart());
      t.push_back(Part("Items", kStringsClass));
      t.push_back(Script("_OnClick", ssOnClick));
      break;
    case okListBox:
      t.push_back(FontPart());
      t.push_back(Part("Items", kStringsClass));
      t.push_back(Script("_OnClick", ssOnClick));
      break;
    case okCheckBox:
      t.push_back(CaptionProperty());
      // CheckedValue and Checked are written independently here. Changing the value does not
      // re-evaluate the tick, which happens only when a value is applied through SetValue.
      t.push_back(Str(
          "CheckedValue", [](const D& d) { return As<TMyCheckBox>(d).CheckedValue; },
          [](D& d, const std::string& s) { As<TMyCheckBox>(d).CheckedValue = s; }));
      t.push_back(Bool(
          "Checked", [](const D& d) { return As<TMyCheckBox>(d).Checked; }, [](D& d, bool b) { As<TMyCheckBox>(d).Checked = b; }));
      t.push_back(FontPart());
      t.push_back(Script("_OnClick", ssOnClick));
      break;
    case okMemo:
      t.push_back(FontPart());
      t.push_back(Part("Lines", kStringsClass));
      t.push_back(Script("_OnClick", ssOnClick));
      t.push_back(Script("_OnChange", ssOnChange));
      break;
    case okHTML:
      t.push_back(Part("HTML", kPageClass));
      t.push_back(Script("_OnComplete", ssOnComplete));
      t.push_back(Script("_OnClick", ssOnClick));
      break;
    case okFlash:
      t.push_back(Part("FlashFile", kMovieClass));
      t.push_back(Script("_OnDownloadStart", ssOnDownloadStart));
      t.push_back(Script("_OnDownloadData", ssOnDownloadData));
      t.push_back(Script("_OnDownloadEnd", ssOnDownloadEnd));
      t.push_back(Script("_OnDownloadError", ssOnDownloadError));
      break;
    case okBevel:
      t.push_back(Enum(
          "Shape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"},
          [](const D& d) -> int64_t { return As<TMyBevel>(d).Shape; },
          [](D& d, int64_t v) { As<TMyBevel>(d).Shape = static_cast<uint8_t>(v); }));
      t.push_back(Enum(
          "Style", {"bsLowered", "bsRaised"}, [](const D& d) -> int64_t { return As<TMyBevel>(d).Style; },
          [](D& d, int64_t v) { As<TMyBevel>(d).Style = static_cast<uint8_t>(v); }));
      break;
    case okBitBtn:
      t.push_back(ButtonMode());
      t.push_back(SubmitValue());
      // These names keep their leading underscore although the members have none; PictureProperty
      // compares against the same spelling.
      t.push_back(Part("_IdleBitmap", kPictureClass));
      t.push_back(Part("_HoverBitmap", kPictureClass));
      t.push_back(Part("_ClickBitmap", kPictureClass));
      t.push_back(Script("_OnClick", ssOnClick));
      // Shares slot 1 with the _OnChange of the edit and the memo; only the published name
      // differs.
      t.push_back(Script("_OnChangeBitmap", ssOnChange));
      break;
    // Drops the Name entry already added, so an unknown kind gets a wholly empty table.
    default: return {};
  }
  AddCommon(t);
  return t;
}

// Compares names without regard to letter case. The lengths are compared first, which keeps the
// index inside both strings.
bool Is(const std::string& a, const char* b) {
  if (a.size() != std::char_traits<char>::length(b)) return false;
  // The casts to unsigned char are needed because tolower is undefined for negative char values.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// The returned reference stays valid until the program ends, and objects of the same kind share
// one table. A kind outside 1 to 14 gets the empty table, not an error.
const TPropertyTable& FormObjectProperties(int16_t kind) {
  static const std::map<int16_t, TPropertyTable> tables = [] {
    std::map<int16_t, TPropertyTable> m;
    for (int16_t k = kFirstObjectKind; k <= kLastObjectKind; ++k) m[k] = BuildTable(k);
    return m;
  }();
  static const TPropertyTable none;
  const auto it = tables.find(kind);
  return it == tables.end() ? none : it->second;
}

// Choosing the table by the object's own kind is what makes the casts in As valid.
const TPropertyTable& TDesignedObject::PublishedProperties() const { return FormObjectProperties(Object.Kind()); }

// Every object carries a Font in its header, but only kinds that publish it get a pointer. The
// pointer leads into the object itself, so changes take effect directly and it must not outlive
// the object.
TMyFont* FontProperty(TMyObject& o, const std::string& name) {
  if (!Is(name, "Font")) return nullptr;
  switch (o.Kind()) {
    case okLabel: case okEdit: case okButton: case okComboBox: case okRadioGroup: case okListBox: case okCheckBox:
    case okMemo:
      return &o.Font;
    default: return nullptr;
  }
}

TStrings* StringsProperty(TMyObject& o, const std::string& name) {
  // The memo is handled first because its list is called Lines and its ItemList returns null. For
  // the other kinds ItemList decides, giving null where there are no items.
  if (o.Kind() == okMemo) return Is(name, "Lines") ? &static_cast<TMyMemo&>(o).Lines : nullptr;
  if (!Is(name, "Items")) return nullptr;
  return o.ItemList();
}

// Returns null when the kind has no such picture. Each cast is made only after the kind has been
// tested.
TMyFormBackground* PictureProperty(TMyObject& o, const std::string& name) {
  switch (o.Kind()) {
    case okForm: return Is(name, "Background") ? &static_cast<TMyForm&>(o).Background : nullptr;
    case okImage: return Is(name, "Image") ? &static_cast<TMyImage&>(o).Image : nullptr;
    case okBitBtn: {
      auto& b = static_cast<TMyBitBtn&>(o);
      if (Is(name, "_IdleBitmap")) return &b.IdleBitmap;
      if (Is(name, "_HoverBitmap")) return &b.HoverBitmap;
      if (Is(name, "_ClickBitmap")) return &b.ClickBitmap;
      return nullptr;
    }
    default: return nullptr;
  }
}

// The kind is tested before the name, so the cast is reached only for a web-page object.
TMyHTMLFile* PageProperty(TMyObject& o, const std::string& name) {
  return o.Kind() == okHTML && Is(name, "HTML") ? &static_cast<TMyHTML&>(o).HTML : nullptr;
}

TMyFlashFile* MovieProperty(TMyObject& o, const std::string& name) {
  return o.Kind() == okFlash && Is(name, "FlashFile") ? &static_cast<TMyFlash&>(o).FlashFile : nullptr;
}

// Gives the text shown for one property of d. Only script entries use scriptName, which maps a
// script id to its name.
std::string PropertyText(const TDesignedObject& d, const TPublishedProperty& p,
                         const std::function<void(int32_t, std::string&)>& scriptName) {
  const std::string cls = p.ObjectClass;
  switch (p.Kind) {
    case TPropertyKind::Boolean: return p.GetOrdinal(d) ? "True" : "False";
    case TPropertyKind::Enumeration: {
      const int64_t v = p.GetOrdinal(d);
      // The stored field is a plain byte that may hold a value without a name; such a value is
      // shown as its number instead of indexing past the list.
      return v >= 0 && v < static_cast<int64_t>(p.ValueNames.size()) ? p.ValueNames[static_cast<size_t>(v)]
                                                                      : std::to_string(v);
    }
    case TPropertyKind::Set: {
      const int64_t v = p.GetOrdinal(d);
      // BorderIcons of 7 gives [biSystemMenu,biMinimize,biMaximize] and 0 gives []. A length above
      // 1 means a name already follows the bracket, so a comma is due.
      std::string s = "[";
      for (size_t i = 0; i < p.ValueNames.size(); ++i)
        if (v & (int64_t{1} << i)) s += (s.size() > 1 ? "," : "") + p.ValueNames[i];
      return s + "]";
    }
    case TPropertyKind::String: return p.GetString(d);
    case TPropertyKind::Method:
      // An id of -1 comes out as [none].
      if (cls == kScriptClass) return GetScriptName(static_cast<int32_t>(p.GetOrdinal(d)), scriptName);
      return {};
    case TPropertyKind::Class: {
      TMyObject& o = d.Object;
      // A page or movie shows its address in mode 2, its file name in mode 1 and nothing in any
      // other mode. Other classes fall through to the class name in parentheses.
      if (const TMyHTMLFile* page = PageProperty(o, p.Name))
        return page->Mode == 2 ? page->URL : page->Mode == 1 ? page->FileName : std::string();
      if (const TMyFlashFile* movie = MovieProperty(o, p.Name))
        return movie->Mode == 2 ? movie->URL : movie->Mode == 1 ? movie->FileName : std::string();
      return "(" + cls + ")";
    }
    default: {
      const int64_t v = p.GetOrdinal(d);
      if (cls == kColorClass) {
        char buf[16];
        // Going through uint32_t keeps the result at eight digits even for a negative ordinal: 255
        // gives $000000FF and -1 gives $FFFFFFFF. That is ten characters and a terminator, within
        // the buffer.
        std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(static_cast<uint32_t>(v)));
        return buf;
      }
      return std::to_string(v);
    }
  }
}

}  // namespace tuvo

#endif  // TUVO_DESIGN_TIME

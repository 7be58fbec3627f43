// The published properties of dialog-form objects as property tables, for the form
// designer's inspector: one table per kind, with the object-valued parts (font, item
// lists, pictures, page, movie, scripts) marked by the class they hold so the
// inspector opens their editors. Setters refuse values the object cannot take.
#pragma once

#if TUVO_DESIGN_TIME

#include <stdexcept>
#include <string>

#include "model/forms/form_objects.h"
#include "util/persistent_stream.h"

namespace tuvo {

class TFormDesign;

// A value an object's property refuses (an invalid or taken name, a negative size).
class EPropertyValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Marks of TPublishedProperty::ObjectClass for properties that need their own editor.
inline constexpr const char* kColorClass = "TColor";          // integer: a screen colour
inline constexpr const char* kFontClass = "TMyFont";          // class
inline constexpr const char* kStringsClass = "TStrings";      // class: item or line list
inline constexpr const char* kPictureClass = "TMyFormBackground";
inline constexpr const char* kPageClass = "TMyHTMLFile";
inline constexpr const char* kMovieClass = "TMyFlashFile";
inline constexpr const char* kScriptClass = "TMyScript";      // method: a script id

// One object of a design as the property walk sees it. Design, when given, is where
// a new name must be free.
class TDesignedObject : public TRVPersistent {
 public:
  explicit TDesignedObject(TMyObject& Object, const TFormDesign* Design = nullptr) : Object(Object), Design(Design) {}
  std::string ClassName() const override { return Object.ClassName(); }
  const TPropertyTable& PublishedProperties() const override;
  TMyObject& Object;
  const TFormDesign* Design;
};

// The published properties of a record kind in the inspector's order; empty for a
// kind outside 1..14.
const TPropertyTable& FormObjectProperties(int16_t Kind);

// The object-valued parts a property names; null when the object has none of that name.
TMyFont* FontProperty(TMyObject& Object, const std::string& Name);
TStrings* StringsProperty(TMyObject& Object, const std::string& Name);
TMyFormBackground* PictureProperty(TMyObject& Object, const std::string& Name);
TMyHTMLFile* PageProperty(TMyObject& Object, const std::string& Name);
TMyFlashFile* MovieProperty(TMyObject& Object, const std::string& Name);

// The text the inspector shows for a property.
std::string PropertyText(const TDesignedObject& Instance, const TPublishedProperty& Property,
                         const std::function<void(int32_t ScriptId, std::string& Name)>& ScriptName = {});

}  // namespace tuvo

#endif  // TUVO_DESIGN_TIME

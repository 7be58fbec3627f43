/*
 * Walks an object's property table and turns each value into bytes, or bytes back into property
 * values. The base walk picks an operation by property kind and recurses through collections and
 * inline objects. The stream class supplies the byte layout, in which a simple value follows a key
 * that is either a dictionary index or a spelled-out name. Reading takes its order and value types
 * from the table, so both sides need matching tables, name dictionaries and include and exclude
 * lists. References by name that cannot be resolved at once wait in a queue until the outermost
 * read ends. A Stream must be set before any value is written or read.
 */
#include "util/persistent_stream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>

#include "util/report.h"

namespace tuvo {

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char matters: std::tolower has undefined behaviour for negative values,
  // which a plain char can hold for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Serves both plain property names and the "owner.object" pairs of ByReference, ignoring case in
// either.
bool Listed(const TStrings& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameName(s, name); });
}

// The kinds that go through GetOrdinal and SetOrdinal; a kind added here also needs a case in the
// ordinal read and write switches.
bool IsOrdinal(TPropertyKind k) {
  return k == TPropertyKind::Integer || k == TPropertyKind::Char || k == TPropertyKind::Boolean ||
         k == TPropertyKind::Enumeration || k == TPropertyKind::Set || k == TPropertyKind::Int64;
}

// A read value lands on the key's property only when that property can take it.
void SetOrdinalOn(TRVPersistent& instance, const TPublishedProperty* prop, int64_t value) {
  if (prop && IsOrdinal(prop->Kind) && prop->SetOrdinal) prop->SetOrdinal(instance, value);
}

}  // namespace

const TPublishedProperty* TRVPersistent::FindProperty(const std::string& name) const {
  for (const auto& p : PublishedProperties())
    if (SameName(p.Name, name)) return &p;
  return nullptr;
}

// Bit i stands for names[i], so bits 5 with names a, b, c give "[a,c]", and no bits give "[]".
// Bits without a name are left out of the text, and names past the 64th are not looked at because
// the mask has 64 bits.
std::string SetToText(int64_t bits, const std::vector<std::string>& names) {
  std::string text = "[";
  bool first = true;
  for (size_t i = 0; i < names.size() && i < 64; ++i) {
    if (!(bits & (int64_t{1} << i))) continue;
    if (!first) text += ",";
    text += names[i];
    first = false;
  }
  return text + "]";
}

// Matches names without regard to case and trims spaces around each, so "[A, c]" with names a, b,
// c gives 1 + 4 = 5. Throws on missing brackets or an unknown name instead of returning a partial
// set.
int64_t TextToSet(const std::string& text, const std::vector<std::string>& names) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') throw EPropertyReadError("Invalid set: " + text);
  int64_t bits = 0;
  const std::string body = text.substr(1, text.size() - 2);
  size_t start = 0;
  // "[]" has an empty body and skips the loop, giving 0. The <= lets a trailing comma produce one
  // more, empty name, which is then looked up like any other.
  while (start <= body.size() && !body.empty()) {
    size_t end = body.find(',', start);
    if (end == std::string::npos) end = body.size();
    std::string name = body.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    size_t i = 0;
    while (i < names.size() && !SameName(names[i], name)) ++i;
    if (i >= names.size() || i >= 64) throw EPropertyReadError("Invalid set element: " + name);
    bits |= int64_t{1} << i;
    start = end + 1;
  }
  return bits;
}

// ---------------------------------------------------------------- TRVCustomPersistent

bool TRVCustomPersistent::IsExcluded(const std::string& name) const { return Listed(Excluded, name); }

// Integer and Boolean share one layout, an enumeration is stored by its name and a set by its
// text. Stored names survive a reordering of the enumeration's values, but not a renaming.
void TRVCustomPersistent::WriteOrdProp(TRVPersistent& Instance, const TPublishedProperty& Prop) {
  const int64_t value = Prop.GetOrdinal(Instance);
  if (Prop.Kind == TPropertyKind::Int64) {
    if (value != 0) WriteInt64(Prop.Name, value);
    return;
  }
  if (value == Prop.Default && !WriteAll) return;
  switch (Prop.Kind) {
    case TPropertyKind::Integer: WriteInteger(Prop.Name, static_cast<int32_t>(value)); break;
    case TPropertyKind::Char: WriteChar(Prop.Name, static_cast<uint8_t>(value)); break;
    case TPropertyKind::Boolean: WriteInteger(Prop.Name, value != 0 ? 1 : 0); break;
    case TPropertyKind::Enumeration:
      // Without this check an out-of-range value would index past ValueNames. The write walk
      // catches nothing, so the exception reaches the caller with the earlier properties already
      // in the stream.
      if (value < 0 || value >= static_cast<int64_t>(Prop.ValueNames.size()))
        throw EWriteError("Invalid value of " + Prop.Name);
      WriteString(Prop.Name, Prop.ValueNames[static_cast<size_t>(value)]);
      break;
    case TPropertyKind::Set: WriteSet(Prop.Name, SetToText(value, Prop.ValueNames)); break;
    default: break;
  }
}

// Starts with a tag that ReadObject switches on: 1 is a reference by name, 2 is content followed
// by its own kind number (1 string list, 2 bitmap, 0 nothing). A component whose class pair is not
// in ByReference therefore leaves just 2 and 0.
void TRVCustomPersistent::WriteObject(const std::string& Name, TRVPersistent& Instance,
                                      const TPublishedProperty& Prop) {
  const TObjectKind kind = Prop.ObjectKind(Instance);
  if (Listed(ByReference, Instance.ClassName() + "." + Prop.ObjectClass) && Prop.ReferenceName) {
    WriteInt(1);
    WriteString(Name, Prop.ReferenceName(Instance));
    return;
  }
  WriteInt(2);
  if (kind == TObjectKind::StringList && Prop.StringList) {
    const TStrings& lines = *Prop.StringList(Instance);
    WriteInt(1);
    WriteInt(static_cast<int32_t>(lines.size()));
    for (const auto& line : lines) WriteStr(line);
  } else if (kind == TObjectKind::Bitmap && Prop.SaveBitmap) {
    WriteInt(2);
    TMemoryStream bmp;
    Prop.SaveBitmap(Instance, bmp);
    WriteStream(&bmp);
  } else {
    // The reader always expects a kind after the 2; "nothing more" would shift it.
    WriteInt(0);
  }
}

// Collections and inline objects are written without a tag: a collection starts with its count, an
// inline object with its first stored property. The tagged forms start with 0 for none, or with
// the 1 or 2 of WriteObject.
void TRVCustomPersistent::WriteClassProp(TRVPersistent& Instance, const TPublishedProperty& Prop) {
  const TObjectKind kind = Prop.ObjectKind ? Prop.ObjectKind(Instance) : TObjectKind::None;
  switch (kind) {
    case TObjectKind::None: WriteInt(0); break;
    case TObjectKind::Collection: WriteCollection(*Prop.Collection(Instance)); break;
    case TObjectKind::Inline: WriteProperties(*Prop.Inline(Instance)); break;
    default: WriteObject(Prop.Name, Instance, Prop); break;
  }
}

void TRVCustomPersistent::WriteProperty(TRVPersistent& Instance, const TPublishedProperty& Prop) {
  if (!Prop.Readable || IsExcluded(Prop.Name)) return;
  // A handler that sets handled replaces the whole output of this property, key included. It is
  // not asked about excluded or unreadable properties.
  if (OnWriteProperty) {
    bool handled = false;
    OnWriteProperty(*this, Instance, Prop.Name, handled);
    if (handled) return;
  }
  switch (Prop.Kind) {
    case TPropertyKind::Integer:
    case TPropertyKind::Char:
    case TPropertyKind::Boolean:
    case TPropertyKind::Enumeration:
    case TPropertyKind::Set:
    case TPropertyKind::Int64: WriteOrdProp(Instance, Prop); break;
    case TPropertyKind::Float: WriteFloat(Prop.Name, Prop.GetFloat(Instance)); break;
    case TPropertyKind::DateTime: WriteDateTime(Prop.Name, Prop.GetFloat(Instance)); break;
    case TPropertyKind::String: {
      const std::string value = Prop.GetString(Instance);
      if (!value.empty()) WriteString(Prop.Name, value);
      break;
    }
    case TPropertyKind::Class: WriteClassProp(Instance, Prop); break;
    case TPropertyKind::Method: break;
  }
}

// The kind of the walked property decides how many bytes are taken, while the key in the stream
// decides which property gets the value. Boolean is read as an integer and an enumeration as a
// string, mirroring WriteOrdProp.
void TRVCustomPersistent::ReadOrdProp(TRVPersistent& Instance, const TPublishedProperty& Prop) {
  switch (Prop.Kind) {
    case TPropertyKind::Integer:
    case TPropertyKind::Boolean: ReadInteger(Instance); break;
    case TPropertyKind::Char: ReadChar(Instance); break;
    case TPropertyKind::Enumeration: ReadString(Instance); break;
    case TPropertyKind::Set: ReadSet(Instance); break;
    case TPropertyKind::Int64: ReadInt64(Instance); break;
    default: break;
  }
}

void TRVCustomPersistent::ReadObject(TRVPersistent& Instance, const TPublishedProperty& Prop) {
  const int32_t tag = ReadInt();
  if (tag == 0) {
    if (Prop.ClearObject) Prop.ClearObject(Instance);
    return;
  }
  if (tag == 1) {
    // The key is read only to move past it; the reference is set on the property being walked.
    ReadKey(Instance);
    const std::string refName = ReadStr();
    TRVPersistent* obj = nullptr;
    if (OnFindReference) OnFindReference(*this, refName, obj);
    // The named object may not exist yet, for example when it is read later in the same walk, so a
    // failed lookup is queued rather than reported. The entry keeps a plain pointer to Instance,
    // which must stay alive until ResolveQueue runs.
    if (obj && Prop.SetReference)
      Prop.SetReference(Instance, obj);
    else
      Queue.push_back(TRVPersistentQueue{&Instance, Prop.Name, refName});
    return;
  }
  if (tag != 2) throw EReadError("Invalid object tag " + std::to_string(tag));
  const int32_t kind = ReadInt();
  if (kind == 1) {
    const int32_t count = ReadInt();
    if (count < 0) throw EReadError();
    TStrings lines;
    for (int32_t i = 0; i < count; ++i) {
      // Stops a damaged count at the end of the data instead of letting the loop run on.
      if (AtEnd()) throw EReadError();
      lines.push_back(ReadStr());
    }
    // The lines have been consumed by now even if the property has no list to take them, which
    // keeps the following values in step.
    if (Prop.StringList) *Prop.StringList(Instance) = std::move(lines);
  } else if (kind == 2) {
    TMemoryStream bmp;
    ReadStream(bmp);
    // ReadStream has just filled this buffer, so it is rewound for LoadBitmap to start at the
    // first byte.
    bmp.SetPosition(0);
    if (Prop.LoadBitmap) Prop.LoadBitmap(Instance, bmp);
  } else if (kind != 0) {
    throw EReadError("Invalid object kind " + std::to_string(kind));
  }
}

void TRVCustomPersistent::ReadClassProp(TRVPersistent& Instance, const TPublishedProperty& Prop) {
  // Since collections and inline objects carry no tag, the layout is chosen by what the instance
  // holds now. The owner must already have its collection or inline object in place before reading
  // starts.
  const TObjectKind kind = Prop.ObjectKind ? Prop.ObjectKind(Instance) : TObjectKind::None;
  if (kind == TObjectKind::Collection)
    ReadCollection(*Prop.Collection(Instance));
  else if (kind == TObjectKind::Inline)
    ReadProperties(*Prop.Inline(Instance));
  else
    ReadObject(Instance, Prop);
}

void TRVCustomPersistent::ReadProperty(TRVPersistent& Instance, const TPublishedProperty& Prop) {
  // Consumes nothing, just as WriteProperty stores nothing for an unreadable property.
  if (!Prop.Readable) return;
  switch (Prop.Kind) {
    case TPropertyKind::Float: ReadFloat(Instance); break;
    case TPropertyKind::DateTime: ReadDateTime(Instance); break;
    case TPropertyKind::String: ReadString(Instance); break;
    case TPropertyKind::Class: ReadClassProp(Instance, Prop); break;
    case TPropertyKind::Method: break;
    default: ReadOrdProp(Instance, Prop); break;
  }
}

void TRVCustomPersistent::WriteCollection(TRVPersistentCollection& Collection) {
  WriteInt(Collection.Count());
  for (int i = 0; i < Collection.Count(); ++i) WriteProperties(Collection.Item(i));
}

void TRVCustomPersistent::WriteProperties(TRVPersistent& Instance) {
  if (!Included.empty()) {
    for (const auto& name : Included) {
      const TPublishedProperty* prop = Instance.FindProperty(name);
      if (!prop) break;
      WriteProperty(Instance, *prop);
    }
    return;
  }
  for (const auto& prop : Instance.PublishedProperties()) WriteProperty(Instance, prop);
}

// Keeps one bad value from ending the walk. EPropertyReadError is caught ahead of EStreamError
// because it must not set Exhausted: its cause is a value that does not fit, not a lost position.
void TRVCustomPersistent::ReadGuarded(TRVPersistent& Instance, const TPublishedProperty& Prop) {
  try {
    ReadProperty(Instance, Prop);
  } catch (const EPropertyReadError& e) {
    ReportError("Properties read error\r" + Prop.Name + "\r" + e.what());
  } catch (const EStreamError& e) {
    // Past the end, or lost in the bytes: nothing after this reads sensibly.
    Exhausted = true;
    ReportError("Properties read error\r" + Prop.Name + "\r" + e.what());
  } catch (const std::exception& e) {
    ReportError("Properties read error\r" + Prop.Name + "\r" + e.what());
  }
}

// Nested objects come back through here, so ReadDepth tells the outermost call from the inner
// ones. Only the outermost resolves the queue, when the objects of the whole walk have been read.
void TRVCustomPersistent::ReadProperties(TRVPersistent& Instance) {
  ++ReadDepth;
  if (!Included.empty()) {
    for (const auto& name : Included) {
      if (Exhausted) break;
      const TPublishedProperty* prop = Instance.FindProperty(name);
      if (prop && !IsExcluded(prop->Name)) ReadGuarded(Instance, *prop);
    }
  } else {
    for (const auto& prop : Instance.PublishedProperties()) {
      if (Exhausted) break;
      if (!IsExcluded(prop.Name)) ReadGuarded(Instance, prop);
    }
  }
  if (--ReadDepth == 0) ResolveQueue();
}

void TRVCustomPersistent::ResolveQueue() {
  std::vector<TRVPersistentQueue> pending;
  // Emptying Queue before the callbacks run means that anything they add goes to a later pass
  // instead of changing the vector being looped over.
  pending.swap(Queue);
  for (const auto& entry : pending) {
    TRVPersistent* obj = nullptr;
    if (OnFindReference) OnFindReference(*this, entry.RefName, obj);
    // The second lookup is the last: a name still unknown is dropped without a report, and the
    // property keeps its value.
    if (!obj) continue;
    const TPublishedProperty* prop = entry.Instance->FindProperty(entry.PropName);
    if (prop && prop->SetReference) prop->SetReference(*entry.Instance, obj);
  }
}

void TRVCustomPersistent::ReadCollection(TRVPersistentCollection& Collection) {
  const int32_t n = ReadInt();
  if (n < 0) throw EReadError();
  // New items are appended behind existing ones. With 2 items present and a count of 3, items 2 to
  // 4 are read and items 0 and 1 stay untouched.
  const int first = Collection.Count();
  for (int32_t i = 0; i < n; ++i) Collection.Add();
  for (int i = first; i < Collection.Count(); ++i) ReadProperties(Collection.Item(i));
}

// ---------------------------------------------------------------- TRVPersistentStream

TStream& TRVPersistentStream::S() {
  // During a read this error is caught by ReadGuarded, which sets Exhausted, so a forgotten Stream
  // is reported once rather than for each property. During a write it reaches the caller.
  if (!Stream) throw EStreamError("No stream");
  return *Stream;
}

bool TRVPersistentStream::AtEnd() { return Stream == nullptr || Stream->Remaining() <= 0; }

// With Names holding "left" and "top", "Top" is written as 1, while "Width" becomes -1 followed by
// "width". Indexes depend on the order of Names, so the reader needs the same list in the same
// order.
void TRVPersistentStream::WriteKey(const std::string& Name) {
  const std::string lower = Lower(Name);
  for (size_t i = 0; i < Names.size(); ++i)
    if (Lower(Names[i]) == lower) {
      tuvo::WriteInteger(static_cast<int32_t>(i), S());
      return;
    }
  tuvo::WriteInteger(-1, S());
  tuvo::WriteString(lower, S());
}

// Null means that the key was read but names nothing here, either because the index lies beyond
// Names or the instance lacks the property. Callers must still read the value behind it. An index
// below -1 throws instead.
const TPublishedProperty* TRVPersistentStream::ReadKey(TRVPersistent& Instance) {
  const int32_t index = tuvo::ReadInteger(S());
  std::string name;
  if (index == -1) {
    name = tuvo::ReadString(S());
  } else if (index < -1) {
    throw EPropertyReadError("Invalid property index " + std::to_string(index));
  } else if (index < static_cast<int32_t>(Names.size())) {
    name = Names[static_cast<size_t>(index)];
  } else {
    return nullptr;
  }
  return Instance.FindProperty(name);
}

// These keyless forms carry tags, counts and list lines. The tuvo:: prefix is required where a
// member has the same name as the free function, since the member would hide it.
void TRVPersistentStream::WriteInt(int32_t Value) { tuvo::WriteInteger(Value, S()); }
void TRVPersistentStream::WriteStr(const std::string& Str) { tuvo::WriteString(Str, S()); }
void TRVPersistentStream::WriteStream(TStream* Source) { WriteSizedStream(Source, S()); }
int32_t TRVPersistentStream::ReadInt() { return tuvo::ReadInteger(S()); }
std::string TRVPersistentStream::ReadStr() { return tuvo::ReadString(S()); }
void TRVPersistentStream::ReadStream(TStream& Dest) { ReadSizedStream(Dest, S()); }

void TRVPersistentStream::WriteInteger(const std::string& Name, int32_t Value) {
  WriteKey(Name);
  tuvo::WriteInteger(Value, S());
}

void TRVPersistentStream::WriteInt64(const std::string& Name, int64_t Value) {
  WriteKey(Name);
  uint8_t bytes[8];
  // Stores the lowest byte first whatever the machine's own byte order: 258 becomes 2, 1 and six
  // zeros. Shifting as unsigned keeps negative values well defined.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(Value) >> (8 * i));
  S().WriteBuffer(bytes, 8);
}

void TRVPersistentStream::WriteChar(const std::string& Name, uint8_t Value) {
  WriteKey(Name);
  WriteByte(Value, S());
}

void TRVPersistentStream::WriteDateTime(const std::string& Name, double Value) { WriteFloat(Name, Value); }
// A set is laid out exactly like a string, so only the property's kind tells the two apart.
void TRVPersistentStream::WriteSet(const std::string& Name, const std::string& Text) { WriteString(Name, Text); }

void TRVPersistentStream::WriteString(const std::string& Name, const std::string& Value) {
  WriteKey(Name);
  tuvo::WriteString(Value, S());
}

void TRVPersistentStream::WriteFloat(const std::string& Name, double Value) {
  WriteKey(Name);
  WriteDouble(S(), Value);
}

void TRVPersistentStream::ReadInteger(TRVPersistent& Instance) {
  const TPublishedProperty* prop = ReadKey(Instance);
  // The value is read before prop is tested, here and in the other typed reads, so that an unknown
  // key still moves the stream to the next value.
  const int32_t value = tuvo::ReadInteger(S());
  // Any nonzero number becomes 1 for a Boolean, so setters see just 0 or 1.
  SetOrdinalOn(Instance, prop, prop && prop->Kind == TPropertyKind::Boolean ? (value != 0 ? 1 : 0) : value);
}

void TRVPersistentStream::ReadInt64(TRVPersistent& Instance) {
  const TPublishedProperty* prop = ReadKey(Instance);
  uint8_t bytes[8];
  S().ReadBuffer(bytes, 8);
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t{bytes[i]} << (8 * i);
  SetOrdinalOn(Instance, prop, static_cast<int64_t>(value));
}

void TRVPersistentStream::ReadChar(TRVPersistent& Instance) {
  const TPublishedProperty* prop = ReadKey(Instance);
  SetOrdinalOn(Instance, prop, ReadByte(S()));
}

void TRVPersistentStream::ReadDateTime(TRVPersistent& Instance) { ReadFloat(Instance); }

void TRVPersistentStream::ReadSet(TRVPersistent& Instance) {
  const TPublishedProperty* prop = ReadKey(Instance);
  const std::string text = tuvo::ReadString(S());
  // The text has been consumed before TextToSet can throw, so a bad element costs this property
  // alone and the walk continues at the next value.
  if (prop && prop->Kind == TPropertyKind::Set && prop->SetOrdinal)
    prop->SetOrdinal(Instance, TextToSet(text, prop->ValueNames));
}

void TRVPersistentStream::ReadString(TRVPersistent& Instance) {
  const TPublishedProperty* prop = ReadKey(Instance);
  const std::string text = tuvo::ReadString(S());
  if (!prop) return;
  // Strings and enumerations share this layout, and the kind of the property named by the key
  // decides how the text is used.
  if (prop->Kind == TPropertyKind::String && prop->SetString) {
    prop->SetString(Instance, text);
  } else if (prop->Kind == TPropertyKind::Enumeration && prop->SetOrdinal) {
    for (size_t i = 0; i < prop->ValueNames.size(); ++i)
      if (SameName(prop->ValueNames[i], text)) {
        prop->SetOrdinal(Instance, static_cast<int64_t>(i));
        return;
      }
    // Thrown after the whole value was read, as the type EPropertyReadError promises, so the walk
    // can continue.
    throw EPropertyReadError("Invalid property value " + text);
  }
}

void TRVPersistentStream::ReadFloat(TRVPersistent& Instance) {
  const TPublishedProperty* prop = ReadKey(Instance);
  const double value = ReadDouble(S());
  // Accepts both kinds because WriteDateTime and ReadDateTime pass straight through to the float
  // forms.
  if (prop && (prop->Kind == TPropertyKind::Float || prop->Kind == TPropertyKind::DateTime) && prop->SetFloat)
    prop->SetFloat(Instance, value);
}

void TRVPersistentStream::WriteCollection(TRVPersistentCollection& Collection) {
  TRVCustomPersistent::WriteCollection(Collection);
}

void TRVPersistentStream::ReadCollection(TRVPersistentCollection& Collection) {
  const int32_t n = tuvo::ReadInteger(S());
  // Items that store something take at least one byte each: a larger count (beyond a
  // modest number of empty items) is damage, refused before anything is allocated.
  if (n < 0 || (n > S().Remaining() && n > 65536)) throw EReadError("Invalid item count " + std::to_string(n));
  const int first = Collection.Count();
  for (int32_t i = 0; i < n; ++i) Collection.Add();
  // Once Exhausted is set the remaining new items stay in the collection as Add made them, with
  // none of their properties read.
  for (int i = first; i < Collection.Count() && !Exhausted; ++i) ReadProperties(Collection.Item(i));
}

}  // namespace tuvo

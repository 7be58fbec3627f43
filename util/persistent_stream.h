// Published properties written to a binary stream and read back. C++ has no run-time
// list of an object's properties, so every class that takes part describes its own in
// a property table; the same tables serve the form designer's inspector and the XML
// readers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "util/stream.h"
#include "util/stream_io.h"

namespace tuvo {

// A stream that reads but holds something the properties cannot take (an unknown
// index, object tag, enumeration name); unlike a read past the end, the values
// after it can still be read.
class EPropertyReadError : public EReadError {
 public:
  using EReadError::EReadError;
};

enum class TPropertyKind {
  Integer,
  Char,
  Boolean,
  Enumeration,
  Set,
  Float,
  DateTime,
  String,
  Int64,
  Class,
  Method,  // listed for the inspector; never stored
};

// What a class-typed property holds at the moment.
enum class TObjectKind {
  None,
  Collection,  // items with their own properties
  Inline,      // an object of the owner's own class: its properties inline
  StringList,
  Bitmap,
  Component,   // another object, stored by name when the pair is listed ByReference
  Other,
};

class TRVPersistent;
class TRVPersistentCollection;

// One published property. Only the accessors of its kind are set; a property without
// a getter (Readable false) is neither written nor read.
struct TPublishedProperty {
  std::string Name;
  TPropertyKind Kind = TPropertyKind::Integer;
  bool Readable = true;
  int64_t Default = 0;                  // ordinal kinds: the declared default
  std::vector<std::string> ValueNames;  // enumeration values, set elements (bit i = name i)
  std::function<int64_t(const TRVPersistent&)> GetOrdinal;  // integer, char, Boolean, enumeration, set, Int64
  std::function<void(TRVPersistent&, int64_t)> SetOrdinal;
  std::function<double(const TRVPersistent&)> GetFloat;
  std::function<void(TRVPersistent&, double)> SetFloat;
  std::function<std::string(const TRVPersistent&)> GetString;
  std::function<void(TRVPersistent&, const std::string&)> SetString;

  // Class-typed properties.
  std::string ObjectClass;  // class name of the objects it holds (ByReference pairs)
  std::function<TObjectKind(const TRVPersistent&)> ObjectKind;
  std::function<TRVPersistentCollection*(TRVPersistent&)> Collection;
  std::function<TRVPersistent*(TRVPersistent&)> Inline;
  std::function<TStrings*(TRVPersistent&)> StringList;  // created when there is none
  std::function<void(const TRVPersistent&, TStream&)> SaveBitmap;  // a Windows BMP
  std::function<void(TRVPersistent&, TStream&)> LoadBitmap;        // created when there is none
  std::function<std::string(const TRVPersistent&)> ReferenceName;
  std::function<void(TRVPersistent&, TRVPersistent*)> SetReference;
  std::function<void(TRVPersistent&)> ClearObject;  // the property := none
};

using TPropertyTable = std::vector<TPublishedProperty>;

class TRVPersistent {
 public:
  virtual ~TRVPersistent() = default;
  virtual std::string ClassName() const = 0;
  // In declaration order, which is the order they are written in.
  virtual const TPropertyTable& PublishedProperties() const = 0;
  // Without regard to case; null when the class has no such property.
  const TPublishedProperty* FindProperty(const std::string& name) const;
};

class TRVPersistentCollection {
 public:
  virtual ~TRVPersistentCollection() = default;
  virtual int Count() const = 0;
  virtual TRVPersistent& Item(int index) = 0;
  virtual TRVPersistent& Add() = 0;
};

// Table builders for a class T: accessors are given as lambdas over T.
template <class T>
TPublishedProperty OrdinalProperty(std::string name, TPropertyKind kind, std::function<int64_t(const T&)> get,
                                   std::function<void(T&, int64_t)> set, int64_t def = 0,
                                   std::vector<std::string> valueNames = {}) {
  TPublishedProperty p;
  p.Name = std::move(name);
  p.Kind = kind;
  p.Default = def;
  p.ValueNames = std::move(valueNames);
  p.Readable = static_cast<bool>(get);
  if (get) p.GetOrdinal = [get](const TRVPersistent& o) { return get(static_cast<const T&>(o)); };
  if (set) p.SetOrdinal = [set](TRVPersistent& o, int64_t v) { set(static_cast<T&>(o), v); };
  return p;
}

template <class T>
TPublishedProperty StringProperty(std::string name, std::function<std::string(const T&)> get,
                                  std::function<void(T&, const std::string&)> set) {
  TPublishedProperty p;
  p.Name = std::move(name);
  p.Kind = TPropertyKind::String;
  p.Readable = static_cast<bool>(get);
  if (get) p.GetString = [get](const TRVPersistent& o) { return get(static_cast<const T&>(o)); };
  if (set) p.SetString = [set](TRVPersistent& o, const std::string& v) { set(static_cast<T&>(o), v); };
  return p;
}

template <class T>
TPublishedProperty FloatProperty(std::string name, std::function<double(const T&)> get,
                                 std::function<void(T&, double)> set, bool dateTime = false) {
  TPublishedProperty p;
  p.Name = std::move(name);
  p.Kind = dateTime ? TPropertyKind::DateTime : TPropertyKind::Float;
  p.Readable = static_cast<bool>(get);
  if (get) p.GetFloat = [get](const TRVPersistent& o) { return get(static_cast<const T&>(o)); };
  if (set) p.SetFloat = [set](TRVPersistent& o, double v) { set(static_cast<T&>(o), v); };
  return p;
}

// An entry of the read queue: a reference by name not yet resolved.
struct TRVPersistentQueue {
  TRVPersistent* Instance = nullptr;
  std::string PropName;
  std::string RefName;
};

// Walks property tables and hands each value to the typed operations below; the
// stream form implements them.
class TRVCustomPersistent {
 public:
  virtual ~TRVCustomPersistent() = default;

  bool WriteAll = false;  // write ordinals even at their declared default
  TStrings Excluded;      // never written or read
  TStrings Included;      // when not empty: only these, in this order
  TStrings ByReference;   // lower-case "ownerclass.objectclass" pairs stored by name
  std::function<void(TRVCustomPersistent& Sender, TRVPersistent& Instance, const std::string& PropName,
                     bool& Handled)>
      OnWriteProperty;
  std::function<void(TRVCustomPersistent& Sender, const std::string& RefName, TRVPersistent*& Obj)>
      OnFindReference;

  // ---- keyless and keyed values ----
  virtual void WriteInt(int32_t Value) = 0;
  virtual void WriteStr(const std::string& S) = 0;
  virtual void WriteStream(TStream* Stream) = 0;
  virtual int32_t ReadInt() = 0;
  virtual std::string ReadStr() = 0;
  virtual void ReadStream(TStream& Stream) = 0;
  virtual void WriteInteger(const std::string& Name, int32_t Value) = 0;
  virtual void WriteInt64(const std::string& Name, int64_t Value) = 0;
  virtual void WriteChar(const std::string& Name, uint8_t Value) = 0;
  virtual void WriteDateTime(const std::string& Name, double Value) = 0;
  virtual void WriteSet(const std::string& Name, const std::string& Text) = 0;
  virtual void WriteString(const std::string& Name, const std::string& Value) = 0;
  virtual void WriteFloat(const std::string& Name, double Value) = 0;

  // ---- the walk ----
  virtual void WriteOrdProp(TRVPersistent& Instance, const TPublishedProperty& Prop);
  virtual void WriteObject(const std::string& Name, TRVPersistent& Instance, const TPublishedProperty& Prop);
  virtual void WriteClassProp(TRVPersistent& Instance, const TPublishedProperty& Prop);
  virtual void WriteProperty(TRVPersistent& Instance, const TPublishedProperty& Prop);
  virtual void ReadOrdProp(TRVPersistent& Instance, const TPublishedProperty& Prop);
  // Each reads a key and a value and sets the value on the property the key names;
  // a key the instance does not know drops the value.
  virtual void ReadInteger(TRVPersistent& Instance) = 0;
  virtual void ReadInt64(TRVPersistent& Instance) = 0;
  virtual void ReadChar(TRVPersistent& Instance) = 0;
  virtual void ReadDateTime(TRVPersistent& Instance) = 0;
  virtual void ReadSet(TRVPersistent& Instance) = 0;
  virtual void ReadString(TRVPersistent& Instance) = 0;
  virtual void ReadFloat(TRVPersistent& Instance) = 0;
  virtual void ReadObject(TRVPersistent& Instance, const TPublishedProperty& Prop);
  virtual void ReadClassProp(TRVPersistent& Instance, const TPublishedProperty& Prop);
  virtual void ReadProperty(TRVPersistent& Instance, const TPublishedProperty& Prop);
  virtual void WriteCollection(TRVPersistentCollection& Collection);
  virtual void WriteProperties(TRVPersistent& Instance);
  // A property that fails to read shows "Properties read error", its name and the
  // error's text, and the walk goes on with the next one.
  virtual void ReadProperties(TRVPersistent& Instance);
  virtual void ReadCollection(TRVPersistentCollection& Collection);

 protected:
  // Reads the key of a keyed value: the property of the instance it names, or null.
  virtual const TPublishedProperty* ReadKey(TRVPersistent& Instance) = 0;
  // Nothing is left to read.
  virtual bool AtEnd() { return false; }
  // True once a read ran past the end: the rest of the walk is skipped rather than
  // reporting every remaining property of every remaining item.
  bool Exhausted = false;
  bool IsExcluded(const std::string& name) const;
  std::vector<TRVPersistentQueue> Queue;

 private:
  void ResolveQueue();
  void ReadGuarded(TRVPersistent& Instance, const TPublishedProperty& Prop);
  int ReadDepth = 0;
};

// The stream form: keys are dictionary indexes, or -1 and the lower-case name.
class TRVPersistentStream : public TRVCustomPersistent {
 public:
  TStrings Names;             // lower-case property names keyed by index
  TStream* Stream = nullptr;  // set by the caller

  void WriteInt(int32_t Value) override;
  void WriteStr(const std::string& S) override;
  void WriteStream(TStream* Source) override;
  int32_t ReadInt() override;
  std::string ReadStr() override;
  void ReadStream(TStream& Dest) override;
  void WriteInteger(const std::string& Name, int32_t Value) override;
  void WriteInt64(const std::string& Name, int64_t Value) override;
  void WriteChar(const std::string& Name, uint8_t Value) override;
  void WriteDateTime(const std::string& Name, double Value) override;
  void WriteSet(const std::string& Name, const std::string& Text) override;
  void WriteString(const std::string& Name, const std::string& Value) override;
  void WriteFloat(const std::string& Name, double Value) override;
  void ReadInteger(TRVPersistent& Instance) override;
  void ReadInt64(TRVPersistent& Instance) override;
  void ReadChar(TRVPersistent& Instance) override;
  void ReadDateTime(TRVPersistent& Instance) override;
  void ReadSet(TRVPersistent& Instance) override;
  void ReadString(TRVPersistent& Instance) override;
  void ReadFloat(TRVPersistent& Instance) override;
  void WriteCollection(TRVPersistentCollection& Collection) override;
  // Int32 count, that many new items, then each item's properties. A count the stream
  // cannot hold raises EReadError before any item is made.
  void ReadCollection(TRVPersistentCollection& Collection) override;

 protected:
  const TPublishedProperty* ReadKey(TRVPersistent& Instance) override;
  bool AtEnd() override;

 private:
  TStream& S();
  void WriteKey(const std::string& Name);
};

// "[a,b]" from the set's bits; and back (unknown names are an error).
std::string SetToText(int64_t bits, const std::vector<std::string>& names);
int64_t TextToSet(const std::string& text, const std::vector<std::string>& names);

}  // namespace tuvo

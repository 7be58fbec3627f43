/*
 * Checks property streaming at byte level: objects are written through their property tables and
 * compared with bytes built by hand, or hand-made bytes are read into fresh objects. Bytes
 * assembles the expected stream, TSample supplies the table that the stream walks, and Write and
 * Read each run one pass over a memory stream. A stored value follows a key, which is either an
 * index into Names or -1 and a name. Properties come in table order, and Included narrows the
 * walk. Reports takes over the report handler while it lives, so a test that looks at messages
 * must create it before reading.
 */
#include "util/persistent_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "util/report.h"
#include "util/stream_io.h"

namespace tuvo {
namespace {

// Little-endian bytes written by hand from the stream's layout.
struct Bytes {
  std::vector<uint8_t> b;
  // Returns the object itself, as the other writers do, so that a whole record can be chained in
  // one expression.
  Bytes& i8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& i32(int32_t v) {
    // Goes through uint32_t so that the shift also works on the bits of a negative number: 256
    // gives 00 01 00 00, and -1 gives four FF bytes.
    for (int i = 0; i < 4; ++i) i8(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  // The text is followed by a single zero byte and has no length in front, so an empty string is
  // just that zero.
  Bytes& z(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return i8(0);
  }
  Bytes& f64(double d) {
    uint64_t u;
    // Copies the bits of the double unchanged. The shifts below then put the low byte first
    // whatever the byte order of the host.
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) i8(uint8_t(u >> (8 * i)));
    return *this;
  }
};

// A class with one property of every stored kind.
class TSample : public TRVPersistent {
 public:
  // The initial values of Count and Letter repeat the defaults given to their table entries. The
  // two must agree, or a fresh object would no longer have these properties left out when WriteAll
  // is off.
  int32_t Count = 5;
  uint8_t Letter = 'a';
  bool Flag = false;
  int64_t Mode = 0;  // enumeration: mNone, mOne, mTwo
  int64_t Options = 0;  // set of oA, oB, oC
  double Ratio = 0;
  std::string Caption;
  int64_t Big = 0;
  TStrings Lines;
  bool HasLines = false;
  std::unique_ptr<TSample> Child;  // an object of the same class: inline

  std::string ClassName() const override { return "TSample"; }
  const TPropertyTable& PublishedProperties() const override {
    // Built once, on the first call, and shared by all instances, so the accessors get their
    // object as an argument and capture nothing. The order of the push_back calls is the order in
    // the stream, and the expected bytes in the tests depend on it.
    static const TPropertyTable t = [] {
      TPropertyTable t;
      t.push_back(OrdinalProperty<TSample>(
          "Count", TPropertyKind::Integer, [](const TSample& s) { return int64_t{s.Count}; },
          [](TSample& s, int64_t v) {
            // A setter refuses a value by throwing. The reader turns this into a report that names
            // the property and carries this text, then goes on with the next property.
            if (v < 0) throw std::runtime_error("Count may not be negative");
            s.Count = int32_t(v);
          },
          5));
      t.push_back(OrdinalProperty<TSample>(
          "Letter", TPropertyKind::Char, [](const TSample& s) { return int64_t{s.Letter}; },
          [](TSample& s, int64_t v) { s.Letter = uint8_t(v); }, 'a'));
      t.push_back(OrdinalProperty<TSample>(
          "Flag", TPropertyKind::Boolean, [](const TSample& s) { return int64_t{s.Flag}; },
          [](TSample& s, int64_t v) { s.Flag = v != 0; }));
      t.push_back(OrdinalProperty<TSample>(
          "Mode", TPropertyKind::Enumeration, [](const TSample& s) { return s.Mode; },
          [](TSample& s, int64_t v) { s.Mode = v; }, 0, {"mNone", "mOne", "mTwo"}));
      // Bit n of the value stands for the name at position n: 5 is binary 101 and is written as
      // [oA,oC].
      t.push_back(OrdinalProperty<TSample>(
          "Options", TPropertyKind::Set, [](const TSample& s) { return s.Options; },
          [](TSample& s, int64_t v) { s.Options = v; }, 0, {"oA", "oB", "oC"}));
      t.push_back(FloatProperty<TSample>(
          "Ratio", [](const TSample& s) { return s.Ratio; }, [](TSample& s, double v) { s.Ratio = v; }));
      t.push_back(StringProperty<TSample>(
          "Caption", [](const TSample& s) { return s.Caption; },
          [](TSample& s, const std::string& v) { s.Caption = v; }));
      t.push_back(OrdinalProperty<TSample>(
          "Big", TPropertyKind::Int64, [](const TSample& s) { return s.Big; },
          [](TSample& s, int64_t v) { s.Big = v; }));
      TPublishedProperty lines;
      lines.Name = "Lines";
      lines.Kind = TPropertyKind::Class;
      lines.ObjectClass = "TStringList";
      // HasLines decides whether a list exists, not the number of lines, so an empty list can be
      // told apart from no list.
      lines.ObjectKind = [](const TRVPersistent& o) {
        return static_cast<const TSample&>(o).HasLines ? TObjectKind::StringList : TObjectKind::None;
      };
      lines.StringList = [](TRVPersistent& o) {
        auto& s = static_cast<TSample&>(o);
        // Handing out the list also marks it as present. Without this, lines read from a stream
        // would be there but would not be written again.
        s.HasLines = true;
        return &s.Lines;
      };
      lines.ClearObject = [](TRVPersistent& o) {
        auto& s = static_cast<TSample&>(o);
        s.HasLines = false;
        s.Lines.clear();
      };
      t.push_back(std::move(lines));
      TPublishedProperty child;
      child.Name = "Child";
      child.Kind = TPropertyKind::Class;
      child.ObjectClass = "TSample";
      child.ObjectKind = [](const TRVPersistent& o) {
        return static_cast<const TSample&>(o).Child ? TObjectKind::Inline : TObjectKind::None;
      };
      // Returns a plain pointer while Child keeps ownership. It is null when there is no child,
      // which is why a test must create the child before reading into it.
      child.Inline = [](TRVPersistent& o) -> TRVPersistent* { return static_cast<TSample&>(o).Child.get(); };
      child.ClearObject = [](TRVPersistent& o) { static_cast<TSample&>(o).Child.reset(); };
      t.push_back(std::move(child));
      return t;
    }();
    return t;
  }
};

class TSamples : public TRVPersistentCollection {
 public:
  std::vector<std::unique_ptr<TSample>> items;
  int Count() const override { return int(items.size()); }
  // A negative index becomes a huge size_t, so at() throws for it just as it does for one past the
  // end.
  TRVPersistent& Item(int i) override { return *items.at(size_t(i)); }
  TRVPersistent& Add() override {
    // Items are held by pointer, so a reference returned earlier stays valid when the vector
    // grows.
    items.push_back(std::make_unique<TSample>());
    return *items.back();
  }
};

struct Reports {
  std::vector<std::string> errors;
  ReportHandler saved;
  Reports() {
    // The handler keeps the address of this object, so a Reports has to stay where it was built
    // until its destructor puts the former handler back.
    saved = SetReportHandler([this](ReportKind, const std::string& text) { errors.push_back(text); });
  }
  ~Reports() { SetReportHandler(saved); }
};

// An empty included list means that the whole table is walked. The bytes are returned as a copy
// because the stream ends with this call.
std::vector<uint8_t> Write(TSample& s, bool writeAll, const TStrings& names, const TStrings& included = {}) {
  TMemoryStream m;
  TRVPersistentStream ps;
  ps.WriteAll = writeAll;
  ps.Names = names;
  ps.Included = included;
  ps.Stream = &m;
  ps.WriteProperties(s);
  return m.Bytes();
}

void Read(TSample& s, const std::vector<uint8_t>& bytes, const TStrings& names, const TStrings& included = {}) {
  TMemoryStream m(bytes);
  TRVPersistentStream ps;
  ps.Names = names;
  ps.Included = included;
  ps.Stream = &m;
  ps.ReadProperties(s);
}

TEST(PersistentStream, EveryKindIsKeyedAndWrittenInItsOwnForm) {
  TSample s;
  s.Count = 7;
  s.Letter = 'Q';
  s.Flag = true;
  s.Mode = 2;
  s.Options = 5;
  s.Ratio = 1.5;
  s.Caption = "Hi";
  s.Big = int64_t{1} << 40;
  s.HasLines = true;
  s.Lines = {"x", "yz"};
  // Names in the dictionary are keyed by index; the others by -1 and the lower-case name.
  const auto got = Write(s, false, {"count", "flag"});
  Bytes want;
  want.i32(0).i32(7);
  want.i32(-1).z("letter").i8('Q');
  // Flag is entry 1 of the dictionary, so the first 1 is its key and the second its value. A
  // Boolean takes four bytes here, unlike the single byte of a Char.
  want.i32(1).i32(1);
  want.i32(-1).z("mode").z("mTwo");
  want.i32(-1).z("options").z("[oA,oC]");
  want.i32(-1).z("ratio").f64(1.5);
  want.i32(-1).z("caption").z("Hi");
  // A 64-bit value is stored as two 32-bit halves, low half first: 2^40 has 0 in the low half and
  // 2^8 = 256 in the high one.
  want.i32(-1).z("big").i32(0).i32(256);
  // The leading 1 says that an object follows, then comes the count of 2 and the lines themselves.
  want.i32(2).i32(1).i32(2).z("x").z("yz");  // string list, no key
  want.i32(0);                               // no child object
  EXPECT_EQ(got, want.b);
}

TEST(PersistentStream, DefaultsAndEmptyValuesAreLeftOutUnlessWriteAll) {
  TSample s;  // every ordinal at its default, empty caption, Big 0
  Bytes without;
  // Ratio is written even at 0, since a float has no default to compare with. The two zeros after
  // it are the missing Lines and Child.
  without.i32(-1).z("ratio").f64(0).i32(0).i32(0);
  EXPECT_EQ(Write(s, false, {}), without.b);
  Bytes with;
  with.i32(-1).z("count").i32(5).i32(-1).z("letter").i8('a').i32(-1).z("flag").i32(0);
  with.i32(-1).z("mode").z("mNone").i32(-1).z("options").z("[]").i32(-1).z("ratio").f64(0).i32(0).i32(0);
  EXPECT_EQ(Write(s, true, {}), with.b) << "an empty string and a 64-bit 0 are never written";
}

TEST(PersistentStream, WrittenWithEverythingItReadsBackTheSameValues) {
  TSample s;
  // Differs from the 5 that a new TSample starts with, so the check below fails if the value is
  // not read.
  s.Count = 0;
  s.Letter = 'z';
  s.Flag = true;
  s.Mode = 1;
  s.Options = 6;
  s.Ratio = -2.25;
  s.Caption = "Text";
  // A negative value fills the high half with ones, which shows that both halves are joined with
  // the right sign.
  s.Big = -3;
  s.HasLines = true;
  s.Lines = {"one"};
  s.Child = std::make_unique<TSample>();
  s.Child->Count = 9;
  s.Child->Caption = "inner";
  s.Child->Big = 1;
  const TStrings names = {"count", "caption"};
  const auto bytes = Write(s, true, names);
  TSample r;
  r.Child = std::make_unique<TSample>();  // the reader fills the object it finds
  Reports reports;
  Read(r, bytes, names);
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_EQ(r.Count, 0);
  EXPECT_EQ(r.Letter, 'z');
  EXPECT_TRUE(r.Flag);
  EXPECT_EQ(r.Mode, 1);
  EXPECT_EQ(r.Options, 6);
  EXPECT_EQ(r.Ratio, -2.25);
  EXPECT_EQ(r.Caption, "Text");
  EXPECT_EQ(r.Big, -3);
  EXPECT_EQ(r.Lines, TStrings{"one"});
  ASSERT_TRUE(r.Child);
  EXPECT_EQ(r.Child->Count, 9);
  EXPECT_EQ(r.Child->Caption, "inner");
}

TEST(PersistentStream, ANameFromTheStreamFindsThePropertyWhateverItsCase) {
  TSample r;
  Bytes b;
  // Included stops the walk after Count, so the stream needs to hold nothing more than this one
  // property.
  b.i32(-1).z("COUNT").i32(42);
  Read(r, b.b, {}, {"Count"});
  EXPECT_EQ(r.Count, 42);
}

TEST(PersistentStream, UnknownNamesAndIndexesPastTheDictionaryDropTheirValues) {
  Reports reports;
  TSample r;
  // Walk Count, Letter, Caption: the first key names no property, the second lies
  // beyond the dictionary, the third is fine. The dropped values are still consumed.
  Bytes b;
  // The property whose turn it is sets the size of the dropped value: four bytes for Count here,
  // one for Letter on the next line. With a wrong size the key of Caption would be read from the
  // wrong place.
  b.i32(-1).z("nosuch").i32(99);
  b.i32(7).i8('x');
  b.i32(-1).z("caption").z("kept");
  Read(r, b.b, {"count"}, {"Count", "Letter", "Caption"});
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_EQ(r.Count, 5);
  EXPECT_EQ(r.Letter, 'a');
  EXPECT_EQ(r.Caption, "kept");
}

TEST(PersistentStream, AFailingPropertyIsReportedOnceAndTheWalkGoesOn) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  std::vector<Case> cases;
  // No value follows this key, so the reader has to give up on the property right after the key
  // for the caption to be found.
  cases.push_back({"index below -1", Bytes().i32(-2), "Properties read error\rCount\rInvalid property index -2"});
  cases.push_back({"refused value", Bytes().i32(0).i32(-1), "Properties read error\rCount\rCount may not be negative"});
  cases.push_back({"unknown enumeration name", Bytes().i32(-1).z("mode").z("mFour"),
                   "Properties read error\rMode\rInvalid property value mFour"});
  for (auto& c : cases) {
    Reports reports;
    TSample r;
    // Picks the property that leads the walk, because the message names the one being read and not
    // the name in the stream.
    const bool mode = std::string(c.what) == "unknown enumeration name";
    Bytes b = c.bytes;
    b.i32(-1).z("caption").z("after");
    Read(r, b.b, {"count"}, {mode ? "Mode" : "Count", "Caption"});
    EXPECT_EQ(reports.errors, std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(r.Caption, "after") << c.what;
  }
}

TEST(PersistentStream, CollectionsCountTheirItemsAndReadIntoNewOnes) {
  TSamples list;
  for (int i = 0; i < 3; ++i) static_cast<TSample&>(list.Add()).Count = 10 + i;
  TMemoryStream m;
  TRVPersistentStream w;
  w.WriteAll = true;
  w.Included = {"Count"};
  w.Stream = &m;
  w.WriteCollection(list);
  // The stream starts with the item count, and the items follow one after another with nothing
  // between them.
  EXPECT_EQ(m.Bytes(), Bytes().i32(3).i32(-1).z("count").i32(10).i32(-1).z("count").i32(11)
                           .i32(-1).z("count").i32(12).b);
  TSamples back;
  m.SetPosition(0);
  TRVPersistentStream r;
  r.Included = {"Count"};
  r.Stream = &m;
  r.ReadCollection(back);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.items[2]->Count, 12);
}

TEST(PersistentStream, AHugeItemCountIsRefusedBeforeAnyItemIsMade) {
  TSamples back;
  // The count promises over two thousand million items while four bytes are left. A count of 0
  // afterwards shows that the refusal comes before the first Add.
  TMemoryStream m(Bytes().i32(0x7FFFFFFF).i32(0).b);
  TRVPersistentStream r;
  r.Stream = &m;
  EXPECT_THROW(r.ReadCollection(back), EReadError);
  EXPECT_EQ(back.Count(), 0);
}

// A cut inside a ZString gives a cut value (the string primitive stops at the end),
// which one property may refuse before the next read runs past the end.
TEST(PersistentStream, ATruncatedStreamStopsAfterAtMostTwoMessages) {
  TSamples list;
  for (int i = 0; i < 3; ++i) static_cast<TSample&>(list.Add()).Caption = "c";
  TMemoryStream m;
  TRVPersistentStream w;
  w.WriteAll = true;
  w.Stream = &m;
  w.WriteCollection(list);
  const auto full = m.Bytes();
  // Starts at 4 so that the item count itself is whole. Each later cut falls somewhere inside the
  // three items.
  for (size_t cut = 4; cut < full.size(); ++cut) {
    Reports reports;
    TSamples back;
    TMemoryStream t(std::vector<uint8_t>(full.begin(), full.begin() + long(cut)));
    TRVPersistentStream r;
    r.Stream = &t;
    r.ReadCollection(back);
    // Running out of data does not shorten the collection: the items announced by the count are
    // still created, with whatever could be read.
    EXPECT_EQ(back.Count(), 3) << cut;
    EXPECT_LE(reports.errors.size(), 2u) << cut << ": " << (reports.errors.empty() ? "" : reports.errors.back());
  }
}

TEST(PersistentStream, ReferencesAreStoredByNameAndResolvedAtTheEnd) {
  // An owner whose Target property points at another object, stored by reference.
  struct TNode : TRVPersistent {
    std::string Name;
    TNode* Target = nullptr;
    std::string ClassName() const override { return "TNode"; }
    const TPropertyTable& PublishedProperties() const override {
      static const TPropertyTable t = [] {
        TPublishedProperty p;
        p.Name = "Target";
        p.Kind = TPropertyKind::Class;
        p.ObjectClass = "TNode";
        p.ObjectKind = [](const TRVPersistent& o) {
          return static_cast<const TNode&>(o).Target ? TObjectKind::Component : TObjectKind::None;
        };
        // Follows Target without a check, so it may be called only after ObjectKind has answered
        // Component.
        p.ReferenceName = [](const TRVPersistent& o) { return static_cast<const TNode&>(o).Target->Name; };
        p.SetReference = [](TRVPersistent& o, TRVPersistent* r) { static_cast<TNode&>(o).Target = static_cast<TNode*>(r); };
        return TPropertyTable{p};
      }();
      return t;
    }
  };
  TNode a, b;
  b.Name = "second";
  a.Target = &b;
  TMemoryStream m;
  TRVPersistentStream w;
  // The entry is made of lower-case class names, not of the property name Target. It makes the
  // stream hold the name of the object after a 1 and the key, instead of its contents.
  w.ByReference = {"tnode.tnode"};
  w.Stream = &m;
  w.WriteProperties(a);
  EXPECT_EQ(m.Bytes(), Bytes().i32(1).i32(-1).z("target").z("second").b);
  TNode back;
  int asked = 0;
  m.SetPosition(0);
  TRVPersistentStream r;
  r.Stream = &m;
  // Leaving obj untouched means that the name is not known yet. The reader keeps such a reference
  // and asks again when the walk ends, hence exactly two calls.
  r.OnFindReference = [&](TRVCustomPersistent&, const std::string& name, TRVPersistent*& obj) {
    // Not known during the walk, known when it ends.
    if (++asked == 2 && name == "second") obj = &b;
  };
  r.ReadProperties(back);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(back.Target, &b);
}

TEST(PersistentStream, SetTextRoundTripsAndRefusesUnknownNames) {
  const std::vector<std::string> names = {"a", "b", "c"};
  EXPECT_EQ(SetToText(0, names), "[]");
  EXPECT_EQ(SetToText(3, names), "[a,b]");
  // a is bit 0 and c is bit 2, so the result is 1 + 4 = 5. Text without brackets is refused like
  // an unknown name.
  EXPECT_EQ(TextToSet("[a,c]", names), 5);
  EXPECT_EQ(TextToSet("[]", names), 0);
  EXPECT_THROW(TextToSet("[d]", names), EReadError);
  EXPECT_THROW(TextToSet("a", names), EReadError);
}

}  // namespace
}  // namespace tuvo

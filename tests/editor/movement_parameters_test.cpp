// The movement parameter block as the Movement Wizard reads and writes it: per
// parameter of the kind a type byte and, for integers and animations, an Int32;
// defaults where the block ends; and the preview's start and steps.
#include <gtest/gtest.h>

#include <memory>

#include "editor/dialogs/movement_parameters.h"
#include "model/records.h"
#include "model/target_settings.h"
#include "util/rv_bitmap.h"

namespace tuvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the value low byte first. It is shifted as unsigned, so -2 gives FE, FF, FF, FF.
void Put32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
}
Bytes Int(int32_t v) {
  Bytes b{1};
  Put32(b, v);
  return b;
}
Bytes Anim(int32_t id) {
  Bytes b{2};
  Put32(b, id);
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The kinds are looked up by number, and each one serves a different case. Kind 2 has the
// animation default 2, which is an entry of the list and not an id. Kind 5 has a middle parameter
// of type 3, which stores no value, and a default "x" that is no number.
TKPFPlugins Kinds() {
  TKPFPlugins p("/nowhere");
  p.MovementList = {
      {0, "No movement", "", "", ""},
      {1, "Move left", "1,2", "Step,\"Off screen animation\"", "5,0"},
      {2, "Move by X and Y", "1,1,2", "\"X step\",\"Y step\",\"Off screen animation\"", "5,7,2"},
      {3, "Follow the mouse", "1,1", "\"X offset\",\"Y offset\"", "firstx,firsty"},
      {4, "Follow the window", "1,1", "\"X offset\",\"Y offset\"", "0,-current_height"},
      {5, "Odd", "1,3,1", "A,B,C", "1,x,3"},
  };
  return p;
}

// As list entries these are 1, 2 and 3, since entry 0 is "Repeat Animation". Id 9 is therefore
// entry 2.
const std::vector<int32_t> kAnimations = {4, 9, 12};  // project order
// In order: firstx, firsty, current_width and current_height.
const TMovementPlaceholders kNumbers{-3, 2, 40, 64};

// What one row should hold. For an animation, value is the id and item the list entry, with -1 for
// no selection.
struct Expect {
  uint8_t type;
  int32_t value;
  int32_t item;  // type 2 only
};

struct ReadCase {
  const char* name;
  int kind;
  Bytes block;
  std::vector<Expect> rows;
};

TEST(MovementRows, AreReadFromTheBlockWithDefaultsWhereItEnds) {
  // Reading stops trusting the block at the first entry that is cut short or has the wrong type,
  // and the rows from there on take defaults. In the cut case the second integer has two of its
  // four bytes, so it becomes 7, and the animation default 2 is entry 2, id 9. An unknown id such
  // as 77 stays in Value although no entry is selected.
  const ReadCase cases[] = {
      {"full block", 1, Cat({Int(9), Anim(12)}), {{1, 9, -1}, {2, 12, 3}}},
      {"empty block gives every default", 1, {}, {{1, 5, -1}, {2, 0, 0}}},
      {"short block: the missing parameter takes its default", 1, Int(-4), {{1, -4, -1}, {2, 0, 0}}},
      {"a value cut short is a default, and so is everything after it", 2,
       Cat({Int(1), Bytes{1, 2, 0}}), {{1, 1, -1}, {1, 7, -1}, {2, 9, 2}}},
      {"a type byte alone at the end", 1, Cat({Int(3), Bytes{2}}), {{1, 3, -1}, {2, 0, 0}}},
      {"an animation that no longer exists shows no selection", 1, Cat({Int(5), Anim(77)}), {{1, 5, -1}, {2, 77, -1}}},
      {"animation id 0 is Repeat Animation", 1, Cat({Int(5), Anim(0)}), {{1, 5, -1}, {2, 0, 0}}},
      {"a stored type that is not the kind's gives the default", 1, Cat({Anim(4), Int(4)}), {{1, 5, -1}, {2, 0, 0}}},
      {"defaults name the first opaque pixel", 3, {}, {{1, -3, -1}, {1, 2, -1}}},
      {"defaults name the size", 4, {}, {{1, 0, -1}, {1, -64, -1}}},
      {"a type without a value reads its byte alone", 5, Cat({Int(8), Bytes{3}, Int(6)}),
       {{1, 8, -1}, {3, 0, -1}, {1, 6, -1}}},
      {"longer block: the rest is ignored", 1, Cat({Int(2), Anim(4), Int(99)}), {{1, 2, -1}, {2, 4, 1}}},
      {"a kind without parameters", 0, Int(5), {}},
      {"an unknown kind has no rows", 9, Int(5), {}},
      {"a negative kind has no rows", -1, {}, {}},
  };
  const TKPFPlugins plugins = Kinds();
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = ReadMovementRows(plugins, c.kind, c.block, kNumbers, kAnimations);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].Type, c.rows[i].type) << i;
      EXPECT_EQ(rows[i].Value, c.rows[i].value) << i;
      // Item is compared for animation rows only; the -1 given for other rows in the table is
      // never checked.
      if (rows[i].Type == mpAnimation) {
        EXPECT_EQ(rows[i].Item, c.rows[i].item) << i;
      }
    }
  }
}

// The quotes around a caption are removed and the spaces inside it kept, so the comma list gives
// exactly one caption per parameter.
TEST(MovementRows, CarryTheKindsCaptions) {
  const auto rows = ReadMovementRows(Kinds(), 2, {}, kNumbers, kAnimations);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Caption, "X step");
  EXPECT_EQ(rows[1].Caption, "Y step");
  EXPECT_EQ(rows[2].Caption, "Off screen animation");
}

// The type list alone decides how many rows there are. The unreadable type "x" becomes 0 but keeps
// its place, so the 2 after it is still the third row. Missing captions are empty, and missing
// defaults are 0, which for an animation means entry 0.
TEST(MovementRows, ADamagedKindGivesRowsWithoutControlsInsteadOfFailing) {
  TKPFPlugins p("/nowhere");
  p.MovementList = {{0, "Broken", "1,x,2", "Only", ""}};
  const auto rows = ReadMovementRows(p, 0, {}, kNumbers, kAnimations);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Type, 1);
  EXPECT_EQ(rows[0].Caption, "Only");
  EXPECT_EQ(rows[0].Value, 0);
  EXPECT_EQ(rows[1].Type, 0);
  EXPECT_EQ(rows[2].Type, 2);
  EXPECT_EQ(rows[2].Caption, "");
  EXPECT_EQ(rows[2].Item, 0);
}

// The writer gets no list of animations, so an id comes from Value and Item only tells whether
// anything is chosen. Row 1 writes its 12, while row 3 has Item -1 and writes 0 instead of 77. The
// type 3 row writes its type byte alone, and its 55 is dropped.
TEST(MovementRows, AreWrittenByteForByte) {
  std::vector<TMovementParamRow> rows(4);
  rows[0] = {1, "a", -2, -1};
  rows[1] = {2, "b", 12, 3};
  rows[2] = {3, "c", 55, -1};
  rows[3] = {2, "d", 77, -1};  // no chosen item: no other animation
  const Bytes expected = {1, 0xFE, 0xFF, 0xFF, 0xFF, 2, 12, 0, 0, 0, 3, 2, 0, 0, 0, 0};
  EXPECT_EQ(WriteMovementRows(rows), expected);
  EXPECT_TRUE(WriteMovementRows({}).empty());
}

TEST(MovementRows, AFullBlockComesBackUnchanged) {
  const TKPFPlugins plugins = Kinds();
  // The four bytes of 0x12345678 all differ, so a swapped byte order would show up, and -7 checks
  // the sign. Id 9 exists in the project; an unknown id would come back as 0.
  const Bytes block = Cat({Int(0x12345678), Int(-7), Anim(9)});
  EXPECT_EQ(WriteMovementRows(ReadMovementRows(plugins, 2, block, kNumbers, kAnimations)), block);
  // The model's reader sees the same entries.
  const auto params = ReadMovementParams(block);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0], (TMovementParam{1, 0x12345678}));
  EXPECT_EQ(params[2], (TMovementParam{2, 9}));
}

TEST(MovementRows, EveryCutAndFlippedBlockStillGivesOneRowPerParameter) {
  const TKPFPlugins plugins = Kinds();
  const Bytes block = Cat({Int(300), Int(-20), Anim(12)});
  // The block is 15 bytes long, three entries of five, and n runs from nothing to all of it.
  // Whatever is missing is filled from the defaults, so writing the rows gives a full 15 bytes at
  // each length.
  for (size_t n = 0; n <= block.size(); ++n) {
    const Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    const auto rows = ReadMovementRows(plugins, 2, cut, kNumbers, kAnimations);
    ASSERT_EQ(rows.size(), 3u) << n;
    const Bytes written = WriteMovementRows(rows);
    EXPECT_EQ(written.size(), block.size()) << n;
  }
  // Flips each bit of each byte in turn, 120 blocks in all. The inner loop ends when 0x80 shifted
  // left leaves 0 in a byte.
  for (size_t i = 0; i < block.size(); ++i)
    for (uint8_t bit = 1; bit; bit = static_cast<uint8_t>(bit << 1)) {
      Bytes flipped = block;
      // A flip in a type byte makes the entry disagree with its kind, and one in the animation's
      // id names an animation that doesn't exist. Neither may change the number of rows.
      flipped[i] ^= bit;
      const auto rows = ReadMovementRows(plugins, 2, flipped, kNumbers, kAnimations);
      ASSERT_EQ(rows.size(), 3u);
      for (const auto& r : rows)
        if (r.Type == mpAnimation) {
          EXPECT_GE(r.Item, -1);
        }
    }
}

// Replacement works on text and calculates nothing: "firstx+firstx" becomes "-3+-3", with the sign
// of the number placed right after the plus.
TEST(MovementPlaceholders, EveryOccurrenceIsReplaced) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"firstx", "-3"},
      {"firstx+firstx", "-3+-3"},
      {"firsty", "2"},
      {"current_width-current_height", "40-64"},
      {"-current_height", "-64"},
      {"5", "5"},
      {"", ""},
      {"FIRSTX", "FIRSTX"},  // names are lower case
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceMovementPlaceholders(c.text, kNumbers), c.expected) << c.text;
}

TEST(MovementPlaceholders, ComeFromTheFirstOpaquePixelOfTheFirstFrame) {
  // The size comes from the animation itself, so it is known even without a frame, while the pixel
  // position falls back to 0.
  TTuvoEvent a;
  a.Width = 6;
  a.Height = 5;
  EXPECT_EQ(MovementPlaceholdersOf(a).FirstX, 0);  // no frames
  EXPECT_EQ(MovementPlaceholdersOf(a).CurrentHeight, 5);
  auto picture = std::make_shared<TRVBitmap>();
  picture->Width = 6;
  picture->Height = 5;
  const uint32_t key = 0xFFFF00FFu;
  std::vector<uint32_t> pixels(30, key);
  // Index 15 is (3, 2) and index 19 is (1, 3). The second pixel lies further left but in a later
  // row, so a search by columns would find it first and give the wrong answer.
  pixels[2 * 6 + 3] = 0xFF102030u;  // (3, 2)
  pixels[3 * 6 + 1] = 0xFF102030u;  // later in row order
  picture->SetPixels(pixels);
  picture->Transparent = true;
  picture->TransparentColor = key;
  auto frame = NewTuvoFrame();
  frame->Picture = picture;
  a.Frames.push_back(std::move(frame));
  const TMovementPlaceholders n = MovementPlaceholdersOf(a);
  // The column comes back negated and the row as it is, like the firstx and firsty values used
  // above.
  EXPECT_EQ(n.FirstX, -3);
  EXPECT_EQ(n.FirstY, 2);
  EXPECT_EQ(n.CurrentWidth, 6);
  EXPECT_EQ(n.CurrentHeight, 5);
}

TEST(MovementPreview, StartsCentredDividingTowardZero) {
  EXPECT_EQ(PreviewStart(900, 700), (TPreviewPosition{-50, -50}));
  EXPECT_EQ(PreviewStart(100, 50), (TPreviewPosition{350, 275}));
  // (800 - 801) / 2 is -0.5 and gives 0; (600 - 603) / 2 is -1.5 and gives -1. Rounding down would
  // give -1 and -2.
  EXPECT_EQ(PreviewStart(801, 603), (TPreviewPosition{0, -1}));
  EXPECT_EQ(PreviewStart(0, 0), (TPreviewPosition{400, 300}));
}

TEST(MovementPreview, StepsByKindAndStartsOverAtTheEdges) {
  // For a 100 x 50 animation the last positions inside 800 x 600 are 700 and 550, and reaching
  // them exactly is still inside. Kind 1 looks only at the left edge: subtracting INT32_MIN sends
  // it far to the right, where it is held at INT32_MAX / 2 without a restart. Kind 5 needs both
  // steps before it moves at all.
  const struct {
    const char* name;
    int kind;
    std::vector<int32_t> params;
    TPreviewPosition from;
    TPreviewPosition to;
    bool restart;
  } cases[] = {
      {"left", 1, {5, 0}, {10, 10}, {5, 10}, false},
      {"left past the edge", 1, {5, 0}, {3, 10}, {-2, 10}, true},
      {"right", 2, {5}, {10, 10}, {15, 10}, false},
      {"right past the edge", 2, {5}, {696, 10}, {701, 10}, true},
      {"right to the edge exactly", 2, {5}, {695, 10}, {700, 10}, false},
      {"down", 3, {4}, {10, 10}, {10, 14}, false},
      {"down past the edge", 3, {4}, {10, 547}, {10, 551}, true},
      {"up", 4, {4}, {10, 10}, {10, 6}, false},
      {"up past the edge", 4, {4}, {10, 3}, {10, -1}, true},
      {"by x and y", 5, {3, -2, 0}, {10, 10}, {13, 8}, false},
      {"by x and y, off the top", 5, {3, -20, 0}, {10, 10}, {13, -10}, true},
      {"by x and y, off the right", 5, {700, 0}, {10, 10}, {710, 10}, true},
      {"by x and y needs two parameters", 5, {3}, {10, 10}, {10, 10}, false},
      {"a kind without parameters stays", 1, {}, {10, 10}, {10, 10}, false},
      {"following kinds do not move", 6, {3, 3}, {10, 10}, {10, 10}, false},
      {"no movement", 0, {3}, {10, 10}, {10, 10}, false},
      {"huge steps do not wrap", 2, {INT32_MAX}, {10, 10}, {INT32_MAX / 2, 10}, true},
      {"huge negative steps do not wrap", 1, {INT32_MIN}, {10, 10}, {INT32_MAX / 2, 10}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPreviewPosition p = c.from;
    // The position is changed in place even when the result asks for a restart: 696 + 5 leaves
    // 701. Going back to the start is left to the caller.
    EXPECT_EQ(MovePreview(c.kind, c.params, 100, 50, p), c.restart);
    EXPECT_EQ(p, c.to);
  }
}

}  // namespace
}  // namespace tuvo

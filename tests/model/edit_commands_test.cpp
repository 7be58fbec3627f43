// The edit-command dispatcher: what each command changes, the notifications it sends
// and in which order, the undo streams, batches, and errors that stay inside.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/cursors.h"
#include "model/edit_commands.h"
#include "model/kpf_editor.h"
#include "model/records.h"
#include "util/colors.h"
#include "util/report.h"
#include "util/rv_bitmap.h"
#include "util/stream_io.h"
#include "project_fixtures.h"

namespace tuvo {
namespace {

namespace fs = std::filesystem;

// One notification as the handler received it. Both byte lists default to empty, so the case
// tables can write a code and two numbers, such as {ecSelectFrame, 1, 0}.
struct Note {
  Note(int c, int32_t a, int32_t b, std::vector<uint8_t> ab = {}, std::vector<uint8_t> bb = {})
      : code(c), p1(a), p2(b), p1Bytes(std::move(ab)), p2Bytes(std::move(bb)) {}
  int code;
  int32_t p1, p2;
  std::vector<uint8_t> p1Bytes, p2Bytes;  // copies of stream parameters, taken during the call
  // Equality skips the byte copies. Comparing whole Note lists therefore proves codes, order and
  // numbers, and a test that cares about stream contents has to compare p1Bytes or p2Bytes itself.
  bool operator==(const Note& o) const { return code == o.code && p1 == o.p1 && p2 == o.p2; }
};

// Reads a stream from its start whatever its position was, and leaves the position at the end. A
// null stream and an empty one both come back as an empty list, so a test cannot tell them apart
// by the result.
std::vector<uint8_t> BytesOf(TStream* s) {
  if (!s) return {};
  std::vector<uint8_t> out(static_cast<size_t>(s->Size()));
  s->SetPosition(0);
  // The guard avoids a read into data() of an empty vector, which may be a null pointer.
  if (!out.empty()) s->ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
  return out;
}

using fixtures::Picture;

// Little-endian bytes written the way the undo layouts read.
struct Bytes {
  // The builder functions append and return the object itself, so a layout reads as one chain. For
  // example, i8('K').i32(1) yields the five bytes 4B 01 00 00 00.
  std::vector<uint8_t> b;
  Bytes& i8(int v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
  // Low byte first; negative values come out in two's complement, so -2 becomes FE FF.
  Bytes& i16(int v) { i8(v & 0xFF); return i8((v >> 8) & 0xFF); }
  Bytes& i32(int32_t v) {
    // The cast to unsigned comes before the shift, so a negative value such as -1 simply gives
    // four FF bytes with no sign extension involved.
    for (int k = 0; k < 4; ++k) i8((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
    return *this;
  }
  // Text is followed by one zero byte and has no length prefix: "u" becomes 75 00, and an empty
  // string is the single byte 00.
  Bytes& z(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return i8(0);
  }
  Bytes& raw(const std::vector<uint8_t>& r) {
    b.insert(b.end(), r.begin(), r.end());
    return *this;
  }
};

// Three animations "Alpha" (id 1), "Beta" (id 2), "Gamma" (id 3) of two 2x2 frames
// each, all frames with pictures of their own; "Beta" is current.
class EditCommands : public testing::Test {
 protected:
  // Fills the project's lists directly instead of running commands, so a test starts with no
  // recorded notes. It appends to whatever p_ already holds; a test that calls it again must empty
  // the lists first.
  void SetUp() override {
    // The earlier handler is kept for TearDown. The new one captures this fixture, so it must not
    // stay installed after the fixture is gone.
    previousReport_ = SetReportHandler([this](ReportKind, const std::string& text) { reports_.push_back(text); });
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    for (int i = 0; i < 3; ++i) {
      auto a = NewTuvoEvent();
      a->Id = i + 1;
      a->Name = names[i];
      a->Width = a->Height = 2;
      // The low byte of the colour tells the frames apart: Alpha has 00 and 01, Beta 10 and 11,
      // Gamma 20 and 21 in hex. Tests use this to see which picture ended up where.
      for (int f = 0; f < 2; ++f) AddFrame(*a, Picture(2, 2, 0xFF000000u | uint32_t(i * 16 + f)));
      p_.Animations.push_back(std::move(a));
    }
    // Ids 1 to 3 are used above, so the next free one is 4.
    p_.NextAnimationId = 4;
    p_.CurrentIndex = 1;
    // Current and CurrentIndex describe the same record in two ways and have to be set together.
    // Current is a plain pointer into the list and goes stale when that record is removed.
    p_.Current = p_.Animations[1].get();
    // Checks on each call that the editor names itself as the sender, then stores the numbers and
    // copies the stream contents. Tests that install a handler of their own lose both the check
    // and the recording in notes_.
    p_.OnCommand = [this](const void* sender, uint8_t code, const CommandParam& a, const CommandParam& b) {
      EXPECT_EQ(sender, &p_);
      notes_.push_back({code, a.value, b.value, BytesOf(a.stream), BytesOf(b.stream)});
    };
  }
  void TearDown() override { SetReportHandler(previousReport_); }

  // The frame and the pool end up with the same picture, not two copies. Pool sizes in the tests
  // count from this: three animations of two frames make six pictures.
  void AddFrame(TTuvoEvent& a, TRVBitmapPtr picture) {
    auto f = NewTuvoFrame();
    f->Picture = picture;
    p_.ImagePool.push_back(std::move(picture));
    a.Frames.push_back(std::move(f));
  }

  // Reduces the notes to their codes, for tests where order matters but the parameters do not.
  std::vector<int> Codes() const {
    std::vector<int> c;
    for (const auto& n : notes_) c.push_back(n.code);
    return c;
  }

  TKPFEditor p_;
  std::vector<Note> notes_;
  std::vector<std::string> reports_;
  ReportHandler previousReport_;
};

// ---- the table: commands against the notifications they send ----

struct CommandCase {
  // One row of the table. The name goes into the failure trace, since all rows share the same
  // expectations in one loop.
  const char* name;
  // Takes the editor as an argument, so the lambdas need no capture and work on the fixture's
  // project as it stands when the row runs.
  std::function<TCommandResult(TKPFEditor&)> run;
  std::vector<Note> notes;  // in order; stream parameters compare by value -1
  // False means the command must return an error. A command can also succeed while sending
  // nothing, as with an unknown variable id, so an empty note list alone does not mean refusal.
  bool ok = true;
};

// Each row runs on a freshly built project and is checked for success, for its notes in order, for
// the stored last error and for the result code. Rows do not depend on one another and can be
// added anywhere.
TEST_F(EditCommands, EachCommandSendsItsNotificationsInOrder) {
  const std::vector<CommandCase> cases = {
      {"refresh", [](TKPFEditor& e) { return e.ExecuteCommand(ecRefresh); }, {{ecRefresh, -1, -1}}},
      {"nothing", [](TKPFEditor& e) { return e.ExecuteCommand(ecNothing); }, {}},
      {"project loaded passes through", [](TKPFEditor& e) { return e.ExecuteCommand(ecProjectLoaded); },
       {{ecProjectLoaded, -1, -1}}},
      {"saved passes through", [](TKPFEditor& e) { return e.ExecuteCommand(ecSaved, TEditArgs(0, "x.kpf")); },
       {{ecSaved, -1, -1}}},
      {"codes above the table pass through", [](TKPFEditor& e) { return e.ExecuteCommand(25, TEditArgs(7)); },
       {{25, -1, -1}}},
      {"add variable", [](TKPFEditor& e) { return e.ExecuteCommand(ecAddVariable, TEditArgs(0, "5", vtInteger).WithName("v")); },
       {{ecAddVariable, 0, -1}}},
      {"modify unknown variable changes nothing",
       [](TKPFEditor& e) { return e.ExecuteCommand(ecModifyVariable, TEditArgs(99, "1", vtInteger).WithName("w")); },
       {}},
      {"delete unknown variable is refused", [](TKPFEditor& e) { return e.ExecuteCommand(ecDeleteVariable, TEditArgs(99)); },
       {}, false},
      {"sort variables", [](TKPFEditor& e) { return e.ExecuteCommand(ecSortVariables); }, {{ecSortVariables, -1, -1}}},
      {"add script", [](TKPFEditor& e) { return e.ExecuteCommand(ecAddScript, TEditArgs(0, "s", 2)); },
       {{ecAddScript, 1, -1}}},
      {"modify unknown script is refused", [](TKPFEditor& e) { return e.ExecuteCommand(ecModifyScript, TEditArgs(42, "s")); },
       {}, false},
      {"delete unknown script is refused", [](TKPFEditor& e) { return e.ExecuteCommand(ecDeleteScript, TEditArgs(42)); },
       {}, false},
      {"select frame", [](TKPFEditor& e) { return e.ExecuteCommand(ecSelectFrame, TEditArgs(2, {}, 1)); },
       {{ecSelectFrame, 2, 1}}},
      {"select a frame beyond the list gives none", [](TKPFEditor& e) { return e.ExecuteCommand(ecSelectFrame, TEditArgs(2, {}, 9)); },
       {{ecSelectFrame, 2, -1}}},
      {"select frame of an animation out of range", [](TKPFEditor& e) { return e.ExecuteCommand(ecSelectFrame, TEditArgs(99, {}, 0)); },
       {{ecSelectFrame, 99, -1}}},
      {"delete frame selects first, inner first",
       [](TKPFEditor& e) { return e.ExecuteCommand(ecDeleteFrame, TEditArgs(1, {}, 0)); },
       {{ecSelectFrame, 1, 0}, {ecDeleteFrame, -1, -1}}},
      {"delete frame beyond the list fails", [](TKPFEditor& e) { return e.ExecuteCommand(ecDeleteFrame, TEditArgs(1, {}, 5)); },
       {}, false},
      {"delete frame without animation fails", [](TKPFEditor& e) { return e.ExecuteCommand(ecDeleteFrame, TEditArgs(-1, {}, 0)); },
       {}, false},
      {"frame delay", [](TKPFEditor& e) { return e.ExecuteCommand(ecFrameProperty, TEditArgs(3, "C20", 1)); },
       {{ecFrameProperty, -1, 1}}},
      {"frame delay that is no number fails", [](TKPFEditor& e) { return e.ExecuteCommand(ecFrameProperty, TEditArgs(3, "Cx", 1)); },
       {}, false},
      {"frame of an unknown animation", [](TKPFEditor& e) { return e.ExecuteCommand(ecFrameProperty, TEditArgs(77, "C20", 0)); },
       {}},
      {"frame index out of range", [](TKPFEditor& e) { return e.ExecuteCommand(ecFrameProperty, TEditArgs(3, "C20", 2)); },
       {}},
      {"unknown frame letter is still notified", [](TKPFEditor& e) { return e.ExecuteCommand(ecFrameProperty, TEditArgs(3, "Z", 0)); },
       {{ecFrameProperty, -1, 0}}},
      {"resize to the same size", [](TKPFEditor& e) {
         // The frames are 2x2 already, so this resize succeeds without sending anything.
         return e.ExecuteCommand(ecFrameProperty, TEditArgs(3, "D", 0).WithResize({2, 2, 0, 0, 0, 0, 0, 0}));
       }, {}},
      {"frame picture without a picture fails", [](TKPFEditor& e) { return e.ExecuteCommand(ecFrameProperty, TEditArgs(3, "A", 0)); },
       {}, false},
      {"select the current animation", [](TKPFEditor& e) { return e.ExecuteCommand(ecSelectAnimation, TEditArgs(1)); }, {}},
      {"select 99 takes the first, frame first",
       [](TKPFEditor& e) { return e.ExecuteCommand(ecSelectAnimation, TEditArgs(99, {}, 5)); },
       {{ecSelectFrame, 0, 0}, {ecSelectAnimation, 0, 5}}},
      {"select a negative index: none", [](TKPFEditor& e) { return e.ExecuteCommand(ecSelectAnimation, TEditArgs(-1)); },
       {{ecSelectFrame, -1, -1}, {ecSelectAnimation, -1, 0}}},
      {"group unchanged", [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "A", 0)); }, {}},
      {"group changed", [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "A", 3)); },
       {{ecAnimationProperty, -1, 3}}},
      {"rename to a name in use is refused", [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "Bgamma")); },
       {}, false},
      {"rename to an empty name", [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "B")); }, {}},
      {"start position unchanged is notified",
       [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "F<%RANDOM_SCREEN_WIDTH%>", 0)); },
       {{ecAnimationProperty, -1, 0}}},
      {"event index out of range fails", [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "E15", 4)); },
       {}, false},
      {"movement unchanged", [](TKPFEditor& e) {
         // A default movement equals what a new animation holds, so the command finds no
         // difference and stays silent.
         return e.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "G", 0).WithMovement({}));
       }, {}},
      {"flip an animation: its frames in a batch, then the animation",
       [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(2, "K")); },
       {{ecEndUpdate, -1, -1}, {ecAnimationProperty, -1, 0}}},
      {"unknown animation id is notified", [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(77, "A", 3)); },
       {{ecAnimationProperty, -1, 3}}},
      {"unknown animation letter", [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "Z")); }, {}},
      {"swap frames out of range fails", [](TKPFEditor& e) { return e.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "H2", 0)); },
       {}, false},
      {"delete animation", [](TKPFEditor& e) { return e.ExecuteCommand(ecDeleteAnimation, TEditArgs(0)); },
       {{ecDeleteAnimation, 0, -1}}},
      {"delete animation out of range fails", [](TKPFEditor& e) { return e.ExecuteCommand(ecDeleteAnimation, TEditArgs(3)); },
       {}, false},
      {"add animation", [](TKPFEditor& e) {
         // The record is made inside the lambda because the command takes it over; each run needs
         // one of its own. The expected 3 is its position behind the three existing animations.
         auto a = NewTuvoEvent();
         a->Name = "Aaa";
         return e.ExecuteCommand(ecAddAnimation, TEditArgs().WithAnimation(std::move(a)));
       }, {{ecAddAnimation, 3, -1}}},
      {"add no animation fails", [](TKPFEditor& e) { return e.ExecuteCommand(ecAddAnimation); }, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework has already called SetUp once. Without this call, the next SetUp would
    // save the fixture's own report handler as the previous one, and the final TearDown would
    // leave that handler installed.
    TearDown();
    // SetUp appends, so without these clears the second row would see six animations with repeated
    // ids. Current points at a destroyed record from here until SetUp sets it again.
    p_.Animations.clear();
    p_.ImagePool.clear();
    p_.Variables.clear();
    p_.Scripts.clear();
    // The id counters restart so that "add script" can expect 1 wherever its row stands. Modified
    // is not reset here, so a row that wanted to check it would have to clear it first.
    p_.NextScriptId = p_.NextVariableId = 1;
    notes_.clear();
    SetUp();
    const TCommandResult r = c.run(p_);
    EXPECT_EQ(r.Ok(), c.ok) << r.Error;
    // The editor's stored error must match the returned one, including the empty text after a
    // success.
    EXPECT_EQ(p_.LastCommandError(), r.Error);
    EXPECT_EQ(notes_, c.notes);
    // A refused or silent command reports ecNothing, otherwise the code of its last notification
    // counts. Deleting a frame sends ecSelectFrame and then ecDeleteFrame, so its result is
    // ecDeleteFrame; flipping an animation ends on ecAnimationProperty, not on ecEndUpdate.
    EXPECT_EQ(r.Code, c.notes.empty() || !c.ok ? int(ecNothing) : c.notes.back().code);
  }
}

// ---- refusals and failures change nothing ----

TEST_F(EditCommands, RefusedCommandsReturnTheirDefaultAndTellWhy) {
  // Takes id 1 and moves the counter to 2, which is the value the refusal below must leave alone.
  // Its own notification is dropped so that later checks for silence are meaningful.
  ASSERT_TRUE(p_.ExecuteCommand(ecAddVariable, TEditArgs(0, "1", vtInteger).WithName("Speed")).Ok());
  notes_.clear();
  // Differs from the first name in letter case alone, which still counts as the same name.
  const TCommandResult again = p_.ExecuteCommand(ecAddVariable, TEditArgs(0, "2", vtInteger).WithName("SPEED"));
  EXPECT_EQ(again.Value, 0);
  EXPECT_EQ(again.Error, "Variable name already defined");
  EXPECT_EQ(p_.Variables.size(), 1u);
  EXPECT_EQ(p_.NextVariableId, 2);  // no id was spent on the refusal
  EXPECT_TRUE(notes_.empty());
  EXPECT_EQ(p_.ExecuteCommand(ecDeleteVariable, TEditArgs(9)).Error, "Variable Not Found");
  EXPECT_EQ(p_.ExecuteCommand(ecDeleteScript, TEditArgs(9)).Error, "Script Not Found");
  EXPECT_EQ(p_.ExecuteCommand(ecModifyScript, TEditArgs(9)).Error, "Script Not Found");
  // The number of the refused type becomes part of the message, so the text is built per call.
  EXPECT_EQ(p_.ExecuteCommand(ecAddVariable, TEditArgs(0, "1", 7).WithName("Odd")).Error, "Unknown variable type 7");
  EXPECT_TRUE(notes_.empty());
  // A success clears the last error.
  p_.Refresh();
  // The refused type 7 was the last failure before Refresh, so its message would still be here if
  // success did not clear it.
  EXPECT_EQ(p_.LastCommandError(), "");
}

TEST_F(EditCommands, CommandsOnAnEmptyProjectFailOrChangeNothing) {
  // A separate editor, because the fixture's project always starts with three animations. It needs
  // its own handler, as notes_ is fed by p_ alone.
  TKPFEditor empty;
  std::vector<int> codes;
  empty.OnCommand = [&](const void*, uint8_t code, const CommandParam&, const CommandParam&) { codes.push_back(code); };
  // Deleting something that does not exist is an error, while changing a property of an unknown
  // animation succeeds silently, as the third call shows.
  EXPECT_FALSE(empty.ExecuteCommand(ecDeleteFrame, TEditArgs(0, {}, 0)).Ok());
  EXPECT_FALSE(empty.ExecuteCommand(ecDeleteAnimation, TEditArgs(0)).Ok());
  EXPECT_TRUE(empty.ExecuteCommand(ecFrameProperty, TEditArgs(1, "K", 0)).Ok());
  empty.DeleteCurrentFrame();
  empty.MoveFrameLeft();
  empty.MoveFrameRight();
  empty.FlipAnimationHorizontal(nullptr);  // an unknown animation is still reported
  empty.SelectFrame(0);
  // Of the eight calls above, the last two are the ones that notify. Deleting or moving a frame
  // with no current animation leaves no trace.
  EXPECT_EQ(codes, (std::vector<int>{ecAnimationProperty, ecSelectFrame}));
  // Selecting in an empty project leaves none current.
  codes.clear();
  empty.ExecuteCommand(ecSelectAnimation, TEditArgs(3));
  EXPECT_EQ(empty.CurrentIndex, -1);
  // The frame notification comes before the animation's, the same order as in a project that has
  // animations.
  EXPECT_EQ(codes, (std::vector<int>{ecSelectFrame, ecSelectAnimation}));
  EXPECT_TRUE(empty.Animations.empty());
  // Neither the selections nor the calls that found nothing count as a change to the project.
  EXPECT_FALSE(empty.Modified);
}

TEST_F(EditCommands, AHandlerThatThrowsDoesNotEscapeTheDispatcher) {
  // Takes the place of the recording handler, so notes_ stays empty in this test and the result is
  // judged by the return value and the record.
  p_.OnCommand = [](const void*, uint8_t, const CommandParam&, const CommandParam&) {
    throw std::runtime_error("handler broke");
  };
  TCommandResult r;
  EXPECT_NO_THROW(r = p_.ExecuteCommand(ecSelectFrame, TEditArgs(0, {}, 1)));
  // The exception's text becomes the command's error, so a caller sees a failed command even
  // though the selection was applied.
  EXPECT_EQ(r.Error, "handler broke");
  EXPECT_EQ(p_.Animations[0]->FrameIndex, 1);  // the change happened before the notification
}

TEST_F(EditCommands, SelectFrameOutOfRangeChangesNothing) {
  // Gives Gamma a frame index other than 0, so that a command wrongly resetting all animations
  // would show up in the loop below.
  p_.Animations[2]->FrameIndex = 1;
  const TCommandResult r = p_.ExecuteCommand(ecSelectFrame, TEditArgs(3, {}, 0));
  // The index asked for comes back as the value even though no animation has it: valid indices
  // here are 0 to 2.
  EXPECT_EQ(r.Value, 3);
  for (const auto& a : p_.Animations) EXPECT_EQ(a->FrameIndex, a->Id == 3 ? 1 : 0);
  p_.ExecuteCommand(ecSelectFrame, TEditArgs(2, {}, -4));
  // With a valid animation, a bad frame index is not ignored but stored as -1, meaning no frame.
  // The table shows the same for an index past the end.
  EXPECT_EQ(p_.Animations[2]->FrameIndex, -1);
  // Selecting is not an edit, so the project stays unmodified.
  EXPECT_FALSE(p_.Modified);
}

// ---- batches ----

TEST_F(EditCommands, ABatchHoldsNotificationsBackAndReportsOnceAtItsOutermostEnd) {
  const fs::path dir = fs::path(testing::TempDir()) / "edit-commands-sounds";
  fs::create_directories(dir);
  const std::string wav = (dir / "ding.wav").string();
  // The stream is a temporary that closes at the end of this statement, so all eight bytes are on
  // disk before AddSound reads the file.
  std::ofstream(wav, std::ios::binary) << "RIFF1234";
  int soundsAdded = 0;
  // A second channel besides OnCommand. The test counts it separately to show that a batch
  // silences both.
  p_.OnSoundAdded = [&](const std::string&, int32_t) { ++soundsAdded; };
  // Two nested begins, so the first EndUpdate below must not release anything yet.
  p_.BeginUpdate();
  p_.BeginUpdate();
  for (int i = 0; i < 3; ++i) p_.AddSound(wav);
  p_.EndUpdate();
  EXPECT_TRUE(notes_.empty());  // the inner end is not the outermost
  p_.EndUpdate();
  EXPECT_EQ(Codes(), std::vector<int>{ecEndUpdate});
  // The three sounds are in the list but their callbacks are not made up for at the end of the
  // batch; the single ecEndUpdate stands for all of them.
  EXPECT_EQ(soundsAdded, 0);
  // Changes inside a batch do not mark the project as modified, and neither does ending it. The
  // same call outside a batch does, as shown below.
  EXPECT_FALSE(p_.Modified);
  ASSERT_EQ(p_.Sounds.size(), 3u);
  EXPECT_EQ(p_.Sounds[2]->Size, 8);
  EXPECT_EQ(p_.Sounds[2]->Kind, 101);
  EXPECT_EQ(std::string(p_.Sounds[2]->Data.begin(), p_.Sounds[2]->Data.end()), "RIFF1234");

  // Outside a batch the sound is reported at once, with its index.
  notes_.clear();
  p_.AddSound(wav);
  // The index is 3 because the batch already stored sounds 0 to 2.
  EXPECT_EQ(notes_, (std::vector<Note>{{ecAddSound, 3, -1}}));
  EXPECT_EQ(soundsAdded, 1);
  EXPECT_TRUE(p_.Modified);
  // An end without a begin counts as the outermost.
  notes_.clear();
  p_.EndUpdate();
  EXPECT_EQ(Codes(), std::vector<int>{ecEndUpdate});
  // The count stays at 0 and does not drop to -1, which would make the next BeginUpdate look like
  // no batch at all.
  EXPECT_EQ(p_.UpdateLock, 0);
  // A file that cannot be read adds nothing.
  notes_.clear();
  EXPECT_FALSE(p_.ExecuteCommand(ecAddSound, TEditArgs(0, (dir / "missing.wav").string())).Ok());
  EXPECT_EQ(p_.Sounds.size(), 4u);
  EXPECT_TRUE(notes_.empty());
  fs::remove_all(dir);
}

TEST_F(EditCommands, FlippingAnAnimationOfFourFramesNotifiesTheAnimationOnce) {
  // Alpha now has four frames, enough to show that the number of notifications does not grow with
  // the number of frames.
  for (int i = 0; i < 2; ++i) AddFrame(*p_.Animations[0], Picture(2, 2, 0xFF00FF00u));
  // One red pixel at the top left. In a picture two pixels wide, a horizontal flip must move it to
  // column 1 of the same row.
  p_.Animations[0]->Frames[0]->Picture->SetPixel(0, 0, 0xFFFF0000u);
  p_.FlipAnimationHorizontal(p_.Animations[0].get());
  // The frame flips run inside a batch, which ends first; the animation's own notification follows
  // outside it. That order is also why Modified is true at the end, since changes within a batch
  // do not set it.
  ASSERT_EQ(Codes(), (std::vector<int>{ecEndUpdate, ecAnimationProperty}));
  EXPECT_EQ(notes_[1].p1Bytes, Bytes().i8('K').i32(1).b);
  EXPECT_EQ(p_.Animations[0]->Frames[0]->Picture->GetPixel(1, 0), 0xFFFF0000u);
  EXPECT_TRUE(p_.Modified);
  // No frames: nothing to flip.
  notes_.clear();
  // Takes the frames away without a command, so the silence that follows comes from the empty
  // list.
  p_.Animations[0]->Frames.clear();
  p_.FlipAnimationVertical(p_.Animations[0].get());
  EXPECT_TRUE(notes_.empty());
}

// ---- animations ----

TEST_F(EditCommands, DeletingTheCurrentAnimationMakesTheNextOneCurrent) {
  // These two have no frames and so add nothing to the pool. That leaves six pictures before the
  // deletion and four after it, once Gamma's two are gone.
  for (int i = 4; i <= 5; ++i) {
    auto a = NewTuvoEvent();
    a->Id = i;
    a->Name = "Anim" + std::to_string(i);
    p_.Animations.push_back(std::move(a));
  }
  p_.CurrentIndex = 2;
  p_.Current = p_.Animations[2].get();
  // Records are compared by address, since the index alone proves little: after the deletion
  // CurrentIndex is still 2 but means a different animation.
  TTuvoEvent* next = p_.Animations[3].get();
  auto list = NewPlayList();
  // Gamma appears twice with different letter case. Both entries must go, and the remaining ones
  // must keep their order.
  list->Entries = {"gamma", "Alpha", "Gamma", "Beta"};
  p_.Playlists.push_back(std::move(list));
  ASSERT_TRUE(p_.ExecuteCommand(ecDeleteAnimation, TEditArgs(2)).Ok());
  EXPECT_EQ(p_.Animations.size(), 4u);
  EXPECT_EQ(p_.Current, next);
  EXPECT_EQ(p_.CurrentIndex, 2);
  EXPECT_EQ(p_.Playlists[0]->Entries, (TStrings{"Alpha", "Beta"}));
  EXPECT_TRUE(p_.Modified);
  // The pictures of its frames left the pool with it.
  EXPECT_EQ(p_.ImagePool.size(), 4u);

  // The last animation, when current, gives way to the one before it.
  p_.ExecuteCommand(ecSelectAnimation, TEditArgs(3));
  // The list is now Alpha, Beta, Anim4, Anim5. The last one is current, and this is Anim4, which
  // has to take over when it is deleted.
  TTuvoEvent* before = p_.Animations[2].get();
  p_.ExecuteCommand(ecDeleteAnimation, TEditArgs(3));
  EXPECT_EQ(p_.Current, before);
  EXPECT_EQ(p_.CurrentIndex, 2);
  // Deleting another one keeps the same record current at its new index.
  p_.ExecuteCommand(ecDeleteAnimation, TEditArgs(0));
  EXPECT_EQ(p_.Current, before);
  // Alpha was removed in front of it, so Anim4 moves from index 2 to 1 and CurrentIndex has to
  // follow.
  EXPECT_EQ(p_.CurrentIndex, 1);
}

TEST_F(EditCommands, AddedAnimationsAreSortedAndReportTheirIndexBeforeTheSort) {
  auto a = NewTuvoEvent();
  a->Id = 9;
  // Sorts ahead of Alpha, so its index before the sort, 3, and after it, 0, cannot be confused.
  a->Name = "Aardvark";
  // The address is noted before the record is handed over, since the owning pointer is empty after
  // the move.
  TTuvoEvent* record = a.get();
  // Keeps the parameter beyond the call. Reading its number and record pointer later is fine here
  // because the project still owns the record; a stream in it should not be used that way.
  CommandParam seen;
  p_.OnCommand = [&](const void*, uint8_t, const CommandParam& p1, const CommandParam&) { seen = p1; };
  int refills = 0;
  p_.FillAnimationBrowser = [&](int32_t group) {
    EXPECT_EQ(group, 255);
    ++refills;
  };
  EXPECT_EQ(p_.AddAnimation(std::move(a)), 0);
  EXPECT_EQ(seen.value, 3);
  EXPECT_EQ(seen.animation, record);
  EXPECT_EQ(p_.Animations[0].get(), record);
  // Beta was at index 1 and is pushed back by the new first entry. The current record stays the
  // same while its index changes.
  EXPECT_EQ(p_.CurrentIndex, 2);  // Beta stays current
  EXPECT_EQ(refills, 1);
  EXPECT_TRUE(p_.Modified);
}

// One property command and its effect. The first letter of the text picks the property and the
// rest is its argument: "E5" with value 7 puts script 7 into event slot 5.
struct PropertyCase {
  const char* name;
  std::string text;
  int32_t value;
  std::vector<uint8_t> undo;                        // the Param1 stream
  std::function<bool(const TTuvoEvent&)> applied;  // the effect on animation 1
};

TEST_F(EditCommands, AnimationPropertiesChangeTheRecordAndKeepTheirUndoData) {
  // Script 7 has to exist for the case that looks it up by the name "Wave"; the case with the
  // unknown name shows the other outcome.
  auto script = std::make_unique<TTuvoScript>();
  script->Id = 7;
  script->Name = "Wave";
  p_.Scripts.push_back(std::move(script));
  // The expected bytes carry what the command was given, not the old state: renaming Alpha stores
  // 'B', id 1 and "First". Layouts differ by letter; 'C', 'D' and 'Q' leave out the animation id,
  // and 'E' puts the script id before the slot.
  const std::vector<PropertyCase> cases = {
      {"group", "A", 4, Bytes().i8('A').i32(1).i32(4).b, [](const TTuvoEvent& a) { return a.Group == 4; }},
      {"rename", "BFirst", 0, Bytes().i8('B').i32(1).z("First").b, [](const TTuvoEvent& a) { return a.Name == "First"; }},
      {"loop count", "C", 5, Bytes().i8('C').i32(5).b, [](const TTuvoEvent& a) { return a.LoopCount == 5; }},
      {"alpha", "D", 128, Bytes().i8('D').i32(128).b, [](const TTuvoEvent& a) { return a.Alpha == 128; }},
      {"event script", "E5", 7, Bytes().i8('E').i32(1).i32(7).i32(5).b,
       [](const TTuvoEvent& a) { return a.EventScripts[5] == 7; }},
      {"start x", "F100", 0, Bytes().i8('F').i32(1).i32(0).z("100").b, [](const TTuvoEvent& a) { return a.StartX == "100"; }},
      {"start y", "F<%X%>", 1, Bytes().i8('F').i32(1).i32(1).z("<%X%>").b,
       [](const TTuvoEvent& a) { return a.StartY == "<%X%>"; }},
      {"swap frames", "H1", 0, Bytes().i8('H').i32(0).i32(1).b,
       [](const TTuvoEvent& a) { return a.Frames[0]->Picture->GetPixel(0, 0) == 0xFF000001u; }},
      {"cursor", "Q", 2, Bytes().i8('Q').i32(2).b, [](const TTuvoEvent& a) { return a.Cursor == 2; }},
      {"event script by name", "SWave", 14, Bytes().i8('S').i32(1).i32(14).b,
       [](const TTuvoEvent& a) { return a.EventScripts[14] == 7; }},
      {"event script by unknown name", "Snobody", 3, Bytes().i8('S').i32(1).i32(3).b,
       [](const TTuvoEvent& a) { return a.EventScripts[3] == -1; }},
  };
  // The cases run one after another on the same animation without a rebuild. They address it by id
  // 1, so the rename in the second case does not disturb the later ones.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notes_.clear();
    // Cleared for each case, so that the check for Modified below cannot pass on the strength of
    // an earlier one.
    p_.Modified = false;
    // Puts one byte into the cache so that its being emptied by the command can be seen.
    p_.Animations[0]->Cache.WriteBuffer("x", 1);
    // Fills the slot first, so the -1 found afterwards must have been written by the command and
    // is not just a value that was there before.
    if (std::string(c.name) == "event script by unknown name") p_.Animations[0]->EventScripts[3] = 7;
    const TCommandResult r = p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, c.text, c.value));
    // Stops the test on failure, as the checks below index notes_[0] and would read past the end
    // of an empty list.
    ASSERT_TRUE(r.Ok()) << r.Error;
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_EQ(notes_[0].code, ecAnimationProperty);
    EXPECT_EQ(notes_[0].p2, c.value);
    EXPECT_EQ(notes_[0].p1Bytes, c.undo);
    EXPECT_TRUE(c.applied(*p_.Animations[0]));
    EXPECT_TRUE(p_.Modified);
    EXPECT_EQ(p_.Animations[0]->Cache.Size(), 0);
  }
}

TEST_F(EditCommands, RenamingToANameInUseShowsTheErrorAndChangesNothing) {
  // The leading B selects renaming, and the rest clashes with Gamma although the letter case
  // differs.
  const TCommandResult r = p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "BGAMMA"));
  EXPECT_EQ(r.Error, "Animation name already exist");
  // The error is shown to the user once as well as returned, so the refusal passes through the
  // report handler.
  EXPECT_EQ(reports_, std::vector<std::string>{"Animation name already exist"});
  EXPECT_EQ(p_.Animations[0]->Name, "Alpha");
  EXPECT_TRUE(notes_.empty());
}

TEST_F(EditCommands, MovementTakesTheParameterBytesWithAnEmptyUndoStream) {
  // Five bytes, which is where the MovementSize of 5 below comes from; the size is stored next to
  // the data and has to agree with it.
  const std::vector<uint8_t> params = {1, 5, 0, 0, 0};
  p_.SetMovement(p_.Animations[0].get(), mtLeft, params);
  ASSERT_EQ(Codes(), std::vector<int>{ecAnimationProperty});
  EXPECT_TRUE(notes_[0].p1Bytes.empty());
  EXPECT_EQ(p_.Animations[0]->MovementType, mtLeft);
  EXPECT_EQ(p_.Animations[0]->MovementData, params);
  EXPECT_EQ(p_.Animations[0]->MovementSize, 5);
  notes_.clear();
  p_.SetMovement(p_.Animations[0].get(), mtLeft, params);  // the same again
  EXPECT_TRUE(notes_.empty());
}

TEST_F(EditCommands, MovingAFrameSwapsItWithItsNeighbourAndSelectsIt) {
  p_.Animations[1]->FrameIndex = 0;
  // Moving a frame changes its place in the list and not its address, so this pointer can be
  // followed through both moves.
  TTuvoFrame* first = p_.Animations[1]->Frames[0].get();
  p_.MoveFrameRight();
  EXPECT_EQ(p_.Animations[1]->Frames[1].get(), first);
  EXPECT_EQ(p_.Animations[1]->FrameIndex, 1);
  // The swap is announced before the selection, and the selection follows the moved frame to its
  // new index.
  EXPECT_EQ(Codes(), (std::vector<int>{ecAnimationProperty, ecSelectFrame}));
  notes_.clear();
  p_.MoveFrameRight();  // already the last
  EXPECT_TRUE(notes_.empty());
  p_.MoveFrameLeft();
  EXPECT_EQ(p_.Animations[1]->Frames[0].get(), first);
  EXPECT_EQ(p_.Animations[1]->FrameIndex, 0);
}

TEST_F(EditCommands, InsertedFramesJoinThePoolAndTheirPlace) {
  auto frame = NewTuvoFrame();
  frame->Picture = Picture(2, 2, 0xFF123456u);
  TTuvoFrame* record = frame.get();
  // Index 1 puts the new frame between the two existing ones. The same number reappears as the
  // last field of the undo bytes, after the animation id.
  p_.InsertFrame(p_.Animations[0].get(), 1, std::move(frame));
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].p1Bytes, Bytes().i8('J').i32(1).i32(1).b);
  EXPECT_EQ(p_.Animations[0]->Frames[1].get(), record);
  EXPECT_EQ(p_.ImagePool.back(), record->Picture);
  auto appended = NewTuvoFrame();
  TTuvoFrame* last = appended.get();
  // An index of -1 means the end of the list.
  p_.InsertFrame(p_.Animations[0].get(), -1, std::move(appended));
  EXPECT_EQ(p_.Animations[0]->Frames.back().get(), last);
  // Index 9 is past the four frames now present, so nothing is inserted and the count stays at 4.
  EXPECT_FALSE(p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "J9").WithFrame(NewTuvoFrame())).Ok());
  EXPECT_EQ(p_.Animations[0]->Frames.size(), 4u);
}

TEST_F(EditCommands, CursorCommandsAddEditAndDeleteTheProjectsCursors) {
  const fs::path dir = fs::path(testing::TempDir()) / "edit-commands-cursor";
  fs::create_directories(dir);
  const std::string png = (dir / "hand.png").string();
  QImage picture(8, 8, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(png)));

  // Everything after the N is the file path, and the same path goes into the undo data.
  ASSERT_TRUE(p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "N" + png)).Ok());
  // An animation's cursor number is one higher than the list index: number 1 is Item(0), and 0
  // stands for no project cursor. The P and O commands below use the list index instead.
  EXPECT_EQ(p_.Animations[0]->Cursor, 1);
  EXPECT_EQ(p_.Cursors->Count(), 1);
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].p1Bytes, Bytes().i8('N').z(png).b);
  // A second user of the same cursor, set up by hand, so that the deletion below can be seen to
  // reach animations other than the one named in the command.
  p_.Animations[1]->Cursor = 1;

  notes_.clear();
  // The digit after P is the list index, and the hotspot coordinates arrive as text that has to be
  // turned into numbers.
  ASSERT_TRUE(p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "P0", 0).WithHotspot({"3", "4", false, 0})).Ok());
  EXPECT_EQ(p_.Cursors->Item(0).HotSpotX, 3);
  EXPECT_EQ(p_.Cursors->Item(0).HotSpotY, 4);
  EXPECT_EQ(notes_.size(), 1u);
  notes_.clear();  // the same again changes nothing
  p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "P0", 0).WithHotspot({"3", "4", false, 0}));
  EXPECT_TRUE(notes_.empty());
  // The list has a single cursor, so index 5 is refused.
  EXPECT_FALSE(p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "P5").WithHotspot({"0", "0", false, 0})).Ok());

  ASSERT_TRUE(p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "O", 0)).Ok());
  EXPECT_EQ(p_.Cursors->Count(), 0);
  EXPECT_EQ(p_.Animations[0]->Cursor, 0);
  // Both animations pointed at the deleted cursor, though the command named just the first.
  // Without this reset the second would keep a number with no cursor behind it.
  EXPECT_EQ(p_.Animations[1]->Cursor, 0);
  // A cursor that is not there: refused, no number changes.
  p_.Animations[1]->Cursor = 3;
  notes_.clear();
  EXPECT_FALSE(p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "O", 1)).Ok());
  EXPECT_EQ(p_.Animations[1]->Cursor, 3);
  EXPECT_TRUE(notes_.empty());
  // A file that is no picture adds none.
  EXPECT_FALSE(p_.ExecuteCommand(ecAnimationProperty, TEditArgs(1, "N" + (dir / "none.png").string())).Ok());
  EXPECT_EQ(p_.Cursors->Count(), 0);
  fs::remove_all(dir);
}

TEST_F(EditCommands, TrimAndImportGoThroughTheFrameOperations) {
  // Opaque frames cover the whole animation: nothing to trim, still notified.
  p_.TrimAnimation(p_.Animations[0].get());
  EXPECT_EQ(Codes(), std::vector<int>{ecAnimationProperty});
  EXPECT_EQ(notes_[0].p1Bytes, Bytes().i8('M').i32(1).b);
  // Trimming that finds nothing to cut still notifies, but does not count as a change.
  EXPECT_FALSE(p_.Modified);
  EXPECT_EQ(p_.Animations[0]->Width, 2);

  const fs::path dir = fs::path(testing::TempDir()) / "edit-commands-import";
  fs::create_directories(dir);
  const std::string png = (dir / "pic.png").string();
  QImage picture(2, 2, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString(png)));
  notes_.clear();
  // ImportFrames has no animation argument and works on the current one, so Alpha must be selected
  // first. That selection accounts for the first two codes checked below.
  p_.ExecuteCommand(ecSelectAnimation, TEditArgs(0));
  // Passed by reference: the frame goes in at 1, and the variable then holds 2, the place behind
  // it where a further import would continue. A refused import leaves it alone.
  int32_t index = 1;
  p_.ImportFrames(png, index, 20, 4, 1, 0);
  EXPECT_EQ(index, 2);
  ASSERT_EQ(p_.Animations[0]->Frames.size(), 3u);
  EXPECT_EQ(p_.Animations[0]->Frames[1]->Picture->GetPixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(Codes(), (std::vector<int>{ecSelectFrame, ecSelectAnimation, ecAnimationProperty}));
  EXPECT_TRUE(p_.Modified);
  // An insert index beyond the frames is refused.
  index = 9;
  p_.ImportFrames(png, index, 20, 4, 1, 0);
  EXPECT_EQ(index, 9);
  EXPECT_EQ(p_.Animations[0]->Frames.size(), 3u);
  fs::remove_all(dir);
}

// ---- frames ----

TEST_F(EditCommands, DeletingAFrameKeepsItsUndoRecordForTheDurationOfTheCall) {
  // Each field gets a value of its own, so a field that is left out or written in the wrong order
  // changes the expected bytes. The reference is dead once the frame is deleted.
  TTuvoFrame& f = *p_.Animations[1]->Frames[1];
  f.X = 3;
  f.Y = -2;
  f.Transparent = 1;
  f.TransparentColor = 0x00FF00;
  f.Delay = 12;
  f.URL = "u";
  f.ScriptId = 4;
  auto s = NewTuvoSound();
  s->Kind = 101;
  s->FileName = "a.wav";
  s->Index = 2;
  s->Mode = smLoop;
  f.Sounds.push_back(std::move(s));
  // The picture has to be saved before the deletion, because its bytes form the middle part of the
  // expected undo record.
  TMemoryStream picture;
  f.Picture->SaveToStream(picture);
  // Position, transparency, delay, URL and script come first, then the picture, then the number of
  // sounds followed by their fields. The coordinates and the delay take two bytes each, so Y -2 is
  // stored as FE FF, while the colour and script id take four.
  const std::vector<uint8_t> expected = Bytes()
                                            .i32(1)
                                            .i32(1)
                                            .i16(51)
                                            .i16(3)
                                            .i16(-2)
                                            .i8(1)
                                            .i32(0x00FF00)
                                            .i16(12)
                                            .z("u")
                                            .i32(4)
                                            .raw(picture.Bytes())
                                            .i32(1)
                                            .i16(101)
                                            .z("a.wav")
                                            .i32(2)
                                            .i8(smLoop)
                                            .b;
  // Picks the frame that DeleteCurrentFrame will remove. It is the last one, so the index cannot
  // stay at 1 afterwards and has to fall back to 0.
  p_.Animations[1]->FrameIndex = 1;
  int refills = 0;
  p_.FillAnimationBrowser = [&](int32_t) { ++refills; };
  p_.DeleteCurrentFrame();
  ASSERT_EQ(Codes(), (std::vector<int>{ecSelectFrame, ecDeleteFrame}));
  EXPECT_EQ(notes_[0], (Note{ecSelectFrame, 1, 0}));  // the index fell back to the last frame
  EXPECT_EQ(notes_[1].p1Bytes, expected);
  EXPECT_EQ(p_.Animations[1]->Frames.size(), 1u);
  EXPECT_EQ(p_.ImagePool.size(), 5u);  // its picture left the pool
  EXPECT_EQ(refills, 1);
  EXPECT_TRUE(p_.Modified);
}

TEST_F(EditCommands, DeletingAFrameOfAnotherAnimationEmptiesThatAnimationsCache) {
  // Gamma is not the current animation, so this shows that the cache emptied belongs to the
  // animation whose frame was deleted.
  p_.Animations[2]->Cache.WriteBuffer("cached", 6);
  ASSERT_TRUE(p_.ExecuteCommand(ecDeleteFrame, TEditArgs(2, {}, 0)).Ok());
  EXPECT_EQ(p_.Animations[2]->Cache.Size(), 0);
}

TEST_F(EditCommands, ChangingASharedPictureCopiesItForThatFrameOnly) {
  TTuvoEvent& a = *p_.Animations[0];
  // Both frames now use one picture, and the one frame 1 had before belongs to no frame.
  a.Frames[1]->Picture = a.Frames[0]->Picture;
  // The count is a plain field that the pointer assignment above does not update, so it is set by
  // hand to match the two users. The editor needs it to know that a change must be made on a copy.
  a.Frames[0]->Picture->RefCount = 2;
  // Drops the picture left over from frame 1 before the pool size is noted, so that one more entry
  // later can only be the copy.
  p_.RemoveUnusedImages();
  const size_t pool = p_.ImagePool.size();
  // Drawn while the picture is still shared, so both frames have the red pixel at the top left.
  // After the flip, frame 0 must have it at column 1 and frame 1 still at column 0.
  a.Frames[0]->Picture->SetPixel(0, 0, 0xFFFF0000u);
  p_.FlipFrameHorizontal(&a, 0);
  EXPECT_NE(a.Frames[0]->Picture, a.Frames[1]->Picture);
  EXPECT_EQ(p_.ImagePool.size(), pool + 1);
  // Both counts end at 1: the copy starts with one user, and the original loses one of its two.
  EXPECT_EQ(a.Frames[0]->Picture->RefCount, 1);
  EXPECT_EQ(a.Frames[1]->Picture->RefCount, 1);
  EXPECT_EQ(a.Frames[0]->Picture->GetPixel(1, 0), 0xFFFF0000u);
  EXPECT_EQ(a.Frames[1]->Picture->GetPixel(0, 0), 0xFFFF0000u);  // untouched
  // Once alone, a picture is changed in place.
  p_.FlipFrameVertical(&a, 1);
  EXPECT_EQ(p_.ImagePool.size(), pool + 1);
}

TEST_F(EditCommands, FramePictureTakesSizePixelsKeyColourAndCarriedDelay) {
  TRVBitmap edited;
  // 3x1 differs from the frame's 2x2 in both directions, and the three values below fill it
  // exactly.
  edited.Width = 3;
  edited.Height = 1;
  edited.SetPixels({0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u});
  edited.Transparent = true;
  // The bitmap holds its key colour as a pixel value, while the frame stores a screen colour. The
  // frame's field therefore has to be converted and not just copied.
  edited.TransparentColor = 0xFF0000FFu;  // pixel blue
  edited.Delay = 0;
  TTuvoEvent& a = *p_.Animations[0];
  p_.SetFramePicture(&a, 1, edited);
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].p1Bytes, Bytes().i8('A').i32(1).b);
  EXPECT_EQ(notes_[0].p2, 1);
  const TTuvoFrame& f = *a.Frames[1];
  EXPECT_EQ(f.Picture->Width, 3);
  EXPECT_EQ(f.Picture->GetPixel(2, 0), 0xFFFF0000u);
  EXPECT_EQ(f.Delay, 1);  // 0 counts as 1
  EXPECT_EQ(f.Transparent, 1);
  EXPECT_EQ(f.TransparentColor, int32_t(clBlue));  // as a screen colour
  EXPECT_EQ(f.Picture->RefCount, 1);
  // The frame's own picture changed in place.
  EXPECT_EQ(p_.ImagePool.size(), 6u);
}

TEST_F(EditCommands, TransparencyReplacesTheColourAndSetsOrDropsTheKey) {
  TTuvoEvent& a = *p_.Animations[0];
  TTuvoFrame& f = *a.Frames[0];
  // The upper row is blue and the lower one green, so replacing blue must change the pixel at 0,
  // 0.
  f.Picture->SetPixels({0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u});
  // Blue is replaced by fuchsia and transparency is switched on. The key must be the new colour,
  // since no blue pixel is left to match. The frame and its picture each hold a key, in their own
  // colour format, and must agree.
  p_.SetFrameTransparency(&a, 0, int32_t(clBlue), int32_t(clFuchsia), true, false);
  EXPECT_EQ(f.Picture->GetPixel(0, 0), ColorToPixel(clFuchsia));
  EXPECT_EQ(f.Transparent, 1);
  EXPECT_EQ(f.TransparentColor, int32_t(clFuchsia));
  EXPECT_TRUE(f.Picture->Transparent);
  EXPECT_EQ(f.Picture->TransparentColor, ColorToPixel(clFuchsia));
  // Replacing the key colour without transparency drops the key.
  p_.SetFrameTransparency(&a, 0, int32_t(clFuchsia), int32_t(clWhite), false, false);
  EXPECT_EQ(f.Transparent, 0);
  // Without transparency the frame's colour is -1 and not the last key.
  EXPECT_EQ(f.TransparentColor, -1);
  EXPECT_FALSE(f.Picture->Transparent);
  EXPECT_EQ(Codes(), (std::vector<int>{ecFrameProperty, ecFrameProperty}));
}

TEST_F(EditCommands, ResizeToTheSameWidthButANewHeightResizesThePicture) {
  TTuvoEvent& a = *p_.Animations[0];
  // The width stays at 2 and only the height changes, so a check that skipped resizing on an equal
  // width alone would fail here.
  p_.ResizeFrame(&a, 0, 2, 5, 0, 0, TRVRect{0, 0, 0, 0});
  EXPECT_EQ(a.Frames[0]->Picture->Width, 2);
  EXPECT_EQ(a.Frames[0]->Picture->Height, 5);
  EXPECT_EQ(Codes(), std::vector<int>{ecFrameProperty});
  // Mode 1 keeps the part inside the rectangle.
  a.Frames[1]->Picture->SetPixels({0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u});
  // The rectangle goes from column 1, row 1 up to but not including 2, 2. It covers just the lower
  // right pixel, the fourth value set above.
  p_.ResizeFrame(&a, 1, 1, 1, 1, 0, TRVRect{1, 1, 2, 2});
  EXPECT_EQ(a.Frames[1]->Picture->Width, 1);
  EXPECT_EQ(a.Frames[1]->Picture->GetPixel(0, 0), 0xFF000004u);
  // A rectangle that holds nothing is refused.
  EXPECT_FALSE(
      p_.ExecuteCommand(ecFrameProperty, TEditArgs(1, "D", 1).WithResize({4, 4, 1, 0, 2, 2, 1, 1})).Ok());
  // The refused rectangle starts at 2, 2 and ends at 1, 1. The picture must keep the 1x1 size from
  // the step before.
  EXPECT_EQ(a.Frames[1]->Picture->Width, 1);
}

TEST_F(EditCommands, FrameChangesMarkModifiedOnlyOutsideABatch) {
  TTuvoEvent& a = *p_.Animations[2];
  // The cached byte shows that a change empties the cache even within a batch, where it is neither
  // notified nor marked as a modification.
  a.Cache.WriteBuffer("x", 1);
  p_.BeginUpdate();
  p_.SetFrameDelay(&a, 0, 33);
  EXPECT_FALSE(p_.Modified);
  EXPECT_EQ(a.Cache.Size(), 0);
  p_.EndUpdate();
  EXPECT_EQ(a.Frames[0]->Delay, 33);
  p_.SetFrameDelay(&a, 1, 44);
  EXPECT_TRUE(p_.Modified);
  // The first delay change leaves no ecFrameProperty of its own; the one listed belongs to the
  // second change, made after the batch.
  EXPECT_EQ(Codes(), (std::vector<int>{ecEndUpdate, ecFrameProperty}));
}

// ---- variables and scripts ----

TEST_F(EditCommands, VariableCommandsKeepThePreviousStateAndTheCache) {
  p_.AddVariable("Count", vtInteger, "12");
  ASSERT_EQ(p_.Variables.size(), 1u);
  TTuvoVariable& v = *p_.Variables[0];
  EXPECT_EQ(v.Id, 1);
  EXPECT_EQ(v.AsInteger(), 12);
  // The editor's cache must equal a fresh write of all variables. The test repeats this after the
  // modification, so a command that forgot to refresh the cache would be caught.
  TMemoryStream cache;
  p_.WriteVariables(cache, true);
  EXPECT_EQ(p_.VariablesCache.Bytes(), cache.Bytes());

  TMemoryStream before;
  // Saved before the change, because the notification must carry the variable's previous state for
  // undo.
  v.SaveToStream(before, true);
  notes_.clear();
  // Name, value and type change together, while the id stays and the record remains the one v
  // refers to.
  p_.ModifyVariable(1, "Label", "hello", vtString);
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].code, ecModifyVariable);
  // This is the id, since the variable sits at index 0. Deleting reports an index instead, so a
  // handler has to treat the two differently.
  EXPECT_EQ(notes_[0].p1, 1);
  EXPECT_EQ(notes_[0].p2Bytes, before.Bytes());
  EXPECT_EQ(v.Name, "Label");
  EXPECT_EQ(v.AsText(), "hello");
  // The stream is used a second time and still holds the first write, which would otherwise spoil
  // the comparison.
  cache.Clear();
  p_.WriteVariables(cache, true);
  EXPECT_EQ(p_.VariablesCache.Bytes(), cache.Bytes());

  p_.AddVariable("Able", vtInteger, "x");  // not a number: 0
  EXPECT_EQ(p_.Variables[1]->AsInteger(), 0);
  // Able moves to the front and Label, with id 1, goes to index 1. The saved state below is taken
  // from that place for the comparison after the deletion.
  p_.SortVariables();
  EXPECT_EQ(p_.Variables[0]->Name, "Able");
  TMemoryStream deleted;
  p_.Variables[1]->SaveToStream(deleted, true);
  notes_.clear();
  p_.DeleteVariable(1);
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].p1, 1);  // its index before it went
  EXPECT_EQ(notes_[0].p2Bytes, deleted.Bytes());
  EXPECT_EQ(p_.Variables.size(), 1u);
}

TEST_F(EditCommands, ScriptCommandsKeepTheStateBeforeTheChangeAndRestoreIt) {
  TKPFExeActionList lines;
  auto line = NewExeAction();
  line->ActionId = 20;
  line->Params = {1, 2, 3};
  lines.push_back(std::move(line));
  // The lines are passed by pointer, so null can mean that none were given. The editor returns the
  // new script's id, which starts at 1.
  const int32_t id = p_.AddScript("Greet", "says hello", &lines, stStartup);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(p_.NextScriptId, 2);
  ASSERT_EQ(notes_.size(), 1u);
  TMemoryStream fresh;
  // A script with nothing set but its id, the state the notification must carry: undo data from
  // before the new script was filled in.
  TTuvoScript blank;
  blank.Id = 1;
  blank.SaveToStream(fresh);
  EXPECT_EQ(notes_[0].p2Bytes, fresh.Bytes());  // the new script before name, trigger and lines
  // The later commands change this record in place, so the pointer serves until the script is
  // deleted.
  TTuvoScript* s = p_.ScriptById(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Name, "Greet");
  EXPECT_EQ(s->Description, "says hello");
  EXPECT_EQ(s->Trigger, stStartup);
  ASSERT_EQ(s->Count(), 1);
  EXPECT_EQ(s->Action(0)->Params, (std::vector<uint8_t>{1, 2, 3}));

  notes_.clear();
  p_.ModifyScript(1, "Bye", nullptr, stIdle, "");
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(s->Name, "Bye");
  EXPECT_EQ(s->Count(), 1);  // no lines given: the lines stay
  // Builds a new stream from the bytes copied during the notification, and feeds it back as an
  // undo would.
  TMemoryStream undo(notes_[0].p2Bytes);
  p_.RestoreScript(1, undo);
  // Name, trigger and description were all changed by ModifyScript, so each of them coming back
  // proves that the stream held the state before the change.
  EXPECT_EQ(s->Name, "Greet");
  EXPECT_EQ(s->Trigger, stStartup);
  EXPECT_EQ(s->Description, "says hello");

  // A script given its own lines keeps them.
  p_.ModifyScript(1, "Greet", &s->Lines, stStartup, "says hello");
  // Here the source list is the script's own list, so emptying it before copying would leave no
  // lines at all.
  EXPECT_EQ(s->Count(), 1);

  notes_.clear();
  // The script is gone after this call, and s must not be used any more.
  p_.DeleteScript(1);
  EXPECT_EQ(notes_, (std::vector<Note>{{ecDeleteScript, -1, -1}}));
  EXPECT_TRUE(p_.Scripts.empty());
  // The list is empty again, yet the new script gets 2: a deleted script's id is not given out a
  // second time.
  EXPECT_EQ(p_.AddScript("x", "", nullptr, 0), 2);  // ids keep rising
}

}  // namespace
}  // namespace tuvo

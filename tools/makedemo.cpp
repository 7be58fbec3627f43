// Writes the demo character "Bloop" into a project file: its frames are drawn here,
// the file is written by the project's own writer.
//   makedemo OUTPUT.kpf
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "model/kpf_editor.h"
#include "model/records.h"
#include "model/script_tokens.h"
#include "util/colors.h"
#include "util/file_helpers.h"
#include "util/rv_bitmap.h"

namespace {

using namespace tuvo;

constexpr int kW = 96, kH = 104;
constexpr TColor kKeyColour = 0xFF00FF;  // screen colour of the see-through pixels

// One pose of the creature; all lengths in pixels.
struct Pose {
  double squash = 0;   // > 0 wider and lower, < 0 taller
  double lift = 0;     // body raised above the ground
  double step = 0;     // -1..1, the feet apart
  double eyes = 1;     // 1 open, 0 shut
  double look = 0;     // pupils sideways, -1..1
  double arm = -1;     // < 0 none; else a waving arm's angle (0..1)
  double scale = 1;    // whole creature
  bool mirror = false;
};

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

// The colour of the scene at one point (alpha 0 outside the creature).
Rgba Sample(double x, double y, const Pose& p) {
  if (p.mirror) x = kW - x;
  // Everything scales about the feet's centre.
  const double fx = kW / 2.0, fy = kH - 4.0;
  x = fx + (x - fx) / p.scale;
  y = fy + (y - fy) / p.scale;
  const double rx = 34 * (1 + 0.25 * p.squash), ry = 36 * (1 - 0.25 * p.squash);
  const double cx = kW / 2.0, cy = kH - 14 - ry - p.lift;
  Rgba c;
  // Feet.
  for (int side : {-1, 1}) {
    const double footX = cx + side * (14 + 6 * p.step * side), footY = kH - 9.0;
    if (InEllipse(x, y, footX, footY, 11, 6)) c = {0.95, 0.55, 0.15, 1};
  }
  // A waving arm.
  if (p.arm >= 0) {
    const double angle = -0.6 - 1.2 * p.arm;
    const double ax = cx + rx * 0.8, ay = cy - 4;
    const double ux = std::cos(angle), uy = std::sin(angle);
    const double t = (x - ax) * ux + (y - ay) * uy, d = std::fabs((x - ax) * -uy + (y - ay) * ux);
    if (t > 0 && t < 16 && d < 4.5) c = {0.1, 0.62, 0.6, 1};
  }
  if (InEllipse(x, y, cx, cy, rx, ry)) {
    // Body with a soft highlight towards the top left.
    const double shade = 0.85 + 0.15 * (1 - ((x - cx + rx) / (2 * rx) + (y - cy + ry) / (2 * ry)) / 2);
    c = {0.12 * shade, 0.72 * shade, 0.68 * shade, 1};
    if (InEllipse(x, y, cx - rx * 0.35, cy - ry * 0.45, rx * 0.25, ry * 0.15)) c = {0.7, 0.95, 0.92, 1};
    // Eyes.
    for (int side : {-1, 1}) {
      const double ex = cx + side * 12, ey = cy - 6, eh = 9 * std::max(0.08, p.eyes);
      if (InEllipse(x, y, ex, ey, 7, eh)) {
        c = {1, 1, 1, 1};
        if (p.eyes > 0.3 && InEllipse(x, y, ex + 3 * p.look, ey + 1, 3.2, 3.6 * p.eyes)) c = {0.08, 0.08, 0.1, 1};
      }
    }
    // Mouth.
    if (InEllipse(x, y, cx, cy + 12, 8, 4) && !InEllipse(x, y, cx, cy + 10, 8, 3.5)) c = {0.35, 0.1, 0.15, 1};
  }
  return c;
}

// A frame picture: 4 x 4 samples per pixel; edge pixels keep the colour with partial
// alpha, empty pixels are the key colour.
std::shared_ptr<TRVBitmap> Draw(const Pose& p) {
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = kW;
  pic->Height = kH;
  std::vector<uint32_t> px(size_t(kW) * kH);
  const uint32_t key = ColorToPixel(kKeyColour);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Rgba sum;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const Rgba s = Sample(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, p);
          sum.r += s.r * s.a;
          sum.g += s.g * s.a;
          sum.b += s.b * s.a;
          sum.a += s.a;
        }
      uint32_t v = key;
      if (sum.a > 0) {
        auto ch = [&](double c) { return uint32_t(std::lround(std::clamp(c / sum.a, 0.0, 1.0) * 255)); };
        const uint32_t alpha = uint32_t(std::lround(sum.a / 16 * 255));
        v = alpha << 24 | ch(sum.r) << 16 | ch(sum.g) << 8 | ch(sum.b);
      }
      px[size_t(y) * kW + x] = v;
    }
  pic->SetPixels(std::move(px));
  pic->Transparent = true;
  pic->TransparentColor = key;
  pic->Changed();
  return pic;
}

struct AnimationSpec {
  const char* name;
  uint16_t group;
  int16_t loops;
  int16_t delay;
  uint8_t movement;
  int32_t step;
  const char* startX;
  const char* startY;
};

TTuvoEvent& AddAnimation(TKPFEditor& kpf, const AnimationSpec& spec, const std::vector<Pose>& poses) {
  auto e = NewTuvoEvent();
  e->Id = kpf.NextAnimationId++;
  e->Name = spec.name;
  e->Group = spec.group;
  e->LoopCount = spec.loops;
  e->Width = kW;
  e->Height = kH;
  e->StartX = spec.startX;
  e->StartY = spec.startY;
  e->MovementType = spec.movement;
  if (spec.movement != mtNone) {
    e->MovementData = WriteMovementParams({{mpInteger, spec.step}, {mpInteger, 0}});
    e->MovementSize = static_cast<int32_t>(e->MovementData.size());
  }
  for (const Pose& pose : poses) {
    auto f = NewTuvoFrame();
    f->Kind = fkPicture;
    f->Delay = spec.delay;
    f->Transparent = 1;
    f->TransparentColor = kKeyColour;
    f->Picture = Draw(pose);
    e->Frames.push_back(std::move(f));
  }
  TTuvoEvent& ref = *e;
  kpf.Animations.push_back(std::move(e));
  return ref;
}

// A short rising "boing": 8-bit mono PCM at 22,050 Hz in a WAV file image.
std::vector<uint8_t> BoingWav() {
  constexpr uint32_t kRate = 22050, kFrames = kRate / 4;
  std::vector<uint8_t> b;
  auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto id = [&b](const char* s) { b.insert(b.end(), s, s + 4); };
  id("RIFF");
  put(36 + kFrames + (kFrames & 1), 4);
  id("WAVE");
  id("fmt ");
  put(16, 4);
  put(1, 2), put(1, 2), put(kRate, 4), put(kRate, 4), put(1, 2), put(8, 2);
  id("data");
  put(kFrames, 4);
  double phase = 0;
  for (uint32_t i = 0; i < kFrames; ++i) {
    const double t = double(i) / kFrames;
    phase += 2 * M_PI * (220 + 440 * t) / kRate;
    const double fade = std::min(1.0, (1 - t) * 8) * std::min(1.0, t * 50);
    b.push_back(uint8_t(128 + std::lround(90 * fade * std::sin(phase))));
  }
  if (kFrames & 1) b.push_back(0);
  return b;
}

// The jump's take-off frame plays the project's own sound once per jump.
void AddJumpSound(TKPFEditor& kpf, TTuvoEvent& jump) {
  auto sound = NewTuvoSound();
  sound->FileName = "boing.wav";
  sound->Kind = mkWAV;
  sound->Data = BoingWav();
  sound->Size = static_cast<int32_t>(sound->Data.size());
  kpf.Sounds.push_back(std::move(sound));
  auto ref = NewTuvoSound();
  ref->FileName = "boing.wav";
  ref->Index = static_cast<int32_t>(kpf.Sounds.size() - 1);
  ref->Mode = smOnce;
  jump.Frames.front()->Sounds.push_back(std::move(ref));
}

// A script of one line that plays an animation by name.
int32_t AddPlayScript(TKPFEditor& kpf, const std::string& name, const std::string& animation) {
  auto script = std::make_unique<TTuvoScript>();
  script->Id = kpf.NextScriptId++;
  script->Name = name;
  auto line = NewExeAction();
  line->Name = "Play Animation";
  line->ActionId = 1;
  line->Strings = {animation};
  line->Ints = {0};
  line->Kinds = {pkAnimation};
  PackActionParams(kpf, *line);
  script->Lines.push_back(std::move(line));
  const int32_t id = script->Id;
  kpf.Scripts.push_back(std::move(script));
  return id;
}

void BuildDemo(TKPFEditor& kpf) {
  const char* kHere = "<%CURRENT_LEFT%>";
  const char* kHereY = "<%CURRENT_TOP%>";
  std::vector<Pose> hello;
  for (int i = 0; i < 8; ++i) hello.push_back({.lift = 6 * std::sin(i * M_PI / 4), .arm = (i % 2) * 1.0});
  std::vector<Pose> idle;
  for (int i = 0; i < 6; ++i) idle.push_back({.squash = 0.06 * std::sin(i * M_PI / 3), .eyes = i == 4 ? 0.0 : 1.0});
  std::vector<Pose> walk, walkLeft;
  for (int i = 0; i < 6; ++i) {
    const double s = std::sin(i * M_PI / 3);
    walk.push_back({.lift = 2 * std::fabs(s), .step = s, .look = 1});
    walkLeft.push_back({.lift = 2 * std::fabs(s), .step = s, .look = 1, .mirror = true});
  }
  std::vector<Pose> jump;
  const double lifts[] = {0, 0, 8, 13, 15, 13, 8, 0, 0};
  const double squash[] = {0.25, 0.3, -0.2, -0.15, -0.1, -0.15, -0.2, 0.3, 0.1};
  for (int i = 0; i < 9; ++i) jump.push_back({.squash = squash[i], .lift = lifts[i], .eyes = i == 4 ? 0.2 : 1});
  std::vector<Pose> dangle = {{.squash = -0.3, .lift = 8, .step = 0.6, .look = -1},
                              {.squash = -0.32, .lift = 8, .step = -0.6, .look = 1}};
  std::vector<Pose> land = {{.squash = 0.35}, {.squash = 0.15}, {.squash = 0}};
  std::vector<Pose> bye;
  for (int i = 0; i < 7; ++i) bye.push_back({.arm = (i % 2) * 1.0, .scale = 1 - i * 0.13});

  AddAnimation(kpf, {"Hello", 1, 1, 12, mtNone, 0, "(<%SCREEN_WIDTH%>-<%CURRENT_WIDTH%>) div 2",
                     "<%SCREEN_HEIGHT%>-<%CURRENT_HEIGHT%>-80"},
               hello);
  TTuvoEvent& idleAnim = AddAnimation(kpf, {"Idle", 0, 3, 25, mtNone, 0, kHere, kHereY}, idle);
  TTuvoEvent& right = AddAnimation(kpf, {"Walk Right", 0, 8, 8, mtRight, 4, kHere, kHereY}, walk);
  TTuvoEvent& left = AddAnimation(kpf, {"Walk Left", 0, 8, 8, mtLeft, 4, kHere, kHereY}, walkLeft);
  AddJumpSound(kpf, AddAnimation(kpf, {"Jump", 3, 1, 7, mtNone, 0, kHere, kHereY}, jump));
  AddAnimation(kpf, {"Dangle", 4, 0, 20, mtNone, 0, kHere, kHereY}, dangle);
  AddAnimation(kpf, {"Land", 5, 1, 8, mtNone, 0, kHere, kHereY}, land);
  AddAnimation(kpf, {"Bye", 2, 1, 10, mtNone, 0, kHere, kHereY}, bye);

  // A click on the creature makes it jump.
  const int32_t jumpScript = AddPlayScript(kpf, "Jump on click", "Jump");
  for (TTuvoEvent* a : {&idleAnim, &right, &left}) a->EventScripts[aeLeftClick] = jumpScript;

  // At a screen edge the walk turns back; without this the walk leaves the screen,
  // comes back at the same edge and leaves again, for ever.
  right.EventScripts[aeRightEdge] = AddPlayScript(kpf, "Turn at the right edge", "Walk Left");
  left.EventScripts[aeLeftEdge] = AddPlayScript(kpf, "Turn at the left edge", "Walk Right");

  auto playlist = NewPlayList();
  playlist->Name = "Stroll";
  playlist->Entries = {"Walk Right", "Idle", "Walk Left", "Idle"};
  kpf.Playlists.push_back(std::move(playlist));

  // Stay on top, dragging on, tray icon off, no task-bar entry.
  const uint8_t options[] = {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  kpf.Options.Clear();
  kpf.Options.WriteBuffer(options, sizeof options);
  kpf.CurrentIndex = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makedemo OUTPUT.kpf\n");
    return 2;
  }
  try {
    TKPFEditor kpf;
    BuildDemo(kpf);
    TMemoryStream out;
    if (!kpf.WriteProject(out, false, true, 255, true, false)) return 1;
    out.SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "makedemo: %s\n", e.what());
    return 1;
  }
  return 0;
}

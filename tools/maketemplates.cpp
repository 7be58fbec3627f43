// Writes the files the new-project wizard's templates start from: the base project
// "templates/basic.kpf" (written by the project's own writer) and the sample picture
// "shared/sprout.png".
//   maketemplates OUTPUT_FOLDER
#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "model/kpf_editor.h"
#include "model/records.h"
#include "model/variables.h"
#include "util/colors.h"
#include "util/rv_bitmap.h"

namespace {

using namespace tuvo;

// Sprout draws with fixed coordinates laid out for this side, so a new value resizes the canvas
// and the animation but not the plant.
constexpr int kSide = 64;
constexpr TColor kKeyColour = 0xFF00FF;  // screen colour of the see-through pixels

// A small sprout in a pot on the key colour.
QImage Sprout(bool sway) {
  QImage image(kSide, kSide, QImage::Format_RGB32);
  // This must stay the same colour as kKeyColour, or the background would show. Red and blue are
  // equal in it, so it reads the same in either byte order.
  image.fill(QColor(0xFF, 0x00, 0xFF));
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(176, 96, 48));
  p.drawRect(18, 44, 28, 18);
  p.setBrush(QColor(64, 160, 64));
  // Swaying lifts the top by 2 pixels and moves the leaves 2 pixels apart. The stem's height is 44
  // - top, 14 or 12 pixels, so in both poses it ends on the pot's rim at row 44.
  const int top = sway ? 30 : 32;
  p.drawRect(30, top, 4, 44 - top);
  p.drawEllipse(QRect(sway ? 14 : 16, top - 12, 18, 12));
  p.drawEllipse(QRect(sway ? 32 : 30, top - 14, 18, 12));
  return image;
}

std::shared_ptr<TRVBitmap> Picture(const QImage& image) {
  auto pic = std::make_shared<TRVBitmap>();
  pic->Assign(image);
  pic->RefCount = 1;
  return pic;
}

void BuildBase(TKPFEditor& kpf) {
  auto a = NewTuvoEvent();
  // Taking the id and advancing the counter together keeps the project's next id clear of this
  // one.
  a->Id = kpf.NextAnimationId++;
  a->Name = "Stand";
  a->Group = 0;
  a->Width = kSide;
  a->Height = kSide;
  a->LoopCount = 0;
  a->StartX = "<%RANDOM_SCREEN_WIDTH%>";
  a->StartY = "<%TASKBAR_TOP%>-<%CURRENT_HEIGHT%>";
  for (bool sway : {false, true}) {
    auto f = NewTuvoFrame();
    f->Picture = Picture(Sprout(sway));
    f->Transparent = 1;
    f->TransparentColor = kKeyColour;
    f->Delay = 50;
    // The pool and the frame share one picture. This has to come before the move below, which
    // leaves f empty.
    kpf.ImagePool.push_back(f->Picture);
    a->Frames.push_back(std::move(f));
  }
  kpf.Animations.push_back(std::move(a));
  auto v = std::make_unique<TTuvoVariable>();
  v->Id = kpf.NextVariableId++;
  v->Name = "HomePage";
  v->ValueType = vtString;
  v->Value = TVariant(std::string());
  v->InitialValue = v->Value;
  kpf.Variables.push_back(std::move(v));
  kpf.BuildTitle = "My Deskling";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maketemplates OUTPUT_FOLDER\n");
    return 2;
  }
  try {
    namespace fs = std::filesystem;
    const fs::path out(argv[1]);
    fs::create_directories(out / "templates");
    fs::create_directories(out / "shared");
    TKPFEditor kpf;
    BuildBase(kpf);
    TMemoryStream project;
    // The project is built in memory first, so a failed write ends with code 1 before basic.kpf is
    // touched.
    if (!kpf.WriteProject(project, false, true, 255, true, false)) return 1;
    project.SaveToFile((out / "templates" / "basic.kpf").string());
    // The sample is the still pose. RGB32 carries no transparency, so the key colour is saved as
    // ordinary pixels around the plant.
    if (!Sprout(false).save(QString::fromStdString((out / "shared" / "sprout.png").string()), "PNG")) {
      std::fprintf(stderr, "maketemplates: cannot write the sample picture\n");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "maketemplates: %s\n", e.what());
    return 1;
  }
  return 0;
}

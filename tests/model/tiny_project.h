// The smallest character that plays: one animation "Stand" of one square frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/kpf_editor.h"
#include "model/target_settings.h"
#include "util/rv_bitmap.h"

namespace tuvo::test {

// Builds with the stub library in folder; the frame is side x side of one colour.
inline void MakeTinyProject(TKPFEditor& p, const std::string& folder, uint16_t side = 4) {
  p.Plugins = std::make_shared<TKPFPlugins>(folder);
  auto pic = std::make_shared<TRVBitmap>();
  pic->Width = side;
  pic->Height = side;
  pic->SetPixels(std::vector<uint32_t>(size_t(side) * side, 0xFF3366CCu));
  pic->RefCount = 1;
  p.ImagePool.push_back(pic);
  auto a = NewTuvoEvent();
  a->Id = 1;
  a->Name = "Stand";
  a->Width = side;
  a->Height = side;
  auto f = NewTuvoFrame();
  f->Picture = pic;
  f->Delay = 10;
  a->Frames.push_back(std::move(f));
  p.Animations.push_back(std::move(a));
  p.NextAnimationId = 2;
}

}  // namespace tuvo::test

// The script-action catalogue ("lib/actionscript.xml" beside the editor): every
// action the player's interpreter runs, with the texts and parameter kinds the
// script editor shows, and the display text of a script line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/build_payload.h"
#include "util/stream_io.h"

namespace tuvo {

class TKPF;

class TKPFActionItem {
 public:
  int32_t ID = 0;
  std::string Category;
  std::string SubCategory;
  std::string Caption;
  std::string Display;
  std::string LibraryUnit;
  std::string ParamsLabel;
  std::string ParamsType;
  std::string Hint;
  uint8_t Invisible = 0;
  uint8_t QC = 0;
  int32_t ActionIndex = 255;

  const std::string& ParamsFlag() const { return paramsFlag_; }
  // Also splits the flags at '|' into the parts ParamFlag returns.
  void SetParamsFlag(const std::string& Value);
  // The I-th flag part; empty outside the bounds.
  std::string ParamFlag(int32_t I) const;

 private:
  std::string paramsFlag_;
  TStrings flags_;
};

// A named list of option names; option i stands for bit i of a set value.
struct TKPFSetOfItem {
  std::string ID;
  std::string Value;
};

using TKPFActionList = std::vector<TKPFActionItem>;
using TKPFSetofList = std::vector<TKPFSetOfItem>;

class TActionScripts {
 public:
  TKPFActionList KPFActionList;
  TKPFSetofList KPFSetOf;

  // The published-property XML form; false (catalogue unchanged) when the text is no
  // XML document. A document without a TActionScripts element leaves it empty.
  bool LoadFromXml(const std::string& Text);
  // Raises EFOpenError when the file cannot be read.
  void LoadFromFile(const std::string& FileName);

  const TKPFActionItem* ActionById(int32_t Id) const;  // exact id, last match
  // ActionById, then RenderActionText; empty when no item has that id.
  std::string ActionText(int32_t Id, const uint8_t* Bytes, size_t Size, const TKPF& Project) const;
  std::string SetOfValues(const std::string& ListId) const;
  std::string SetOfMaskText(const std::string& ListId, uint32_t Mask) const;
  // Orders the items by ActionIndex (equal indexes in no promised order).
  void SortByActionIndex();
  // The id and library unit of every item, as the build looks at them.
  std::vector<TBuildFeatureFacts::CatalogueAction> BuildActions() const;
};

// First item whose ID equals Id with bit 15 (the commented-out mark) masked; -1.
int32_t ActionIndexById(const TKPFActionList& List, int32_t Id);
const TKPFActionItem* ActionItem(const TKPFActionList& List, int32_t Index);
// Names compared in lower case; last match.
const TKPFSetOfItem* FindSetOf(const TKPFSetofList& Lists, const std::string& ListId);
std::string SetOfName(const TKPFSetofList& Lists, int32_t Index);
// "[" + the names of the bits set in Mask, comma-separated, + "]".
std::string SetOfMaskText(const TKPFSetOfItem& SetItem, uint32_t Mask);
// The item's Display with its placeholders replaced by the values of the parameter
// tokens in Bytes: "_&" (first occurrence) and "__n" take token n's value text.
std::string RenderActionText(const TKPFActionItem& Item, const uint8_t* Bytes, size_t Size,
                             const TKPFSetofList& Lists, const TKPF& Project);

// The editor's catalogue: "lib/actionscript.xml" in the program's folder, read once
// and sorted by ActionIndex. A missing or broken file gives an empty catalogue.
std::shared_ptr<const TActionScripts> EditorActionCatalogue();
// Lets the build clear the feature bits of the actions Catalogue names.
void InstallCatalogueBuildHook(std::shared_ptr<const TActionScripts> Catalogue);

}  // namespace tuvo

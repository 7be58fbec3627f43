// The editor's shipped action catalogue must offer exactly the actions the player's
// interpreter runs, with parameters the interpreter reads at each position.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "model/action_list.h"
#include "player/action_table.h"

namespace tuvo {
namespace {

// Splits at each bar and keeps empty pieces, so "1:a||2:b" gives three parts and a trailing bar
// gives an empty last one. Empty text gives no parts instead of one empty part, which lets an
// action without parameters match an empty signature.
TStrings Parts(const std::string& text) {
  TStrings parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find('|', start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Takes the number before the first colon, so "12:x" gives 12. Without a colon the whole text is
// converted; text that does not start with a number makes stoi throw, which fails the test.
int32_t KindOf(const std::string& type) { return std::stoi(type.substr(0, type.find(':'))); }

// Only the unit is lowered, so the word must be passed in lower case. The cast is needed because
// tolower is undefined for negative char values.
bool Has(const std::string& unit, const char* word) {
  std::string lower;
  for (char c : unit) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

class ShippedCatalogueTest : public testing::Test {
 protected:
  void SetUp() override { catalogue_.LoadFromFile(std::string(TUVO_DATA_DIR) + "/lib/actionscript.xml"); }
  TActionScripts catalogue_;
};

TEST_F(ShippedCatalogueTest, OneItemPerInterpreterActionWithItsParameterKinds) {
  // The kinds each signature letter may be written as.
  const std::map<char, std::set<int32_t>> allowed = {
      {'S', {1, 2, 5, 6, 15, 20, 27, 29}},
      {'N', {0, 16, 26}},
      {'C', {17}},
      {'P', {1, 2, 5, 6, 27, 29}},
      {'I', {0, 7, 8, 9, 12, 19, 21, 22, 23, 24, 25, 26, 28, 30}},
      {'V', {13, 14, 18}},
  };
  // Equal counts, no repeated id and a known player action behind each id work together: with all
  // three, no action can be left out of the catalogue.
  ASSERT_EQ(catalogue_.KPFActionList.size(), static_cast<size_t>(kActionCount));
  std::set<int32_t> seen;
  for (const TKPFActionItem& item : catalogue_.KPFActionList) {
    EXPECT_TRUE(seen.insert(item.ID).second) << "id " << item.ID << " twice";
    const TActionInfo* info = ActionInfo(item.ID);
    ASSERT_NE(info, nullptr) << "id " << item.ID << " is no action of the player";
    const std::string signature = info->Signature;
    const TStrings types = Parts(item.ParamsType);
    // This must stop the test, since the loop below indexes the signature by the position in the
    // type list.
    ASSERT_EQ(types.size(), signature.size()) << info->Name;
    EXPECT_EQ(Parts(item.ParamsLabel).size(), signature.size()) << info->Name;
    EXPECT_LE(types.size(), 4u) << info->Name;
    for (size_t i = 0; i < types.size(); ++i) {
      // A dash accepts whatever kind the catalogue gives, but its position still counts towards
      // the lengths compared above.
      if (signature[i] == '-') continue;
      const int32_t kind = KindOf(types[i]);
      // at() throws for a letter that is not in the table, so a new signature letter needs its row
      // of allowed kinds first.
      EXPECT_TRUE(allowed.at(signature[i]).count(kind))
          << info->Name << " parameter " << i << " kind " << kind << " for '" << signature[i] << "'";
    }
    EXPECT_FALSE(item.Caption.empty()) << info->Name;
    // Id 109 is hidden whatever its family. QC is 1 for exactly the actions that are not hidden.
    const bool hidden = info->Family == TActionFamily::NoEffect || item.ID == 109;
    EXPECT_EQ(item.Invisible != 0, hidden) << info->Name;
    EXPECT_EQ(item.QC == 1, !hidden) << info->Name;
  }
}

TEST_F(ShippedCatalogueTest, LibraryUnitsNameTheFeaturesThePlayerKeepsApart) {
  for (const TActionInfo& info : kActions) {
    const TKPFActionItem* item = catalogue_.ActionById(info.Id);
    ASSERT_NE(item, nullptr) << info.Name;
    const std::string name = info.Name;
    EXPECT_EQ(Has(item->LibraryUnit, "xml"), name.find("XML") != std::string::npos) << name;
    // rfind with start 0 is a prefix test, so only names that begin with scDownload count.
    EXPECT_EQ(Has(item->LibraryUnit, "net"),
              info.Family == TActionFamily::Http || name.rfind("scDownload", 0) == 0)
        << name;
    EXPECT_EQ(Has(item->LibraryUnit, "encrypt"), info.Id == 175 || info.Id == 176) << name;
  }
}

TEST_F(ShippedCatalogueTest, ActionsWithAFixedRoleHaveIt) {
  // Lists an action's parameter kinds in order; at() on the result throws when the action has too
  // few parameters.
  auto kinds = [&](int32_t id) {
    std::vector<int32_t> out;
    for (const std::string& t : Parts(catalogue_.ActionById(id)->ParamsType)) out.push_back(KindOf(t));
    return out;
  };
  EXPECT_EQ(kinds(20).at(0), 12) << "a script call names the script";
  for (int32_t id : {32, 33}) {
    EXPECT_EQ(kinds(id).at(0), 21);
    EXPECT_EQ(kinds(id).at(1), 29);
  }
  for (int32_t id : {27, 28, 29, 30, 31, 144, 145, 155, 156})
    EXPECT_EQ(catalogue_.ActionById(id)->QC, 1) << id;
  EXPECT_EQ(catalogue_.ActionById(109)->Invisible, 1);
}

}  // namespace
}  // namespace tuvo

#include "util/file_helpers.h"

#include <gtest/gtest.h>

namespace tuvo {
namespace {

TEST(GetMediaKind, ByExtensionIgnoringCase) {
  struct Case {
    const char* name;
    int16_t kind;
  } cases[] = {
      {"a.gif", 50},   {"a.BMP", 51},  {"x/y.Jpg", 52}, {"a.swf", 53},  {"a.png", 54},
      {"a.mid", 100},  {"a.WAV", 101}, {"a.mp3", 102}, {"a.mod", 104}, {"a.itz", 105},
      {"a.s3m", 106},  {"a.xm", 107},  {"a.mpp", 108}, {"a.gyp", 111}, {"a.jpeg", 0},
      {"noext", 0},    {"dir.gif/file", 0}, {"dir.gif\\file", 0}, {"C:\\p\\f.Gif", 50},
      {"", 0},         {"a.gif.txt", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetMediaKind(c.name), c.kind) << c.name;
}

TEST(SafeStrToInt, SignAndDigitsOnly) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"-12", -12},      {"0", 0},           {"42", 42},
      {"-", 0},          {"1-2", 0},         {"12a", 0},
      {"", 0},           {"12345678901", 0}, {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN}, {"2147483648", 0}, {"+5", 0},
      {" 5", 0},         {"5 ", 0},          {"00000000007", 7},
      {"$FF", 0},        {"--1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeStrToInt(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace tuvo

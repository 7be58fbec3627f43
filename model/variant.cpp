/*
 * Converts a loosely typed value to text, an integer or a double by switching on the alternative
 * it holds. The case numbers follow the order of the types in TVariant: 1 integer, 2 double, 3
 * text, with the empty value left to default. Reordering that type would break the switches.
 */
#include "model/variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "util/file_helpers.h"

namespace tuvo {

int32_t TextToIntSafe(const std::string& text) { return SafeStrToInt(text); }

std::string VarToText(const TVariant& value) {
  switch (value.index()) {
    case 1:
      return std::to_string(std::get<int32_t>(value));
    case 2: {
      double d = std::get<double>(value);
      if (std::isnan(d)) return "NAN";
      if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
      // 15 significant digits, exponent written as "1E20" / "1E-5".
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.15G", d);
      std::string text = buffer;
      // printf writes a sign and at least two exponent digits. atoi turns "+20" into 20 and "-05"
      // into -5.
      size_t e = text.find('E');
      if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        int exponent = std::atoi(text.c_str() + e + 1);
        text = mantissa + "E" + std::to_string(exponent);
      }
      return text;
    }
    case 3:
      return std::get<std::string>(value);
    default:
      return {};
  }
}

int32_t VarToInt(const TVariant& value) {
  switch (value.index()) {
    case 1:
      return std::get<int32_t>(value);
    case 2: {
      double d = std::nearbyint(std::get<double>(value));  // round half to even
      // The negated form also catches NaN, which fails both comparisons. The cast is undefined
      // outside this range.
      if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()))
        return 0;
      return static_cast<int32_t>(d);
    }
    case 3:
      return TextToIntSafe(std::get<std::string>(value));
    default:
      return 0;
  }
}

double VarToDouble(const TVariant& value) {
  switch (value.index()) {
    case 1:
      return std::get<int32_t>(value);
    case 2:
      return std::get<double>(value);
    case 3: {
      const std::string& s = std::get<std::string>(value);
      if (s.empty()) return 0;
      char* end = nullptr;
      double d = std::strtod(s.c_str(), &end);
      // The whole text has to be a number: "12abc" gives 0.
      return (end && *end == '\0') ? d : 0;
    }
    default:
      return 0;
  }
}

bool VarIsEmpty(const TVariant& value) { return value.index() == 0; }

}  // namespace tuvo

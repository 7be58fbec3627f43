// The loosely typed value that variables, movement parameters and script
// expressions pass around: nothing, an integer, a floating number or 8-bit text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tuvo {

using TVariant = std::variant<std::monostate, int32_t, double, std::string>;

// Text of a value as a script sees it: integers in decimal, numbers in their
// shortest form, nothing as empty text.
std::string VarToText(const TVariant& value);
// Integer of a value: a number is rounded (banker's rounding, like the
// variant conversion the scripts were written against), text goes through
// the safe conversion (anything but a sign and digits gives 0).
int32_t VarToInt(const TVariant& value);
// Number of a value; text that is not a number gives 0.
double VarToDouble(const TVariant& value);
bool VarIsEmpty(const TVariant& value);
// SafeStrToInt: anything but an optional "-" and digits (or a value outside Int32) gives 0.
int32_t TextToIntSafe(const std::string& text);

}  // namespace tuvo

// Builds expected bytes by hand in tests: little-endian integers, ZStrings, ShortStrs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tuvo::test {

class Bytes {
 public:
  Bytes& U8(int v) {
    data_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& I16(int v) {
    U8(v & 0xFF);
    return U8((v >> 8) & 0xFF);
  }
  Bytes& I32(int64_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<int>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  // ZString: the bytes and one 0.
  Bytes& Z(const std::string& s) {
    data_.insert(data_.end(), s.begin(), s.end());
    return U8(0);
  }
  // ShortStr: a length byte and the bytes.
  Bytes& Short(const std::string& s) {
    U8(static_cast<int>(s.size()));
    data_.insert(data_.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& Raw(const std::vector<uint8_t>& b) {
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
  }
  const std::vector<uint8_t>& get() const { return data_; }
  operator std::vector<uint8_t>() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace tuvo::test

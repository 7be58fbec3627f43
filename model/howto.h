// The project window's how-to list: context tips read from "howto.xml" (the document
// of published properties of a TRVHowTo), the filter by notification code, and the
// proxy text of the list's download.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tuvo {

struct TRVHowToItem {
  int32_t ID = 0;
  std::string Caption;
  std::string URL;
  std::string Hint;
  int32_t Flag = 0;  // notification code after which the tip is offered; 0 = general
  int32_t Param1 = 0;
  int32_t Param2 = 0;
};

class TRVHowTo {
 public:
  std::vector<TRVHowToItem> List;
  // False for a document that is not XML; the list then stays as it was.
  bool LoadFromXml(const std::string& xmlText);
  bool LoadFromFile(const std::string& fileName);
};

// The tips offered after a notification: those whose Flag is Code, else the general ones.
std::vector<const TRVHowToItem*> FilterHowTo(const TRVHowTo& howTo, uint8_t code);

// Only web addresses are opened from the list.
bool IsWebAddress(const std::string& url);

// The proxy text of the system split into host and port: "host:port" (the port as
// a number, 0 giving none), or "http://host:port" keeping the scheme in the host.
void SplitProxy(const std::string& proxy, std::string& host, std::string& port);

}  // namespace tuvo

// The one way the programs write a port description: "COM<n>:<rate>,N,8,1".
// Header only, like the seam it is handed to.
#ifndef SERIALLINE_COM_DESCRIPTION_H
#define SERIALLINE_COM_DESCRIPTION_H

#include <string>
#include <string_view>

namespace serva {

// The rate goes in as text, exactly as given: the Terminal tab passes what
// the user has typed so far, and the library decides whether it is a rate.
inline std::string ComDescription(int comNumber, std::string_view rateText) {
  return "COM" + std::to_string(comNumber) + ":" + std::string(rateText) + ",N,8,1";
}

}  // namespace serva

#endif

/*
 * Compares a check's headers with a fixed list of names and looks for characters that would break
 * a header line, stopping at the first offence.
 */
#include "platform/update/request_headers.h"

#include <array>
#include <string_view>

namespace vellumark::platform::update {

std::expected<void, std::string> check_request_headers(const RequestHeaders& headers) {
  static constexpr std::array<std::string_view, 3> kAllowed = {
      "x-vellumark-install-id", "x-vellumark-update-check-source", "x-vellumark-update-channel"};
  for (const auto& [name, value] : headers) {
    bool known = false;
    // The match is exact, so a name in other letter case is refused.
    for (std::string_view allowed : kAllowed) known = known || name == allowed;
    if (!known) {
      return std::unexpected("The update check cannot send the request header \"" + name + "\".");
    }
    // The length of 3 is given explicitly because the literal would otherwise end at its NUL.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return std::unexpected("The update check's request header \"" + name +
                             "\" holds a line break or a NUL character.");
    }
  }
  return {};
}

}  // namespace vellumark::platform::update

#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>

#include "platform/update/request_headers.h"

namespace vellumark::platform::update {

// How long and how much one fetch may take. A stall is less than `low_speed_bytes` per second
// for `low_speed_time`; an answer over `max_bytes` is cut off and fails.
struct FetchLimits {
  std::size_t max_bytes = std::size_t{1024} * 1024;
  std::chrono::seconds connect_timeout{20};
  long low_speed_bytes = 1;
  std::chrono::seconds low_speed_time{30};
};

// One GET over HTTPS only: redirects are followed only to https addresses, the server's
// certificate is checked against the system's authorities, or the file `ca_file` names.
struct FetchRequest {
  std::string url;
  RequestHeaders headers;
  std::string ca_file;
  FetchLimits limits;
};

struct FetchedText {
  long status = 0;
  std::string body;
};

// The failure is a reason to follow "could not ...: ", in the user's words.
std::expected<FetchedText, std::string> fetch_text(const FetchRequest& request);
// The body written to `fd`; the HTTP status. Nothing is written for a status other than 200.
std::expected<long, std::string> fetch_to_file(const FetchRequest& request, int fd);

}  // namespace vellumark::platform::update

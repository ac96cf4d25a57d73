/*
 * Runs one blocking GET through libcurl for two callers that differ in where the body goes.
 * fetch_text and fetch_to_file each put a `take` function into a Sink and call perform, which sets
 * up the handle and starts the transfer. libcurl then hands the body in pieces to on_body, which
 * passes them to `take` while the size limit allows. When on_body refuses a piece it leaves its
 * reason in the sink for perform to return.
 */
#include "platform/update/https_fetch.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <fmt/format.h>

namespace vellumark::platform::update {
namespace {

struct EasyFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

// Where the body goes, and why the transfer was cut short when it was.
struct Sink {
  std::size_t max_bytes = 0;
  std::size_t received = 0;
  // Borrowed from perform, which owns the handle; it is valid only while perform runs.
  CURL* handle = nullptr;
  // On failure this must return false with errno still set, since on_body builds its reason from
  // errno.
  std::function<bool(const char* data, std::size_t size)> take;
  std::optional<std::string> cut_reason;
};

// Returning 0 for a piece that holds data makes libcurl abort the transfer; returning the full
// count lets it go on.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
  // Only the final answer's body is kept; an error page is read and dropped.
  if (status != 200) return bytes;
  // With a limit of 100 and 90 received, a piece of 10 passes and one of 11 is refused whole.
  // Counting here also covers answers that announce no length.
  if (sink->received + bytes > sink->max_bytes) {
    sink->cut_reason = fmt::format("the answer is larger than {} bytes", sink->max_bytes);
    return 0;
  }
  if (!sink->take(data, bytes)) {
    sink->cut_reason = fmt::format("it could not be written: {}", std::strerror(errno));
    return 0;
  }
  sink->received += bytes;
  return bytes;
}

// Codes without a sentence of their own use the text libcurl left in the error buffer, or its
// general text for the code when that buffer is empty.
std::string reason_of(CURLcode code, const char* detail, const FetchLimits& limits) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "the server sent it on to an address that is not https";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "the server's certificate is not trusted";
    case CURLE_SSL_CACERT_BADFILE:
      return "the certificate authority file cannot be read";
    case CURLE_OPERATION_TIMEDOUT:
      return fmt::format(
          "the server did not answer within {} seconds, or sent nothing for {} seconds",
          limits.connect_timeout.count(), limits.low_speed_time.count());
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return "the server cannot be reached";
    case CURLE_TOO_MANY_REDIRECTS:
      return "the server sent it on too many times";
    case CURLE_FILESIZE_EXCEEDED:
      return fmt::format("the answer is larger than {} bytes", limits.max_bytes);
    default:
      return detail != nullptr && *detail != '\0' ? std::string(detail)
                                                  : std::string(curl_easy_strerror(code));
  }
}

std::expected<long, std::string> perform(const FetchRequest& request, Sink& sink) {
  static std::once_flag started;
  // Global setup has to come before the first handle, and once for all threads, since not every
  // libcurl build makes it thread-safe.
  std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (!request.url.starts_with("https://")) return std::unexpected("the address is not https");
  Easy easy(curl_easy_init());
  if (!easy) return std::unexpected("the network library could not start");
  CURL* handle = easy.get();
  sink.handle = handle;
  sink.max_bytes = request.limits.max_bytes;

  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    std::string line = name;
    line.append(": ").append(value);
    // Append returns the head of the list, which is the same pointer once the list has an entry.
    // The old pointer is therefore released, not freed, before the reset. On failure the list is
    // unchanged and `headers` still frees it.
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return std::unexpected("out of memory");
    (void)headers.release();
    headers.reset(grown);
  }

  // Starts empty because libcurl does not write a text for every error, and reason_of takes an
  // empty one as no detail.
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  // Holds for each redirect; one to another scheme ends in CURLE_UNSUPPORTED_PROTOCOL, which
  // reason_of words as a redirect.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, request.ca_file.c_str());
  // Keeps libcurl from using signals for its timeouts, as those would affect the whole process and
  // its other threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                   static_cast<long>(request.limits.connect_timeout.count()));
  // Only a stall ends a transfer under way. No limit is set on the total time, so a slow but
  // steady download may finish.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, request.limits.low_speed_bytes);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(request.limits.low_speed_time.count()));
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(request.limits.max_bytes));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);

  CURLcode code = curl_easy_perform(handle);
  // Looked at before `code`, because a refused piece also gives a libcurl write error that says
  // less about the cause.
  if (sink.cut_reason) return std::unexpected(*sink.cut_reason);
  if (code != CURLE_OK) return std::unexpected(reason_of(code, error_text, request.limits));
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // Any HTTP status is a success here, 404 included, so callers must check it; for anything but
  // 200 the body was dropped.
  return status;
}

}  // namespace

std::expected<FetchedText, std::string> fetch_text(const FetchRequest& request) {
  FetchedText fetched;
  Sink sink;
  sink.take = [&fetched](const char* data, std::size_t size) {
    fetched.body.append(data, size);
    return true;
  };
  auto status = perform(request, sink);
  if (!status) return std::unexpected(status.error());
  fetched.status = *status;
  return fetched;
}

std::expected<long, std::string> fetch_to_file(const FetchRequest& request, int fd) {
  Sink sink;
  sink.take = [fd](const char* data, std::size_t size) {
    while (size > 0) {
      // write may take only part of the data, so the loop goes on with the rest. After a failure
      // the bytes already written stay in the file.
      ssize_t written = ::write(fd, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  };
  return perform(request, sink);
}

}  // namespace vellumark::platform::update

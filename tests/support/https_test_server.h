#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/loopback_listener.h"

namespace vellumark::testing {

// A certificate authority and a server certificate for 127.0.0.1 and localhost signed by it,
// made with the openssl command in `folder` when the test runs.
struct TestCertificates {
  std::filesystem::path ca_file;
  std::filesystem::path server_certificate;
  std::filesystem::path server_key;
};
TestCertificates make_test_certificates(const std::filesystem::path& folder);

// What the server answers on one path.
struct HttpsAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Sends the head (with the whole length) and this many bytes of the body, then stays silent
  // with the connection open.
  std::optional<std::size_t> stall_after;
};

struct RecordedRequest {
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string path() const { return target.substr(0, target.find('?')); }
};

// An HTTPS server on 127.0.0.1 over OpenSSL, one thread per connection, that records every
// request it reads. A path without an answer gets 404.
class HttpsTestServer {
 public:
  HttpsTestServer(const std::filesystem::path& certificate, const std::filesystem::path& key);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  int port() const { return listener_.port(); }
  // "https://127.0.0.1:<port>"
  std::string origin() const;
  std::string url(const std::string& path_and_query) const { return origin() + path_and_query; }

  void answer(const std::string& path, HttpsAnswer answer);
  std::vector<RecordedRequest> requests() const;
  // The requests whose path (without the query) is `path`.
  std::size_t requests_to(const std::string& path) const;

 private:
  void serve_client(int client);

  LoopbackListener listener_;
  void* context_ = nullptr;  // SSL_CTX
  std::atomic<bool> stopping_{false};
  mutable std::mutex lock_;
  std::map<std::string, HttpsAnswer> answers_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> clients_;
  std::thread thread_;
};

}  // namespace vellumark::testing

/*
 * Serves prepared answers over TLS on the loopback address and keeps the requests it read. A
 * listener thread gives each accepted socket its own thread, which does the handshake, reads one
 * request, records it, looks up the answer by path and sends it. One mutex guards the answers, the
 * records and the adding of client threads; an atomic flag tells the waiting loops to stop. The
 * certificate and key files must exist before the server is constructed, and
 * make_test_certificates can supply them.
 */
#include "support/https_test_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark::testing {
namespace {

// Throws on a nonzero exit, so no later step works on the missing output of an earlier one.
// `arguments` must not be empty: its first entry names the step in the message.
void openssl_command(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv[0] = "/usr/bin/openssl";
  ProgramResult result = run_program(argv);
  if (result.exit_status != 0) {
    throw std::runtime_error("openssl " + arguments.front() + " failed: " + result.err);
  }
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  std::size_t start = text.find_first_not_of(" \t");
  // Blank text must leave here, since substr throws for a start of npos.
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

bool write_all(SSL* ssl, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    int wrote = SSL_write(ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The request head and body; nullopt when the client went away first.
std::optional<RecordedRequest> read_request(SSL* ssl) {
  std::string data;
  char buffer[4096];
  std::size_t head_end = std::string::npos;
  // The blank line can arrive split over two reads, so all the text so far is searched each time.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    int got = SSL_read(ssl, buffer, sizeof buffer);
    // Gives up on a closed or silent connection, and on a head that passes 1 MiB (1 << 20 bytes)
    // without its blank line.
    if (got <= 0 || data.size() > 1 << 20) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  RecordedRequest request;
  std::string head = data.substr(0, head_end);
  std::size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  std::size_t space = first.find(' ');
  request.method = first.substr(0, space);
  // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 = 6
  // characters from 4.
  request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
  std::size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at, end - at);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      // A repeated header keeps its last value.
      request.headers[lower(line.substr(0, colon))] = trimmed(line.substr(colon + 1));
    }
    at = end + 2;
  }
  // The reads may have gone past the head, so the body starts with what follows the four bytes of
  // the blank line.
  request.body = data.substr(head_end + 4);
  std::size_t length = 0;
  if (auto member = request.headers.find("content-length"); member != request.headers.end()) {
    length = std::stoul(member->second);
  }
  while (request.body.size() < length) {
    int got = SSL_read(ssl, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    request.body.append(buffer, static_cast<std::size_t>(got));
  }
  return request;
}

}  // namespace

// The order is fixed: the authority signs itself, the server's key and request are made, then the
// authority signs that request. The keys are unencrypted (-nodes), so they load without a
// passphrase.
TestCertificates make_test_certificates(const std::filesystem::path& folder) {
  TestCertificates made{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
  std::string ca_key = (folder / "ca.key").string();
  std::string request = (folder / "server.csr").string();
  std::string extensions = (folder / "server.ext").string();
  write_file(extensions,
             "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
             "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n");
  openssl_command({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", ca_key, "-out", made.ca_file.string(), "-days", "2",
                   "-subj", "/CN=Vellumark test authority", "-addext",
                   "basicConstraints=critical,CA:TRUE", "-addext",
                   "keyUsage=critical,keyCertSign,cRLSign"});
  openssl_command({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", made.server_key.string(), "-out", request, "-subj", "/CN=127.0.0.1"});
  openssl_command({"x509", "-req", "-in", request, "-CA", made.ca_file.string(), "-CAkey", ca_key,
                   "-CAcreateserial", "-out", made.server_certificate.string(), "-days", "2",
                   "-extfile", extensions});
  return made;
}

HttpsTestServer::HttpsTestServer(const std::filesystem::path& certificate,
                                 const std::filesystem::path& key) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  // With the certificate loaded first, loading the key also checks that the two belong together.
  if (context == nullptr || SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here.
    if (context != nullptr) SSL_CTX_free(context);
    throw std::runtime_error("the test server's certificate cannot be loaded");
  }
  context_ = context;
  // Started last, because the client threads use `context_`.
  thread_ = std::thread([this] {
    listener_.serve(stopping_, [this](int client) {
      std::lock_guard lock(lock_);
      clients_.emplace_back([this, client] { serve_client(client); });
    });
  });
}

// The order matters: once the listener thread is joined no client thread can be added, so the list
// is walked without the lock, and the context is freed only when no thread uses it.
HttpsTestServer::~HttpsTestServer() {
  stopping_ = true;
  thread_.join();
  for (std::thread& client : clients_) client.join();
  SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::string HttpsTestServer::origin() const { return fmt::format("https://127.0.0.1:{}", port()); }

// Replaces an earlier answer for the path. Requests are looked up without their query, so a `path`
// with a "?" never matches.
void HttpsTestServer::answer(const std::string& path, HttpsAnswer answer) {
  std::lock_guard lock(lock_);
  answers_[path] = std::move(answer);
}

std::vector<RecordedRequest> HttpsTestServer::requests() const {
  std::lock_guard lock(lock_);
  return requests_;
}

std::size_t HttpsTestServer::requests_to(const std::string& path) const {
  std::lock_guard lock(lock_);
  std::size_t count = 0;
  for (const RecordedRequest& request : requests_) count += request.path() == path ? 1 : 0;
  return count;
}

void HttpsTestServer::serve_client(int client) {
  // A client that stops talking does not hold its thread beyond the server's life.
  timeval timeout{1, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
  SSL_set_fd(ssl, client);
  std::optional<RecordedRequest> request;
  // The one-second receive timeout ends a silent try, so a stalled handshake gets about ten
  // seconds and the stop flag is checked in between.
  for (int tries = 0; tries < 10 && !stopping_; ++tries) {
    // SSL_get_error also looks at the thread's error queue, so old entries must go first.
    ERR_clear_error();
    int accepted = SSL_accept(ssl);
    if (accepted == 1) {
      request = read_request(ssl);
      break;
    }
    int error = SSL_get_error(ssl, accepted);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_SYSCALL) break;
    if (errno != EAGAIN && errno != EWOULDBLOCK && error == SSL_ERROR_SYSCALL) break;
  }
  if (request) {
    HttpsAnswer answer{.status = 404, .headers = {}, .body = "not found\n", .stall_after = {}};
    {
      std::lock_guard lock(lock_);
      // Recorded before anything is sent: a client that has its answer finds its request in
      // requests().
      requests_.push_back(*request);
      if (auto found = answers_.find(request->path()); found != answers_.end()) {
        // Copied so that the lock is free during sending and a stalled answer does not hold up
        // other clients.
        answer = found->second;
      }
    }
    // The length is that of the full body even for a stall: 10 bytes with `stall_after` 4 announce
    // 10 and send 4.
    std::string head = fmt::format("HTTP/1.1 {} {}\r\nContent-Length: {}\r\nConnection: close\r\n",
                                   answer.status, reason_of(answer.status), answer.body.size());
    for (const auto& [name, value] : answer.headers) head += fmt::format("{}: {}\r\n", name, value);
    head += "\r\n";
    std::string body =
        answer.stall_after ? answer.body.substr(0, *answer.stall_after) : answer.body;
    if (write_all(ssl, head) && write_all(ssl, body)) {
      if (answer.stall_after) {
        // Silent until the client gives up or the server ends.
        while (!stopping_) {
          pollfd wait{client, POLLIN, 0};
          // Waits at most 100 ms at a time to notice the stop flag. Incoming bytes are dropped
          // undecrypted; a read of 0 means the client closed.
          if (::poll(&wait, 1, 100) > 0) {
            char drop[256];
            ssize_t got = ::recv(client, drop, sizeof drop, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
          }
        }
      } else {
        SSL_shutdown(ssl);
      }
    }
  }
  // SSL_set_fd leaves the socket with the caller, so it is closed separately.
  SSL_free(ssl);
  ::close(client);
}

}  // namespace vellumark::testing

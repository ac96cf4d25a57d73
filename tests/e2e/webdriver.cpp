/*
 * Starts a WebDriver service on a loopback port and talks to it in JSON over HTTP. Requests go
 * through command, which uses the http helper and unpacks the reply's "value". The stored session
 * id decides where a request lands, so new_session has to succeed before scripts or page queries
 * make sense. A service that does not start makes the constructor throw, whereas a failed transfer
 * or an error reply comes back as text in std::expected.
 */
#include "webdriver.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace vellumark::e2e {
namespace {

// libcurl may deliver a body in several pieces, so each is appended. Returning anything but the
// full byte count would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// An empty error means the transfer completed, whatever the status says; the status stays 0 when
// no response arrived.
struct HttpAnswer {
  long status = 0;
  std::string body;
  std::string error;
};

HttpAnswer http(const std::string& method, const std::string& url, const std::string& body,
                std::chrono::milliseconds timeout) {
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  // Keeps proxy variables in the test machine's environment from diverting loopback requests.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (method == "POST") {
    // libcurl keeps this pointer without copying, so the body must stay alive until the transfer
    // below has finished.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK) answer.error = curl_easy_strerror(result);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

}  // namespace

// Binds to port 0, which lets the kernel choose, then reads the choice back with getsockname.
int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  // Closed before the throw, so a failed bind leaks no descriptor, and the driver can bind the
  // port after a success.
  if (fd >= 0) ::close(fd);
  if (!bound) throw std::runtime_error("no free loopback port");
  return ntohs(address.sin_port);
}

// Returns once the service answers /status with 200. It retries for 15 seconds, and an attempt
// begun just before the deadline may add its own 2 seconds.
WebDriver::WebDriver(const Environment& environment, const std::filesystem::path& log) {
  int port = free_loopback_port();
  base_ = "http://127.0.0.1:" + std::to_string(port);
  process_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port),
                               "--host=127.0.0.1"},
      environment, log);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    HttpAnswer status = http("GET", base_ + "/status", "", std::chrono::seconds(2));
    if (status.status == 200) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("WebKitWebDriver did not start; see " + log.string());
}

WebDriver::~WebDriver() {
  // Ending the session is a courtesy to the driver, which ends with this object anyway.
  try {
    // Members are destroyed after this body, so the driver process still exists when the request
    // goes out.
    delete_session();
  } catch (const std::exception& error) {
    // An exception leaving a destructor would terminate the whole test program.
    std::fprintf(stderr, "the WebDriver session was not ended: %s\n", error.what());
  }
}

std::expected<Json, std::string> WebDriver::command(const std::string& method,
                                                    const std::string& path, const Json& body,
                                                    std::chrono::milliseconds timeout) {
  // With session "abc", path "/url" becomes /session/abc/url; with no session, "/session" is sent
  // as it stands.
  std::string url = base_ + (session_.empty() ? "" : "/session/" + session_) + path;
  HttpAnswer answer = http(method, url, method == "POST" ? body.dump() : "", timeout);
  if (!answer.error.empty()) return std::unexpected("WebDriver request failed: " + answer.error);
  // The false argument makes malformed JSON a discarded value instead of an exception.
  Json reply = Json::parse(answer.body, nullptr, false);
  if (reply.is_discarded() || !reply.contains("value")) {
    return std::unexpected("WebDriver answered " + answer.body);
  }
  // Checked after "value" because WebDriver puts an error's name and message inside that member
  // too.
  if (answer.status != 200) {
    const Json& value = reply["value"];
    return std::unexpected(value.value("error", std::string("error")) + ": " +
                           value.value("message", std::string()));
  }
  return reply["value"];
}

std::expected<void, std::string> WebDriver::new_session(const std::string& binary,
                                                        const std::vector<std::string>& arguments,
                                                        std::chrono::seconds timeout) {
  // The script time-out here must equal the initial script_timeout_ of 30 s, since execute_async
  // sends a new one only when the two differ.
  Json capabilities = {
      {"capabilities",
       {{"alwaysMatch",
         {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", arguments}}},
          {"timeouts", {{"script", 30000}, {"pageLoad", 3000}, {"implicit", 0}}}}}}}};
  // Needs an empty session_, or command would put the old session's prefix before this path.
  auto value = command("POST", "/session", capabilities, timeout);
  if (!value) return std::unexpected(value.error());
  session_ = (*value)["sessionId"].get<std::string>();
  return {};
}

// Does nothing without a session, so a later call from the destructor is harmless. The id is
// dropped even when the service answers with an error.
void WebDriver::delete_session() {
  if (session_.empty()) return;
  (void)command("DELETE", "", Json::object(), std::chrono::seconds(10));
  session_.clear();
}

std::expected<Json, std::string> WebDriver::execute(const std::string& script, const Json& args) {
  return command("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

std::expected<Json, std::string> WebDriver::execute_async(const std::string& script,
                                                          const Json& args,
                                                          std::chrono::milliseconds timeout) {
  // WebDriver ends a script at the session's time-out whatever the caller waits for, so a
  // script that may take longer than the session's 30 s raises it first, and the next one
  // sets it back.
  std::chrono::milliseconds wanted = std::max(timeout, std::chrono::milliseconds(30000));
  // A 60 s script raises the limit to 60000 ms; a following 20 s one wants the 30 s minimum and
  // lowers it again.
  if (wanted != script_timeout_) {
    auto set = command("POST", "/timeouts", {{"script", wanted.count()}});
    if (!set) return std::unexpected(set.error());
    // Recorded after the service accepted it, so a refused change is tried again next time.
    script_timeout_ = wanted;
  }
  // The extra 5 s let the driver report its own script time-out first: 30 s against 35 s. A 20 s
  // script is instead cut off by the HTTP limit at 25 s.
  return command("POST", "/execute/async", {{"script", script}, {"args", args}},
                 timeout + std::chrono::seconds(5));
}

std::expected<std::string, std::string> WebDriver::url() {
  auto value = command("GET", "/url");
  if (!value) return std::unexpected(value.error());
  return value->get<std::string>();
}

}  // namespace vellumark::e2e

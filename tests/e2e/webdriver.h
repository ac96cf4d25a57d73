#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "background_process.h"

namespace vellumark::e2e {

using Json = nlohmann::json;

// A WebKitWebDriver service and one session driving the application. Every request has its
// own time-out: a session that cannot attach would otherwise wait for ever.
class WebDriver {
 public:
  WebDriver(const Environment& environment, const std::filesystem::path& log);
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  // Starts the program under WebDriver control, with `arguments` on its command line; the
  // error is the service's answer.
  std::expected<void, std::string> new_session(
      const std::string& binary, const std::vector<std::string>& arguments = {},
      std::chrono::seconds timeout = std::chrono::seconds(60));
  void delete_session();

  // The "value" of a successful answer; an error's message otherwise.
  std::expected<Json, std::string> command(
      const std::string& method, const std::string& path, const Json& body = Json::object(),
      std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::expected<Json, std::string> execute(const std::string& script,
                                           const Json& args = Json::array());
  // The script's last argument is the callback that ends it.
  std::expected<Json, std::string> execute_async(
      const std::string& script, const Json& args = Json::array(),
      std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::expected<std::string, std::string> url();

 private:
  std::unique_ptr<BackgroundProcess> process_;
  std::string base_;
  std::string session_;
  // The session's script time-out, set at its start and raised for a script that asks longer.
  std::chrono::milliseconds script_timeout_ = std::chrono::seconds(30);
};

// A port on 127.0.0.1 that was free a moment ago.
int free_loopback_port();

}  // namespace vellumark::e2e

#include <poll.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>

#include "errors/os_error.h"
#include "platform/child_process.h"
#include "platform/descriptor_io.h"
#include "platform/private_folder.h"
#include "platform/sigpipe_block.h"
#include "text/json_nesting.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/compatibility_probes.h"
#include "tool_compatibility/probe_runs.h"

namespace vellumark {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// One outcome of reading the app-server's answer: success, or the failure's text.
using Answer = std::expected<void, std::string>;

// What one line of output says: none while it is not the answer to the request.
std::optional<Answer> read_message(std::string_view line) {
  std::string_view trimmed = trim_unicode_space(line);
  if (!text::json_nesting_within(trimmed)) {
    return std::unexpected(std::string("Invalid Codex JSON response: nested too deeply"));
  }
  Json message;
  try {
    message = Json::parse(trimmed);
  } catch (const Json::parse_error& error) {
    return std::unexpected(fmt::format("Invalid Codex JSON response: {}", error.what()));
  }
  if (!message.is_object()) return std::nullopt;
  auto id = message.find("id");
  if (id == message.end() || !id->is_number_integer() || id->get<std::int64_t>() != 1) {
    return std::nullopt;
  }
  if (auto error = message.find("error"); error != message.end()) {
    return std::unexpected(fmt::format("Codex app-server request failed: {}", error->dump()));
  }
  auto result = message.find("result");
  if (result != message.end() && result->is_object()) return Answer{};
  return std::unexpected("Codex initialization returned no result object.");
}

// Reads lines until the answer to the request, the end of output or the deadline, in this
// thread: nothing is left running behind the probe.
Answer await_answer(int fd, Clock::time_point deadline) {
  std::string pending;
  std::array<char, 8192> chunk;
  for (;;) {
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!text::is_valid_utf8(line)) {
        return std::unexpected("Could not read Codex response: stream did not contain valid UTF-8");
      }
      if (auto answer = read_message(line)) return *answer;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::unexpected("Codex app-server check timed out.");
    pollfd watch{fd, POLLIN, 0};
    int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      return std::unexpected(
          fmt::format("Could not read Codex response: {}", os_error_text(errno)));
    }
    if (ready == 0) continue;
    ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      return std::unexpected(
          fmt::format("Could not read Codex response: {}", os_error_text(errno)));
    }
    if (got == 0) {
      // A last line without its line feed still counts.
      if (!pending.empty() && text::is_valid_utf8(pending)) {
        if (auto answer = read_message(pending)) return *answer;
      }
      return std::unexpected("Codex app-server exited before responding.");
    }
    pending.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

Answer exchange(platform::Child& child) {
  if (!child.stdin_pipe().valid())
    return std::unexpected("Codex app-server stdin was unavailable.");
  if (!child.stdout_pipe().valid())
    return std::unexpected("Codex app-server stdout was unavailable.");
  platform::SigpipeBlock no_sigpipe;
  if (auto sent =
          platform::write_descriptor(child.stdin_pipe().get(), codex_initialize_request() + "\n");
      !sent) {
    no_sigpipe.note_raised();
    return std::unexpected(
        fmt::format("Could not send Codex request: {}", os_error_text(sent.error())));
  }
  Answer answer =
      await_answer(child.stdout_pipe().get(), Clock::now() + probe_limits().codex_answer);
  if (!answer) return answer;
  if (auto sent =
          platform::write_descriptor(child.stdin_pipe().get(), "{\"method\":\"initialized\"}\n");
      !sent) {
    no_sigpipe.note_raised();
    return std::unexpected(
        fmt::format("Could not complete Codex initialization: {}", os_error_text(sent.error())));
  }
  return {};
}

// Closing its input lets the app-server read what it was sent and finish on its own for a
// moment before its group is ended.
void let_it_finish(platform::Child& child, std::chrono::milliseconds bound) {
  Clock::time_point until = Clock::now() + bound;
  while (Clock::now() < until) {
    auto gone = child.has_ended();
    if (!gone || *gone) return;
    if (child.exit_fd() < 0) return;
    pollfd watch{child.exit_fd(), POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    ::poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)) + 1);
  }
}

}  // namespace

std::string codex_initialize_request() {
  // nlohmann::json keeps object keys sorted, which is the order the app-server expects.
  Json request = {
      {"id", 1},
      {"method", "initialize"},
      {"params",
       {{"capabilities", {{"experimentalApi", true}}},
        {"clientInfo",
         {{"name", "vellumark"}, {"title", "Vellumark"}, {"version", VELLUMARK_VERSION}}}}}};
  return request.dump();
}

std::expected<void, std::string> probe_codex_app_server(const std::string& executable) {
  auto folder = agent_check_folder("Codex app-server");
  if (!folder) return std::unexpected(folder.error());
  platform::ChildCommand command = probe_command(executable);
  command.arg("app-server").arg("--stdio");
  command.current_dir(*folder);
  command.stdin_from(platform::ChildInput::Pipe)
      .stdout_to(platform::ChildOutput::Pipe)
      .stderr_to(platform::ChildOutput::Null);
  auto child = platform::Child::spawn(command);
  if (!child) {
    platform::remove_private_folder(*folder);
    return std::unexpected(
        fmt::format("Could not start Codex app-server: {}", os_error_text(child.error())));
  }
  Answer answer = exchange(*child);
  child->stdin_pipe().reset();
  let_it_finish(*child, std::chrono::milliseconds(200));
  child->end_tree();
  platform::remove_private_folder(*folder);
  return answer;
}

}  // namespace vellumark

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "errors/os_error.h"
#include "platform/child_process.h"
#include "platform/descriptor_io.h"
#include "platform/pipe_line_reader.h"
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
  platform::LineReader lines(fd, 8192);
  for (;;) {
    auto line = lines.next_line(deadline);
    if (!line && line.error().kind == platform::LineReadFailure::Kind::TimedOut) {
      return std::unexpected("Codex app-server check timed out.");
    }
    if (!line) {
      return std::unexpected(
          fmt::format("Could not read Codex response: {}", os_error_text(line.error().error)));
    }
    if (!*line) return std::unexpected("Codex app-server exited before responding.");
    bool valid = text::is_valid_utf8(**line);
    // A last line without its line feed still counts, when it can be read.
    if (!valid && lines.ended()) continue;
    if (!valid) {
      return std::unexpected("Could not read Codex response: stream did not contain valid UTF-8");
    }
    if (auto answer = read_message(**line)) return *answer;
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
  // Closing its input lets the app-server read what it was sent and finish on its own for a
  // moment before its group is ended.
  child->wait_for_exit(std::chrono::milliseconds(200));
  platform::remove_private_folder(*folder);
  return answer;
}

}  // namespace vellumark

/*
 * Plays the scripted steps of one session and writes the lines they produce. run() hands each step
 * to step(), which picks a handler by its "type"; the handlers build their lines through out_ and
 * note events in log_. Steps that need an approval go through ask(), which starts the permission
 * server on first use and keeps it in server_ until end(). Control requests take a separate path
 * through answer_control(), whose counters in control_counts_ last as long as the session.
 * Malformed steps throw, and the caller of run() has to catch that.
 */
#include "support/stand_in_claude/session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/stand_in_claude/line_io.h"

namespace vellumark::stand_in_claude {

namespace fs = std::filesystem;

namespace {

std::string with_message(std::string text, const std::string& message) {
  const std::string mark = "{message}";
  // The search resumes after the inserted message, so a message that itself holds "{message}" is
  // not expanded again, which would never end.
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + message.size())) {
    text.replace(at, mark.size(), message);
  }
  return text;
}

void write_stderr(const std::string& bytes) { write_all(STDERR_FILENO, bytes); }

// Lines of 99 "x" and a line feed, the last one shorter, `count` bytes in all.
void stderr_flood(std::uint64_t count) {
  std::string line(99, 'x');
  line += '\n';
  std::string block;
  // 640 lines of 100 bytes make 64000 bytes, so each full block ends on a line end and the next
  // one starts a new line.
  for (int index = 0; index < 640; ++index) block += line;
  while (count > 0) {
    std::size_t now = count < block.size() ? static_cast<std::size_t>(count) : block.size();
    std::string piece = block.substr(0, now);
    // A shorter last piece gets its final byte turned into a line feed, which keeps the total
    // exact: a count of 250 gives two full lines, then 49 "x" and a line feed.
    if (now < block.size() && now > 0) piece.back() = '\n';
    // A failed write ends the flood without an error; the step still counts as finished.
    if (!write_all(STDERR_FILENO, piece)) return;
    count -= now;
  }
}

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The file a writeFile step names: below the working folder only.
fs::path step_file(const std::string& relative) {
  fs::path path(relative);
  if (relative.empty() || path.is_absolute()) {
    throw std::runtime_error("writeFile needs a path relative to the working folder: " + relative);
  }
  // Compares whole path components, so "a/../b" is refused although it stays inside, while "a..b"
  // is an ordinary name.
  for (const fs::path& part : path) {
    if (part == "..")
      throw std::runtime_error("writeFile path leaves the working folder: " + relative);
  }
  return fs::current_path() / path;
}

}  // namespace

// Places cut number i at size * i / pieces and moves it forward past UTF-8 continuation bytes
// (10xxxxxx). "héllo" is 6 bytes, so 3 pieces aim at 2, 4 and 6; byte 2 is inside the "é", the
// first cut moves to 3, and the parts are "hé", "l" and "lo".
std::vector<std::string> split_text(const std::string& text, int pieces) {
  std::vector<std::string> parts;
  if (pieces <= 0) return parts;
  std::size_t start = 0;
  for (int index = 1; index <= pieces; ++index) {
    std::size_t end =
        text.size() * static_cast<std::size_t>(index) / static_cast<std::size_t>(pieces);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    // Cuts that fall together give no part: "ab" in 3 pieces has cuts at 0, 1 and 2 and yields
    // just "a" and "b".
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = std::max(start, end);
  }
  return parts;
}

StepsEnd Session::run(const std::vector<Json>& steps, const std::string& message, bool turn) {
  if (turn) out_.begin_turn();
  for (const Json& each : steps) {
    StepsEnd end = step(each, message);
    // Leaving here skips the automatic result below, so a turn cut short by "exit" or
    // "stopReadingStdin" gets none.
    if (end.kind != StepsEnd::Finished) return end;
  }
  if (turn && scenario_.auto_result && out_.result_count() == 0) {
    out_.line(out_.result(out_.last_text(), false));
  }
  return {};
}

StepsEnd Session::step(const Json& step, const std::string& message) {
  const std::string type = step.at("type").get<std::string>();
  // Logged before the step runs, so the log also names a step that then blocks, throws or ends the
  // session.
  log_.event("step", {{"type", type}});
  if (type == "reply") {
    reply(step, message);
  } else if (type == "line") {
    const Json& value = step.at("json");
    if (value.is_string()) {
      out_.raw_line(value.get<std::string>());
    } else {
      out_.line(value);
    }
  } else if (type == "permission") {
    permission(step);
  } else if (type == "writeFile") {
    write_file(step);
  } else if (type == "stderr") {
    // The contains() checks matter: operator[] on a const Json must not be given a missing key. A
    // step with both members writes the text first, then the flood.
    if (step.contains("text")) write_stderr(step["text"].get<std::string>());
    if (step.contains("bytes")) stderr_flood(step["bytes"].get<std::uint64_t>());
  } else if (type == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(step.value("ms", 0)));
  } else if (type == "stopReadingStdin") {
    return {StepsEnd::StopReading};
  } else if (type == "exit") {
    return {StepsEnd::Exit, step.value("code", 0)};
  } else if (type == "floodDeltas") {
    flood_deltas(step);
  } else if (type == "result") {
    Json line =
        out_.result(with_message(step.value("text", ""), message), step.value("is_error", false));
    // Replaces the subtype after the line is built, so it can differ from what is_error alone
    // would suggest.
    if (step.contains("subtype")) line["subtype"] = step["subtype"];
    out_.line(line);
  } else if (type == "rateLimited") {
    out_.line(out_.result(step.value("text", std::string(kRateLimitedText)), true));
  } else {
    throw std::runtime_error("unknown step type " + type);
  }
  return {};
}

void Session::reply(const Json& step, const std::string& message) {
  std::string text = with_message(step.value("text", ""), message);
  bool frames = step.value("frames", false);
  std::string id = out_.next_message_id();
  out_.line(out_.message_start(id));
  if (frames) {
    out_.line(out_.stream_event({{"type", "content_block_start"},
                                 {"index", 0},
                                 {"content_block", {{"type", "text"}, {"text", ""}}}}));
  }
  // Zero or fewer deltas, or an empty text, produce no delta lines; the assistant line below still
  // carries the whole text.
  for (std::string& piece : split_text(text, step.value("deltas", 3))) {
    out_.line(out_.text_delta(std::move(piece)));
  }
  if (frames) {
    out_.line(out_.stream_event({{"type", "content_block_stop"}, {"index", 0}}));
    out_.line(out_.stream_event({{"type", "message_delta"},
                                 {"delta", {{"stop_reason", "end_turn"}}},
                                 {"usage", {{"output_tokens", 8}}}}));
    out_.line(out_.stream_event({{"type", "message_stop"}}));
  }
  out_.line(out_.assistant_text(id, text));
  if (step.value("result", true)) out_.line(out_.result(text, false));
}

Session::Decision Session::ask(const std::string& tool_name, const Json& input) {
  // A failed start leaves server_ empty, so the next step that asks tries again.
  if (!server_) start_permission_server();
  if (!server_) return {false, Json(), "stand-in claude: no permission server"};
  auto text = server_->approve(tool_name, input);
  if (!text) {
    log_.event("permission_failed", {{"tool_name", tool_name}, {"reason", text.error()}});
    return {false, Json(), "stand-in claude: " + text.error()};
  }
  // With exceptions turned off, text that is not JSON becomes a discarded value. That is not an
  // object, so it falls through to the refusal with "Permission denied".
  Json decision = Json::parse(*text, nullptr, false);
  log_.event("permission", {{"tool_name", tool_name}, {"input", input}, {"decision", *text}});
  // Only an object whose "behavior" is exactly "allow" approves; a missing member or another type
  // refuses. Without "updatedInput" the input that was asked about stands.
  if (decision.is_object() && decision.value("behavior", Json()) == "allow") {
    return {true, decision.value("updatedInput", input), ""};
  }
  Json refusal = decision.is_object() ? decision.value("message", Json()) : Json();
  return {false, Json(), refusal.is_string() ? refusal.get<std::string>() : "Permission denied"};
}

// Writes no result line itself; at the end of a turn, run() adds one when autoResult is on.
void Session::refused(const std::string& tool_use_id, const std::string& tool_name,
                      const std::string& message) {
  out_.line(out_.tool_result(tool_use_id, message, true));
  std::string text = "I was not allowed to use " + tool_name + ": " + message;
  std::string id = out_.next_message_id();
  out_.line(out_.message_start(id));
  out_.line(out_.text_delta(text));
  out_.line(out_.assistant_text(id, text));
}

void Session::permission(const Json& step) {
  std::string tool_name = step.at("tool_name").get<std::string>();
  Json input = step.value("input", Json::object());
  // Taken even when announce is false, because the tool_result needs an id in either case.
  std::string tool_use_id = out_.next_tool_use_id();
  if (step.value("announce", true)) {
    out_.line(out_.assistant(out_.next_message_id(),
                             Json::array({out_.tool_use(tool_use_id, tool_name, input)})));
  }
  Decision decision = ask(tool_name, input);
  if (!decision.allowed) return refused(tool_use_id, tool_name, decision.message);
  out_.line(out_.tool_result(tool_use_id, "Approved; ran with " + compact(decision.updated_input),
                             false));
}

void Session::write_file(const Json& step) {
  fs::path file = step_file(step.at("path").get<std::string>());
  std::string content = step.value("content", "");
  bool existed = fs::exists(file);
  std::string tool_name = existed ? "Edit" : "Write";
  // Built before the file is touched, so old_string holds the content from before this step.
  Json input = existed ? Json{{"file_path", file.string()},
                              {"old_string", read_bytes(file)},
                              {"new_string", content}}
                       : Json{{"file_path", file.string()}, {"content", content}};
  std::string tool_use_id = out_.next_tool_use_id();
  out_.line(out_.assistant(out_.next_message_id(),
                           Json::array({out_.tool_use(tool_use_id, tool_name, input)})));
  if (step.value("ask", false)) {
    Decision decision = ask(tool_name, input);
    // Returns before the folders are created, so a refusal leaves the disk unchanged.
    if (!decision.allowed) return refused(tool_use_id, tool_name, decision.message);
  }
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the content has left its buffer
  // before the log and the tool_result report it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  log_.event("file_written", {{"path", file.string()}, {"tool", tool_name}});
  out_.line(out_.tool_result(tool_use_id,
                             existed ? "The file " + file.string() + " has been updated."
                                     : "File created successfully at: " + file.string(),
                             false));
}

void Session::flood_deltas(const Json& step) {
  int count = step.value("count", 10000);
  std::size_t bytes = step.value("bytes", std::size_t{16});
  std::string piece = step.value("text", std::string());
  if (piece.empty()) {
    // Repeats the six characters of "flood " up to the wanted size: 16 bytes give "flood flood
    // floo". A "text" in the step is used whole and "bytes" is then ignored.
    for (std::size_t index = 0; index < bytes; ++index) piece += "flood "[index % 6];
  }
  std::string id = out_.next_message_id();
  out_.line(out_.message_start(id));
  std::string lines;
  std::string text;
  for (int index = 0; index < count; ++index) {
    lines += compact(out_.text_delta(piece));
    lines += '\n';
    text += piece;
    // Lines are gathered into batches of at least 64 KiB, so many deltas share one write;
    // exchange() hands the batch over and leaves an empty string for the next.
    if (lines.size() >= 65536) out_.bulk(std::exchange(lines, {}));
  }
  // Sends what the last batch left over, before the assistant line that must follow the deltas.
  out_.bulk(lines);
  out_.line(out_.assistant_text(id, text));
  out_.line(out_.result(text, false));
}

void Session::answer_control(const Json& line) {
  Json request_id = line.value("request_id", Json());
  Json request = line.value("request", Json::object());
  // A request without a text subtype counts as "", which normally gets the unknown-subtype error.
  std::string subtype = request.is_object() && request.value("subtype", Json()).is_string()
                            ? request["subtype"].get<std::string>()
                            : "";
  // Stays null unless a branch fills it, and null means no answer. A get_usage with any other
  // "usage" value, such as "silent", ends up that way.
  Json response;
  if (scenario_.controls.contains(subtype)) {
    response = scenario_.controls[subtype];
    std::size_t asked = control_counts_[subtype]++;
    if (response.is_array()) {
      // With two canned answers, requests 1, 2 and 3 see asked as 0, 1 and 2 and get entries 0, 1
      // and 1. The empty check keeps size() - 1 from wrapping around; an empty list is never
      // answered.
      response = response.empty() ? Json() : response[std::min(asked, response.size() - 1)];
    }
  } else if (subtype == "get_usage" && scenario_.usage == "answer") {
    response = {{"subtype", "success"}, {"response", scenario_.rate_limits}};
  } else if (subtype == "get_usage" && scenario_.usage == "rateLimited") {
    response = {{"subtype", "error"}, {"error", kRateLimitedText}};
  } else if (subtype != "get_usage") {
    response = {{"subtype", "error"}, {"error", "Unknown request subtype: " + subtype}};
  }
  // Logged ahead of the return, so unanswered requests show up too, with "answered" false.
  log_.event("control", {{"request_id", request_id},
                         {"subtype", subtype},
                         {"request", request},
                         {"answered", !response.is_null()}});
  if (response.is_null()) return;
  if (response.is_object()) response["request_id"] = request_id;
  out_.line({{"type", "control_response"}, {"response", response}});
}

void Session::start_permission_server() {
  // Makes repeated calls harmless, so a server started at launch is reused by later steps.
  if (server_) return;
  if (!mcp_config_) {
    log_.event("permission_failed", {{"reason", "no --mcp-config was given"}});
    return;
  }
  auto started =
      PermissionServer::start(*mcp_config_, scenario_.mcp_command, log_, scenario_.version);
  if (!started) {
    log_.event("permission_failed", {{"reason", started.error()}});
    return;
  }
  server_ = std::move(*started);
}

// May be called more than once or without a server: after the reset a further call does nothing.
void Session::end() {
  if (server_) server_->end();
  server_.reset();
}

}  // namespace vellumark::stand_in_claude

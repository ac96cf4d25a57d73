// A Codex CLI for tests: "--version" prints the scenario's version; "app-server --stdio" speaks
// the app-server's line protocol on standard input and output as the scenario says
// (scenario.h, support/stand_in_codex.h), and logs every line it receives, byte for byte.
//
// STAND_IN_CODEX_LOG names the log folder:
//   calls.jsonl    every start: {"argv": [...], "run": "run-N" or null}
//   run-N/         one folder per app-server start, numbered in the order they began:
//     argv.json    the arguments after the program path
//     cwd          the working folder
//     stdin        standard input as it arrived
//     events.jsonl {"event": name, ...} a line: started (pid), request (id, method),
//                  notification (method), answer (id, result or error), invalid_line (text),
//                  child (pid), stdin_closed, exit (code)
// Without it nothing is logged.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/stand_in_claude/line_io.h"
#include "support/stand_in_codex/scenario.h"

namespace {

using namespace vellumark::stand_in_codex;
using vellumark::stand_in_claude::LineReader;
using vellumark::stand_in_claude::without_line_end;
namespace fs = std::filesystem;

// Standard output is gone: the session was stopped.
struct OutputClosed {};

void append(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

// Writes the log folder. Without a run folder, stdin_bytes() and event() do nothing, so callers
// need not check whether logging is on.
class Log {
 public:
  explicit Log(const std::vector<std::string>& arguments, bool session) {
    const char* folder = std::getenv("STAND_IN_CODEX_LOG");
    if (folder == nullptr) return;
    Json run = nullptr;
    if (session) {
      for (int number = 1;; ++number) {
        fs::path candidate = fs::path(folder) / ("run-" + std::to_string(number));
        if (::mkdir(candidate.c_str(), 0700) == 0) {
          run_ = candidate;
          run = candidate.filename().string();
          break;
        }
        // Any other error, such as a missing log folder, would come back for every number, so the
        // search stops and the run stays null.
        if (errno != EEXIST) break;
      }
    }
    append(fs::path(folder) / "calls.jsonl", Json{{"argv", arguments}, {"run", run}}.dump() + "\n");
    if (!run_) return;
    append(*run_ / "argv.json", Json(arguments).dump() + "\n");
    // With the error code, a working folder that no longer exists gives an empty path instead of
    // an exception.
    std::error_code error;
    append(*run_ / "cwd", fs::current_path(error).string());
  }

  void stdin_bytes(std::string_view bytes) const {
    if (run_) append(*run_ / "stdin", bytes);
  }
  void event(const std::string& name, Json details = Json::object()) const {
    if (!run_) return;
    details["event"] = name;
    // A rejected input line may hold invalid UTF-8, on which a plain dump() throws. Replacing the
    // bad bytes keeps the event; the stdin file has the original bytes.
    append(*run_ / "events.jsonl",
           details.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
  }

 private:
  std::optional<fs::path> run_;
};

// Joins the text and its line feed before writing. A failed write throws OutputClosed, which
// leaves any turn being played and ends the session in stand_in().
void write_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  if (!vellumark::stand_in_claude::write_all(STDOUT_FILENO, line)) throw OutputClosed{};
}

// dump() escapes line feeds within strings, so a message is one line.
void write_json(const Json& message) { write_line(message.dump()); }

// Strings "{threadId}" and "{turnId}" anywhere in the value become the current ids.
Json with_ids(Json value, const std::string& thread_id, const std::string& turn_id) {
  if (value.is_string()) {
    // The whole string must match: "{turnId}" becomes the id, but "turn {turnId}" stays.
    if (value == "{threadId}") return thread_id;
    if (value == "{turnId}") return turn_id;
    return value;
  }
  if (value.is_structured()) {
    // Goes through values only, so the keys of an object are never replaced.
    for (auto& member : value) member = with_ids(member, thread_id, turn_id);
  }
  return value;
}

// Serves one session on one thread: serve() takes a message, handle() answers it, and play() runs
// the steps that follow. While steps play, input is read only by a request waiting for its answer.
// A "turn/interrupt" sent in the middle of a turn is therefore answered after that turn's steps.
class AppServer {
 public:
  AppServer(Scenario scenario, const Log& log)
      : scenario_(std::move(scenario)), log_(log), thread_id_(scenario_.thread_id) {}

  int serve() {
    for (;;) {
      std::optional<Json> message = next_message();
      if (!message) {
        log_.event("stdin_closed");
        return 0;
      }
      if (auto code = handle(*message)) return *code;
    }
  }

 private:
  // The next message: a queued one first, then standard input; none at its end.
  std::optional<Json> next_message() {
    // Queued messages arrived before anything still unread, so they go first. They were logged
    // when read and are not logged again.
    if (!queued_.empty()) {
      Json message = std::move(queued_.front());
      queued_.pop_front();
      return message;
    }
    for (;;) {
      std::optional<std::string> line = input_.next();
      if (!line) return std::nullopt;
      // Logged before parsing, so lines that are not JSON reach the log as well.
      log_.stdin_bytes(*line);
      Json message = Json::parse(without_line_end(*line), nullptr, false);
      if (message.is_object()) return message;
      log_.event("invalid_line", {{"text", std::string(without_line_end(*line))}});
    }
  }

  // Handles one message; an exit code once the stand-in is to end.
  std::optional<int> handle(const Json& message) {
    // Sorts by two members: no "method" is an answer to one of our requests, "method" without "id"
    // is a notification, and both together are a request.
    bool has_method = message.contains("method") && message["method"].is_string();
    if (!has_method) {
      Json details = {{"id", message.value("id", Json())}};
      if (message.contains("result")) details["result"] = message["result"];
      if (message.contains("error")) details["error"] = message["error"];
      log_.event("answer", details);
      return std::nullopt;
    }
    std::string method = message["method"];
    Json params = message.value("params", Json());
    if (!message.contains("id")) {
      log_.event("notification", {{"method", method}});
      if (method == "initialized") return play(scenario_.after_initialized);
      return std::nullopt;
    }
    Json id = message["id"];
    log_.event("request", {{"id", id}, {"method", method}});
    // Looking up a method with no lines adds an empty list, so nothing is written. The ids are
    // still the old ones here: before a "turn/start", "{turnId}" is the previous turn's, and empty
    // before the first.
    for (const Json& line : scenario_.before_answer[method]) {
      if (line.is_string()) {
        write_line(line.get<std::string>());
      } else {
        write_json(with_ids(line, thread_id_, turn_id_));
      }
    }
    // Set before the answer is built, so that the answer can name the new turn; the first is
    // "turn-1".
    if (method == "turn/start") turn_id_ = "turn-" + std::to_string(++turns_);
    auto scripted = scenario_.answers.find(method);
    // A resumed thread keeps its id; a refused resume leaves the thread to open as it was.
    if (method == "thread/resume" && scripted == scenario_.answers.end() &&
        params.contains("threadId") && params["threadId"].is_string()) {
      // Must come before the answer, which reports this id.
      thread_id_ = params["threadId"];
    }
    if (scripted != scenario_.answers.end()) {
      // Leaves before any steps, so an unanswered "turn/start" plays nothing. It has still used up
      // its number, and with it the list of steps at that place.
      if (scripted->second == "never") return std::nullopt;
      Json answer = with_ids(scripted->second, thread_id_, turn_id_);
      // The id of the request replaces any the scenario gave.
      answer["id"] = id;
      write_json(answer);
    } else {
      Json result = built_in_result(method, params);
      // Discarded marks an unknown method, which sets it apart from a valid result, even a null
      // one.
      if (result.is_discarded()) {
        write_json({{"id", id}, {"error", {{"code", -32601}, {"message", "Method not found"}}}});
      } else {
        write_json({{"id", id}, {"result", result}});
      }
    }
    if (method == "turn/start") {
      // turns_ was raised above, so it is at least 1. With two scripted lists, the third
      // "turn/start" has index 2 and gets the built-in turn. The steps play after a scripted error
      // answer too.
      std::size_t turn = turns_ - 1;
      return play(turn < scenario_.turns.size() ? scenario_.turns[turn] : built_in_turn());
    }
    if (method == "turn/interrupt") {
      write_json(
          {{"method", "turn/completed"},
           {"params",
            {{"threadId", thread_id_},
             {"turn", {{"id", params.value("turnId", turn_id_)}, {"status", "interrupted"}}}}}});
    }
    return std::nullopt;
  }

  // Runs after handle() has updated the ids, so the thread and turn answers carry the current
  // ones.
  Json built_in_result(const std::string& method, const Json& params) const {
    if (method == "initialize") return {{"userAgent", "stand-in-codex/" + scenario_.version}};
    if (method == "model/list") {
      return {{"data",
               {{{"id", "gpt-5-codex"},
                 {"displayName", "GPT-5 Codex"},
                 {"defaultReasoningEffort", "medium"},
                 {"supportedReasoningEfforts", {"low", "medium", "high"}},
                 {"isDefault", true}}}},
              {"nextCursor", nullptr}};
    }
    if (method == "thread/start" || method == "thread/resume") {
      return {{"thread", {{"id", thread_id_}, {"preview", ""}, {"turns", Json::array()}}}};
    }
    if (method == "account/rateLimits/read") {
      return {{"rateLimits",
               {{"primary", {{"usedPercent", 12}, {"windowDurationMins", 300}}},
                {"secondary", nullptr}}}};
    }
    if (method == "skills/list") {
      // Only the first requested folder gets an entry.
      Json cwds = params.value("cwds", Json::array());
      return {{"data",
               {{{"cwd", cwds.empty() ? Json("") : cwds[0]},
                 {"skills",
                  {{{"name", "review"},
                    {"path", "/skills/review/SKILL.md"},
                    {"description", "Reviews a change"}}}},
                 {"errors", Json::array()}}}}};
    }
    if (method == "turn/start") {
      return {{"turn", {{"id", turn_id_}, {"items", Json::array()}, {"status", "inProgress"}}}};
    }
    // Echoes the turn the client expects, or the current one if it names none; the steps are not
    // changed.
    if (method == "turn/steer") return {{"turnId", params.value("expectedTurnId", turn_id_)}};
    if (method == "turn/interrupt") return Json::object();
    return Json(Json::value_t::discarded);
  }

  // Uses the same step format and placeholders as a scripted turn, so play() treats both alike.
  // The completed text must stay equal to the two deltas joined.
  std::vector<Json> built_in_turn() const {
    Json turn = {{"id", "{turnId}"}, {"items", Json::array()}};
    Json item = {{"type", "agentMessage"}, {"id", "msg"}};
    auto notify = [](std::string method, Json params) {
      return Json{{"type", "notify"}, {"method", std::move(method)}, {"params", std::move(params)}};
    };
    return {
        notify("turn/started", {{"threadId", "{threadId}"}, {"turn", turn}}),
        notify("item/started",
               {{"threadId", "{threadId}"}, {"turnId", "{turnId}"}, {"item", item}}),
        notify("item/agentMessage/delta", {{"threadId", "{threadId}"},
                                           {"turnId", "{turnId}"},
                                           {"itemId", "msg"},
                                           {"delta", "Hello "}}),
        notify("item/agentMessage/delta", {{"threadId", "{threadId}"},
                                           {"turnId", "{turnId}"},
                                           {"itemId", "msg"},
                                           {"delta", "from Codex."}}),
        notify(
            "item/completed",
            {{"threadId", "{threadId}"},
             {"turnId", "{turnId}"},
             {"item", {{"type", "agentMessage"}, {"id", "msg"}, {"text", "Hello from Codex."}}}}),
        notify("thread/tokenUsage/updated",
               {{"threadId", "{threadId}"},
                {"turnId", "{turnId}"},
                {"tokenUsage",
                 {{"total", {{"inputTokens", 10}, {"outputTokens", 5}, {"totalTokens", 15}}}}}}),
        notify("turn/completed", {{"threadId", "{threadId}"},
                                  {"turn", {{"id", "{turnId}"}, {"status", "completed"}}}}),
    };
  }

  // Plays the steps; an exit code when one of them ends the stand-in.
  std::optional<int> play(const std::vector<Json>& steps) {
    for (const Json& given : steps) {
      Json step = with_ids(given, thread_id_, turn_id_);
      // A step whose type matches no branch below is skipped.
      std::string type = step.value("type", "");
      if (type == "notify") {
        write_json({{"method", step["method"]}, {"params", step.value("params", Json())}});
      } else if (type == "request") {
        Json id = step["id"];
        write_json(
            {{"id", id}, {"method", step["method"]}, {"params", step.value("params", Json())}});
        // A step without "await" waits. If input ends first, the remaining steps are dropped, and
        // serve() handles what was queued before it finds the end of input and returns 0.
        if (step.value("await", true) && !await_answer(id)) return std::nullopt;
      } else if (type == "line") {
        const Json& line = step["json"];
        if (line.is_string()) {
          write_line(line.get<std::string>());
        } else {
          write_json(line);
        }
      } else if (type == "deltas") {
        // A count of zero or less writes nothing.
        int count = step.value("count", 1);
        Json text = step.value("text", "x");
        for (int index = 0; index < count; ++index) {
          write_json({{"method", "item/agentMessage/delta"},
                      {"params",
                       {{"threadId", thread_id_},
                        {"turnId", turn_id_},
                        {"itemId", step.value("itemId", "msg")},
                        {"delta", text}}}});
        }
      } else if (type == "spawnChild") {
        // A child of its own, in its process group, that outlives it unless the group ends.
        pid_t child = ::fork();
        // execlp() returns only on failure, and _exit() then ends the child without flushing
        // stream buffers copied from the parent. The child inherits standard output, so a reader
        // of that pipe sees no end while the child lives.
        if (child == 0) {
          ::execlp("sleep", "sleep", "1000", static_cast<char*>(nullptr));
          ::_exit(127);
        }
        log_.event("child", {{"pid", child}});
      } else if (type == "sleep") {
        // Blocks the only thread, so input waits unread for this long.
        std::this_thread::sleep_for(std::chrono::milliseconds(step.value("ms", 0)));
      } else if (type == "exit") {
        int code = step.value("code", 0);
        log_.event("exit", {{"code", code}});
        return code;
      }
    }
    return std::nullopt;
  }

  // Reads until the answer to our request; what came before it is handled afterwards. False
  // when standard input ended first.
  bool await_answer(const Json& id) {
    for (;;) {
      std::optional<std::string> line = input_.next();
      if (!line) return false;
      log_.stdin_bytes(*line);
      Json message = Json::parse(without_line_end(*line), nullptr, false);
      if (!message.is_object()) {
        log_.event("invalid_line", {{"text", std::string(without_line_end(*line))}});
        continue;
      }
      // The check for "method" matters because the client numbers its own requests and may use the
      // same id. The ids are compared as JSON, so 1 and "1" differ.
      bool is_answer = !message.contains("method") && message.value("id", Json()) == id;
      if (is_answer) {
        // Called to log the answer; a message without a method never gives an exit code, so the
        // return value can be dropped.
        handle(message);
        return true;
      }
      // Keeps arrival order. While id 7 is awaited, an answer to another id also waits here and is
      // logged later.
      queued_.push_back(std::move(message));
    }
  }

  Scenario scenario_;
  // Held by reference, so the log must outlive the server.
  const Log& log_;
  // next_message() and await_answer() share this reader, so each line is taken by one of them, in
  // order.
  LineReader input_{STDIN_FILENO};
  std::deque<Json> queued_;
  // Starts as the scenario's id and changes when a thread is resumed with the built-in answer.
  std::string thread_id_;
  std::string turn_id_;
  // Counts every "turn/start", whatever its answer.
  std::size_t turns_ = 0;
};

// Ignores SIGPIPE first, so writing to a closed pipe fails with an error, which becomes
// OutputClosed, instead of killing the process before it can log its exit.
int stand_in(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The arguments must match exactly; anything extra counts as unknown and ends with code 2.
  bool version = arguments == std::vector<std::string>{"--version"};
  bool app_server = arguments == std::vector<std::string>{"app-server", "--stdio"} ||
                    arguments == std::vector<std::string>{"app-server"};
  // Created before the scenario is loaded, so a start that fails on a bad scenario is still listed
  // in calls.jsonl.
  Log log(arguments, app_server);
  // Loaded for "--version" as well, which prints the scenario's version and fails with code 2 if
  // the file is malformed.
  auto scenario = load_scenario();
  if (!scenario) {
    std::cerr << "stand-in codex: " << scenario.error() << "\n";
    return 2;
  }
  if (version) {
    std::cout << scenario->version << "\n" << std::flush;
    return 0;
  }
  if (!app_server) {
    std::cerr << "stand-in codex: unknown arguments\n";
    return 2;
  }
  log.event("started", {{"pid", ::getpid()}});
  if (scenario->close_at_start) {
    log.event("exit", {{"code", 0}});
    return 0;
  }
  try {
    int code = AppServer(std::move(*scenario), log).serve();
    log.event("exit", {{"code", code}});
    return code;
  } catch (const OutputClosed&) {
    log.event("exit", {{"code", 0}});
    return 0;
  }
}

}  // namespace

// Catches what stand_in() lets through, such as a JSON type error from a step with a wrong member,
// and turns it into a message and code 2.
int main(int argc, char** argv) {
  try {
    return stand_in(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "stand-in codex: " << failure.what() << "\n";
    return 2;
  }
}

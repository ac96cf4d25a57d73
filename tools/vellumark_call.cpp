// vellumark-call [--data-dir DIR] COMMAND [JSON | @FILE]
// vellumark-call [--data-dir DIR] --batch
//
// Runs the application's real setup under the headless shell, dispatches one command through
// the dispatcher the window uses, waits for its answer and prints it: the reply's JSON (exit 0)
// or the rejection's message (exit 1). Usage errors exit 2. The arguments may come from a file
// ("@args.json"), for values larger than a command line holds.
//
// With --batch the calls come from standard input, one "COMMAND JSON" a line (the JSON may be
// left out), and run one after another in the one process, so that what a process keeps
// between calls is measured too. Each answer is one line, in order: {"reply":...} or
// {"error":"..."}. Exit 0 once every line is answered; 2 for a line that is not a call.
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/helper_modes.h"
#include "app/setup.h"
#include "commands/command_dispatcher.h"
#include "commands/command_modules.h"
#include "history/totals_ahead.h"
#include "platform/app_folders.h"
#include "platform/headless_shell.h"
#include "platform/termination_signals.h"
#include "records/json_text.h"
#include "records/json_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: vellumark-call [--data-dir DIR] COMMAND [JSON]\n"
    "       vellumark-call [--data-dir DIR] --batch   (lines of COMMAND JSON on standard input)\n"
    "       JSON may be @FILE: the arguments are read from that file\n";

int usage_error(const std::string& message) {
  std::fprintf(stderr, "vellumark-call: %s\n%s", message.c_str(), kUsage);
  return 2;
}

class PromiseReply : public vellumark::CommandReply {
 public:
  struct Answer {
    bool resolved;
    std::string text;
  };
  std::future<Answer> answer() { return promise_.get_future(); }
  void resolve(std::string json_text) override { promise_.set_value({true, std::move(json_text)}); }
  void reject(std::string message) override { promise_.set_value({false, std::move(message)}); }

 private:
  std::promise<Answer> promise_;
};

// One call through the dispatcher, waited for: resolved or not, and the reply's text.
PromiseReply::Answer call(vellumark::CommandDispatcher& dispatcher, const std::string& command,
                          vellumark::records::ParsedJson payload) {
  auto reply = std::make_shared<PromiseReply>();
  auto answer = reply->answer();
  bool handled = dispatcher.dispatch(
      {command, vellumark::records::CommandPayload::from_json(std::move(payload)), reply});
  if (!handled) return {false, vellumark::command_not_found_message(command)};
  return answer.get();
}

std::string batch_line(const PromiseReply::Answer& answer) {
  if (answer.resolved) return "{\"reply\":" + answer.text + "}";
  vellumark::records::JsonWriter writer;
  writer.begin_object();
  writer.key("error");
  writer.string(answer.text);
  writer.end_object();
  return std::move(writer).finish().value_or("{\"error\":\"\"}");
}

int run_batch(vellumark::CommandDispatcher& dispatcher) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::size_t space = line.find(' ');
    std::string command = line.substr(0, space);
    std::string json = space == std::string::npos ? "{}" : line.substr(space + 1);
    auto payload =
        vellumark::records::parse_json_text(json, vellumark::records::DuplicateKeys::Record);
    if (!payload)
      return usage_error("the arguments of " + command + " are not JSON: " + payload.error());
    std::printf("%s\n", batch_line(call(dispatcher, command, std::move(*payload))).c_str());
    std::fflush(stdout);
  }
  return 0;
}

// One call, or with no command the batch on standard input.
int run_calls(vellumark::CommandContext context, const std::optional<std::string>& command,
              const std::string& json) {
  vellumark::BlockingPool pool;
  vellumark::CommandDispatcher dispatcher(std::move(context), vellumark::all_command_handlers(),
                                          pool);
  if (!command) return run_batch(dispatcher);
  auto payload =
      vellumark::records::parse_json_text(json, vellumark::records::DuplicateKeys::Record);
  if (!payload) return usage_error("the arguments are not JSON: " + payload.error());
  PromiseReply::Answer result = call(dispatcher, *command, std::move(*payload));
  std::printf("%s\n", result.text.c_str());
  return result.resolved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The tool is the running program a scripted rebase names as git's editors, as the
  // application is: git starts it in those modes.
  if (auto helper = vellumark::run_helper_mode({argv + (argc > 0 ? 1 : 0), argv + argc})) {
    std::fputs(helper->stderr_text.c_str(), stderr);
    return helper->status;
  }
  // A signal or a kill ends the command's children with the tool.
  vellumark::platform::end_children_with_program();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string data_dir;
  std::size_t next = 0;
  if (next < args.size() && args[next] == "--data-dir") {
    if (next + 1 >= args.size()) return usage_error("--data-dir needs a folder");
    data_dir = args[next + 1];
    next += 2;
  }
  if (next >= args.size()) return usage_error("no command given");
  bool batch = args[next] == "--batch";
  const std::string& command = args[next++];
  std::string json = next < args.size() ? args[next++] : "{}";
  if (next < args.size()) return usage_error("unexpected argument: " + args[next]);
  if (batch && json != "{}") return usage_error("--batch reads its calls from standard input");
  if (json.starts_with("@")) {
    std::ifstream in(json.substr(1), std::ios::binary);
    if (!in) return usage_error("cannot read " + json.substr(1));
    std::ostringstream text;
    text << in.rdbuf();
    json = text.str();
  }

  if (data_dir.empty()) {
    auto fallback = vellumark::platform::default_app_data_dir();
    if (!fallback) return usage_error(fallback.error());
    data_dir = fallback->string();
  }
  auto resources = vellumark::platform::default_resource_dir();
  auto shell = std::make_shared<vellumark::platform::HeadlessShell>(
      data_dir, resources ? *resources : std::filesystem::path());
  shell->create_configured_windows();

  auto state = vellumark::setup_app(shell, vellumark::LaunchArguments{{argv[0]}});
  if (!state) {
    std::fprintf(stderr, "vellumark-call: setup failed: %s\n", state.error().c_str());
    return 1;
  }

  // One call is no scroll: the pages below a history page are not counted ahead for it.
  if (!batch) vellumark::set_totals_ahead(false);
  int status = run_calls({shell, *state}, batch ? std::nullopt : std::optional(command), json);
  vellumark::end_app_background_work();
  return status;
}

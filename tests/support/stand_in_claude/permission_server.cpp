/*
 * Runs an MCP server as a child process and exchanges JSON-RPC messages with it, one a line, over
 * two pipes. start() finds the command in the configuration, spawns it and completes the handshake
 * before the caller gets the object; approve() then uses the same request() path. Requests go one
 * at a time, each blocking until the answer with its id arrives. The child is reaped by end(),
 * which logs the outcome, or else by the destructor, which logs nothing.
 */
#include "support/stand_in_claude/permission_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace vellumark::stand_in_claude {

namespace {

struct ServerCommand {
  std::string name;
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
};

std::expected<ServerCommand, std::string> server_command(const std::string& config) {
  std::string text = config;
  // Only a text whose first character is "{" counts as inline JSON; any other is opened as a path.
  if (!config.starts_with("{")) {
    std::ifstream in(config, std::ios::binary);
    if (!in) return std::unexpected("cannot read the MCP configuration " + config);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
  }
  // With exceptions off, bad JSON gives a discarded value that is_object() turns down, so it ends
  // in the same error as a missing or empty "mcpServers".
  Json parsed = Json::parse(text, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("mcpServers") || !parsed["mcpServers"].is_object() ||
      parsed["mcpServers"].empty()) {
    return std::unexpected("the MCP configuration names no server: " + text);
  }
  const Json& servers = parsed["mcpServers"];
  auto chosen = servers.find("vellumark_permission");
  // The check above guarantees an entry, so begin() can be dereferenced. Json keeps its keys
  // sorted, so the fallback is the first by name, not by place in the file.
  if (chosen == servers.end()) chosen = servers.begin();
  // A missing "command" or a member of the wrong type throws here and becomes an error text;
  // "args" and "env" may be left out.
  try {
    ServerCommand command{chosen.key(), chosen->at("command").get<std::string>(),
                          chosen->value("args", std::vector<std::string>{}),
                          chosen->value("env", std::map<std::string, std::string>{})};
    return command;
  } catch (const std::exception& failure) {
    return std::unexpected("bad MCP server entry " + chosen->dump() + ": " + failure.what());
  }
}

// The stand-in's own environment with the server's variables laid over it.
std::vector<std::string> server_environment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> block;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string item(*entry);
    // Inherited variables that the server sets itself are dropped, so each of those names occurs
    // once: PATH=/a here and PATH=/b in the changes leave only PATH=/b.
    if (!changes.contains(item.substr(0, item.find('=')))) block.push_back(item);
  }
  for (const auto& [name, value] : changes) {
    std::string item = name;
    item += '=';
    item += value;
    block.push_back(std::move(item));
  }
  return block;
}

// The list borrows the strings' own buffers, so `texts` must stay alive and unchanged while it is
// in use. The closing null pointer marks the end for posix_spawnp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (std::string& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// Expects the status of a child that has ended: exit(3) gives {"code": 3}, death by SIGTERM gives
// {"signal": 15}.
Json exit_details(int wait_status) {
  if (WIFSIGNALED(wait_status)) return {{"signal", WTERMSIG(wait_status)}};
  return {{"code", WEXITSTATUS(wait_status)}};
}

// Reaps the child once it has ended, for up to `limit`.
std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds limit) noexcept {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    // A failure such as ECHILD, no child left to reap, counts as ended with status 0, which keeps
    // "none" for a child still running at the deadline.
    if (done < 0 && errno != EINTR) return 0;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::expected<std::unique_ptr<PermissionServer>, std::string> PermissionServer::start(
    const std::string& config, const std::string& command_override, const RunLog& log,
    const std::string& client_version) {
  auto command = server_command(config);
  if (!command) return std::unexpected(command.error());
  if (!command_override.empty()) command->command = command_override;
  int input[2];
  int output[2];
  // Both pipes close on exec, so the child keeps only the copies that dup2 puts on its descriptors
  // 0 and 1. If it also inherited the write end of its own input, it would never see that input
  // close.
  if (::pipe2(input, O_CLOEXEC) != 0) return std::unexpected("pipe failed");
  platform::UniqueFd input_read(input[0]);
  platform::UniqueFd input_write(input[1]);
  if (::pipe2(output, O_CLOEXEC) != 0) return std::unexpected("pipe failed");
  platform::UniqueFd output_read(output[0]);
  platform::UniqueFd output_write(output[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input_read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output_write.get(), STDOUT_FILENO);
  std::string stderr_path = log.mcp_stderr().string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The stand-in ignores SIGPIPE; the server gets the default back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv{command->command};
  argv.insert(argv.end(), command->args.begin(), command->args.end());
  std::vector<std::string> env = server_environment(command->env);
  std::vector<char*> argv_pointers = pointers(argv);
  std::vector<char*> env_pointers = pointers(env);
  pid_t pid = -1;
  int failure = ::posix_spawnp(&pid, command->command.c_str(), &actions, &attributes,
                               argv_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) {
    return std::unexpected("cannot start the MCP server " + command->command + ": " +
                           std::strerror(failure));
  }
  log.event("mcp_started",
            {{"server", command->name}, {"command", command->command}, {"args", command->args}});
  // From here the object owns the process: when the handshake fails, its destructor closes the
  // server's input and reaps the child.
  std::unique_ptr<PermissionServer> server(
      new PermissionServer(pid, std::move(input_write), std::move(output_read), log));
  if (auto shaken = server->handshake(client_version); !shaken) {
    return std::unexpected(shaken.error());
  }
  return server;
}

PermissionServer::~PermissionServer() { stop(); }

std::expected<void, std::string> PermissionServer::handshake(const std::string& client_version) {
  // The version is cut at the first space, so "2.1.14 (Claude Code)" is sent as "2.1.14"; a text
  // without a space is sent whole.
  auto initialized =
      request("initialize", {{"protocolVersion", kMcpProtocolVersion},
                             {"capabilities", Json::object()},
                             {"clientInfo",
                              {{"name", "claude-code"},
                               {"version", client_version.substr(0, client_version.find(' '))}}}});
  if (!initialized) return std::unexpected(initialized.error());
  // A JSON-RPC error is also an answer with the right id, so request() succeeds on it and the
  // "result" member has to be checked apart.
  if (!initialized->contains("result")) {
    return std::unexpected("initialize failed: " + compact(*initialized));
  }
  // A notification carries no id and gets no answer, hence send() and not request(), which would
  // wait for one.
  if (!send({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}})) {
    return std::unexpected("the MCP server closed its input");
  }
  auto listed = request("tools/list", Json::object());
  if (!listed) return std::unexpected(listed.error());
  Json names = Json::array();
  for (const Json& tool : listed->value(Json::json_pointer("/result/tools"), Json::array())) {
    if (tool.is_object() && tool.contains("name")) names.push_back(tool["name"]);
  }
  // Logged before the check, so the names are on record even when the start fails for want of
  // approval_prompt.
  log_.event("mcp_tools", {{"tools", names}});
  if (std::ranges::find(names, Json("approval_prompt")) == names.end()) {
    return std::unexpected("the MCP server offers no approval_prompt tool: " + compact(*listed));
  }
  return {};
}

// The message is logged before the write, so a failed send shows in the log too. compact() escapes
// line feeds inside strings, which keeps each message on one line.
bool PermissionServer::send(const Json& message) {
  log_.mcp("sent", message);
  return to_server_.valid() && write_all(to_server_.get(), compact(message) + "\n");
}

std::expected<Json, std::string> PermissionServer::request(const std::string& method, Json params) {
  std::int64_t id = next_id_++;
  if (!send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}})) {
    return std::unexpected("the MCP server closed its input");
  }
  // Lines that are not the answer are logged and passed over: while id 2 is awaited, a
  // notification, {"id": 1} or plain text is skipped. An id sent back as the string "2" does not
  // match either.
  while (auto line = reader_.next()) {
    Json message = Json::parse(without_line_end(*line), nullptr, false);
    log_.mcp("received", message.is_discarded() ? Json(std::string(*line)) : message);
    if (message.is_object() && message.value("id", Json()) == id) return message;
  }
  return std::unexpected("the MCP server ended before it answered " + method);
}

std::expected<std::string, std::string> PermissionServer::approve(const std::string& tool_name,
                                                                  const Json& input) {
  auto answer = request(
      "tools/call",
      {{"name", "approval_prompt"}, {"arguments", {{"tool_name", tool_name}, {"input", input}}}});
  if (!answer) return std::unexpected(answer.error());
  // An error answer or an empty content list has nothing at this path and gives null, which ends
  // as an error showing the whole answer.
  const Json text = answer->value(Json::json_pointer("/result/content/0/text"), Json());
  if (!text.is_string()) {
    return std::unexpected("approval_prompt gave no decision: " + compact(*answer));
  }
  return text.get<std::string>();
}

// A second call finds pid_ at -1 and gives none, so the destructor can follow end() without
// waiting again or signalling a process id that may have been reused.
std::optional<PermissionServer::Ending> PermissionServer::stop() noexcept {
  if (pid_ < 0) return std::nullopt;
  // The closed input is the server's cue to end, so it has to come before the wait.
  to_server_.reset();
  Ending ending;
  std::optional<int> status = wait_for(pid_, std::chrono::seconds(5));
  // Settled before any signal is sent. A server that ignores both the closed input and SIGTERM
  // gets SIGKILL after about 5 + 2 = 7 seconds.
  ending.on_its_own = status.has_value();
  if (!status) {
    ::kill(pid_, SIGTERM);
    status = wait_for(pid_, std::chrono::seconds(2));
  }
  if (!status) {
    ::kill(pid_, SIGKILL);
    status = wait_for(pid_, std::chrono::seconds(60));
  }
  ending.wait_status = status.value_or(0);
  pid_ = -1;
  return ending;
}

void PermissionServer::end() {
  std::optional<Ending> ending = stop();
  if (!ending) return;
  Json details = exit_details(ending->wait_status);
  details["on_its_own"] = ending->on_its_own;
  log_.event("mcp_ended", details);
}

}  // namespace vellumark::stand_in_claude

/*
 * Checks how a Claude tool call becomes a permission request and how the decision travels back.
 * Table tests feed JSON to the two decision functions directly. Most other tests start the built
 * program as a child process, talk to its standard streams, and play the bridge on a loopback
 * socket; the helpers for sockets, line reading and process control serve them all. The round trip
 * fixture puts the real bridge thread at the other end instead, and the last test runs the server
 * on a thread of this process to count threads. In each setup the socket must listen before the
 * server starts, because the server connects at once.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "claude/bridge_connection.h"
#include "claude/permission_bridge.h"
#include "claude/permission_server.h"
#include "claude/permission_server_decision.h"
#include "platform/headless_shell.h"
#include "platform/unique_fd.h"
#include "support/deep_json.h"
#include "support/eventually.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

// POSIX leaves it to the program to declare this variable. ServerProcess copies its entries into
// the child's environment.
extern char** environ;

namespace vellumark::claude {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform::UniqueFd;
using testing::kPatience;
using Clock = std::chrono::steady_clock;

// Goes to the server through its environment and must come back unchanged in the authenticate
// line, the first line on the bridge.
const std::string kServerToken(64, 'e');

// --- the pure decision functions --------------------------------------------------------

struct KeyCase {
  const char* title;
  std::string request;
  std::string key;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase;
// without it a failure prints the raw bytes of the parameter.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.title; }

class SessionPermissionKeys : public ::testing::TestWithParam<KeyCase> {};

// Comparing text is exact here because nlohmann::json keeps object members sorted by name, so the
// expected keys must be written in alphabetical order.
TEST_P(SessionPermissionKeys, NameTheToolAndItsFileOrCommand) {
  EXPECT_EQ(summarize_permission_request(json::parse(GetParam().request)).dump(), GetParam().key);
}

// The key decides which later calls a session approval covers. A string under file_path, path or
// filePath gives a key under the one name "file_path"; otherwise a string command is used;
// otherwise the whole request is the key. In first_string_wins the file_path is the number 7, so
// it is passed over and "/w/b" under path is taken. A command that is an array, or an input that
// is not an object, leaves the request as it is.
INSTANTIATE_TEST_SUITE_P(
    Decisions, SessionPermissionKeys,
    ::testing::Values(
        KeyCase{"file_path", R"({"input":{"file_path":"/w/a","x":1},"tool_name":"Edit"})",
                R"({"file_path":"/w/a","tool_name":"Edit"})"},
        KeyCase{"path", R"({"input":{"path":"/w/a"},"tool_name":"Read"})",
                R"({"file_path":"/w/a","tool_name":"Read"})"},
        KeyCase{"filePath", R"({"input":{"filePath":"/w/a"},"tool_name":"Read"})",
                R"({"file_path":"/w/a","tool_name":"Read"})"},
        KeyCase{"file_path_before_path",
                R"({"input":{"file_path":"/w/a","path":"/w/b"},"tool_name":"Edit"})",
                R"({"file_path":"/w/a","tool_name":"Edit"})"},
        KeyCase{"first_string_wins",
                R"({"input":{"file_path":7,"path":"/w/b"},"tool_name":"Edit"})",
                R"({"file_path":"/w/b","tool_name":"Edit"})"},
        KeyCase{"command", R"({"input":{"command":"ls -l","timeout":5},"tool_name":"Bash"})",
                R"({"command":"ls -l","tool_name":"Bash"})"},
        KeyCase{"file_before_command",
                R"({"input":{"command":"ls","path":"/w"},"tool_name":"Bash"})",
                R"({"file_path":"/w","tool_name":"Bash"})"},
        KeyCase{"command_not_a_string", R"({"input":{"command":["ls"]},"tool_name":"Bash"})",
                R"({"input":{"command":["ls"]},"tool_name":"Bash"})"},
        KeyCase{"neither", R"({"input":{"url":"u"},"tool_name":"WebFetch"})",
                R"({"input":{"url":"u"},"tool_name":"WebFetch"})"},
        KeyCase{"input_not_an_object", R"({"input":["/w/a"],"tool_name":"Edit"})",
                R"({"input":["/w/a"],"tool_name":"Edit"})"},
        KeyCase{"no_input", R"({"input":null,"tool_name":""})",
                R"({"input":null,"tool_name":""})"}),
    [](const auto& info) { return std::string(info.param.title); });

struct ToolResultCase {
  const char* title;
  // JSON text, like the input below; the text member is compared as a string, so its members must
  // be in sorted order.
  std::string decision;
  std::string input;
  std::string text;
};

void PrintTo(const ToolResultCase& c, std::ostream* out) { *out << c.title; }

class PermissionToolResults : public ::testing::TestWithParam<ToolResultCase> {};

TEST_P(PermissionToolResults, CarryTheDecisionWithoutSessionPermission) {
  // The decision does not become part of the result as an object: it is serialized and placed as a
  // string in a single text block, which is the form the expected value spells out.
  json result =
      build_permission_tool_result(json::parse(GetParam().decision), json::parse(GetParam().input));
  // json::array keeps the outer list an array of one element; the inner braces, being name and
  // value pairs, turn into the object of that block.
  json expected = {{"content", json::array({{{"text", GetParam().text}, {"type", "text"}}})}};
  EXPECT_EQ(result, expected) << result.dump();
}

// Only the exact behavior "allow" gets an updatedInput: the changes are laid over the original
// input member by member, so {"a":1,"b":"old"} with {"b":"new","c":3} gives
// {"a":1,"b":"new","c":3}. That needs objects on both sides; with changes of "x" or an input of
// [1,2] the input stands alone. Any other behavior, "Allow" included, keeps its members except
// sessionPermission, and a decision that is not an object passes through whole.
INSTANTIATE_TEST_SUITE_P(
    Decisions, PermissionToolResults,
    ::testing::Values(
        ToolResultCase{"allow_takes_the_input", R"({"behavior":"allow"})", R"({"a":1})",
                       R"({"behavior":"allow","updatedInput":{"a":1}})"},
        ToolResultCase{"allow_lays_the_changes_over",
                       R"({"behavior":"allow","updatedInput":{"b":"new","c":3}})",
                       R"({"a":1,"b":"old"})",
                       R"({"behavior":"allow","updatedInput":{"a":1,"b":"new","c":3}})"},
        ToolResultCase{"session_permission_dropped",
                       R"({"behavior":"allow","sessionPermission":true,"updatedInput":{}})",
                       R"({"a":1})", R"({"behavior":"allow","updatedInput":{"a":1}})"},
        ToolResultCase{"changes_not_an_object", R"({"behavior":"allow","updatedInput":"x"})",
                       R"({"a":1})", R"({"behavior":"allow","updatedInput":{"a":1}})"},
        ToolResultCase{"input_not_an_object", R"({"behavior":"allow","updatedInput":{"a":2}})",
                       R"([1,2])", R"({"behavior":"allow","updatedInput":[1,2]})"},
        ToolResultCase{"no_input", R"({"behavior":"allow"})", "null",
                       R"({"behavior":"allow","updatedInput":null})"},
        ToolResultCase{"deny_passes_unchanged",
                       R"({"behavior":"deny","message":"no","sessionPermission":true})",
                       R"({"a":1})", R"({"behavior":"deny","message":"no"})"},
        ToolResultCase{"other_behavior_unchanged", R"({"behavior":"Allow","updatedInput":{"b":1}})",
                       R"({"a":1})", R"({"behavior":"Allow","updatedInput":{"b":1}})"},
        ToolResultCase{"not_an_object", R"("yes")", R"({"a":1})", R"("yes")"}),
    [](const auto& info) { return std::string(info.param.title); });

// --- the bridge as the test plays it ------------------------------------------------------

UniqueFd loopback_socket(bool listening, std::uint16_t& port) {
  // Port 0, left by the zeroed address, lets the kernel choose a free port, so tests running side
  // by side don't collide. The chosen number is read back below and handed out through `port`.
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A socket that is bound but not listening refuses connections while still holding its port, so
  // no other program can start answering there.
  if (listening) {
    EXPECT_EQ(::listen(socket.get(), 8), 0);
  }
  // Both input and output for getsockname: it must hold the size of the buffer before the call.
  socklen_t length = sizeof address;
  ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return socket;
}

// Lines of a descriptor, read with a deadline.
class LineReader {
 public:
  // Borrows the descriptor and never closes it, so the owner has to keep it open for as long as
  // lines are read.
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its line feed; none at the end of the stream or when none came.
  std::optional<std::string> next(std::chrono::milliseconds wait = kPatience) {
    // One deadline covers the whole call. A wait counted anew for each read would let a peer that
    // trickles bytes hold the test for much longer.
    auto give_up = Clock::now() + wait;
    for (;;) {
      // The buffer is searched before reading because one read can bring several lines; what
      // follows the first line feed stays for the next call.
      if (auto end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      // Checked after the search, so lines that arrived just before the end are still handed out.
      // Text after the last line feed never becomes a line and stays in the buffer.
      if (ended_) return std::nullopt;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
      // Must come before the poll, since poll takes a negative timeout as a wait without limit.
      if (left.count() < 0) return std::nullopt;
      pollfd watched{fd_, POLLIN, 0};
      // A timeout gives 0 and an interrupted wait gives -1. Both go round again, and the deadline
      // check above decides whether to stop.
      if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      ssize_t got = ::read(fd_, chunk, sizeof chunk);
      // A read error, such as a reset connection, counts as the end of the stream just like a read
      // of 0 bytes.
      if (got <= 0) {
        ended_ = true;
      } else {
        buffered_.append(chunk, static_cast<std::size_t>(got));
      }
    }
  }

  // True once the stream has ended with nothing more in it.
  bool ends(std::chrono::milliseconds wait = kPatience) {
    // next() has to run first, because its reading is what sets ended_. A line that does arrive is
    // consumed and makes the result false; an unfinished last line makes it false through the
    // buffer check.
    return !next(wait).has_value() && ended_ && buffered_.empty();
  }

 private:
  int fd_;
  // Bytes read but not yet returned. They live only here, so a second reader on the same
  // descriptor would miss them.
  std::string buffered_;
  bool ended_ = false;
};

void write_text(int fd, const std::string& text) {
  // MSG_NOSIGNAL turns a write to a closed connection into a failed assertion; otherwise SIGPIPE
  // would end the whole test program. The assertion returns from this helper only, not from the
  // test that called it.
  ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// The permission server mode of the built program, with pipes on its three streams and no
// display, speaking to the test's bridge.
class ServerProcess {
 public:
  // An entry of `environment` with a value sets that variable for the child, and one without a
  // value removes it. Everything else is inherited from the test program.
  ServerProcess(const std::vector<std::string>& args,
                const std::map<std::string, std::optional<std::string>>& environment) {
    std::vector<std::string> argv = {testing::built_program("src/app/vellumark")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env_storage;
    // Names listed in `environment` are left out here, whether they are to be replaced or removed,
    // so the child never sees the same name twice with an inherited value first.
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string item(*entry);
      if (environment.count(item.substr(0, item.find('='))) == 0) env_storage.push_back(item);
    }
    for (const auto& [name, value] : environment) {
      if (value) env_storage.push_back(name + "=" + *value);
    }
    // The pointers lead into the strings of env_storage, so that vector must not change from here
    // until execve has run. The same holds for argv and arg_pointers.
    std::vector<char*> env_pointers;
    env_pointers.reserve(env_storage.size() + 1);
    for (std::string& item : env_storage) env_pointers.push_back(item.data());
    // execve finds the end of both arrays by their null pointer.
    env_pointers.push_back(nullptr);
    std::vector<char*> arg_pointers;
    arg_pointers.reserve(argv.size() + 1);
    for (std::string& item : argv) arg_pointers.push_back(item.data());
    arg_pointers.push_back(nullptr);
    int in[2], out[2], err[2];
    // Close-on-exec keeps the child from holding the parent's ends: with a copy of in[1] it would
    // never see its own input end. dup2 clears the flag on the copies at 0, 1 and 2, so exactly
    // those pass through execve. Each pipe2 gives 0 or -1, so the combined value is 0 only if all
    // three succeeded.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC) | ::pipe2(out, O_CLOEXEC) | ::pipe2(err, O_CLOEXEC), 0);
    // All strings and arrays are built before this point, because the child of a program with
    // several threads may only make async-signal-safe calls before execve. If the program cannot
    // be started, the child leaves with 127, which exit_status() then reports.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends were closed just above: if the parent kept out[1] or err[1] open,
    // output_ends() and error_text() would never see those streams end.
    input_.reset(in[1]);
    output_.reset(out[0]);
    error_.reset(err[0]);
    // Can only be made once the pipe exists, which is why the member is optional.
    stdout_lines_.emplace(output_.get());
  }
  ~ServerProcess() {
    // Skips a child that exit_status() has already collected and a fork that failed. In both cases
    // pid_ is -1, and kill(-1) would signal every process this user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would hold the same process id, and both destructors would kill and collect it.
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  void send(const std::string& line) {
    std::string text = line + "\n";
    // The line and its line feed go out in one write. The pipe is blocking, so a line larger than
    // the pipe's buffer waits here until the server has read enough of it.
    ASSERT_EQ(::write(input_.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::optional<std::string> answer(std::chrono::milliseconds wait = kPatience) {
    return stdout_lines_->next(wait);
  }
  bool output_ends() { return stdout_lines_->ends(); }
  // The parent holds the only write end, so this is what gives the server the end of its standard
  // input.
  void close_input() { input_.reset(); }

  // The exit status once it has ended (-1 when killed or still running after the wait).
  int exit_status() {
    // Polls with WNOHANG so that a server that fails to stop yields -1 after the wait instead of
    // hanging the test run. Call it once per process: after a successful wait pid_ no longer names
    // the child.
    auto give_up = Clock::now() + kPatience;
    int status = 0;
    while (Clock::now() < give_up) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Tells the destructor there is nothing left to kill; the kernel may give the old number
        // to another process.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  std::string error_text() {
    // Reads until the stream ends, so call it after the process has exited; with a live, silent
    // server it would wait out the full patience. The text is consumed, and a last line without a
    // line feed is left out.
    std::string text;
    LineReader lines(error_.get());
    while (auto line = lines.next()) text += *line + "\n";
    return text;
  }

 private:
  pid_t pid_ = -1;
  UniqueFd input_;
  UniqueFd output_;
  UniqueFd error_;
  // Kept for the life of the process rather than made per call, since it may already have read
  // past the line it returned.
  std::optional<LineReader> stdout_lines_;
};

// An absent token removes the variable altogether, so one inherited from the environment of the
// test run can't stand in for it.
std::map<std::string, std::optional<std::string>> server_environment(
    std::optional<std::string> token) {
  return {{"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"VELLUMARK_PERMISSION_TOKEN", std::move(token)}};
}

// A test bridge with one permission server process connected to it.
class PermissionServerMode : public ::testing::Test {
 protected:
  void SetUp() override {
    // The listener comes first: its port goes on the command line, and the server connects as soon
    // as it starts.
    listener_ = loopback_socket(true, port_);
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--claude-permission-prompt", std::to_string(port_), "s1"},
        server_environment(kServerToken));
    // accept4 would block forever if the server never connected, so the wait is limited to ten
    // seconds here.
    pollfd watched{listener_.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&watched, 1, 10000), 1) << "the server did not connect";
    bridge_.reset(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    bridge_lines_ = std::make_unique<LineReader>(bridge_.get());
    // Every test starts after this line has been consumed, so the next line on the bridge belongs
    // to the test's own traffic.
    ASSERT_EQ(bridge_lines_->next(),
              R"({"token":")" + kServerToken + R"(","type":"authenticate"})");
  }

  // The next "request" line on the bridge; gives its request id.
  std::string relayed_request(const std::string& expected_data) {
    std::optional<std::string> line = bridge_lines_->next();
    EXPECT_TRUE(line.has_value());
    // Returns early because parsing needs a line; the expectation above has already recorded the
    // failure.
    if (!line) return "";
    json request = json::parse(*line);
    EXPECT_EQ(request["type"], "request") << *line;
    // expected_data must have its members in sorted order, as dump() writes them.
    EXPECT_EQ(request["data"].dump(), expected_data) << *line;
    // A missing id becomes "", which then fails the pattern below with a readable message.
    std::string id = request.value("request_id", "");
    EXPECT_TRUE(std::regex_match(id, std::regex("mcp-[0-9a-f]{64}-[0-9]+"))) << id;
    return id;
  }

  // result_member is raw text that brings its own leading comma. Passing "" therefore sends a
  // response with no result at all, which a test uses on purpose.
  void respond(const std::string& request_id, const std::string& result_member) {
    write_text(bridge_.get(),
               R"({"type":"response","request_id":")" + request_id + "\"" + result_member + "}\n");
  }

  // The id is raw JSON: "7" gives the number 7, while "\"bash\"" gives the string. The tool name
  // gets its quotes here, and the input must be JSON text.
  static std::string call(const std::string& id, const std::string& tool,
                          const std::string& input) {
    return R"({"jsonrpc":"2.0","id":)" + id +
           R"(,"method":"tools/call","params":{"name":"approval_prompt","arguments":{"tool_name":")" +
           tool + R"(","input":)" + input + "}}}";
  }

  // The decision is dumped once more as a JSON string, so its quotes are escaped as they are in
  // the server's answer. Its members must be sorted, because whole lines are compared.
  static std::string tool_result(const std::string& id, const std::string& decision) {
    return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"content":[{"text":)" +
           json(decision).dump() + R"(,"type":"text"}]}})";
  }

  // Members are destroyed from last to first, so the line reader goes before the socket it
  // borrows, and the listener goes last.
  UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::unique_ptr<ServerProcess> process_;
  UniqueFd bridge_;
  std::unique_ptr<LineReader> bridge_lines_;
};

TEST_F(PermissionServerMode, AnswersTheProtocolMessages) {
  // A protocol version given as a string is echoed back.
  process_->send(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})");
  EXPECT_EQ(
      process_->answer(),
      R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":"2024-11-05","serverInfo":{"name":"Vellumark permission bridge","version":"1.1.3"}}})");
  // None of the next three lines gets an answer: two messages have no id and one is not JSON. The
  // proof is that the next answer read belongs to "two".
  process_->send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  process_->send(R"({"jsonrpc":"2.0","method":"tools/list"})");
  process_->send("not json at all");
  // The version 5 is a number, not a string, so the server offers its own. The string id comes
  // back as a string.
  process_->send(
      R"({"jsonrpc":"2.0","id":"two","method":"initialize","params":{"protocolVersion":5}})");
  EXPECT_EQ(
      process_->answer(),
      R"({"id":"two","jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":"2025-11-25","serverInfo":{"name":"Vellumark permission bridge","version":"1.1.3"}}})");
  process_->send(R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})");
  EXPECT_EQ(
      process_->answer(),
      R"({"id":3,"jsonrpc":"2.0","result":{"tools":[{"description":"Ask the Vellumark user to approve a Claude tool call.","inputSchema":{"properties":{"input":{"type":"object"},"tool_name":{"type":"string"}},"required":["tool_name","input"],"type":"object"},"name":"approval_prompt"}]}})");
  process_->send(R"({"jsonrpc":"2.0","id":4,"method":"ping"})");
  EXPECT_EQ(process_->answer(), R"({"id":4,"jsonrpc":"2.0","result":{}})");
  // With no method the error names an empty one, which leaves the message ending after the colon
  // and space.
  process_->send(R"({"jsonrpc":"2.0","id":5})");
  EXPECT_EQ(process_->answer(),
            R"({"error":{"code":-32601,"message":"Method not found: "},"id":5,"jsonrpc":"2.0"})");
  process_->send(R"({"jsonrpc":"2.0","id":6,"method":"resources/list"})");
  EXPECT_EQ(
      process_->answer(),
      R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":6,"jsonrpc":"2.0"})");
  // A null id is treated like a missing one. This ping gets no answer, so the next line is the one
  // for id 7.
  process_->send(R"({"jsonrpc":"2.0","id":null,"method":"ping"})");
  process_->send(R"({"jsonrpc":"2.0","id":7,"method":"ping"})");
  EXPECT_EQ(process_->answer(), R"({"id":7,"jsonrpc":"2.0","result":{}})");
}

TEST_F(PermissionServerMode, RelaysCallsAndRemembersSessionApprovals) {
  process_->send(
      call("7", "Edit", R"({"file_path":"/w/a.txt","old_string":"x","new_string":"y"})"));
  std::string first = relayed_request(
      R"({"input":{"file_path":"/w/a.txt","new_string":"y","old_string":"x"},"tool_name":"Edit"})");
  // The request number is the last part of the id and starts at 0.
  EXPECT_TRUE(first.ends_with("-0")) << first;
  respond(
      first,
      R"(,"result":{"behavior":"allow","updatedInput":{"new_string":"z"},"sessionPermission":true})");
  EXPECT_EQ(
      process_->answer(),
      tool_result(
          "7",
          R"({"behavior":"allow","updatedInput":{"file_path":"/w/a.txt","new_string":"z","old_string":"x"}})"));

  // The same tool on the same file, named under "path": answered here, nothing on the bridge.
  process_->send(call("8", "Edit", R"({"path":"/w/a.txt","other":1})"));
  // Only the approval is remembered, not the changes that came with it: updatedInput is this
  // call's own input, without the "z" from the first answer.
  EXPECT_EQ(
      process_->answer(),
      tool_result("8", R"({"behavior":"allow","updatedInput":{"other":1,"path":"/w/a.txt"}})"));

  // Another tool on that file goes to the bridge; its request number shows none went between.
  process_->send(call("9", "Write", R"({"file_path":"/w/a.txt"})"));
  std::string third = relayed_request(R"({"input":{"file_path":"/w/a.txt"},"tool_name":"Write"})");
  // Number 1 went to call 8 even though that call was answered locally, so this one, the second
  // request on the bridge, carries 2. The rest of the id stays the same throughout the run.
  EXPECT_EQ(third, first.substr(0, first.size() - 1) + "2");
  // A response without a result must still settle the call, and it does so as a refusal, so Claude
  // is not left waiting.
  respond(third, "");
  EXPECT_EQ(
      process_->answer(),
      tool_result("9", R"({"behavior":"deny","message":"Invalid permission bridge response."})"));

  // A refusal is passed on without sessionPermission, and is not remembered.
  process_->send(call("\"bash\"", "Bash", R"({"command":"ls"})"));
  std::string fourth = relayed_request(R"({"input":{"command":"ls"},"tool_name":"Bash"})");
  respond(fourth, R"(,"result":{"behavior":"deny","message":"not now","sessionPermission":true})");
  EXPECT_EQ(process_->answer(),
            tool_result("\"bash\"", R"({"behavior":"deny","message":"not now"})"));
  process_->send(call("11", "Bash", R"({"command":"ls"})"));
  // The same command is asked about again. Had the refusal been stored despite its
  // sessionPermission, nothing would arrive here and the wait would run out.
  std::string fifth = relayed_request(R"({"input":{"command":"ls"},"tool_name":"Bash"})");
  // Answers for ids that are not pending, and lines that are not responses, change nothing.
  respond(fourth, R"(,"result":{"behavior":"allow"})");
  // This line carries the pending id but the wrong type. If it were taken as a response, its
  // missing result would turn call 11 into the "Invalid permission bridge response." refusal seen
  // for call 9.
  write_text(bridge_.get(), R"({"type":"request","request_id":")" + fifth + "\"}\nnot json\n");
  respond(fifth, R"(,"result":{"behavior":"allow"})");
  EXPECT_EQ(process_->answer(),
            tool_result("11", R"({"behavior":"allow","updatedInput":{"command":"ls"}})"));
}

TEST_F(PermissionServerMode, RelaysACallWithoutArgumentsAsAnEmptyRequest) {
  // A missing tool name becomes "" and a missing input becomes null. The user is still asked, and
  // the null comes back as updatedInput.
  process_->send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{}})");
  std::string id = relayed_request(R"({"input":null,"tool_name":""})");
  respond(id, R"(,"result":{"behavior":"allow"})");
  EXPECT_EQ(process_->answer(), tool_result("1", R"({"behavior":"allow","updatedInput":null})"));
}

TEST_F(PermissionServerMode, WithdrawsOnlyTheCallWithTheSameId) {
  process_->send(call("3", "Read", R"({"file_path":"/w/b"})"));
  std::string kept = relayed_request(R"({"input":{"file_path":"/w/b"},"tool_name":"Read"})");
  // The string "3" names another call than the number 3; a cancellation is never answered,
  // even when it has an id.
  process_->send(
      R"({"jsonrpc":"2.0","id":40,"method":"notifications/cancelled","params":{"requestId":"3"}})");
  // A cancellation that names no request must not withdraw the pending call.
  process_->send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{}})");
  respond(kept, R"(,"result":{"behavior":"allow"})");
  // Being the next line, this answer also shows that the cancellation with id 40 got none.
  EXPECT_EQ(process_->answer(),
            tool_result("3", R"({"behavior":"allow","updatedInput":{"file_path":"/w/b"}})"));

  process_->send(call("4", "Read", R"({"file_path":"/w/c"})"));
  std::string withdrawn = relayed_request(R"({"input":{"file_path":"/w/c"},"tool_name":"Read"})");
  process_->send(
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":4}})");
  // The bridge is told under its own request id, not under Claude's id 4.
  EXPECT_EQ(bridge_lines_->next(), R"({"request_id":")" + withdrawn + R"(","type":"cancel"})");
  // The withdrawn call's late answer is dropped.
  respond(withdrawn, R"(,"result":{"behavior":"allow"})");
  process_->send(R"({"jsonrpc":"2.0","id":41,"method":"ping"})");
  // The ping's answer has to be the next line, with no result for call 4 ahead of it.
  EXPECT_EQ(process_->answer(), R"({"id":41,"jsonrpc":"2.0","result":{}})");
}

// A line nested far past any message, from Claude Code or over the bridge, is dropped like
// any malformed line: the helper keeps serving both sides.
TEST_F(PermissionServerMode, LinesNestedTooDeeplyAreDroppedAndTheServerGoesOn) {
  // The approvals below never ask for session permission, so the same Read goes to the bridge in
  // every round; a remembered one would be answered locally and relayed_request() would find
  // nothing.
  for (const std::string& line : testing::hostile_json_lines()) {
    process_->send(line);
    process_->send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    EXPECT_EQ(process_->answer(), R"({"id":1,"jsonrpc":"2.0","result":{}})");

    process_->send(call("2", "Read", R"({"file_path":"/w/d"})"));
    std::string id = relayed_request(R"({"input":{"file_path":"/w/d"},"tool_name":"Read"})");
    // Sent while call 2 is pending, so the check covers both the reading of the bridge and the
    // call that waits on it.
    write_text(bridge_.get(), line + "\n");
    respond(id, R"(,"result":{"behavior":"allow"})");
    EXPECT_EQ(process_->answer(),
              tool_result("2", R"({"behavior":"allow","updatedInput":{"file_path":"/w/d"}})"));
  }
}

TEST_F(PermissionServerMode, EndsWhenTheApplicationClosesTheBridge) {
  // The answer shows that the server is fully at work before the bridge goes away, so the test
  // covers an end in mid-service and not a failed start.
  process_->send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  EXPECT_EQ(process_->answer(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
  bridge_.reset();  // standard input stays open
  // Losing the bridge is an ordinary end: status 0 and nothing on standard error. The exit is
  // awaited first because error_text() reads until the stream closes.
  EXPECT_EQ(process_->exit_status(), 0);
  EXPECT_TRUE(process_->output_ends());
  EXPECT_EQ(process_->error_text(), "");
}

TEST_F(PermissionServerMode, EndsWhenClaudeClosesItsInput) {
  process_->close_input();
  EXPECT_EQ(process_->exit_status(), 0);
  // Closing one side has to bring down the other too: the bridge connection and standard output
  // both end, with no further lines on them.
  EXPECT_TRUE(bridge_lines_->ends());
  EXPECT_TRUE(process_->output_ends());
}

struct StartCase {
  const char* title;
  std::vector<std::string> args;
  // The complete text expected on standard error, line feed included.
  std::string error;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.title; }

class PermissionServerPorts : public ::testing::TestWithParam<StartCase> {};

const std::string kInvalidPort =
    "Vellumark permission MCP server received an invalid bridge port.\n";

TEST_P(PermissionServerPorts, RefuseAnythingButADecimalPort) {
  std::vector<std::string> argv = {testing::built_program("src/app/vellumark")};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  testing::ProgramOptions options;
  // A usable token is supplied, so the port is the only thing left to object to.
  options.environment = server_environment(kServerToken);
  testing::ProgramResult result = testing::run_program(argv, options);
  // Even a refused start exits with 0; the reason is given on standard error alone, because
  // standard output carries only protocol messages.
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, GetParam().error);
  EXPECT_EQ(result.out, "");
}

// 65536 is one more than the largest 16-bit port, 65535. "12ab" has to be refused as a whole and
// not read as 12.
INSTANTIATE_TEST_SUITE_P(
    Start, PermissionServerPorts,
    ::testing::Values(
        StartCase{"no_port", {"--claude-permission-prompt"}, kInvalidPort},
        StartCase{"empty", {"--claude-permission-prompt", "", "s1"}, kInvalidPort},
        StartCase{"too_large", {"--claude-permission-prompt", "65536", "s1"}, kInvalidPort},
        StartCase{"negative", {"--claude-permission-prompt", "-1", "s1"}, kInvalidPort},
        StartCase{"not_decimal", {"--claude-permission-prompt", "12ab", "s1"}, kInvalidPort}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(PermissionServerStart, ConnectsToAPortWrittenWithAPlus) {
  std::uint16_t port = 0;
  UniqueFd listener = loopback_socket(true, port);
  // A leading plus is accepted, unlike the minus in the cases above.
  ServerProcess process({"--claude-permission-prompt", "+" + std::to_string(port), "s1"},
                        server_environment(kServerToken));
  pollfd watched{listener.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&watched, 1, 10000), 1);
  UniqueFd bridge(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  LineReader lines(bridge.get());
  EXPECT_EQ(lines.next(), R"({"token":")" + kServerToken + R"(","type":"authenticate"})");
  bridge.reset();
  EXPECT_EQ(process.exit_status(), 0);
}

TEST(PermissionServerStart, ReportsAMissingOrUnusableCredentialAfterConnecting) {
  // The first round leaves the variable unset. The second sets it to the byte 0xff, which never
  // occurs in valid UTF-8 and so can't go into a JSON line.
  for (const std::optional<std::string>& token :
       {std::optional<std::string>(), std::optional<std::string>("\xff")}) {
    std::uint16_t port = 0;
    UniqueFd listener = loopback_socket(true, port);
    // No session argument is given, and the start still gets as far as connecting.
    ServerProcess process({"--claude-permission-prompt", std::to_string(port)},
                          server_environment(token));
    EXPECT_EQ(process.exit_status(), 0);
    EXPECT_EQ(process.error_text(),
              "Vellumark permission MCP server is missing its bridge credential.\n");
    EXPECT_TRUE(process.output_ends());
    // It connected, and closed the connection without a word.
    UniqueFd bridge(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    // The kernel completes connections into the listen queue by itself, so this one can be
    // accepted although the server has already exited.
    ASSERT_TRUE(bridge.valid());
    LineReader lines(bridge.get());
    EXPECT_TRUE(lines.ends());
  }
}

TEST(PermissionServerStart, ReportsABridgeThatDoesNotListen) {
  std::uint16_t port = 0;
  // Has to stay open until the end of the test, so that the port remains taken and refused.
  UniqueFd bound = loopback_socket(false, port);
  ServerProcess process({"--claude-permission-prompt", std::to_string(port), "s1"},
                        server_environment(kServerToken));
  EXPECT_EQ(process.exit_status(), 0);
  EXPECT_EQ(process.error_text(),
            "Vellumark permission MCP server could not connect to the application.\n");
  EXPECT_TRUE(process.output_ends());
}

// --- both ends together -------------------------------------------------------------------

class PermissionRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runtime folder and the program path are set before the bridge starts, so that they are
    // in place when it creates its files.
    runtime_variable_.emplace("XDG_RUNTIME_DIR", runtime_.path().string());
    set_permission_server_program_for_tests(testing::built_program("src/app/vellumark"));
    auto bridge = start_claude_permission_bridge("s1");
    ASSERT_TRUE(bridge.has_value()) << bridge.error();
    bridge_ = std::move(*bridge);
    // Only the listener moves to the thread. The token, the folder and the configuration path stay
    // in bridge_ for the tests and for TearDown.
    auto thread = PermissionBridgeThread::spawn(std::move(bridge_.listener), shell_, "s1",
                                                connection_, bridge_.token);
    ASSERT_TRUE(thread.has_value()) << thread.error();
    thread_ = std::move(*thread);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a failed assertion in SetUp, so the thread may not
    // exist. It is stopped before the files it was started with are removed.
    if (thread_) thread_->stop();
    remove_permission_bridge_files(bridge_.folder);
    set_permission_server_program_for_tests({});
    runtime_variable_.reset();
  }

  // The server exactly as the configuration file tells Claude Code to start it.
  std::unique_ptr<ServerProcess> start_configured_server(std::optional<std::string> token) {
    // The arguments come from the file the bridge wrote, so a mismatch between what it writes and
    // what the server accepts shows up here. The token comes from the caller, which lets a test
    // pass a wrong one.
    json server =
        json::parse(testing::read_file(bridge_.config_path))["mcpServers"]["vellumark_permission"];
    EXPECT_EQ(server["command"], testing::built_program("src/app/vellumark"));
    auto process = std::make_unique<ServerProcess>(server["args"].get<std::vector<std::string>>(),
                                                   server_environment(std::move(token)));
    return process;
  }

  bool connected() {
    // The bridge thread shares this connection, so the socket may only be looked at under the
    // lock.
    std::lock_guard guard(connection_->lock);
    return connection_->socket.valid();
  }

  testing::TempDir runtime_;
  std::optional<testing::ScopedVariable> runtime_variable_;
  std::shared_ptr<platform::HeadlessShell> shell_ =
      std::make_shared<platform::HeadlessShell>("", "");
  SharedBridgeConnection connection_ = std::make_shared<BridgeConnection>();
  PermissionBridge bridge_;
  // Declared last and so destroyed first, while the shell and the connection it was given still
  // exist.
  std::unique_ptr<PermissionBridgeThread> thread_;
};

TEST_F(PermissionRoundTrip, CarriesARequestToTheInterfaceAndTheAnswerBack) {
  auto process = start_configured_server(bridge_.token);
  process->send(
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"arguments":{"tool_name":"Edit","input":{"file_path":"/w/a"}}}})");
  // The request crosses a process and a thread before it shows up in the shell, so the test polls
  // for it up to a deadline.
  auto give_up = Clock::now() + kPatience;
  while (shell_->events().empty() && Clock::now() < give_up) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(shell_->events().size(), 1u);
  json event = json::parse(shell_->events()[0].payload_json);
  EXPECT_EQ(event["kind"], "interaction/request");
  EXPECT_EQ(event["data"], json::parse(R"({"input":{"file_path":"/w/a"},"tool_name":"Edit"})"));
  ASSERT_TRUE(connected());
  // The id from the event is what ties the decision to the waiting call.
  std::string request_id = event["requestId"];
  ASSERT_TRUE(send_bridge_response(*connection_, request_id, {{"behavior", "allow"}}).has_value());
  EXPECT_EQ(
      process->answer(),
      R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"behavior\":\"allow\",\"updatedInput\":{\"file_path\":\"/w/a\"}}","type":"text"}]}})");
  process->close_input();
  EXPECT_EQ(process->exit_status(), 0);
  // The bridge thread notices the closed connection a moment after the process is gone, so the
  // check waits for it.
  auto emptied = Clock::now() + kPatience;
  while (connected() && Clock::now() < emptied) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(connected());
}

TEST_F(PermissionRoundTrip, AServerWithTheWrongTokenEndsWhenTheBridgeDropsIt) {
  auto process = start_configured_server(std::string(64, '0'));
  // Standard input is still open, so the server can only have ended because the bridge dropped the
  // connection.
  EXPECT_EQ(process->exit_status(), 0);
  EXPECT_FALSE(connected());
  EXPECT_TRUE(shell_->events().empty());
}

// --- in this process: every thread of the server ends with it ---------------------------

int thread_count() {
  // Linux lists each thread of the process as one entry in this folder.
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

enum class Ending { BridgeCloses, InputCloses, OutputCloses };

TEST(PermissionServerThreads, AllEndWithTheServerHoweverItEnds) {
  // Each round has its own socket and pipes, so what one ending closes can't affect the next.
  for (Ending ending : {Ending::BridgeCloses, Ending::InputCloses, Ending::OutputCloses}) {
    std::uint16_t port = 0;
    UniqueFd listener = loopback_socket(true, port);
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    UniqueFd input_writer(in[1]), input_reader(in[0]), output_reader(out[0]), output_writer(out[1]);
    // Taken before the server thread starts, so the comparison at the end covers that thread and
    // those the server starts itself.
    int before = thread_count();
    // A placeholder that makes a successful return, which gives no value, distinguishable from a
    // server that never returned. It is read only after the join.
    std::optional<std::string> failure = "not run";
    std::thread server([&] {
      failure = permission_prompt_helper_main(
          port, kServerToken, PermissionServerStreams{input_reader.get(), output_writer.get()});
    });
    UniqueFd bridge(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    LineReader bridge_lines(bridge.get());
    // The authenticate line shows that the server has connected.
    ASSERT_TRUE(bridge_lines.next().has_value());
    std::string ping = R"({"id":1,"method":"ping"})"
                       "\n";
    auto send_ping = [&] {
      return ::write(input_writer.get(), ping.data(), ping.size()) ==
             static_cast<ssize_t>(ping.size());
    };
    // An answered ping proves that the input and output sides are running before one of them is
    // cut.
    ASSERT_TRUE(send_ping());
    LineReader answers(output_reader.get());
    EXPECT_EQ(answers.next(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    switch (ending) {
      case Ending::BridgeCloses:
        bridge.reset();
        break;
      case Ending::InputCloses:
        input_writer.reset();
        break;
      case Ending::OutputCloses:
        // The answer to the next ping cannot be written, which ends the server.
        output_reader.reset();
        ASSERT_TRUE(send_ping());
        break;
    }
    // Returns only once the server function has, so an ending that the server fails to notice
    // would hang the test here.
    server.join();
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_TRUE(bridge_lines.ends()) << "the server closes its bridge connection";
    // A joined thread may still be listed for a moment while the kernel lets it go.
    auto give_up = Clock::now() + kPatience;
    while (thread_count() != before && Clock::now() < give_up) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(thread_count(), before);
  }
}

}  // namespace
}  // namespace vellumark::claude

/*
 * Tests the permission bridge at two levels: its line functions on plain strings, and the running
 * bridge over real loopback sockets. The folder tests inspect what starting a bridge leaves on
 * disk and where it listens. The socket tests hand the started listener to a bridge thread, play
 * the permission server from the test's side, and watch two objects shared with that thread: the
 * connection slot, read under its lock, and the recording shell's events. Order matters there: the
 * runtime folder and program path are set before a bridge starts, a peer authenticates before its
 * requests count, and the thread stops before its folder is removed.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "claude/bridge_connection.h"
#include "claude/permission_bridge.h"
#include "claude/permission_bridge_wire.h"
#include "platform/headless_shell.h"
#include "platform/unique_fd.h"
#include "support/deep_json.h"
#include "support/eventually.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace vellumark::claude {
namespace {

using namespace std::chrono_literals;
using platform::UniqueFd;
using testing::kPatience;
using Clock = std::chrono::steady_clock;

// The authentication limit the socket fixture gives its thread, so a silent peer is dropped in 300
// ms instead of at the default kBridgeAuthenticationLimit. It has to stay below kPatience, which
// is how long the tests wait to see that drop.
constexpr auto kShortLimit = 300ms;

// XDG_RUNTIME_DIR pointed at a fresh folder for the test, and back afterwards.
class RuntimeFolder {
 public:
  RuntimeFolder() : variable_("XDG_RUNTIME_DIR", folder_.path().string()) {}
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  // Declared before variable_ because members are built in this order: the constructor reads
  // folder_.path() to set the variable. Destruction runs the other way, so the variable is put
  // back before the folder goes.
  testing::TempDir folder_;
  testing::ScopedVariable variable_;
};

// Gives back an empty descriptor when the connection is refused, which the stop test relies on to
// see that the listener is gone. Success means only that the kernel completed the connection; the
// bridge may not have accepted it yet.
UniqueFd connect_to(std::uint16_t port) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    socket.reset();
  }
  return socket;
}

// MSG_NOSIGNAL turns a write to a closed connection into a failed assertion; without it SIGPIPE
// would end the whole test program. The assertion returns from this helper alone, so the calling
// test carries on after a failure.
void send_text(int socket, const std::string& text) {
  ASSERT_EQ(::send(socket, text.data(), text.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(text.size()));
}

// What a peer reads until the bridge closes its connection or the wait runs out.
struct PeerRead {
  // Stays false when the wait ran out first; bytes then holds whatever had arrived by that time.
  bool closed = false;
  std::string bytes;
};

// Works against one deadline rather than a timeout per read, so a peer that receives data in small
// pieces can't stretch the wait.
PeerRead read_until_closed(int socket, std::chrono::milliseconds wait) {
  PeerRead read;
  auto give_up = Clock::now() + wait;
  while (Clock::now() < give_up) {
    pollfd watched{socket, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
    // The deadline can pass between the loop's check and this computation, and poll takes a
    // negative timeout as "wait forever", hence the clamp to zero. A timeout or an interrupted
    // poll goes back to the loop condition, which decides whether to give up.
    if (::poll(&watched, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) continue;
    char chunk[4096];
    ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
    // Zero is an orderly close. A negative result counts as closed too, since TCP reports a reset
    // when the other side closes with bytes still unread, as can happen when a long line is
    // refused.
    if (got <= 0) {
      read.closed = true;
      return read;
    }
    read.bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return read;
}

// The next line a peer reads, line feed included.
std::optional<std::string> read_peer_line(int socket, std::chrono::milliseconds wait) {
  // An empty result stands for both a wait that ran out and a connection that ended before the
  // line feed; a partial line is dropped.
  std::string line;
  auto give_up = Clock::now() + wait;
  while (Clock::now() < give_up) {
    pollfd watched{socket, POLLIN, 0};
    if (::poll(&watched, 1, 50) <= 0) continue;
    char byte = 0;
    // Reads a single byte at a time so that nothing after the line feed is taken from the socket,
    // and a later call starts at the next line.
    if (::recv(socket, &byte, 1, 0) != 1) return std::nullopt;
    line += byte;
    if (byte == '\n') return line;
  }
  return std::nullopt;
}

// Checks a condition that the bridge thread brings about, every 5 ms for up to kPatience. The
// condition may run many times, so it should only look at state.
bool eventually(const std::function<bool()>& condition) {
  auto give_up = Clock::now() + kPatience;
  while (Clock::now() < give_up) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look after the deadline, for a condition that came true during the final sleep.
  return condition();
}

// The token is pasted in without JSON escaping, which is enough for the plain letters and digits
// used here. With a 64-character token the line is 99 bytes: 10 before the token, 24 after it and
// the line feed.
std::string authenticate_line(const std::string& token) {
  return R"({"token":")" + token + R"(","type":"authenticate"})" + "\n";
}

// The "authenticate" line padded with blanks to `length` bytes, line feed included.
std::string authenticate_line_of_length(const std::string& token, std::size_t length) {
  std::string line = authenticate_line(token);
  // The blanks go between the closing brace and the line feed, where JSON allows white space, so
  // length is the one thing that changes. For 1024 bytes and a 64-character token that is 1024 -
  // 99 = 925 blanks. A length below the unpadded line would wrap the unsigned subtraction.
  line.insert(line.size() - 1, length - line.size(), ' ');
  return line;
}

// Listing /proc/self/fd opens a descriptor that is itself listed, so a result means something only
// next to another count taken the same way.
int count_entries(const char* folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// The runtime folder is a member, so it exists before SetUp runs and each test starts with an
// empty one.
class PermissionBridgeFolder : public ::testing::Test {
 protected:
  void SetUp() override { set_permission_server_program_for_tests("/opt/vellumark/bin/vellumark"); }
  // An empty path withdraws the override, which is state of the whole program and would otherwise
  // reach the tests that follow.
  void TearDown() override { set_permission_server_program_for_tests({}); }
  RuntimeFolder runtime_;
};

TEST_F(PermissionBridgeFolder, WritesTheConfigurationInAPrivateFolder) {
  auto bridge = start_claude_permission_bridge("session-1");
  ASSERT_TRUE(bridge.has_value()) << bridge.error();

  // 64 lower-case hexadecimal digits. They need no escaping in JSON, so the expected text below
  // can paste the token in as it is.
  EXPECT_EQ(bridge->token.size(), 64u);
  EXPECT_EQ(bridge->token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(bridge->folder.parent_path(), runtime_.path());
  EXPECT_EQ(bridge->config_path, bridge->folder / "vellumark-claude-permission-session-1.json");
  // The token belongs inside the file and not in its path; looking for its first 16 digits also
  // catches a shortened copy.
  EXPECT_EQ(bridge->config_path.string().find(bridge->token.substr(0, 16)), std::string::npos);

  struct stat folder_status {};
  // lstat does not follow symbolic links, so a link to a folder would fail the S_ISDIR check. The
  // same holds for the file below.
  ASSERT_EQ(::lstat(bridge->folder.c_str(), &folder_status), 0);
  EXPECT_TRUE(S_ISDIR(folder_status.st_mode));
  // The mask keeps the set-user, set-group and sticky bits as well as the nine permission bits, so
  // the mode must be exactly 0700.
  EXPECT_EQ(folder_status.st_mode & 07777, 0700u);
  struct stat file_status {};
  ASSERT_EQ(::lstat(bridge->config_path.c_str(), &file_status), 0);
  EXPECT_TRUE(S_ISREG(file_status.st_mode));
  EXPECT_EQ(file_status.st_mode & 07777, 0600u);

  // Compared as text, so key order and the lack of blanks count too. The port is written as a
  // string among the arguments: port 40000 gives
  // "args":["--claude-permission-prompt","40000","session-1"]. The token goes into the environment
  // and not into the arguments.
  std::string expected =
      R"({"mcpServers":{"vellumark_permission":{"args":["--claude-permission-prompt",")" +
      std::to_string(bridge->port) +
      R"(","session-1"],"command":"/opt/vellumark/bin/vellumark","env":{"VELLUMARK_PERMISSION_TOKEN":")" +
      bridge->token + R"("},"type":"stdio"}}})";
  EXPECT_EQ(testing::read_file(bridge->config_path), expected);

  remove_permission_bridge_files(bridge->folder);
  EXPECT_FALSE(std::filesystem::exists(bridge->folder));
}

// Removal is given a path and must recognise a bridge's own folder before deleting. An unrelated
// folder in the same runtime folder stays, and an empty path is accepted and does nothing to it.
TEST_F(PermissionBridgeFolder, RemovesOnlyABridgeFolder) {
  std::filesystem::path other = runtime_.path() / "keep";
  std::filesystem::create_directory(other);
  remove_permission_bridge_files(other);
  remove_permission_bridge_files({});
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(PermissionBridgeFolder, ListensOnLoopbackAtTheWrittenPort) {
  auto bridge = start_claude_permission_bridge("s");
  ASSERT_TRUE(bridge.has_value()) << bridge.error();
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // Asks the kernel for the listener's real address. sockaddr_in holds address and port in network
  // byte order, so both are converted before they are compared.
  ASSERT_EQ(::getsockname(bridge->listener.get(), reinterpret_cast<sockaddr*>(&address), &length),
            0);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(address.sin_port), bridge->port);
  EXPECT_NE(bridge->port, 0);
  remove_permission_bridge_files(bridge->folder);
}

TEST_F(PermissionBridgeFolder, TwoSessionsGetTheirOwnPortTokenAndFile) {
  auto first = start_claude_permission_bridge("first");
  auto second = start_claude_permission_bridge("second");
  // Both bridges stay open until the end of the test, so the listeners hold their ports at the
  // same time and can't have been given the same one in turn.
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_NE(first->port, second->port);
  EXPECT_NE(first->token, second->token);
  EXPECT_NE(first->folder, second->folder);
  EXPECT_EQ(first->config_path.filename(), "vellumark-claude-permission-first.json");
  EXPECT_EQ(second->config_path.filename(), "vellumark-claude-permission-second.json");
  remove_permission_bridge_files(first->folder);
  remove_permission_bridge_files(second->folder);
}

TEST_F(PermissionBridgeFolder, RefusesWhatCannotBeWrittenAndLeavesNothingBehind) {
  // A session id that would step out of the folder, and a program path JSON cannot carry.
  auto bad_id = start_claude_permission_bridge("../escape");
  ASSERT_FALSE(bad_id.has_value());
  EXPECT_EQ(bad_id.error(),
            "Claude session ID may contain only ASCII letters, numbers, '-' and '_'");

  // The byte 0xff occurs nowhere in valid UTF-8, so this path can't be encoded as a JSON string.
  set_permission_server_program_for_tests("/opt/vell\xffmark");
  auto bad_program = start_claude_permission_bridge("s");
  ASSERT_FALSE(bad_program.has_value());
  EXPECT_TRUE(bad_program.error().starts_with("failed to locate Vellumark permission bridge: "))
      << bad_program.error();

  // Checked after both failures, so neither of them may leave a folder or a half-written file.
  EXPECT_TRUE(testing::names_in(runtime_.path()).empty());
}

TEST(PermissionServerProgram, IsTheRunningExecutableUnlessATestNamesAnother) {
  set_permission_server_program_for_tests("/somewhere/vellumark");
  EXPECT_EQ(permission_server_program(), "/somewhere/vellumark");
  set_permission_server_program_for_tests({});
  // On Linux this link names the program of the running process, here the test binary.
  EXPECT_EQ(permission_server_program(), std::filesystem::read_symlink("/proc/self/exe"));
}

// One call of the line reader: buffered is the input before it, left is what must remain after it.
// A complete line moves out of the buffer with its line ending; in the other two outcomes the text
// is empty and the buffer is unchanged.
struct RequestLineCase {
  const char* title;
  std::string buffered;
  std::size_t limit;
  BridgeLine::Status status;
  std::string line;
  std::string left;
};

// GoogleTest finds this function by argument type and prints the title in messages, where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const RequestLineCase& c, std::ostream* out) { *out << c.title; }

class BridgeRequestLines : public ::testing::TestWithParam<RequestLineCase> {};

TEST_P(BridgeRequestLines, TakesOneLineWithinTheLimit) {
  const RequestLineCase& c = GetParam();
  std::string buffered = c.buffered;
  BridgeLine line = read_bridge_request(buffered, c.limit);
  EXPECT_EQ(line.status, c.status);
  EXPECT_EQ(line.text, c.line);
  EXPECT_EQ(buffered, c.left);
}

using Status = BridgeLine::Status;
// One more byte makes 1024, the limit most of the cases use.
const std::string k1023(1023, 'a');

// The limit counts the line feed: 1023 letters and a line feed make 1024 bytes and pass, one more
// letter makes 1025 and is refused. Without a line feed, 1024 bytes are still incomplete and 1025
// are refused. 0xff can't start a UTF-8 character and is refused at once, while 0xc3 starts a
// two-byte character and waits for the rest. Titles become part of the test names, so they must be
// unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Wire, BridgeRequestLines,
    ::testing::Values(RequestLineCase{"one_line", "abc\n", 1024, Status::Complete, "abc\n", ""},
                      RequestLineCase{"keeps_what_follows", "ab\r\ncd\n", 1024, Status::Complete,
                                      "ab\r\n", "cd\n"},
                      RequestLineCase{"nothing_yet", "", 1024, Status::Incomplete, "", ""},
                      RequestLineCase{"no_line_feed_yet", "abc", 1024, Status::Incomplete, "",
                                      "abc"},
                      RequestLineCase{"exactly_the_limit", k1023 + "\n", 1024, Status::Complete,
                                      k1023 + "\n", ""},
                      RequestLineCase{"one_over_the_limit", k1023 + "a\n", 1024, Status::Refused,
                                      "", k1023 + "a\n"},
                      RequestLineCase{"limit_reached_without_line_feed", k1023 + "a", 1024,
                                      Status::Incomplete, "", k1023 + "a"},
                      RequestLineCase{"over_the_limit_without_line_feed", k1023 + "aa", 1024,
                                      Status::Refused, "", k1023 + "aa"},
                      RequestLineCase{"not_utf8", "\xff\n", 1024, Status::Refused, "", "\xff\n"},
                      RequestLineCase{"character_split_by_the_read", "\xc3", 1024,
                                      Status::Incomplete, "", "\xc3"},
                      RequestLineCase{"no_limit", std::string(100000, 'b') + "\nx", kNoLineLimit,
                                      Status::Complete, std::string(100000, 'b') + "\n", "x"}),
    [](const auto& info) { return std::string(info.param.title); });

struct AuthenticationCase {
  const char* title;
  std::string line;
  bool accepted;
};

void PrintTo(const AuthenticationCase& c, std::ostream* out) { *out << c.title; }

class BridgeAuthentication : public ::testing::TestWithParam<AuthenticationCase> {};

// As long as a real token, so the wrong-token cases differ from it in exactly one way.
const std::string kBridgeToken(64, 'c');

TEST_P(BridgeAuthentication, AcceptsOnlyTheTokenUnderAuthenticate) {
  EXPECT_EQ(check_bridge_authentication(GetParam().line, kBridgeToken), GetParam().accepted);
}

// The whole token has to match: 64 characters with a wrong last one fail, and so do 63 and 65
// matching ones. Line endings pass because JSON treats them as white space, member order doesn't
// matter, and unknown members are ignored. Badly typed or malformed input must give false rather
// than throw.
INSTANTIATE_TEST_SUITE_P(
    Wire, BridgeAuthentication,
    ::testing::Values(
        AuthenticationCase{"right", R"({"token":")" + kBridgeToken + R"(","type":"authenticate"})",
                           true},
        AuthenticationCase{"with_line_feed", authenticate_line(kBridgeToken), true},
        AuthenticationCase{"with_carriage_return",
                           R"({"type":"authenticate","token":")" + kBridgeToken + "\"}\r\n", true},
        AuthenticationCase{"other_members_too",
                           R"({"extra":1,"token":")" + kBridgeToken + R"(","type":"authenticate"})",
                           true},
        AuthenticationCase{"last_character_wrong", authenticate_line(std::string(63, 'c') + "d"),
                           false},
        AuthenticationCase{"one_character_short", authenticate_line(std::string(63, 'c')), false},
        AuthenticationCase{"one_character_long", authenticate_line(std::string(65, 'c')), false},
        AuthenticationCase{"empty_token", authenticate_line(""), false},
        AuthenticationCase{"other_type", R"({"token":")" + kBridgeToken + R"(","type":"request"})",
                           false},
        AuthenticationCase{"no_type", R"({"token":")" + kBridgeToken + R"("})", false},
        AuthenticationCase{"token_not_a_string", R"({"token":7,"type":"authenticate"})", false},
        AuthenticationCase{"not_an_object", R"(["authenticate"])", false},
        AuthenticationCase{"not_json", "authenticate " + kBridgeToken, false}),
    [](const auto& info) { return std::string(info.param.title); });

// An empty payload means that the line must produce no event.
struct LineEventCase {
  const char* title;
  std::string line;
  std::optional<std::string> payload;
};

void PrintTo(const LineEventCase& c, std::ostream* out) { *out << c.title; }

class BridgeLineEvents : public ::testing::TestWithParam<LineEventCase> {};

TEST_P(BridgeLineEvents, TurnsRequestsAndCancelsIntoEvents) {
  std::optional<ClaudeEvent> event = bridge_line_event(GetParam().line, "s1");
  // Fatal on purpose: once both sides agree on having a value, the payload can be read inside the
  // branch below.
  ASSERT_EQ(event.has_value(), GetParam().payload.has_value());
  if (event) {
    EXPECT_EQ(records::encode(*event).value(), *GetParam().payload);
  }
}

// Request data keeps the order of its keys, "b" before "a", and missing data becomes null. A
// cancel carries the request id but no method. The id must be a string, and any type other than a
// request or a cancel gives no event.
INSTANTIATE_TEST_SUITE_P(
    Wire, BridgeLineEvents,
    ::testing::Values(
        LineEventCase{
            "request",
            R"({"type":"request","request_id":"r1","data":{"tool_name":"Edit","input":{"b":1,"a":2}}})",
            R"({"sessionId":"s1","kind":"interaction/request","conversationId":null,"text":null,"requestId":"r1","requestMethod":"can_use_tool","data":{"tool_name":"Edit","input":{"b":1,"a":2}}})"},
        LineEventCase{
            "request_without_data", R"({"request_id":"r2","type":"request"})",
            R"({"sessionId":"s1","kind":"interaction/request","conversationId":null,"text":null,"requestId":"r2","requestMethod":"can_use_tool","data":null})"},
        LineEventCase{
            "cancel", R"({"request_id":"r1","type":"cancel"})",
            R"({"sessionId":"s1","kind":"interaction/cancelled","conversationId":null,"text":null,"requestId":"r1","requestMethod":null,"data":null})"},
        LineEventCase{"request_id_a_number", R"({"request_id":1,"type":"request"})", std::nullopt},
        LineEventCase{"no_request_id", R"({"type":"cancel"})", std::nullopt},
        LineEventCase{"response", R"({"request_id":"r1","type":"response","result":{}})",
                      std::nullopt},
        LineEventCase{"type_not_a_string", R"({"request_id":"r1","type":["request"]})",
                      std::nullopt},
        LineEventCase{"not_an_object", R"(["request"])", std::nullopt},
        LineEventCase{"not_json", "request r1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.title); });

// A bridge with its thread, a recording shell and an empty connection slot.
class PermissionBridgeSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    set_permission_server_program_for_tests("/opt/vellumark/bin/vellumark");
    // A failed assertion in start() leaves only start(), so thread_ can still be empty when
    // TearDown runs.
    start(kShortLimit);
  }
  void TearDown() override {
    // The thread ends before its files are removed. A test may have stopped it already, so stop()
    // has to allow a second call.
    if (thread_) thread_->stop();
    remove_permission_bridge_files(folder_);
    set_permission_server_program_for_tests({});
  }

  void start(std::chrono::milliseconds limit) {
    auto bridge = start_claude_permission_bridge("s1");
    ASSERT_TRUE(bridge.has_value()) << bridge.error();
    port_ = bridge->port;
    token_ = bridge->token;
    // Kept before the thread is spawned, so that TearDown can remove the folder even when spawning
    // fails.
    folder_ = bridge->folder;
    auto thread = PermissionBridgeThread::spawn(std::move(bridge->listener), shell_, "s1",
                                                connection_, token_, limit);
    ASSERT_TRUE(thread.has_value()) << thread.error();
    thread_ = std::move(*thread);
  }

  bool connected() {
    // The bridge thread fills and empties the slot at its own time, so the socket may be looked at
    // only under the lock.
    std::lock_guard guard(connection_->lock);
    return connection_->socket.valid();
  }

  // A permission server that has proved itself and is in the slot.
  UniqueFd authenticated_peer() {
    // Use this only while the slot is empty: the wait asks whether some connection is in the slot,
    // not whether it is this one, and would succeed at once with another peer there.
    UniqueFd peer = connect_to(port_);
    send_text(peer.get(), authenticate_line(token_));
    EXPECT_TRUE(eventually([&] { return connected(); }));
    return peer;
  }

  // Events in the order the shell received them; each must also carry the event name of session
  // "s1".
  std::vector<std::string> payloads() {
    std::vector<std::string> found;
    for (const auto& event : shell_->events()) {
      EXPECT_EQ(event.name, "vellumark:claude-event:s1");
      found.push_back(event.payload_json);
    }
    return found;
  }

  // Waits for at least this many events, so tests compare the full list afterwards to notice an
  // extra one.
  bool events_reach(std::size_t count) {
    return eventually([&] { return shell_->events().size() >= count; });
  }

  RuntimeFolder runtime_;
  std::shared_ptr<platform::HeadlessShell> shell_ =
      std::make_shared<platform::HeadlessShell>("", "");
  SharedBridgeConnection connection_ = std::make_shared<BridgeConnection>();
  // Declared after the shell and the slot it works with, so it is destroyed before them.
  std::unique_ptr<PermissionBridgeThread> thread_;
  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  std::string token_;
};

// The data argument is JSON text pasted in unquoted: pass "null" for a request that carries none.
std::string request_payload(const std::string& request_id, const std::string& data) {
  return R"({"sessionId":"s1","kind":"interaction/request","conversationId":null,"text":null,"requestId":")" +
         request_id + R"(","requestMethod":"can_use_tool","data":)" + data + "}";
}

std::string cancel_payload(const std::string& request_id) {
  return R"({"sessionId":"s1","kind":"interaction/cancelled","conversationId":null,"text":null,"requestId":")" +
         request_id + R"(","requestMethod":null,"data":null})";
}

TEST_F(PermissionBridgeSocket, DropsASilentPeerAtItsLimit) {
  UniqueFd silent = connect_to(port_);
  ASSERT_TRUE(silent.valid());
  auto connected_at = Clock::now();
  PeerRead read = read_until_closed(silent.get(), kPatience);
  EXPECT_TRUE(read.closed);
  EXPECT_EQ(read.bytes, "");
  // The lower bound matters: without it a bridge that closes every connection immediately would
  // pass.
  EXPECT_GE(Clock::now() - connected_at, kShortLimit);
  EXPECT_FALSE(connected());
}

// A function rather than a string, because the token does not exist until SetUp has started the
// bridge, long after the cases are listed.
struct RefusedFirstLine {
  const char* title;
  std::function<std::string(const std::string& token)> line;
};

void PrintTo(const RefusedFirstLine& c, std::ostream* out) { *out << c.title; }

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class PermissionBridgeRefusal : public PermissionBridgeSocket,
                                public ::testing::WithParamInterface<RefusedFirstLine> {};

// Reading to the close with no bytes shows that a refused peer is told nothing, not even why. The
// slot and the event list must be untouched as well.
TEST_P(PermissionBridgeRefusal, ClosesTheConnectionWithoutAReply) {
  UniqueFd peer = connect_to(port_);
  send_text(peer.get(), GetParam().line(token_));
  PeerRead read = read_until_closed(peer.get(), kPatience);
  EXPECT_TRUE(read.closed);
  EXPECT_EQ(read.bytes, "");
  EXPECT_FALSE(connected());
  EXPECT_TRUE(shell_->events().empty());
}

INSTANTIATE_TEST_SUITE_P(
    FirstLines, PermissionBridgeRefusal,
    ::testing::Values(
        RefusedFirstLine{"wrong_token",
                         [](const std::string& token) {
                           std::string wrong = token;
                           // Changes the last digit whatever it was: a token ending in '0' now
                           // ends in '1', and any other now ends in '0'.
                           wrong.back() = wrong.back() == '0' ? '1' : '0';
                           return authenticate_line(wrong);
                         }},
        RefusedFirstLine{"token_one_character_short",
                         [](const std::string& token) {
                           return authenticate_line(token.substr(0, token.size() - 1));
                         }},
        RefusedFirstLine{"right_token_other_type",
                         [](const std::string& token) {
                           return R"({"token":")" + token + R"(","type":"request"})" + "\n";
                         }},
        RefusedFirstLine{
            "line_of_1025_bytes_with_right_token",
            [](const std::string& token) { return authenticate_line_of_length(token, 1025); }},
        RefusedFirstLine{"long_line_without_line_feed",
                         [](const std::string&) { return std::string(5000, 'x'); }},
        RefusedFirstLine{
            "not_utf8", [](const std::string& token) { return "\xff" + authenticate_line(token); }},
        RefusedFirstLine{"request_before_authenticate",
                         [](const std::string& token) {
                           // The first line alone decides: the correct line that follows in the
                           // same write must not rescue the connection.
                           return R"({"request_id":"r","type":"request"})"
                                  "\n" +
                                  authenticate_line(token);
                         }}),
    [](const auto& info) { return std::string(info.param.title); });

// The counterpart of the refused line of 1025 bytes: one blank fewer and the same token is
// accepted.
TEST_F(PermissionBridgeSocket, AcceptsAnAuthenticateLineOfExactlyTheLimit) {
  UniqueFd peer = connect_to(port_);
  send_text(peer.get(), authenticate_line_of_length(token_, 1024));
  EXPECT_TRUE(eventually([&] { return connected(); }));
}

TEST_F(PermissionBridgeSocket, EmitsRequestsAndCancelsAndSkipsOtherLines) {
  UniqueFd peer = connect_to(port_);
  // Far above the 1024 bytes allowed for the first line, to show that this limit does not apply
  // once the peer is authenticated.
  std::string long_text(20000, 'L');
  // Lines sent with the "authenticate" line in one write are read as well.
  send_text(
      peer.get(),
      authenticate_line(token_) +
          R"({"data":{"input":{"z":1,"a":2},"tool_name":"Edit"},"request_id":"r1","type":"request"})"
          "\n");
  ASSERT_TRUE(eventually([&] { return connected(); }));
  send_text(peer.get(),
            "not json\n"
            R"({"request_id":7,"type":"request"})"
            "\n"
            R"({"request_id":"r9","type":"response","result":{}})"
            "\n"
            R"({"type":"request"})"
            "\n"
            R"({"request_id":"r2","type":"request"})"
            "\r\n"
            R"({"request_id":"r3","type":"request","data":{"text":")" +
                long_text + R"("}})" + "\n" + R"({"request_id":"r1","type":"cancel"})" + "\n");
  // Eight lines follow or accompany authentication; four are skipped: the non-JSON text, the
  // numeric id, the response and the request without an id. The cancel comes last, so its arrival
  // shows that the lines before it have been dealt with.
  ASSERT_TRUE(events_reach(4));
  EXPECT_EQ(payloads(), (std::vector<std::string>{
                            request_payload("r1", R"({"input":{"z":1,"a":2},"tool_name":"Edit"})"),
                            request_payload("r2", "null"),
                            request_payload("r3", R"({"text":")" + long_text + R"("})"),
                            cancel_payload("r1"),
                        }));
  EXPECT_TRUE(connected());
}

// A line nested far past any message is refused by both readers of the bridge as any
// malformed line is; the connection stays and the next request is emitted.
TEST_F(PermissionBridgeSocket, ALineNestedTooDeeplyIsSkippedAndTheConnectionStays) {
  // Both functions are called directly first, so a failure here points at the parsing and not at
  // the socket handling.
  for (const std::string& line : testing::hostile_json_lines()) {
    EXPECT_FALSE(check_bridge_authentication(line, token_));
    EXPECT_FALSE(bridge_line_event(line, "s1").has_value());
  }
  UniqueFd peer = authenticated_peer();
  for (const std::string& line : testing::hostile_json_lines()) send_text(peer.get(), line + "\n");
  // A valid request after the nested lines marks the point where they have been read; its event
  // also shows that reading continued.
  send_text(peer.get(), R"({"request_id":"r1","type":"request"})"
                        "\n");
  ASSERT_TRUE(events_reach(1));
  EXPECT_EQ(payloads(), (std::vector<std::string>{request_payload("r1", "null")}));
  EXPECT_TRUE(connected());
}

TEST_F(PermissionBridgeSocket, SendsTheAnswerOnlyOverAConnection) {
  // With an empty slot the answer fails right away instead of being held for a later connection.
  auto empty = send_bridge_response(*connection_, "r1", {{"behavior", "allow"}});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), "Claude permission bridge is not connected");

  UniqueFd peer = authenticated_peer();
  // nlohmann::json sorts object keys, so "b" before "a" here arrives as "a":2,"b":1 in the line
  // below.
  nlohmann::json result = {{"behavior", "allow"}, {"updatedInput", {{"b", 1}, {"a", 2}}}};
  ASSERT_TRUE(send_bridge_response(*connection_, "r1", result).has_value());
  EXPECT_EQ(
      read_peer_line(peer.get(), kPatience),
      R"({"request_id":"r1","result":{"behavior":"allow","updatedInput":{"a":2,"b":1}},"type":"response"})"
      "\n");
}

TEST(PermissionBridgeAnswer, ReportsAFailedWriteAndKeepsTheConnection) {
  int ends[2];
  // A local socket pair makes the failure certain: once the other end is closed, the first write
  // gives EPIPE, error 32. Over TCP a first write after the peer has gone can still succeed.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  BridgeConnection connection;
  connection.socket.reset(ends[0]);
  ::close(ends[1]);
  auto answer = send_bridge_response(connection, "r1", {{"behavior", "deny"}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(),
            "failed to encode Claude permission response: Broken pipe (os error 32)");
  // Sending reports the error but leaves the slot alone; in the running bridge it is emptied after
  // the peer goes.
  EXPECT_TRUE(connection.socket.valid());

  // This id can't be encoded as JSON, so the answer fails on its content. The message starts the
  // same way as for a failed write.
  auto unencodable = send_bridge_response(connection, "\xff", nullptr);
  ASSERT_FALSE(unencodable.has_value());
  EXPECT_TRUE(unencodable.error().starts_with("failed to encode Claude permission response: "))
      << unencodable.error();
}

TEST_F(PermissionBridgeSocket, EmptiesTheSlotWhenThePeerGoesAndTakesTheNextOne) {
  UniqueFd first = authenticated_peer();
  first.reset();
  // The thread notices the closed peer at its own pace. Waiting for the empty slot also keeps
  // authenticated_peer below from mistaking the old connection for the new one.
  ASSERT_TRUE(eventually([&] { return !connected(); }));
  auto answer = send_bridge_response(*connection_, "r1", nullptr);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Claude permission bridge is not connected");

  UniqueFd second = authenticated_peer();
  send_text(second.get(), R"({"request_id":"again","type":"request"})"
                          "\n");
  ASSERT_TRUE(events_reach(1));
  EXPECT_EQ(payloads(), std::vector<std::string>{request_payload("again", "null")});
}

// Invalid UTF-8 is treated more strictly than invalid JSON: a line that does not parse is skipped,
// this one ends the connection.
TEST_F(PermissionBridgeSocket, EndsTheConnectionOnALineThatIsNotUtf8) {
  UniqueFd peer = authenticated_peer();
  send_text(peer.get(), "{\"request_id\":\"\xff\",\"type\":\"request\"}\n");
  EXPECT_TRUE(read_until_closed(peer.get(), kPatience).closed);
  EXPECT_TRUE(eventually([&] { return !connected(); }));
  EXPECT_TRUE(shell_->events().empty());
}

TEST_F(PermissionBridgeSocket, ServesOneServerAtATime) {
  UniqueFd first = authenticated_peer();
  // The second proves itself while the first is connected; it is served once the first ends.
  UniqueFd second = connect_to(port_);
  // Not sent through authenticated_peer, whose wait would be met at once by the first connection.
  send_text(second.get(),
            authenticate_line(token_) + R"({"request_id":"second","type":"request"})" + "\n");
  send_text(first.get(), R"({"request_id":"first","type":"request"})"
                         "\n");
  ASSERT_TRUE(events_reach(1));
  // Time for a wrongly served second request to show up; the list must still hold the first one
  // alone.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(payloads(), std::vector<std::string>{request_payload("first", "null")});

  first.reset();
  // The second peer sent its lines earlier and sends nothing now, so its event shows that what it
  // wrote was kept until its turn.
  ASSERT_TRUE(events_reach(2));
  EXPECT_EQ(payloads(), (std::vector<std::string>{request_payload("first", "null"),
                                                  request_payload("second", "null")}));
  EXPECT_TRUE(connected());
}

TEST_F(PermissionBridgeSocket, StopWakesTheThreadAndClosesEverySocket) {
  UniqueFd served = authenticated_peer();
  UniqueFd waiting = connect_to(port_);
  // Gives the thread a moment to notice the waiting connection before it is told to stop.
  std::this_thread::sleep_for(20ms);
  thread_->stop();
  // Checked without waiting, so stop() may return only after the slot has been emptied.
  EXPECT_FALSE(connected());
  EXPECT_TRUE(read_until_closed(served.get(), kPatience).closed);
  EXPECT_TRUE(read_until_closed(waiting.get(), kPatience).closed);
  // The listener is closed too: a new connection is refused instead of being queued.
  EXPECT_FALSE(connect_to(port_).valid());
}

// At the sessions' own limit: a silent peer is dropped after two seconds, and a permission
// server that connects while it waits is served at once.
TEST(PermissionBridgeLimit, ASilentPeerNeverHoldsUpTheRealServer) {
  RuntimeFolder runtime;
  auto shell = std::make_shared<platform::HeadlessShell>("", "");
  auto connection = std::make_shared<BridgeConnection>();
  auto bridge = start_claude_permission_bridge("s1");
  ASSERT_TRUE(bridge.has_value()) << bridge.error();
  // No limit is passed, so the default applies, unlike in the fixture's start().
  auto thread = PermissionBridgeThread::spawn(std::move(bridge->listener), shell, "s1", connection,
                                              bridge->token);
  ASSERT_TRUE(thread.has_value()) << thread.error();

  UniqueFd silent = connect_to(bridge->port);
  auto silent_since = Clock::now();
  UniqueFd real = connect_to(bridge->port);
  send_text(real.get(),
            authenticate_line(bridge->token) + R"({"request_id":"r","type":"request"})" + "\n");
  ASSERT_TRUE(eventually([&] { return shell->events().size() == 1; }));
  pollfd silent_state{silent.get(), POLLIN, 0};
  // Zero from a poll that does not wait means there is neither data nor a close to read, so the
  // silent connection is still open after the real one was served.
  EXPECT_EQ(::poll(&silent_state, 1, 0), 0) << "the silent peer was dropped early";

  EXPECT_TRUE(read_until_closed(silent.get(), kPatience).closed);
  EXPECT_GE(Clock::now() - silent_since, kBridgeAuthenticationLimit);
  (*thread)->stop();
  remove_permission_bridge_files(bridge->folder);
}

TEST(PermissionBridgeLifetime, StartAndStopLeaveNoDescriptorOrThread) {
  RuntimeFolder runtime;
  auto shell = std::make_shared<platform::HeadlessShell>("", "");
  // Counted after the runtime folder and the shell exist, so whatever they hold is part of the
  // starting figure.
  int descriptors = count_entries("/proc/self/fd");
  int threads = count_entries("/proc/self/task");
  // Repetition makes a small leak plain: one descriptor lost per cycle would add 50 to the count.
  for (int cycle = 0; cycle < 50; ++cycle) {
    auto connection = std::make_shared<BridgeConnection>();
    auto bridge = start_claude_permission_bridge("cycle");
    ASSERT_TRUE(bridge.has_value()) << bridge.error();
    auto thread = PermissionBridgeThread::spawn(std::move(bridge->listener), shell, "cycle",
                                                connection, bridge->token);
    ASSERT_TRUE(thread.has_value()) << thread.error();
    // Every other cycle has a permission server connected when the session stops.
    UniqueFd peer;
    if (cycle % 2 == 0) {
      peer = connect_to(bridge->port);
      send_text(peer.get(), authenticate_line(bridge->token));
      ASSERT_TRUE(eventually([&] {
        // The lock is taken anew on each check and released between them, so the bridge thread can
        // fill the slot.
        std::lock_guard guard(connection->lock);
        return connection->socket.valid();
      }));
    }
    (*thread)->stop();
    // Destroys the thread object inside the cycle; the bridge, the slot and the peer go at the
    // closing brace, so nothing carries over into the counts.
    thread->reset();
    remove_permission_bridge_files(bridge->folder);
  }
  EXPECT_EQ(count_entries("/proc/self/fd"), descriptors);
  // A joined thread may still be listed for a moment while the kernel lets it go.
  eventually([&] { return count_entries("/proc/self/task") == threads; });
  // The wait's own result is ignored; comparing again here makes a failure print both numbers.
  EXPECT_EQ(count_entries("/proc/self/task"), threads);
  EXPECT_TRUE(testing::names_in(runtime.path()).empty());
}

}  // namespace
}  // namespace vellumark::claude

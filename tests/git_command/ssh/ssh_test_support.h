#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "configuration/tool_config.h"
#include "git_command/git_test_support.h"
#include "git_command/ssh/ssh_environment.h"
#include "support/loopback_listener.h"
#include "support/run_program.h"

namespace vellumark::testing {

namespace fs = std::filesystem;

// A key pair made by the real ssh-keygen: type "ed25519" or "rsa", an optional passphrase, and
// "-m PEM" for the PKCS #1 form.
inline fs::path make_ssh_key(const fs::path& path, const std::string& type = "ed25519",
                             const std::string& passphrase = "", bool pem = false,
                             const std::string& comment = "test key") {
  fs::create_directories(path.parent_path());
  std::string command = "ssh-keygen -q -t " + type + (type == "rsa" ? " -b 2048" : "") +
                        (pem ? " -m PEM" : "") + " -N " + quoted(fs::path(passphrase)) + " -C " +
                        quoted(fs::path(comment)) + " -f " + quoted(path) +
                        " </dev/null >/dev/null";
  shell(command);
  return path;
}

// The "type body" of a public key file, as the normal form gives it.
inline std::string public_key_of(const fs::path& private_key) {
  std::string line = read_file(fs::path(private_key.native() + ".pub"));
  std::size_t second = line.find(' ', line.find(' ') + 1);
  return line.substr(0, second == std::string::npos ? line.find('\n') : second);
}

// The SHA256 fingerprint ssh logs for a key.
inline std::string fingerprint_of(const fs::path& key) {
  auto listed = run_program({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", key.string()});
  std::string out = listed.out;
  std::size_t start = out.find("SHA256:");
  return out.substr(start, out.find(' ', start) - start);
}

inline std::string current_user() {
  auto named = run_program({"/usr/bin/id", "-un"});
  return std::string(named.out.substr(0, named.out.find('\n')));
}

// The tool settings in a data folder of their own for the whole test program; every test puts
// the selection back to none.
class WithSshSettings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { (void)settings_folder(); }
  static const fs::path& settings_folder() {
    static TempDir data;
    static bool loaded = [] {
      load_tool_config(data.path());
      return true;
    }();
    (void)loaded;
    return data.path();
  }
  void TearDown() override {
    ASSERT_TRUE(update_tool_config([](ToolConfig& config) { config = ToolConfig{}; }));
    set_git_ssh_wrapper_program(std::nullopt);
  }
  static void select_key(std::optional<std::string> key) {
    ASSERT_TRUE(update_tool_config([&](ToolConfig& config) { config.github_ssh_key = key; }));
  }
};

// An sshd of the test's own on 127.0.0.1: its own host key and authorized_keys, each key's
// forced command serving the bare repository "github/gitignore.git" to git-upload-pack and
// answering anything else with the hosting service's greeting. Ended with the object.
class LoopbackSshd {
 public:
  explicit LoopbackSshd(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    make_ssh_key(folder_ / "host_key", "ed25519", "", false, "host");
    shell("git init -q --bare " + quoted(folder_ / "github" / "gitignore.git") + " && git -C " +
          quoted(folder_ / "github" / "gitignore.git") + " symbolic-ref HEAD refs/heads/main");
    // One commit, so that the repository advertises a HEAD.
    fs::path work = folder_ / "work";
    make_repository(work);
    shell("git -C " + quoted(work) + " push -q " + quoted(folder_ / "github" / "gitignore.git") +
          " main");
    write_script(folder_ / "forced",
                 "if [ -e " + quoted(folder_ / "sleep-once") + " ]; then rm -f " +
                     quoted(folder_ / "sleep-once") +
                     "; sleep 3; fi\n"
                     "case \"$SSH_ORIGINAL_COMMAND\" in\n"
                     "  git-upload-pack*github/gitignore.git*) exec git-upload-pack " +
                     quoted(folder_ / "github" / "gitignore.git") +
                     ";;\n"
                     "esac\n"
                     "echo \"Hi tester! You've successfully authenticated, but "
                     "GitHub does not provide shell access.\" >&2\nexit 1\n");
    write_file(folder_ / "authorized_keys", "");
    ::chmod((folder_ / "authorized_keys").c_str(), 0600);
    // Root's sshd keeps its privilege separation folder here.
    if (::geteuid() == 0) fs::create_directories("/run/sshd");
    {
      LoopbackListener probe;
      port_ = probe.port();
    }
    write_file(folder_ / "sshd_config",
               "ListenAddress 127.0.0.1:" + std::to_string(port_) + "\nHostKey " +
                   (folder_ / "host_key").string() + "\nAuthorizedKeysFile " +
                   (folder_ / "authorized_keys").string() +
                   "\nPidFile none\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                   "KbdInteractiveAuthentication no\nPermitRootLogin yes\nLogLevel ERROR\n");
    sshd_.emplace(std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f",
                                           (folder_ / "sshd_config").string()});
    wait_until_listening();
  }

  int port() const { return port_; }
  const fs::path& folder() const { return folder_; }

  // Lets the key in with the forced command.
  void authorize(const fs::path& private_key) {
    std::string line = "command=\"" + (folder_ / "forced").string() + "\" " +
                       read_file(fs::path(private_key.native() + ".pub"));
    write_file(folder_ / "authorized_keys", read_file(folder_ / "authorized_keys") + line);
  }
  // The known_hosts line that trusts this server under the GitHub host name.
  std::string known_hosts_line() const {
    return "github.com " + public_key_of(folder_ / "host_key") + "\n";
  }
  // The next served command waits three seconds first.
  void sleep_once() { write_file(folder_ / "sleep-once", ""); }

 private:
  void wait_until_listening() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port_));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (connected) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "sshd did not start";
  }

  fs::path folder_;
  int port_ = 0;
  std::optional<StartedProgram> sshd_;
};

// An "ssh" for the tool search path that records its arguments ("ssh-argv", NUL-separated)
// and sends the GitHub host to the loopback sshd, trusting it through the test's own
// known_hosts and configuration: nothing reads or writes the account's real ~/.ssh.
inline fs::path write_forwarding_ssh(const fs::path& bin, const LoopbackSshd& sshd,
                                     const std::string& known_hosts) {
  fs::create_directories(bin);
  fs::path known = bin / "known_hosts";
  write_file(known, known_hosts);
  write_file(bin / "ssh_config", "");
  std::string user = current_user();
  write_script(bin / "ssh",
               "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " + quoted(bin / "ssh-argv") +
                   // The modes of the verbose log file and its folder, as ssh finds them.
                   "\nprev=\nfor a in \"$@\"; do\n  [ \"$prev\" = -E ] && stat -c '%a %F' \"$a\" "
                   "\"$(dirname \"$a\")\" > " +
                   quoted(bin / "log-modes") +
                   "\n  prev=$a\ndone"
                   "\nn=$#\nfor a in \"$@\"; do\n  case \"$a\" in *@github.com) a=" +
                   quoted(fs::path(user + "@127.0.0.1")) +
                   ";; esac\n  set -- \"$@\" \"$a\"\ndone\nshift $n\n"
                   "exec /usr/bin/ssh -F " +
                   quoted(bin / "ssh_config") + " -o Port=" + std::to_string(sshd.port()) +
                   " -o HostKeyAlias=github.com -o UserKnownHostsFile=" + quoted(known) +
                   " -o GlobalKnownHostsFile=/dev/null -o ControlMaster=no \"$@\"\n");
  return bin / "ssh";
}

// The built application under a path holding a blank and a single quote.
inline fs::path install_wrapper_program(const fs::path& folder) {
  fs::path installed = folder / "Vellumark app's bin" / "vellumark";
  fs::create_directories(installed.parent_path());
  std::error_code error;
  fs::create_hard_link(built_program("src/app/vellumark"), installed, error);
  if (error) fs::copy_file(built_program("src/app/vellumark"), installed);
  return installed;
}

}  // namespace vellumark::testing

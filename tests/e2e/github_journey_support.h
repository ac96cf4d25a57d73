#pragma once

// A clone whose origin is a github.com address that an ssh stand-in serves from a local bare (a
// url.<file>.insteadOf would show the window the rewritten file:// address, as git itself does),
// the window's environment with the stand-in gh and that ssh first on the search path, and what
// the window asked the desktop to open.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "action_journey_steps.h"
#include "journey_steps.h"
#include "support/stand_in_gh.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {

inline constexpr const char* kGithubUrl = "git@github.com:octo/demo.git";

// A bare origin that git reaches for the github.com address, and the clone the window opens.
struct GithubClone {
  explicit GithubClone(const std::filesystem::path& place)
      : origin(place / "origin.git"), app(place / "app"), ssh_bin(place / "ssh-bin") {
    git(place, {"init", "--quiet", "--bare", "--initial-branch=main", origin.string()});
    init_fixture_repository(app);
    head = commit_file(app, "README.md", "First commit", 1);
    git(app, {"remote", "add", "origin", kGithubUrl});
    git(app, {"config", "url.file://" + origin.string() + ".pushInsteadOf", kGithubUrl});
    git(app, {"push", "--quiet", "-u", "origin", "main"});
    git(app, {"config", "--unset", "url.file://" + origin.string() + ".pushInsteadOf"});
    // git reaches github.com through ssh: this one serves the local bare instead.
    write_fixture_file(ssh_bin / "ssh",
                       "#!/bin/sh\n"
                       "for command; do :; done\n"
                       "case \"$command\" in\n"
                       "  git-upload-pack*) exec git-upload-pack " +
                           origin.string() +
                           " ;;\n"
                           "  git-receive-pack*) exec git-receive-pack " +
                           origin.string() +
                           " ;;\n"
                           "esac\n"
                           "exit 255\n");
    std::filesystem::permissions(ssh_bin / "ssh", std::filesystem::perms::owner_all);
  }
  std::filesystem::path origin;
  std::filesystem::path app;
  std::filesystem::path ssh_bin;
  std::string head;
};

inline Environment with_gh(const testing::StandInGh& gh, const GithubClone& clone) {
  const char* path = std::getenv("PATH");
  return {{"PATH", gh.bin().string() + ":" + clone.ssh_bin.string() + ":" +
                       (path ? path : "/usr/bin:/bin")}};
}

// The window asked the desktop to open the address within a few seconds.
inline bool opened_in_browser(const WindowSession& session, const std::string& url) {
  return wait_until(
      [&] { return testing::read_file(session.opened_log()).find(url) != std::string::npos; },
      std::chrono::seconds(10));
}

}  // namespace vellumark::e2e

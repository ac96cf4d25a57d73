#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/unique_fd.h"

namespace vellumark::platform::update {

// The installation is the running executable: one file, with its assets inside. An update is
// written beside it as "<name>.download" and switched in by rename; the version it replaces
// stays as "<name>.previous" until the new one has started.
struct InstalledProgram {
  std::filesystem::path executable;

  std::filesystem::path folder() const { return executable.parent_path(); }
  std::filesystem::path download_path() const;
  std::filesystem::path previous_path() const;
};

// Whether this user can make files in the installation's folder: a real probe (a file made and
// removed), since a permission test says yes to root even on a read-only mount.
std::expected<void, std::string> check_installation_writable(const InstalledProgram& program);

// Held for the whole of an install: an advisory lock on the executable's file, so that a second
// running copy of the program cannot clear or switch the download of the first. Fails at once
// when another copy holds it.
std::expected<UniqueFd, std::string> lock_installation(const InstalledProgram& program);

// Clears what a stopped earlier attempt left at the download name and opens that name new and
// exclusively (0700). Fails when the name or the previous name is taken by something that is
// not a file of ours, before anything is fetched.
std::expected<UniqueFd, std::string> open_download(const InstalledProgram& program);

// Called at the instant between keeping the old version and putting the new one in place;
// the tests stop the switch there.
using SwitchPoint = std::function<void(const char* where)>;

// The verified download becomes the executable: the current one is hard-linked to the
// previous name, then the download is renamed over it, so the path holds one whole version
// at every instant. A failure leaves the current executable as it was.
std::expected<void, std::string> switch_to_download(const InstalledProgram& program,
                                                    const SwitchPoint& at_switch = {});

// Removes the download of a stopped attempt and the version an update replaced; run once the
// program has started; nothing while another copy installs. Errors are ignored: the next start
// tries again.
void tidy_installation(const InstalledProgram& program);

}  // namespace vellumark::platform::update

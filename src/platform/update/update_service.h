#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/update/https_fetch.h"
#include "platform/update/installed_program.h"
#include "platform/update/release_manifest.h"
#include "platform/update/request_headers.h"
#include "platform/update/signature_check.h"

namespace vellumark::platform::update {

struct UpdateSettings {
  // With "{{current_version}}", "{{target}}" and "{{arch}}" in it.
  std::string endpoint;
  // Base64 of the publisher's two-line public-key file.
  std::string public_key;
  // Empty: the system's certificate authorities.
  std::string ca_file;
  std::string current_version;
  std::string os = "linux";
  std::string arch = "x86_64";
  InstalledProgram program;
  FetchLimits manifest_limits{.max_bytes = std::size_t{1024} * 1024};
  FetchLimits release_limits{.max_bytes = 512ull * 1024 * 1024};
  // Test seam: called at the instants of the executable switch.
  SwitchPoint at_switch;

  // "linux-x86_64": the manifest's name for this program's build.
  std::string target() const { return os + "-" + arch; }
};

// A newer release the last check found, with what the install step needs.
struct FoundUpdate {
  std::string current_version;
  std::string version;
  std::string date;
  std::optional<std::string> notes;
  ReleaseDownload download;
};

// Checks the update server for a newer release and installs one whose signature holds. Every
// failure is a text for the user; nothing is replaced before the signature is verified.
// Calls may come from several threads at once; an install runs alone.
class UpdateService {
 public:
  explicit UpdateService(UpdateSettings settings);

  const UpdateSettings& settings() const { return settings_; }

  // The newer release, or nullopt when this version is current.
  std::expected<std::optional<FoundUpdate>, std::string> check(const RequestHeaders& headers);
  // Downloads, verifies and switches in the release; the running program goes on as it is
  // until it is restarted.
  std::expected<void, std::string> install(const FoundUpdate& update);

  // Found updates kept for the page by number until it lets them go.
  std::uint64_t keep(FoundUpdate update);
  std::optional<FoundUpdate> kept(std::uint64_t id) const;
  void release(std::uint64_t id);

 private:
  std::expected<PublicKey, std::string> key() const;
  std::expected<ReleaseDownload, std::string> vouched_download(const ReleaseManifest& manifest,
                                                               const PublicKey& key) const;
  std::expected<void, std::string> download_and_switch(const FoundUpdate& update,
                                                       const PublicKey& key);

  UpdateSettings settings_;
  std::mutex install_lock_;
  mutable std::mutex kept_lock_;
  std::map<std::uint64_t, FoundUpdate> kept_;
  std::uint64_t next_id_ = 1;
};

}  // namespace vellumark::platform::update

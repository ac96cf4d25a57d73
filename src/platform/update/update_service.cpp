/*
 * Asks the update server for a newer release, then downloads, verifies and switches to one that
 * was found. A check compares the manifest's version with the running one and ends in
 * vouched_download, which ties the signed comment to version and target. An install repeats both
 * tests on the update it is given, and download_and_switch then fetches the file, checks its
 * signature and replaces the program. Between the two, a found update can be kept under a number.
 * One lock admits a single install at a time; another guards the kept updates.
 */
#include "platform/update/update_service.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include <fmt/format.h>

#include "platform/update/endpoint_url.h"
#include "platform/update/release_claim.h"
#include "platform/update/semantic_version.h"

namespace vellumark::platform::update {
namespace {

std::unexpected<std::string> check_failed(const std::string& why) {
  return std::unexpected("Could not check for updates: " + why + ".");
}

std::unexpected<std::string> install_failed(const std::string& why) {
  return std::unexpected("Could not install the update: " + why + ".");
}

// The file's bytes as they are on disk, mapped for the signature check.
class MappedFile {
 public:
  // The descriptor stays the caller's. A constructor cannot return an error, so ok() must be asked
  // before bytes() is used.
  explicit MappedFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return;
    size_ = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file counts as read, with an empty span, and is
    // left to the signature check.
    if (size_ == 0) {
      ok_ = true;
      return;
    }
    void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return;
    data_ = static_cast<const std::uint8_t*>(data);
    ok_ = true;
  }
  ~MappedFile() {
    // data_ is set only after a successful mmap, so a failed or empty mapping is not unmapped.
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  bool ok() const { return ok_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool ok_ = false;
};

}  // namespace

UpdateService::UpdateService(UpdateSettings settings) : settings_(std::move(settings)) {}

std::expected<PublicKey, std::string> UpdateService::key() const {
  return decode_public_key(settings_.public_key);
}

// The download of this build, once its trusted comment holds under the key and vouches for the
// manifest's version and this target.
std::expected<ReleaseDownload, std::string> UpdateService::vouched_download(
    const ReleaseManifest& manifest, const PublicKey& key) const {
  // The target text must equal a key of the manifest exactly; there is no fallback to a similar
  // one.
  auto entry = manifest.targets.find(settings_.target());
  if (entry == manifest.targets.end()) {
    return std::unexpected(
        fmt::format("the release {} has no download for {}", manifest.version, settings_.target()));
  }
  auto signature = parse_signature(entry->second.signature);
  if (!signature) return std::unexpected(signature.error());
  // The comment is verified before it is parsed, so the claim is built from signed text only.
  if (auto trusted = check_trusted_comment(*signature, key); !trusted) {
    return std::unexpected(trusted.error());
  }
  auto claim = parse_release_claim(signature->trusted_comment);
  if (!claim) return std::unexpected(claim.error());
  // The manifest itself is not signed, so its version counts only when the signed comment repeats
  // it. A valid signature of an older release listed under a newer number fails here.
  if (claim->version != manifest.version || claim->target != settings_.target()) {
    return std::unexpected(
        fmt::format("the release's signature is for version {} on {}, not for version {} on {}",
                    claim->version, claim->target, manifest.version, settings_.target()));
  }
  return entry->second;
}

std::expected<std::optional<FoundUpdate>, std::string> UpdateService::check(
    const RequestHeaders& headers) {
  // The header errors are full sentences already, as are the manifest errors further down, so
  // neither is wrapped by check_failed.
  if (auto refused = check_request_headers(headers); !refused) {
    return std::unexpected(refused.error());
  }
  auto current = parse_semantic_version(settings_.current_version);
  if (!current) return check_failed("this program's version is not a semantic version");
  // A key that cannot be read fails the check before any request is sent.
  auto key = this->key();
  if (!key) return check_failed(key.error());

  FetchRequest request{
      .url = expand_endpoint(settings_.endpoint, settings_.current_version, settings_.os,
                             settings_.arch),
      .headers = headers,
      .ca_file = settings_.ca_file,
      .limits = settings_.manifest_limits,
  };
  auto answer = fetch_text(request);
  if (!answer) return check_failed(answer.error());
  // "No Content" is the server's way to say this version is current.
  if (answer->status == 204) return std::nullopt;
  if (answer->status != 200) {
    return check_failed(fmt::format("the update server answered HTTP {}", answer->status));
  }
  auto manifest = parse_release_manifest(answer->body);
  if (!manifest) return std::unexpected(manifest.error());
  // An equal or older release ends here as "no update", before vouched_download could complain
  // that it lacks this target.
  if (manifest->version_parts <= *current) return std::nullopt;
  auto download = vouched_download(*manifest, *key);
  if (!download) return check_failed(download.error());
  return FoundUpdate{
      .current_version = settings_.current_version,
      .version = manifest->version,
      .date = manifest->date,
      .notes = manifest->notes,
      .download = std::move(*download),
  };
}

std::expected<void, std::string> UpdateService::install(const FoundUpdate& update) {
  // A second call fails at once instead of waiting and then installing again.
  std::unique_lock lock(install_lock_, std::try_to_lock);
  if (!lock.owns_lock()) return install_failed("another installation is running");
  auto key = this->key();
  if (!key) return install_failed(key.error());
  // What the release claims is checked again before anything is fetched.
  auto current = parse_semantic_version(settings_.current_version);
  auto offered = parse_semantic_version(update.version);
  // An equal version is refused as well: 1.2.0 is not installed over 1.2.0.
  if (!current || !offered || *offered <= *current) {
    return install_failed(fmt::format("version {} is not newer than this version, {}",
                                      update.version, settings_.current_version));
  }
  // A manifest with this one target is rebuilt so that vouched_download can serve here too. Date
  // and notes stay empty because that method does not read them.
  ReleaseManifest claimed;
  claimed.version = update.version;
  claimed.version_parts = *offered;
  claimed.targets.emplace(settings_.target(), update.download);
  if (auto vouched = vouched_download(claimed, *key); !vouched) {
    return install_failed(vouched.error());
  }
  if (auto writable = check_installation_writable(settings_.program); !writable) {
    return std::unexpected(writable.error());
  }
  return download_and_switch(update, *key);
}

std::expected<void, std::string> UpdateService::download_and_switch(const FoundUpdate& update,
                                                                    const PublicKey& key) {
  const InstalledProgram& program = settings_.program;
  // The installation is locked before the download file is opened, and the guard for removing the
  // file is created only once that has succeeded.
  auto locked = lock_installation(program);
  if (!locked) return install_failed(locked.error());
  auto file = open_download(program);
  if (!file) return install_failed(file.error());
  // Until the switch, every way out removes the download and leaves the installation as it was.
  struct Discard {
    // Declared after locked and file, the guard is destroyed before them, so the removal happens
    // first on the way out.
    const InstalledProgram& program;
    bool keep = false;
    ~Discard() {
      if (!keep) ::unlink(program.download_path().c_str());
    }
  } discard{program};

  FetchRequest request;
  request.url = update.download.url;
  request.ca_file = settings_.ca_file;
  request.limits = settings_.release_limits;
  auto status = fetch_to_file(request, file->get());
  if (!status) return install_failed("the download failed: " + status.error());
  // The body is already in the file by now, whatever the status, so an error page is removed by
  // the guard.
  if (*status != 200) {
    return install_failed(fmt::format("the download failed: the server answered HTTP {}", *status));
  }
  // The data must reach the disk before the switch; otherwise a power loss soon after could leave
  // an incomplete program in place.
  if (::fsync(file->get()) != 0) {
    return install_failed(fmt::format("the download could not be saved: {}", std::strerror(errno)));
  }
  auto signature = parse_signature(update.download.signature);
  if (!signature) return install_failed(signature.error());
  {
    // The signature is checked against the file as stored, not against the bytes as they arrived.
    // The block ends the mapping before the file is closed and switched in.
    MappedFile mapped(file->get());
    if (!mapped.ok()) return install_failed("the download could not be read back");
    if (auto verified = check_signature(mapped.bytes(), *signature, key); !verified) {
      return install_failed(verified.error());
    }
  }
  file->reset();
  if (auto switched = switch_to_download(program, settings_.at_switch); !switched) {
    return install_failed(switched.error());
  }
  // Set only after the switch has succeeded; a failed switch still removes the download.
  discard.keep = true;
  return {};
}

std::uint64_t UpdateService::keep(FoundUpdate update) {
  std::lock_guard lock(kept_lock_);
  // The counter only goes up, so a released number is not handed out again for another update.
  std::uint64_t id = next_id_++;
  kept_.emplace(id, std::move(update));
  return id;
}

std::optional<FoundUpdate> UpdateService::kept(std::uint64_t id) const {
  std::lock_guard lock(kept_lock_);
  auto found = kept_.find(id);
  if (found == kept_.end()) return std::nullopt;
  // The caller gets a copy, so a release from another thread cannot pull the update away during an
  // install.
  return found->second;
}

void UpdateService::release(std::uint64_t id) {
  std::lock_guard lock(kept_lock_);
  // Erasing an unknown number does nothing, so releasing twice is harmless.
  kept_.erase(id);
}

}  // namespace vellumark::platform::update

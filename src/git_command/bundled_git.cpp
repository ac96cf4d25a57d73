/*
 * Decides whether the Git distribution in the resource folder can be used. inspect_bundled_git
 * resolves the folder, reads the metadata file in it, compares that with the pin in the built-in
 * manifest and then checks the layout's components one by one; the first check that fails ends the
 * inspection with its message. resolve_bundled_git keeps the resulting BundleState in a
 * process-wide slot, from which bundled_git_info hands out copies.
 */
#include "git_command/bundled_git.h"

#include <fstream>
#include <sstream>

#include "diagnostics/diagnostics_log.h"
#include "errors/os_error.h"
#include "lib/set_once.h"
#include "records/json_text.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kPayloadUnavailable =
    "Bundled Git payload is unavailable; select a custom/system Git in Tools or reinstall";
constexpr std::string_view kMetadataMissing = "Bundled Git metadata is missing";
constexpr std::string_view kMetadataInvalid = "Invalid bundled Git metadata";
constexpr std::string_view kUnsupportedTarget = "Unsupported bundled Git target";
constexpr std::string_view kPinMismatch =
    "Bundled Git target or artifact pin does not match this application";

// The distributions this application was built against. Only the pin of the build's own
// target takes part in the check; the other keys document where the archives come from.
constexpr std::string_view kManifest = R"({
  "schemaVersion": 1,
  "buildChannels": ["development", "prerelease", "stable"],
  "targets": {
    "macos-arm64": {
      "version": "2.56.1",
      "distribution": "dugite-native",
      "url": "https://github.com/desktop/dugite-native/releases/download/v2.56.1/dugite-native-v2.56.1-macOS-arm64.tar.gz",
      "sha256": "4efe9264646b10452e30cd8a1dedf7f851bf2c7f93bf6f05835a0905d39cb3a8",
      "upstream": "https://github.com/desktop/dugite-native",
      "sourceReview": "pending"
    },
    "macos-x64": {
      "version": "2.56.1",
      "distribution": "dugite-native",
      "url": "https://github.com/desktop/dugite-native/releases/download/v2.56.1/dugite-native-v2.56.1-macOS-x64.tar.gz",
      "sha256": "02cd615179bb203efc0046f093106d578515d5961afa82e2705940187d24856a",
      "upstream": "https://github.com/desktop/dugite-native",
      "sourceReview": "pending"
    },
    "linux-arm64": {
      "version": "2.56.1",
      "distribution": "dugite-native",
      "url": "https://github.com/desktop/dugite-native/releases/download/v2.56.1/dugite-native-v2.56.1-ubuntu-arm64.tar.gz",
      "sha256": "d9b62cd35598daf28a781732cc2f7f49e837ceb3337f86ff0c5cfec005c0f337",
      "upstream": "https://github.com/desktop/dugite-native",
      "sourceReview": "pending"
    },
    "linux-x64": {
      "version": "2.56.1",
      "distribution": "dugite-native",
      "url": "https://github.com/desktop/dugite-native/releases/download/v2.56.1/dugite-native-v2.56.1-ubuntu-x64.tar.gz",
      "sha256": "5fba82003cea4c200a95e3b4003fa644490692324807b83837942629ade74a00",
      "upstream": "https://github.com/desktop/dugite-native",
      "sourceReview": "pending"
    },
    "windows-x64": {
      "version": "2.56.1.windows.1",
      "distribution": "PortableGit",
      "url": "https://github.com/git-for-windows/git/releases/download/v2.56.1.windows.1/PortableGit-2.56.1-64-bit.7z.exe",
      "sha256": "435829dfd5041f1d227c850763b3ddcee196b2c70f667cb646e7c4316d72233e",
      "upstream": "https://github.com/git-for-windows/git",
      "sourceReview": "pending"
    }
  }
})";

// The components of a dugite-native layout, checked in this order.
struct Component {
  // Path below the bundle root, without a leading slash, since join puts one in.
  std::string_view relative;
  // True when the component has to be a directory, false when it has to be a regular file.
  bool folder;
};
constexpr Component kGitExecutable{"bin/git", false};
constexpr Component kExecPath{"libexec/git-core", true};
constexpr Component kTemplateDir{"share/git-core/templates", true};
// No field of BundledGit holds this path; it is checked because a bundle without it is refused.
constexpr Component kRemoteHttps{"libexec/git-core/git-remote-https", false};
constexpr Component kBinFolder{"bin", true};

// A function-local static is built at the first call, so the slot exists however early it is asked
// for.
SetOnce<BundleState>& state_slot() {
  static SetOnce<BundleState> slot;
  return slot;
}

// Leaves git empty; inspect_bundled_git fills it just for the status Usable.
BundleState failed(std::string_view message) {
  return BundleState{BundleState::Status::Failed, std::nullopt, std::string(message)};
}

// Gives nullopt for a file that cannot be opened or read and for one that is not UTF-8; the caller
// reports all of these as missing metadata. An empty file gives an empty text and is left to
// parse_metadata.
std::optional<std::string> read_utf8_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = bytes.str();
  if (!text::is_valid_utf8(text)) return std::nullopt;
  return text;
}

// What the bundle states about itself. The types are checked when it is parsed; the values are
// compared later, in inspect_bundled_git.
struct Metadata {
  std::uint64_t schema_version;
  std::string target;
  std::string artifact_sha256;
};

// Object or array form, every member required, no key twice.
std::optional<Metadata> parse_metadata(std::string_view text) {
  auto parsed = records::parse_json_text(text, records::DuplicateKeys::Refuse);
  if (!parsed) return std::nullopt;
  const nlohmann::ordered_json& value = parsed->value;
  // Slots in the order schema version, target, pin. Both forms fill the same slots, so the type
  // checks below serve both; a slot left null stands for a key that the object lacks.
  const nlohmann::ordered_json* members[3] = {nullptr, nullptr, nullptr};
  if (value.is_object()) {
    constexpr std::string_view kKeys[] = {"schemaVersion", "target", "artifactSha256"};
    for (std::size_t i = 0; i < 3; ++i) {
      auto found = value.find(std::string(kKeys[i]));
      if (found != value.end()) members[i] = &*found;
    }
  } else if (value.is_array() && value.size() == 3) {
    // In an array the position names the member, so the length must be exactly three, while extra
    // keys in an object are ignored.
    for (std::size_t i = 0; i < 3; ++i) members[i] = &value[i];
  } else {
    return std::nullopt;
  }
  for (const auto* member : members) {
    if (member == nullptr) return std::nullopt;
  }
  // is_number_unsigned refuses -1, 1.5 and "1". The range test then holds the number to 32 bits:
  // 4294967295 passes, 4294967296 does not.
  if (!members[0]->is_number_unsigned() || members[0]->get<std::uint64_t>() > 0xFFFFFFFFu) {
    return std::nullopt;
  }
  if (!members[1]->is_string() || !members[2]->is_string()) return std::nullopt;
  return Metadata{members[0]->get<std::uint64_t>(), members[1]->get<std::string>(),
                  members[2]->get<std::string>()};
}

// Walks from the manifest's top object through "targets" and the target's name to "sha256". An
// unknown target ends the walk at its second step with the unsupported-target message; a manifest
// that does not parse gives the parser's own error.
std::expected<std::string, std::string> manifest_pin(std::string_view target) {
  auto parsed = records::parse_json_text(kManifest, records::DuplicateKeys::Refuse);
  if (!parsed) return std::unexpected(parsed.error());
  const nlohmann::ordered_json* at = &parsed->value;
  for (std::string_view key : {std::string_view("targets"), target, std::string_view("sha256")}) {
    // The const operator[] below must not be called with an absent key, so this test has to come
    // first.
    if (!at->is_object() || !at->contains(std::string(key))) {
      return std::unexpected(std::string(kUnsupportedTarget));
    }
    at = &(*at)[std::string(key)];
  }
  if (!at->is_string()) return std::unexpected(std::string(kUnsupportedTarget));
  return at->get<std::string>();
}

// Compares whole path components, not characters: /a/bc is not inside /a/b, although its text
// starts the same way. The root counts as inside itself. Both paths must be canonical, or a ".."
// or a link could falsify the answer.
bool inside(const std::filesystem::path& candidate, const std::filesystem::path& root) {
  auto c = candidate.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *c != *r) return false;
  }
  return true;
}

// Adds a slash unless the root already ends in one, so "/" and "bin/git" give "/bin/git" and not
// "//bin/git".
std::string join(std::string_view root, std::string_view relative) {
  std::string joined(root);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += relative;
  return joined;
}

std::expected<std::string, std::string> check(std::string_view root, const Component& component) {
  return check_bundled_git_component(root, component.relative, component.folder);
}

}  // namespace

// Uses canonical paths for the checks but returns the plain joined text, so links within the
// component's path stay unresolved in the result.
std::expected<std::string, std::string> check_bundled_git_component(std::string_view root,
                                                                    std::string_view relative,
                                                                    bool expect_folder) {
  std::string joined = join(root, relative);
  std::error_code error;
  std::filesystem::path canonical_root = std::filesystem::canonical(std::string(root), error);
  if (error) return std::unexpected(os_error_text(error));
  // canonical fails when nothing exists at the path, so a missing component is reported here,
  // before its kind is looked at.
  std::filesystem::path canonical = std::filesystem::canonical(joined, error);
  if (error) {
    return std::unexpected("Bundled Git is missing " + std::string(relative) +
                           "; select a custom/system Git in Tools or reinstall");
  }
  // With an error code passed in, these calls answer false on failure instead of throwing.
  bool kind_fits = expect_folder ? std::filesystem::is_directory(canonical, error)
                                 : std::filesystem::is_regular_file(canonical, error);
  // Links have been followed by now, so a component that links to a place outside the root is
  // refused here even if its kind fits.
  if (inside(canonical, canonical_root) && kind_fits) return joined;
  return std::unexpected("Invalid bundled Git component " + std::string(relative));
}

std::expected<std::string, std::string> strip_verbatim_path_prefix(std::string_view path) {
  if (!text::is_valid_utf8(path)) return std::unexpected("Git path cannot be represented as UTF-8");
  constexpr std::string_view kUnc = "\\\\?\\UNC\\";
  constexpr std::string_view kVerbatim = "\\\\?\\";
  // Tested before the shorter prefix, which such a path also starts with. \\?\UNC\server\share
  // becomes \\server\share.
  if (path.starts_with(kUnc)) return "\\\\" + std::string(path.substr(kUnc.size()));
  if (!path.starts_with(kVerbatim)) return std::string(path);
  // In \\?\C:\x the prefix takes indexes 0 to 3 and the drive letter index 4, so a colon at 5
  // marks a drive path, which becomes C:\x. Any other path with this prefix is refused.
  if (path.size() >= 6 && path[5] == ':') return std::string(path.substr(kVerbatim.size()));
  return std::unexpected("Unsupported Git device path");
}

// Drops the reason that manifest_pin gives, so a caller can't tell why there is no pin.
std::optional<std::string> bundled_git_manifest_pin(std::string_view target) {
  auto pin = manifest_pin(target);
  if (!pin) return std::nullopt;
  return *pin;
}

BundleState inspect_bundled_git(const std::filesystem::path& resource_dir,
                                const EnvironmentLookup& environment) {
  std::optional<std::string> named = environment("VELLUMARK_BUNDLED_GIT_DIR");
  std::filesystem::path folder =
      named ? std::filesystem::path(*named) : resource_dir / "bundled-git";
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(folder, error);
  if (error) {
    // Without a bundle folder git comes from the settings or the tool search path; a folder
    // named on purpose that is not there is a broken installation.
    if (named) return failed(kPayloadUnavailable);
    // The message is set here too, although the status is not Failed.
    return BundleState{BundleState::Status::NoBundle, std::nullopt,
                       std::string(kPayloadUnavailable)};
  }
  // The root is handled as text from here on, and the component paths are made by appending to it.
  // A path that is not UTF-8 ends the inspection here.
  auto root = strip_verbatim_path_prefix(canonical.native());
  if (!root) return failed(root.error());

  auto text = read_utf8_file(std::filesystem::path(*root) / "vellumark-bundle.json");
  if (!text) return failed(kMetadataMissing);
  auto metadata = parse_metadata(*text);
  if (!metadata) return failed(kMetadataInvalid);
  auto pin = manifest_pin(kBundledGitTarget);
  if (!pin) return failed(pin.error());
  // Comes before the component checks, so a bundle for another target or release is refused
  // whatever its layout. One message serves all three comparisons. The pins are compared as plain
  // text, so letter case counts.
  if (metadata->schema_version != 1 || metadata->target != kBundledGitTarget ||
      metadata->artifact_sha256 != *pin) {
    return failed(kPinMismatch);
  }

  BundledGit git;
  git.root = *root;
  // The loop runs over the addresses of the constants, which lets the comparisons below tell by
  // pointer which component was just checked. The order decides what a bundle with several faults
  // reports: a missing bin/git is named before a missing libexec/git-core.
  for (const Component* component :
       {&kGitExecutable, &kExecPath, &kTemplateDir, &kRemoteHttps, &kBinFolder}) {
    auto checked = check(*root, *component);
    // The partly filled git is dropped here, so callers never see a BundledGit with some paths
    // empty.
    if (!checked) return failed(checked.error());
    if (component == &kGitExecutable) git.git_executable = *checked;
    if (component == &kExecPath) git.exec_path = *checked;
    if (component == &kTemplateDir) git.template_dir = *checked;
    if (component == &kBinFolder) git.bin_folders.push_back(*checked);
  }
  return BundleState{BundleState::Status::Usable, std::move(git), ""};
}

void resolve_bundled_git(const std::filesystem::path& resource_dir) {
  BundleState state = inspect_bundled_git(resource_dir, process_environment_lookup());
  // Reads the status while state is still whole; it is moved into the slot right after.
  record_app_diagnostic("bundled_git",
                        "target=" + std::string(kBundledGitTarget) + " available=" +
                            (state.status == BundleState::Status::Usable ? "true" : "false"));
  state_slot().set(std::move(state));
  // Has to follow the set above, so that code which looks again because of the new generation
  // finds the outcome in the slot.
  advance_tool_configuration_generation();
}

BundleState bundled_git_info() {
  const BundleState* state = state_slot().get();
  // The slot is empty until resolve_bundled_git has run; a default BundleState has the status
  // NotResolved.
  if (state == nullptr) return BundleState{};
  return *state;
}

}  // namespace vellumark

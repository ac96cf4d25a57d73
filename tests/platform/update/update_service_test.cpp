/*
 * Runs the whole update against a local HTTPS server: check for a newer release, install it, and
 * tidy up afterwards. The fixture sets up an installed 1.1.3 and a server that offers a signed
 * 1.1.4; a test or table case then changes the server's answers, the settings or the folder, and
 * only after that builds the service. `check` fetches the manifest and verifies what it can
 * without the release, and `install` downloads the release and swaps the files. The failure tests
 * compare the installation folder before and after, the exact message, and how far the requests
 * got.
 */
#include "platform/update/update_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support/https_test_server.h"
#include "support/release_signing.h"
#include "support/temp_dir.h"

namespace vellumark::platform::update {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vellumark::testing::HttpsAnswer;
using vellumark::testing::HttpsTestServer;
using vellumark::testing::make_signing_key;
using vellumark::testing::public_key_setting;
using vellumark::testing::read_file;
using vellumark::testing::sign_release;
using vellumark::testing::SigningKey;
using vellumark::testing::TempDir;
using vellumark::testing::TestCertificates;
using vellumark::testing::write_file;

constexpr const char* kManifestPath = "/updates/latest.json";
// The server answers by path, so this one serves whatever version a case offers. The number in it
// plays no part in the decision, which rests on the manifest and the signature.
constexpr const char* kReleasePath = "/releases/1.1.4/vellumark";

// What the installation folder holds, every entry with its bytes ("<folder>" for a folder).
std::map<std::string, std::string> tree_of(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  if (!fs::is_directory(folder)) return {{"", fs::exists(folder) ? read_file(folder) : "<none>"}};
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Names are relative to the folder, so the expected maps need not know the temporary
    // directory.
    std::string name = fs::relative(entry.path(), folder).string();
    tree[name] = entry.is_directory() ? "<folder>" : read_file(entry.path());
  }
  return tree;
}

// Both certificate sets are made once: the server's authority, and one the program does not
// trust.
struct Certificates {
  // Owns the files that the two sets refer to, so it has to live as long as they are used.
  TempDir folder;
  TestCertificates trusted;
  TestCertificates untrusted;
  Certificates() {
    // The folders are made first, as the places where the two sets are then put.
    fs::create_directories(folder / "trusted");
    fs::create_directories(folder / "untrusted");
    trusted = vellumark::testing::make_test_certificates(folder / "trusted");
    untrusted = vellumark::testing::make_test_certificates(folder / "untrusted");
  }
};

const Certificates& certificates() {
  // Made on the first call and kept until the process ends, so the tests share the same
  // certificates and do not pay for new keys each time.
  static const Certificates made;
  return made;
}

// A running version 1.1.3 installed in a folder of its own, a server that offers 1.1.4.
// Public: the cases of the tables below arrange it.
class UpdateServiceTest : public ::testing::Test {
 public:
  TempDir dir;
  // A new key for each test. The settings take its public half in `SetUp`; replacing `signer`
  // later therefore produces releases this program must not accept.
  SigningKey signer = make_signing_key();
  // The two versions differ in their first bytes and in length (70012 and 90012 bytes), so a mixed
  // or partly written file equals neither of them.
  std::string old_version = "old version\n" + std::string(70000, 'o');
  std::string new_version = "new version\n" + std::string(90000, 'n');
  // Held by pointer so that a case can put a server with another certificate in its place.
  std::unique_ptr<HttpsTestServer> server;
  UpdateSettings settings;

  // The order matters: the server must exist before the endpoint can be taken from it, and `offer`
  // comes last because it needs both the server and the signer.
  void SetUp() override {
    fs::create_directories(dir / "install");
    write_file(dir / "install" / "vellumark", old_version);
    // The install test expects these same permissions on the new file; without the execute bits
    // the updated program could not start.
    fs::permissions(dir / "install" / "vellumark", fs::perms(0755));
    serve_from(certificates().trusted);
    settings.endpoint = server->url(kManifestPath) +
                        "?version={{current_version}}&platform={{target}}&arch={{arch}}";
    settings.public_key = public_key_setting(signer);
    // The test authority is unknown to the system, so without this setting even the good server
    // would be refused.
    settings.ca_file = certificates().trusted.ca_file.string();
    settings.current_version = "1.1.3";
    settings.program.executable = dir / "install" / "vellumark";
    // Short, so that the stall cases end after two seconds. The number also appears in the
    // messages they expect.
    settings.manifest_limits.low_speed_time = std::chrono::seconds(2);
    settings.release_limits.low_speed_time = std::chrono::seconds(2);
    offer("1.1.4", "version:1.1.4 target:linux-x86_64", new_version);
  }

  void serve_from(const TestCertificates& made) {
    // The new server knows none of the answers given to the old one and has an address of its own,
    // so a caller must set the endpoint again and call `offer` afterwards.
    server = std::make_unique<HttpsTestServer>(made.server_certificate, made.server_key);
  }

  Json manifest(const std::string& version, const std::string& signature) const {
    // The release address is taken from the server as it is now, so a manifest built before a
    // change of server would point at the old one. `signature` goes in unchecked, which lets a
    // case pair a manifest with a signature that does not belong to it.
    return {{"version", version},
            {"date", "2026-12-10T09:30:00Z"},
            {"notes", "- Faster history"},
            {"targets",
             {{"linux-x86_64", {{"url", server->url(kReleasePath)}, {"signature", signature}}}}}};
  }

  // The manifest names `version`, whose signature vouches with `comment` for `signed_file`;
  // the server hands out `signed_file`.
  void offer(const std::string& version, const std::string& comment, const std::string& signed_file,
             bool prehashed = true) {
    // A later call for the same path takes the place of the earlier answer; that is how a case
    // overrides what `SetUp` offered.
    server->answer(
        kManifestPath,
        {.status = 200,
         .headers = {},
         .body = manifest(version, sign_release(signed_file, signer, comment, prehashed)).dump(),
         .stall_after = {}});
    // Serves the same bytes that were signed. A case that wants them to differ calls
    // `serve_release` again afterwards.
    serve_release(signed_file);
  }
  void serve_release(const std::string& bytes, std::optional<std::size_t> stall_after = {}) {
    // `stall_after` is the number of bytes after which the server goes silent; left empty, the
    // whole body is sent.
    server->answer(kReleasePath,
                   {.status = 200, .headers = {}, .body = bytes, .stall_after = stall_after});
  }

  // To be called once the settings are final, after a case has arranged them.
  UpdateService service() const { return UpdateService(settings); }
};

TEST_F(UpdateServiceTest, ANewerSignedReleaseIsFoundInstalledAndTheOldOneKeptUntilTheNextStart) {
  UpdateService updater = service();
  auto found = updater.check({{"x-vellumark-install-id", "id-1"},
                              {"x-vellumark-update-check-source", "manual"},
                              {"x-vellumark-update-channel", "experimental"}});
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->current_version, "1.1.3");
  EXPECT_EQ((*found)->version, "1.1.4");
  EXPECT_EQ((*found)->date, "2026-12-10T09:30:00Z");
  EXPECT_EQ((*found)->notes, "- Faster history");

  auto requests = server->requests();
  // A check costs one request, for the manifest. The release must not be fetched until the user's
  // side asks for the install.
  ASSERT_EQ(requests.size(), 1u);
  // The placeholders are filled from the running version and the machine, so this expectation
  // holds on 64-bit x86 Linux.
  EXPECT_EQ(requests[0].target, "/updates/latest.json?version=1.1.3&platform=linux&arch=x86_64");
  EXPECT_EQ(requests[0].headers["x-vellumark-install-id"], "id-1");
  EXPECT_EQ(requests[0].headers["x-vellumark-update-check-source"], "manual");
  EXPECT_EQ(requests[0].headers["x-vellumark-update-channel"], "experimental");

  auto installed = updater.install(**found);
  ASSERT_TRUE(installed) << installed.error();
  // The comparison covers the whole folder, so a leftover download file would fail it as surely as
  // a wrong version would.
  EXPECT_EQ(tree_of(dir / "install"),
            (std::map<std::string, std::string>{{"vellumark", new_version},
                                                {"vellumark.previous", old_version}}));
  EXPECT_EQ(fs::status(dir / "install" / "vellumark").permissions(), fs::perms(0755));

  // Stands in for the next start: only then is the old version removed, so until that point there
  // is something to go back to.
  tidy_installation(settings.program);
  EXPECT_EQ(tree_of(dir / "install"),
            (std::map<std::string, std::string>{{"vellumark", new_version}}));
}

TEST_F(UpdateServiceTest, ASignatureOverTheBytesThemselvesIsAcceptedToo) {
  offer("1.1.4", "version:1.1.4 target:linux-x86_64", new_version, /*prehashed=*/false);
  UpdateService updater = service();
  auto found = updater.check({});
  // Two levels to look through: the outer one says whether the check worked, the inner one whether
  // it found an update.
  ASSERT_TRUE(found && *found);
  ASSERT_TRUE(updater.install(**found));
  EXPECT_EQ(read_file(dir / "install" / "vellumark"), new_version);
}

// A situation in which there is nothing to install, arranged on the fixture after `SetUp` has run.
struct CurrentCase {
  const char* name;
  std::function<void(UpdateServiceTest&)> arrange;

  // Without this, a failed test would print the raw bytes of the struct instead of the case's
  // name.
  friend void PrintTo(const CurrentCase& answer, std::ostream* out) { *out << answer.name; }
};

class CurrentVersion : public UpdateServiceTest,
                       public ::testing::WithParamInterface<CurrentCase> {};

TEST_P(CurrentVersion, FindsNothingAndFetchesNoRelease) {
  GetParam().arrange(*this);
  auto found = service().check({});
  // Being up to date is a success with an empty result, not an error; the next line looks at that
  // inner level.
  ASSERT_TRUE(found) << found.error();
  EXPECT_FALSE(*found);
  EXPECT_EQ(server->requests_to(kReleasePath), 0u);
}

// The first three cases carry a signature whose claim agrees with the manifest, so nothing but the
// order of versions can turn them down. This is also what stops a downgrade: 1.1.2 is properly
// signed and still not offered.
INSTANTIATE_TEST_SUITE_P(
    Answers, CurrentVersion,
    ::testing::Values(
        CurrentCase{"SameVersion",
                    [](UpdateServiceTest& t) {
                      t.offer("1.1.3", "version:1.1.3 target:linux-x86_64", t.new_version);
                    }},
        CurrentCase{"SignedOlderVersion",
                    [](UpdateServiceTest& t) {
                      t.offer("1.1.2", "version:1.1.2 target:linux-x86_64", t.new_version);
                    }},
        CurrentCase{"PrereleaseOfTheRunningVersion",
                    [](UpdateServiceTest& t) {
                      // A prerelease ranks below its release, so 1.1.3-rc.1 is older than the
                      // running 1.1.3.
                      t.offer("1.1.3-rc.1", "version:1.1.3-rc.1 target:linux-x86_64",
                              t.new_version);
                    }},
        CurrentCase{"NoContent",
                    [](UpdateServiceTest& t) {
                      // Status 204 has no body, so it must be taken as "no update" before anything
                      // tries to parse a manifest.
                      t.server->answer(
                          kManifestPath,
                          {.status = 204, .headers = {}, .body = "", .stall_after = {}});
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// How far the requests got before the fault stopped them.
enum class Reached { Nothing, Manifest, Release };

// A fault, where it is put, what the user reads ("INSTALL" stands for the installation's
// folder), and how far the requests got.
struct Fault {
  const char* name;
  std::function<void(UpdateServiceTest&)> arrange;
  // The full message, compared exactly. Its opening shows which step failed: "Could not check for
  // updates" comes from `check`, "Could not install the update" from `install`.
  std::string says;
  Reached reached;
  // Passed to `check`. The header faults are refused before a connection is made, hence their
  // `Reached::Nothing`. Names must match in lower case, and values may hold neither line breaks
  // nor NUL. The NUL case gives its length of 6 explicitly, because a string built from the bare
  // pointer would end after "beta".
  RequestHeaders headers = {};

  friend void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }
};

class FailedUpdate : public UpdateServiceTest, public ::testing::WithParamInterface<Fault> {};

// Every fault leaves the installation exactly as it was, and says why.
TEST_P(FailedUpdate, LeavesTheInstallationAsItWas) {
  const Fault& fault = GetParam();
  // Arranged before the snapshot below, because some cases change the installation folder
  // themselves and those changes are not the update's doing.
  fault.arrange(*this);
  auto before = tree_of(dir / "install");
  UpdateService updater = service();
  std::string error;
  auto found = updater.check(fault.headers);
  // A fault may show at either step. If the check passes, it must have found the update, or the
  // install would have nothing to fail on.
  if (!found) {
    error = found.error();
  } else {
    ASSERT_TRUE(*found) << "the check found no update";
    auto installed = updater.install(**found);
    ASSERT_FALSE(installed) << "the install succeeded";
    error = installed.error();
  }
  std::string says = fault.says;
  if (std::size_t at = says.find("INSTALL"); at != std::string::npos) {
    says.replace(at, 7, (dir / "install").string());
  }
  EXPECT_EQ(error, says);
  EXPECT_EQ(tree_of(dir / "install"), before);
  // The furthest point is tested first. A release request implies an earlier one for the manifest,
  // so asking in the other order would report too little.
  Reached reached = server->requests_to(kReleasePath) > 0 ? Reached::Release
                    : server->requests().empty()          ? Reached::Nothing
                                                          : Reached::Manifest;
  EXPECT_EQ(reached, fault.reached);
}

std::string with_byte_flipped(std::string bytes) {
  // Changes one bit of the middle byte and keeps the length. For the 90012 bytes of the new
  // version that is byte 45006, where "n" becomes "N", so a check of the size alone would not
  // notice.
  bytes[bytes.size() / 2] ^= 0x20;
  return bytes;
}

std::string comment_replaced(std::string signature, const std::string& comment) {
  // The search includes the newline before the words because the first line, "untrusted comment:",
  // contains the same words. Adding 1 steps over that newline, so it stays in the text.
  std::size_t start = signature.find("\ntrusted comment: ") + 1;
  std::size_t end = signature.find('\n', start);
  // The signatures on the other lines are left alone, so the one over the comment no longer fits.
  return signature.replace(start, end - start, "trusted comment: " + comment);
}

// The `Reached` values matter as much as the messages. Whatever the manifest and its signature can
// reveal must be caught before the release is fetched, and so must a folder that cannot take the
// update. Only faults in the download itself may get as far as `Release`.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailedUpdate,
    ::testing::Values(
        Fault{"TamperedByte",
              [](UpdateServiceTest& t) { t.serve_release(with_byte_flipped(t.new_version)); },
              "Could not install the update: the downloaded release does not match its "
              "signature.",
              Reached::Release},
        Fault{"Truncated",
              [](UpdateServiceTest& t) {
                // Cuts 100 bytes off the end but sends a complete answer, so the transfer succeeds
                // and the signature has to catch it.
                t.serve_release(t.new_version.substr(0, t.new_version.size() - 100));
              },
              "Could not install the update: the downloaded release does not match its "
              "signature.",
              Reached::Release},
        Fault{"WrongKeyId",
              [](UpdateServiceTest& t) {
                // The settings keep the public key taken in `SetUp`, so the program still expects
                // the first signer while the offer is signed by the second.
                t.signer = make_signing_key();
                t.offer("1.1.4", "version:1.1.4 target:linux-x86_64", t.new_version);
              },
              "Could not check for updates: the release is signed with a key other than this "
              "program's update key.",
              Reached::Manifest},
        Fault{"AlteredTrustedComment",
              [](UpdateServiceTest& t) {
                std::string signature =
                    sign_release(t.new_version, t.signer, "version:1.1.4 target:linux-x86_64");
                // Manifest and comment both say 1.1.5 and agree with each other, so comparing them
                // finds nothing. The comment's own signature, made for 1.1.4, is what gives the
                // change away.
                t.server->answer(
                    kManifestPath,
                    {.status = 200,
                     .headers = {},
                     .body = t.manifest(
                                  "1.1.5",
                                  comment_replaced(signature, "version:1.1.5 target:linux-x86_64"))
                                 .dump(),
                     .stall_after = {}});
              },
              "Could not check for updates: the release signature's trusted comment does not "
              "match its signature.",
              Reached::Manifest},
        Fault{"OlderVersionSignedUnderANewerManifest",
              [](UpdateServiceTest& t) {
                // This signature is sound in itself, made with the right key for 1.1.2. It is
                // refused because its claim is compared with the manifest, which says 1.1.4;
                // otherwise an old release could be passed off as a new one.
                std::string signature =
                    sign_release(t.new_version, t.signer, "version:1.1.2 target:linux-x86_64");
                t.server->answer(kManifestPath, {.status = 200,
                                                 .headers = {},
                                                 .body = t.manifest("1.1.4", signature).dump(),
                                                 .stall_after = {}});
              },
              "Could not check for updates: the release's signature is for version 1.1.2 on "
              "linux-x86_64, not for version 1.1.4 on linux-x86_64.",
              Reached::Manifest},
        Fault{"OtherTargetSigned",
              [](UpdateServiceTest& t) {
                // The manifest still lists the download under linux-x86_64; only the signed
                // comment names the other machine.
                t.offer("1.1.4", "version:1.1.4 target:linux-aarch64", t.new_version);
              },
              "Could not check for updates: the release's signature is for version 1.1.4 on "
              "linux-aarch64, not for version 1.1.4 on linux-x86_64.",
              Reached::Manifest},
        Fault{"NoDownloadForThisTarget",
              [](UpdateServiceTest& t) {
                // "unused" is no signature text at all. It does not matter, because the missing
                // target is reported before the signature is looked at.
                Json manifest = t.manifest("1.1.4", "unused");
                manifest["targets"]["linux-aarch64"] = manifest["targets"]["linux-x86_64"];
                manifest["targets"].erase("linux-x86_64");
                t.server->answer(
                    kManifestPath,
                    {.status = 200, .headers = {}, .body = manifest.dump(), .stall_after = {}});
              },
              "Could not check for updates: the release 1.1.4 has no download for linux-x86_64.",
              Reached::Manifest},
        Fault{"ReleaseRedirectedToHttp",
              [](UpdateServiceTest& t) {
                // The redirect leads back to the test server's own port, but over plain http. The
                // first request did arrive, so the case counts as having reached the release; the
                // redirect itself must not be followed.
                t.server->answer(
                    kReleasePath,
                    {.status = 302,
                     .headers = {{"Location", "http://127.0.0.1:" +
                                                  std::to_string(t.server->port()) + "/plain"}},
                     .body = "",
                     .stall_after = {}});
              },
              "Could not install the update: the download failed: the server sent it on to an "
              "address that is not https.",
              Reached::Release},
        Fault{"ManifestRedirectedToHttp",
              [](UpdateServiceTest& t) {
                t.server->answer(kManifestPath,
                                 {.status = 301,
                                  .headers = {{"Location", "http://updates.example/latest.json"}},
                                  .body = "",
                                  .stall_after = {}});
              },
              "Could not check for updates: the server sent it on to an address that is not "
              "https.",
              Reached::Manifest},
        Fault{"UntrustedCertificate",
              [](UpdateServiceTest& t) {
                // The endpoint and the offer have to be set again for the new server. The settings
                // still name the first authority, so the connection breaks off during the TLS
                // handshake and the server records no request.
                t.serve_from(certificates().untrusted);
                t.settings.endpoint = t.server->url(kManifestPath);
                t.offer("1.1.4", "version:1.1.4 target:linux-x86_64", t.new_version);
              },
              "Could not check for updates: the server's certificate is not trusted.",
              Reached::Nothing},
        Fault{"StalledRelease", [](UpdateServiceTest& t) { t.serve_release(t.new_version, 1000); },
              "Could not install the update: the download failed: the server did not answer "
              "within 20 seconds, or sent nothing for 2 seconds.",
              Reached::Release},
        Fault{"StalledManifest",
              [](UpdateServiceTest& t) {
                // Ten of 5000 bytes arrive and then nothing, so the check has to give up on the
                // silence without waiting for the rest.
                t.server->answer(kManifestPath, {.status = 200,
                                                 .headers = {},
                                                 .body = std::string(5000, ' '),
                                                 .stall_after = 10});
              },
              "Could not check for updates: the server did not answer within 20 seconds, or "
              "sent nothing for 2 seconds.",
              Reached::Manifest},
        Fault{"OversizedRelease",
              [](UpdateServiceTest& t) { t.settings.release_limits.max_bytes = 1000; },
              "Could not install the update: the download failed: the answer is larger than "
              "1000 bytes.",
              Reached::Release},
        Fault{"ManifestError",
              [](UpdateServiceTest& t) {
                // The status is judged before the body, so the text "down" is not reported as a
                // broken manifest.
                t.server->answer(kManifestPath,
                                 {.status = 500, .headers = {}, .body = "down", .stall_after = {}});
              },
              "Could not check for updates: the update server answered HTTP 500.",
              Reached::Manifest},
        Fault{"ReleaseMissing",
              [](UpdateServiceTest& t) {
                // The manifest from `SetUp` stays in place, so the check succeeds and the fault
                // shows only during the install.
                t.server->answer(kReleasePath,
                                 {.status = 404, .headers = {}, .body = "gone", .stall_after = {}});
              },
              "Could not install the update: the download failed: the server answered HTTP "
              "404.",
              Reached::Release},
        Fault{"DownloadNameBlockedByAFolder",
              [](UpdateServiceTest& t) {
                // The entry inside keeps the folder from being removed like an empty one. The
                // obstacle is found before the download starts, which spares the user a long
                // transfer that could not be used.
                fs::create_directories(t.dir / "install" / "vellumark.download" / "inside");
              },
              "Could not install the update: " +
                  (fs::path("INSTALL") / "vellumark.download").string() +
                  " is in the way of the update and is not a file.",
              Reached::Manifest},
        Fault{"PreviousNameBlockedByAFolder",
              [](UpdateServiceTest& t) {
                // Nothing blocks the download here, only the later step that sets the old version
                // aside. It is still looked at first, so the swap cannot stop halfway.
                fs::create_directories(t.dir / "install" / "vellumark.previous");
              },
              "Could not install the update: " +
                  (fs::path("INSTALL") / "vellumark.previous").string() +
                  " is in the way of the update and is not a file.",
              Reached::Manifest},
        Fault{"FolderThatCannotBeWritten",
              [](UpdateServiceTest& t) {
                // A file where the folder should be: as root, only this stops a write.
                fs::remove_all(t.dir / "install");
                // The parent of the program's path is now a file, so creating anything beside the
                // program fails with "Not a directory". That is the system's reason quoted in the
                // message.
                write_file(t.dir / "install", "a file, not a folder");
                t.settings.program.executable = t.dir / "install" / "vellumark";
              },
              "Vellumark cannot update itself: its folder INSTALL cannot be written by this user "
              "(Not a directory). Install the new version the way this one was installed, or "
              "move Vellumark to a folder you can write.",
              Reached::Manifest},
        Fault{"UnknownHeader", [](UpdateServiceTest&) {},
              "The update check cannot send the request header \"x-forwarded-for\".",
              Reached::Nothing,
              RequestHeaders{{"x-vellumark-install-id", "id"}, {"x-forwarded-for", "1.2.3.4"}}},
        Fault{"HeaderWithLineBreak", [](UpdateServiceTest&) {},
              "The update check's request header \"x-vellumark-install-id\" holds a line break "
              "or a NUL character.",
              Reached::Nothing, RequestHeaders{{"x-vellumark-install-id", "id\r\nx-admin: 1"}}},
        Fault{"HeaderWithNul", [](UpdateServiceTest&) {},
              "The update check's request header \"x-vellumark-update-channel\" holds a line "
              "break or a NUL character.",
              Reached::Nothing,
              RequestHeaders{{"x-vellumark-update-channel", std::string("beta\0x", 6)}}},
        Fault{"HeaderNameInCapitals", [](UpdateServiceTest&) {},
              "The update check cannot send the request header \"X-Vellumark-Install-Id\".",
              Reached::Nothing, RequestHeaders{{"X-Vellumark-Install-Id", "id"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumark::platform::update

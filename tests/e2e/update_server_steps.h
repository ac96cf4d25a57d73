#pragma once

// The update server of the journeys: a loopback HTTPS server whose certificate authority the test
// makes, a release signing key made at test time, and the test program's switches that point it
// at both.
#include <filesystem>
#include <string>

#include "support/https_test_server.h"
#include "support/release_signing.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {

class TestUpdateServer {
 public:
  explicit TestUpdateServer(const std::filesystem::path& folder)
      : certificates_(testing::make_test_certificates(folder)),
        bundle_(folder / "bundle.pem"),
        server_(certificates_.server_certificate, certificates_.server_key),
        signer_(testing::make_signing_key()) {
    // The page's requests accept the server's own certificate; the service checks the chain.
    testing::write_file(bundle_, testing::read_file(certificates_.ca_file) +
                                     testing::read_file(certificates_.server_certificate));
  }

  testing::HttpsTestServer& server() { return server_; }

  // Offers `release` as version 1.1.4 for this platform, signed, with these release notes.
  void offer(const std::string& notes, const std::string& release) {
    Json manifest = {
        {"version", "1.1.4"},
        {"date", "2026-12-10T09:30:00Z"},
        {"notes", notes},
        {"targets",
         {{"linux-x86_64",
           {{"url", server_.url("/releases/1.1.4/vellumark")},
            {"signature",
             testing::sign_release(release, signer_, "version:1.1.4 target:linux-x86_64")}}}}}};
    answer("/updates/latest.json", manifest.dump());
    answer("/releases/1.1.4/vellumark", release);
  }

  void answer(const std::string& path, const std::string& body) {
    server_.answer(
        path, testing::HttpsAnswer{.status = 200, .headers = {}, .body = body, .stall_after = {}});
  }

  // The test program's switches: this server's endpoint, the signing key and the authority.
  Environment environment() const {
    return {{"VELLUMARK_TEST_UPDATE_ENDPOINT",
             server_.url("/updates/latest.json?version={{current_version}}&platform={{target}}"
                         "&arch={{arch}}")},
            {"VELLUMARK_TEST_UPDATE_PUBLIC_KEY", testing::public_key_setting(signer_)},
            {"VELLUMARK_TEST_UPDATE_CA", bundle_.string()}};
  }

 private:
  testing::TestCertificates certificates_;
  std::filesystem::path bundle_;
  testing::HttpsTestServer server_;
  testing::SigningKey signer_;
};

}  // namespace vellumark::e2e

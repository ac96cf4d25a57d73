// The update service as the page reaches it in the real window of the test build, against a
// loopback HTTPS server whose authority the test makes: the version switch, a check that finds
// a signed newer release, the refused header, the server's origin, and a post of the page's own
// to that origin (the policy admits it and the test certificate is accepted). The install
// runs in its own journey, on a copy of the program that it may replace.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/temp_dir.h"
#include "update_server_steps.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using vellumark::testing::HttpsAnswer;
using vellumark::testing::HttpsTestServer;

TEST(UpdateService, ThePageChecksAgainstTheTestServerAndPostsToItsOrigin) {
  vellumark::testing::TempDir certificates_dir;
  TestUpdateServer updates(certificates_dir.path());
  updates.offer("- Faster history", "the next version");
  updates.server().answer("/feedback",
                          HttpsAnswer{.status = 200,
                                      .headers = {{"Access-Control-Allow-Origin", "*"}},
                                      .body = "{}",
                                      .stall_after = {}});
  HttpsTestServer& server = updates.server();
  Environment environment = updates.environment();
  environment["VELLUMARK_TEST_VERSION"] = "1.1.2";

  WindowSession session("update-service", environment);

  auto answer = session.in_page(R"JS(
    const version = await ipc.invoke("plugin:app|version", {});
    const found = await ipc.invoke("plugin:updater|check",
        { headers: [["x-vellumark-install-id", "journey-id"],
                    ["x-vellumark-update-check-source", "manual"]] });
    let refused = null;
    try {
      await ipc.invoke("plugin:updater|check", { headers: [["cookie", "a=b"]] });
    } catch (error) {
      refused = error;
    }
    let unknown = null;
    try {
      await ipc.invoke("plugin:updater|download_and_install", { rid: found.rid + 1000 });
    } catch (error) {
      unknown = error;
    }
    await ipc.invoke("plugin:resources|close", { rid: found.rid });
    const server = await ipc.invoke("plugin:updater|server", {});
    const posted = await fetch(server.origin + "/feedback", { method: "POST", body: "kind words" });
    return { version, found, refused, unknown, server, status: posted.status };
  )JS");
  ASSERT_TRUE(answer) << answer.error();
  Json& result = *answer;
  EXPECT_EQ(result["version"], "1.1.2");
  EXPECT_TRUE(result["found"]["rid"].is_number_unsigned()) << result.dump();
  result["found"].erase("rid");
  EXPECT_EQ(result["found"], Json({{"currentVersion", "1.1.2"},
                                   {"version", "1.1.4"},
                                   {"date", "2026-12-10T09:30:00Z"},
                                   {"body", "- Faster history"}}));
  EXPECT_EQ(result["refused"], "The update check cannot send the request header \"cookie\".");
  EXPECT_EQ(result["unknown"],
            "The update to install is no longer known: check for updates again.");
  EXPECT_EQ(result["server"], Json({{"origin", server.origin()}}));
  EXPECT_EQ(result["status"], 200);

  // The page's own start-up check and usage report reach the server too; these are the
  // journey's.
  std::vector<vellumark::testing::RecordedRequest> requests;
  for (auto& request : server.requests()) {
    bool asked_here =
        request.headers["x-vellumark-install-id"] == "journey-id" || request.path() == "/feedback";
    if (asked_here) requests.push_back(std::move(request));
  }
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/updates/latest.json?version=1.1.2&platform=linux&arch=x86_64");
  EXPECT_EQ(requests[0].headers["x-vellumark-update-check-source"], "manual");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].path(), "/feedback");
  EXPECT_EQ(requests[1].body, "kind words");
  EXPECT_EQ(server.requests_to("/releases/1.1.4/vellumark"), 0u);
}

}  // namespace
}  // namespace vellumark::e2e

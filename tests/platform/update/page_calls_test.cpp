/*
 * Checks the translation between the page's JSON calls and the updater's own values: request
 * headers and a handle on the way in, a found update on the way out, and the endpoint address with
 * its placeholders. The functions take values and return values, so the tests need neither server
 * nor files and can run in any order. Malformed headers come back as an error message, while a
 * malformed handle comes back as an empty optional.
 */
#include "platform/update/page_calls.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/update/endpoint_url.h"

namespace vellumark::platform::update {
namespace {

using Json = nlohmann::json;

TEST(UpdaterCalls, CheckHeadersArePairsInThePagesOrder) {
  auto headers = check_call_headers(Json::parse(
      R"({"headers":[["x-vellumark-install-id","id-7"],["x-vellumark-update-check-source","startup"]]})"));
  ASSERT_TRUE(headers) << headers.error();
  EXPECT_EQ(*headers, (RequestHeaders{{"x-vellumark-install-id", "id-7"},
                                      {"x-vellumark-update-check-source", "startup"}}));
}

class CheckWithoutHeaders : public ::testing::TestWithParam<const char*> {};

TEST_P(CheckWithoutHeaders, SendsNone) {
  auto headers = check_call_headers(Json::parse(GetParam()));
  ASSERT_TRUE(headers) << headers.error();
  EXPECT_TRUE(headers->empty());
}

// A missing member, an explicit null and an empty list all mean "no headers" and must succeed with
// an empty result, not an error.
INSTANTIATE_TEST_SUITE_P(Arguments, CheckWithoutHeaders,
                         ::testing::Values("{}", R"({"headers":null})", R"({"headers":[]})"));

class MalformedCheckHeaders : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedCheckHeaders, AreRefused) {
  auto headers = check_call_headers(Json::parse(GetParam()));
  ASSERT_FALSE(headers);
  EXPECT_EQ(headers.error(), "The update check's headers must be a list of [name, value] pairs.");
}

// Each text breaks the shape in one way: an object in place of the list, a pair of one, a pair of
// three, a number as value, and a bare string. All of them get the same message.
INSTANTIATE_TEST_SUITE_P(Arguments, MalformedCheckHeaders,
                         ::testing::Values(R"({"headers":{"x-vellumark-install-id":"id"}})",
                                           R"({"headers":[["x-vellumark-install-id"]]})",
                                           R"({"headers":[["x-vellumark-install-id","a","b"]]})",
                                           R"({"headers":[["x-vellumark-install-id",7]]})",
                                           R"({"headers":"x-vellumark-install-id: id"})"));

TEST(UpdaterCalls, AFoundUpdateAnswersWithItsHandleAndNotes) {
  FoundUpdate update{.current_version = "1.1.3",
                     .version = "1.1.4",
                     .date = "2026-12-10T09:30:00Z",
                     .notes = std::nullopt,
                     .download = {}};
  // Absent notes must still appear as a null "body"; leaving the member out would make this
  // comparison fail.
  EXPECT_EQ(found_update_answer(update, 3),
            Json::parse(R"({"rid":3,"currentVersion":"1.1.3","version":"1.1.4",)"
                        R"("date":"2026-12-10T09:30:00Z","body":null})"));
  update.notes = "- Faster";
  EXPECT_EQ(found_update_answer(update, 3)["body"], "- Faster");
}

TEST(UpdaterCalls, TheHandleIsAnUnsignedNumber) {
  // Only a non-negative JSON number counts. The text "12" is not converted, and -1 is not wrapped
  // round to a large unsigned value.
  EXPECT_EQ(call_rid(Json::parse(R"({"rid":12})")), 12u);
  EXPECT_EQ(call_rid(Json::parse(R"({"rid":-1})")), std::nullopt);
  EXPECT_EQ(call_rid(Json::parse(R"({"rid":"12"})")), std::nullopt);
  EXPECT_EQ(call_rid(Json::parse(R"({})")), std::nullopt);
}

TEST(UpdaterCalls, TheEndpointIsFilledInAndItsOriginIsWhereReportsGo) {
  std::string endpoint =
      "https://updates.vellumark.app/updates/latest.json?version={{current_version}}"
      "&platform={{target}}&arch={{arch}}";
  // The version is percent-encoded as it goes in: "+" becomes %2B and "&" becomes %26, so "b&7"
  // ends as "b%267", which is %26 followed by the digit 7. Left bare, the "&" would begin a new
  // query parameter.
  EXPECT_EQ(expand_endpoint(endpoint, "1.2.0-rc.1+b&7", "linux", "x86_64"),
            "https://updates.vellumark.app/updates/latest.json?version=1.2.0-rc.1%2Bb%267"
            "&platform=linux&arch=x86_64");
  // The origin is taken from the unexpanded template, so placeholders in the query do no harm.
  // Path and query are dropped, and a port that is given stays.
  EXPECT_EQ(origin_of(endpoint), "https://updates.vellumark.app");
  EXPECT_EQ(origin_of("https://127.0.0.1:8443/updates/latest.json"), "https://127.0.0.1:8443");
}

}  // namespace
}  // namespace vellumark::platform::update

/*
 * Feeds release manifests to the parser as text and checks the fields it returns or the exact
 * sentence it refuses with. Most tests start from one good manifest and change a single thing, so
 * the message can be traced to that change. Repeated members are tested by editing the serialized
 * text, because a parsed JSON object holds a name only once. The signature is handled here as
 * plain text; whether it verifies is a matter for the signature check.
 */
#include "platform/update/release_manifest.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "support/deep_json.h"

namespace vellumark::platform::update {
namespace {

using Json = nlohmann::json;

// A fixed text in the four-line layout, not made with a signing key. The parser accepts it, which
// shows that reading a manifest does not verify its signature.
constexpr const char* kSignature =
    "untrusted comment: x\nRUQ=\ntrusted comment: version:1.1.4 target:linux-x86_64\nAA==\n";

// Builds a new value for each call, so a test can alter its copy without touching another's. The
// nested braces become JSON objects because their elements are pairs that begin with a string.
Json good_manifest() {
  return {{"version", "1.1.4"},
          {"date", "2026-12-01T10:00:00Z"},
          {"notes", "## Fixes\n- faster"},
          {"targets",
           {{"linux-x86_64",
             {{"url", "https://updates.example/v1.1.4/vellumark"}, {"signature", kSignature}}}}}};
}

TEST(ReleaseManifest, ReadsEveryMember) {
  auto manifest = parse_release_manifest(good_manifest().dump());
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "1.1.4");
  // The version is kept both as text and in parsed form, and the two must agree.
  EXPECT_EQ(manifest->version_parts, *parse_semantic_version("1.1.4"));
  EXPECT_EQ(manifest->date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(manifest->notes, "## Fixes\n- faster");
  ASSERT_EQ(manifest->targets.size(), 1u);
  EXPECT_EQ(manifest->targets.at("linux-x86_64").url, "https://updates.example/v1.1.4/vellumark");
  EXPECT_EQ(manifest->targets.at("linux-x86_64").signature, kSignature);
}

TEST(ReleaseManifest, NotesMayBeNullOrAbsentAndDatesCarryOffsets) {
  Json with_null = good_manifest();
  // Null and absent notes must give the same empty optional, so code that reads the manifest has
  // one case to handle.
  with_null["notes"] = nullptr;
  // The date also covers two allowed variations at once: a fraction of a second and an offset in
  // place of "Z".
  with_null["date"] = "2026-12-01T10:00:00.250+01:00";
  Json without = good_manifest();
  without.erase("notes");
  for (const Json& text : {with_null, without}) {
    auto manifest = parse_release_manifest(text.dump());
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_FALSE(manifest->notes);
  }
}

// One way to spoil a good manifest. `fault` becomes the test's name, so it must be unique and made
// of characters that a test name allows; `says` is the middle of the message, without the common
// opening or the final full stop.
struct Refused {
  const char* fault;
  std::function<void(Json&)> change;
  const char* says;
};

class RefusedManifest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedManifest, SaysWhatIsWrong) {
  Json text = good_manifest();
  // The change is made on the JSON value and serialized afterwards, so the parser still receives
  // well-formed JSON and has to refuse it for its content.
  GetParam().change(text);
  auto manifest = parse_release_manifest(text.dump());
  ASSERT_FALSE(manifest);
  EXPECT_EQ(manifest.error(), std::string("The update server's release manifest is not valid: ") +
                                  GetParam().says + ".");
}

// Returns a reference into `text`, so an assignment through it changes the manifest itself. It
// relies on the target being there: `[]` on a missing name would add a null member instead.
Json& download(Json& text) { return text["targets"]["linux-x86_64"]; }

// The cases go from the top-level members down to those of a target, where the message also names
// the target. Unknown members are refused at both levels, so adding a field to the manifest means
// teaching the parser first. "Array" replaces the whole document, which is why `change` receives
// the root.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedManifest,
    ::testing::Values(
        Refused{"UnknownMember", [](Json& t) { t["channel"] = "beta"; },
                "unknown member \"channel\" in the manifest"},
        Refused{"NoVersion", [](Json& t) { t.erase("version"); },
                "missing \"version\" in the manifest"},
        Refused{"NumberVersion", [](Json& t) { t["version"] = 114; }, "\"version\" is not a text"},
        Refused{"LooseVersion", [](Json& t) { t["version"] = "v1.1.4"; },
                "\"version\" is not a semantic version"},
        Refused{"DateWithoutZone", [](Json& t) { t["date"] = "2026-12-01T10:00:00"; },
                "\"date\" is not an RFC 3339 time"},
        Refused{"NotesNumber", [](Json& t) { t["notes"] = 3; },
                "\"notes\" is neither a text nor null"},
        Refused{"NoTargets", [](Json& t) { t["targets"] = Json::object(); },
                "\"targets\" is not a non-empty object"},
        Refused{"TargetList", [](Json& t) { t["targets"]["linux-x86_64"] = Json::array(); },
                "the target \"linux-x86_64\" is not an object"},
        Refused{"HttpAddress",
                [](Json& t) { download(t)["url"] = "http://updates.example/vellumark"; },
                "the address of the target \"linux-x86_64\" is not an https address"},
        Refused{"AddressWithSpace",
                [](Json& t) { download(t)["url"] = "https://updates.example/a b"; },
                "the address of the target \"linux-x86_64\" is not an https address"},
        Refused{"ExtraTargetMember", [](Json& t) { download(t)["size"] = 10; },
                "unknown member \"size\" in the target \"linux-x86_64\""},
        Refused{"NoSignature", [](Json& t) { download(t).erase("signature"); },
                "missing \"signature\" in the target \"linux-x86_64\""},
        Refused{"EmptySignature", [](Json& t) { download(t)["signature"] = ""; },
                "the signature of the target \"linux-x86_64\" is not a signature text"},
        Refused{"HugeSignature", [](Json& t) { download(t)["signature"] = std::string(5000, 'A'); },
                "the signature of the target \"linux-x86_64\" is not a signature text"},
        Refused{"Array", [](Json& t) { t = Json::array(); }, "it is not a JSON object"}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST(ReleaseManifest, AMemberGivenTwiceIsRefusedAtAnyDepth) {
  std::string top = good_manifest().dump();
  // Position 1 is just after the opening brace, so the false version comes first and the real one
  // is the repetition.
  top.insert(1, R"("version":"9.9.9",)");
  std::string nested = good_manifest().dump();
  // `"url":` is six characters long; they are replaced by a whole extra member followed by the
  // same six, which leaves the original value in its place.
  nested.replace(nested.find(R"("url":)"), 6, R"("url":"https://elsewhere.example/x","url":)");
  for (const auto& [text, name] : {std::pair{top, "version"}, std::pair{nested, "url"}}) {
    auto manifest = parse_release_manifest(text);
    ASSERT_FALSE(manifest) << text;
    EXPECT_EQ(manifest.error(), std::string("The update server's release manifest is not valid: "
                                            "the member \"") +
                                    name + "\" is given twice.");
  }
  // The same name in two different objects is no repetition.
  Json two_targets = good_manifest();
  two_targets["targets"]["linux-aarch64"] = two_targets["targets"]["linux-x86_64"];
  EXPECT_TRUE(parse_release_manifest(two_targets.dump()));
}

TEST(ReleaseManifest, TextThatIsNotJsonIsRefused) {
  // Broken JSON of different kinds and an HTML error page, as a proxy might send, must all end in
  // the same message and not in an exception.
  std::vector<std::string> texts = testing::hostile_json_lines();
  texts.emplace_back("<html>Service unavailable</html>");
  for (const std::string& text : texts) {
    auto manifest = parse_release_manifest(text);
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error(),
              "The update server's release manifest is not valid: it is not JSON.");
  }
}

}  // namespace
}  // namespace vellumark::platform::update

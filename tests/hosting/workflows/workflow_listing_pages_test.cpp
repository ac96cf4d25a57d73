// One page of branches, tags or environments passes whole or fails whole.
#include "hosting/workflows/workflow_listing_pages.h"

#include <gtest/gtest.h>

namespace vellumark::hosting {
namespace {

// The second argument names the collection: it appears in the shape error and decides whether the
// entries become branches or tags.
TEST(WorkflowListingPages, ReferencePagesNeedPlainNamesOfAtMost255Bytes) {
  const std::string invalid = "GitHub returned an invalid workflow reference name.";
  struct Case {
    Json page;
    std::string failure;
  };
  // A bare string in the list fails as a missing name, because an entry has to be an object. DEL
  // (0x7F) and U+0085 are refused like the line break, so the control check reaches beyond the
  // codes below 0x20.
  const Case cases[] = {
      {Json::object(), "GitHub tags response was not a list."},
      {Json::array({Json{{"name", 5}}}), "GitHub workflow reference was missing name."},
      {Json::array({"v1"}), "GitHub workflow reference was missing name."},
      {Json::array({Json{{"name", ""}}}), invalid},
      {Json::array({Json{{"name", std::string(256, 'v')}}}), invalid},
      {Json::array({Json{{"name", "ok"}}, Json{{"name", "line\nbreak"}}}), invalid},
      {Json::array({Json{{"name", "del\x7f"}}}), invalid},
      {Json::array({Json{{"name", "c1\u0085"}}}), invalid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_reference_page(c.page, "tags").error(), c.failure) << c.page.dump();
  }
  // Exactly 255 bytes pass, one fewer than the refused row above, and a letter outside ASCII is
  // allowed.
  auto page = read_reference_page(
      Json::array({Json{{"name", std::string(255, 'b')}}, Json{{"name", "é"}}}), "branches");
  EXPECT_EQ(page.value(), (std::vector<WorkflowDispatchReference>{
                              {std::string(255, 'b'), WorkflowReferenceKind::Branch},
                              {"é", WorkflowReferenceKind::Branch}}));
  EXPECT_EQ(read_reference_page(Json::array({Json{{"name", "v1"}}}), "tags").value().front().kind,
            WorkflowReferenceKind::Tag);
  // An empty page is a success, which lets a listing end on one.
  EXPECT_TRUE(read_reference_page(Json::array(), "branches").value().empty());
}

TEST(WorkflowListingPages, EnvironmentPagesNeedACountAListAndNamesWithSomethingInThem) {
  const std::string invalid = "GitHub returned an invalid environment name.";
  struct Case {
    const char* page;
    std::string failure;
  };
  // The total must be a non-negative integer in the JSON itself, so even 1.0 is refused. The name
  // made of a space and U+00A0 shows that a no-break space counts as blank as well.
  const Case cases[] = {
      {R"({"environments": []})", "GitHub environment response was missing total_count."},
      {R"({"total_count": -1, "environments": []})",
       "GitHub environment response was missing total_count."},
      {R"({"total_count": 1.0, "environments": []})",
       "GitHub environment response was missing total_count."},
      {R"([])", "GitHub environment response was missing total_count."},
      {R"({"total_count": 1})", "GitHub environment response was missing environments."},
      {R"({"total_count": 1, "environments": {}})",
       "GitHub environment response was missing environments."},
      {R"({"total_count": 1, "environments": [{"id": 1}]})",
       "GitHub environment was missing name."},
      {R"({"total_count": 1, "environments": [{"name": " \u00a0"}]})", invalid},
      {R"({"total_count": 1, "environments": [{"name": "a\tb"}]})", invalid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_environment_page(Json::parse(c.page)).error(), c.failure) << c.page;
  }
  Json longest = {{"total_count", 2u},
                  {"environments", {Json{{"name", std::string(255, 'e')}}, Json{{"name", " x "}}}}};
  EnvironmentPage page = read_environment_page(longest).value();
  // The name " x " keeps its outer spaces: blanks matter when judging whether a name is empty, but
  // they are not trimmed from the result.
  EXPECT_EQ(page.names, (std::vector<std::string>{std::string(255, 'e'), " x "}));
  EXPECT_EQ(page.totalCount, 2u);
  // Growing one name to 256 bytes fails the page although the other name is still valid.
  longest["environments"][0]["name"] = std::string(256, 'e');
  EXPECT_EQ(read_environment_page(longest).error(), invalid);
  EXPECT_TRUE(read_environment_page(Json::parse(R"({"total_count": 0, "environments": []})"))
                  .value()
                  .names.empty());
}

}  // namespace
}  // namespace vellumark::hosting

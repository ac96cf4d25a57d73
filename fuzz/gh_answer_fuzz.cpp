// Reads arbitrary bytes as a JSON answer of the GitHub CLI and hands it to the readers of the
// hosting views: the inbox's viewer and search page, merged pull requests, workflows and runs.
// Whatever is read, no reader crashes; a document too deep is refused before any of them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "hosting/pull_requests/inbox_search_page.h"
#include "hosting/pull_requests/merged_pull_request_pages.h"
#include "hosting/pull_requests/pull_request_list_item.h"
#include "hosting/repository_view.h"
#include "hosting/workflow_run.h"
#include "text/json_nesting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  using namespace vellumark::hosting;
  std::string_view text = fuzz::input_text(data, size);
  nlohmann::json answer = text::parse_outside_json<nlohmann::json>(text);
  if (answer.is_discarded()) return 0;

  (void)read_inbox_viewer(answer);
  InboxViewer viewer{"octo", {"octo-org"}};
  for (bool with_repository : {false, true}) {
    (void)read_pull_request_search_page(answer, viewer, InboxSearchCursor{}, std::nullopt,
                                        with_repository);
  }
  (void)read_pull_request_list_item(answer, "all", "octo",
                                    [](std::string_view owner) { return owner == "octo"; });
  (void)parse_merged_pull_requests_page(answer, "octo/app");
  (void)parse_merged_update_page(answer, "octo/app");
  (void)read_workflow(answer);
  (void)read_workflow_run(answer);
  if (answer.is_array()) {
    for (const nlohmann::json& element : answer) {
      (void)read_workflow(element);
      (void)read_workflow_run(element);
    }
  }
  return 0;
}

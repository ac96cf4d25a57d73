#include <gtest/gtest.h>

#include "errors/app_error.h"

namespace vellumark {
namespace {

TEST(AppErrorText, EachKindHasItsPrefixAndNothingAfterThePayload) {
  struct Case {
    AppError error;
    std::string text;
  };
  const Case cases[] = {
      {AppError::repository_not_found("/tmp/gone"), "repository path does not exist: /tmp/gone"},
      {AppError::not_a_repository("/tmp/plain"), "path is not a Git repository: /tmp/plain"},
      {AppError::git_unavailable("no git"), "Git is not installed or could not be started: no git"},
      {AppError::git_failed(""), "Git failed: "},
      {AppError::invalid_repository_path("/"), "repository path has no final component: /"},
      {AppError::settings_read("bad"), "could not read application settings: bad"},
      {AppError::settings_write("Permission denied (os error 13)"),
       "could not save application settings: Permission denied (os error 13)"},
      // A path that is not UTF-8 shows U+FFFD; a message is passed on as it is.
      {AppError::repository_not_found("/tmp/a\xff"
                                      "b"),
       "repository path does not exist: /tmp/a\xEF\xBF\xBD"
       "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_app_error(c.error), c.text);
}

}  // namespace
}  // namespace vellumark

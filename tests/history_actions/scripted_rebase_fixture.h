#pragma once

// The commit-action repository with two more commits on main (fourth, fifth), and the built
// program, installed where sh would split or expand an unquoted path, as git's rebase editors.

#include <filesystem>

#include "history_actions/rebase_editor_command.h"
#include "history_actions_fixture.h"
#include "support/run_program.h"

namespace vellumark::testing {

class ScriptedRebaseFixture : public HistoryActionsTest {
 public:
  std::string kept_name() const override { return "scripted rebase"; }
  void extend_repository() override { add_commits(); }
  void SetUp() override {
    HistoryActionsTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::path program = work_ / "it's $HOME app" / "vellumark";
    std::filesystem::create_directories(program.parent_path());
    std::error_code error;
    std::filesystem::create_hard_link(built_program("src/app/vellumark"), program, error);
    if (error) std::filesystem::copy_file(built_program("src/app/vellumark"), program);
    set_rebase_editor_program(program.string());
  }
  void TearDown() override {
    set_rebase_editor_program(std::nullopt);
    HistoryActionsTest::TearDown();
  }
  void add_commits() {
    commit_file("c.txt", "sea\n", "fourth");
    commit_file("d.txt", "dee\n", "fifth\n\nfifth body");
  }
};

}  // namespace vellumark::testing

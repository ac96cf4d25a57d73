# Read by CTest after the discovered journeys. Two journeys take the room of four: the
# 100,000-commit scroll, whose bounded stretches fall short of the root on a busy machine, and
# the two hundred opens at once, whose thousands of git runs make every window beside them slower
# than the deadlines of its steps. Where four journeys run at once (two cores) each runs alone, as
# it must; on a larger machine the others go on beside it instead of waiting for it. One call a
# name, since a call naming a test that is not there sets nothing at all.
foreach(name
    "HistoryGraphJourney.PaintsTheFirstPageAndScrollsAHundredThousandCommits"
    "SharedDataFolderBesideAWindow.TwoHundredOpensAtOnceAreAllRemembered")
  set_tests_properties("${name}" PROPERTIES PROCESSORS 4)
endforeach()

# What the longest journeys take, in seconds on two cores with four journeys at once, so that a
# build folder without CTest's own record of earlier runs still starts them first and no long
# journey is left to run alone at the end. CTest's record of the last run takes over once there.
foreach(entry
    "HistoryGraphJourney.PaintsTheFirstPageAndScrollsAHundredThousandCommits=77"
    "TerminalJourney.AddResizeEscapeCopyExitSplitPinAndRestoreByLabel=50"
    "PullRequestJourney.ABranchIsPushedFirstThenATimedOutCreationLocksTheForm=30"
    "MergeJourney.PreviewFastForwardMergeUndoAndAConflictContinuedAndAnotherAborted=27"
    "WorkspaceJourney.AnOutsideChangeToTheWorkingTreeShowsUpWithoutUserAction=26"
    "MarkdownReviewJourney.AChangedDocumentRendersWithADiagramMarksAndStagesALineAndRunsNothing=26"
    "SharedDataFolderBesideAWindow.TwoHundredOpensAtOnceAreAllRemembered=25"
    "BranchJourney.CreateResetRenameUpstreamAndDeleteBranchesFromTheGraphAndTheSidebar=24"
    "RebaseJourney.TheBranchMenuRebasesWithStagedChangesKeptAndCtrlZUndoesItOnceTheyAreStashed=22"
    "RecomposeJourney.DragUndoDeleteFixupSquashAndRestoreInOneSession=21"
    "CommitActionsJourney.TheCommitMenuRunsResetRevertAndCherryPickAsPlannedAndUndoKeysFollowTheFocus=21"
    "UpdateInstallJourney.AnOfferedUpdateIsInstalledRestartedIntoAndItsNotesOpenOnce=20"
    "StashJourney.StashApplyPopRenameDeleteUndoAndRecoverALostCommit=20"
    "agent_workspace:AgentWorkspaceJourney.ChooseListFollowRenamePinSwitchAndRestore=19"
    "WorkspaceJourney.TabsGroupRenameLockAndReorderAndComeBackAfterARestart=19"
    "HistoryColumns.TwelveParallelTopicsAtEveryWindowSizeAndALayoutThatSurvivesARestart=18")
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 cost)
  set_tests_properties("${name}" PROPERTIES COST ${cost})
endforeach()

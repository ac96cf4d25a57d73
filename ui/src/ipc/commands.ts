// One wrapper per backend command, with the level it calls on. Its arguments and its result
// are typed by the command contract (generated/commandArguments.ts from the backend's command
// table, generated/commandResults.ts from its records); optional arguments are sent as null
// when absent. Wrappers that add behaviour of their own are in specialCommands.ts.
import { plain } from "./wrapperRegistry";

export type * from "./generated/commandArguments";

// Application

export const appDiagnosticsLogPath = plain("app_diagnostics_log_path", "queued");
export const configureAppDiagnostics = plain("configure_app_diagnostics", "queued");
export const openAppDiagnosticsLog = plain("open_app_diagnostics_log", "queued");
export const recordUpdateCheckDiagnostic = plain("record_update_check_diagnostic", "queued");
export const showMainWindow = plain("show_main_window", "queued");

// Git execution environment

export const cancelGitOperation = plain("cancel_git_operation", "queued");
export const checkSetupSsh = plain("check_setup_ssh", "raw");
export const clearGitOperationLog = plain("clear_git_operation_log", "queued");
export const generateSetupSshKey = plain("generate_setup_ssh_key", "raw");
export const queryGitOperationLog = plain("query_git_operation_log", "queued");
export const removeSetupSshKey = plain("remove_setup_ssh_key", "raw");
export const selectSetupSshKey = plain("select_setup_ssh_key", "raw");

// Repositories

export const bootstrapRepositoryState = plain("bootstrap_repository_state", "versioned");
export const cancelCloneRepository = plain("cancel_clone_repository", "queued");
export const cloneRepository = plain("clone_repository", "versioned");
export const configureGitReadBackend = plain("configure_git_read_backend", "raw");
export const initializeRepository = plain("initialize_repository", "versioned");
export const openRepository = plain("open_repository", "versioned");
export const queryGitReadBackend = plain("query_git_read_backend", "raw");
export const saveRepositorySession = plain("save_repository_session", "queued");

// History

export const queryCommitDetails = plain("query_commit_details", "versioned");
export const queryCommitFilePatch = plain("query_commit_file_patch", "versioned");
export const queryCommitHistory = plain("query_commit_history", "versioned");
export const queryCommitSearch = plain("query_commit_search", "versioned");
export const queryCompareDiffDetails = plain("query_compare_diff_details", "versioned");
export const queryCompareFilePatch = plain("query_compare_file_patch", "versioned");
export const queryLineBlame = plain("query_line_blame", "versioned");

// Working tree

export const addWorkingTreePathToGitignore = plain("add_working_tree_path_to_gitignore", "queued");
export const applyConflictResolution = plain("apply_conflict_resolution", "versioned");
export const applyWorkingTreeHunk = plain("apply_working_tree_hunk", "queued");
export const applyWorkingTreeLine = plain("apply_working_tree_line", "queued");
export const commitWorkingTree = plain("commit_working_tree", "versioned");
export const createWorktree = plain("create_worktree", "versioned");
export const createWorktreeDirectory = plain("create_worktree_directory", "queued");
export const createWorktreeFile = plain("create_worktree_file", "queued");
export const deleteWorktreeEntry = plain("delete_worktree_entry", "queued");
export const discardAllWorkingTreeChanges = plain("discard_all_working_tree_changes", "queued");
export const discardWorkingTreePath = plain("discard_working_tree_path", "queued");
export const editWorkingTreeLine = plain("edit_working_tree_line", "queued");
export const listWorktrees = plain("list_worktrees", "queued");
export const loadWorktreeImagePreview = plain("load_worktree_image_preview", "queued");
export const mergeWorkingTreeLineWithNext = plain("merge_working_tree_line_with_next", "queued");
export const mergeWorkingTreeLineWithPrevious = plain("merge_working_tree_line_with_previous", "queued");
export const moveWorkingTreeLine = plain("move_working_tree_line", "queued");
export const moveWorktreeChanges = plain("move_worktree_changes", "raw");
export const openMergeTool = plain("open_merge_tool", "queued");
export const planWorkingTreeDiscard = plain("plan_working_tree_discard", "queued");
export const planWorktreeRemoval = plain("plan_worktree_removal", "versioned");
export const pruneStaleWorktree = plain("prune_stale_worktree", "queued");
export const queryConflictResolution = plain("query_conflict_resolution", "versioned");
export const queryRepositoryFileTree = plain("query_repository_file_tree", "versioned");
export const queryWorkingTreeFilePatch = plain("query_working_tree_file_patch", "versioned");
export const removeWorktree = plain("remove_worktree", "queued");
export const renameWorktreeEntry = plain("rename_worktree_entry", "queued");
export const splitWorkingTreeLine = plain("split_working_tree_line", "queued");
export const stageAllWorkingTreeChanges = plain("stage_all_working_tree_changes", "queued");
export const stageWorkingTreePaths = plain("stage_working_tree_paths", "queued");
export const unstageWorkingTreePaths = plain("unstage_working_tree_paths", "queued");
export const untrackWorkingTreePaths = plain("untrack_working_tree_paths", "queued");

// References, stashes and reflog

export const applyStash = plain("apply_stash", "queued");
export const createStagedStash = plain("create_staged_stash", "queued");
export const createStash = plain("create_stash", "queued");
export const createUnstagedStash = plain("create_unstaged_stash", "queued");
export const deleteStash = plain("delete_stash", "queued");
export const listReflog = plain("list_reflog", "queued");
export const listStashes = plain("list_stashes", "queued");
export const popStash = plain("pop_stash", "queued");
export const queryRepositoryReferences = plain("query_repository_references", "versioned");
export const queryStashDetails = plain("query_stash_details", "versioned");
export const queryStashFilePatch = plain("query_stash_file_patch", "versioned");
export const renameStash = plain("rename_stash", "queued");

// Branches and tags

export const changeBranchUpstream = plain("change_branch_upstream", "queued");
export const createBranch = plain("create_branch", "versioned");
export const createTag = plain("create_tag", "queued");
export const deleteBranch = plain("delete_branch", "queued");
export const deleteBranchAndWorktree = plain("delete_branch_and_worktree", "queued");
export const deleteTag = plain("delete_tag", "queued");
export const executeBranchCheckout = plain("execute_branch_checkout", "versioned");
export const executeBranchUpstreamReset = plain("execute_branch_upstream_reset", "versioned");
export const executeCommitCheckout = plain("execute_commit_checkout", "versioned");
export const planBranchCheckout = plain("plan_branch_checkout", "versioned");
export const renameBranch = plain("rename_branch", "queued");
export const renameTag = plain("rename_tag", "queued");
export const resetExistingBranch = plain("reset_existing_branch", "queued");
export const resolveTagShorthand = plain("resolve_tag_shorthand", "versioned");

// Commit actions

export const executeCherryPick = plain("execute_cherry_pick", "versioned");
export const executeCherryPickSelection = plain("execute_cherry_pick_selection", "versioned");
export const executeFastForward = plain("execute_fast_forward", "versioned");
export const executeMerge = plain("execute_merge", "versioned");
export const executeMergeIntoBranch = plain("execute_merge_into_branch", "versioned");
export const executeOperationRecovery = plain("execute_operation_recovery", "versioned");
export const executeRedoAction = plain("execute_redo_action", "versioned");
export const executeReset = plain("execute_reset", "versioned");
export const executeRevert = plain("execute_revert", "versioned");
export const executeUndoAction = plain("execute_undo_action", "versioned");
export const planCherryPick = plain("plan_cherry_pick", "versioned");
export const planCherryPickSelection = plain("plan_cherry_pick_selection", "versioned");
export const planFastForward = plain("plan_fast_forward", "versioned");
export const planMerge = plain("plan_merge", "versioned");
export const planMergeIntoBranch = plain("plan_merge_into_branch", "versioned");
export const planOperationRecovery = plain("plan_operation_recovery", "versioned");
export const planReset = plain("plan_reset", "versioned");
export const planRevert = plain("plan_revert", "versioned");

// History rewriting

export const beginCommitReorderSession = plain("begin_commit_reorder_session", "versioned");
export const cleanupStaleInteractiveRebasePlanState = plain("cleanup_stale_interactive_rebase_plan_state", "queued");
export const editCommitMessage = plain("edit_commit_message", "versioned");
export const executeCommitReorder = plain("execute_commit_reorder", "versioned");
export const executeDropCommit = plain("execute_drop_commit", "versioned");
export const executeInteractiveRebaseAction = plain("execute_interactive_rebase_action", "versioned");
export const executeInteractiveRebaseTodo = plain("execute_interactive_rebase_todo", "versioned");
export const executeRebase = plain("execute_rebase", "versioned");
export const executeRebaseBranch = plain("execute_rebase_branch", "versioned");
export const executeRebaseSelection = plain("execute_rebase_selection", "versioned");
export const finishCommitReorderSession = plain("finish_commit_reorder_session", "queued");
export const planCommitMessageEdit = plain("plan_commit_message_edit", "versioned");
export const planCommitReorder = plain("plan_commit_reorder", "versioned");
export const planDropCommit = plain("plan_drop_commit", "versioned");
export const planInteractiveRebaseAction = plain("plan_interactive_rebase_action", "versioned");
export const planInteractiveRebaseTodo = plain("plan_interactive_rebase_todo", "versioned");
export const planRebase = plain("plan_rebase", "versioned");
export const planRebaseBranch = plain("plan_rebase_branch", "versioned");
export const planRebaseSelection = plain("plan_rebase_selection", "versioned");
export const squashCommits = plain("squash_commits", "versioned");

// Remotes

export const addRemote = plain("add_remote", "versioned");
export const deleteRemoteBranch = plain("delete_remote_branch", "versioned");
export const deleteRemoteTag = plain("delete_remote_tag", "versioned");
export const executePull = plain("execute_pull", "versioned");
export const planPull = plain("plan_pull", "versioned");
export const planPush = plain("plan_push", "versioned");
export const planStackPush = plain("plan_stack_push", "versioned");
export const pullBranch = plain("pull_branch", "versioned");
export const pullLocalBranch = plain("pull_local_branch", "versioned");
export const pushScopedTags = plain("push_scoped_tags", "versioned");
export const pushTag = plain("push_tag", "versioned");
export const pushTagsOnCommit = plain("push_tags_on_commit", "versioned");
export const queryTagsOnCommit = plain("query_tags_on_commit", "versioned");
export const reconcileUpstreamTags = plain("reconcile_upstream_tags", "versioned");
export const removeRemote = plain("remove_remote", "versioned");
export const updateRemote = plain("update_remote", "versioned");

// Hosting

export const cancelHostingWorkflowRun = plain("cancel_hosting_workflow_run", "raw");
export const createHostingPrWorktree = plain("create_hosting_pr_worktree", "versioned");
export const createHostingPullRequest = plain("create_hosting_pull_request", "raw");
export const dispatchHostingWorkflow = plain("dispatch_hosting_workflow", "raw");
export const queryHostingJobLog = plain("query_hosting_job_log", "raw");
export const queryHostingLinkedTickets = plain("query_hosting_linked_tickets", "raw");
export const queryHostingPrComparisons = plain("query_hosting_pr_comparisons", "raw");
export const queryHostingPrDetails = plain("query_hosting_pr_details", "raw");
export const queryHostingPrFiles = plain("query_hosting_pr_files", "raw");
export const queryHostingRepository = plain("query_hosting_repository", "raw");
export const queryHostingRunDetails = plain("query_hosting_run_details", "raw");
export const queryPullRequestCreationOptions = plain("query_pull_request_creation_options", "raw");
export const queryWorkflowDispatchTags = plain("query_workflow_dispatch_tags", "raw");
export const queryWorkflowEnvironments = plain("query_workflow_environments", "raw");
export const queryWorkflowManualDispatch = plain("query_workflow_manual_dispatch", "raw");
export const rerunHostingWorkflowRun = plain("rerun_hosting_workflow_run", "raw");

// Tools

export const probeClaudeCompatibility = plain("probe_claude_compatibility", "raw");
export const probeCodexCompatibility = plain("probe_codex_compatibility", "raw");
export const probeGhCompatibility = plain("probe_gh_compatibility", "raw");
export const querySetup = plain("query_setup", "raw");
export const setSetupToolPath = plain("set_setup_tool_path", "raw");

// Agent sessions

export const attachAgentClipboardImage = plain("attach_agent_clipboard_image", "raw");
export const cleanupAgentClipboardImages = plain("cleanup_agent_clipboard_images", "raw");
export const listLocalAgentCommands = plain("list_local_agent_commands", "raw");
export const prepareEmptyAgentOrigin = plain("prepare_empty_agent_origin", "raw");
export const queryActiveAgentSessions = plain("query_active_agent_sessions", "raw");
export const queryAgentSessionExists = plain("query_agent_session_exists", "raw");
export const queryAvailableAgents = plain("query_available_agents", "raw");
export const queryLatestAgentSession = plain("query_latest_agent_session", "raw");
export const readAgentClipboardImage = plain("read_agent_clipboard_image", "raw");
export const saveAgentClipboardImage = plain("save_agent_clipboard_image", "raw");
export const saveAgentDroppedAttachments = plain("save_agent_dropped_attachments", "raw");
export const saveAgentFileAttachment = plain("save_agent_file_attachment", "raw");
export const startAgentSession = plain("start_agent_session", "raw");

// Agent providers

export const interruptClaudeTurn = plain("interrupt_claude_turn", "raw");
export const interruptCodexTurn = plain("interrupt_codex_turn", "raw");
export const manageClaudeMcpServer = plain("manage_claude_mcp_server", "raw");
export const queryClaudeMcpServers = plain("query_claude_mcp_servers", "raw");
export const refreshCodexRateLimits = plain("refresh_codex_rate_limits", "raw");
export const refreshCodexSkills = plain("refresh_codex_skills", "raw");
export const removeCodexExecPolicyRule = plain("remove_codex_exec_policy_rule", "raw");
export const respondClaudeRequest = plain("respond_claude_request", "raw");
export const respondCodexRequest = plain("respond_codex_request", "raw");
export const runClaudePluginCommand = plain("run_claude_plugin_command", "raw");
export const sendClaudeTurn = plain("send_claude_turn", "raw");
export const sendCodexTurn = plain("send_codex_turn", "raw");
export const startClaudeLogin = plain("start_claude_login", "raw");
export const startCodexSession = plain("start_codex_session", "raw");
export const steerCodexTurn = plain("steer_codex_turn", "raw");
export const stopClaudeSession = plain("stop_claude_session", "raw");
export const stopCodexSession = plain("stop_codex_session", "raw");

// Desktop and terminals

export const acknowledgeTerminalOutput = plain("acknowledge_terminal_output", "raw");
export const configureWebInspector = plain("configure_web_inspector", "raw");
export const exportRenderedMarkdownPdf = plain("export_rendered_markdown_pdf", "raw");
export const listInstalledIdeApplications = plain("list_installed_ide_applications", "queued");
export const openLocalFile = plain("open_local_file", "raw");
export const openRepositoryInIde = plain("open_repository_in_ide", "queued");
export const openWorktreeFile = plain("open_worktree_file", "queued");
export const queryTerminalProcess = plain("query_terminal_process", "raw");
export const resizeTerminalSession = plain("resize_terminal_session", "raw");
export const revealLocalFile = plain("reveal_local_file", "raw");
export const revealWorktreeFile = plain("reveal_worktree_file", "queued");
export const runtimePlatform = plain("runtime_platform", "raw");
export const startTerminalSession = plain("start_terminal_session", "raw");
export const stopTerminalSession = plain("stop_terminal_session", "raw");
export const writeTerminalInput = plain("write_terminal_input", "raw");

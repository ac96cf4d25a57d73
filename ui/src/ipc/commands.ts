// One wrapper per backend command: the parameters become the argument object's camelCase
// keys; optional ones are sent as null when absent. Wrappers that add behaviour of their own
// are in specialCommands.ts.
import { noArgs, withArgs, type JsonObject } from "./wrapperRegistry";

export type PatchWhitespace = "show" | "ignoreChanges" | "ignoreAll";
export type WorkingTreeHunkAction = "stage" | "unstage" | "discard";
export type ConflictResolutionChoice = "current" | "incoming" | "custom";
export type RepositoryState = "clean" | "conflict" | "merge" | "rebase" | "cherryPick" | "revert" | "bisect";
export type OperationRecoveryAction = "continue" | "skip" | "abort";
export type BranchCheckoutMode = "checkout" | "trackRemote" | "fastForward" | "resetToRemote";
export type ResetMode = "soft" | "mixed" | "hard";
export type MergeMode = "default" | "intoWorkingTree" | "noFastForward" | "rebaseAndMerge" | "squashMerge";
export type CommitReorderPlacement = "before" | "after";
export type InteractiveRebaseAction = "fixup" | "edit";
export type InteractiveRebaseTodoAction = "pick" | "reword" | "edit" | "squash" | "fixup" | "drop";
export type PushMode = "normal" | "forceWithLease";
export type PushTagMode = "recent";
export type FetchTagMode = "normal" | "all" | "none";
export type AgentKind = "claude" | "codex";


// Application

export const appDiagnosticsLogPath = noArgs("app_diagnostics_log_path", "queued");
export const configureAppDiagnostics = withArgs<{ enabled: boolean }>("configure_app_diagnostics", "queued", []);
export const openAppDiagnosticsLog = noArgs("open_app_diagnostics_log", "queued");
export const recordUpdateCheckDiagnostic = withArgs<{ source: string; outcome: string }>("record_update_check_diagnostic", "queued", []);
export const showMainWindow = noArgs("show_main_window", "queued");

// Git execution environment

export const cancelGitOperation = withArgs<{ path: string; id: number }>("cancel_git_operation", "queued", []);
export const checkSetupSsh = noArgs("check_setup_ssh", "raw");
export const clearGitOperationLog = withArgs<{ path: string }>("clear_git_operation_log", "queued", []);
export const generateSetupSshKey = noArgs("generate_setup_ssh_key", "raw");
export const queryGitOperationLog = withArgs<{ path: string }>("query_git_operation_log", "queued", []);
export const removeSetupSshKey = noArgs("remove_setup_ssh_key", "raw");
export const selectSetupSshKey = withArgs<{ path: string }>("select_setup_ssh_key", "raw", []);

// Repositories

export const bootstrapRepositoryState = noArgs("bootstrap_repository_state", "versioned");
export const cancelCloneRepository = withArgs<{ parent: string; directoryName: string }>("cancel_clone_repository", "queued", []);
export const cloneRepository = withArgs<{ url: string; parent: string; directoryName: string }>("clone_repository", "versioned", []);
export const configureGitReadBackend = withArgs<{ forceGitCli: boolean }>("configure_git_read_backend", "raw", []);
export const initializeRepository = withArgs<{ path: string }>("initialize_repository", "versioned", []);
export const openRepository = withArgs<{ path: string }>("open_repository", "versioned", []);
export const queryGitReadBackend = noArgs("query_git_read_backend", "raw");
export const saveRepositorySession = withArgs<{ paths: string[]; activePath?: string | null }>("save_repository_session", "queued", ["activePath"]);

// History

export const queryCommitDetails = withArgs<{ path: string; commit: string; parent?: string | null; generation: number }>("query_commit_details", "versioned", ["parent"]);
export const queryCommitFilePatch = withArgs<{ path: string; commit: string; parent?: string | null; filePath: string; oldPath?: string | null; whitespace: PatchWhitespace; contextLines?: number | null; generation: number }>("query_commit_file_patch", "versioned", ["parent", "oldPath", "contextLines"]);
export const queryCommitHistory = withArgs<{ path: string; query: string; cursor?: string | null; limit?: number | null; generation: number; pinnedBranches: string[] }>("query_commit_history", "versioned", ["cursor", "limit"]);
export const queryCommitSearch = withArgs<{ path: string; query: string; searchQuery: string; includeBody: boolean; generation: number; pinnedBranches: string[] }>("query_commit_search", "versioned", []);
export const queryCompareDiffDetails = withArgs<{ path: string; base: string; target: string; generation: number }>("query_compare_diff_details", "versioned", []);
export const queryCompareFilePatch = withArgs<{ path: string; base: string; target: string; filePath: string; oldPath?: string | null; whitespace: PatchWhitespace; contextLines?: number | null; generation: number }>("query_compare_file_patch", "versioned", ["oldPath", "contextLines"]);
export const queryLineBlame = withArgs<{ path: string; revision: string; filePath: string; startLine: number; endLine: number; generation: number }>("query_line_blame", "versioned", []);

// Working tree

export const addWorkingTreePathToGitignore = withArgs<{ path: string; filePath: string }>("add_working_tree_path_to_gitignore", "queued", []);
export const applyConflictResolution = withArgs<{ path: string; filePath: string; conflictIndex: number; choice: ConflictResolutionChoice; customContent?: string | null; expectedWorktree?: string | null }>("apply_conflict_resolution", "versioned", ["customContent", "expectedWorktree"]);
export const applyWorkingTreeHunk = withArgs<{ path: string; filePath: string; staged: boolean; hunkIndex: number; action: WorkingTreeHunkAction; expectedFingerprint?: string | null }>("apply_working_tree_hunk", "queued", ["expectedFingerprint"]);
export const applyWorkingTreeLine = withArgs<{ path: string; filePath: string; staged: boolean; line: JsonObject; action: WorkingTreeHunkAction }>("apply_working_tree_line", "queued", []);
export const commitWorkingTree = withArgs<{ path: string; title: string; description: string; amend: boolean; sign: boolean; skipHooks: boolean }>("commit_working_tree", "versioned", []);
export const createWorktree = withArgs<{ path: string; parent: string; directoryName: string; branch: string; remote?: string | null; newBranch?: string | null }>("create_worktree", "versioned", ["remote", "newBranch"]);
export const createWorktreeDirectory = withArgs<{ path: string; directoryPath: string }>("create_worktree_directory", "queued", []);
export const createWorktreeFile = withArgs<{ path: string; filePath: string }>("create_worktree_file", "queued", []);
export const deleteWorktreeEntry = withArgs<{ path: string; entryPath: string; isDirectory: boolean }>("delete_worktree_entry", "queued", []);
export const discardAllWorkingTreeChanges = withArgs<{ path: string }>("discard_all_working_tree_changes", "queued", []);
export const discardWorkingTreePath = withArgs<{ path: string; filePath: string }>("discard_working_tree_path", "queued", []);
export const editWorkingTreeLine = withArgs<{ path: string; filePath: string; staged: boolean; line: JsonObject; newContent: string }>("edit_working_tree_line", "queued", []);
export const listWorktrees = withArgs<{ path: string }>("list_worktrees", "queued", []);
export const loadWorktreeImagePreview = withArgs<{ path: string; filePath: string }>("load_worktree_image_preview", "queued", []);
export const mergeWorkingTreeLineWithNext = withArgs<{ path: string; filePath: string; staged: boolean; line: JsonObject; newContent: string }>("merge_working_tree_line_with_next", "queued", []);
export const mergeWorkingTreeLineWithPrevious = withArgs<{ path: string; filePath: string; staged: boolean; line: JsonObject; newContent: string }>("merge_working_tree_line_with_previous", "queued", []);
export const moveWorkingTreeLine = withArgs<{ path: string; filePath: string; staged: boolean; line: JsonObject; targetLine: JsonObject; placement: string }>("move_working_tree_line", "queued", []);
export const moveWorktreeChanges = withArgs<{ path: string; destination: string }>("move_worktree_changes", "raw", []);
export const openMergeTool = withArgs<{ path: string; filePath: string }>("open_merge_tool", "queued", []);
export const pruneStaleWorktree = withArgs<{ path: string; worktreePath: string }>("prune_stale_worktree", "queued", []);
export const queryConflictResolution = withArgs<{ path: string; filePath: string }>("query_conflict_resolution", "versioned", []);
export const queryRepositoryFileTree = withArgs<{ path: string; generation: number }>("query_repository_file_tree", "versioned", []);
export const queryWorkingTreeFilePatch = withArgs<{ path: string; filePath: string; staged: boolean; whitespace: PatchWhitespace; contextLines?: number | null; generation: number }>("query_working_tree_file_patch", "versioned", ["contextLines"]);
export const removeWorktree = withArgs<{ path: string; worktreePath: string }>("remove_worktree", "queued", []);
export const renameWorktreeEntry = withArgs<{ path: string; oldPath: string; newPath: string }>("rename_worktree_entry", "queued", []);
export const splitWorkingTreeLine = withArgs<{ path: string; filePath: string; staged: boolean; line: JsonObject; leftContent: string; rightContent: string }>("split_working_tree_line", "queued", []);
export const stageAllWorkingTreeChanges = withArgs<{ path: string }>("stage_all_working_tree_changes", "queued", []);
export const stageWorkingTreePaths = withArgs<{ path: string; paths: string[] }>("stage_working_tree_paths", "queued", []);
export const unstageWorkingTreePaths = withArgs<{ path: string; paths: string[] }>("unstage_working_tree_paths", "queued", []);
export const untrackWorkingTreePaths = withArgs<{ path: string; paths: string[] }>("untrack_working_tree_paths", "queued", []);

// References, stashes and reflog

export const applyStash = withArgs<{ path: string; reference: string; expectedCommit: string }>("apply_stash", "queued", []);
export const createStagedStash = withArgs<{ path: string; message: string }>("create_staged_stash", "queued", []);
export const createStash = withArgs<{ path: string; message: string }>("create_stash", "queued", []);
export const createUnstagedStash = withArgs<{ path: string; message: string }>("create_unstaged_stash", "queued", []);
export const deleteStash = withArgs<{ path: string; reference: string; expectedCommit: string }>("delete_stash", "queued", []);
export const listReflog = withArgs<{ path: string }>("list_reflog", "queued", []);
export const listStashes = withArgs<{ path: string }>("list_stashes", "queued", []);
export const popStash = withArgs<{ path: string; reference: string; expectedCommit: string }>("pop_stash", "queued", []);
export const queryRepositoryReferences = withArgs<{ path: string; query: string }>("query_repository_references", "versioned", []);
export const queryStashDetails = withArgs<{ path: string; reference: string; expectedCommit: string; generation: number }>("query_stash_details", "versioned", []);
export const queryStashFilePatch = withArgs<{ path: string; reference: string; expectedCommit: string; filePath: string; oldPath?: string | null; whitespace: PatchWhitespace; contextLines?: number | null; generation: number }>("query_stash_file_patch", "versioned", ["oldPath", "contextLines"]);
export const renameStash = withArgs<{ path: string; reference: string; expectedCommit: string; message: string }>("rename_stash", "queued", []);

// Branches and tags

export const changeBranchUpstream = withArgs<{ path: string; branch: string; upstream?: string | null; expectedTarget: string }>("change_branch_upstream", "queued", ["upstream"]);
export const createBranch = withArgs<{ path: string; branch: string; startPoint: string }>("create_branch", "versioned", []);
export const createTag = withArgs<{ path: string; tag: string; target: string }>("create_tag", "queued", []);
export const deleteBranch = withArgs<{ path: string; branch: string; expectedTarget: string; force: boolean }>("delete_branch", "queued", []);
export const deleteBranchAndWorktree = withArgs<{ path: string; branch: string; expectedTarget: string; expectedWorktree: string; force: boolean }>("delete_branch_and_worktree", "queued", []);
export const deleteTag = withArgs<{ path: string; tag: string }>("delete_tag", "queued", []);
export const executeBranchCheckout = withArgs<{ path: string; branch: string; remote?: string | null; mode: BranchCheckoutMode }>("execute_branch_checkout", "versioned", ["remote"]);
export const executeBranchUpstreamReset = withArgs<{ path: string; plan: JsonObject }>("execute_branch_upstream_reset", "versioned", []);
export const executeCommitCheckout = withArgs<{ path: string; commit: string }>("execute_commit_checkout", "versioned", []);
export const planBranchCheckout = withArgs<{ path: string; branch: string; remote?: string | null }>("plan_branch_checkout", "versioned", ["remote"]);
export const renameBranch = withArgs<{ path: string; branch: string; newBranch: string; expectedTarget: string }>("rename_branch", "queued", []);
export const renameTag = withArgs<{ path: string; tag: string; newTag: string; expectedTarget?: string | null }>("rename_tag", "queued", ["expectedTarget"]);
export const resetExistingBranch = withArgs<{ path: string; branch: string; startPoint: string }>("reset_existing_branch", "queued", []);
export const resolveTagShorthand = withArgs<{ path: string; input: string; target: string }>("resolve_tag_shorthand", "versioned", []);

// Commit actions

export const executeCherryPick = withArgs<{ path: string; commit: string; expectedHead: string; mainline?: number | null }>("execute_cherry_pick", "versioned", ["mainline"]);
export const executeCherryPickSelection = withArgs<{ path: string; commits: string[]; expectedHead: string }>("execute_cherry_pick_selection", "versioned", []);
export const executeFastForward = withArgs<{ path: string; target: string; expectedHead: string; expectedTarget: string }>("execute_fast_forward", "versioned", []);
export const executeMerge = withArgs<{ path: string; target: string; sourceName: string; expectedHead: string; expectedTarget: string; mode: MergeMode }>("execute_merge", "versioned", []);
export const executeMergeIntoBranch = withArgs<{ path: string; destination: string; source: string; expectedHead: string; expectedTarget: string; mode: MergeMode }>("execute_merge_into_branch", "versioned", []);
export const executeOperationRecovery = withArgs<{ path: string; expectedState: RepositoryState; action: OperationRecoveryAction; skipHooks?: boolean | null }>("execute_operation_recovery", "versioned", ["skipHooks"]);
export const executeRedoAction = withArgs<{ path: string }>("execute_redo_action", "versioned", []);
export const executeReset = withArgs<{ path: string; target: string; expectedHead: string; mode: ResetMode }>("execute_reset", "versioned", []);
export const executeRevert = withArgs<{ path: string; commit: string; expectedHead: string; mainline?: number | null }>("execute_revert", "versioned", ["mainline"]);
export const executeUndoAction = withArgs<{ path: string }>("execute_undo_action", "versioned", []);
export const planCherryPick = withArgs<{ path: string; commit: string; mainline?: number | null }>("plan_cherry_pick", "versioned", ["mainline"]);
export const planCherryPickSelection = withArgs<{ path: string; commits: string[] }>("plan_cherry_pick_selection", "versioned", []);
export const planFastForward = withArgs<{ path: string; target: string }>("plan_fast_forward", "versioned", []);
export const planMerge = withArgs<{ path: string; target: string }>("plan_merge", "versioned", []);
export const planMergeIntoBranch = withArgs<{ path: string; destination: string; source: string }>("plan_merge_into_branch", "versioned", []);
export const planOperationRecovery = withArgs<{ path: string }>("plan_operation_recovery", "versioned", []);
export const planReset = withArgs<{ path: string; target: string }>("plan_reset", "versioned", []);
export const planRevert = withArgs<{ path: string; commit: string; mainline?: number | null }>("plan_revert", "versioned", ["mainline"]);

// History rewriting

export const beginCommitReorderSession = withArgs<{ path: string; branch: string; expectedTip: string }>("begin_commit_reorder_session", "versioned", []);
export const cleanupStaleInteractiveRebasePlanState = withArgs<{ path: string }>("cleanup_stale_interactive_rebase_plan_state", "queued", []);
export const editCommitMessage = withArgs<{ path: string; commit: string; expectedHead: string; title: string; description: string }>("edit_commit_message", "versioned", []);
export const executeCommitReorder = withArgs<{ path: string; source: string; target: string; placement: CommitReorderPlacement; expectedHead: string; expectedBase: string }>("execute_commit_reorder", "versioned", []);
export const executeDropCommit = withArgs<{ path: string; commit: string; expectedHead: string; expectedBase: string }>("execute_drop_commit", "versioned", []);
export const executeInteractiveRebaseAction = withArgs<{ path: string; commits: string[]; action: InteractiveRebaseAction; expectedHead: string; expectedBase: string }>("execute_interactive_rebase_action", "versioned", []);
export const executeInteractiveRebaseTodo = withArgs<{ path: string; base: string; expectedHead: string; items: JsonObject[] }>("execute_interactive_rebase_todo", "versioned", []);
export const executeRebase = withArgs<{ path: string; target: string; expectedHead: string; expectedTarget: string }>("execute_rebase", "versioned", []);
export const executeRebaseBranch = withArgs<{ path: string; branch: string; target: string; expectedHead: string; expectedTarget: string }>("execute_rebase_branch", "versioned", []);
export const executeRebaseSelection = withArgs<{ path: string; commits: string[]; target: string; expectedHead: string; expectedTarget: string; expectedBranch: string }>("execute_rebase_selection", "versioned", []);
export const finishCommitReorderSession = withArgs<{ path: string; safetyRef: string; expectedStartTip: string }>("finish_commit_reorder_session", "queued", []);
export const planCommitMessageEdit = withArgs<{ path: string; commit: string }>("plan_commit_message_edit", "versioned", []);
export const planCommitReorder = withArgs<{ path: string; source: string; target: string; placement: CommitReorderPlacement }>("plan_commit_reorder", "versioned", []);
export const planDropCommit = withArgs<{ path: string; commit: string }>("plan_drop_commit", "versioned", []);
export const planInteractiveRebaseAction = withArgs<{ path: string; commits: string[]; action: InteractiveRebaseAction }>("plan_interactive_rebase_action", "versioned", []);
export const planInteractiveRebaseTodo = withArgs<{ path: string; base?: string | null }>("plan_interactive_rebase_todo", "versioned", ["base"]);
export const planRebase = withArgs<{ path: string; target: string }>("plan_rebase", "versioned", []);
export const planRebaseBranch = withArgs<{ path: string; branch: string; target: string }>("plan_rebase_branch", "versioned", []);
export const planRebaseSelection = withArgs<{ path: string; commits: string[]; target: string }>("plan_rebase_selection", "versioned", []);
export const squashCommits = withArgs<{ path: string; commits: string[]; expectedHead: string }>("squash_commits", "versioned", []);

// Remotes

export const addRemote = withArgs<{ path: string; name: string; fetchUrl: string; pushUrl?: string | null }>("add_remote", "versioned", ["pushUrl"]);
export const deleteRemoteBranch = withArgs<{ path: string; branch: string; remote: string }>("delete_remote_branch", "versioned", []);
export const deleteRemoteTag = withArgs<{ path: string; tag: string; remote: string }>("delete_remote_tag", "versioned", []);
export const executePull = withArgs<{ path: string; expectedHead: string; expectedUpstream: string; expectedUpstreamTarget?: string | null }>("execute_pull", "versioned", ["expectedUpstreamTarget"]);
export const planPull = withArgs<{ path: string }>("plan_pull", "versioned", []);
export const planPush = withArgs<{ path: string }>("plan_push", "versioned", []);
export const planStackPush = withArgs<{ path: string; branch: string; remote: string }>("plan_stack_push", "versioned", []);
export const pullBranch = withArgs<{ path: string; branch: string; remote: string }>("pull_branch", "versioned", []);
export const pullLocalBranch = withArgs<{ path: string; branch: string; expectedUpstream: string }>("pull_local_branch", "versioned", []);
export const pushScopedTags = withArgs<{ path: string; mode: PushTagMode; remote: string }>("push_scoped_tags", "versioned", []);
export const pushTag = withArgs<{ path: string; tag: string; remote?: string | null }>("push_tag", "versioned", ["remote"]);
export const pushTagsOnCommit = withArgs<{ path: string; expected: JsonObject; remote: string }>("push_tags_on_commit", "versioned", []);
export const queryTagsOnCommit = withArgs<{ path: string; commit: string }>("query_tags_on_commit", "versioned", []);
export const reconcileUpstreamTags = withArgs<{ path: string; plan: JsonObject }>("reconcile_upstream_tags", "versioned", []);
export const removeRemote = withArgs<{ path: string; name: string }>("remove_remote", "versioned", []);
export const updateRemote = withArgs<{ path: string; currentName: string; name: string; fetchUrl: string; pushUrl?: string | null }>("update_remote", "versioned", ["pushUrl"]);

// Hosting

export const cancelHostingWorkflowRun = withArgs<{ repository: string; runId: number }>("cancel_hosting_workflow_run", "raw", []);
export const createHostingPrWorktree = withArgs<{ path: string; repository: string; number: number; headSha: string; parent: string; directoryName: string; newBranch?: string | null }>("create_hosting_pr_worktree", "versioned", ["newBranch"]);
export const createHostingPullRequest = withArgs<{ provider: string; repository: string; input: JsonObject }>("create_hosting_pull_request", "raw", []);
export const dispatchHostingWorkflow = withArgs<{ repository: string; workflowId: number; reference: string; inputs: Record<string, string> }>("dispatch_hosting_workflow", "raw", []);
export const queryHostingJobLog = withArgs<{ provider: string; repository: string; runId: number; jobId: number }>("query_hosting_job_log", "raw", []);
export const queryHostingLinkedTickets = withArgs<{ repository: string; number: number }>("query_hosting_linked_tickets", "raw", []);
export const queryHostingPrComparisons = withArgs<{ requests: JsonObject[] }>("query_hosting_pr_comparisons", "raw", []);
export const queryHostingPrDetails = withArgs<{ repository: string; number: number; headSha: string }>("query_hosting_pr_details", "raw", []);
export const queryHostingPrFiles = withArgs<{ repository: string; number: number; headSha: string }>("query_hosting_pr_files", "raw", []);
export const queryHostingRepository = withArgs<{ provider: string; repository: string }>("query_hosting_repository", "raw", []);
export const queryHostingRunDetails = withArgs<{ provider: string; repository: string; runId: number; includeWorkflowSource: boolean }>("query_hosting_run_details", "raw", []);
export const queryPullRequestCreationOptions = withArgs<{ provider: string; repository: string }>("query_pull_request_creation_options", "raw", []);
export const queryWorkflowDispatchTags = withArgs<{ repository: string }>("query_workflow_dispatch_tags", "raw", []);
export const queryWorkflowEnvironments = withArgs<{ repository: string }>("query_workflow_environments", "raw", []);
export const queryWorkflowManualDispatch = withArgs<{ repository: string; workflowId: number }>("query_workflow_manual_dispatch", "raw", []);
export const rerunHostingWorkflowRun = withArgs<{ repository: string; runId: number; mode: string }>("rerun_hosting_workflow_run", "raw", []);

// Tools

export const probeClaudeCompatibility = withArgs<{ settings: JsonObject }>("probe_claude_compatibility", "raw", []);
export const probeCodexCompatibility = withArgs<{ settings: JsonObject }>("probe_codex_compatibility", "raw", []);
export const probeGhCompatibility = withArgs<{ settings: JsonObject }>("probe_gh_compatibility", "raw", []);
export const querySetup = noArgs("query_setup", "raw");
export const setSetupToolPath = withArgs<{ tool: string; path: string }>("set_setup_tool_path", "raw", []);

// Agent sessions

export const attachAgentClipboardImage = noArgs("attach_agent_clipboard_image", "raw");
export const cleanupAgentClipboardImages = noArgs("cleanup_agent_clipboard_images", "raw");
export const listLocalAgentCommands = withArgs<{ provider: string; cwd: string }>("list_local_agent_commands", "raw", []);
export const prepareEmptyAgentOrigin = noArgs("prepare_empty_agent_origin", "raw");
export const queryActiveAgentSessions = noArgs("query_active_agent_sessions", "raw");
export const queryAgentSessionExists = withArgs<{ agent: string; cwd: string; sessionId: string }>("query_agent_session_exists", "raw", []);
export const queryAvailableAgents = withArgs<{ settings: JsonObject }>("query_available_agents", "raw", []);
export const queryLatestAgentSession = withArgs<{ agent: string; cwd: string; startedAfter: number }>("query_latest_agent_session", "raw", []);
export const readAgentClipboardImage = withArgs<{ path: string }>("read_agent_clipboard_image", "raw", []);
export const saveAgentClipboardImage = withArgs<{ bytes: number[]; mimeType: string }>("save_agent_clipboard_image", "raw", []);
export const saveAgentDroppedAttachments = withArgs<{ paths: string[] }>("save_agent_dropped_attachments", "raw", []);
export const saveAgentFileAttachment = withArgs<{ fileName: string; bytes: number[]; mimeType: string }>("save_agent_file_attachment", "raw", []);
export const startAgentSession = withArgs<{ sessionId: string; cwd: string; agent: AgentKind; resumeSessionId?: string | null }>("start_agent_session", "raw", ["resumeSessionId"]);

// Agent providers

export const interruptClaudeTurn = withArgs<{ sessionId: string }>("interrupt_claude_turn", "raw", []);
export const interruptCodexTurn = withArgs<{ sessionId: string; turnId: string }>("interrupt_codex_turn", "raw", []);
export const manageClaudeMcpServer = withArgs<{ sessionId: string; name: string; action: string }>("manage_claude_mcp_server", "raw", []);
export const queryClaudeMcpServers = withArgs<{ sessionId: string }>("query_claude_mcp_servers", "raw", []);
export const refreshCodexRateLimits = withArgs<{ sessionId: string }>("refresh_codex_rate_limits", "raw", []);
export const refreshCodexSkills = withArgs<{ sessionId: string }>("refresh_codex_skills", "raw", []);
export const removeCodexExecPolicyRule = withArgs<{ commandPrefix: string[] }>("remove_codex_exec_policy_rule", "raw", []);
export const respondClaudeRequest = withArgs<{ sessionId: string; requestId: string; result: unknown }>("respond_claude_request", "raw", []);
export const respondCodexRequest = withArgs<{ sessionId: string; requestId: unknown; result: unknown }>("respond_codex_request", "raw", []);
export const runClaudePluginCommand = withArgs<{ executablePath: string; cwd: string; operation: string; target: string }>("run_claude_plugin_command", "raw", []);
export const sendClaudeTurn = withArgs<{ sessionId: string; text: string; options?: unknown | null }>("send_claude_turn", "raw", ["options"]);
export const sendCodexTurn = withArgs<{ sessionId: string; text: string; imagePaths: string[]; options?: JsonObject | null }>("send_codex_turn", "raw", ["options"]);
export const startClaudeLogin = withArgs<{ executablePath: string }>("start_claude_login", "raw", []);
export const startCodexSession = withArgs<{ sessionId: string; cwd: string; resumeThreadId?: string | null; executablePath?: string | null }>("start_codex_session", "raw", ["resumeThreadId", "executablePath"]);
export const steerCodexTurn = withArgs<{ sessionId: string; turnId: string; text: string; imagePaths: string[]; skill?: JsonObject | null }>("steer_codex_turn", "raw", ["skill"]);
export const stopClaudeSession = withArgs<{ sessionId: string }>("stop_claude_session", "raw", []);
export const stopCodexSession = withArgs<{ sessionId: string }>("stop_codex_session", "raw", []);

// Desktop and terminals

export const configureWebInspector = withArgs<{ enabled: boolean }>("configure_web_inspector", "raw", []);
export const exportRenderedMarkdownPdf = withArgs<{ html: string; path: string }>("export_rendered_markdown_pdf", "raw", []);
export const listInstalledIdeApplications = withArgs<{ configuredPath?: string | null }>("list_installed_ide_applications", "queued", ["configuredPath"]);
export const openLocalFile = withArgs<{ path: string }>("open_local_file", "raw", []);
export const openRepositoryInIde = withArgs<{ path: string; idePath: string }>("open_repository_in_ide", "queued", []);
export const openWorktreeFile = withArgs<{ path: string; filePath: string; lineNumber?: number | null; idePath?: string | null }>("open_worktree_file", "queued", ["lineNumber", "idePath"]);
export const queryTerminalProcess = withArgs<{ sessionId: string }>("query_terminal_process", "raw", []);
export const resizeTerminalSession = withArgs<{ sessionId: string; cols: number; rows: number }>("resize_terminal_session", "raw", []);
export const revealLocalFile = withArgs<{ path: string }>("reveal_local_file", "raw", []);
export const revealWorktreeFile = withArgs<{ path: string; filePath: string }>("reveal_worktree_file", "queued", []);
export const runtimePlatform = noArgs("runtime_platform", "raw");
export const startTerminalSession = withArgs<{ sessionId: string; cwd: string; shellPath: string }>("start_terminal_session", "raw", []);
export const stopTerminalSession = withArgs<{ sessionId: string }>("stop_terminal_session", "raw", []);
export const writeTerminalInput = withArgs<{ sessionId: string; input: string }>("write_terminal_input", "raw", []);

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as commands from "./commands";
import * as special from "./specialCommands";
import { chooseCloneParent, chooseRepositoryFolder, chooseWorktreeParent, defaultCloneFolder } from "./shell";
import { setTransport } from "./transport";

const placeholder = (path: string, name: string) => ({
  name,
  path,
  worktreePath: path,
  gitDirectory: path,
  gitCommonDirectory: path,
  head: { kind: "unborn", name: "main" },
  branches: 0,
  tags: 0,
  isBare: false,
  repositoryState: "clean",
  remotes: [],
});

let opened: unknown[][] = [];
beforeEach(() => {
  // A page without the shell's bridge: the transport the interface really uses there.
  opened = [];
  vi.stubGlobal("window", { open: (...args: unknown[]) => opened.push(args) });
  setTransport(undefined);
});
afterEach(() => {
  setTransport(undefined);
  vi.unstubAllGlobals();
});

describe("outside the native shell", () => {
  const answers: [string, () => Promise<unknown>, unknown][] = [
    ["show_main_window", () => commands.showMainWindow(), undefined],
    ["save_repository_session", () => commands.saveRepositorySession({ paths: [], activePath: null }), undefined],
    ["clear_git_operation_log", () => commands.clearGitOperationLog({ path: "/r" }), undefined],
    ["open_app_diagnostics_log", () => commands.openAppDiagnosticsLog(), undefined],
    ["record_update_check_diagnostic", () => commands.recordUpdateCheckDiagnostic({ source: "manual", outcome: "started" }), undefined],
    ["open_repository_in_ide", () => commands.openRepositoryInIde({ path: "/r", idePath: "/usr/bin/code" }), undefined],
    ["configure_web_inspector", () => commands.configureWebInspector({ enabled: true }), undefined],
    ["bootstrap_repository_state", () => commands.bootstrapRepositoryState(),
      { contractVersion: 1, currentRepository: null, openRepositories: [], recentRepositories: [], launchFailure: null }],
    ["query_git_operation_log", () => commands.queryGitOperationLog({ path: "/r" }), []],
    ["list_installed_ide_applications", () => commands.listInstalledIdeApplications({}), []],
    ["list_stashes", () => commands.listStashes({ path: "/r" }), []],
    ["list_reflog", () => commands.listReflog({ path: "/r" }), []],
    ["cancel_git_operation", () => commands.cancelGitOperation({ path: "/r", id: 1 }), false],
    ["configure_app_diagnostics", () => commands.configureAppDiagnostics({ enabled: true }), false],
    ["cancel_clone_repository", () => commands.cancelCloneRepository({ parent: "/p", directoryName: "d" }), false],
    ["github_cli_available", () => special.githubCliAvailable(), false],
    ["app_diagnostics_log_path", () => commands.appDiagnosticsLogPath(), undefined],
    ["default clone folder", () => defaultCloneFolder(), null],
    ["list_installed_terminal_shells", () => special.listInstalledTerminalShells(), { shells: [], defaultShell: null }],
    ["list_worktrees", () => commands.listWorktrees({ path: "/src/app" }), [
      { path: "/src/app", name: "app", head: null, branch: null, sourceBranch: null, bare: false, detached: false, prunable: false, stale: false },
    ]],
    ["list_worktrees of a path without components", () => commands.listWorktrees({ path: "/" }), [
      { path: "/", name: "Repository", head: null, branch: null, sourceBranch: null, bare: false, detached: false, prunable: false, stale: false },
    ]],
    ["query_working_tree_status", () => special.queryWorkingTreeStatus("/src/app", 7),
      { contractVersion: 1, generation: 7, repository: placeholder("/src/app", "app"), entries: [], countsPending: false }],
    ["query_repository_file_tree", () => commands.queryRepositoryFileTree({ path: "/src/app", generation: 3 }),
      { contractVersion: 1, generation: 3, repository: placeholder("/src/app", "app"), entries: [] }],
    ["query_commit_history", () => commands.queryCommitHistory({ path: "/r", query: "", generation: 4, pinnedBranches: [] }),
      { contractVersion: 1, generation: 4, repository: placeholder("/r", "r"), commits: [], nextCursor: null }],
    ["query_commit_search", () => commands.queryCommitSearch({ path: "/r", query: "", searchQuery: "x", includeBody: false, generation: 5, pinnedBranches: [] }),
      { contractVersion: 1, generation: 5, repository: placeholder("/r", "r"), matches: [] }],
    ["query_repository_references", () => commands.queryRepositoryReferences({ path: "/r", query: "main" }),
      { contractVersion: 1, query: "main", totalReferences: 0, matchedReferences: 0, localBranchNames: [], references: [], parsedTerms: [], diagnostics: [] }],
  ];
  it.each(answers)("%s answers without the backend", async (_name, call, expected) => {
    await expect(call()).resolves.toEqual(expected);
  });

  const failures: [string, () => Promise<unknown>, string][] = [
    ["query_commit_details", () => commands.queryCommitDetails({ path: "/r", commit: "x", generation: 1 }), "Commit review requires the native application."],
    ["query_compare_diff_details", () => commands.queryCompareDiffDetails({ path: "/r", base: "a", target: "b", generation: 1 }), "Compare diff requires the native application."],
    ["choosing a repository folder", () => chooseRepositoryFolder(), "Opening repositories requires the native application."],
    ["choosing a clone parent", () => chooseCloneParent("/p"), "Cloning repositories requires the native application."],
    ["choosing a worktree parent", () => chooseWorktreeParent("/p"), "Creating worktrees requires the native application."],
    ["open_local_file", () => commands.openLocalFile({ path: "/f" }), "Opening local files requires the desktop app"],
    ["reveal_local_file", () => commands.revealLocalFile({ path: "/f" }), "Showing local files requires the desktop app"],
    ["a command without a fallback", () => commands.queryLineBlame({ path: "/r", revision: "HEAD", filePath: "f", startLine: 1, endLine: 2, generation: 1 }), "The Vellumark window shell is not available in this page."],
  ];
  it.each(failures)("%s fails with its text", async (_name, call, message) => {
    await expect(call()).rejects.toSatisfy((error: unknown) =>
      String(error instanceof Error ? error.message : error).startsWith(message),
    );
  });

  it("opens links in a new browser window without opener or referrer, after the URL checks", async () => {
    await special.openExternalUrl("HTTPS://example.com/a");
    await special.openHostingUrl("https://github.com/o/r/pull/1");
    await special.openSupportUrl("mailto:help@example.com");
    await expect(special.openExternalUrl("file:///etc/passwd")).rejects.toThrow("unsupported external URL");
    await expect(special.openHostingUrl("https://example.com/o/r")).rejects.toThrow("unsupported hosting provider URL");
    await expect(special.openHostingUrl("http://github.com/o/r")).rejects.toThrow("unsupported hosting provider URL");
    expect(opened).toEqual([
      ["HTTPS://example.com/a", "_blank", "noopener,noreferrer"],
      ["https://github.com/o/r/pull/1", "_blank", "noopener,noreferrer"],
      ["mailto:help@example.com", "_blank", "noopener,noreferrer"],
    ]);
  });
});

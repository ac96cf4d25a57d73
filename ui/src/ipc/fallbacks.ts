// What the wrappers give when the page runs outside the native shell (a plain browser during
// development). Commands without an entry fail, because the raw call fails.
import { CONTRACT_VERSION } from "./contract";
import type { ReferenceQueryResult } from "./generated/commandResults";

type Args = Record<string, unknown>;
export type Fallback = (args: Args) => unknown;

export class NativeOnlyError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "NativeOnlyError";
  }
}

const fail = (message: string): Fallback => () => {
  throw new NativeOnlyError(message);
};

// The last component of a path ("Repository" when there is none).
export function repositoryNameOf(path: string): string {
  const parts = path.split(/[\\/]/).filter((part) => part.length > 0);
  return parts.length > 0 ? parts[parts.length - 1] : "Repository";
}

export function placeholderRepository(path: string) {
  return {
    name: repositoryNameOf(path),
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
  };
}

const pathOf = (args: Args) => (typeof args.path === "string" ? args.path : "");

function repositoryPage(args: Args, extra: Record<string, unknown>) {
  return {
    contractVersion: CONTRACT_VERSION,
    generation: args.generation,
    repository: placeholderRepository(pathOf(args)),
    ...extra,
  };
}

const nothing: Fallback = () => undefined;

/** The reference listing of a repository without references, as the backend writes it. */
export const emptyReferenceListing = (query: string): ReferenceQueryResult => ({
  contractVersion: CONTRACT_VERSION,
  query,
  totalReferences: 0,
  matchedReferences: 0,
  localBranchNames: [],
  references: [],
  parsedTerms: [],
  diagnostics: [],
});

export const FALLBACKS: Readonly<Record<string, Fallback>> = {
  show_main_window: nothing,
  save_repository_session: nothing,
  clear_git_operation_log: nothing,
  open_app_diagnostics_log: nothing,
  record_update_check_diagnostic: nothing,
  open_repository_in_ide: nothing,
  configure_web_inspector: nothing,
  bootstrap_repository_state: () => ({
    contractVersion: CONTRACT_VERSION,
    currentRepository: null,
    openRepositories: [],
    recentRepositories: [],
    launchFailure: null,
  }),
  query_git_operation_log: () => [],
  list_installed_ide_applications: () => [],
  list_stashes: () => [],
  list_reflog: () => [],
  cancel_git_operation: () => false,
  configure_app_diagnostics: () => false,
  cancel_clone_repository: () => false,
  github_cli_available: () => false,
  app_diagnostics_log_path: nothing,
  list_installed_terminal_shells: () => ({ shells: [], defaultShell: null }),
  list_worktrees: (args) => [
    {
      path: pathOf(args),
      name: repositoryNameOf(pathOf(args)),
      head: null,
      branch: null,
      sourceBranch: null,
      bare: false,
      detached: false,
      prunable: false,
      stale: false,
    },
  ],
  query_working_tree_status: (args) => repositoryPage(args, { entries: [], countsPending: false }),
  query_repository_file_tree: (args) => repositoryPage(args, { entries: [] }),
  query_commit_history: (args) => repositoryPage(args, { commits: [], nextCursor: null }),
  query_commit_search: (args) => repositoryPage(args, { matches: [] }),
  query_repository_references: (args) => emptyReferenceListing(args.query as string),
  query_commit_details: fail("Commit review requires the native application."),
  query_compare_diff_details: fail("Compare diff requires the native application."),
  open_local_file: fail("Opening local files requires the desktop app"),
  reveal_local_file: fail("Showing local files requires the desktop app"),
};

export const OPEN_REPOSITORY_NEEDS_NATIVE =
  "Opening repositories requires the native application. Start the desktop build with ./run-app to open a repository.";
export const CLONE_NEEDS_NATIVE = "Cloning repositories requires the native application.";
export const WORKTREE_NEEDS_NATIVE = "Creating worktrees requires the native application.";

// Outside the shell a link opens in a new browser window without opener or referrer.
export function openInBrowser(url: string): void {
  if (typeof window !== "undefined") window.open(url, "_blank", "noopener,noreferrer");
}

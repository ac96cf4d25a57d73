// The branch and tag flows wired to the window: the backend's commands, the action frame's
// workspace, the history they jump in, and the reference listing the menus read from.
import { actionDialogs, actionHost } from "../actions/windowHost";
import { historyFilters } from "../history/filter/historyFilters";
import { historyList } from "../history/list/historyController";
import type { CommitReference } from "../history/types";
import {
  changeBranchUpstream,
  createBranch,
  createTag,
  deleteBranch,
  deleteBranchAndWorktree,
  deleteRemoteBranch,
  deleteTag as deleteTagCommand,
  inlineFailureText,
  openHostingUrl,
  planBranchDeletion,
  queryBranchUpstream,
  renameBranch,
  renameTag,
  resetExistingBranch as resetExistingBranchCommand,
  resolveTagShorthand,
} from "../ipc";
import type { ReferenceEntry } from "../ipc/generated/commandResults";
import { samePath } from "../repository/types";
import { workspace } from "../store/workspace";
import { togglePinnedBranch } from "./pinnedBranches";
import {
  deleteLocalBranch,
  deleteTag,
  goToReferenceHead,
  openCreateBranch,
  openCreateTag,
  openRenameBranch,
  openRenameTag,
  openUpstream,
  resetExistingBranch,
  submitBranchEditor,
  submitTagEditor,
  type ReferenceActionDependencies,
  type ReferenceBackend,
} from "./referenceActions";
import { referenceUi, type BranchEditor, type TagEditor } from "./referenceEditors";
import { referenceCommit, type ReferenceMenuAction } from "./referenceMenus";
import { referenceOverlay } from "./referenceOverlay";
import { newReferenceEntry } from "./referenceTree";
import { runSyncMenuAction } from "../sync/syncController";
import type { TagShorthandResolution } from "./referenceRecords";

const backend: ReferenceBackend = {
  createBranch,
  resetExistingBranch: resetExistingBranchCommand,
  renameBranch,
  queryBranchUpstream,
  changeBranchUpstream,
  planBranchDeletion,
  deleteBranch,
  deleteBranchAndWorktree,
  resolveTagShorthand,
  createTag,
  renameTag,
  deleteTag: deleteTagCommand,
  deleteRemoteBranch,
};

export const referenceDependencies: ReferenceActionDependencies = {
  host: actionHost,
  backend,
  dialogs: actionDialogs,
  ui: referenceUi,
  overlay: referenceOverlay,
  places: {
    jumpTo: (commit) => historyList.jumpTo(commit),
    selectUnlisted: (commit) => historyList.goToReflogCommit(commit),
    localBranches: () => listedLocalBranches(workspace.getState().activeRepository?.path ?? ""),
    leaveRemovedWorktree(removedPath, next) {
      const state = workspace.getState();
      const removedTab = state.tabs.find((tab) => samePath(tab.path, removedPath));
      if (samePath(state.activeRepository?.path, removedPath)) workspace.goToWorktree(next.path);
      if (removedTab) workspace.closeTab(removedTab.path);
    },
  },
};

let listed: { path: string; references: readonly ReferenceEntry[] } = { path: "", references: [] };

/** The latest reference listing of a repository: the graph's badges find their entries in it. */
export function rememberReferences(path: string, references: readonly ReferenceEntry[]): void {
  listed = { path, references };
  referenceOverlay.reconcile(path, references);
}

/** The local branches of the latest listing of a repository. */
export const listedLocalBranches = (path: string): string[] =>
  listed.path === path ? listed.references.filter((entry) => entry.kind === "branch").map((entry) => entry.displayName) : [];

/** How many local tags of the latest listing stand on `commit`. */
export const listedTagsOn = (path: string, commit: string): number =>
  listed.path === path ? listed.references.filter((entry) => entry.kind === "tag" && entry.local && (entry.peeledTarget ?? entry.target) === commit).length : 0;

/** A graph badge's listing entry; a badge the listing does not know yet stands on its row's commit. */
export function entryForBadge(path: string, reference: CommitReference, commit: string): ReferenceEntry {
  const prefix = reference.kind === "branch" ? "refs/heads/" : reference.kind === "tag" ? "refs/tags/" : "refs/remotes/";
  const known = listed.path === path ? listed.references.find((entry) => entry.fullName === prefix + reference.name) : undefined;
  return (
    known ??
    newReferenceEntry(prefix + reference.name, reference.name, reference.kind, commit, {
      upstream: reference.upstream,
      ahead: reference.ahead,
      behind: reference.behind,
      local: reference.local,
      remoteNames: reference.remoteNames,
    })
  );
}

export const submitEditor = (editor: BranchEditor | TagEditor, value: string): Promise<void> =>
  editor.type === "branch" ? submitBranchEditor(referenceDependencies, editor, value) : submitTagEditor(referenceDependencies, editor, value);

export const resetBranchFromBanner = (branch: string, startPoint: string): Promise<void> =>
  resetExistingBranch(referenceDependencies, branch, startPoint);

/** The shorthand's live resolution while the tag editor is typed in. */
export const resolveShorthand = (path: string, input: string, target: string): Promise<TagShorthandResolution> =>
  backend.resolveTagShorthand({ path, input, target });

async function copyName(name: string, what: "branch" | "tag"): Promise<void> {
  try {
    await navigator.clipboard.writeText(name);
  } catch (failure) {
    workspace.setError(`Could not copy ${what} name: ${inlineFailureText(failure)}`);
  }
}

/** A click on a sidebar leaf: its commit in the history, or why the history has none. */
export const goToReference = (entry: ReferenceEntry): Promise<void> =>
  goToReferenceHead(referenceDependencies, { name: entry.displayName, kind: entry.kind }, referenceCommit(entry));

export function runReferenceMenuAction(action: ReferenceMenuAction): void {
  const deps = referenceDependencies;
  switch (action.kind) {
    case "goToCommit":
      void goToReferenceHead(deps, action.reference, action.commit);
      return;
    case "filterReference": {
      const path = workspace.getState().activeRepository?.path;
      if (path) historyFilters.addContextTerm(path, action.term, action.replace);
      return;
    }
    case "copyName":
      void copyName(action.name, action.what);
      return;
    case "openHostingUrl":
      openHostingUrl(action.url).catch((failure: unknown) => workspace.setError(inlineFailureText(failure)));
      return;
    case "togglePin": {
      const path = workspace.getState().activeRepository?.path;
      if (!path) return;
      togglePinnedBranch(path, action.branch);
      workspace.invalidate("references");
      return;
    }
    case "renameBranch":
      openRenameBranch(deps, action.branch, action.target, action.placement);
      return;
    case "changeUpstream":
      void openUpstream(deps, action.branch, action.target, action.placement);
      return;
    case "deleteLocalBranch":
      void deleteLocalBranch(deps, action.branch, action.remotes);
      return;
    case "renameTag":
      openRenameTag(deps, action.tag, action.target, action.placement);
      return;
    case "deleteTag":
      void deleteTag(deps, action.tag, action.target);
      return;
    case "createBranch":
      void openCreateBranch(deps, action.commit);
      return;
    case "createTag":
      void openCreateTag(deps, action.commit);
      return;
    case "sync":
      runSyncMenuAction(action.run);
      return;
  }
}

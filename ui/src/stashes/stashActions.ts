// The stash flows: ask, run the stash command with the commit the list showed, put the list it
// answers in place of the shown one. They run in the frame every repository action runs in, so
// one runs at a time, a failure shows the backend's text and the repository and working tree
// are read again either way.
import { runRepositoryAction, type ActionDialogs, type ActionHost } from "../actions/actionFrame";
import { gitFailureOf } from "../ipc/errors";
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { FailureContext } from "../ipc/failurePresentation";
import type { WorkingTreeStatusEntry } from "../repository/types";
import type { StashEntry } from "../history/types";
import {
  createdMessage,
  DRAFT_STASH_MESSAGE,
  renameAnswer,
  renamedMessage,
  renamePrompt,
  stashChangeMessage,
  stashConfirmation,
  type StashChange,
} from "./stashTexts";

interface StashArguments {
  path: string;
  reference: string;
  expectedCommit: string;
}

/** The backend's stash commands; each answers the stash list as git now has it. */
export type StashBackend = Pick<CommandWrappers, "applyStash" | "popStash" | "deleteStash" | "renameStash" | "createStash">;

export interface StashActionDependencies {
  host: ActionHost;
  backend: StashBackend;
  dialogs: ActionDialogs;
  /** Puts the answered list in place of the shown one. */
  showStashes(path: string, stashes: StashEntry[]): void;
  /** The tracked files with uncommitted changes, as the working tree was last read. */
  changedFiles(): readonly string[];
  /** The files a stash changes; fails when they cannot be read. */
  stashFiles(path: string, stash: StashEntry): Promise<readonly string[]>;
}

/** The tracked files whose changes are not committed (staged or not), each once. */
export function changedTrackedFiles(entries: readonly WorkingTreeStatusEntry[]): string[] {
  const files: string[] = [];
  for (const entry of entries) {
    if (entry.ignored || entry.untracked || !(entry.staged || entry.unstaged)) continue;
    if (!files.includes(entry.path)) files.push(entry.path);
  }
  return files;
}

/** "a.txt has local changes", "a.txt and b.txt have ...", "a.txt and 2 other files have ...". */
export function localChangesInWords(files: readonly string[]): string {
  if (files.length === 1) return `${files[0]} has local changes`;
  if (files.length === 2) return `${files[0]} and ${files[1]} have local changes`;
  return `${files[0]} and ${files.length - 1} other files have local changes`;
}

// Applying or popping over uncommitted changes: the failure names the changed files the stash
// also changes (all changed files when its own cannot be read) and offers to stash them first.
async function overLocalChanges(deps: StashActionDependencies, path: string, stash: StashEntry, context: FailureContext): Promise<void> {
  const changed = deps.changedFiles();
  if (changed.length === 0) return;
  const touched = await deps.stashFiles(path, stash).catch(() => changed);
  const both = changed.filter((file) => touched.includes(file));
  const named = both.length > 0 ? both : changed;
  context.because = localChangesInWords(named);
  context.waysOut = (failure) => (failure === "unclassified" ? [{ label: "Stash changes first", run: () => void stashChanges(deps) }] : []);
}

const change = {
  apply: (backend: StashBackend) => backend.applyStash,
  pop: (backend: StashBackend) => backend.popStash,
  delete: (backend: StashBackend) => backend.deleteStash,
} satisfies Record<StashChange, (backend: StashBackend) => (args: StashArguments) => Promise<StashEntry[]>>;

const STASH_VERB: Record<StashChange, string> = { apply: "Apply", pop: "Pop", delete: "Delete" };

export function changeStash(deps: StashActionDependencies, kind: StashChange, stash: StashEntry): Promise<void> {
  // Read by the frame once the flow failed: the flow adds what stood in the way.
  const failure: FailureContext = { action: `${kind === "delete" ? "drop" : kind} ${stash.reference}` };
  return runRepositoryAction(
    deps.host,
    async (path) => {
      const verb = `${STASH_VERB[kind]} ${stash.reference}`;
      if (!(await deps.dialogs.confirm(stashConfirmation(kind, stash), { title: verb, okLabel: verb, destructive: kind === "delete" }))) return null;
      let stashes: StashEntry[];
      try {
        stashes = await change[kind](deps.backend)({ path, reference: stash.reference, expectedCommit: stash.commit });
      } catch (refused) {
        if (kind !== "delete" && gitFailureOf(refused) === "unclassified") await overLocalChanges(deps, path, stash, failure);
        throw refused;
      }
      deps.showStashes(path, stashes);
      return { repository: await deps.host.reread(path), select: null, message: stashChangeMessage(kind, stash.reference) };
    },
    failure,
  );
}

export function renameStash(deps: StashActionDependencies, stash: StashEntry): Promise<void> {
  return runRepositoryAction(deps.host, async (path) => {
    const asked = { title: "Rename stash", okLabel: "Rename stash", fieldLabel: "Stash message" };
    const message = renameAnswer(await deps.dialogs.prompt(renamePrompt(stash.reference), stash.message, asked), stash.message);
    if (message === null) return null;
    const stashes = await deps.backend.renameStash({ path, reference: stash.reference, expectedCommit: stash.commit, message });
    deps.showStashes(path, stashes);
    return { repository: await deps.host.reread(path), select: null, message: renamedMessage(message) };
  });
}

/** The draft row's "Stash changes": everything, untracked files included, under a fixed message. */
export function stashChanges(deps: StashActionDependencies): Promise<void> {
  return runRepositoryAction(deps.host, async (path) => {
    const stashes = await deps.backend.createStash({ path, message: DRAFT_STASH_MESSAGE });
    deps.showStashes(path, stashes);
    return { repository: await deps.host.reread(path), select: null, message: createdMessage(stashes) };
  });
}

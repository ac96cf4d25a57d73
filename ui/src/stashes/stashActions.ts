// The stash flows: ask, run the stash command with the commit the list showed, put the list it
// answers in place of the shown one. They run in the frame every repository action runs in, so
// one runs at a time, a failure shows the backend's text and the repository and working tree
// are read again either way.
import { runRepositoryAction, type ActionDialogs, type ActionHost } from "../actions/actionFrame";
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
export interface StashBackend {
  applyStash(args: StashArguments): Promise<StashEntry[]>;
  popStash(args: StashArguments): Promise<StashEntry[]>;
  deleteStash(args: StashArguments): Promise<StashEntry[]>;
  renameStash(args: StashArguments & { message: string }): Promise<StashEntry[]>;
  createStash(args: { path: string; message: string }): Promise<StashEntry[]>;
}

export interface StashActionDependencies {
  host: ActionHost;
  backend: StashBackend;
  dialogs: ActionDialogs;
  /** Puts the answered list in place of the shown one. */
  showStashes(path: string, stashes: StashEntry[]): void;
}

const change = {
  apply: (backend: StashBackend) => backend.applyStash,
  pop: (backend: StashBackend) => backend.popStash,
  delete: (backend: StashBackend) => backend.deleteStash,
} satisfies Record<StashChange, (backend: StashBackend) => (args: StashArguments) => Promise<StashEntry[]>>;

const STASH_VERB: Record<StashChange, string> = { apply: "Apply", pop: "Pop", delete: "Delete" };

export function changeStash(deps: StashActionDependencies, kind: StashChange, stash: StashEntry): Promise<void> {
  return runRepositoryAction(deps.host, async (path) => {
    const verb = `${STASH_VERB[kind]} ${stash.reference}`;
    if (!(await deps.dialogs.confirm(stashConfirmation(kind, stash), { title: verb, okLabel: verb, destructive: kind === "delete" }))) return null;
    const stashes = await change[kind](deps.backend)({ path, reference: stash.reference, expectedCommit: stash.commit });
    deps.showStashes(path, stashes);
    return { repository: await deps.host.reread(path), select: null, message: stashChangeMessage(kind, stash.reference) };
  });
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

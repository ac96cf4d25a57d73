// Optimistic badges: a branch or tag the user just created, renamed or deleted shows so at once,
// in the graph and in the sidebar, until the backend's answer and the next reference listing
// agree with it; a failed call takes its change back.
import type { CommitReference, HistoryCommit } from "../history/types";
import type { ReferenceEntry } from "../ipc/generated/commandResults";

export type ReferenceKindShown = "branch" | "tag";

export type OverlayChange =
  | { kind: "add"; refKind: ReferenceKindShown; name: string; commit: string }
  | { kind: "remove"; refKind: ReferenceKindShown; name: string }
  | { kind: "rename"; refKind: ReferenceKindShown; name: string; newName: string };

interface Held {
  id: number;
  path: string;
  change: OverlayChange;
  /** The backend did it; the entry goes once the listing shows it. */
  settled: boolean;
}

const fullName = (refKind: ReferenceKindShown, name: string) => (refKind === "branch" ? `refs/heads/${name}` : `refs/tags/${name}`);

/** Whether a reference listing already shows the change. */
function listingShows(change: OverlayChange, references: readonly ReferenceEntry[]): boolean {
  const has = (name: string) => references.some((entry) => entry.fullName === fullName(change.refKind, name));
  switch (change.kind) {
    case "add":
      return has(change.name);
    case "remove":
      return !has(change.name);
    case "rename":
      return has(change.newName) && !has(change.name);
  }
}

export function createReferenceOverlay() {
  let held: Held[] = [];
  let numbered = 0;
  let version = 0;
  const listeners = new Set<() => void>();
  const changed = () => {
    version += 1;
    for (const listener of listeners) listener();
  };

  const changesFor = (path: string) => held.filter((item) => item.path === path).map((item) => item.change);

  return {
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    version: () => version,

    /** Shows a change at once; the handle settles it or takes it back. */
    hold(path: string, change: OverlayChange): { settle(): void; undo(): void } {
      numbered += 1;
      const id = numbered;
      held = [...held, { id, path, change, settled: false }];
      changed();
      return {
        settle: () => {
          held = held.map((item) => (item.id === id ? { ...item, settled: true } : item));
          changed();
        },
        undo: () => {
          held = held.filter((item) => item.id !== id);
          changed();
        },
      };
    },

    /** A fresh listing arrived: settled changes it already shows are no longer needed. */
    reconcile(path: string, references: readonly ReferenceEntry[]): void {
      const kept = held.filter((item) => !(item.path === path && item.settled && listingShows(item.change, references)));
      if (kept.length === held.length) return;
      held = kept;
      changed();
    },

    commits(path: string, commits: HistoryCommit[]): HistoryCommit[] {
      const changes = changesFor(path);
      return changes.length === 0 ? commits : applyToCommits(commits, changes);
    },

    references(path: string, references: ReferenceEntry[]): ReferenceEntry[] {
      const changes = changesFor(path);
      return changes.length === 0 ? references : applyToReferences(references, changes);
    },

    clear(): void {
      held = [];
      changed();
    },
  };
}

export type ReferenceOverlay = ReturnType<typeof createReferenceOverlay>;

const badge = (refKind: ReferenceKindShown, name: string): CommitReference => ({
  kind: refKind,
  name,
  local: true,
  remoteNames: [],
  upstream: null,
  ahead: 0,
  behind: 0,
});

function changeReferences(refs: readonly CommitReference[], commit: string, id: string, change: OverlayChange): CommitReference[] {
  const same = (ref: CommitReference, name: string) => ref.kind === change.refKind && ref.name === name;
  switch (change.kind) {
    case "add":
      return id === commit && !refs.some((ref) => same(ref, change.name)) ? [...refs, badge(change.refKind, change.name)] : [...refs];
    case "remove":
      return refs.filter((ref) => !same(ref, change.name));
    case "rename":
      return refs.map((ref) => (same(ref, change.name) ? { ...ref, name: change.newName } : ref));
  }
}

export function applyToCommits(commits: HistoryCommit[], changes: readonly OverlayChange[]): HistoryCommit[] {
  return commits.map((commit) => {
    let refs = commit.references;
    for (const change of changes) refs = changeReferences(refs, change.kind === "add" ? change.commit : "", commit.id, change);
    const same = refs.length === commit.references.length && refs.every((ref, i) => ref === commit.references[i]);
    return same ? commit : { ...commit, references: refs };
  });
}

const entryFor = (refKind: ReferenceKindShown, name: string, commit: string): ReferenceEntry => ({
  fullName: fullName(refKind, name),
  displayName: name,
  kind: refKind,
  target: commit,
  peeledTarget: null,
  upstream: null,
  ahead: 0,
  behind: 0,
  local: true,
  remoteNames: [],
  tagCreatedAt: null,
  tagAuthorName: null,
  tagAuthorEmail: null,
  headAuthoredAt: null,
  headAuthorName: null,
  headAuthorEmail: null,
});

export function applyToReferences(references: ReferenceEntry[], changes: readonly OverlayChange[]): ReferenceEntry[] {
  let list = references;
  for (const change of changes) {
    const name = fullName(change.refKind, change.name);
    switch (change.kind) {
      case "add":
        if (!list.some((entry) => entry.fullName === name)) list = [...list, entryFor(change.refKind, change.name, change.commit)];
        break;
      case "remove":
        list = list.filter((entry) => entry.fullName !== name);
        break;
      case "rename":
        list = list.map((entry) =>
          entry.fullName === name ? { ...entry, fullName: fullName(change.refKind, change.newName), displayName: change.newName } : entry,
        );
        break;
    }
  }
  return list;
}

export const referenceOverlay = createReferenceOverlay();

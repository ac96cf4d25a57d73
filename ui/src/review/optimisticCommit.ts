// A commit being created, shown as the draft row with its subject until the history holds it.
// Once the backend names the new commit, the entry waits for a history load of the next
// history version; that load either contains the commit (the entry goes, and the caller may
// select the commit) or not (the entry goes all the same).

export interface PendingCommit {
  subject: string;
  parentId: string | null;
  commitId: string | null;
  /** The history version whose load settles the entry; none until the commit exists. */
  awaitedVersion: number | null;
}

export class OptimisticCommits {
  private readonly entries = new Map<string, PendingCommit>();
  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  get = (path: string): PendingCommit | null => this.entries.get(path) ?? null;

  private changed(): void {
    for (const listener of this.listeners) listener();
  }

  begin(path: string, subject: string, parentId: string | null): void {
    this.entries.set(path, { subject, parentId, commitId: null, awaitedVersion: null });
    this.changed();
  }

  /** The commit exists; `currentVersion` is the history version before the views are told. */
  resolve(path: string, commitId: string, currentVersion: number): void {
    const entry = this.entries.get(path);
    if (!entry) return;
    this.entries.set(path, { ...entry, commitId, awaitedVersion: currentVersion + 1 });
    this.changed();
  }

  cancel(path: string): void {
    if (this.entries.delete(path)) this.changed();
  }

  /**
   * A history load of `version` ended with `loadedIds`. Answers the commit to select when the
   * entry settled with its commit loaded, else null.
   */
  historyLoaded(path: string, version: number, loadedIds: readonly string[]): string | null {
    const entry = this.entries.get(path);
    if (!entry || entry.commitId === null || entry.awaitedVersion === null || version < entry.awaitedVersion) return null;
    this.entries.delete(path);
    this.changed();
    return loadedIds.includes(entry.commitId) ? entry.commitId : null;
  }
}

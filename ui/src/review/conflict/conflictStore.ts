// The conflict view's state for the window: the last conflict state of every file read, the
// planned blocks per file until they are written, and the accept and choose actions.
import { errorMessage } from "../../ipc";
import {
  acceptResolutions,
  completedBlocks,
  plannedBlock,
  sideLines,
  type ConflictBackend,
  type ConflictResolutionState,
  type PlannedBlock,
} from "./conflictPlan";

export interface ConflictViewState {
  path: string | null;
  state: ConflictResolutionState | null;
  loading: boolean;
  error: string | null;
  /** The outside-change refusal or a failed write or staging, shown until the next action. */
  actionError: string | null;
  planned: ReadonlyMap<string, ReadonlyMap<number, PlannedBlock>>;
  version: number;
}

export interface ConflictHost {
  repositoryPath(): string | null;
  stage(paths: string[]): Promise<unknown>;
  /** After a file was written and staged: show its staged side. */
  showStaged(filePath: string): void;
  refreshWorkingTree(): void;
  /** The repository's error line. */
  reportError(text: string): void;
}

const INITIAL: ConflictViewState = { path: null, state: null, loading: false, error: null, actionError: null, planned: new Map(), version: 0 };

export class ConflictStore {
  private value: ConflictViewState = INITIAL;
  private readonly listeners = new Set<() => void>();
  private readonly last = new Map<string, ConflictResolutionState>();
  private generation = 0;

  constructor(
    private readonly backend: ConflictBackend,
    private readonly host: ConflictHost,
  ) {}

  getState = (): ConflictViewState => this.value;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  private set(patch: Partial<ConflictViewState>): void {
    this.value = { ...this.value, ...patch, version: this.value.version + 1 };
    for (const listener of this.listeners) listener();
  }

  /** Another repository or operation: nothing planned stays. */
  reset(): void {
    this.generation += 1;
    this.last.clear();
    this.set(INITIAL);
  }

  /** Shows a conflicted file; a file with planned blocks shows the state they were planned on. */
  async show(filePath: string): Promise<void> {
    const path = this.host.repositoryPath();
    if (path === null) return;
    const generation = ++this.generation;
    const stored = this.last.get(filePath) ?? null;
    if (stored && this.value.planned.has(filePath)) {
      this.set({ path: filePath, state: stored, loading: false, error: null });
      return;
    }
    this.set({ path: filePath, state: stored, loading: stored === null, error: null, actionError: null });
    try {
      const state = await this.backend.read({ path, filePath });
      if (generation !== this.generation) return;
      this.last.set(filePath, state);
      this.set({ state, loading: false });
    } catch (failure) {
      if (generation === this.generation) this.set({ loading: false, error: errorMessage(failure), state: null });
    }
  }

  plannedFor = (filePath: string): ReadonlyMap<number, PlannedBlock> => this.value.planned.get(filePath) ?? new Map();

  setBlock(filePath: string, block: PlannedBlock): void {
    const current = this.plannedFor(filePath).get(block.conflictIndex);
    if (current && JSON.stringify(current) === JSON.stringify(block)) return;
    const planned = new Map(this.value.planned);
    const blocks = new Map(this.plannedFor(filePath));
    blocks.set(block.conflictIndex, block);
    planned.set(filePath, new Map([...blocks].sort(([left], [right]) => left - right)));
    this.set({ planned });
  }

  /** "Pick all from": every block of the file becomes that side. */
  pickAll(filePath: string, side: "current" | "incoming"): void {
    const state = this.last.get(filePath);
    if (!state) return;
    const planned = new Map(this.value.planned);
    planned.set(filePath, new Map(state.conflicts.map((region) => [region.index, plannedBlock(region.index, sideLines(region, side))])));
    this.set({ planned });
  }

  /** Writes the file's planned blocks (the default for the rest), then stages it. */
  async accept(filePath: string, showAfter = true): Promise<boolean> {
    const path = this.host.repositoryPath();
    const reviewed = this.last.get(filePath) ?? null;
    if (path === null) return false;
    const blocks = reviewed ? completedBlocks(reviewed, this.plannedFor(filePath)) : [];
    this.set({ actionError: null });
    const outcome = await acceptResolutions({ ...this.backend, stage: (args) => this.host.stage(args.paths) }, path, [{ filePath, reviewed, blocks }]);
    for (const [file, state] of outcome.states) this.last.set(file, state);
    if (!outcome.ok) {
      if (outcome.reopened !== null) {
        const planned = new Map(this.value.planned);
        planned.delete(outcome.reopened);
        this.set({ planned, state: this.last.get(outcome.reopened) ?? this.value.state });
      }
      this.set({ actionError: outcome.message });
      this.host.reportError(outcome.message);
      this.host.refreshWorkingTree();
      return false;
    }
    const planned = new Map(this.value.planned);
    planned.delete(filePath);
    this.last.delete(filePath);
    this.set({ planned, state: null, path: null });
    if (showAfter) this.host.showStaged(filePath);
    return true;
  }

  /** Before an operation continues: every file with planned blocks is written and staged. */
  async writeAllPlanned(): Promise<boolean> {
    for (const filePath of [...this.value.planned.keys()]) if (!(await this.accept(filePath, false))) return false;
    return true;
  }

  /** A delete/modify choice, applied at once from the latest state, then staged. */
  async choose(filePath: string, choice: "current" | "incoming"): Promise<void> {
    const path = this.host.repositoryPath();
    if (path === null) return;
    try {
      const latest = await this.backend.read({ path, filePath });
      await this.backend.apply({ path, filePath, conflictIndex: 0, choice, customContent: null, expectedWorktree: latest.worktree });
      await this.host.stage([filePath]);
      this.last.delete(filePath);
      this.set({ state: null, path: null, actionError: null });
      this.host.showStaged(filePath);
    } catch (failure) {
      this.set({ actionError: errorMessage(failure) });
      this.host.refreshWorkingTree();
    }
  }
}

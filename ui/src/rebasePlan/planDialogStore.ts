// The interactive rebase plan dialog's state: loading the plan, re-basing it (every row back to
// a pick), editing the rows, and starting the rebase with them. Its requests' failures stay in
// the dialog; only a failed first load goes to the repository's error line.
import { inlineFailureText } from "../ipc";
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { ActionHost } from "../actions/actionFrame";
import type { InteractiveRebaseTodoPlan } from "../ipc";
import { canStart, pickedItems, todoItems, type PlanItem } from "./planItems";

export interface PlanDialogState {
  path: string;
  branch: string;
  /** Null while the first plan loads. */
  plan: InteractiveRebaseTodoPlan | null;
  items: PlanItem[];
  running: boolean;
  error: string | null;
}

export type PlanDialogBackend = Pick<CommandWrappers, "planInteractiveRebaseTodo" | "executeInteractiveRebaseTodo">;

export class PlanDialogStore {
  private state: PlanDialogState | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly host: ActionHost,
    private readonly backend: PlanDialogBackend,
  ) {}

  getState = (): PlanDialogState | null => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The branch menu's "Interactive rebase…": the plan from the default base. */
  async open(branch: string): Promise<void> {
    const repository = this.host.repository();
    if (!repository || this.host.pending() || this.state !== null) return;
    const path = repository.path;
    this.set({ path, branch, plan: null, items: [], running: true, error: null });
    try {
      const plan = await this.backend.planInteractiveRebaseTodo({ path, base: null });
      const current = this.getState();
      if (current?.path === path) this.set({ ...current, plan, items: pickedItems(plan.commits), running: false });
    } catch (failure) {
      this.set(null);
      this.host.setError(inlineFailureText(failure));
    }
  }

  /** Another base: the plan again from there, every row a pick. */
  async chooseBase(base: string): Promise<void> {
    const state = this.state;
    if (state === null || state.running) return;
    this.set({ ...state, running: true, error: null });
    try {
      const plan = await this.backend.planInteractiveRebaseTodo({ path: state.path, base });
      if (this.state !== null) this.set({ ...this.state, plan, items: pickedItems(plan.commits), running: false });
    } catch (failure) {
      if (this.state !== null) this.set({ ...this.state, running: false, error: inlineFailureText(failure) });
    }
  }

  setItems(items: PlanItem[]): void {
    if (this.state !== null && !this.state.running) this.set({ ...this.state, items });
  }

  /** Refused while a request runs. */
  close(): void {
    if (this.state !== null && !this.state.running) this.set(null);
  }

  async start(): Promise<void> {
    const state = this.state;
    const host = this.host;
    if (state === null || state.plan === null || !canStart(state.items, state.running) || host.pending()) return;
    const plan = state.plan;
    this.set({ ...state, running: true, error: null });
    host.setPending(true);
    host.clearFeedback();
    try {
      const result = await this.backend.executeInteractiveRebaseTodo({ path: state.path, base: plan.base, expectedHead: plan.head, items: todoItems(state.items) });
      this.set(null);
      host.applyRepository(result.repository);
      if (host.repository()?.path === state.path) {
        host.markChanged();
        host.select({ kind: "commit", id: result.commit });
        host.refreshWorkingTree();
      }
    } catch (failure) {
      if (this.state !== null) this.set({ ...this.state, running: false, error: inlineFailureText(failure) });
    } finally {
      await host.refreshOperationLog(state.path).catch(() => undefined);
      host.setPending(false);
    }
  }

  private set(next: PlanDialogState | null): void {
    this.state = next;
    for (const listener of this.listeners) listener();
  }
}

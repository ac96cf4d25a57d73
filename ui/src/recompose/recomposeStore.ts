// The recomposition session of the window: which branch is being recomposed and from which
// tip, and whether one of its steps runs (a step never starts while another runs).
export interface RecompositionSession {
  path: string;
  branch: string;
  startTip: string;
  safetyRef: string;
}

export interface RecomposeState {
  session: RecompositionSession | null;
  running: boolean;
}

export class RecomposeStore {
  private state: RecomposeState = { session: null, running: false };
  private readonly listeners = new Set<() => void>();

  getState = (): RecomposeState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  start(session: RecompositionSession): void {
    this.set({ session, running: this.state.running });
  }

  end(): void {
    if (this.state.session !== null) this.set({ session: null, running: this.state.running });
  }

  setRunning(running: boolean): void {
    if (this.state.running !== running) this.set({ ...this.state, running });
  }

  private set(next: RecomposeState): void {
    this.state = next;
    for (const listener of this.listeners) listener();
  }
}

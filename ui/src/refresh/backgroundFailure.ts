// The last failure of an automatic fetch of the active repository, shown as a quiet badge in the
// title bar rather than as a toast: the user did not start the run, so it interrupts nothing.
// The badge opens the sentence, its ways out and git's output on request.
import type { FailureTone } from "../ipc/failurePresentation";

export interface BackgroundFailure {
  path: string;
  /** The badge's words ("origin unreachable", "Fetch paused"). */
  badge: string;
  tone: FailureTone;
  text: string;
  details: string | null;
}

export class BackgroundFailures {
  private shown: BackgroundFailure | null = null;
  private readonly listeners = new Set<() => void>();

  getState = (): BackgroundFailure | null => this.shown;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  report(failure: BackgroundFailure): void {
    this.set(failure);
  }

  /** A later run of the same repository went through, or another repository is shown. */
  clear(path?: string): void {
    if (this.shown === null || (path !== undefined && this.shown.path !== path)) return;
    this.set(null);
  }

  private set(next: BackgroundFailure | null): void {
    this.shown = next;
    for (const listener of this.listeners) listener();
  }
}

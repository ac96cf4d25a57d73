// The open merge preview: none until a plan opens it, closed again by its merge, its close
// button or any other selection.
import { useSyncExternalStore } from "react";
import type { MergePreviewControl } from "./mergeActions";
import type { MergePreview } from "./mergeTexts";

export class MergePreviewStore implements MergePreviewControl {
  private preview: MergePreview | null = null;
  private readonly listeners = new Set<() => void>();

  current = (): MergePreview | null => this.preview;

  open = (preview: MergePreview): void => this.set(preview);

  close = (): void => this.set(null);

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(preview: MergePreview | null): void {
    if (preview === this.preview) return;
    this.preview = preview;
    for (const listener of this.listeners) listener();
  }
}

export function useMergePreview(store: MergePreviewStore): MergePreview | null {
  return useSyncExternalStore(store.subscribe, store.current, store.current);
}

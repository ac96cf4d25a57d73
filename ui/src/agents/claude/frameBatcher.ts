// Collects items (streamed text) and hands them over together once per animation frame, or at
// once when something else must see them first.
export interface FrameScheduler {
  request(run: () => void): unknown;
  cancel(handle: unknown): void;
}

export const animationFrames: FrameScheduler = {
  request: (run) => (typeof requestAnimationFrame === "function" ? requestAnimationFrame(run) : setTimeout(run, 16)),
  cancel: (handle) => {
    if (typeof cancelAnimationFrame === "function") cancelAnimationFrame(handle as number);
    else clearTimeout(handle as ReturnType<typeof setTimeout>);
  },
};

export class FrameBatcher<T> {
  private items: T[] = [];
  private handle: unknown = null;

  constructor(
    private readonly scheduler: FrameScheduler,
    private readonly apply: (items: T[]) => void,
  ) {}

  push(item: T): void {
    this.items.push(item);
    this.handle ??= this.scheduler.request(() => {
      this.handle = null;
      this.flush();
    });
  }

  flush(): void {
    if (this.handle !== null) this.scheduler.cancel(this.handle);
    this.handle = null;
    if (this.items.length === 0) return;
    const items = this.items;
    this.items = [];
    this.apply(items);
  }

  /** Drops what was collected. */
  dispose(): void {
    if (this.handle !== null) this.scheduler.cancel(this.handle);
    this.handle = null;
    this.items = [];
  }
}

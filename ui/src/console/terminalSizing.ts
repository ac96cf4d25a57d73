// Size changes of one terminal reach the backend one call at a time: while a call runs only the
// latest wanted size is kept, and a size equal to the last one applied is never sent.

export interface TerminalSize {
  cols: number;
  rows: number;
}

export class ResizeCoalescer {
  private wanted: TerminalSize | null = null;
  private applied: TerminalSize | null = null;
  private inFlight = false;

  constructor(
    private readonly send: (size: TerminalSize) => Promise<void>,
    private readonly onFailure: (error: unknown) => void = () => undefined,
  ) {}

  request(size: TerminalSize): void {
    this.wanted = size;
    void this.pump();
  }

  private async pump(): Promise<void> {
    if (this.inFlight) return;
    while (this.wanted) {
      const size = this.wanted;
      this.wanted = null;
      if (this.applied && this.applied.cols === size.cols && this.applied.rows === size.rows) continue;
      this.inFlight = true;
      try {
        await this.send(size);
        this.applied = size;
      } catch (error) {
        this.onFailure(error);
      } finally {
        this.inFlight = false;
      }
    }
  }
}

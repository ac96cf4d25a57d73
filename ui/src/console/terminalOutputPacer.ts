// A terminal's output goes into the emulator, and the backend hears how much of it the emulator
// has processed, so it never sends more than the emulator can take: xterm drops what lies past
// its write buffer, and a deep queue keeps Ctrl+C's prompt waiting behind it. The lengths are
// UTF-16 code units, as the text arrived; the callbacks of one turn become one acknowledgement.

export interface OutputSink {
  write(data: string, processed: () => void): void;
}

export class TerminalOutputPacer {
  private processed = 0;
  private scheduled = false;
  private closed = false;

  constructor(
    private readonly sink: OutputSink,
    private readonly acknowledge: (length: number) => Promise<unknown>,
  ) {}

  write(data: string): void {
    if (data === "") return;
    this.sink.write(data, () => this.done(data.length));
  }

  // The session is gone: nothing more is acknowledged.
  close(): void {
    this.closed = true;
  }

  private done(length: number): void {
    if (this.closed) return;
    this.processed += length;
    if (this.scheduled) return;
    this.scheduled = true;
    queueMicrotask(() => {
      this.scheduled = false;
      const length = this.processed;
      this.processed = 0;
      if (this.closed || length === 0) return;
      // A lost acknowledgement only slows the backend down until it stops waiting.
      void this.acknowledge(length).catch(() => undefined);
    });
  }
}

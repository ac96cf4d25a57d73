// A terminal's output goes into the emulator, and the backend hears how much of it the emulator
// has processed, so it never sends more than the emulator can take: xterm drops what lies past
// its write buffer, and a deep queue keeps Ctrl+C's prompt waiting behind it. The lengths are
// UTF-16 code units, as the text arrived; the callbacks of one turn become one acknowledgement.
// An event is handed over in pieces: xterm yields to the page only between writes, so one
// 64 KiB event of short lines would hold every frame and keystroke for tens of milliseconds.

// Code units of one write: a few milliseconds of parsing even for lines of one character.
export const OUTPUT_WRITE_UNITS = 8192;

// Where the next piece ends: never between the two halves of a surrogate pair.
export function pieceEnd(data: string, start: number, units = OUTPUT_WRITE_UNITS): number {
  let end = Math.min(data.length, start + units);
  const last = data.charCodeAt(end - 1);
  if (end < data.length && last >= 0xd800 && last <= 0xdbff) end += end - 1 > start ? -1 : 1;
  return end;
}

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
    for (let start = 0; start < data.length; ) {
      const end = pieceEnd(data, start);
      const piece = start === 0 && end === data.length ? data : data.slice(start, end);
      this.sink.write(piece, () => this.done(piece.length));
      start = end;
    }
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

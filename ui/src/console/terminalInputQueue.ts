// Keystrokes and pastes of one terminal reach the backend in order: one write at a time, the
// pieces typed meanwhile joined into the next write while it stays within the input limit.
import { MAX_TERMINAL_INPUT_BYTES, utf8Length } from "./terminalPaste";

export class TerminalInputQueue {
  private readonly pending: string[] = [];
  private writing = false;

  constructor(
    private readonly write: (text: string) => Promise<void>,
    private readonly onFailure: (error: unknown) => void = () => undefined,
    private readonly limit: number = MAX_TERMINAL_INPUT_BYTES,
  ) {}

  push(text: string): void {
    if (text === "") return;
    this.pending.push(text);
    void this.pump();
  }

  private take(): string {
    let text = this.pending.shift()!;
    let bytes = utf8Length(text);
    while (this.pending.length > 0) {
      const size = utf8Length(this.pending[0]);
      if (bytes + size > this.limit) break;
      text += this.pending.shift()!;
      bytes += size;
    }
    return text;
  }

  private async pump(): Promise<void> {
    if (this.writing) return;
    this.writing = true;
    try {
      while (this.pending.length > 0) {
        try {
          await this.write(this.take());
        } catch (error) {
          this.onFailure(error);
        }
      }
    } finally {
      this.writing = false;
    }
  }
}

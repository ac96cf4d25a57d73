import { describe, expect, it } from "vitest";
import { cutToBytes, MAX_TERMINAL_INPUT_BYTES, utf8Length } from "./terminalPaste";
import { TerminalInputQueue } from "./terminalInputQueue";

describe("pastes over the input limit", () => {
  it.each([
    ["fits exactly", "a".repeat(MAX_TERMINAL_INPUT_BYTES), MAX_TERMINAL_INPUT_BYTES],
    ["one byte over", "a".repeat(MAX_TERMINAL_INPUT_BYTES + 1), MAX_TERMINAL_INPUT_BYTES],
    ["a two-byte character across the limit is left out", "a".repeat(MAX_TERMINAL_INPUT_BYTES - 1) + "é", MAX_TERMINAL_INPUT_BYTES - 1],
    ["a four-byte character across the limit is left out", "a".repeat(MAX_TERMINAL_INPUT_BYTES - 2) + "😀", MAX_TERMINAL_INPUT_BYTES - 2],
    ["three-byte characters end on a whole one", "€".repeat(400_000), 1_048_575],
  ])("%s", (_, text, bytes) => {
    const cut = cutToBytes(text);
    expect(utf8Length(cut)).toBe(bytes);
    expect(text.startsWith(cut)).toBe(true);
    expect(cut.endsWith("\ud83d")).toBe(false);
  });

  it("leaves short pastes and line breaks alone", () => {
    expect(cutToBytes("line one\r\nline two\n")).toBe("line one\r\nline two\n");
  });
});

describe("input order", () => {
  it("writes one piece at a time, joining what was typed meanwhile within the limit", async () => {
    const written: string[] = [];
    let release: () => void = () => undefined;
    const queue = new TerminalInputQueue(
      (text) =>
        new Promise<void>((done) => {
          written.push(text);
          release = done;
        }),
      () => undefined,
      4,
    );
    for (const piece of ["a", "b", "c", "de", "f"]) queue.push(piece);
    for (let i = 0; i < 4; i += 1) {
      release();
      await new Promise((tick) => setTimeout(tick, 0));
    }
    expect(written).toEqual(["a", "bcde", "f"]);
  });

  it("goes on after a failed write and reports it", async () => {
    const written: string[] = [];
    const failures: unknown[] = [];
    const queue = new TerminalInputQueue(
      async (text) => {
        written.push(text);
        if (text === "x") throw new Error("the terminal is not taking input");
      },
      (error) => failures.push(error),
      1,
    );
    queue.push("x");
    queue.push("y");
    await new Promise((tick) => setTimeout(tick, 0));
    expect(written).toEqual(["x", "y"]);
    expect(failures).toHaveLength(1);
  });
});

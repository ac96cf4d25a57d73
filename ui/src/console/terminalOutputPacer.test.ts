import { describe, expect, it, vi } from "vitest";
import { OUTPUT_WRITE_UNITS, pieceEnd, TerminalOutputPacer } from "./terminalOutputPacer";

// An emulator that processes writes only when told to, as xterm does in its own time.
function slowEmulator() {
  const queued: { data: string; processed: () => void }[] = [];
  const written: string[] = [];
  return {
    written,
    sink: { write: (data: string, processed: () => void) => queued.push({ data, processed }) },
    process(count = queued.length) {
      for (const { data, processed } of queued.splice(0, count)) {
        written.push(data);
        processed();
      }
    },
  };
}
const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe("TerminalOutputPacer", () => {
  it("acknowledges output only once the emulator processed it, a turn's callbacks as one", async () => {
    const emulator = slowEmulator();
    const acknowledge = vi.fn(() => Promise.resolve());
    const pacer = new TerminalOutputPacer(emulator.sink, acknowledge);
    pacer.write("abc");
    pacer.write("dé😀");
    pacer.write("");
    await turn();
    expect(acknowledge).not.toHaveBeenCalled();

    emulator.process(1);
    await turn();
    expect(acknowledge.mock.calls).toEqual([[3]]);

    emulator.process();
    await turn();
    // UTF-16 code units, as the text arrived: the emoji counts two.
    expect(acknowledge.mock.calls).toEqual([[3], [4]]);
    expect(emulator.written).toEqual(["abc", "dé😀"]);
  });

  it("swallows a failed acknowledgement and sends none once closed", async () => {
    const emulator = slowEmulator();
    const acknowledge = vi.fn(() => Promise.reject(new Error("Terminal session is not running")));
    const pacer = new TerminalOutputPacer(emulator.sink, acknowledge);
    pacer.write("one");
    emulator.process();
    await turn();
    expect(acknowledge).toHaveBeenCalledTimes(1);

    pacer.write("two");
    pacer.close();
    emulator.process();
    await turn();
    expect(acknowledge).toHaveBeenCalledTimes(1);
  });

  it("hands a long event over in pieces that keep surrogate pairs whole", async () => {
    const emulator = slowEmulator();
    const acknowledge = vi.fn(() => Promise.resolve());
    const pacer = new TerminalOutputPacer(emulator.sink, acknowledge);
    // The emoji straddles the first piece's end.
    const data = "y".repeat(OUTPUT_WRITE_UNITS - 1) + "😀" + "y\r\n".repeat(OUTPUT_WRITE_UNITS);
    pacer.write(data);
    emulator.process();
    await turn();
    expect(emulator.written.join("")).toBe(data);
    expect(emulator.written.map((piece) => piece.length)).toEqual([OUTPUT_WRITE_UNITS - 1, OUTPUT_WRITE_UNITS, OUTPUT_WRITE_UNITS, OUTPUT_WRITE_UNITS, 2]);
    expect(acknowledge.mock.calls).toEqual([[data.length]]);
  });

  it.each([
    ["plain text", "abcdef", 0, 4, 4],
    ["a pair at the cut", "ab😀cd", 0, 3, 2],
    ["a pair as the whole piece", "😀x", 0, 1, 2],
    ["the end of the text", "abc", 1, 8, 3],
  ])("ends a piece of %s where it may", (_name, data, start, units, end) => {
    expect(pieceEnd(data, start, units)).toBe(end);
  });
});

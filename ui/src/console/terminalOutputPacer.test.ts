import { describe, expect, it, vi } from "vitest";
import { TerminalOutputPacer } from "./terminalOutputPacer";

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
});

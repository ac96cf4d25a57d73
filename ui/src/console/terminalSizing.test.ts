import { describe, expect, it } from "vitest";
import { ResizeCoalescer, type TerminalSize } from "./terminalSizing";

// A backend whose resize calls stay pending until the test lets them finish.
function pendingBackend(fail: (size: TerminalSize) => boolean = () => false) {
  const sent: string[] = [];
  const waiting: (() => void)[] = [];
  const send = (size: TerminalSize) =>
    new Promise<void>((done, refuse) => {
      sent.push(`${size.cols}x${size.rows}`);
      waiting.push(() => (fail(size) ? refuse(new Error("size out of range")) : done()));
    });
  const finishNext = async () => {
    waiting.shift()?.();
    await new Promise((tick) => setTimeout(tick, 0));
  };
  return { sent, send, finishNext };
}

const size = (text: string): TerminalSize => {
  const [cols, rows] = text.split("x").map(Number);
  return { cols, rows };
};

describe("resize coalescing", () => {
  it.each([
    ["one size is sent at once", ["80x24"], ["80x24"]],
    ["a storm while a call runs sends only the last size afterwards", ["80x24", "81x24", "90x30", "100x40"], ["80x24", "100x40"]],
    ["the applied size wanted again sends nothing more", ["80x24", "90x30", "80x24"], ["80x24"]],
    ["a size equal to the applied one after the call sends nothing", ["80x24", "80x24"], ["80x24"]],
  ])("%s", async (_, requests, expected) => {
    const backend = pendingBackend();
    const coalescer = new ResizeCoalescer(backend.send);
    for (const request of requests) coalescer.request(size(request));
    for (let i = 0; i < requests.length; i += 1) await backend.finishNext();
    expect(backend.sent).toEqual(expected);
  });

  it("a failed call is reported and the same size is tried again when asked", async () => {
    const failures: unknown[] = [];
    let refuse = true;
    const backend = pendingBackend(() => refuse);
    const coalescer = new ResizeCoalescer(backend.send, (error) => failures.push(error));
    coalescer.request(size("0x24"));
    await backend.finishNext();
    refuse = false;
    coalescer.request(size("0x24"));
    await backend.finishNext();
    expect(failures).toHaveLength(1);
    expect(backend.sent).toEqual(["0x24", "0x24"]);
  });
});

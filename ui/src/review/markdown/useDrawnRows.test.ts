// @vitest-environment jsdom
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FIRST_ROWS, useDrawnRows } from "./useDrawnRows";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let frames = new Map<number, FrameRequestCallback>();
let nextId = 0;
let root: Root | null = null;
let drawn: number[] = [];

beforeEach(() => {
  frames = new Map();
  drawn = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    nextId += 1;
    frames.set(nextId, callback);
    return nextId;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  vi.unstubAllGlobals();
});

function Probe({ total, list, whole }: { total: number; list: unknown; whole: boolean }) {
  drawn.push(useDrawnRows(total, list, whole));
  return null;
}

const show = (total: number, list: unknown, whole = false) => act(() => root!.render(createElement(Probe, { total, list, whole })));
const nextFrame = () =>
  act(() => {
    const pending = [...frames.values()];
    frames = new Map();
    for (const callback of pending) callback(0);
  });
const latest = () => drawn[drawn.length - 1];

describe("rows drawn a part at a time", () => {
  it("draws a first screen, then more each frame until all are drawn", () => {
    root = createRoot(document.createElement("div"));
    const list = {};
    show(5000, list);
    expect(latest()).toBe(FIRST_ROWS);
    const seen = [latest()];
    for (let frame = 0; frame < 20 && latest() < 5000; frame += 1) {
      nextFrame();
      seen.push(latest());
    }
    expect(latest()).toBe(5000);
    expect(seen.length).toBeLessThan(10);
    expect(seen.every((count, at) => at === 0 || count > seen[at - 1])).toBe(true);
  });

  it("draws everything at once when asked, and stays whole after", () => {
    root = createRoot(document.createElement("div"));
    const list = {};
    show(5000, list);
    show(5000, list, true);
    expect(latest()).toBe(5000);
    show(5000, list, false);
    expect(latest()).toBe(5000);
    expect(frames.size).toBe(0);
  });

  it("starts again from the first screen for another list, and draws a short one whole", () => {
    root = createRoot(document.createElement("div"));
    show(5000, {});
    nextFrame();
    show(3000, {});
    expect(latest()).toBe(FIRST_ROWS);
    show(40, {});
    expect(latest()).toBe(40);
  });
});

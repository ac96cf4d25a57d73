import { describe, expect, it } from "vitest";
import { rowKeyAction } from "./browserRows";
import type { BrowserRow } from "./fileTree";

const folder = (open: boolean) => ({ kind: "folder", depth: 0, open, folder: { path: "src" } }) as unknown as BrowserRow;
const file = { kind: "file", depth: 1, file: { path: "src/a.ts" } } as unknown as BrowserRow;

describe("keys on a focused row", () => {
  it.each([
    ["ArrowLeft", folder(true), false, { kind: "toggle", folder: "src", open: false }],
    ["h", folder(true), false, { kind: "toggle", folder: "src", open: false }],
    ["ArrowLeft", folder(true), true, null],
    ["ArrowLeft", folder(false), false, null],
    ["ArrowRight", folder(false), true, { kind: "toggle", folder: "src", open: true }],
    ["l", folder(true), false, null],
    ["ArrowRight", file, false, null],
    ["ArrowDown", file, false, { kind: "step", by: 1 }],
    ["k", undefined, false, { kind: "step", by: -1 }],
    ["Enter", file, false, null],
  ])("%s on %j (filtering: %s)", (key, row, filtering, action) => {
    expect(rowKeyAction(key, row, filtering)).toEqual(action);
  });
});

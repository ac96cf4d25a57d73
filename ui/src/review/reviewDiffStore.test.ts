import { describe, expect, it } from "vitest";
import { deferred, type Deferred } from "../ipc/testTransport";
import type { CommandArguments } from "../ipc";
import type { FilePatchResult } from "../ipc/generated/commandResults";
import { filePatch } from "./diff/patchLines.testSupport";
import { lineIndexNear, ReviewDiffStore } from "./reviewDiffStore";

type PatchArgs = CommandArguments["query_working_tree_file_patch"];
const notRead = () => Promise.reject(new Error("a working-tree file has no source patch"));

const patch = filePatch;

function setup() {
  const asked: PatchArgs[] = [];
  const answers: Deferred<FilePatchResult>[] = [];
  const urls: string[] = [];
  const revoked: string[] = [];
  const blobs: Blob[] = [];
  const store = new ReviewDiffStore({
    queryWorkingTreeFilePatch: (args) => {
      asked.push(args);
      const answer = deferred<FilePatchResult>();
      answers.push(answer);
      return answer.promise;
    },
    queryCommitFilePatch: notRead,
    queryCompareFilePatch: notRead,
    queryStashFilePatch: notRead,
    loadWorktreeImagePreview: async () => ({ mime_type: "image/svg+xml", bytes: [60, 115, 118, 103, 47, 62] }),
    createUrl: (blob) => {
      blobs.push(blob);
      urls.push(`blob:${urls.length}`);
      return urls[urls.length - 1];
    },
    revokeUrl: (url) => revoked.push(url),
  });
  store.setRepository("/w/r");
  return { store, asked, answers, urls, revoked, blobs };
}

describe("review overlay", () => {
  it("asks for the side's patch with the context the hunks need, and applies only the newest reply", async () => {
    const { store, asked, answers } = setup();
    const first = store.open({ path: "a.ts", staged: false });
    const second = store.open({ path: "b.ts", staged: true });
    expect(asked.map((args) => [args.filePath, args.staged, args.whitespace, args.contextLines])).toEqual([
      ["a.ts", false, "show", 11],
      ["b.ts", true, "show", 11],
    ]);
    answers[1].resolve({ contractVersion: 1, generation: asked[1].generation, patch: patch("b.ts") });
    answers[0].resolve({ contractVersion: 1, generation: asked[0].generation, patch: patch("a.ts") });
    await Promise.all([first, second]);
    expect(store.getState()).toMatchObject({ open: true, file: { path: "b.ts", staged: true }, loading: false });
    expect(store.getState().patch?.path).toBe("b.ts");
  });

  it("keeps the shown patch object when a reload answers the same", async () => {
    const { store, asked, answers } = setup();
    const opened = store.open({ path: "a.ts", staged: false });
    answers[0].resolve({ contractVersion: 1, generation: asked[0].generation, patch: patch("a.ts") });
    await opened;
    const shown = store.getState().patch;
    const reloaded = store.reload();
    expect(store.getState().patch).toBe(shown);
    answers[1].resolve({ contractVersion: 1, generation: asked[1].generation, patch: patch("a.ts") });
    await reloaded;
    expect(store.getState().patch).toBe(shown);
  });

  it("shows a failure in place and keeps the file selected when closed", async () => {
    const { store, asked, answers } = setup();
    const opened = store.open({ path: "a.ts", staged: false });
    answers[0].reject("Git failed: path is outside the repository");
    await opened;
    expect(store.getState()).toMatchObject({ error: "Git failed: path is outside the repository", patch: null, loading: false });
    store.close();
    expect(store.getState()).toMatchObject({ open: false, file: { path: "a.ts", staged: false } });
    expect(store.shownFile()).toBeNull();
    await store.reload();
    expect(asked).toHaveLength(1);
  });

  it("previews a binary image from a blob address of its bytes, given back when it goes", async () => {
    const { store, asked, answers, urls, revoked, blobs } = setup();
    const opened = store.open({ path: "art/logo.svg", staged: false });
    answers[0].resolve({ contractVersion: 1, generation: asked[0].generation, patch: patch("art/logo.svg", { binary: true, lines: [] }) });
    await opened;
    expect(store.getState().image).toEqual({ status: "ready", url: "blob:0" });
    expect(blobs[0].type).toBe("image/svg+xml");
    expect(new TextDecoder().decode(await blobs[0].arrayBuffer())).toBe("<svg/>");
    store.close();
    expect(revoked).toEqual(["blob:0"]);
    expect(urls).toHaveLength(1);
  });

  it("makes no image of a binary file that is not one", async () => {
    const { store, asked, answers, urls } = setup();
    const opened = store.open({ path: "data.bin", staged: false });
    answers[0].resolve({ contractVersion: 1, generation: asked[0].generation, patch: patch("data.bin", { binary: true, lines: [] }) });
    await opened;
    expect(store.getState().image).toEqual({ status: "none" });
    expect(urls).toEqual([]);
  });

  it("forgets the review when the repository changes", async () => {
    const { store, asked, answers } = setup();
    const opened = store.open({ path: "a.ts", staged: false });
    store.setRepository("/w/other");
    answers[0].resolve({ contractVersion: 1, generation: asked[0].generation, patch: patch("a.ts") });
    await opened;
    expect(store.getState()).toMatchObject({ open: false, file: null, patch: null });
  });
});

describe("a line asked for when a file opens", () => {
  it("shows the whole file and remembers the line, each ask anew; a later open without a line forgets it", () => {
    const { store, asked } = setup();
    void store.open({ path: "a.ts", staged: false }, 40);
    expect(store.getState()).toMatchObject({ displayMode: "full", focus: { path: "a.ts", newLine: 40, serial: 1 } });
    expect(asked[0].contextLines).toBe(100000);
    void store.open({ path: "a.ts", staged: false }, 40);
    expect(store.getState().focus).toEqual({ path: "a.ts", newLine: 40, serial: 2 });
    void store.open({ path: "b.ts", staged: false });
    expect(store.getState().focus).toBeNull();
    void store.open({ path: "b.ts", staged: false }, 0);
    expect(store.getState().focus).toBeNull();
  });

  const lines = [
    { newLine: null },
    { newLine: 10 },
    { newLine: null },
    { newLine: 11 },
    { newLine: 30 },
  ];
  it.each([
    ["the line itself", 11, 3],
    ["the nearest numbered line before a gap", 20, 3],
    ["the nearest after", 25, 4],
    ["past the end", 99, 4],
    ["before the start", 1, 1],
  ])("finds %s", (_name, wanted, index) => {
    expect(lineIndexNear(lines, wanted)).toBe(index);
  });

  it("finds nothing in a patch without numbered lines", () => {
    expect(lineIndexNear([{ newLine: null }], 3)).toBeNull();
  });
});

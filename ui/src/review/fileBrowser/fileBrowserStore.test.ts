import { describe, expect, it, vi } from "vitest";
import type { FileTreeEntry, RepositoryFileTree } from "../../ipc/generated/commandResults";
import { repositorySnapshot } from "../../repository/snapshotFixture.testSupport";
import { FileBrowserStore, LOAD_FAILED_TEXT, type FileBrowserBackend } from "./fileBrowserStore";

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const clean = (path: string): FileTreeEntry => ({ path, state: "clean" });
const tree = (path: string, generation: number, entries: FileTreeEntry[]): RepositoryFileTree => ({
  contractVersion: 1,
  generation,
  repository: repositorySnapshot(path),
  entries,
});

function setup(listing: FileTreeEntry[] = [clean("a/b.txt"), clean("a/c.txt"), clean("top.txt")]) {
  let clock = 1_000;
  const backend = {
    queryRepositoryFileTree: vi.fn<FileBrowserBackend["queryRepositoryFileTree"]>(async (args) => tree(args.path, args.generation, listing)),
    createWorktreeFile: vi.fn<FileBrowserBackend["createWorktreeFile"]>(async () => null),
    createWorktreeDirectory: vi.fn<FileBrowserBackend["createWorktreeDirectory"]>(async () => null),
    renameWorktreeEntry: vi.fn<FileBrowserBackend["renameWorktreeEntry"]>(async () => null),
    deleteWorktreeEntry: vi.fn<FileBrowserBackend["deleteWorktreeEntry"]>(async () => null),
    confirm: vi.fn<FileBrowserBackend["confirm"]>(() => true),
    now: () => clock,
    message: (failure: unknown) => (failure instanceof Error ? failure.message : String(failure)),
    changed: vi.fn(),
  } satisfies FileBrowserBackend;
  const store = new FileBrowserStore(backend);
  return { store, backend, tick: (ms: number) => (clock += ms) };
}

describe("listing the repository's files", () => {
  it("asks with the time as generation, rising even within one millisecond", async () => {
    const { store, backend } = setup();
    await store.show("/repo");
    await store.load();
    expect(backend.queryRepositoryFileTree.mock.calls.map(([args]) => args)).toEqual([
      { path: "/repo", generation: 1_000 },
      { path: "/repo", generation: 1_001 },
    ]);
    expect(store.getState()).toMatchObject({ path: "/repo", loaded: true, loading: false, entries: [clean("a/b.txt"), clean("a/c.txt"), clean("top.txt")] });
  });

  it("drops a reply overtaken by a later listing", async () => {
    const { store, backend } = setup();
    const slow = deferred<RepositoryFileTree>();
    backend.queryRepositoryFileTree.mockImplementationOnce(() => slow.promise);
    const first = store.show("/repo");
    await store.load();
    slow.resolve(tree("/repo", 1_000, [clean("stale.txt")]));
    await first;
    expect(store.getState().entries.map((entry) => entry.path)).toEqual(["a/b.txt", "a/c.txt", "top.txt"]);
  });

  it.each([
    ["a reply carrying another generation", (store: FileBrowserStore) => void store, tree("/repo", 7, [clean("x")])],
    ["a reply for a repository no longer shown", (store: FileBrowserStore) => void store.show("/other"), tree("/repo", 1_000, [clean("x")])],
    ["a reply after the browser went away", (store: FileBrowserStore) => store.leave(), tree("/repo", 1_000, [clean("x")])],
  ])("drops %s", async (_name, meanwhile, reply) => {
    const { store, backend } = setup([]);
    const slow = deferred<RepositoryFileTree>();
    backend.queryRepositoryFileTree.mockImplementationOnce(() => slow.promise);
    const shown = store.show("/repo");
    meanwhile(store);
    slow.resolve(reply);
    await shown;
    expect(store.getState().entries.map((entry) => entry.path)).not.toContain("x");
  });

  it.each([
    ["the backend's message", new Error("Git failed: not a repository"), "Git failed: not a repository"],
    ["a fixed text when there is none", "", LOAD_FAILED_TEXT],
  ])("shows a failed listing with %s", async (_name, failure, text) => {
    const { store, backend } = setup();
    backend.queryRepositoryFileTree.mockRejectedValueOnce(failure);
    await store.show("/repo");
    expect(store.getState()).toMatchObject({ loading: false, loaded: false, loadError: text });
  });
});

describe("changing entries", () => {
  it("sends a created file's path in its folder, and lists again", async () => {
    const { store, backend } = setup();
    await store.show("/repo");
    expect(await store.create("a", "new.txt", "file")).toBe(true);
    expect(await store.create("", "top-new.txt", "file")).toBe(true);
    expect(backend.createWorktreeFile.mock.calls.map(([args]) => args)).toEqual([
      { path: "/repo", filePath: "a/new.txt" },
      { path: "/repo", filePath: "top-new.txt" },
    ]);
    expect(backend.queryRepositoryFileTree).toHaveBeenCalledTimes(3);
    expect(backend.changed).toHaveBeenCalledWith("/repo");
  });

  it("remembers a created folder until the browser goes away, and moves it when renamed", async () => {
    const { store, backend } = setup();
    await store.show("/repo");
    await store.create("a", "made", "folder");
    expect(backend.createWorktreeDirectory).toHaveBeenCalledWith({ path: "/repo", directoryPath: "a/made" });
    expect(store.getState().createdFolders).toEqual(["a/made"]);
    await store.rename("a", "z");
    expect(store.getState().createdFolders).toEqual(["z/made"]);
    store.leave();
    await store.show("/repo");
    expect(store.getState().createdFolders).toEqual([]);
  });

  it("renames a/b.txt to c.txt as a/c.txt", async () => {
    const { store, backend } = setup();
    await store.show("/repo");
    await store.rename("a/b.txt", "c.txt");
    expect(backend.renameWorktreeEntry).toHaveBeenCalledWith({ path: "/repo", oldPath: "a/b.txt", newPath: "a/c.txt" });
  });

  it("keeps the tree and shows the message when a change fails, and runs one change at a time", async () => {
    const { store, backend } = setup();
    await store.show("/repo");
    const running = deferred<null>();
    backend.createWorktreeFile.mockImplementationOnce(() => running.promise);
    const first = store.create("", "x.txt", "file");
    expect(store.getState().submitting).toBe(true);
    expect(await store.create("", "y.txt", "file")).toBe(false);
    expect(await store.remove("top.txt", false)).toBe(false);
    running.reject("Git failed: File exists (os error 17)");
    expect(await first).toBe(false);
    expect(backend.createWorktreeFile).toHaveBeenCalledTimes(1);
    expect(backend.deleteWorktreeEntry).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({ submitting: false, error: "Git failed: File exists (os error 17)" });
    expect(store.getState().entries).toHaveLength(3);
    expect(backend.changed).not.toHaveBeenCalled();
  });

  it("asks before deleting and, once deleted, drops the entry and everything under it", async () => {
    const { store, backend } = setup();
    await store.show("/repo");
    await store.create("a", "made", "folder");
    backend.confirm.mockReturnValueOnce(false);
    expect(await store.remove("a/b.txt", false)).toBe(false);
    expect(backend.deleteWorktreeEntry).not.toHaveBeenCalled();
    expect(await store.remove("a", true)).toBe(true);
    expect(backend.confirm.mock.calls.map(([question]) => question)).toEqual(["Delete file “a/b.txt”?", "Delete folder “a”?"]);
    expect(backend.deleteWorktreeEntry).toHaveBeenCalledWith({ path: "/repo", entryPath: "a", isDirectory: true });
    expect(store.getState().entries.map((entry) => entry.path)).toEqual(["top.txt"]);
    expect(store.getState().createdFolders).toEqual([]);
  });
});

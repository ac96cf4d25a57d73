import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetMutationQueue } from "../ipc/client";
import { deferred, installTestTransport, settle } from "../ipc/testTransport";
import { setTransport } from "../ipc/transport";
import type { RepositorySnapshot } from "../repository/types";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { installMemoryStorage } from "../preferences/memoryStorage";
import { createWorkspaceStore } from "./workspaceStore";
import { statusEntry } from "../repository/statusEntryFixture.testSupport";

const repo = repositorySnapshot;
const opened = (repository: RepositorySnapshot) => ({ contractVersion: 1, currentRepository: repository, recentRepositories: [] });
const EMPTY = repo("/w/empty", { head: { kind: "unborn", name: "main" }, branches: 0 });

type Answer = (args: Record<string, unknown>) => unknown;

function setup(answers: Record<string, Answer> = {}) {
  const transport = installTestTransport((command, args) => {
    const answer = answers[command];
    if (answer) return answer(args);
    if (command === "open_repository") return opened(repo(String(args.path)));
    return null;
  });
  const store = createWorkspaceStore();
  const sessions = () => transport.calls.filter((c) => c.command === "save_repository_session").map((c) => c.args);
  return { transport, store, sessions };
}

beforeEach(() => {
  installMemoryStorage();
  resetMutationQueue();
});
afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

describe("opening repositories", () => {
  it("opens a repository as the active tab and saves the session", async () => {
    const { store, sessions } = setup();
    await store.openRepositoryPath("/w/a");
    await store.openRepositoryPath("/w/b");
    await store.sessionSaved();
    expect(store.getState().tabs.map((t) => t.path)).toEqual(["/w/a", "/w/b"]);
    expect(store.getState().activeRepository?.path).toBe("/w/b");
    expect(sessions().at(-1)).toEqual({ paths: ["/w/a", "/w/b"], activePath: "/w/b" });
    expect(store.getState().loading).toBe(false);
  });

  it("asks before opening an empty repository and opens it on confirmation without calling again", async () => {
    const { store, transport } = setup({ open_repository: () => opened(EMPTY) });
    await store.openRepositoryPath("/w/empty");
    expect(store.getState().initialisationPrompt?.kind).toBe("openEmpty");
    expect(store.getState().tabs).toEqual([]);
    await store.confirmInitialisation();
    expect(store.getState().activeRepository?.path).toBe("/w/empty");
    expect(store.getState().initialisationPrompt).toBeNull();
    expect(transport.calls.filter((c) => c.command === "open_repository")).toHaveLength(1);
  });

  it("offers to initialise a plain folder; cancelling changes nothing, confirming runs git init", async () => {
    const { store, transport } = setup({
      open_repository: () => {
        throw { message: "path is not a Git repository: /w/plain", kind: "notARepository", gitFailure: "unclassified" };
      },
      initialize_repository: (args) => opened(repo(String(args.path))),
    });
    await store.openRepositoryPath("/w/plain");
    expect(store.getState().initialisationPrompt).toEqual({ kind: "initialize", path: "/w/plain" });
    expect(store.getState().repositoryError).toBeNull();
    store.cancelInitialisation();
    // The failed open stays what the status indicator shows.
    expect(store.getState()).toMatchObject({
      initialisationPrompt: null,
      tabs: [],
      activeRepository: null,
      openFailure: "path is not a Git repository: /w/plain",
    });
    await store.openRepositoryPath("/w/plain");
    await store.confirmInitialisation();
    expect(transport.calls.some((c) => c.command === "initialize_repository" && c.args.path === "/w/plain")).toBe(true);
    expect(store.getState().activeRepository?.path).toBe("/w/plain");
  });

  it("shows any other open failure as the repository error", async () => {
    const { store } = setup({
      open_repository: () => {
        throw "repository path does not exist: /w/nope";
      },
    });
    await store.openRepositoryPath("/w/nope");
    expect(store.getState()).toMatchObject({
      repositoryError: "repository path does not exist: /w/nope",
      openFailure: "repository path does not exist: /w/nope",
      loading: false,
      initialisationPrompt: null,
    });
  });

  it("restores the session's tabs and active repository from the bootstrap", async () => {
    const { store } = setup({
      bootstrap_repository_state: () => ({
        contractVersion: 1,
        currentRepository: repo("/w/b"),
        openRepositories: [repo("/w/a"), repo("/w/b")],
        recentRepositories: [],
      }),
    });
    expect(store.getState().loading).toBe(true);
    await store.bootstrap();
    await settle();
    expect(store.getState()).toMatchObject({ loading: false, bootstrapped: true });
    expect(store.getState().activeRepository?.path).toBe("/w/b");
    expect(store.getState().tabs.map((t) => t.path)).toEqual(["/w/a", "/w/b"]);
  });
});

describe("cloning", () => {
  it("clones, opens the clone, remembers the parent and reports it", async () => {
    const { store, transport } = setup({
      clone_repository: (args) => ({ contractVersion: 1, repository: repo(`${String(args.parent)}/${String(args.directoryName)}`), output: "" }),
    });
    store.addFromRemote();
    await store.submitClone(" https://host.invalid/o/tool.git ", " /w/parent ", " tool ");
    const clone = transport.calls.find((c) => c.command === "clone_repository")!;
    expect(clone.args).toEqual({ url: "https://host.invalid/o/tool.git", parent: "/w/parent", directoryName: "tool" });
    expect(store.getState()).toMatchObject({ cloneDialogOpen: false, activeCloneTarget: null, loading: false });
    expect(store.getState().activeRepository?.path).toBe("/w/parent/tool");
    expect(store.getState().command.message).toBe("Cloned tool.");
    expect(await store.initialCloneParent()).toBe("/w/parent");
  });

  it("a cancelled clone ends silently and cancelling names the running target", async () => {
    const clone = deferred();
    const { store, transport } = setup({ clone_repository: () => clone.promise, cancel_clone_repository: () => true });
    store.addFromRemote();
    const running = store.submitClone("u", "/w/p", "n");
    await settle();
    expect(store.getState().activeCloneTarget).toEqual({ parent: "/w/p", directoryName: "n" });
    await store.cancelActiveClone();
    expect(transport.calls.find((c) => c.command === "cancel_clone_repository")?.args).toEqual({ parent: "/w/p", directoryName: "n" });
    clone.reject({ message: "Git failed: Git operation cancelled.\nCloning into 'n'...", kind: "gitFailed", gitFailure: "cancelled" });
    await running;
    expect(store.getState()).toMatchObject({ repositoryError: null, cloneDialogOpen: true, activeCloneTarget: null, loading: false });
  });

  it("shows a failed clone as the repository error", async () => {
    const { store } = setup({
      clone_repository: () => {
        throw "clone destination parent is not a directory: /nope";
      },
    });
    await store.submitClone("u", "/nope", "n");
    expect(store.getState().repositoryError).toBe("clone destination parent is not a directory: /nope");
  });
});

describe("tabs and session", () => {
  it("closing the last tab saves an empty session with no active path", async () => {
    const { store, sessions } = setup();
    await store.openRepositoryPath("/w/a");
    store.closeTab("/w/a");
    await store.sessionSaved();
    expect(store.getState().activeRepository).toBeNull();
    expect(sessions().at(-1)).toEqual({ paths: [], activePath: null });
  });

  it("keeps a locked tab and drops a closed tab's custom name", async () => {
    const { store } = setup();
    await store.openRepositoryPath("/w/a");
    await store.openRepositoryPath("/w/b");
    store.setTabLocked("/w/a", true);
    store.closeTab("/w/a");
    expect(store.getState().tabs).toHaveLength(2);
    store.setTabLocked("/w/a", false);
    store.renameTab("/w/a", "Alpha");
    expect(store.getState().tabNames).toEqual({ "/w/a": "Alpha" });
    store.closeTab("/w/a");
    expect(store.getState().tabs.map((t) => t.path)).toEqual(["/w/b"]);
    expect(store.getState().tabNames).toEqual({});
  });

  it("saves sessions one after another even when one fails", async () => {
    const first = deferred();
    let calls = 0;
    const { store, sessions } = setup({
      save_repository_session: () => {
        calls += 1;
        return calls === 1 ? first.promise : null;
      },
    });
    await store.openRepositoryPath("/w/a");
    await store.openRepositoryPath("/w/b");
    await settle();
    expect(sessions()).toHaveLength(1);
    first.reject("repository settings are unavailable");
    await store.sessionSaved();
    expect(sessions()).toHaveLength(2);
    expect(store.getState().repositoryError).toBe("repository settings are unavailable");
  });

  it("reorders and saves only when the order changes", async () => {
    const { store, sessions } = setup();
    await store.openRepositoryPath("/w/a");
    await store.openRepositoryPath("/w/b");
    await store.sessionSaved();
    const before = sessions().length;
    store.reorderTabs("/w/a", "/w/a");
    store.reorderTabs("/w/b", "/w/a");
    await store.sessionSaved();
    expect(sessions().length).toBe(before + 1);
    expect(sessions().at(-1)).toEqual({ paths: ["/w/b", "/w/a"], activePath: "/w/b" });
  });

  it("a tab brought back shows the working-tree entries it had", async () => {
    const { store } = setup();
    await store.openRepositoryPath("/w/a");
    const entries = [statusEntry("f")];
    store.recordWorkingTreeSnapshot("/w/a", entries);
    await store.openRepositoryPath("/w/b");
    expect(store.getState().view.workingTree.entries).toEqual([]);
    expect(store.cachedView("/w/a")?.view.workingTree.entries).toEqual(entries);
    store.activateTab("/w/a");
    expect(store.getState().view.workingTree.entries).toEqual(entries);
  });

  it("activating a tab restores its view while the other is cached", async () => {
    const { store } = setup();
    await store.openRepositoryPath("/w/a");
    store.select({ kind: "commitSelected", id: "c1" });
    await store.openRepositoryPath("/w/b");
    expect(store.getState().selection.selectedCommitId).toBeNull();
    store.activateTab("/w/a");
    expect(store.getState().selection.selectedCommitId).toBe("c1");
  });
});

describe("snapshots and feedback", () => {
  it("ignores other paths, replaces quietly on a remote change and invalidates on a head change", async () => {
    const { store } = setup();
    await store.openRepositoryPath("/w/a");
    const versions = store.getState().invalidation;
    store.applyRepositorySnapshot(repo("/w/other"), true);
    expect(store.getState().activeRepository?.path).toBe("/w/a");
    store.applyRepositorySnapshot(repo("/w/a", { remotes: [{ name: "origin", fetchUrl: "x", pushUrl: null }] }), true);
    expect(store.getState().activeRepository?.remotes).toHaveLength(1);
    expect(store.getState().invalidation).toEqual(versions);
    store.applyRepositorySnapshot(repo("/w/a", { head: { kind: "branch", name: "main", commit: "2".repeat(40) } }), true);
    expect(Object.values(store.getState().invalidation)).toEqual([1, 1, 1, 1, 1, 1]);
  });

  it("records dirty tabs and clears messages 10 s after they last changed", async () => {
    vi.useFakeTimers();
    const { store } = setup();
    await store.openRepositoryPath("/w/a");
    store.recordWorkingTreeSnapshot("/w/a", [statusEntry("f")]);
    expect(store.getState().dirtyPaths.has("/w/a")).toBe(true);
    store.setMessage("one");
    vi.advanceTimersByTime(9_000);
    store.setError("two");
    vi.advanceTimersByTime(9_000);
    expect(store.getState().command).toMatchObject({ message: "one", error: "two" });
    vi.advanceTimersByTime(1_000);
    expect(store.getState().command).toMatchObject({ message: null, error: null });
  });
});

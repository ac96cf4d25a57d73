import { describe, expect, it } from "vitest";
import { deferred } from "../ipc/testTransport";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import type { RepositorySnapshot } from "../repository/types";
import type { CommitDetailsResult, CommitResult, StashEntry } from "../ipc/generated/commandResults";
import { commitDetails, detailsReply } from "./commitDetailsFixture.testSupport";
import { ComposerStore, type CommitArgs, type ComposerBackend, type ComposerHost } from "./composerStore";

const HEAD = "a".repeat(40);
const STASH: StashEntry = { reference: "stash@{0}", commit: "5".repeat(40), baseCommit: HEAD, graphBaseCommit: null, message: "On main: staged", createdAt: 0 };
const committed = (digit: string): CommitResult => ({ contractVersion: 1, commit: digit.repeat(40), output: "" });

function setup(over: { backend?: Partial<ComposerBackend>; repository?: RepositorySnapshot | null } = {}) {
  let repository: RepositorySnapshot | null = over.repository === undefined ? repositorySnapshot("/w/r", { head: { kind: "branch", name: "main", commit: HEAD } }) : over.repository;
  const log: string[] = [];
  const commits: CommitArgs[] = [];
  const backend: ComposerBackend = {
    commitWorkingTree: async (args) => {
      commits.push(args);
      return committed("b");
    },
    createStagedStash: async (args) => {
      log.push(`stash ${JSON.stringify(args.message)}`);
      return [STASH];
    },
    queryCommitDetails: async (args) => detailsReply(args.generation, commitDetails(HEAD, { subject: "Head subject", body: "Head body" })),
    ...over.backend,
  };
  const host: ComposerHost = {
    repository: () => repository,
    setMutationPending: (pending) => log.push(`pending ${pending}`),
    beginOptimisticCommit: (path, subject, parent) => log.push(`begin ${path} ${subject} ${parent?.slice(0, 1) ?? "none"}`),
    resolveOptimisticCommit: (_path, commit) => log.push(`resolve ${commit.slice(0, 1)}`),
    cancelOptimisticCommit: () => log.push("cancel"),
    setHeadCommit: (commit) => log.push(`head ${commit.slice(0, 1)}`),
    markChanged: () => log.push("changed"),
    refreshWorkingTree: async (wait) => log.push(`refresh ${wait ? "awaited" : "not awaited"}`),
    refreshOperationLog: async (path) => void log.push(`log ${path}`),
    replaceStashes: (stashes) => log.push(`stashes ${JSON.stringify(stashes.map((stash) => stash.reference))}`),
  };
  const store = new ComposerStore(backend, host);
  store.setActiveRepository(repository?.path ?? null);
  return {
    store,
    log,
    commits,
    switchTo(path: string | null) {
      repository = path === null ? null : repositorySnapshot(path, { head: { kind: "branch", name: "main", commit: HEAD } });
      store.setActiveRepository(path);
    },
  };
}

const message = (store: ComposerStore) => ({ subject: store.getState().subject, description: store.getState().description });

describe("composer drafts", () => {
  it("keeps the message typed for each repository and resets the action on a switch", async () => {
    const { store, switchTo } = setup();
    store.edit({ subject: "For r", description: "body r" });
    await store.chooseAction("stash");
    switchTo("/w/other");
    expect(message(store)).toEqual({ subject: "", description: "" });
    expect(store.getState().action).toBe("commit");
    store.edit({ subject: "For other", description: "" });
    switchTo("/w/r");
    expect(message(store)).toEqual({ subject: "For r", description: "body r" });
    switchTo("/w/other");
    expect(message(store)).toEqual({ subject: "For other", description: "" });
  });

  it("shows a message set for the active repository and keeps one for another until it is shown", () => {
    const { store, switchTo } = setup();
    const before = store.getState().outsideChange;
    store.setMessage("/w/r", { subject: "Generated", description: "text" });
    expect(message(store)).toEqual({ subject: "Generated", description: "text" });
    expect(store.getState().outsideChange).toBe(before + 1);
    store.setMessage("/w/later", { subject: "Waiting", description: "" });
    expect(message(store).subject).toBe("Generated");
    switchTo("/w/later");
    expect(message(store).subject).toBe("Waiting");
  });
});

describe("amend", () => {
  it("loads HEAD's message and gives back exactly the draft typed before when leaving", async () => {
    const { store } = setup();
    store.edit({ subject: "  typed subject", description: "typed\n\nbody  " });
    await store.chooseAction("amend");
    expect(store.getState()).toMatchObject({ action: "amend", amend: true, amendLoading: false, subject: "Head subject", description: "Head body" });
    store.edit({ subject: "Head subject, edited", description: "Head body" });
    await store.chooseAction("commit");
    expect(store.getState()).toMatchObject({ action: "commit", amend: false });
    expect(message(store)).toEqual({ subject: "  typed subject", description: "typed\n\nbody  " });
  });

  it("asks for the HEAD commit under the amend generation, and drops a reply that came too late", async () => {
    const answer = deferred<CommitDetailsResult>();
    const asked: unknown[] = [];
    const { store } = setup({ backend: { queryCommitDetails: (args) => (asked.push(args), answer.promise) } });
    store.edit({ subject: "mine", description: "" });
    const loading = store.chooseAction("amend");
    expect(store.getState().amendLoading).toBe(true);
    expect(asked).toEqual([{ path: "/w/r", commit: HEAD, parent: null, generation: store.getState().amendGeneration }]);
    await store.chooseAction("stash");
    answer.resolve(detailsReply(2, commitDetails(HEAD, { subject: "late", body: "" })));
    await loading;
    expect(store.getState()).toMatchObject({ action: "stash", amendLoading: false, subject: "mine" });
  });

  it("goes back to commit with the draft and the error when HEAD's message cannot be read", async () => {
    const { store } = setup({ backend: { queryCommitDetails: async () => Promise.reject("Git failed: bad object") } });
    store.edit({ subject: "draft", description: "kept" });
    await store.chooseAction("amend");
    expect(store.getState()).toMatchObject({ action: "commit", amend: false, amendLoading: false, error: "Git failed: bad object", subject: "draft", description: "kept" });
  });

  it("is not offered on an unborn HEAD", async () => {
    const { store } = setup({ repository: repositorySnapshot("/w/new", { head: { kind: "unborn", name: "main" } }) });
    await store.chooseAction("amend");
    expect(store.getState().action).toBe("commit");
  });
});

describe("submitting", () => {
  it("commits a subject holding a line break with its tail as the description, then clears the message", async () => {
    const { store, log, commits } = setup();
    store.edit({ subject: "Line one\nLine two", description: "" });
    store.setSkipHooks(true);
    await store.submit();
    expect(commits).toEqual([{ path: "/w/r", title: "Line one", description: "Line two", amend: false, sign: false, skipHooks: true }]);
    expect(log).toEqual(["pending true", "begin /w/r Line one a", "resolve b", "head b", "changed", "refresh not awaited", "pending false"]);
    expect(store.getState()).toMatchObject({ subject: "", description: "", skipHooks: false, amend: false, action: "commit", commitPending: false, error: null });
  });

  it("amends when the action is amend, with nothing else to ask", async () => {
    const { store, commits } = setup();
    await store.chooseAction("amend");
    await store.submit();
    expect(commits[0]).toMatchObject({ title: "Head subject", description: "Head body", amend: true });
    expect(store.getState().action).toBe("commit");
  });

  it("keeps the message and shows the failure, cancelling the optimistic commit", async () => {
    const hookOutput = "Git failed: pre-commit refused\nline two of the hook";
    const { store, log } = setup({ backend: { commitWorkingTree: async () => Promise.reject(hookOutput) } });
    store.edit({ subject: "Keep me", description: "and me" });
    await store.submit();
    expect(store.getState()).toMatchObject({ error: hookOutput, subject: "Keep me", description: "and me", commitPending: false });
    expect(log).toEqual(["pending true", "begin /w/r Keep me a", "cancel", "changed", "log /w/r", "pending false"]);
  });

  it("holds the pending flag while the commit runs and refuses a second one meanwhile", async () => {
    const running = deferred<CommitResult>();
    let calls = 0;
    const { store } = setup({ backend: { commitWorkingTree: () => (calls++, running.promise) } });
    store.edit({ subject: "Once", description: "" });
    const first = store.submit();
    expect(store.getState().commitPending).toBe(true);
    await store.submit();
    expect(calls).toBe(1);
    running.resolve(committed("c"));
    await first;
    expect(store.getState().commitPending).toBe(false);
  });

  it("does nothing without a repository or with a blank subject, except for a stash", async () => {
    const { store, log, commits } = setup();
    store.edit({ subject: "   ", description: "body" });
    await store.submit("commit");
    expect(commits).toHaveLength(0);
    await store.submit("stash");
    expect(log).toEqual(["pending true", `stash "   \\n\\nbody"`, 'stashes ["stash@{0}"]', "changed", "refresh awaited", "pending false"]);
    const none = setup({ repository: null });
    none.store.edit({ subject: "x", description: "" });
    await none.store.submit();
    expect(none.log).toEqual([]);
  });

  it("clears the message of the repository that committed even when another is shown by then", async () => {
    const running = deferred<CommitResult>();
    const { store, switchTo } = setup({ backend: { commitWorkingTree: () => running.promise } });
    store.edit({ subject: "From r", description: "" });
    const submitted = store.submit();
    switchTo("/w/other");
    store.edit({ subject: "Typed in other", description: "" });
    running.resolve(committed("d"));
    await submitted;
    expect(message(store).subject).toBe("Typed in other");
    switchTo("/w/r");
    expect(message(store).subject).toBe("");
  });

  it("reports a failed stash as the action error, keeping the message", async () => {
    const { store } = setup({ backend: { createStagedStash: async () => Promise.reject("Git failed: no local changes to save") } });
    store.edit({ subject: "wip", description: "" });
    await store.submit("stash");
    expect(store.getState()).toMatchObject({ error: "Git failed: no local changes to save", subject: "wip" });
  });
});

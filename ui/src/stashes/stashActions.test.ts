import { describe, expect, it } from "vitest";
import { FakeHost, PATH, ScriptedDialogs } from "../actions/actionFakes.testSupport";
import type { StashEntry } from "../history/types";
import { backendFailure } from "../ipc/backendFailure.testSupport";
import { changedTrackedFiles, changeStash, localChangesInWords, renameStash, stashChanges, type StashBackend } from "./stashActions";

const entry = (reference: string, digit: string, message = `On main: ${digit}`): StashEntry => ({
  reference,
  commit: digit.repeat(40),
  baseCommit: null,
  graphBaseCommit: null,
  message,
  createdAt: 0,
});
const OLDER = entry("stash@{1}", "a");
const ANSWER = [entry("stash@{0}", "b")];

/** Every call kept; each answers `ANSWER`, or fails with `failure` when set. */
class FakeStashes implements StashBackend {
  calls: [string, unknown][] = [];
  failure: unknown = null;
  private answer = (name: string) => async (args: unknown) => {
    this.calls.push([name, args]);
    if (this.failure !== null) throw typeof this.failure === "string" ? new Error(this.failure) : this.failure;
    return ANSWER;
  };
  applyStash = this.answer("apply");
  popStash = this.answer("pop");
  deleteStash = this.answer("delete");
  renameStash = this.answer("rename");
  createStash = this.answer("create");
}

function setUp(answers: ConstructorParameters<typeof ScriptedDialogs>[0] = {}, changed: readonly string[] = [], inStash: readonly string[] = changed) {
  const host = new FakeHost();
  const backend = new FakeStashes();
  const dialogs = new ScriptedDialogs(answers);
  const shown: [string, StashEntry[]][] = [];
  const deps = { host, backend, dialogs, showStashes: (path: string, stashes: StashEntry[]) => shown.push([path, stashes]), changedFiles: () => changed, stashFiles: async () => inStash };
  return { host, backend, dialogs, shown, deps };
}

describe("stash flows", () => {
  it.each([
    { change: "apply" as const, message: "Applied stash@{1}." },
    { change: "pop" as const, message: "Popped stash@{1}." },
    { change: "delete" as const, message: "Deleted stash@{1}." },
  ])("$change passes the listed commit and shows the answered list", async ({ change, message }) => {
    const { host, backend, dialogs, shown, deps } = setUp();
    await changeStash(deps, change, OLDER);
    expect(dialogs.asked.map((question) => question.kind)).toEqual(["confirm"]);
    expect(backend.calls).toEqual([[change, { path: PATH, reference: "stash@{1}", expectedCommit: OLDER.commit }]]);
    expect(shown).toEqual([[PATH, ANSWER]]);
    expect(host.message).toBe(message);
    expect(host.events).toContain("working tree");
  });

  it("a cancelled confirmation runs nothing", async () => {
    const { backend, shown, host, deps } = setUp({ confirm: false });
    await changeStash(deps, "pop", OLDER);
    expect(backend.calls).toEqual([]);
    expect(shown).toEqual([]);
    expect(host.message).toBeNull();
  });

  it("a failure shows the backend's text and reads the working tree again", async () => {
    const { backend, shown, host, deps } = setUp();
    backend.failure = "Git failed: stash list changed; review the action again";
    await changeStash(deps, "apply", OLDER);
    expect(host.error).toBe("Git failed: stash list changed; review the action again");
    expect(shown).toEqual([]);
    expect(host.events).toEqual(expect.arrayContaining([`reread ${PATH}`, "working tree"]));
  });

  it("an apply git refused over local changes names them, offers to stash them and keeps git's words for Details", async () => {
    const { backend, host, deps } = setUp({}, ["a.txt", "b.txt"], ["a.txt", "c.txt"]);
    const output = "error: Your local changes to the following files would be overwritten by merge:\n\ta.txt\nAborting";
    backend.failure = backendFailure(`Git failed: ${output}`);
    await changeStash(deps, "apply", OLDER);
    expect(host.error).toBe("Couldn't apply stash@{1}: a.txt has local changes.");
    expect(host.errorExtras?.details).toBe(output);
    expect(host.errorExtras?.waysOut.map((way) => way.label)).toEqual(["Stash changes first"]);
    host.errorExtras?.waysOut[0].run();
    await Promise.resolve();
    expect(backend.calls.at(-1)).toEqual(["create", { path: PATH, message: "Vellumark stash" }]);
  });

  it("names the changed files in words, tracked ones only", () => {
    expect(localChangesInWords(["a.txt"])).toBe("a.txt has local changes");
    expect(localChangesInWords(["a.txt", "b.txt"])).toBe("a.txt and b.txt have local changes");
    expect(localChangesInWords(["a", "b", "c"])).toBe("a and 2 other files have local changes");
    const entry = { oldPath: null, indexStatus: null, worktreeStatus: "M", staged: false, unstaged: true, untracked: false, conflicted: false, ignored: false, submodule: false, stagedAdditions: 0, stagedDeletions: 0, unstagedAdditions: 1, unstagedDeletions: 0 };
    expect(
      changedTrackedFiles([
        { ...entry, path: "a.txt" },
        { ...entry, path: "a.txt", staged: true },
        { ...entry, path: "new.txt", untracked: true },
        { ...entry, path: "build", ignored: true },
      ]),
    ).toEqual(["a.txt"]);
  });

  it.each([
    { name: "cancelled", answer: null, call: null },
    { name: "empty", answer: "  ", call: null },
    { name: "unchanged", answer: OLDER.message, call: null },
    { name: "new", answer: " renamed ", call: "renamed" },
  ])("rename: $name answer", async ({ answer, call }) => {
    const { backend, dialogs, host, deps } = setUp({ prompt: answer });
    await renameStash(deps, OLDER);
    expect(dialogs.asked).toEqual([{ kind: "prompt", text: "Rename stash@{1}. Renamed stashes move to the top of the stash list:", defaultValue: OLDER.message }]);
    expect(backend.calls).toEqual(call === null ? [] : [["rename", { path: PATH, reference: "stash@{1}", expectedCommit: OLDER.commit, message: call }]]);
    expect(host.message).toBe(call === null ? null : `Renamed stash to ${call}.`);
  });

  it("the draft row's stash asks nothing and names the new stash", async () => {
    const { backend, dialogs, host, deps } = setUp();
    await stashChanges(deps);
    expect(dialogs.asked).toEqual([]);
    expect(backend.calls).toEqual([["create", { path: PATH, message: "Vellumark stash" }]]);
    expect(host.message).toBe("Created stash@{0}.");
  });
});

import { describe, expect, it } from "vitest";
import { FakeHost, PATH, ScriptedDialogs } from "../actions/actionFakes.testSupport";
import type { StashEntry } from "../history/types";
import { changeStash, renameStash, stashChanges, type StashBackend } from "./stashActions";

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
  failure: string | null = null;
  private answer = (name: string) => async (args: unknown) => {
    this.calls.push([name, args]);
    if (this.failure) throw new Error(this.failure);
    return ANSWER;
  };
  applyStash = this.answer("apply");
  popStash = this.answer("pop");
  deleteStash = this.answer("delete");
  renameStash = this.answer("rename");
  createStash = this.answer("create");
}

function setUp(answers: ConstructorParameters<typeof ScriptedDialogs>[0] = {}) {
  const host = new FakeHost();
  const backend = new FakeStashes();
  const dialogs = new ScriptedDialogs(answers);
  const shown: [string, StashEntry[]][] = [];
  const deps = { host, backend, dialogs, showStashes: (path: string, stashes: StashEntry[]) => shown.push([path, stashes]) };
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

import { describe, expect, it } from "vitest";
import { FakeHost, PATH, recordingBackend } from "../actions/actionFakes.testSupport";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { normaliseMessage, openReword, saveReword, type RewordBackend, type RewordEditor } from "./rewordActions";

describe("the commit message editor", () => {
  it.each([
    { name: "a title alone", title: "Fix parser", description: "", expected: { title: "Fix parser", description: "" } },
    { name: "CR LF becomes LF", title: "Fix parser", description: "Line one\r\nLine two", expected: { title: "Fix parser", description: "Line one\nLine two" } },
    { name: "a line break in the title moves the rest down", title: "Fix\nparser", description: "", expected: { title: "Fix", description: "parser" } },
    { name: "leading empty lines of the description go", title: "Fix", description: "\n\n  \nBody", expected: { title: "Fix", description: "Body" } },
    { name: "a hash first line stays", title: "#123 fix", description: "", expected: { title: "#123 fix", description: "" } },
  ])("normalises: $name", ({ title, description, expected }) => {
    expect(normaliseMessage(title, description)).toEqual(expected);
  });

  function setUp(fail = false) {
    let editor: RewordEditor | null = null;
    const closed: string[] = [];
    const { backend, calls } = recordingBackend<RewordBackend>({
      planCommitMessageEdit: async () => ({ contractVersion: 1, commit: "c".repeat(40), head: "h".repeat(40), subject: "Old", body: "Old body", remoteRefs: ["origin/topic"] }),
      editCommitMessage: async () => {
        if (fail) throw new Error("Git failed: HEAD changed; review the commit message edit again");
        return { contractVersion: 1, repository: repositorySnapshot(PATH), commit: "n".repeat(40), output: "" };
      },
    });
    const host = new FakeHost();
    const deps = { host, backend, editor: () => editor, setEditor: (next: RewordEditor | null) => (editor = next), closeReview: () => closed.push("review") };
    return { deps, host, calls, editor: () => editor, closed };
  }

  it("opens with the plan's message, saves with its HEAD, and names the remote refs", async () => {
    const setup = setUp();
    await openReword(setup.deps, "c1", "description");
    expect(setup.editor()).toMatchObject({ commit: "c".repeat(40), title: "Old", description: "Old body", focus: "description", remoteRefs: ["origin/topic"] });
    setup.deps.setEditor({ ...setup.editor()!, title: "New", description: "\nNew body" });
    await saveReword(setup.deps);
    expect(setup.calls[1]).toEqual(["editCommitMessage", { path: PATH, commit: "c".repeat(40), expectedHead: "h".repeat(40), title: "New", description: "New body" }]);
    expect(setup.editor()).toBeNull();
    expect(setup.closed).toEqual(["review"]);
    expect(setup.host.message).toBe("Edited commit message as nnnnnnn. Local history now differs from origin/topic.");
  });

  it("an empty title calls nothing; a failed save keeps the editor open", async () => {
    const empty = setUp();
    await openReword(empty.deps, "c1", "title");
    empty.deps.setEditor({ ...empty.editor()!, title: "  " });
    await saveReword(empty.deps);
    expect(empty.host.error).toBe("Commit title cannot be empty.");
    expect(empty.calls.map(([name]) => name)).toEqual(["planCommitMessageEdit"]);
    const failing = setUp(true);
    await openReword(failing.deps, "c1", "title");
    await saveReword(failing.deps);
    expect(failing.editor()).not.toBeNull();
    expect(failing.host.error).toBe("Git failed: HEAD changed; review the commit message edit again");
    expect(failing.host.events).toContain(`reread ${PATH}`);
  });
});

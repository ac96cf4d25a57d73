// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { patchLines } from "../../review/diff/patchLines.testSupport";
import type { ActivityFile, ConversationMessage } from "./conversationTypes";
import type { ConversationViewProps } from "./ConversationView";
import { buttonNamed, click, mountView, settle, type MountedView } from "./conversationView.testSupport";
import { HUNK_CHANGED } from "./hunkActions";
import { hunksFromPatchLines } from "./turnChanges";

let view: MountedView | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

const REVIEWED = "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c";
const CHANGED_ON_DISK = "@@ -1,3 +1,3 @@\n a\n-b\n+B by hand\n c";

function props(patch: string): ConversationViewProps {
  const file: ActivityFile = { path: "f.txt", additions: 1, deletions: 1, hunks: hunksFromPatchLines(patchLines(patch)) };
  const card: ConversationMessage = {
    id: "turn-changes-1",
    role: "activity",
    text: "",
    activity: { id: "turn-changes-1", kind: "fileChange", title: "Changes from this turn", status: "completed", files: [file] },
  };
  return { agent: "claude", repositoryPath: "/repo", messages: [card], visible: true };
}

const notices = () => [...view!.host.querySelectorAll(".conversation-hunk-notice")].map((node) => node.textContent);

describe("a hunk that changed before its action", () => {
  it("keeps saying so once the card shows the hunk as it is now", async () => {
    view = mountView(props(REVIEWED));
    view.backend.patch = patchLines(CHANGED_ON_DISK);
    click(buttonNamed(view.host.querySelector(".conversation-hunk")!, "Approve & stage"));
    await settle();
    expect(notices()).toEqual([HUNK_CHANGED]);
    // The turn's changes are read again: the hunk has a new fingerprint and is drawn anew.
    view.render(props(CHANGED_ON_DISK));
    expect(notices()).toEqual([HUNK_CHANGED]);
    // Staged as it is now, the notice goes.
    click(buttonNamed(view.host.querySelector(".conversation-hunk")!, "Approve & stage"));
    await settle();
    expect(notices()).toEqual(["Approved and staged this hunk."]);
  });
});

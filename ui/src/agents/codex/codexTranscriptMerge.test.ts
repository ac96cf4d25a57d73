import { describe, expect, it } from "vitest";
import type { AgentMessage } from "../../ipc/generated/commandResults";
import type { ConversationMessage } from "../conversation/conversationTypes";
import { agentMessage } from "../transcript/transcriptMessages.testSupport";
import { mergeCodexTranscript, userTranscriptText } from "./codexTranscriptMerge";

const record = (fields: Partial<AgentMessage>): AgentMessage => agentMessage({ id: "r", ...fields });

const noImages = () => [];

describe("the stored Codex conversation laid over the shown one", () => {
  it("joins a command's call and its output, a blank field adding nothing", () => {
    const merged = mergeCodexTranscript(
      [],
      [
        record({ id: "call-1", role: "activity", activityKind: "command", activityTitle: "make test", activityDetail: "/repo" }),
        record({ id: "call-1", role: "activity", activityKind: "command", activityTitle: "", activityOutput: "12 tests passed", activityStatus: "completed" }),
      ],
      noImages,
    );
    expect(merged.map((message) => message.activity)).toEqual([{ id: "call-1", kind: "command", command: "make test", detail: "/repo", output: "12 tests passed", status: "completed" }]);
  });

  it("completes a shorter shown text, and adds only the role-and-text pairs not shown yet", () => {
    const shown: ConversationMessage[] = [
      { id: "a1", role: "assistant", text: "Partial" },
      { id: "live-user", role: "user", text: "Refactor the parser" },
    ];
    const merged = mergeCodexTranscript(
      shown,
      [record({ id: "a1", text: "Partial and whole." }), record({ id: "u1", role: "user", text: "Refactor the parser" }), record({ id: "a2", text: "Next reply." })],
      noImages,
    );
    expect(merged.map((message) => [message.id, message.text])).toEqual([
      ["a1", "Partial and whole."],
      ["live-user", "Refactor the parser"],
      ["a2", "Next reply."],
    ]);
  });

  it("turns a user text's image tags into attachment lines, with the message's and the stored images", () => {
    expect(userTranscriptText('<image path="/tmp/a.png"></image>\nLook at this', ["/tmp/b.png"], ["/tmp/a.png", "/tmp/c.png"])).toBe(
      "Look at this\n[Attached image: /tmp/a.png]\n[Attached image: /tmp/b.png]\n[Attached image: /tmp/c.png]",
    );
  });
});

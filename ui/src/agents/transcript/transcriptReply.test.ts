import { describe, expect, it } from "vitest";
import { applyTranscriptReply, EMPTY_TRANSCRIPT, type TranscriptState } from "./transcriptReply";
import { agentMessage } from "./transcriptMessages.testSupport";

const first = agentMessage({ id: "a", role: "user", text: "hello" });
const second = agentMessage({ id: "b", text: "hi there" });
const shown: TranscriptState = { revision: 3, messages: [first] };

describe("applying a polled transcript", () => {
  it.each([
    ["the first list", EMPTY_TRANSCRIPT, { revision: 1, messages: [first] }, { revision: 1, messages: [first] }],
    ["a changed list replaces the shown one", shown, { revision: 4, messages: [first, second] }, { revision: 4, messages: [first, second] }],
    ["an unchanged revision's empty list keeps what is shown", shown, { revision: 3, messages: [] }, shown],
    ["a failed read (revision 0, empty) keeps the list and its revision", shown, { revision: 0, messages: [] }, shown],
    ["a failed first read leaves nothing known", EMPTY_TRANSCRIPT, { revision: 0, messages: [] }, EMPTY_TRANSCRIPT],
  ] as const)("%s", (_name, current, reply, expected) => {
    expect(applyTranscriptReply(current, { revision: reply.revision, messages: [...reply.messages] })).toEqual(expected);
  });

  it("returns the same state when nothing changed, so the view does not redraw", () => {
    expect(applyTranscriptReply(shown, { revision: 3, messages: [] })).toBe(shown);
  });
});

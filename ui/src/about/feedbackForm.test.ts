import { describe, expect, it } from "vitest";
import { feedbackFormReducer, feedbackSendable, feedbackStatusText, INITIAL_FEEDBACK_FORM, type FeedbackFormState } from "./feedbackForm";

const shot = { byteCount: 1_025, contentBase64: "AA==", contentType: "image/png", filename: "a.png" };
const form = (change: Partial<FeedbackFormState> = {}): FeedbackFormState => ({ ...INITIAL_FEEDBACK_FORM, ...change });

describe("the feedback form", () => {
  it.each([
    ["  ab  ", "idle", false],
    ["abc", "idle", true],
    ["  abc  ", "idle", true],
    ["abc", "sending", false],
    ["abc", "error", true],
  ] as const)("message %j while %s can be sent: %s", (message, phase, sendable) => {
    expect(feedbackSendable(form({ message, phase }))).toBe(sendable);
  });

  it.each([
    { name: "typing after a send returns to idle", state: form({ phase: "sent" }), action: { type: "message", text: "x" } as const, expected: { message: "x", phase: "idle" } },
    { name: "typing after a failure returns to idle", state: form({ phase: "error" }), action: { type: "message", text: "x" } as const, expected: { phase: "idle" } },
    { name: "typing while sending stays sending", state: form({ phase: "sending" }), action: { type: "message", text: "x" } as const, expected: { phase: "sending" } },
    { name: "the message holds at most 5,000 characters", state: form(), action: { type: "message", text: "m".repeat(5_001) } as const, expected: { message: "m".repeat(5_000) } },
    { name: "the contact holds at most 256 characters", state: form(), action: { type: "contact", text: "c".repeat(300) } as const, expected: { contact: "c".repeat(256) } },
    { name: "editing the contact keeps the status", state: form({ phase: "error" }), action: { type: "contact", text: "me" } as const, expected: { phase: "error" } },
    { name: "choosing a file clears the screenshot error", state: form({ screenshotError: "Screenshot must be 2 MB or smaller.", screenshot: null }), action: { type: "choosing-screenshot" } as const, expected: { screenshotError: null } },
    { name: "a valid screenshot returns a failure to idle", state: form({ phase: "error" }), action: { type: "screenshot", screenshot: shot } as const, expected: { screenshot: shot, phase: "idle" } },
    { name: "an invalid file clears the screenshot and shows why", state: form({ screenshot: shot }), action: { type: "screenshot-refused", text: "Attach a PNG, JPEG, or WebP image." } as const, expected: { screenshot: null, screenshotError: "Attach a PNG, JPEG, or WebP image." } },
    { name: "removing clears screenshot and error", state: form({ screenshot: shot, screenshotError: "x" }), action: { type: "remove-screenshot" } as const, expected: { screenshot: null, screenshotError: null } },
    { name: "a send clears every input", state: form({ message: "abc", contact: "me", screenshot: shot, phase: "sending" }), action: { type: "sent" } as const, expected: { ...INITIAL_FEEDBACK_FORM, phase: "sent" } },
    { name: "a failure keeps every input", state: form({ message: "abc", contact: "me", screenshot: shot, phase: "sending" }), action: { type: "send-failed" } as const, expected: { message: "abc", contact: "me", screenshot: shot, phase: "error" } },
  ])("$name", ({ state, action, expected }) => {
    expect(feedbackFormReducer(state, action)).toMatchObject(expected);
  });

  it.each([
    ["sent", "Sent. Thanks."],
    ["error", "Could not send."],
    ["idle", ""],
    ["sending", ""],
  ] as const)("status after %s reads %j", (phase, text) => {
    expect(feedbackStatusText(phase)).toBe(text);
  });
});

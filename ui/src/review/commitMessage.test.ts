import { describe, expect, it } from "vitest";
import { joinMessage, normaliseMessage, splitMessage } from "./commitMessage";

describe("commit message texts", () => {
  it.each([
    ["Subject", "Subject", ""],
    ["Subject\n\nBody", "Subject", "Body"],
    ["Subject\r\n\r\nBody line\r\nsecond", "Subject", "Body line\nsecond"],
    ["Subject\n\n\n\nBody\n\nafter a blank", "Subject", "Body\n\nafter a blank"],
    ["Subject\nBody at once", "Subject", "Body at once"],
    ["", "", ""],
    ["\nBody only", "", "Body only"],
  ])("splits %j into subject %j and description %j", (text, subject, description) => {
    expect(splitMessage(text)).toEqual({ subject, description });
  });

  it.each([
    [{ subject: "Subject", description: "" }, "Subject"],
    [{ subject: "Subject", description: "Body" }, "Subject\n\nBody"],
    [{ subject: "", description: "Body" }, "\n\nBody"],
  ])("joins %j as %j", (message, text) => {
    expect(joinMessage(message)).toBe(text);
  });

  it.each([
    // A subject holding a line break moves its tail into an empty description...
    [{ subject: "Line one\nLine two", description: "" }, { subject: "Line one", description: "Line two" }],
    // ...and ahead of a description that is there.
    [{ subject: "Line one\nLine two", description: "Body" }, { subject: "Line one", description: "Line two\n\nBody" }],
    [{ subject: "Windows\r\nline", description: "" }, { subject: "Windows", description: "line" }],
    [{ subject: "Plain", description: "\n\nBody after blanks" }, { subject: "Plain", description: "Body after blanks" }],
  ])("normalises %j before a commit", (message, expected) => {
    expect(normaliseMessage(message)).toEqual(expected);
  });
});

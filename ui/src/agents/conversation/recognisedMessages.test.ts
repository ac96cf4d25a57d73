import { describe, expect, it } from "vitest";
import { commitRequestText, pullRequestRequestText } from "../requests/messageRequestTexts";
import { reviewMessage } from "../requests/reviewHandoff";
import { isSkillExpansionOf, localCommandText } from "./localCommands";
import { messageRequestDetail, parseResponseReference, recogniseUserMessage, responseReferenceText, type MessageRequest } from "./recognisedMessages";

describe("review questions about a diff selection", () => {
  it("reads back every part of the message the review hand-off writes", () => {
    const text = reviewMessage({
      repositoryPath: "/r",
      file: "src/a.ts",
      selection: "+const a = 1;\n+const b = 2;",
      note: "Why two?\nAnd why here?",
      changeKind: "added",
      lineNumber: 12,
      fullLine: "const a = 1;",
      imagePaths: ["/tmp/shot.png"],
    });
    expect(recogniseUserMessage(text)).toEqual({
      kind: "reviewContext",
      repository: "/r",
      file: "src/a.ts",
      note: "Why two?\nAnd why here?",
      changeKind: "added line",
      selection: "+const a = 1;\n+const b = 2;",
      lineNumber: 12,
      fullLine: "const a = 1;",
    });
  });

  it("has no line number or full line without the line context", () => {
    const text = reviewMessage({ repositoryPath: "/r", file: "f", selection: "-x", note: "", changeKind: "removed" });
    expect(recogniseUserMessage(text)).toMatchObject({ note: "Please explain this selection and identify any risks.", changeKind: "removed line", lineNumber: null, fullLine: null });
  });

  it.each([
    ["without the closing fence", "Repository: /r\nFile: f\n\nReview note: n\nDiff line status: added line\n\nSelected diff:\n```diff\n+x"],
    ["without the status line", "Repository: /r\nFile: f\n\nReview note: n\n\nSelected diff:\n```diff\n+x\n```"],
    ["with text before it", "Hi\nRepository: /r\nFile: f\n\nReview note: n\nDiff line status: added line\n\nSelected diff:\n```diff\n+x\n```"],
  ])("is plain text %s", (_name, text) => {
    expect(recogniseUserMessage(text)?.kind).not.toBe("reviewContext");
  });
});

describe("comments on part of a reply", () => {
  it("reads back what it writes, also over several lines", () => {
    const text = responseReferenceText("First line\n\nThird line", "Is this right?");
    expect(text).toBe("Response excerpt:\n> First line\n> \n> Third line\n\nReply: Is this right?");
    expect(parseResponseReference(text)).toEqual({ kind: "responseReference", excerpt: "First line\n\nThird line", reply: "Is this right?" });
  });

  it.each([
    ["a blank excerpt", "Response excerpt:\n>  \n\nReply: note"],
    ["a blank reply", "Response excerpt:\n> text\n\nReply:  "],
    ["an unquoted line", "Response excerpt:\n> text\nplain\n\nReply: note"],
    ["no reply", "Response excerpt:\n> text"],
  ])("is plain text with %s", (_name, text) => {
    expect(parseResponseReference(text)).toBeNull();
  });
});

describe("commit and pull-request message requests", () => {
  it.each([
    ["a commit request with its staged count", commitRequestText(3, null), { pullRequest: false, stagedCount: 3 }, "Generate from 3 staged files"],
    ["a commit request for one file", commitRequestText(1, "conventional"), { pullRequest: false, stagedCount: 1 }, "Generate from 1 staged file"],
    ["a commit request without a count", commitRequestText(null, null), { pullRequest: false, stagedCount: null }, "Inspect staged changes only"],
    [
      "the older commit request",
      "Generate a Git commit subject and optional description for this repository.\n\nReturn <vellumark-commit-message>{}</vellumark-commit-message>",
      { pullRequest: false, stagedCount: null },
      "Inspect staged changes only",
    ],
    [
      "a pull-request request",
      pullRequestRequestText({ repositoryPath: "/r", repository: "o/r", sourceBranch: "feature", targetBranch: "main", defaultSessionAgent: null }),
      { pullRequest: true, stagedCount: null },
      "Compare source branch with merge target",
    ],
  ])("%s", (_name, text, fields, detail) => {
    const recognised = recogniseUserMessage(text);
    expect(recognised).toEqual({ kind: "messageRequest", ...fields });
    expect(messageRequestDetail(recognised as MessageRequest)).toBe(detail);
  });

  it("does not take the older sentence alone for a request", () => {
    expect(recogniseUserMessage("Generate a Git commit subject and optional description for this repository.")).toBeNull();
  });
});

describe("invoked commands", () => {
  it.each([
    ["/review", { kind: "invokedCommand", command: "/review" }],
    ["/plugin:skill some args", { kind: "invokedCommand", command: "/plugin:skill some args" }],
    ["  /compact\n", { kind: "invokedCommand", command: "/compact" }],
    ["/home/ada/notes.md is broken", null],
    ["/ alone", null],
    ["Use /review please", null],
  ])("%j", (text, recognised) => {
    expect(recogniseUserMessage(text)).toEqual(recognised);
  });
});

describe("local command texts", () => {
  it.each([
    ["a slash command", "<command-message>review</command-message>\n<command-name>/review</command-name>\n<command-args>src/a.ts</command-args>", "/review src/a.ts"],
    ["a command without arguments", "<command-name>/compact</command-name><command-message>compact</command-message><command-args></command-args>", "/compact"],
    ["a plugin command keeps its name", "<command-name>/tools:lint</command-name><command-message>lint</command-message><command-args>--fix</command-args>", "/tools:lint --fix"],
    ["a command named by its message", "<command-name>/x</command-name><command-message>/deploy</command-message><command-args>prod</command-args>", "/deploy prod"],
    ["a local command caveat", "<local-command-caveat>Caveat: the messages below were generated by the user.</local-command-caveat>", "Caveat: the messages below were generated by the user."],
    ["a skill", "Base directory for this skill: /home/ada/.claude/skills/write-tests\n\n# Write tests", "/write-tests"],
    ["a plugin's skill", "Base directory for this skill: /home/ada/.claude/plugins/market/docs/skills/explain\n\nBody", "/docs:explain"],
    ["a plugin's skill in a versioned cache", "Base directory for this skill:  /h/.claude/plugins/cache/market/docs/1.2.0/skills/explain", "/docs:explain"],
    ["a plugins folder right above skills", "Base directory for this skill: /h/plugins/skills/explain", "/explain"],
    ["ordinary text", "Please review src/a.ts", null],
  ])("%s", (_name, text, shown) => {
    expect(localCommandText(text)).toBe(shown);
  });

  it("keeps an invocation when the longer version is its skill expansion", () => {
    const expansion = "Base directory for this skill: /h/.claude/skills/write-tests\n\n# Write tests\nLots of instructions";
    expect(isSkillExpansionOf("/write-tests", expansion)).toBe(true);
    expect(isSkillExpansionOf("/other", expansion)).toBe(false);
    expect(isSkillExpansionOf("write tests", expansion)).toBe(false);
  });
});

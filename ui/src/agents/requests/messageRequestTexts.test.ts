import { describe, expect, it } from "vitest";
import { commitRequestText, generationStatusText, parseCommitAnswer, parsePullRequestAnswer, pullRequestRequestText } from "./messageRequestTexts";

const INSTRUCTIONS = [
  "",
  "Generate a Git commit subject and optional description for this repository.",
  "",
  "Inspect only the changes staged for commit, using git status and the staged diff (git diff --cached). Do not inspect or describe unstaged changes; they are not part of this commit.",
  "Keep the subject concise, ideally at most 72 characters. Omit the description when the subject is sufficient. Otherwise, use a brief bullet list with one short sentence per bullet and no introductory or concluding prose. Focus only on the important outcomes.",
  "",
];

describe("commit message request", () => {
  it("without stored conventions asks for them and shows them in the example", () => {
    expect(commitRequestText(3, null)).toBe(
      [
        "Vellumark task: generate commit message",
        "Staged files: 3",
        ...INSTRUCTIONS,
        "This repository has no cached commit convention profile yet. Inspect at most 20 recent commit subjects once, infer a concise style profile, and include it as the conventions field in the response for local reuse.",
        "",
        "Return only this exact structure with valid JSON and no Markdown:",
        '<vellumark-commit-message>{"subject":"Concise imperative subject","description":"- Brief outcome\\n- Another important outcome","conventions":"Concise reusable repository commit style profile"}</vellumark-commit-message>',
      ].join("\n"),
    );
  });

  it("with stored conventions and an unknown count hands them over", () => {
    expect(commitRequestText(null, "Lower-case subjects")).toBe(
      [
        "Vellumark task: generate commit message",
        ...INSTRUCTIONS,
        "Cached commit conventions: Lower-case subjects",
        "Use this cached profile. Do not inspect commit history again.",
        "",
        "Return only this exact structure with valid JSON and no Markdown:",
        '<vellumark-commit-message>{"subject":"Concise imperative subject","description":"- Brief outcome\\n- Another important outcome"}</vellumark-commit-message>',
      ].join("\n"),
    );
  });
});

describe("pull request message request", () => {
  const text = pullRequestRequestText({
    repositoryPath: "/repo",
    repository: "acme/tool",
    sourceBranch: "feature",
    targetBranch: "main",
    defaultSessionAgent: null,
  });
  const lines = text.split("\n");

  it("starts with the task line and the comparison as data", () => {
    expect(lines.slice(0, 3)).toEqual(["Vellumark task: generate pull request message", "", "Generate a pull request title and description for this exact comparison:"]);
    const json = text.slice(text.indexOf("{"), text.indexOf("}") + 1);
    expect(JSON.parse(json)).toEqual({ repositoryPath: "/repo", repository: "acme/tool", sourceBranch: "feature", targetBranch: "main", defaultSessionAgent: null });
  });

  it("ends with the answer format", () => {
    expect(lines.slice(-2)).toEqual([
      "Return only this exact structure with valid JSON and no Markdown fences:",
      '<vellumark-pull-request>{"title":"Concise title","description":"Brief description"}</vellumark-pull-request>',
    ]);
  });
});

describe("generation status", () => {
  it.each([
    [false, "claude", "Fix tab", "Generating commit message with Claude in Fix tab…"],
    [true, "codex", null, "Generating pull request message with Codex in a default session…"],
  ] as const)("pull request %s, %s, %s", (pullRequest, agent, label, expected) => {
    expect(generationStatusText(pullRequest, agent, label)).toBe(expected);
  });
});

describe("commit answer", () => {
  it.each([
    ["tagged", 'Done.\n<vellumark-commit-message>{"subject":" Add x ","description":" - a\\n"}</vellumark-commit-message>', "Add x", "- a", null],
    ["tags in any case", '<VELLUMARK-COMMIT-MESSAGE>{"subject":"Add x","conventions":"short"}</Vellumark-Commit-Message>', "Add x", "", "short"],
    ["the whole text without tags", '  {"subject":"Add x","description":"b"}  ', "Add x", "b", null],
    [
      "the last tagged part",
      '<vellumark-commit-message>{"subject":"first"}</vellumark-commit-message> then <vellumark-commit-message>{"subject":"second"}</vellumark-commit-message>',
      "second",
      "",
      null,
    ],
  ])("%s", (_name, text, subject, description, conventions) => {
    expect(parseCommitAnswer("/repo", text)).toEqual({ repositoryPath: "/repo", subject, description, conventions });
  });

  it.each([
    ["a blank subject", '<vellumark-commit-message>{"subject":"  "}</vellumark-commit-message>'],
    ["no JSON", "I could not find staged changes."],
    ["a JSON list", '["Add x"]'],
    ["a subject that is not text", '{"subject":3}'],
  ])("%s is no answer", (_name, text) => {
    expect(parseCommitAnswer("/repo", text)).toBeNull();
  });
});

describe("pull request answer", () => {
  it("takes the trimmed title and the description", () => {
    expect(parsePullRequestAnswer("/repo", '<vellumark-pull-request>{"title":" Add x ","description":"Adds x."}</vellumark-pull-request>')).toEqual({
      repositoryPath: "/repo",
      title: "Add x",
      description: "Adds x.",
    });
  });

  it.each([
    ["untagged JSON", '{"title":"Add x","description":"d"}'],
    ["a blank title", '<vellumark-pull-request>{"title":" ","description":"d"}</vellumark-pull-request>'],
    ["no description", '<vellumark-pull-request>{"title":"Add x"}</vellumark-pull-request>'],
  ])("%s is no answer", (_name, text) => {
    expect(parsePullRequestAnswer("/repo", text)).toBeNull();
  });
});

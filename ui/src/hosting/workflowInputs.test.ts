import { describe, expect, it } from "vitest";
import { parseWorkflowInputs } from "./workflowInputs";

const inputsOf = (text: string) => {
  const result = parseWorkflowInputs(text);
  return result.ok ? result.inputs.map((input) => input.name) : result.error;
};

const manyInputs = (count: number) =>
  `on:\n  workflow_dispatch:\n    inputs:\n${Array.from({ length: count }, (_, index) => `      in${index}:\n        type: string\n`).join("")}`;

describe("the inputs a workflow offers for a manual run", () => {
  const cases: [string, string, string[] | string][] = [
    ["a bare on stays a string key (YAML 1.2, not 1.1's true)", "on: workflow_dispatch\njobs: {}\n", []],
    ["on as a list with workflow_dispatch and no inputs", "on: [push, workflow_dispatch]\n", []],
    ["on as a mapping with an empty dispatch", "on:\n  workflow_dispatch:\n  push:\n", []],
    ["a dispatch without inputs", "on:\n  workflow_dispatch:\n    foo: 1\n", []],
    ["on without workflow_dispatch", "on: [push]\n", "This workflow does not support manual runs on GitHub."],
    ["no on key at all", "jobs: {}\n", "This workflow does not support manual runs on GitHub."],
    ["a quoted yes key is not on", "'true':\n  workflow_dispatch:\n", "This workflow does not support manual runs on GitHub."],
    ["a duplicate key", "on: push\non: workflow_dispatch\n", "The workflow file could not be read as YAML."],
    ["a duplicate input name", "on:\n  workflow_dispatch:\n    inputs:\n      a: {}\n      a: {}\n", "The workflow file could not be read as YAML."],
    ["text that is not YAML", "on: [push\n", "The workflow file could not be read as YAML."],
    ["a top level list", "- on\n", "The workflow file has an unexpected structure."],
    ["a dispatch that is a list", "on:\n  workflow_dispatch: [a]\n", "The workflow's manual-run definition is unsupported."],
    ["inputs as a list", "on:\n  workflow_dispatch:\n    inputs: [a]\n", "The workflow input definition is unsupported."],
    ["an input name with a dot", "on:\n  workflow_dispatch:\n    inputs:\n      a.b: {}\n", "The workflow input definition is unsupported."],
    ["an input definition that is a text", "on:\n  workflow_dispatch:\n    inputs:\n      a: text\n", "The workflow input definition is unsupported."],
    ["25 inputs", manyInputs(25), Array.from({ length: 25 }, (_, index) => `in${index}`)],
    ["26 inputs", manyInputs(26), "The workflow input definition is unsupported."],
    ["an unknown type", "on:\n  workflow_dispatch:\n    inputs:\n      a:\n        type: file\n", "Input a uses an unsupported type."],
    ["a choice without options", "on:\n  workflow_dispatch:\n    inputs:\n      a:\n        type: choice\n", "Input a has unsupported choices."],
    ["a choice with a mapping option", "on:\n  workflow_dispatch:\n    inputs:\n      a:\n        type: choice\n        options: [{x: 1}]\n", "Input a has unsupported choices."],
    ["a list default", "on:\n  workflow_dispatch:\n    inputs:\n      a:\n        default: [1]\n", "Input a has an unsupported default."],
  ];
  it.each(cases)("%s", (_, text, expected) => {
    expect(inputsOf(text)).toEqual(expected);
  });

  it("reads each field as text, required only when exactly true", () => {
    const result = parseWorkflowInputs(
      [
        "on:",
        "  workflow_dispatch:",
        "    inputs:",
        "      level:",
        "        description: How loud",
        "        type: choice",
        "        required: true",
        "        default: 2",
        "        options: [1, 2, true, high]",
        "      dry:",
        "        type: boolean",
        "        required: 'true'",
        "        default: false",
        "      target:",
        "        type: environment",
        "",
      ].join("\n"),
    );
    expect(result).toEqual({
      ok: true,
      inputs: [
        { name: "level", description: "How loud", required: true, type: "choice", defaultValue: "2", options: ["1", "2", "true", "high"] },
        { name: "dry", description: "", required: false, type: "boolean", defaultValue: "false", options: [] },
        { name: "target", description: "", required: false, type: "environment", defaultValue: "", options: [] },
      ],
    });
  });
});

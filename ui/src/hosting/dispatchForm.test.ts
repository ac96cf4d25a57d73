import { describe, expect, it } from "vitest";
import { branchChoices, dispatchValues, fullReference, initialValue, inputField, pushWarning, type EnvironmentsState } from "./dispatchForm";
import type { WorkflowInput } from "./workflowInputs";

const input = (overrides: Partial<WorkflowInput>): WorkflowInput => ({ name: "x", description: "", required: false, type: "string", defaultValue: "", options: [], ...overrides });

describe("the run-workflow form", () => {
  it("names references in full and puts the current and default branch first when missing", () => {
    expect([fullReference("branch", "main"), fullReference("tag", "v1")]).toEqual(["refs/heads/main", "refs/tags/v1"]);
    expect(branchChoices([{ name: "dev", kind: "branch" }, { name: "main", kind: "branch" }], "topic", "main")).toEqual(["topic", "dev", "main"]);
    expect(branchChoices([], "main", "main")).toEqual(["main"]);
  });

  const environments = (names: string[], complete = true): EnvironmentsState => ({ kind: "loaded", environments: { names, complete } });
  const fields: [string, WorkflowInput, EnvironmentsState, string[], string | null, string][] = [
    ["a listed environment default is kept", input({ type: "environment", defaultValue: "prod" }), environments(["staging", "prod"]), ["staging", "prod"], null, "prod"],
    ["an unlisted environment default is dropped", input({ type: "environment", defaultValue: "qa" }), environments(["staging"]), ["staging"], null, ""],
    ["a required environment starts on the first", input({ type: "environment", required: true }), environments(["staging"]), ["staging"], null, "staging"],
    ["no environments", input({ type: "environment", defaultValue: "qa" }), environments([]), [], "No repository environments are configured. Enter an environment name manually.", "qa"],
    ["an incomplete list", input({ type: "environment" }), environments(["a"], false), [], "The environment list is incomplete. Enter the environment name manually.", ""],
    ["a failed list", input({ type: "environment" }), { kind: "failed", error: "HTTP 403" }, [], "Could not load repository environments. Enter the name manually. HTTP 403", ""],
    ["a required choice starts on the first option", input({ type: "choice", required: true, options: ["a", "b"] }), { kind: "loading" }, ["a", "b"], null, "a"],
    ["an optional choice starts empty", input({ type: "choice", options: ["a", "b"] }), { kind: "loading" }, ["a", "b"], null, ""],
  ];
  it.each(fields)("%s", (_, given, state, options, note, first) => {
    const field = inputField(given, state);
    expect([field.options, field.note, initialValue(field)]).toEqual([options, note, first]);
  });

  const values: [string, WorkflowInput[], Record<string, string>, ReturnType<typeof dispatchValues>][] = [
    ["empty optional inputs are left out", [input({ name: "a" })], { a: "" }, { ok: true, values: {} }],
    ["a required input without value", [input({ name: "a", required: true })], {}, { ok: false, error: "a is required." }],
    ["booleans and numbers are typed", [input({ name: "b", type: "boolean" }), input({ name: "n", type: "number" }), input({ name: "s" })], { b: "false", n: "2.5", s: "hi" }, { ok: true, values: { b: false, n: 2.5, s: "hi" } }],
    ["a number that is not one", [input({ name: "n", type: "number" })], { n: "1e999" }, { ok: false, error: "n must be a number." }],
  ];
  it.each(values)("%s", (_, inputs, entered, expected) => {
    expect(dispatchValues(inputs, entered)).toEqual(expected);
  });

  it("warns about unpushed commits, counted or not", () => {
    expect(pushWarning({ unpushedCommits: 1 }, "main")).toBe("main has 1 unpushed commit. GitHub will run the version on the remote branch.");
    expect(pushWarning({ unpushedCommits: 3 }, "main")).toBe("main has 3 unpushed commits. GitHub will run the version on the remote branch.");
    expect(pushWarning({ unpushedCommits: null }, "main")).toBe("Local branch main differs from the remote; its unpushed commits could not be counted. GitHub will run the version on the remote branch.");
  });
});

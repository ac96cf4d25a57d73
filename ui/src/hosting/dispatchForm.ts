// The rules of the run-workflow form: the references offered, the inputs' first values, the
// values sent, and the warning about a branch that is ahead of its remote.
import type { WorkflowBranchPushPlan } from "../ipc";
import type { WorkflowDispatchReference, WorkflowEnvironments } from "./hostingRecords";
import type { WorkflowInput } from "./workflowInputs";

export type ReferenceKind = "branch" | "tag";

export function fullReference(kind: ReferenceKind, name: string): string {
  return `${kind === "branch" ? "refs/heads/" : "refs/tags/"}${name}`;
}

// The branch list with the current and the default branch first when the listing lacks them.
export function branchChoices(references: readonly WorkflowDispatchReference[], currentBranch: string | null, defaultBranch: string): string[] {
  const names = references.filter((reference) => reference.kind === "branch").map((reference) => reference.name);
  const missing = [currentBranch, defaultBranch].filter((name, index, all): name is string => !!name && !names.includes(name) && all.indexOf(name) === index);
  return [...missing, ...names];
}

export type EnvironmentsState = { kind: "loaded"; environments: WorkflowEnvironments } | { kind: "failed"; error: string } | { kind: "loading" };

export interface InputField {
  input: WorkflowInput;
  options: string[];
  note: string | null;
}

export function inputField(input: WorkflowInput, environments: EnvironmentsState): InputField {
  if (input.type === "choice") return { input, options: input.options, note: null };
  if (input.type !== "environment" || environments.kind === "loading") return { input, options: [], note: null };
  if (environments.kind === "failed") return { input, options: [], note: `Could not load repository environments. Enter the name manually. ${environments.error}` };
  const { names, complete } = environments.environments;
  if (!complete) return { input, options: [], note: "The environment list is incomplete. Enter the environment name manually." };
  if (names.length === 0) return { input, options: [], note: "No repository environments are configured. Enter an environment name manually." };
  return { input: names.includes(input.defaultValue) ? input : { ...input, defaultValue: "" }, options: names, note: null };
}

export function initialValue(field: InputField): string {
  if (field.input.defaultValue !== "") return field.input.defaultValue;
  if (field.input.required && field.options.length > 0) return field.options[0];
  return "";
}

export type DispatchValues = { ok: true; values: Record<string, string | number | boolean> } | { ok: false; error: string };

export function dispatchValues(inputs: readonly WorkflowInput[], entered: Readonly<Record<string, string>>): DispatchValues {
  const values: Record<string, string | number | boolean> = {};
  for (const input of inputs) {
    const text = entered[input.name] ?? "";
    if (text === "") {
      if (input.required) return { ok: false, error: `${input.name} is required.` };
      continue;
    }
    if (input.type === "boolean") values[input.name] = text === "true";
    else if (input.type === "number") {
      const number = Number(text);
      if (text.trim() === "" || !Number.isFinite(number)) return { ok: false, error: `${input.name} must be a number.` };
      values[input.name] = number;
    } else values[input.name] = text;
  }
  return { ok: true, values };
}

export function pushWarning(plan: Pick<WorkflowBranchPushPlan, "unpushedCommits">, reference: string): string {
  const count = plan.unpushedCommits;
  const first =
    count === null
      ? `Local branch ${reference} differs from the remote; its unpushed commits could not be counted.`
      : `${reference} has ${count} unpushed commit${count === 1 ? "" : "s"}.`;
  return `${first} GitHub will run the version on the remote branch.`;
}

export function referenceNote(kind: ReferenceKind, name: string, complete: boolean): string {
  return `Inputs come from the selected ${kind} ${name}.${complete ? "" : ` Use Other ${kind} if it is not listed.`}`;
}

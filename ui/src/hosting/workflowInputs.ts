// The inputs a workflow file offers for a manual run, or the reason it offers none.
import { isMapping, readYaml, YAML_UNREADABLE } from "./workflowYaml";

export type WorkflowInputType = "string" | "choice" | "boolean" | "environment" | "number";

export interface WorkflowInput {
  name: string;
  description: string;
  required: boolean;
  type: WorkflowInputType;
  defaultValue: string;
  options: string[];
}

export type WorkflowInputsResult = { ok: true; inputs: WorkflowInput[] } | { ok: false; error: string };

export const MAX_WORKFLOW_INPUTS = 25;
const TYPES: ReadonlySet<string> = new Set(["string", "choice", "boolean", "environment", "number"]);
const INPUT_NAME = /^[A-Za-z0-9_-]+$/;
const NO_MANUAL_RUNS = "This workflow does not support manual runs on GitHub.";
const UNSUPPORTED_DISPATCH = "The workflow's manual-run definition is unsupported.";
const UNSUPPORTED_INPUTS = "The workflow input definition is unsupported.";

const failed = (error: string): WorkflowInputsResult => ({ ok: false, error });
const isScalar = (value: unknown): value is string | number | boolean =>
  typeof value === "string" || typeof value === "number" || typeof value === "boolean";

function enablesDispatch(trigger: unknown): boolean {
  if (trigger === "workflow_dispatch") return true;
  if (Array.isArray(trigger)) return trigger.includes("workflow_dispatch");
  return isMapping(trigger) && Object.hasOwn(trigger, "workflow_dispatch");
}

function readInput(name: string, definition: unknown): WorkflowInput | string {
  if (!INPUT_NAME.test(name) || !isMapping(definition)) return UNSUPPORTED_INPUTS;
  const type = definition.type ?? "string";
  if (typeof type !== "string" || !TYPES.has(type)) return `Input ${name} uses an unsupported type.`;
  let options: string[] = [];
  if (type === "choice") {
    const choices = definition.options;
    if (!Array.isArray(choices) || choices.length === 0 || !choices.every(isScalar)) return `Input ${name} has unsupported choices.`;
    options = choices.map(String);
  }
  const fallback = definition.default;
  if (fallback !== undefined && fallback !== null && !isScalar(fallback)) return `Input ${name} has an unsupported default.`;
  return {
    name,
    description: typeof definition.description === "string" ? definition.description : "",
    required: definition.required === true,
    type: type as WorkflowInputType,
    defaultValue: isScalar(fallback) ? String(fallback) : "",
    options,
  };
}

export function parseWorkflowInputs(text: string): WorkflowInputsResult {
  const read = readYaml(text);
  if (!read) return failed(YAML_UNREADABLE);
  const root = read.value;
  if (!isMapping(root)) return failed("The workflow file has an unexpected structure.");
  const trigger = root.on;
  if (!enablesDispatch(trigger)) return failed(NO_MANUAL_RUNS);
  if (!isMapping(trigger)) return { ok: true, inputs: [] };
  const dispatch = trigger.workflow_dispatch;
  if (dispatch === null || dispatch === undefined) return { ok: true, inputs: [] };
  if (!isMapping(dispatch)) return failed(UNSUPPORTED_DISPATCH);
  const inputs = dispatch.inputs;
  if (inputs === undefined || inputs === null) return { ok: true, inputs: [] };
  if (!isMapping(inputs) || Object.keys(inputs).length > MAX_WORKFLOW_INPUTS) return failed(UNSUPPORTED_INPUTS);
  const result: WorkflowInput[] = [];
  for (const [name, definition] of Object.entries(inputs)) {
    const input = readInput(name, definition);
    if (typeof input === "string") return failed(input);
    result.push(input);
  }
  return { ok: true, inputs: result };
}

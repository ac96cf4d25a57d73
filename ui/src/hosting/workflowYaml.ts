// Reads a workflow file as YAML 1.2 (a bare `on` stays a string key) with unique keys.
import { parseDocument } from "yaml";

export type YamlMapping = Record<string, unknown>;

export const YAML_UNREADABLE = "The workflow file could not be read as YAML.";

export function isMapping(value: unknown): value is YamlMapping {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// The document's value, or undefined when it is not YAML.
export function readYaml(text: string): { value: unknown } | undefined {
  try {
    const document = parseDocument(text, { version: "1.2", uniqueKeys: true, prettyErrors: false });
    if (document.errors.length > 0) return undefined;
    return { value: document.toJS() };
  } catch {
    return undefined;
  }
}

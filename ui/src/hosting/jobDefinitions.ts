// The jobs a workflow file defines, with the jobs of the same-repository reusable workflows it
// calls spliced in under "caller/child" keys; the caller stays as an alias of its children.
import { isMapping, readYaml } from "./workflowYaml";

export interface JobDefinition {
  key: string;
  name: string;
  needs: string[];
  // Set on a job that calls a reusable workflow whose source is known.
  alias: boolean;
  // The calling job's key, for a job of a reusable workflow.
  parent: string | null;
}

interface RawJob {
  key: string;
  name: string;
  needs: string[];
  uses: string | null;
}

function needsOf(value: unknown): string[] {
  if (typeof value === "string") return [value];
  return Array.isArray(value) ? value.filter((need): need is string => typeof need === "string") : [];
}

function rawJobs(source: string | null | undefined): RawJob[] {
  if (!source) return [];
  const read = readYaml(source);
  const jobs = read && isMapping(read.value) ? read.value.jobs : undefined;
  if (!isMapping(jobs)) return [];
  return Object.entries(jobs).map(([key, job]) => {
    const body = isMapping(job) ? job : {};
    return {
      key,
      name: typeof body.name === "string" && body.name.length > 0 ? body.name : key,
      needs: needsOf(body.needs),
      uses: typeof body.uses === "string" ? body.uses : null,
    };
  });
}

export function jobDefinitions(source: string | null | undefined, reusable: Readonly<Record<string, string>>): JobDefinition[] {
  const definitions: JobDefinition[] = [];
  for (const job of rawJobs(source)) {
    const childSource = job.uses !== null && Object.hasOwn(reusable, job.uses) ? reusable[job.uses] : null;
    const children = rawJobs(childSource);
    if (children.length === 0) {
      definitions.push({ key: job.key, name: job.name, needs: job.needs, alias: false, parent: null });
      continue;
    }
    definitions.push({ key: job.key, name: job.name, needs: job.needs, alias: true, parent: null });
    for (const child of children) {
      definitions.push({
        key: `${job.key}/${child.key}`,
        name: `${job.name} / ${child.name}`,
        needs: child.needs.length > 0 ? child.needs.map((need) => `${job.key}/${need}`) : job.needs,
        alias: false,
        parent: job.key,
      });
    }
  }
  return definitions;
}

// The children of a calling job that no other child needs.
export function terminalChildren(definitions: readonly JobDefinition[], caller: string): JobDefinition[] {
  const children = definitions.filter((definition) => definition.parent === caller);
  const needed = new Set(children.flatMap((child) => child.needs));
  return children.filter((child) => !needed.has(child.key));
}

const EXPRESSION = /\$\{\{[\s\S]*?\}\}/;

// Whether a run job's name is this definition's, by GitHub's naming of matrix and reusable jobs.
export function nameMatches(definition: Pick<JobDefinition, "name" | "alias">, runName: string): boolean {
  const name = definition.name;
  if (runName === name) return true;
  if (definition.alias) return false;
  if (runName.startsWith(`${name} (`) || runName.startsWith(`${name} / `)) return true;
  if (!EXPRESSION.test(name)) return false;
  const prefix = name.slice(0, name.indexOf("${{"));
  const suffix = name.slice(name.lastIndexOf("}}") + 2);
  if (prefix.length === 0 && suffix.length === 0) return false;
  return runName.startsWith(prefix) && runName.endsWith(suffix);
}

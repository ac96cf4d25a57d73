import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it } from "vitest";
import * as commands from "./commands";
import "./specialCommands";
import { MUTATING_COMMANDS } from "./mutationQueue";
import { resetMutationQueue } from "./client";
import { setTransport } from "./transport";
import { installTestTransport, settle } from "./testTransport";
import { WRAPPED_COMMANDS } from "./wrapperRegistry";
import { COMMAND_NAMES, OPTIONAL_ARGUMENTS, type CommandName } from "./generated/commandArguments";

// The backend's command table: every command the interface can invoke, with its arguments.
const table = readFileSync(new URL("../../../src/commands/command_table.tsv", import.meta.url), "utf8")
  .split("\n")
  .filter((line) => line.length > 0 && !line.startsWith("#"))
  .map((line) => {
    const [name, , , queue, args] = line.split("\t");
    return { name, queued: queue === "repository", args: args === "-" ? [] : args.split(",") };
  });

const NEVER_CALLED: readonly string[] = ["query_anchored_commit_history", "remove_recent_repository"];

const snake = (camel: string) => camel.replace(/[A-Z0-9]+/g, (part) => `_${part.toLowerCase()}`);

afterEach(() => {
  setTransport(undefined);
  resetMutationQueue();
});

describe("the wrapper list", () => {
  it("speaks the backend's table: the same commands, the same optional keys, the same queue", () => {
    expect(COMMAND_NAMES).toEqual(table.map((row) => row.name));
    expect([...MUTATING_COMMANDS]).toEqual(table.filter((row) => row.queued).map((row) => row.name));
    for (const row of table) {
      const optional = row.args
        .filter((argument) => argument.split(":")[1].includes("?"))
        .map((argument) => argument.split(":")[0]);
      expect(OPTIONAL_ARGUMENTS[row.name as CommandName] ?? [], row.name).toEqual(optional);
    }
  });

  it("has one wrapper for every backend command but the two the interface never calls", () => {
    const expected = COMMAND_NAMES.filter((name) => !NEVER_CALLED.includes(name));
    expect([...WRAPPED_COMMANDS.keys()].sort()).toEqual([...expected].sort());
  });

  it("never calls a listed mutation raw", () => {
    for (const command of MUTATING_COMMANDS) {
      expect(WRAPPED_COMMANDS.get(command as CommandName), command).toMatch(/versioned|queued/);
    }
    expect(WRAPPED_COMMANDS.get("move_worktree_changes")).toBe("raw");
    expect(WRAPPED_COMMANDS.get("plan_workflow_branch_push")).toBe("queued");
    expect(WRAPPED_COMMANDS.get("pull_branch")).toBe("versioned");
  });

  it("sends each plain wrapper's own command, with absent optional arguments as null", async () => {
    const rows = new Map(table.map((row) => [row.name, row.args]));
    const { calls } = installTestTransport(() => ({ contractVersion: 1 }));
    const wrappers = Object.entries(commands).filter(([, value]) => typeof value === "function");
    expect(wrappers.length).toBeGreaterThan(190);
    for (const [exported, wrapper] of wrappers) {
      const command = snake(exported) as CommandName;
      expect(rows.has(command), exported).toBe(true);
      await (wrapper as (args: object) => Promise<unknown>)({ path: `/${command}` });
      await settle();
      const call = calls[calls.length - 1];
      expect(call.command).toBe(command);
      for (const argument of rows.get(command)!) {
        const [key, type] = argument.split(":");
        if (type.endsWith("?") || type.includes("?:")) expect(call.args[key], `${command}.${key}`).toBeNull();
      }
    }
  });
});

// The page-wide answer whether the GitHub CLI can be found: unknown at start, asked once when a
// view needs it, and set by every tool report, which makes older answers stale.
import { useEffect, useSyncExternalStore } from "react";
import { githubCliAvailable } from "../ipc";

type Value = boolean | undefined;

let value: Value;
let query = 0;
let inFlight = false;
const listeners = new Set<() => void>();

function publish(next: Value): void {
  value = next;
  for (const listener of [...listeners]) listener();
}

export function githubCliAvailability(): Value {
  return value;
}

// A tool report knows best: any query still in flight is ignored when it answers.
export function setGithubCliAvailability(next: boolean): void {
  query += 1;
  inFlight = false;
  publish(next);
}

export function requestGithubCliAvailability(ask: () => Promise<boolean | undefined> = githubCliAvailable): void {
  if (value !== undefined || inFlight) return;
  inFlight = true;
  const mine = ++query;
  ask().then(
    (answer) => {
      if (mine !== query) return;
      inFlight = false;
      if (typeof answer === "boolean") publish(answer);
    },
    () => {
      if (mine === query) inFlight = false;
    },
  );
}

export function resetGithubCliAvailabilityForTests(): void {
  value = undefined;
  query += 1;
  inFlight = false;
  listeners.clear();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// True only once the CLI is known to be there; a view that needs the value asks for it.
export function useGithubCliAvailable(): boolean {
  const current = useSyncExternalStore(subscribe, githubCliAvailability);
  useEffect(() => requestGithubCliAvailability(), []);
  return current === true;
}

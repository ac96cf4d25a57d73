// The activity list as a React value: read once, then again when this or another window writes
// it, and every minute so that ages and orders follow records written by other windows.
import { useEffect, useState } from "react";
import {
  AGENT_SESSION_ACTIVITY_KEY,
  readAgentSessionActivity,
  type AgentSessionActivityRecord,
} from "./activityRecords";
import { AGENT_SESSION_ACTIVITY_EVENT } from "../../shell/windowEvents";

export const ACTIVITY_REREAD_INTERVAL_MS = 60_000;

const sameRecords = (a: readonly AgentSessionActivityRecord[], b: readonly AgentSessionActivityRecord[]) =>
  a.length === b.length && JSON.stringify(a) === JSON.stringify(b);

export function useAgentSessionActivity(): AgentSessionActivityRecord[] {
  const [records, setRecords] = useState(() => readAgentSessionActivity());
  useEffect(() => {
    // An unchanged list keeps its identity, so that what depends on it does not run again.
    const reread = () => {
      const next = readAgentSessionActivity();
      setRecords((current) => (sameRecords(current, next) ? current : next));
    };
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === AGENT_SESSION_ACTIVITY_KEY) reread();
    };
    window.addEventListener(AGENT_SESSION_ACTIVITY_EVENT, reread);
    window.addEventListener("storage", onStorage);
    const timer = window.setInterval(reread, ACTIVITY_REREAD_INTERVAL_MS);
    reread();
    return () => {
      window.removeEventListener(AGENT_SESSION_ACTIVITY_EVENT, reread);
      window.removeEventListener("storage", onStorage);
      window.clearInterval(timer);
    };
  }, []);
  return records;
}

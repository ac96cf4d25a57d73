// How long a turn has worked: minutes, a colon and two-digit seconds.
export function formatElapsed(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

export const workingText = (ms: number): string => `Claude is working · ${formatElapsed(ms)}`;
export const STARTING_TEXT = "Starting Claude…";

// What a running clone is doing, read from the progress text git writes into its log entry:
// the latest "Receiving objects:  40% (4/10)" style line gives the phase and the percentage.
export interface CloneProgress {
  phase: string;
  percent: number | null;
}

const PROGRESS_LINE = /^(?:remote:\s*)?([A-Za-z][A-Za-z ]*?):\s+(\d{1,3})%/;

export function cloneProgress(output: string): CloneProgress {
  const lines = output.split(/[\r\n]+/).map((line) => line.trim()).filter(Boolean);
  for (let index = lines.length - 1; index >= 0; index -= 1) {
    const match = PROGRESS_LINE.exec(lines[index]);
    if (match) return { phase: match[1], percent: Math.min(100, Number(match[2])) };
  }
  return { phase: lines.length > 0 ? "Connecting" : "Starting", percent: null };
}

// "Receiving objects… 40%", or just the phase while git has not given a figure.
export function cloneProgressText(progress: CloneProgress): string {
  return progress.percent === null ? `${progress.phase}…` : `${progress.phase}… ${progress.percent}%`;
}

// The folder the clone goes to, as the backend names its log entries.
export function cloneDestination(parent: string, directoryName: string): string {
  return `${parent.replace(/[\\/]+$/, "")}/${directoryName}`;
}

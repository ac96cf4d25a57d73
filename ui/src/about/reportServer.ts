// Where usage reports and feedback go: the update server's origin, which the window shell knows.
// A successful answer is kept for the page's life; a failed one is asked again next time.
import { updateServerOrigin } from "../ipc/shell";

export const TELEMETRY_PATH = "/telemetry/ping";
export const FEEDBACK_PATH = "/feedback";

export interface ReportEndpoints {
  telemetry: string;
  feedback: string;
}

let known: Promise<ReportEndpoints> | null = null;

export function reportEndpoints(): Promise<ReportEndpoints> {
  known ??= updateServerOrigin().then(
    (origin) => ({ telemetry: `${origin}${TELEMETRY_PATH}`, feedback: `${origin}${FEEDBACK_PATH}` }),
    (failure: unknown) => {
      known = null;
      throw failure;
    },
  );
  return known;
}

// Tests start from a page that has asked nothing yet.
export function forgetReportEndpoints(): void {
  known = null;
}

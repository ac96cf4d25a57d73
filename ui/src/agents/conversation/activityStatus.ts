// The status at the end of an activity card's heading.
export type ActivityStatusMark = { kind: "completed" | "failed"; text: string } | { kind: "other"; text: string } | null;

/** A check mark for completed, a cross for failed or declined, the status word otherwise. */
export function activityStatusMark(status: string | null | undefined): ActivityStatusMark {
  if (!status) return null;
  if (status === "completed") return { kind: "completed", text: "✓" };
  if (status === "failed" || status === "declined") return { kind: "failed", text: "✕" };
  if (status === "inProgress") return { kind: "other", text: "Running" };
  return { kind: "other", text: status };
}

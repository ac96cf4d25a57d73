// The request headers that go with an update check, names in lower case.
import type { UpdateCheckHeader } from "../ipc/shell";

export type UpdateCheckSource = "manual" | "startup" | "periodic" | "install";

export function updateCheckHeaders(options: {
  source: UpdateCheckSource;
  installId: string;
  analyticsOptOut: boolean;
  experimentalUpdates: boolean;
}): UpdateCheckHeader[] {
  const headers: UpdateCheckHeader[] = [];
  if (!options.analyticsOptOut) {
    headers.push(["x-vellumark-install-id", options.installId]);
    headers.push(["x-vellumark-update-check-source", options.source]);
  }
  if (options.experimentalUpdates) headers.push(["x-vellumark-update-channel", "experimental"]);
  return headers;
}

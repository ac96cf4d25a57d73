// Sending the feedback form: only when the user submits it, whatever the usage-report opt-out.
import { reportEndpoints } from "./reportServer";
import { appRuntimeInfo, type AppRuntimeInfo } from "./runtimeInfo";
import type { FeedbackScreenshot } from "./screenshot";

export const FEEDBACK_MESSAGE_MAX = 5_000;
export const FEEDBACK_CONTACT_MAX = 256;
export const FEEDBACK_MESSAGE_MIN = 3;
export const FEEDBACK_NOT_SENT = "Feedback could not be sent.";

export type RepositoryState = "repository-open" | null;

export interface FeedbackInput {
  contact: string;
  installId: string;
  message: string;
  repositoryState: RepositoryState;
  screenshot: FeedbackScreenshot | null;
}

export interface FeedbackDeps {
  runtime: () => Promise<AppRuntimeInfo>;
  endpoint: () => Promise<string>;
  post: typeof fetch;
}

const defaultDeps = (): FeedbackDeps => ({
  runtime: appRuntimeInfo,
  endpoint: () => reportEndpoints().then((endpoints) => endpoints.feedback),
  post: (input, init) => fetch(input, init),
});

export const canSendFeedback = (message: string) => message.trim().length >= FEEDBACK_MESSAGE_MIN;

// The members in their fixed order; an empty contact and a missing screenshot are left out.
export function feedbackPayload(input: FeedbackInput, runtime: AppRuntimeInfo): Record<string, unknown> {
  const contact = input.contact.trim();
  return {
    appVersion: runtime.version,
    arch: runtime.arch,
    ...(contact ? { contact } : {}),
    installId: input.installId,
    message: input.message.trim(),
    platform: runtime.os,
    repositoryState: input.repositoryState,
    ...(input.screenshot ? { screenshot: input.screenshot } : {}),
  };
}

export async function sendFeedback(input: FeedbackInput, deps: FeedbackDeps = defaultDeps()): Promise<void> {
  const runtime = await deps.runtime();
  const endpoint = await deps.endpoint().catch(() => {
    throw new Error(FEEDBACK_NOT_SENT);
  });
  const response = await deps.post(endpoint, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(feedbackPayload(input, runtime)),
  });
  if (!response.ok) throw new Error(FEEDBACK_NOT_SENT);
}

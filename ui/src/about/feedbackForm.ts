// The feedback form's state: its inputs and where sending stands. A failed send keeps every
// input so that the user can send again.
import { canSendFeedback, FEEDBACK_CONTACT_MAX, FEEDBACK_MESSAGE_MAX } from "./feedback";
import type { FeedbackScreenshot } from "./screenshot";

export type FeedbackPhase = "idle" | "sending" | "sent" | "error";

export interface FeedbackFormState {
  message: string;
  contact: string;
  screenshot: FeedbackScreenshot | null;
  screenshotError: string | null;
  phase: FeedbackPhase;
}

export const INITIAL_FEEDBACK_FORM: FeedbackFormState = {
  message: "",
  contact: "",
  screenshot: null,
  screenshotError: null,
  phase: "idle",
};

export type FeedbackFormAction =
  | { type: "message"; text: string }
  | { type: "contact"; text: string }
  | { type: "choosing-screenshot" }
  | { type: "screenshot"; screenshot: FeedbackScreenshot }
  | { type: "screenshot-refused"; text: string }
  | { type: "remove-screenshot" }
  | { type: "sending" }
  | { type: "sent" }
  | { type: "send-failed" };

const settled = (phase: FeedbackPhase): FeedbackPhase => (phase === "sent" || phase === "error" ? "idle" : phase);

export function feedbackFormReducer(state: FeedbackFormState, action: FeedbackFormAction): FeedbackFormState {
  switch (action.type) {
    case "message":
      return { ...state, message: action.text.slice(0, FEEDBACK_MESSAGE_MAX), phase: settled(state.phase) };
    case "contact":
      return { ...state, contact: action.text.slice(0, FEEDBACK_CONTACT_MAX) };
    case "choosing-screenshot":
      return { ...state, screenshotError: null };
    case "screenshot":
      return { ...state, screenshot: action.screenshot, screenshotError: null, phase: settled(state.phase) };
    case "screenshot-refused":
      return { ...state, screenshot: null, screenshotError: action.text };
    case "remove-screenshot":
      return { ...state, screenshot: null, screenshotError: null };
    case "sending":
      return { ...state, phase: "sending" };
    case "sent":
      return { ...INITIAL_FEEDBACK_FORM, phase: "sent" };
    case "send-failed":
      return { ...state, phase: "error" };
  }
}

export const feedbackSendable = (state: FeedbackFormState) => state.phase !== "sending" && canSendFeedback(state.message);

export function feedbackStatusText(phase: FeedbackPhase): string {
  if (phase === "sent") return "Sent. Thanks.";
  if (phase === "error") return "Could not send.";
  return "";
}

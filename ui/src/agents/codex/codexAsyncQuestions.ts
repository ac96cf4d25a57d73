// Questions Codex asks inside one of its replies rather than as a request: read from the reply's
// item, answered by the user's next message, and the newest open one offered as the tab's
// notification.
import type { AsyncQuestion, ConversationMessage } from "../conversation/conversationTypes";
import { arrayOf, filledText, objectOf, type JsonObject } from "../claude/json";

export const ASYNC_QUESTIONS_TITLE = "Codex is asking for input";
export const ANSWERED_TEXT = "Answered";
export const READ_ONLY_TEXT = "Open the writable session to answer.";
export const SEND_ANSWER_LABEL = "Send answer";
export const SENDING_ANSWER_LABEL = "Sending…";

/** One question entry: a non-blank title and, when given, a list of option texts; else null. */
function questionOf(value: unknown): AsyncQuestion | null {
  const entry = objectOf(value);
  const title = filledText(entry?.title);
  if (!entry || title === null) return null;
  const options = entry.options ?? [];
  if (!Array.isArray(options)) return null;
  return { title, options: options.filter((option): option is string => filledText(option) !== null) };
}

/** The questions of an agent message item (`asyncQuestions`, else `questions`), malformed entries left out. */
export function asyncQuestionsOf(item: JsonObject): AsyncQuestion[] | undefined {
  const entries = Array.isArray(item.asyncQuestions) ? item.asyncQuestions : arrayOf(item.questions);
  const questions = entries.map(questionOf).filter((question): question is AsyncQuestion => question !== null);
  return questions.length > 0 ? questions : undefined;
}

/** What the card and its notification are known by. */
export const asyncQuestionsId = (messageId: string): string => `codex-questions:${messageId}`;

/** A message of the user after the questions answers them. */
export function questionsAnswered(messages: readonly ConversationMessage[], messageId: string): boolean {
  const index = messages.findIndex((message) => message.id === messageId);
  return index >= 0 && messages.slice(index + 1).some((message) => message.role === "user");
}

/** The newest reply with questions that no message of the user follows, else null. */
export function newestOpenQuestions(messages: readonly ConversationMessage[]): ConversationMessage | null {
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    const message = messages[index];
    if (message.role === "user") return null;
    if ((message.asyncQuestions?.length ?? 0) > 0) return message;
  }
  return null;
}

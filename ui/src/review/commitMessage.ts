// A commit message as the composer holds it: a subject line and a description.

export interface CommitMessage {
  subject: string;
  description: string;
}

/** The first line is the subject; the rest, without its leading empty lines, the description. */
export function splitMessage(text: string): CommitMessage {
  const lines = text.replace(/\r\n/g, "\n").split("\n");
  const rest = lines.slice(1);
  while (rest.length > 0 && rest[0] === "") rest.shift();
  return { subject: lines[0], description: rest.join("\n") };
}

export function joinMessage(message: CommitMessage): string {
  return message.description === "" ? message.subject : `${message.subject}\n\n${message.description}`;
}

/** Joined and split again, so a subject holding line breaks moves its tail into the description. */
export const normaliseMessage = (message: CommitMessage): CommitMessage => splitMessage(joinMessage(message));

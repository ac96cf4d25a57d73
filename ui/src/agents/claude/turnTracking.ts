// The tracker of the files a Claude turn changes, wired to the tab: its "File changes" card goes
// into the conversation, a changed tree is reported, failures show on the error line.
import type { Activity } from "../conversation/conversationTypes";
import { TurnChangeTracker } from "../conversation/turnChangeTracker";
import type { SnapshotSource } from "../conversation/turnSnapshot";
import type { Clock } from "../session/sessionPorts";

export interface TrackedConversation {
  putActivity(activity: Activity): void;
  removeMessage(id: string): void;
  repositoryChanged(): void;
  reportError(error: unknown): void;
}

export function turnTracker(repositoryPath: string, source: SnapshotSource, clock: Clock, conversation: TrackedConversation): TurnChangeTracker {
  return new TurnChangeTracker(repositoryPath, {
    status: (path) => source.status(path),
    patch: (path, filePath) => source.patch(path, filePath),
    setInterval: (run, ms) => clock.setInterval(run, ms),
    clearInterval: (handle) => clock.clearInterval(handle),
    now: () => clock.now(),
    upsertActivity: (activity) => conversation.putActivity(activity),
    removeActivity: (id) => conversation.removeMessage(id),
    repositoryChanged: () => conversation.repositoryChanged(),
    reportError: (error) => conversation.reportError(error),
  });
}

// Whether a conversation view in this build can take a message for its agent. Tabs show stored
// transcripts only, so nothing would accept a commit-message request and the button would wait
// out the whole time-out; it stays hidden until live conversations answer the request events.
export const CONVERSATIONS_TAKE_REQUESTS: boolean = false;

// The records the backend's commands answer with, typed from its own record descriptions.
export type * from "./generated/commandResults";

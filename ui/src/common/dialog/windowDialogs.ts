// The window's one queue of modal questions: every view that asks the user something asks it
// here, and the shell shows the questions one at a time.
import { DialogQueue } from "../../actions/dialogQueue";

export const windowDialogs = new DialogQueue();

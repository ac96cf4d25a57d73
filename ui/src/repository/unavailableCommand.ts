// A command whose backend this build does not carry yet answers with this text; the views
// then show their empty state rather than an error.
export function isUnavailableCommand(message: string): boolean {
  return /^command \S+ is not available in this build of Vellumark/.test(message);
}

// Texts Claude Code writes into its transcript for commands run in the session: a slash command
// with its name, message and arguments, the caveat of a local command, and a skill's expansion.
// Each is shown as what the user typed.
const tag = (text: string, name: string): string | null => {
  const found = new RegExp(`<${name}>([\\s\\S]*?)</${name}>`).exec(text);
  return found ? found[1].trim() : null;
};

const SKILL_BASE = /Base directory for this skill:\s+(\S[^\n]*)/;
const VERSION = /^v?\d+(?:\.\d+)*$/;

/** "/" + the plugin name and ":" (for a plugin's skill) + the skill's folder name. */
function skillInvocation(path: string): string | null {
  const segments = path.trim().split(/[\\/]/).filter((segment) => segment !== "");
  const skill = segments.at(-1);
  if (!skill) return null;
  const skills = segments.lastIndexOf("skills");
  const plugins = skills > 0 ? segments.lastIndexOf("plugins", skills - 2) : -1;
  if (plugins < 0) return `/${skill}`;
  let plugin = skills - 1;
  // A plugin cache keeps versions in a folder of their own below the plugin's.
  if (VERSION.test(segments[plugin]) && plugin - 1 > plugins) plugin -= 1;
  return `/${segments[plugin]}:${skill}`;
}

/** What the user typed for a local command text, or null when the text is none. */
export function localCommandText(text: string): string | null {
  const name = tag(text, "command-name");
  const message = tag(text, "command-message");
  const args = tag(text, "command-args");
  if (name !== null && message !== null && args !== null) {
    const command = (name.includes(":") ? name : message || name).replace(/^\/+/, "");
    return args ? `/${command} ${args}` : `/${command}`;
  }
  const caveat = tag(text, "local-command-caveat");
  if (caveat !== null) return caveat;
  const skill = SKILL_BASE.exec(text);
  return skill ? skillInvocation(skill[1]) : null;
}

/** Whether `longer` is the skill expansion of the invocation `shorter`, so `shorter` stays shown. */
export function isSkillExpansionOf(shorter: string, longer: string): boolean {
  const invocation = shorter.trim();
  return invocation.startsWith("/") && longer.length > shorter.length && localCommandText(longer) === invocation.split(/\s/)[0];
}

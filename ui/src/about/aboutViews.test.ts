import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { AppAboutDialog } from "./AppAboutDialog";
import { FeedbackForm } from "./FeedbackForm";

describe("the about dialog", () => {
  it("shows the name, the install id, and placeholders until the runtime facts arrive", () => {
    const markup = renderToStaticMarkup(createElement(AppAboutDialog, { installId: "install-1", onClose: () => undefined }));
    expect(markup).toContain('aria-modal="true"');
    expect(markup).toContain("About Vellumark");
    expect(markup).toContain(">Vellumark<");
    expect(markup).toContain(">Version<");
    expect(markup).toContain("Install id");
    expect(markup).toContain("install-1");
    expect(markup).toContain(">Loading<");
  });
});

describe("the feedback form", () => {
  it("starts empty with Send disabled and the privacy line", () => {
    const markup = renderToStaticMarkup(createElement(FeedbackForm, { installId: "install-1", repositoryState: null }));
    expect(markup).toContain("Report feedback");
    expect(markup).toContain('placeholder="Bug, rough edge, or idea..."');
    expect(markup).toContain('maxLength="5000"');
    expect(markup).toContain('placeholder="Contact email or GitHub handle (optional)"');
    expect(markup).toContain('maxLength="256"');
    expect(markup).toContain('accept="image/png,image/jpeg,image/webp"');
    expect(markup).toContain("Attach screenshot");
    expect(markup).toContain("Sends your message, optional contact detail, anonymous install id, app version, platform, architecture, and optional screenshot.");
    expect(markup).toMatch(/<button type="submit" class="primary" disabled="">Send<\/button>/);
    expect(markup).toContain('aria-live="polite"');
  });
});

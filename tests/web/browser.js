// Starts the system's Chromium headless for the page tests, with the flags
// that keep it from contacting anyone by itself, in a profile of its own.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");

// Debian's binary itself: its /usr/bin/chromium wrapper adds Google's API
// keys and remote extensions (/etc/chromium.d/), with which the browser
// signs in and updates by itself.
function chromiumPath() {
  for (const p of [process.env.EST_CHROMIUM, "/usr/lib/chromium/chromium", "/usr/bin/chromium",
                   "/usr/bin/chromium-browser"])
    if (p && fs.existsSync(p)) return p;
  return null;
}

async function launch(playwright, extraArgs) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "est1040-chromium-"));
  const args = [
    "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-default-apps",
    "--disable-domain-reliability", "--disable-client-side-phishing-detection",
    "--disable-extensions", "--disable-features=NetworkTimeServiceQuerying,OptimizationHints," +
      "MediaRouter,Translate,AutofillServerCommunication,CertificateTransparencyComponentUpdater," +
      "InterestFeedContentSuggestions,SafeBrowsing",
    // What it still asks Google's servers by itself (the signed-in
    // accounts, component updates) goes to a closed port of this machine.
    "--gaia-url=http://127.0.0.1:9", "--lso-url=http://127.0.0.1:9",
    "--google-apis-url=http://127.0.0.1:9", "--component-updater=url-source=http://127.0.0.1:9",
    "--metrics-recording-only", "--no-default-browser-check", "--no-pings",
    "--password-store=basic", "--use-mock-keychain", "--autoplay-policy=no-user-gesture-required",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  args.push(...(extraArgs || []));
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args, viewport: { width: 1280, height: 1000 },
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close, profile };
}

module.exports = { launch, chromiumPath };

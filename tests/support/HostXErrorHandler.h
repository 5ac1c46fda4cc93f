#pragma once

// Plug-in hosts on Linux install an X error handler that logs and carries on; JUCE installs its own
// only in a standalone application. A test process that opens windows through JUCE does as a host
// does, or Xlib's default handler ends it on the first error (such as asking for a window-manager
// property on a screen without a window manager).
void installHostXErrorHandler();

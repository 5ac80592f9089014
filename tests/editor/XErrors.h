#pragma once

// A bare Xvfb has no window manager, so atoms JUCE asks about may not exist;
// a JUCE application ignores the resulting X errors, a test process must say
// so itself (Xlib's default handler ends the process).
void ignoreXErrors();

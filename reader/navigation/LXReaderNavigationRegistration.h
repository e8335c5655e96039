#pragma once

// Puts this library's table of contents, selection menu, footnote popover,
// loupe and expanded image viewer into the reader screen's registry,
// answered through the screen's functions; the table goes away once the
// screen moved to a chosen entry. Call once at start-up.
void LXReaderNavigationRegisterReaderScreenClasses();

#pragma once

// Puts this library's classes into the reader screen's registry in place of
// its stand-ins: the control center, the loading overlay, the settings panel and the special
// pages. Call once at start-up, before a reader screen is made; later calls
// change nothing.
void LXReaderPagesRegisterReaderScreenClasses();

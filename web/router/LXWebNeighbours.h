#pragma once

// Registers what web/ provides to the layers below: the app's web-view user
// agent (LXWebViewUserAgentPrepare, asked as each web view is made), the app
// router as "LXRouter" (replacing the bootstrap one), the share items of a
// column chapter and of a works ("LXShareItemMaker"), the about screen's template
// manager and file web view, its own screens (the works profile,
// the chapter list, the in-app browser by "initWithURL:" with "URL", the web reader) and, for every route screen whose
// layer has not registered it yet, a placeholder. Called by the program entry
// after the shell's registrations and before the app context is made; screens
// registered afterwards replace their placeholders.
void LXWebRegisterNeighbours();

// The URL opener's in-app browser, serial-chapter web reader and works-profile
// loader (part of LXWebRegisterNeighbours).
void LXWebRegisterURLOpenerScreens();

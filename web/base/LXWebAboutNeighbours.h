#pragma once

// Registers the web layer's answers to the about screen: the template manager
// as "LXWebTemplatesManager" (its version and page addresses) and the file web
// view "LXFileWebView" over a real page (part of LXWebRegisterNeighbours).
void LXWebRegisterAboutNeighbours();

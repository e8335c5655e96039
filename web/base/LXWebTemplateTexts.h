#pragma once

#include <string>

// The template pages' texts. A package keeps them as the string table
// "LXWebTemplates" of each language it ships ("<language>.lproj/
// LXWebTemplates.strings"); a page reads them through its "js/texts.js".

// The language of the package at that directory that the app's own tables are
// read in: the first of the app's preferred localisations the package has,
// else its English; "" when it has no table at all.
std::string LXWebTemplateTextsLanguage(const std::string& packageDirectory);

// The script that hands a page, before its own scripts run, the table of that
// language as `window.qor_texts` (an empty table when the package has none).
std::string LXWebTemplateTextsScript(const std::string& packageDirectory);

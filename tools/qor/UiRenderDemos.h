#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIWindow.h"

// Demo windows of `qor ui-render` that live in files of their own.
// The system controllers: tabs, a navigation stack with bar buttons, a page
// turn under way, an action sheet and an alert over them.
Ref<UIWindow> systemDemo();

// The reader's paging view over chapters of 3, 0 and 5 numbered pages, scrolled
// half-way from the last page of chapter 0 to the first of chapter 2; the loaded
// pages, one "page (chapter, page)" line each, go to `loadedPages`.
Ref<UIWindow> pagingDemo(std::string* loadedPages);

// A content page of the sample book's first chapter rendered by a reader
// context, with header, footer, bookmark ribbon, a selection, an underline,
// a badge of three notes and a highlighted note; pulled 60 points down
// (unbookmarked) when asked; on the dark theme when asked. nullptr with the
// reason in `error`.
Ref<UIWindow> readerPageDemo(bool pulled, std::string& error, bool dark = false);
// The same page without marks, in the dark theme when asked, for chrome laid over it.
Ref<UIWindow> readerSamplePageWindow(bool dark, std::string& error);

// The first-reading introduction over the demo page, light or dark.
Ref<UIWindow> readerIntroDemo(bool dark, std::string& error);

// The selection menu over the demo page's selection, with one link row.
Ref<UIWindow> readerSelectionMenuDemo(std::string& error);
// The footnote popover of the demo page's first footnote marker.
Ref<UIWindow> readerFootnoteDemo(std::string& error);

// The table of contents over the sample book ("reader-contents", its second
// entry current) or a small serial with dates, abstracts and an episode not
// yet out ("reader-contents-serial"), or the image viewer on the sample's
// illustration ("reader-image-viewer"); dark with the reader's dark theme.
// nullptr with the reason in `error`.
Ref<UIWindow> readerNavigationScreenDemo(const std::string& demo, bool dark, std::shared_ptr<void>& keepAlive,
                                         std::string& error);

// An account screen ("sign-in" with its form filled, "sign-up" or
// "reset-password" over the pages of an in-process publisher server), dark
// when asked. nullptr with the reason in `error`.
Ref<UIWindow> accountScreenDemo(const std::string& demo, bool dark, std::shared_ptr<void>& keepAlive,
                                std::string& error);
// The sign-in or register prompt: full with its anonymous bar, or `modal`
// over a screen with its close cross; dark when asked; WeChat installed
// unless told otherwise (a phone shows its icon either way).
Ref<UIWindow> promptDemo(bool modal, bool dark, bool weChatInstalled, std::shared_ptr<void>& keepAlive);
// The store's category picker on its screen look over the publisher's tree,
// History open, alone or in the category list screen; dark when asked.
// nullptr with the reason in `error`.
Ref<UIWindow> storeCategoriesDemo(bool dark, bool screen, std::shared_ptr<void>& keepAlive, std::string& error);
// The account profile ("profile", a reader with a picture or, `anonymous`,
// nobody), the nickname editor over it ("edit-nickname") or the avatar
// prompt over it ("avatar-sheet", "avatar-popover": the device decides which
// form it takes). nullptr with the reason in `error`.
Ref<UIWindow> profileScreenDemo(const std::string& demo, bool dark, bool anonymous, std::shared_ptr<void>& keepAlive,
                                std::string& error);

// `qor ui-render mine`: the Mine page of the fixture reader (or of an
// anonymous user) against an in-process publisher server; with a fraction,
// the library's sample works shown downloading that far. nullptr, with the
// reason in `error`, when the page cannot be shown.
Ref<UIWindow> mineDemo(bool anonymous, std::optional<double> downloading, std::shared_ptr<void>& keepAlive,
                       std::string& error);

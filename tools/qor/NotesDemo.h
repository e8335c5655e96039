#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// `qor ui-render notes`: the notes screen over the sample book with a bookmark
// on its picture, one in the second chapter, an underline and a public and a
// private annotation, on tab 0, 1 or 2, light or dark. nullptr with `error`.
Ref<UIWindow> notesScreenDemo(int tab, bool dark, std::shared_ptr<void>& keepAlive, std::string& error);

// `qor ui-render annotation-sheet`: the annotation sheet over the sample book's
// harbour passage, composing, editing the public note or sharing it to the
// publisher's network, with or without the keyboard, light or dark.
Ref<UIWindow> annotationSheetDemo(const std::string& mode, bool keyboard, bool dark, std::shared_ptr<void>& keepAlive,
                                  std::string& error);

// `qor ui-render write-review`: the write-review sheet with four stars, empty
// or editing a review, the network toggle on, light or dark.
Ref<UIWindow> writeReviewDemo(bool edit, bool dark, std::shared_ptr<void>& keepAlive);

// `qor ui-render review-comment`: the comment sheet on review 7 of the sample
// book with a comment typed, light or dark.
Ref<UIWindow> reviewCommentDemo(bool dark, std::shared_ptr<void>& keepAlive);

// `qor ui-render review-list` and `review-detail`: the reviews of the sample
// book, or its review 7 with the first page of comments, as the publisher
// seeds them for the reader, light or dark. nullptr with `error`.
Ref<UIWindow> reviewScreenDemo(bool detail, bool dark, std::shared_ptr<void>& keepAlive, std::string& error);

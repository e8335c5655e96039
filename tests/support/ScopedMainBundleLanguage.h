#pragma once

#include <filesystem>

#include "platform/foundation/NSBundle.h"
#include "tests/support/TempDir.h"

// A fresh copy of the app bundle as the main bundle, read in the language of
// the locale `lang` ("zh_CN.UTF-8"), for the life of the object: a bundle
// keeps the tables it has read, so a language takes a bundle of its own.
class ScopedMainBundleLanguage {
 public:
  explicit ScopedMainBundleLanguage(const char* lang)
      : language_("LANGUAGE", nullptr), all_("LC_ALL", nullptr), messages_("LC_MESSAGES", nullptr), lang_("LANG", lang) {
    std::filesystem::copy(NSBundle::mainBundle()->bundlePath(), dir_.file("app.bundle"),
                          std::filesystem::copy_options::recursive);
    previous_ = NSBundle::overrideMainBundle(NSBundle::bundleWithPath(dir_.file("app.bundle")));
  }
  ~ScopedMainBundleLanguage() { NSBundle::overrideMainBundle(previous_); }
  ScopedMainBundleLanguage(const ScopedMainBundleLanguage&) = delete;
  ScopedMainBundleLanguage& operator=(const ScopedMainBundleLanguage&) = delete;

 private:
  ScopedEnvironmentVariable language_, all_, messages_, lang_;
  TempDir dir_;
  Ref<NSBundle> previous_;
};

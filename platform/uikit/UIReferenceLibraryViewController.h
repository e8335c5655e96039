#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/WordNetDictionary.h"

// The system's dictionary screen: the term as a heading and each of its
// senses from the English dictionary (part of speech, then the definition),
// or "No definitions found", under a bar with Done. Done dismisses it. On a
// tablet it shows as a form sheet.
class UIReferenceLibraryViewController : public UINavigationController {
 public:
  // Whether the dictionary knows the term, as written or by its base form.
  static bool dictionaryHasDefinitionForTerm(const std::string& term);
  static Ref<UIReferenceLibraryViewController> initWithTerm(std::string term);

  const std::string& term() const { return term_; }
  const std::vector<WordNetDictionary::Definition>& definitions() const { return definitions_; }
  // What Done does: the presenter dismisses the screen, animated.
  void done();

  Ref<NSBundle> classBundle() const override { return nullptr; }

 private:
  std::string term_;
  std::vector<WordNetDictionary::Definition> definitions_;
};

/*
 * Keeps one process-wide visible flag in line with whether the first responder is an editable text
 * input, and posts the frame notifications when the flag flips. Both update and inputWillResign
 * change it through move, and the typing calls reach an input only while it is set. An open
 * HandOver makes update and inputWillResign return early, so passing focus between inputs does not
 * make the keyboard drop and rise again.
 */
#include "platform/uikit/UIKeyboard.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UITextInputView.h"
#include "platform/uikit/UIScreen.h"

namespace {

struct State {
  bool visible = false;
  // A count rather than a flag, so with nested hand-overs only the outermost one's end lets the
  // keyboard move.
  int handOvers = 0;
};

State& state() {
  static State s;
  return s;
}

// Phones get the shorter keyboard.
CGRect frameFor(bool visible) {
  const CGRect screen = UIScreen::mainScreen()->bounds();
  const double height = screen.size.width >= 600 ? 264 : 216;
  const double top = visible ? CGRectGetMaxY(screen) - height : CGRectGetMaxY(screen);
  return CGRectMake(screen.origin.x, top, screen.size.width, height);
}

}  // namespace

bool UIKeyboard::isVisible() { return state().visible; }

CGRect UIKeyboard::frame() { return frameFor(state().visible); }

void UIKeyboard::update() {
  State& s = state();
  if (s.handOvers > 0) return;
  Ref<UIResponder> first = UIResponder::currentFirstResponder();
  auto* input = dynamic_cast<UITextInput*>(first.get());
  const bool wanted = input && input->isEditable();
  if (wanted != s.visible) move(wanted);
}

void UIKeyboard::inputWillResign() {
  State& s = state();
  if (s.handOvers > 0 || !s.visible) return;
  // The flag is now down while the input is still first responder, so an update before it has
  // resigned would bring the keyboard back up.
  move(false);
}

// The frame is derived from the flag, so begin is read before the flag changes and end after it.
// On a 320 x 480 screen, showing moves the top from 480 to 264. Observers of both notifications
// already see the new isVisible.
void UIKeyboard::move(bool visible) {
  State& s = state();
  const CGRect begin = frame();
  s.visible = visible;
  const CGRect end = frame();
  Value info = Value::dictionary({
      {UIKeyboardFrameBeginUserInfoKey, NSStringFromCGRect(begin)},
      {UIKeyboardFrameEndUserInfoKey, NSStringFromCGRect(end)},
      {UIKeyboardAnimationDurationUserInfoKey, kAnimationDuration},
      {UIKeyboardAnimationCurveUserInfoKey, kAnimationCurve},
  });
  NSNotificationCenter::defaultCenter()->postNotificationName(UIKeyboardWillChangeFrameNotification, nullptr, info);
  NSNotificationCenter::defaultCenter()->postNotificationName(UIKeyboardDidChangeFrameNotification, nullptr, info);
}

namespace {

UITextInput* typingTarget() {
  if (!state().visible) return nullptr;
  return dynamic_cast<UITextInput*>(UIResponder::currentFirstResponder().get());
}

}  // namespace

bool UIKeyboard::typeText(const std::string& text) {
  UITextInput* input = typingTarget();
  if (input == nullptr) return false;
  // Keeps the input alive while its delegate runs.
  Ref<UIResponder> hold = UIResponder::currentFirstResponder();
  input->insertText(text);
  return true;
}

bool UIKeyboard::typeDeleteBackward() {
  UITextInput* input = typingTarget();
  if (input == nullptr) return false;
  Ref<UIResponder> hold = UIResponder::currentFirstResponder();
  input->deleteBackward();
  return true;
}

UIKeyboard::HandOver::HandOver() { ++state().handOvers; }

UIKeyboard::HandOver::~HandOver() {
  // The count drops first; otherwise update would return early and the change held back would
  // never be posted.
  --state().handOvers;
  update();
}

#pragma once

#include <string>

#include "platform/graphics/CGGeometry.h"

// Posted to the default centre, without an object, when the keyboard is about
// to move on or off the screen. The frames are screen rectangles in their
// string form (NSStringFromCGRect), the duration in seconds, the curve a
// UIViewAnimationCurve value.
inline constexpr const char* UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// The on-screen keyboard, which shows while a text input is first responder.
// It has no keys: tests type through the input's insertText and deleteBackward.
// Main thread only.
class UIKeyboard {
 public:
  static constexpr double kAnimationDuration = 0.25;
  static constexpr int kAnimationCurve = 7;  // the keyboard's own curve

  // Whether a text input is first responder, so the keyboard is up.
  static bool isVisible();
  // The keyboard's frame on screen: below the screen's bottom while hidden.
  static CGRect frame();
  // Brings the keyboard in line with the first responder, posting the change
  // when it moves. Text inputs call it after becoming or resigning first
  // responder; inside a hand-over between two inputs nothing is posted.
  static void update();
  // An input that is first responder is about to resign: the keyboard
  // announces that it goes while the input still is first responder, so
  // observers can tell whose keyboard it was. Not during a hand-over.
  static void inputWillResign();

  // Typing for tests and drivers: sends the text (a "\n" is the return key),
  // or a backspace, to the first responder when it is a text input. False
  // when the keyboard is down.
  static bool typeText(const std::string& text);
  static bool typeDeleteBackward();

  // Marks a hand-over from one input to another for its lifetime.
  class HandOver {
   public:
    HandOver();
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
  };

 private:
  // Shows or hides the keyboard and posts the change.
  static void move(bool visible);
};

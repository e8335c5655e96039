/*
 * Pairs the class names of three feedback screens with factories that call each screen's create(),
 * so that code knowing just a name can have the screen built without including its header.
 */
#include "feedback/LXFeedbackNeighbours.h"

#include "app/LXNeighbours.h"
#include "feedback/LXFeedbackComposeViewController.h"
#include "feedback/LXFeedbackFollowupViewController.h"
#include "feedback/LXFeedbackViewController.h"

void LXFeedbackRegisterNeighbours() {
  LXNeighbours::registerClass(LXFeedbackViewController::kClassName, [] { return LXFeedbackViewController::create(); });
  LXNeighbours::registerClass(LXFeedbackFollowupViewController::kClassName,
                              [] { return LXFeedbackFollowupViewController::create(); });
  LXNeighbours::registerClass(LXFeedbackComposeViewController::kClassName,
                              [] { return LXFeedbackComposeViewController::create(); });
}

/*
 * Gives LXNeighbours one factory for each screen of the notes layer, keyed by the screen's class
 * name. Registering builds nothing: a screen is made when its factory runs.
 */
#include "notes/LXNotesNeighbours.h"

#include "app/LXNeighbours.h"
#include "notes/LXAnnotationViewController.h"
#include "notes/LXNotesViewController.h"
#include "notes/LXWriteAnnotationViewController.h"
#include "notes/review/LXReviewDetailViewController.h"
#include "notes/review/LXReviewListViewController.h"
#include "notes/review/LXReviewWriteCommentViewController.h"
#include "notes/review/LXWriteReviewViewController.h"

void LXNotesRegisterNeighbours() {
  // The factory has no arguments to take an annotation from, so the screen starts with nullptr.
  LXNeighbours::registerClass(LXAnnotationViewController::kClassName,
                              [] { return LXAnnotationViewController::initWithAnnotation(nullptr); });
  LXNeighbours::registerClass(LXWriteAnnotationViewController::kClassName,
                              [] { return LXWriteAnnotationViewController::initForRoute(); });
  // Registered under the name of LXShareAnnotationViewController, while the object made is a
  // _LXNotesShareAnnotationViewController.
  LXNeighbours::registerClass(LXShareAnnotationViewController::kClassName,
                              [] { return std::make_shared<_LXNotesShareAnnotationViewController>(); });
  // Goes through initWithNibName because that also runs setUp; make_shared alone would leave out
  // the dismiss item and the remembered tab.
  LXNeighbours::registerClass(LXNotesViewController::kClassName, [] { return LXNotesViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXReviewListViewController::kClassName,
                              [] { return LXReviewListViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXReviewDetailViewController::kClassName,
                              [] { return LXReviewDetailViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXWriteReviewViewController::kClassName,
                              [] { return std::make_shared<LXWriteReviewViewController>(); });
  LXNeighbours::registerClass(LXReviewWriteCommentViewController::kClassName,
                              [] { return std::make_shared<LXReviewWriteCommentViewController>(); });
}

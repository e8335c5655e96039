#include "notes/LXNotesNeighbours.h"

#include "app/LXNeighbours.h"
#include "notes/LXAnnotationViewController.h"
#include "notes/LXNotesViewController.h"
#include "notes/review/LXReviewDetailViewController.h"
#include "notes/review/LXReviewListViewController.h"

void LXNotesRegisterNeighbours() {
  LXNeighbours::registerClass(LXAnnotationViewController::kClassName,
                              [] { return LXAnnotationViewController::initWithAnnotation(nullptr); });
  LXNeighbours::registerClass(LXNotesViewController::kClassName, [] { return LXNotesViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXReviewListViewController::kClassName,
                              [] { return LXReviewListViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXReviewDetailViewController::kClassName,
                              [] { return LXReviewDetailViewController::initWithNibName(); });
}

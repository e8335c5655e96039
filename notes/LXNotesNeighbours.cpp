#include "notes/LXNotesNeighbours.h"

#include "app/LXNeighbours.h"
#include "notes/LXNotesViewController.h"

void LXNotesRegisterNeighbours() {
  LXNeighbours::registerClass(LXNotesViewController::kClassName, [] { return LXNotesViewController::initWithNibName(); });
}

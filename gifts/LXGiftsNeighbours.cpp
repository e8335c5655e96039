#include "gifts/LXGiftsNeighbours.h"

#include "gifts/LXGiftNoteViewController.h"
#include "gifts/LXGiftPackViewController.h"

void LXGiftsRegisterNeighbours() {
  LXGiftNoteViewController::registerScreen();
  LXGiftPackViewController::registerScreen();
}

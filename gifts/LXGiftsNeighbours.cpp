#include "gifts/LXGiftsNeighbours.h"

#include "gifts/LXGiftNoteViewController.h"
#include "gifts/LXGiftPackViewController.h"
#include "gifts/LXGiftViewController.h"

void LXGiftsRegisterNeighbours() {
  LXGiftNoteViewController::registerScreen();
  LXGiftPackViewController::registerScreen();
  LXGiftViewController::registerScreen();
}

#pragma once

// Registers this layer's screens by class name: the notes screen that the
// route "/notes/" makes. The program entry calls it at start.
void LXNotesRegisterNeighbours();

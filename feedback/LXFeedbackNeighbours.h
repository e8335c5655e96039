#pragma once

// Registers the help desk's screens by class name, for the router's
// "/feedback_list/" and "/feedback/" ("id") and for the settings screen.
// The program entry calls it after the web layer's registration, whose
// stand-ins it replaces.
void LXFeedbackRegisterNeighbours();

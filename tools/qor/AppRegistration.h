#pragma once

// What qor-app's entry registers for every command it runs: the user runtime
// and each library's neighbours (qor registers the user runtime alone).
void qorRegisterLibraries();

// The app's registration, as its program entry makes it: the shell's
// neighbours and the user runtime (LXAppPrepareEntry), the web layer's (made
// for every command by main), the reader screen's views and the reader's route.
// Stand-ins that answer afterwards log an error naming their class.
void qorRegisterApp();

// Prints every class name the app asks for through its registries (the
// neighbours, the reader screen's, the route screens, the screens made by
// name) with what answers it: the class, or "placeholder". Returns how many
// names answer with a placeholder or nothing.
int qorPrintNeighbourTable();

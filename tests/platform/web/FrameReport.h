#pragma once

#include <string>

#include "platform/dispatch/PumpMain.h"
#include "tests/support/LoopbackServer.h"

// A page under test reports what it saw by loading "/done?REPORT" from its
// server; this waits (capped) for that request and gives its target ("" when
// none came).
inline std::string waitForFrameReport(const LoopbackServer& server, double capSeconds) {
  std::string target;
  pumpMainUntil(
      [&] {
        for (const auto& request : server.requests()) {
          if (request.path == "/done") target = request.target;
        }
        return !target.empty();
      },
      capSeconds);
  return target;
}

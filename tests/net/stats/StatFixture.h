/*
 * Brings the process-wide state behind the statistics code to a known start and puts it back
 * afterwards: network environment, user defaults, key store settings, cached identifiers, local
 * configuration and the shared storage and sender objects. One class does this in its constructor
 * and destructor and gathers log lines meanwhile; the other starts a loopback server and points
 * the current settings at it. It leaves those settings changed, and the first class's destructor
 * replaces them with defaults, so the two belong together in a test.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "net/shared/HVKSharedUDID.h"
#include "net/stats/HVKAppInfo.h"
#include "net/stats/HVKMobileStat.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/SecItem.h"
#include "platform/security/SecTrust.h"
#include "tests/net/kit/FakeNetworkEnvironment.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

// A fresh app home, a reachable made-up network, a manual clock, the plain log
// collected, and the library's shared objects made anew for each test.
class StatFixture {
 public:
  StatFixture() : environment(std::make_shared<FakeNetworkEnvironment>()) {
    environment->flags = kZKReachabilityFlagReachable;
    previousEnvironment_ = ZKNetworkEnvironment::install(environment);
    NSUserDefaults::resetStandardUserDefaults();
    SecKeyStoreSettings::setCurrent(SecKeyStoreSettings());
    HVKSharedUDID::resetCachedIdentifiersForTesting();
    HVKStatConfig::localConfig().reload();
    HVKMobileStatEventStorage::resetSharedInstanceForTesting();
    HVKMobileStatImp::resetSharedInstanceForTesting();
    // The handler captures this, so the destructor has to clear it before the log and its mutex
    // go.
    NSLogSetHandler([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.push_back(line);
    });
  }
  ~StatFixture() {
    // The shared objects go first and the main queue is drained while the environment and the log
    // handler are still in place, so nothing left queued runs in the next test.
    HVKMobileStatImp::resetSharedInstanceForTesting();
    HVKMobileStatEventStorage::resetSharedInstanceForTesting();
    pumpMainUntilIdle();
    NSLogSetHandler(nullptr);
    HVKStatSettings::setCurrent(HVKStatSettings());
    HVKAppInfo::setCurrentNetworkStatus(0);
    NSUserDefaults::resetStandardUserDefaults();
    HVKStatConfig::localConfig().reload();
    HVKSharedUDID::resetCachedIdentifiersForTesting();
    ZKNetworkEnvironment::install(previousEnvironment_);
  }

  std::string logText() {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::string text;
    for (const auto& line : log_) text += line + "\n";
    return text;
  }
  bool logged(const std::string& needle) { return logText().find(needle) != std::string::npos; }

  // Members are built before the constructor's body runs, so the defaults and configuration are
  // reset with the temporary home already there.
  ScopedAppHome home;
  ScopedManualClock clock;
  std::shared_ptr<FakeNetworkEnvironment> environment;

 private:
  Ref<ZKNetworkEnvironment> previousEnvironment_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

// The collector over HTTPS on loopback, trusted through the test authority.
class LoopbackCollector {
 public:
  LoopbackCollector() : authority(dir.path()), server(authority.leafFor("localhost")) {
    SecTrustAddProcessAnchorCertificatesFromPEMFile(authority.certificatePath());
    HVKStatSettings settings = HVKStatSettings::current();
    settings.collectorURL = server.baseURL("localhost");
    HVKStatSettings::setCurrent(settings);
  }

  // The order of declaration counts: the authority is built from the directory and the server from
  // the authority.
  TempDir dir;
  TestCertificateAuthority authority;
  LoopbackServer server;
};

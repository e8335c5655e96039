/*
 * Checks how server addresses, client credentials and request headers are derived from three
 * sources: a settings dictionary, a server override string and built-in defaults. An environment
 * object takes settings and override in its constructor, and the expectations read the finished
 * URLs back from it. The override wins over the settings, and an unusable value gives way to the
 * default. The bundle, the standard user defaults and the web view's user agent outlive a single
 * object, so the tests that change them replace or reset them first.
 */
#include "app/LXEnvProduction.h"

#include <gtest/gtest.h>

#include "app/LXHTTPHeaderFields.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/support/TempDir.h"

namespace {

// Empty settings and an empty override leave just the defaults. The API and token URLs use one
// host, while device registration and the HOST header use the reading host.
TEST(LXEnvProduction, BuiltInSettingsNameBothHosts) {
  LXEnvProduction env(Value::Dictionary{}, "");
  EXPECT_EQ(env.APIBaseURL()->absoluteString(), "https://www.halvik.com/api/v2/");
  EXPECT_EQ(env.APIAuthURL()->absoluteString(), "https://www.halvik.com/service/auth2/token");
  EXPECT_EQ(env.APIAnonymousAuthURL()->absoluteString(), "https://read.halvik.com/api/v2/account/register_device");
  EXPECT_EQ(env.APIAdditionalHeaders(), (NSHTTPHeaderFields{{"HOST", "read.halvik.com"}}));
  EXPECT_EQ(env.APIClientID(), "7e2b9d41c08a5f36e1d4b7a29c5f0e83");
  EXPECT_EQ(env.APIClientSecret().size(), 16u);
  EXPECT_EQ(env.networkHost(), "www.halvik.com");
  EXPECT_EQ(env.networkBaseURL(), "https://www.halvik.com");
  EXPECT_EQ(env.webDomain(), "halvik.com");
}

// Where pages sign in: the redirect's host and the domain whose pages use it,
// from the settings, else built in; QOR_SERVER points both at its server.
TEST(LXEnvProduction, NetworkHostAndWebDomain) {
  // Traced through the first row: the configured host keeps its port 8443 and gets https in front,
  // and the domain comes back in lower case. With a server override the base URL is that string
  // unchanged, capitals and port included, while the domain is its host alone, lowered and without
  // the port 4567.
  struct Case {
    const char* name;
    Value settings;
    // Empty means no override, so the settings column decides.
    const char* server;
    const char* networkBaseURL;
    const char* webDomain;
  } cases[] = {
      {"configured", Value::dictionary({{"NetworkHost", "net.example.org:8443"}, {"WebDomain", "Example.ORG"}}), "",
       "https://net.example.org:8443", "example.org"},
      {"the scheme setting never makes the redirect plain",
       Value::dictionary({{"Scheme", "http"}, {"NetworkHost", "net.example.org"}}), "", "https://net.example.org",
       "halvik.com"},
      {"server override", Value::dictionary({{"NetworkHost", "net.example.org"}, {"WebDomain", "example.org"}}),
       "http://LocalHost:4567", "http://LocalHost:4567", "localhost"},
      {"unusable values", Value::dictionary({{"NetworkHost", "evil.org/steal"}, {"WebDomain", "com"}}), "",
       "https://www.halvik.com", "halvik.com"},
      {"a domain with a port or a path is none",
       Value::dictionary({{"NetworkHost", "user@evil.org"}, {"WebDomain", "halvik.com:80"}}), "",
       "https://www.halvik.com", "halvik.com"},
      {"another domain with a path", Value::dictionary({{"WebDomain", "halvik.com/x"}}), "", "https://www.halvik.com",
       "halvik.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LXEnvProduction env(c.settings, c.server);
    EXPECT_EQ(env.networkBaseURL(), c.networkBaseURL);
    EXPECT_EQ(env.webDomain(), c.webDomain);
  }
  // The override leaves the other hosts where they were: one server for all.
  LXEnvProduction loopback(Value::dictionary({{"NetworkHost", "net.example.org"}}), "http://127.0.0.1:4567");
  EXPECT_EQ(loopback.networkHost(), loopback.mainHost());
  EXPECT_EQ(loopback.networkBaseURL(), loopback.webBaseURL());
  EXPECT_EQ(loopback.webDomain(), "127.0.0.1");
}

TEST(LXEnvProduction, SettingsAndTheServerOverride) {
  // Unlike the network base URL, the API URLs do follow the Scheme setting, and a port in MainHost
  // is carried into them.
  Value settings = Value::dictionary({{"Scheme", "http"},
                                      {"MainHost", "main.test:8080"},
                                      {"ReadingHost", "read.test"},
                                      {"ClientID", "id"},
                                      {"ClientSecret", "shh"}});
  LXEnvProduction configured(settings, "");
  EXPECT_EQ(configured.APIBaseURL()->absoluteString(), "http://main.test:8080/api/v2/");
  EXPECT_EQ(configured.APIAnonymousAuthURL()->absoluteString(), "http://read.test/api/v2/account/register_device");
  EXPECT_EQ(configured.APIClientID(), "id");
  EXPECT_EQ(configured.APIClientSecret(), "shh");

  // The same settings with an override: it replaces the scheme and both hosts, so registration
  // moves from the reading host to the override's server.
  LXEnvProduction loopback(settings, "http://127.0.0.1:4567");
  EXPECT_EQ(loopback.APIBaseURL()->absoluteString(), "http://127.0.0.1:4567/api/v2/");
  EXPECT_EQ(loopback.APIAuthURL()->absoluteString(), "http://127.0.0.1:4567/service/auth2/token");
  EXPECT_EQ(loopback.APIAnonymousAuthURL()->absoluteString(), "http://127.0.0.1:4567/api/v2/account/register_device");
  EXPECT_EQ(loopback.APIAdditionalHeaders(), (NSHTTPHeaderFields{{"HOST", "127.0.0.1:4567"}}));

  // Settings that make no URL fall back to the built-in hosts.
  LXEnvProduction broken(Value::dictionary({{"MainHost", "bad host/"}}), "not a url");
  // Both inputs are unusable here: the host has a space and a slash, and the override is no URL.
  // The result is https on the default host.
  EXPECT_EQ(broken.APIBaseURL()->absoluteString(), "https://www.halvik.com/api/v2/");
}

TEST(LXEnvProduction, ReadsEnvironmentPlistOfTheMainBundle) {
  TempDir dir;
  writeTextFile(dir.file("Info.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.halvik.Qor</string></dict></plist>)");
  writeTextFile(dir.file("Environment.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>MainHost</key><string>plist.test</string></dict></plist>)");
  // The previous bundle is returned and put back right after the settings are read, before any
  // expectation runs. Later tests in the process would otherwise read this temporary directory's
  // files.
  auto previous = NSBundle::overrideMainBundle(NSBundle::bundleWithPath(dir.path()));
  Value settings = LXEnvProduction::mainBundleSettings();
  NSBundle::overrideMainBundle(previous);
  EXPECT_EQ(settings["MainHost"].string(), "plist.test");
  // The file has no Scheme entry, so the URL gets https.
  EXPECT_EQ(LXEnvProduction(settings, "").APIAuthURL()->absoluteString(), "https://plist.test/service/auth2/token");
}

TEST(LXEnvProduction, TheShippedSettingsAreTheBuiltInOnes) {
  Value shipped = LXEnvProduction::mainBundleSettings();
  EXPECT_EQ(shipped["MainHost"].string(), LXEnvProduction::kDefaultMainHost);
  EXPECT_TRUE(shipped["ClientSecret"].isNull()) << "the secret is not shipped in a plain file";
  LXEnvProduction env(shipped, "");
  EXPECT_EQ(env.APIBaseURL()->absoluteString(), LXEnvProduction(Value::Dictionary{}, "").APIBaseURL()->absoluteString());
  // The redirect's host and the domain sit beside the other hosts of the file.
  EXPECT_EQ(shipped["NetworkHost"].string(), LXEnvProduction::kDefaultNetworkHost);
  EXPECT_EQ(shipped["WebDomain"].string(), LXEnvProduction::kDefaultWebDomain);
  // The added dot demands a true subdomain: notexample.org ends in example.org but not in
  // .example.org.
  for (const char* host : {"MainHost", "ReadingHost", "ImageHost", "StagingHost", "NetworkHost"})
    EXPECT_TRUE(shipped[host].string().ends_with(std::string(".") + env.webDomain())) << host;
}

TEST(LXHTTPHeaderFields, UserAgentNamesDeviceSystemAndApp) {
  const DeviceProfile& profile = DeviceProfile::current();
  EXPECT_EQ(LXHTTPHeaderFields::userAgent(),
            profile.machine + " (iOS/" + profile.systemVersion + "); Qor-iOS 0.1 build 1");
  EXPECT_EQ(LXHTTPHeaderFields::appleMobileProfile(), "appstore");
  EXPECT_EQ(LXHTTPHeaderFields::allHTTPHeaderFields(),
            (NSHTTPHeaderFields{{"User-Agent", LXHTTPHeaderFields::userAgent()},
                                {"X-Apple-Mobile-Profile", "appstore"},
                                {"Accept-Language", LXHTTPHeaderFields::acceptLanguage()}}));
  EXPECT_EQ(LXHTTPHeaderFields::acceptLanguage(), "en");
}

TEST(LXWebViewUserAgent, TheFirstWebViewRegistersItOnce) {
  ScopedAppHome home;
  NSUserDefaults::resetStandardUserDefaults();
  // The agent is kept for the whole process, so a value from an earlier test would answer in place
  // of the probe.
  LXWebViewUserAgentResetForTesting();
  // No value means nobody has asked yet, which differs from the empty string used further down.
  EXPECT_EQ(LXWebViewUserAgent(), std::nullopt);
  int evaluations = 0;
  auto probe = [&]() -> std::optional<std::string> {
    ++evaluations;
    return std::string("Mozilla/5.0 (Probe)");
  };
  EXPECT_EQ(LXWebViewUserAgentPrepare(probe), "Mozilla/5.0 (Probe) [Qor-iOS/0.1]");
  EXPECT_EQ(LXWebViewUserAgentPrepare(probe), "Mozilla/5.0 (Probe) [Qor-iOS/0.1]");
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("UserAgent").string(),
            "Mozilla/5.0 (Probe) [Qor-iOS/0.1]");

  // A system that gives none publishes "" and registers nothing; nobody asks again.
  NSUserDefaults::resetStandardUserDefaults();
  // Both resets are needed: the defaults still hold the agent registered above, and the kept agent
  // would stop the new probe from running.
  LXWebViewUserAgentResetForTesting();
  EXPECT_EQ(LXWebViewUserAgentPrepare([&]() -> std::optional<std::string> {
              ++evaluations;
              return std::nullopt;
            }),
            "");
  EXPECT_EQ(LXWebViewUserAgentPrepare(probe), "");
  // One run from the first half and one from the probe that gave nothing; the working probe passed
  // last was not called.
  EXPECT_EQ(evaluations, 2);
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("UserAgent").isNull());
  LXWebViewUserAgentResetForTesting();
}

}  // namespace

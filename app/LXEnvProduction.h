#pragma once

#include "app/LXEnv.h"
#include "platform/foundation/Value.h"

// The environment the app runs against. Its settings come from
// "Environment.plist" in the main bundle: "Scheme", "MainHost" (the web host
// that serves the API tree and the token endpoint), "ReadingHost" (the reading
// service: anonymous registration, and the "HOST" header of API requests),
// "ClientID", "ClientSecret", "ImageHost" (pictures such as the default
// avatar), "StagingHost" (the web site's staging host, none by default),
// "NetworkHost" (where the signed sign-in redirect "/accounts/auth2_redir"
// goes), "AccountHost" (the account service's registration and password
// pages) and "WebDomain" (the domain whose pages, and those of hosts under it,
// the in-app browser and web reader sign in through that redirect); missing
// or unusable keys keep the built-in values. The variable QOR_SERVER
// ("http://127.0.0.1:8080") points the hosts, the network host, the web
// domain and the scheme at another server.
class LXEnvProduction : public LXEnv {
 public:
  static constexpr const char* kDefaultScheme = "https";
  static constexpr const char* kDefaultMainHost = "www.halvik.com";
  static constexpr const char* kDefaultReadingHost = "read.halvik.com";
  static constexpr const char* kDefaultImageHost = "img.halvik.com";
  static constexpr const char* kDefaultNetworkHost = "www.halvik.com";
  static constexpr const char* kDefaultWebDomain = "halvik.com";
  static constexpr const char* kDefaultAccountHost = "accounts.halvik.com";
  static constexpr const char* kDefaultClientID = "7e2b9d41c08a5f36e1d4b7a29c5f0e83";

  // The environment the app uses, made once from the main bundle and QOR_SERVER.
  static Ref<LXEnvProduction> sharedEnv();
  // An environment of these settings (keys as in Environment.plist) and an
  // optional server override ("" for none).
  LXEnvProduction(const Value& settings, const std::string& serverOverride);

  Ref<NSURL> APIAuthURL() const override { return authURL_; }
  Ref<NSURL> APIAnonymousAuthURL() const override { return anonymousAuthURL_; }
  Ref<NSURL> APIBaseURL() const override { return baseURL_; }
  std::string APIClientID() const override { return clientID_; }
  std::string APIClientSecret() const override { return clientSecret_; }
  NSHTTPHeaderFields APIAdditionalHeaders() const override { return additionalHeaders_; }
  std::string imageHost() const override { return imageHost_; }
  // The publisher's web host, with the port when QOR_SERVER gives one.
  const std::string& mainHost() const { return mainHost_; }
  // "" when none is configured.
  const std::string& stagingHost() const { return stagingHost_; }

  // "https://" and the web host, no trailing slash: where the template package
  // is checked. Only QOR_SERVER can make it plain http.
  const std::string& webBaseURL() const { return webBaseURL_; }
  // The host of the sign-in redirect, with the port when QOR_SERVER gives one.
  const std::string& networkHost() const { return networkHost_; }
  // "https://" and the network host, no trailing slash; only QOR_SERVER can
  // make it plain http.
  const std::string& networkBaseURL() const { return networkBaseURL_; }
  // The account service's host, with the port when QOR_SERVER gives one.
  const std::string& accountHost() const { return accountHost_; }
  // "https://" and the account host, no trailing slash; only QOR_SERVER can
  // make it plain http.
  const std::string& accountBaseURL() const { return accountBaseURL_; }
  // The publisher's domain in lower case, without a port.
  const std::string& webDomain() const { return webDomain_; }

  // The settings of the main bundle's Environment.plist (an empty dictionary when absent).
  static Value mainBundleSettings();

 private:
  Ref<NSURL> authURL_;
  Ref<NSURL> anonymousAuthURL_;
  Ref<NSURL> baseURL_;
  std::string clientID_;
  std::string clientSecret_;
  NSHTTPHeaderFields additionalHeaders_;
  std::string imageHost_;
  std::string mainHost_;
  std::string stagingHost_;
  std::string webBaseURL_;
  std::string networkHost_;
  std::string networkBaseURL_;
  std::string accountHost_;
  std::string accountBaseURL_;
  std::string webDomain_;
};

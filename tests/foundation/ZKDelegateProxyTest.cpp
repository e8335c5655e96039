/*
 * Drives a forwarding proxy between two parties, an owner and a delegate, and checks which of them
 * hears each message. A Party says what it implements through its set of names, the proxy's
 * overrides hand each call to the base's forward, and a log shared by both parties shows who was
 * called and in what order. The owner goes in at construction and the delegate afterwards.
 */
#include "foundation/ZKDelegateProxy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A delegate protocol as the platform writes them: optional methods with default
// bodies and a capability query.
struct ScrollDelegate {
  virtual ~ScrollDelegate() = default;
  virtual bool respondsToSelector(std::string_view) const { return false; }
  virtual void didScroll(double) {}
  virtual bool shouldScrollToTop() { return true; }
};
struct Adopting : ScrollDelegate {};
struct Unrelated {};

struct Party : ScrollDelegate {
  Party(std::string name, std::set<std::string> implements, std::vector<std::string>* log)
      : name(std::move(name)), implements(std::move(implements)), log(log) {}
  // The set steers only this answer. The methods below log even when their name is not in it, so a
  // message forwarded to the wrong party shows up in the log.
  bool respondsToSelector(std::string_view s) const override { return implements.count(std::string(s)) > 0; }
  void didScroll(double y) override { log->push_back(name + " didScroll " + std::to_string(int(y))); }
  // Only the party named "delegate" says true, so the returned value tells whose answer the proxy
  // passed on.
  bool shouldScrollToTop() override {
    log->push_back(name + " shouldScrollToTop");
    return name == "delegate";
  }
  std::string name;
  std::set<std::string> implements;
  // Borrowed: the vector belongs to the test and has to outlive the party.
  std::vector<std::string>* log;
};

// The forwarding class written out for the protocol.
struct ScrollDelegateProxy : ZKDelegateProxy<ScrollDelegate> {
  using ZKDelegateProxy::ZKDelegateProxy;
  // The text has to match the name in a party's set exactly, since that is what respondsToSelector
  // is asked about.
  void didScroll(double y) override { forward("didScroll", &ScrollDelegate::didScroll, y); }
  bool shouldScrollToTop() override { return forward("shouldScrollToTop", &ScrollDelegate::shouldScrollToTop); }
};

}  // namespace

TEST(DelegateProxy, MessageReachesOnlyThePartyThatImplementsIt) {
  std::vector<std::string> log;
  auto owner = std::make_shared<Party>("owner", std::set<std::string>{"didScroll"}, &log);
  auto delegate = std::make_shared<Party>("delegate", std::set<std::string>{"shouldScrollToTop"}, &log);
  ScrollDelegateProxy proxy(owner);
  proxy.setDelegate(delegate);

  EXPECT_TRUE(proxy.respondsToSelector("didScroll"));
  EXPECT_TRUE(proxy.respondsToSelector("shouldScrollToTop"));
  EXPECT_FALSE(proxy.respondsToSelector("didZoom"));
  EXPECT_EQ(proxy.forwardingTargetForSelector("didScroll"), owner);
  EXPECT_EQ(proxy.forwardingTargetForSelector("shouldScrollToTop"), delegate);

  proxy.didScroll(5);
  EXPECT_TRUE(proxy.shouldScrollToTop());
  EXPECT_EQ(log, (std::vector<std::string>{"owner didScroll 5", "delegate shouldScrollToTop"}));
}

TEST(DelegateProxy, BothPartiesReceiveTheMessageOwnerFirstAndTheDelegateAnswers) {
  std::vector<std::string> log;
  std::set<std::string> all{"didScroll", "shouldScrollToTop"};
  auto owner = std::make_shared<Party>("owner", all, &log);
  auto delegate = std::make_shared<Party>("delegate", all, &log);
  ScrollDelegateProxy proxy(owner);
  proxy.setDelegate(delegate);

  // With two receivers there is no single target to hand the message to, so the answer is null and
  // delivery is left to the proxy's own override.
  EXPECT_EQ(proxy.forwardingTargetForSelector("didScroll"), nullptr);
  EXPECT_TRUE(proxy.shouldScrollToTop());  // the delegate's answer, though the owner said no
  EXPECT_EQ(log, (std::vector<std::string>{"owner shouldScrollToTop", "delegate shouldScrollToTop"}));
}

TEST(DelegateProxy, PartiesThatAreGoneStopReceiving) {
  std::vector<std::string> log;
  auto owner = std::make_shared<Party>("owner", std::set<std::string>{"didScroll"}, &log);
  auto delegate = std::make_shared<Party>("delegate", std::set<std::string>{"didScroll"}, &log);
  ScrollDelegateProxy proxy(owner);
  proxy.setDelegate(delegate);
  // These are the test's own references, so the expectations below hold only if the proxy keeps
  // neither party alive.
  owner.reset();
  delegate.reset();
  EXPECT_FALSE(proxy.respondsToSelector("didScroll"));
  EXPECT_FALSE(proxy.respondsToSelector(""));
  proxy.didScroll(1);
  EXPECT_TRUE(log.empty());
}

TEST(DelegateProxy, ConformsToTheProtocolAndWhatItAdopts) {
  // Adopting declares nothing itself and conforms to ScrollDelegate only by inheriting from it.
  EXPECT_TRUE(ZKDelegateProxy<Adopting>::conformsToProtocol<ScrollDelegate>());
  EXPECT_TRUE(ZKDelegateProxy<Adopting>::conformsToProtocol<Adopting>());
  EXPECT_FALSE(ZKDelegateProxy<Adopting>::conformsToProtocol<Unrelated>());
}

/*
 * Tests certificate parsing and trust evaluation with a throwaway authority that issues leaf
 * certificates into a temporary directory. A chain is read from a PEM file, joined with a policy
 * into a trust object, and evaluated against anchors registered for the whole process. The return
 * value of evaluate tells whether a verdict was reached; the verdict itself comes back through the
 * pointer.
 */
#include "platform/security/SecTrust.h"

#include <gtest/gtest.h>

#include "platform/foundation/Data.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificateAuthority.h"

namespace {

std::vector<Ref<SecCertificate>> chainOf(const std::string& path) {
  return SecCertificate::certificatesWithPEM(Data::contentsOfFile(path).toString());
}

class SecTrustTest : public ::testing::Test {
 protected:
  // Anchors outlive the fixture unless removed, and one left over could affect the test that
  // expects no trust without them.
  void TearDown() override { SecTrustRemoveProcessAnchorCertificates(); }
  TempDir dir;
  // Must stay below dir: members are initialised in order of declaration, and the authority needs
  // the directory's path.
  TestCertificateAuthority authority{dir.path()};
};

TEST_F(SecTrustTest, PoliciesJudgeTheChainAgainstTheProcessAnchors) {
  ASSERT_TRUE(SecTrustAddProcessAnchorCertificatesFromPEMFile(authority.certificatePath()));
  auto leaf = chainOf(authority.leafFor("static.test").certificatePath);
  // The file holds the leaf alone, so the issuer has to be found among the anchors.
  ASSERT_EQ(leaf.size(), 1u);
  EXPECT_EQ(leaf[0]->subjectSummary(), "static.test");
  struct Case {
    const char* what;
    Ref<SecPolicy> policy;
    SecTrustResultType expected;
  } cases[] = {
      {"the named host is trusted", SecPolicy::createSSL(true, "static.test"), SecTrustResultType::Unspecified},
      {"host names match without regard to case", SecPolicy::createSSL(true, "STATIC.test"), SecTrustResultType::Unspecified},
      {"another host is refused", SecPolicy::createSSL(true, "other.test"), SecTrustResultType::RecoverableTrustFailure},
      {"an address the leaf does not name is refused", SecPolicy::createSSL(true, "127.0.0.1"), SecTrustResultType::RecoverableTrustFailure},
      {"no host name, no trust", SecPolicy::createSSL(true, ""), SecTrustResultType::RecoverableTrustFailure},
      {"basic X.509 asks for an anchor only", SecPolicy::createBasicX509(), SecTrustResultType::Unspecified},
  };
  for (const auto& c : cases) {
    auto trust = SecTrust::create(leaf, c.policy);
    // Starts as a value no case expects, so an evaluate that wrote nothing would fail the
    // comparison.
    SecTrustResultType result = SecTrustResultType::Invalid;
    // True even for the refused cases, because a refusal is still a finished evaluation.
    EXPECT_TRUE(trust->evaluate(&result)) << c.what;
    EXPECT_EQ(result, c.expected) << c.what;
  }
}

TEST_F(SecTrustTest, LocalhostLeafNamesItsAddressToo) {
  SecTrustAddProcessAnchorCertificatesFromPEMFile(authority.certificatePath());
  auto trust = SecTrust::create(chainOf(authority.leafFor("localhost").certificatePath), SecPolicy::createSSL(true, "127.0.0.1"));
  SecTrustResultType result;
  ASSERT_TRUE(trust->evaluate(&result));
  EXPECT_EQ(result, SecTrustResultType::Unspecified);
}

TEST_F(SecTrustTest, WithoutTheAnchorNothingIsTrusted) {
  // The basic policy checks no host name, so the missing anchor is what decides here.
  auto trust = SecTrust::create(chainOf(authority.leafFor("static.test").certificatePath), SecPolicy::createBasicX509());
  SecTrustResultType result;
  ASSERT_TRUE(trust->evaluate(&result));
  EXPECT_EQ(result, SecTrustResultType::RecoverableTrustFailure);
  EXPECT_FALSE(trust->failureReason().empty());
}

TEST_F(SecTrustTest, BadInputGivesNoCertificateAndNoTrust) {
  EXPECT_EQ(SecCertificate::createWithDER("junk", 4), nullptr);
  // A block with a begin line but no end line gives an empty list, not a null entry.
  EXPECT_TRUE(SecCertificate::certificatesWithPEM("-----BEGIN CERTIFICATE-----\nzz\n").empty());
  EXPECT_FALSE(SecTrustAddProcessAnchorCertificatesFromPEMFile(dir.file("missing.pem")));
  // An empty chain still yields an object to call, but evaluate returns false and reports Invalid,
  // unlike an untrusted chain, which returns true with a failure verdict.
  auto trust = SecTrust::create({}, SecPolicy::createBasicX509());
  SecTrustResultType result;
  EXPECT_FALSE(trust->evaluate(&result));
  EXPECT_EQ(result, SecTrustResultType::Invalid);
}

}  // namespace

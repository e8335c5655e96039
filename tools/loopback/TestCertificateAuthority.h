#pragma once

#include <map>
#include <string>

// A certificate authority made at test time, with leaf certificates for server
// names, all written as PEM files into a directory the caller owns.
class TestCertificateAuthority {
 public:
  struct Leaf {
    std::string certificatePath;
    std::string keyPath;
  };

  explicit TestCertificateAuthority(const std::string& directory);
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  // The authority's own certificate, the anchor clients must trust.
  const std::string& certificatePath() const { return caCertificatePath_; }
  // A leaf signed by the authority naming `name` (and 127.0.0.1 for "localhost"),
  // made on first request.
  const Leaf& leafFor(const std::string& name);

 private:
  std::string directory_;
  std::string caCertificatePath_;
  void* caKey_;          // EVP_PKEY
  void* caCertificate_;  // X509
  std::map<std::string, Leaf> leaves_;
};

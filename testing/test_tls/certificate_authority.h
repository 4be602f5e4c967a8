#pragma once
// A certificate authority made for one test run, so TLS tests use real certificate checks
// against a root that only the test trusts.
#include <filesystem>
#include <memory>
#include <string>

namespace kestrune::test_tls {

struct ServerCertificate {
  std::string certificate_pem;
  std::string private_key_pem;
};

class CertificateAuthority {
 public:
  CertificateAuthority();
  ~CertificateAuthority();
  CertificateAuthority(const CertificateAuthority&) = delete;
  CertificateAuthority& operator=(const CertificateAuthority&) = delete;

  const std::string& certificate_pem() const { return m_certificate_pem; }

  // A certificate for 127.0.0.1 and localhost, signed by this authority.
  ServerCertificate issue_server_certificate() const;

 private:
  struct Keys;
  std::unique_ptr<Keys> m_keys;
  std::string m_certificate_pem;
};

// A file that exists as long as this object, for settings that take a path.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& content);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace kestrune::test_tls

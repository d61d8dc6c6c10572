#include "http/client/endpoint.h"

#include <memory>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace veltrane::http {
namespace {

// Without this, OpenSSL would ask at the terminal for the password of an encrypted key.
int NoPassword(char*, int, int, void*) { return -1; }

template <typename T>
auto ReadPem(const std::string& text, T* (*read)(BIO*, T**, pem_password_cb*, void*),
             void (*release)(T*)) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> input(
      BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
  return std::unique_ptr<T, void (*)(T*)>(read(input.get(), nullptr, NoPassword, nullptr), release);
}

Status CheckPems(const TlsSettings& tls) {
  if (!tls.authorities.empty() && !ReadPem(tls.authorities, PEM_read_bio_X509, X509_free)) {
    return Fail("unable to load root certificates: no certificate in the PEM data");
  }
  if (tls.certificate.empty() && tls.key.empty()) return {};
  const auto certificate = ReadPem(tls.certificate, PEM_read_bio_X509, X509_free);
  if (!certificate) return Fail("tls: failed to find any PEM data in certificate input");
  const auto key = ReadPem(tls.key, PEM_read_bio_PrivateKey, EVP_PKEY_free);
  if (!key) return Fail("tls: failed to find any PEM data in key input");
  if (X509_check_private_key(certificate.get(), key.get()) != 1) {
    return Fail("tls: private key does not match public key");
  }
  return {};
}

}  // namespace

Status TlsSettings::Check() const {
  Status status = CheckPems(*this);
  ERR_clear_error();
  return status;
}

}  // namespace veltrane::http

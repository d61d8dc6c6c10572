/*
 * Takes a token through one pass: split it at the dots, decode header and claims, fetch the key
 * that the header names, check the signature, then the times. The claims are decoded before the
 * signature is checked, but are returned only once both checks have passed. Nothing is kept from
 * one call to the next.
 */
#include "services/identity/assertion.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <cjose/cjose.h>

#include "base/base64.h"
#include "base/text.h"
#include "base/timestamp.h"
#include "http/client/client.h"

namespace veltrane::identity {
namespace {

// The only algorithms accepted, each with the key it needs. "none" and the HMACs are not here: a
// public key is no secret.
struct Algorithm {
  std::string_view name;
  std::string_view key_type;
  std::string_view curve;
};
constexpr Algorithm kAlgorithms[] = {
    {"RS256", "RSA"},         {"RS384", "RSA"},         {"RS512", "RSA"},
    {"PS256", "RSA"},         {"PS384", "RSA"},         {"PS512", "RSA"},
    {"ES256", "EC", "P-256"}, {"ES384", "EC", "P-384"}, {"ES512", "EC", "P-521"},
};

Result<json::object> DecodeSegment(std::string_view segment) {
  std::string standard = ReplaceAll(ReplaceAll(segment, "-", "+"), "_", "/");
  // Tokens carry base64 without its padding, so it is put back: 43 characters get (4 - 3) % 4 = 1
  // '=' and 42 get 2. The outer % 4 turns the 4 of a full last group into 0.
  standard.append((4 - standard.size() % 4) % 4, '=');
  const auto text = TRY(Explain("malformed token", DecodeBase64(standard)));
  return Explain("malformed token", ParseJsonObject(text));
}

// A key set holds a few keys of a few hundred bytes each; a thousand of them fit.
constexpr size_t kMostKeySet = size_t{1} << 20;

// The public half of the key that the token's header names.
Result<json::object> GetKey(const Context& context, JsonView header, std::string_view jwks_uri) {
  const auto answer = TRY(http::GetRequest(context, jwks_uri, kMostKeySet));
  if (answer.status != 200) return Fail("cannot fetch the key set: status {}", answer.status);
  const json::value set = ParseJson(answer.body).value_or(nullptr);
  if (!JsonView(set)["keys"].IsArray()) return Fail("cannot fetch the key set: not a key set");
  if (!header["kid"].IsText()) return Fail("expecting JWT header to have string kid");

  const std::string_view id = header["kid"].TextView();
  auto keys = JsonView(set)["keys"].Items();
  std::erase_if(keys, [&](JsonView key) { return key["kid"].TextView() != id; });
  // No key left means an unknown id, and two mean that the id does not tell which to use.
  if (keys.size() != 1) return Fail("unable to find key {}", Quote(id));

  json::object key;
  // Members are copied by name, so a "d" or an "alg" in the set's entry never reaches cjose.
  for (const char* member : {"kty", "crv", "x", "y", "n", "e"}) {
    if (keys[0][member].IsText()) key[member] = keys[0][member].TextView();
  }
  return key;
}

Status CheckSignature(const std::string& token, JsonView header, const json::object& key) {
  const auto* algorithm =
      std::ranges::find(kAlgorithms, header["alg"].TextView(), &Algorithm::name);
  // The token names its own algorithm, so the key has to agree: ES256 with a P-384 key is refused.
  // The test for the end comes first, since the other two read through the iterator.
  if (algorithm == std::end(kAlgorithms) ||
      algorithm->key_type != JsonView(key)["kty"].TextView() ||
      algorithm->curve != JsonView(key)["crv"].TextView()) {
    return Fail("signing method {} does not suit the key", Quote(header["alg"].TextView()));
  }

  cjose_err error{};
  const std::string key_text = WriteJson(key);
  const std::unique_ptr<cjose_jwk_t, decltype(&cjose_jwk_release)> jwk(
      cjose_jwk_import(key_text.data(), key_text.size(), &error), cjose_jwk_release);
  if (!jwk) return Fail("unusable key in the key set");
  // cjose gets the token as it came, because the signature covers the encoded text of the first
  // two segments and not the JSON in them.
  const std::unique_ptr<cjose_jws_t, decltype(&cjose_jws_release)> jws(
      cjose_jws_import(token.data(), token.size(), &error), cjose_jws_release);
  if (!jws || !cjose_jws_verify(jws.get(), jwk.get(), &error)) return Fail("signature is invalid");
  return {};
}

Status CheckTimes(JsonView claims) {
  const auto now = static_cast<double>(Now().time_since_epoch().count());
  const auto seconds = [&](const char* claim) {
    // An absent claim reads as now and so passes all three comparisons. Fractions are cut off: an
    // "nbf" of 1000.9 holds from 1000 on.
    return std::floor(claims[claim].Number().value_or(now));
  };
  // This has to come first: an "exp" of "soon" has no number either, and would pass as if it were
  // absent.
  for (const char* claim : {"exp", "nbf", "iat"}) {
    if (claims[claim].Exists() && !claims[claim].Number())
      return Fail("claim {} is not a time", Quote(claim));
  }
  if (now > seconds("exp")) return Fail("token is expired");
  if (now < seconds("nbf")) return Fail("token is not valid yet");
  if (now < seconds("iat")) return Fail("token used before issued");
  return {};
}

}  // namespace

Result<json::object> VerifyAssertion(const Context& context, const std::string& token,
                                     std::string_view jwks_uri) {
  const auto segments = Split(token, '.');
  if (segments.size() != 3) return Fail("token contains an invalid number of segments");
  const auto header = TRY(DecodeSegment(segments[0]));
  auto claims = TRY(DecodeSegment(segments[1]));
  const auto key = TRY(GetKey(context, header, jwks_uri));
  TRY(CheckSignature(token, header, key));
  TRY(CheckTimes(claims));
  return claims;
}

}  // namespace veltrane::identity

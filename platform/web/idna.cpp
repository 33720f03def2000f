#include "platform/web/idna.hpp"

#include <unicode/uidna.h>
#include <unicode/utypes.h>

#include <climits>

#include "platform/web/character_sets.hpp"

namespace vex::web {
namespace {

// The UTS #46 object, opened once and shared by every thread (ICU's UTS46 object is immutable once
// opened, so concurrent use is safe). It is kept for the life of the process on purpose: closing it
// at exit could race a thread that still parses a URL. Null when ICU cannot open it.
const UIDNA* uts46() noexcept {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    // CheckHyphens false (ICU has no flag for it: the hyphen errors are ignored below),
    // CheckBidi true, CheckJoiners true, UseSTD3ASCIIRules false, Transitional_Processing false,
    // VerifyDnsLength false (length errors ignored below).
    const uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                             UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
    UIDNA* opened = uidna_openUTS46(options, &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return instance;
}

// Errors that ICU reports but the URL Standard's options switch off: the hyphen rules
// (CheckHyphens false) and the DNS length rules, which include empty labels (VerifyDnsLength
// false).
constexpr uint32_t ignorable_errors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// True when ToASCII of `domain` is plain ASCII lower-casing: the domain is ASCII. UTS #46 as the
// URL Standard uses it today keeps ASCII labels as they are, "xn--" labels with invalid Punycode
// included (the web-platform-tests vectors check "xn--", "xn--a" and "xn--pokxncvks"); ICU 72
// implements an older UTS #46 that refuses such labels, so ASCII domains never reach ICU. This is
// also the fast path that keeps the common case out of ICU.
bool is_ascii_domain(std::string_view domain) noexcept {
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

Result<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) {
    return make_error("domain-to-ASCII: the IDNA service of ICU is not available");
  }
  if (domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
    return make_error("domain-to-ASCII: the domain is too long");
  }
  std::string out(domain.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) {
      return make_error("domain-to-ASCII: ICU could not convert the domain");
    }
    if ((info.errors & ~ignorable_errors) != 0) {
      return make_error("domain-to-ASCII: the domain is not a valid internationalised domain name");
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return make_error("domain-to-ASCII: ICU could not convert the domain");
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  // 1. Let result be the result of running UTS #46's ToASCII with the URL Standard's options.
  //    For an ASCII domain this is ASCII lower-casing (see is_ascii_domain).
  std::string result;
  if (is_ascii_domain(domain)) {
    result.resize(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) {
      result[i] = chars::to_ascii_lower(domain[i]);
    }
  } else {
    // 2. If result is a failure value, domain-to-ASCII validation error, return failure.
    auto converted = uts46_to_ascii(domain);
    if (!converted) return converted;
    result = std::move(*converted);
  }
  // 3. If result is the empty string, domain-to-ASCII validation error, return failure.
  if (result.empty()) {
    return make_error("domain-to-ASCII: the domain is empty");
  }
  // 4. If result contains a forbidden domain code point, domain-invalid-code-point validation
  //    error, return failure.
  for (const char c : result) {
    if (chars::in_set(chars::forbidden_domain_code_points, c)) {
      return make_error("domain-invalid-code-point: the host contains a forbidden code point");
    }
  }
  // 5. Assert: result is not the empty string and does not contain a forbidden domain code point.
  // 6. Return result.
  return result;
}

}  // namespace vex::web

// Words in a server's rejection of a login that name the cause, with the codes they give.
#pragma once
#include <optional>
#include <string>

namespace ratimo::check {

struct Rejection {
  const char* word;           // searched in the upper-cased message
  const char* accessCode;     // the access test's test login
  const char* providerCode;   // the provider's test account
  const char* ownCode;        // the user's own account
  const char* explanation;
  bool platformReached;       // the provider's platform answered
};

// The first row whose word the message holds (in any case).
std::optional<Rejection> FindRejection(const std::string& message);

}  // namespace ratimo::check

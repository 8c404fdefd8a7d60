/*
 * Maps a server's login rejection message to the first row of kRejections whose word it contains.
 * The message is upper-cased and then each row's word is searched as a substring, in table order.
 */
#include "check/core/rejection_words.h"

#include <cctype>

namespace ratimo::check {
namespace {

// Row order matters because FindRejection returns the first row whose word occurs. A message
// holding two words gets the earlier row's codes. Several words share one code set: "ACCESS
// DENIED" and "INVALID PASSWORD" both give T2320/I2320/I3320.
const Rejection kRejections[] = {
    {"SESSION LIMIT EXCEEDED", "T2120", "I2120", "I3120", "-> Anzahl der gleichzeitigen Verbindungen überschritten!", false},
    {"PORT LIMIT EXCEEDED", "T2220", "I2220", "I3220", "-> Keine Einwahlports frei!", false},
    {"ZUGRIFF VERWEIGERT", "T2320", "I2320", "I3320", "-> Benutzername oder Kennwort werden nicht akzeptiert!", true},
    {"ACCESS DENIED", "T2320", "I2320", "I3320", "-> Benutzername oder Kennwort werden nicht akzeptiert!", true},
    {"INVALID ACCOUNT", "T2320", "I2320", "I3320", "-> Benutzername ist ungültig!", true},
    {"INVALID PASSWORD", "T2320", "I2320", "I3320", "-> Falsches Kennwort!", true},
    {"USER NOT PRESENT", "T2320", "I2320", "I3320", "-> Benutzername oder Kennwort werden nicht akzeptiert!", true},
    {"USER NAME BAD FORM", "T2420", "I2420", "I3420", "-> Das Format des Benutzernamens ist nicht korrekt!", true},
    {"TEST USER", "T2420", "I2420", "I3420", "-> Prefix oder Suffix im Benutzernamen kann nicht zugeordnet werden!", false},
    {"LOGIN LOCK", "T2520", "I2520", "I3520", "-> Die Einwahl ist gesperrt!", false},
};

}  // namespace

std::optional<Rejection> FindRejection(const std::string& message) {
  std::string upper = message;
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values. The
  // words are ASCII capitals, so only ASCII case affects the match.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Rejection& row : kRejections)
    if (upper.find(row.word) != std::string::npos) return row;
  return std::nullopt;
}

}  // namespace ratimo::check

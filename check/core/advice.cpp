#include "check/core/advice.h"

namespace ratimo::check {
namespace {

constexpr const char* kCheckAgain =
    "Mit der Beantwortung des Fragenkataloges können Sie wesentlich zur Eingrenzung der Fehlerursache beitragen. "
    "Aufgrund Ihrer Antworten erfolgt eine Fehlerklassifizierung, anhand derer Sie selbst bzw. bei Bedarf der "
    "Technische Kundendienst von Telvana die Störung gezielt angehen und dank Ihrer Mithilfe rasch beseitigen "
    "kann.\nBitte wiederholen Sie den Test.";
constexpr const char* kCabling = "Es wurde ein Fehler in der PC-Konfiguration festgestellt.\nBitte überprüfen Sie die Verkabelung.";
constexpr const char* kAdapterInstallation =
    "Es wurde ein Fehler in der PC-Konfiguration festgestellt.\nBitte überprüfen Sie die Installation des "
    "Netzwerkadapters.\n";
constexpr const char* kNoAdapter =
    "Es wurde ein Fehler in der PC-Konfiguration festgestellt.\nFür den Orvel Internetzugang wird ein "
    "Netzwerkadapter (Ethernet-Netzwerkadapter, externes oder internes Orvel Modem) benötigt.\nBitte überprüfen Sie "
    "die PC-Konfiguration.\n";
constexpr const char* kProvisionDay =
    "Die Funktion Ihres Orvel Anschlusses wird für den Tag nach der Bereitstellung gewährleistet.\nBitte führen Sie "
    "dieses Testprogramm nach dem Bereitstellungstermin nochmals durch.";
constexpr const char* kRouter =
    "Sofern der PC über einen Rouer (Hardware, Software oder Telefonanlage mit Orvel Funktionalität) mit dem Orvel "
    "Modem verbunden ist, übernimmt dieser die Orvel Funktionalität.\nBitte beachten Sie, dass dieser "
    "Verbindungstest über einen Router nicht möglich ist.\nSie können den PC jetzt direkt mit dem Orvel Modem "
    "verbinden und \"Test wiederholen\" wählen.";
constexpr const char* kDriver =
    "Es wurde ein Fehler in der Orvel Treiber (PPPoE) Konfiguration festgestellt.\nBitte überprüfen Sie Ihre Orvel "
    "Zugangssoftware, ggf. sollten Sie diese neu installieren.\nBei Problemen mit der Orvel Zugangssoftware wenden "
    "Sie sich bitte an Ihren Internet Provider.";
constexpr const char* kAccessSoftware =
    "Es wurde ein Fehler in der Orvel Zugangssoftware festgestellt.\nBitte überprüfen Sie Ihre Orvel "
    "Zugangssoftware, ggf. sollten Sie diese neu installieren. \nBei Problemen mit der Orvel Zugangssoftware wenden "
    "Sie sich bitte direkt an Ihren Internet Provider.";
constexpr const char* kModemOrLine =
    "Es wurde ein Fehler am Orvel Modem, der Verkabelung oder im Netz der Telvana festgestellt.\nBitte überprüfen "
    "Sie die Verkabelung.\nHinweis: Der Orvel Splitter muss immer vor den für Telefonie genutzen Endeinrichtungen "
    "installiert werden.\n";
constexpr const char* kSplitter =
    "Bitte überprüfen Sie die Verkabelung.\nHinweis: Der Orvel Splitter muss immer vor den für Telefonie genutzten "
    "Endeinrichtungen installiert werden.\n";
constexpr const char* kNetwork = "Es wurde ein Fehler im Netz der Telvana festgestellt.\n";
constexpr const char* kCheckCabling = "Bitte überprüfen Sie die Verkabelung.\n";
constexpr const char* kPlatform = "Es wurde ein Fehler auf der Zugangs- oder ISP-Plattform festgestellt.\n";
constexpr const char* kProvider = "Es wurde eine Fehler auf Plattform ihres Internet Provider festgestellt.";
constexpr const char* kOwnAccount =
    "Es wurde eine Fehler in Ihren eingegebenen Zugangsdaten oder auf der Plattform ihres Internet Provider "
    "festgestellt. Bitte überprüfen Sie Ihre Zugangsdaten.";
constexpr const char* kProviderPersists =
    "Sollte das Problem weiterhin bestehen, wenden Sie sich bitte direkt an Ihren Internet Provider.";

// The sentences that name the line to call: the hotline (H) and the line fault service (T).
std::string Hotline(int profile) {
  // Only kBusinessProfile gets the business wording; every other profile value, including 0, gets
  // the standard sentence.
  return profile == kBusinessProfile
             ? "Bitte wenden Sie sich an die Orvel Business-Hotline unter der Rufnummer 0800 6783 5200."
             : "Bitte wenden Sie sich an die Orvel Hotline unter der Rufnummer 0800 6783 5100.";
}
std::string LineService(int profile) {
  return profile == kBusinessProfile
             ? "Bitte melden Sie die Störung der Business-Störungsannahme der Telvana unter der Rufnummer 0800 8358 2200."
             : "Bitte melden Sie die Störung der Störungsannahme der Telvana unter der Rufnummer 0800 8358 2100.";
}

// Code characters counted from 1, as the table reads them; '\0' past the end.
char At(std::string_view code, std::size_t position) { return position <= code.size() ? code[position - 1] : '\0'; }

}  // namespace

// Codes shorter than four characters still work: At yields '\0' for missing positions, and '\0'
// matches no case character, so the else-branches apply. Example: "K1" gives kNoAdapter plus the
// hotline sentence.
std::optional<Advice> AdviceFor(std::string_view code, int profile) {
  const char family = At(code, 1), second = At(code, 2), third = At(code, 3), fourth = At(code, 4);
  // Both call sentences are built on every call, even for branches that append neither.
  const std::string h = Hotline(profile), t = LineService(profile);
  switch (family) {
    case 'K':
      switch (second) {
        case '0': return Advice{kCheckAgain};
        case '1':
          // Examples: "K1100" (third '1') gives the cabling text; "K1020" (fourth '2') gives the
          // installation text plus hotline; "K1000" and "K1010" give the no-adapter text plus
          // hotline.
          if (third == '1') return Advice{kCabling};
          return Advice{(fourth == '2' ? kAdapterInstallation : kNoAdapter) + h};
        case '2':
          // Only a fourth character of '0' gives the provisioning text, e.g. "K2000" or "K2001".
          // Every other K2 code, such as "K2050" or "K2061", gets the router text with the router
          // flag set.
          if (fourth == '0') return Advice{kProvisionDay};
          return Advice{kRouter, true};
        case '5': return Advice{kDriver};
        case '6': return Advice{kAccessSoftware};
        default: return std::nullopt;
      }
    case 'T':
      switch (second) {
        // "T0000" (third '0') gets the splitter text; a third character of 4, 5 or 6 gets the
        // modem-or-line text. Either way the line service sentence follows.
        case '0': return Advice{((third == '4' || third == '5' || third == '6') ? kModemOrLine : kSplitter) + t};
        case '1':
          // "T1100" gives the cabling text and "T1101" the network text. On the next line, "T1000"
          // (third '0', fourth '0') gives the splitter text. Each is followed by the line service
          // sentence.
          if (third == '1') return Advice{(fourth == '0' ? kCheckCabling : kNetwork) + t};
          return Advice{(fourth == '0' ? kSplitter : kNetwork) + t};
        case '2': return Advice{kNetwork + t};
        default: return Advice{t};
      }
    case 'I':
      switch (second) {
        // "I0000" gives the platform text plus the hotline sentence; adding works here because h
        // is a std::string.
        case '0': return Advice{kPlatform + h};
        // std::string is needed because two character pointers cannot be added. The I2 and I3
        // texts end with the provider sentence on its own line and carry no call sentence.
        case '2': return Advice{std::string(kProvider) + "\n" + kProviderPersists};
        case '3': return Advice{std::string(kOwnAccount) + "\n" + kProviderPersists};
        default: return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

}  // namespace ratimo::check

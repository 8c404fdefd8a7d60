// Registry locations shared by all deliverables.
#pragma once

namespace ratimo::keys {

// Machine-wide main key and its settings key (under HKLM).
inline constexpr const char* kMain = "SOFTWARE\\Kestrona\\Orvel Ratimo";
inline constexpr const char* kSettings = "SOFTWARE\\Kestrona\\Orvel Ratimo\\Settings";

// The function test wizard's own keys (under HKLM).
inline constexpr const char* kCheck = "SOFTWARE\\Kestrona\\Orvel Check";
inline constexpr const char* kCheckConfiguration = "SOFTWARE\\Kestrona\\Orvel Check\\Configuration";

// Component identities of the engine library.
inline constexpr const char* kEngineProgId = "VRX.Ratmon";
inline constexpr const char* kEngineProgIdVersioned = "VRX.Ratmon.1";
inline constexpr const char* kEngineClsid = "{0B0DAEA5-72A9-479F-9FC0-FA0A57DEF3C8}";
inline constexpr const char* kEngineAppId = "{5D644E23-FD0F-4A24-A145-A9560745561F}";
inline constexpr const char* kEngineTypeLib = "{E74C068A-F7E2-4916-A150-0EB49ED8059F}";
inline constexpr const char* kIRatmonIid = "{3F9E779D-173B-4121-9845-675797A18228}";
inline constexpr const char* kIRatmonEventsIid = "{1C26EF7B-9CD8-49D6-AB56-6856BB2A4FFE}";

}  // namespace ratimo::keys

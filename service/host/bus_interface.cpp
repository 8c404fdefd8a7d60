#include "service/host/bus_interface.h"

namespace ratimo {
namespace {

// Arguments are named after their place: the table knows types, not names.
void AppendArgs(std::string& xml, std::string_view signature, const char* direction, const char* prefix) {
  int index = 0;
  for (auto type : SplitSignature(signature)) {
    xml += "      <arg name=\"" + std::string(prefix) + std::to_string(index++) + "\" type=\"" +
           std::string(type) + "\"";
    if (direction) xml += " direction=\"" + std::string(direction) + "\"";
    xml += "/>\n";
  }
}

}  // namespace

std::vector<std::string_view> SplitSignature(std::string_view signature) {
  std::vector<std::string_view> types;
  for (std::size_t i = 0; i < signature.size();) {
    const std::size_t length = signature[i] == 'a' ? 2 : 1;
    types.push_back(signature.substr(i, length));
    i += length;
  }
  return types;
}

std::vector<DispValue> EmptyValues(std::string_view signature) {
  std::vector<DispValue> values;
  for (auto type : SplitSignature(signature)) {
    if (type == "i") values.emplace_back(std::int32_t{0});
    else if (type == "u") values.emplace_back(std::uint32_t{0});
    else if (type == "b") values.emplace_back(false);
    else if (type == "s") values.emplace_back(std::string());
    else if (type == "as") values.emplace_back(std::vector<std::string>());
    else values.emplace_back(std::vector<std::int32_t>());
  }
  return values;
}

std::string_view SignatureOf(const DispValue& value) {
  static constexpr std::string_view kTypes[] = {"i", "u", "b", "s", "as", "ai"};
  return kTypes[value.index()];
}

std::string IntrospectionXml() {
  std::string xml = "  <interface name=\"" + std::string(service_ids::kInterface) + "\">\n";
  for (const auto& entry : RatimoDispatchTable()) {
    xml += "    <method name=\"" + std::string(entry.name) + "\">\n";
    AppendArgs(xml, entry.inSignature, "in", "in");
    xml += "      <arg name=\"hr\" type=\"i\" direction=\"out\"/>\n";
    AppendArgs(xml, entry.outSignature, "out", "out");
    xml += "    </method>\n";
  }
  xml += "  </interface>\n  <interface name=\"" + std::string(service_ids::kEventInterface) + "\">\n";
  for (const auto& event : RatimoEventTable()) {
    xml += "    <signal name=\"" + std::string(event.name) + "\">\n";
    AppendArgs(xml, event.signature, nullptr, "arg");
    xml += "    </signal>\n";
  }
  return xml + "  </interface>\n";
}

}  // namespace ratimo

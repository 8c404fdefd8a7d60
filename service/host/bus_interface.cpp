/*
 * Builds the bus introspection XML by walking the dispatch and event tables, so the description
 * always matches what is dispatched. Every method gets its in-arguments, then an "hr"
 * out-argument, then its out-values. Every signal gets its arguments with no direction. A third
 * interface describes only the wizard's store method. AppendArgs turns each type signature into
 * numbered arg elements.
 */
#include "service/host/bus_interface.h"

#include "common/line_config_bus.h"

namespace ratimo {
namespace {

// Arguments are named after their place: the table knows types, not names.
void AppendArgs(std::string& xml, std::string_view signature, const char* direction, const char* prefix) {
  // Numbering restarts with each call, so a method's in and out lists both start at 0; signature
  // "is" with prefix "in" gives in0 of type i and in1 of type s.
  int index = 0;
  for (auto type : SplitSignature(signature)) {
    xml += "      <arg name=\"" + std::string(prefix) + std::to_string(index++) + "\" type=\"" +
           std::string(type) + "\"";
    // Signals pass a null direction, because signal arguments carry no direction attribute.
    if (direction) xml += " direction=\"" + std::string(direction) + "\"";
    xml += "/>\n";
  }
}

}  // namespace

std::string IntrospectionXml() {
  std::string xml = "  <interface name=\"" + std::string(service_ids::kInterface) + "\">\n";
  for (const auto& entry : RatimoDispatchTable()) {
    xml += "    <method name=\"" + std::string(entry.name) + "\">\n";
    AppendArgs(xml, entry.inSignature, "in", "in");
    // The HRESULT is the first out-argument of every method, ahead of the table's out-values,
    // matching the reply shape.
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
  xml += "  </interface>\n  <interface name=\"" + std::string(line_config_bus::kInterface) + "\">\n" +
         "    <method name=\"" + line_config_bus::kStore + "\">\n";
  AppendArgs(xml, line_config_bus::kStoreSignature, "in", "in");
  // The store method has no out-values of its own, so its hr argument closes the method directly.
  return xml + "      <arg name=\"hr\" type=\"i\" direction=\"out\"/>\n    </method>\n  </interface>\n";
}

}  // namespace ratimo

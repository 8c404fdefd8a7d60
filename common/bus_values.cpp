/*
 * Converts between D-Bus message arguments and dispatch values. FromBus splits the expected
 * signature into types, requires one argument per type, checks each argument with Matches and
 * converts it to the matching DispValue alternative. ToBus maps each alternative back to a
 * QVariant. Arrays may arrive either already typed or as a QDBusArgument, so both checking and
 * reading handle the two forms.
 */
#include "common/bus_values.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QStringList>

#include "common/dispatch_signature.h"

namespace ratimo {
namespace {

// Arrays arrive as QDBusArgument unless the receiver registered their type.
template <class List>
List ArrayOf(const QVariant& argument) {
  if (argument.canConvert<QDBusArgument>()) return qdbus_cast<List>(argument.value<QDBusArgument>());
  return argument.value<List>();
}

bool Matches(const QVariant& argument, std::string_view type) {
  const int id = argument.metaType().id();
  if (type == "i") return id == QMetaType::Int;
  if (type == "u") return id == QMetaType::UInt;
  if (type == "b") return id == QMetaType::Bool;
  if (type == "s") return id == QMetaType::QString;
  // A marshalled array is compared by its signature text, so "ai" matches only an argument whose
  // current signature is exactly "ai".
  if (argument.canConvert<QDBusArgument>())
    return argument.value<QDBusArgument>().currentSignature() == QString::fromLatin1(type.data(), type.size());
  // Without a QDBusArgument, "as" needs a real QStringList, and any other array type is accepted
  // when it converts to QList<int>.
  return type == "as" ? id == QMetaType::QStringList : argument.canConvert<QList<int>>();
}

}  // namespace

bool FromBus(const QVariantList& arguments, std::string_view signature, std::vector<DispValue>& values) {
  // Cleared first; when the function returns false, the vector keeps the values converted before
  // the failing argument.
  values.clear();
  const auto types = SplitSignature(signature);
  // A message with more or fewer arguments than the signature has types fails before any argument
  // is read.
  if (static_cast<std::size_t>(arguments.size()) != types.size()) return false;
  for (std::size_t i = 0; i < types.size(); ++i) {
    const QVariant& argument = arguments.at(static_cast<qsizetype>(i));
    if (!Matches(argument, types[i])) return false;
    if (types[i] == "i") values.emplace_back(std::int32_t{argument.toInt()});
    else if (types[i] == "u") values.emplace_back(std::uint32_t{argument.toUInt()});
    else if (types[i] == "b") values.emplace_back(argument.toBool());
    else if (types[i] == "s") values.emplace_back(argument.toString().toStdString());
    else if (types[i] == "as") {
      std::vector<std::string> list;
      for (const QString& s : ArrayOf<QStringList>(argument)) list.push_back(s.toStdString());
      values.emplace_back(std::move(list));
    } else {
      // Every type other than the five named above is read as an int list, which Matches has
      // already checked.
      const QList<int> list = ArrayOf<QList<int>>(argument);
      values.emplace_back(std::vector<std::int32_t>(list.begin(), list.end()));
    }
  }
  return true;
}

QVariant ToBus(const DispValue& value) {
  struct {
    QVariant operator()(std::int32_t v) const { return v; }
    QVariant operator()(std::uint32_t v) const { return v; }
    QVariant operator()(bool v) const { return v; }
    QVariant operator()(const std::string& v) const { return QString::fromStdString(v); }
    QVariant operator()(const std::vector<std::string>& v) const {
      QStringList list;
      for (const auto& s : v) list << QString::fromStdString(s);
      return list;
    }
    // Wrapped with fromValue so the value keeps its QList<int> type and is marshalled as an int
    // array.
    QVariant operator()(const std::vector<std::int32_t>& v) const {
      return QVariant::fromValue(QList<int>(v.begin(), v.end()));
    }
  } convert;
  return std::visit(convert, value);
}

}  // namespace ratimo

/*
 * Keeps one running instance per user. It claims a well-known name on the session bus or, without
 * a session bus, a local socket in the user's config folder. Claim stores the command handler that
 * both channels feed: the bus object calls it for each Command call, and the socket server for
 * each line a client sends. Forward uses the same channel from the other side and blocks for a
 * bounded time. Whether a bus is connected picks the channel in both, so claiming and forwarding
 * must see the same environment.
 */
#include "service/program/instance_marker.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLocalSocket>

#include "platform/paths.h"

namespace ratimo {
namespace {

// Serves both as the bus call timeout and as each socket wait, so each blocking step of a forward
// lasts at most this long.
constexpr int kForwardWaitMs = 5000;

}  // namespace

// Receives Command(s) on the session bus.
class InstanceMarker::BusObject final : public QDBusVirtualObject {
 public:
  BusObject(Command& command, QString interface) : command_(command), interface_(std::move(interface)) {}
  QString introspect(const QString&) const override {
    return QStringLiteral("  <interface name=\"%1\">\n    <method name=\"Command\">\n"
                          "      <arg name=\"command\" type=\"s\" direction=\"in\"/>\n    </method>\n  </interface>\n")
        .arg(interface_);
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Any other member or argument type is declined and left to Qt's own bus handling.
    if (message.member() != QLatin1String("Command") || message.signature() != QLatin1String("s")) return false;
    // The reply goes out before the command runs, so the forwarding instance is not kept waiting
    // while it runs.
    connection.send(message.createReply());
    command_(message.arguments().front().toString());
    return true;
  }

 private:
  // Refers to the marker's own handler member rather than holding a copy.
  Command& command_;
  QString interface_;
};

InstanceMarker::InstanceMarker(InstanceName name)
    : name_(std::move(name)), socketPath_(QString::fromStdString((UserConfigDir() / name_.socketFile).string())) {}

InstanceMarker::~InstanceMarker() {
  // Only a claim over the bus creates the bus object, so only then are the object and the name
  // released.
  if (busObject_) {
    QDBusConnection::sessionBus().unregisterObject(name_.path);
    QDBusConnection::sessionBus().unregisterService(name_.busName);
  }
}

bool InstanceMarker::Claim(Command command) {
  command_ = std::move(command);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    const auto reply = bus.interface()->registerService(name_.busName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    // With no queueing and no replacement, a name that is already owned fails at once, and this
    // process reports that it is not the first.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) return false;
    busObject_ = std::make_unique<BusObject>(command_, name_.interface);
    bus.registerVirtualObject(name_.path, busObject_.get());
    return true;
  }
  QLocalSocket probe;
  probe.connectToServer(socketPath_);
  // A listener that answers within the wait means another instance already runs here.
  if (probe.waitForConnected(kForwardWaitMs)) return false;
  // Nobody answers: a socket left by an instance that ended without cleaning up.
  QLocalServer::removeServer(socketPath_);
  std::error_code ec;
  // The folder may not exist yet; errors are ignored here, and listen below reports any failure.
  std::filesystem::create_directories(UserConfigDir(), ec);
  server_ = std::make_unique<QLocalServer>();
  // Restricts the socket to the user who owns it.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath_)) return true;  // runs without a marker rather than not at all
  QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      // Commands end with a newline; a partial line stays buffered until its newline arrives, and
      // trimming removes the newline.
      QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
        while (client->canReadLine()) command_(QString::fromUtf8(client->readLine()).trimmed());
      });
      // Each client socket is freed once its peer disconnects.
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    }
  });
  return true;
}

bool InstanceMarker::Forward(const QString& command) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(name_.busName, name_.path, name_.interface, QStringLiteral("Command"));
    call << command;
    // Success only means the first instance replied; its bus object replies before it runs the
    // command.
    return bus.call(call, QDBus::Block, kForwardWaitMs).type() == QDBusMessage::ReplyMessage;
  }
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kForwardWaitMs)) return false;
  // The newline ends the command, so the receiver's line reader can pick it up.
  socket.write(command.toUtf8() + '\n');
  return socket.waitForBytesWritten(kForwardWaitMs);
}

}  // namespace ratimo

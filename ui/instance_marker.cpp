/*
 * Makes the first ratmon of a user the receiver of commands from later instances. Claim prefers
 * the session bus: it takes a fixed name without queueing and serves a Command(s) method through
 * BusObject. Without a bus, it listens on a local socket that only the user can reach, in the
 * config folder, and reads one command per line. Forward uses the same channel from the other side
 * and waits up to five seconds at each blocking step.
 */
#include "ui/instance_marker.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLocalSocket>

#include "platform/paths.h"

namespace ratimo::ui {
namespace {

// The main frame's window class, as part of the bus name.
const QString kMarker = QStringLiteral("F5031112_993C_4CD0_A9D8_CE8E4E72DB5A");
const QString kBusName = QStringLiteral("Ratmon.MainFrame_") + kMarker;
const QString kPath = QStringLiteral("/Ratmon");
const QString kInterface = QStringLiteral("Ratmon.MainFrame");
constexpr int kForwardWaitMs = 5000;

}  // namespace

// Receives Command(s) on the session bus.
class InstanceMarker::BusObject final : public QDBusVirtualObject {
 public:
  // This holds a reference to the marker's command_, so the marker must outlive it; Claim assigns
  // command_ before creating this object.
  explicit BusObject(Command& command) : command_(command) {}
  QString introspect(const QString&) const override {
    return QStringLiteral("  <interface name=\"%1\">\n    <method name=\"Command\">\n"
                          "      <arg name=\"command\" type=\"s\" direction=\"in\"/>\n    </method>\n  </interface>\n")
        .arg(kInterface);
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Any other method name or argument signature is declined.
    if (message.member() != QLatin1String("Command") || message.signature() != QLatin1String("s")) return false;
    // The reply goes out before the command runs, so the forwarding instance's blocking call
    // returns even if the command takes long. The "s" signature guarantees the one argument that
    // front() reads.
    connection.send(message.createReply());
    command_(message.arguments().front().toString());
    return true;
  }

 private:
  Command& command_;
};

InstanceMarker::InstanceMarker()
    : socketPath_(QString::fromStdString((UserConfigDir() / "ratmon.socket").string())) {}

InstanceMarker::~InstanceMarker() {
  if (busObject_) {
    QDBusConnection::sessionBus().unregisterObject(kPath);
    QDBusConnection::sessionBus().unregisterService(kBusName);
  }
}

bool InstanceMarker::Claim(Command command) {
  command_ = std::move(command);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    const auto reply = bus.interface()->registerService(kBusName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    // When another process already holds the name, registration fails and this process counts as a
    // later instance.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) return false;
    busObject_ = std::make_unique<BusObject>(command_);
    bus.registerVirtualObject(kPath, busObject_.get());
    return true;
  }
  QLocalSocket probe;
  probe.connectToServer(socketPath_);
  // A listener that accepts within the wait means another instance is running.
  if (probe.waitForConnected(kForwardWaitMs)) return false;
  // Nobody answers: a socket left by an instance that ended without cleaning up.
  QLocalServer::removeServer(socketPath_);
  std::error_code ec;
  std::filesystem::create_directories(UserConfigDir(), ec);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath_)) return true;  // runs without a marker rather than not at all
  QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
    // A client may send several newline-ended commands. Each lambda is tied to its client, so it
    // goes when the client is deleted after disconnecting.
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
        while (client->canReadLine()) command_(QString::fromUtf8(client->readLine()).trimmed());
      });
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    }
  });
  return true;
}

bool InstanceMarker::Forward(const QString& command) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(kBusName, kPath, kInterface, QStringLiteral("Command"));
    call << command;
    return bus.call(call, QDBus::Block, kForwardWaitMs).type() == QDBusMessage::ReplyMessage;
  }
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kForwardWaitMs)) return false;
  // The newline completes the line that the receiving side's canReadLine waits for.
  socket.write(command.toUtf8() + '\n');
  return socket.waitForBytesWritten(kForwardWaitMs);
}

}  // namespace ratimo::ui

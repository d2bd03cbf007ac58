/*
 * Decides whether this process becomes the one running player and, if not, passes its files to the
 * one that is. Acquire comes first: it tries the session bus, falls back to a lock file with a
 * local socket, and records the choice in channel_, which HandOver and the destructor read. On
 * both routes files travel as file URIs and end in Receive, which turns them into a signal.
 * Incoming requests arrive through the event loop, so the owner must keep it running.
 */
#include "app/single_instance.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

#include "base/work_folder.h"

namespace velmora::app {

namespace {

constexpr char kInterface[] = "org.freedesktop.Application";

QStringList UrisOf(const QStringList& files) {
    QStringList uris;
    for (const QString& file : files) {
        uris << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString();
    }
    return uris;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (channel_ == "bus") {
        QDBusConnection::sessionBus().unregisterObject(kObjectPath);
        QDBusConnection::sessionBus().unregisterService(kServiceName);
    }
    // Runs before lock_ is destroyed, so the socket is closed while this process still holds the
    // lock and no successor is listening yet.
    if (server_ != nullptr) {
        server_->close();
    }
}

bool SingleInstance::Acquire() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() != nullptr) {
        // The bus grants the name to exactly one caller and takes it back when that one dies.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus.interface()->registerService(kServiceName,
                                             QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid()) {
            if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
                channel_ = "bus";
                return false;
            }
            new ApplicationAdaptor(this);
            bus.registerObject(kObjectPath, this);
            channel_ = "bus";
            return true;
        }
    }
    channel_ = "socket";
    return AcquireSocket();
}

QString SingleInstance::SocketPath() const {
    // The session's own runtime folder when there is one (private to the user, cleared at log
    // out); else the private work folder.
    // A runtime folder that is not the user's alone is not used: others could take the name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    // Mode 0700 passes this mask, while 0750 fails on ReadGroup and ExeGroup and leads to the work
    // folder instead.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (!runtime.isEmpty() && info.isAbsolute() && info.isDir() && !info.isSymLink() &&
        info.ownerId() == getuid() && (info.permissions() & others) == 0) {
        return runtime + "/velmora-instance.socket";
    }
    auto folder = base::PrivateWorkFolder();
    if (folder) {
        return QString::fromStdString((*folder / "instance.socket").string());
    }
    return QString();
}

bool SingleInstance::AcquireSocket() {
    const QString socket = SocketPath();
    if (socket.isEmpty()) {
        return true;  // nowhere to meet: every instance stands alone
    }
    lock_ = std::make_unique<QLockFile>(socket + ".lock");
    // A lock left by a process that no longer runs is taken over at once.
    lock_->setStaleLockTime(0);
    // With the stale time at zero a lock does not expire by age, so a player that runs for hours
    // keeps it. The zero here means not waiting for the holder.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    // Only the lock holder gets here, so a socket file found at this path is a leftover. It has to
    // go first, or listen would fail because the address is in use.
    QLocalServer::removeServer(socket);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket)) {
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, client, [this, client] {
                // One request per connection: file URIs, one a line, ended by an empty line.
                if (!client->canReadLine()) {
                    return;
                }
                const QByteArray all = client->readAll();
                if (!all.endsWith("\n\n") && all != "\n") {
                    return;
                }
                QStringList files;
                for (const QByteArray& line : all.split('\n')) {
                    if (!line.isEmpty()) {
                        files << QUrl(QString::fromUtf8(line)).toLocalFile();
                    }
                }
                // Answered before the files are handed on: whatever opening them does, the
                // caller is free at once.
                client->disconnectFromServer();
                Receive(files);
            });
        }
    });
    return true;
}

// Call this after Acquire has returned false, since channel_ selects the route. A false result
// makes InitInstance go on and start a player of its own.
bool SingleInstance::HandOver(const QStringList& files) {
    if (channel_ == "bus") {
        QDBusInterface running(kServiceName, kObjectPath, kInterface,
                               QDBusConnection::sessionBus());
        const QDBusMessage reply = files.isEmpty()
                                       ? running.call("Activate", QVariantMap())
                                       : running.call("Open", UrisOf(files), QVariantMap());
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(3000)) {
        return false;
    }
    QByteArray request;
    for (const QString& uri : UrisOf(files)) {
        request += uri.toUtf8() + '\n';
    }
    request += '\n';
    socket.write(request);
    socket.waitForBytesWritten(3000);
    // The owner disconnects once it has read the request, so this wait normally ends early; the
    // limit keeps a silent owner from holding up this process.
    socket.waitForDisconnected(3000);
    return true;
}

void SingleInstance::Receive(const QStringList& files) {
    if (files.isEmpty()) {
        emit activateRequested();
    } else {
        emit filesReceived(files);
    }
}

ApplicationAdaptor::ApplicationAdaptor(SingleInstance* owner)
    : QDBusAbstractAdaptor(owner), owner_(owner) {}

void ApplicationAdaptor::Activate(const QVariantMap&) {
    owner_->Receive({});
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap&) {
    QStringList files;
    for (const QString& uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    // If none of the URIs is local the list is empty, and Receive then asks for the window to come
    // forward instead of opening anything.
    owner_->Receive(files);
}

void ApplicationAdaptor::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {
    owner_->Receive({});
}

}  // namespace velmora::app

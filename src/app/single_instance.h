#pragma once

#include <QDBusAbstractAdaptor>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class QLocalServer;

namespace velmora::app {

// One running player per user session: the first instance owns a well-known name on the session
// bus (the standard application interface, whose Open hands it files); a later one passes its
// files there and ends. Without a session bus a per-user local socket does the same, guarded by
// a lock file. Both are given up by the system when the owner dies, so a crashed instance never
// blocks the next start.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    static constexpr char kServiceName[] = "org.velmora.Velmora";
    static constexpr char kObjectPath[] = "/org/velmora/Velmora";

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance.
    bool Acquire();
    // Hands the files (or, without files, a request to come forward) to the running instance.
    bool HandOver(const QStringList& files);

    // Called by the bus adaptor and the socket.
    void Receive(const QStringList& files);

  signals:
    void filesReceived(const QStringList& files);
    void activateRequested();

  private:
    bool AcquireSocket();
    QString SocketPath() const;

    QString channel_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// The standard interface of a desktop application on the session bus.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
  public:
    explicit ApplicationAdaptor(SingleInstance* owner);

  public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter,
                        const QVariantMap& platformData);

  private:
    SingleInstance* owner_;
};

}  // namespace velmora::app

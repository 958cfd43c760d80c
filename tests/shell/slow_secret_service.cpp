// A Secret Service that takes its time: it owns the service's bus name and
// answers every call with "prompt dismissed" only after the given delay, as a
// keyring whose unlock prompt stays open until the user cancels it.
// Usage: slow_secret_service DELAY_MS
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <cstdio>

namespace {

class Slow_Object final : public QDBusVirtualObject {
public:
    explicit Slow_Object(int delay_ms) : delay_ms_(delay_ms) {}
    QString introspect(const QString& /*path*/) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QDBusMessage reply =
            message.createErrorReply("org.freedesktop.Secret.Error.IsLocked", "Prompt dismissed");
        QDBusConnection bus = connection;
        QTimer::singleShot(delay_ms_, [bus, reply]() mutable { bus.send(reply); });
        return true;
    }

private:
    int delay_ms_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int delay_ms = argc > 1 ? std::atoi(argv[1]) : 3000;
    QDBusConnection bus = QDBusConnection::sessionBus();
    Slow_Object object(delay_ms);
    if (!bus.registerVirtualObject("/org/freedesktop/secrets", &object, QDBusConnection::SubPath) ||
        !bus.registerService("org.freedesktop.secrets")) {
        std::fprintf(stderr, "slow_secret_service: cannot own the bus name\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

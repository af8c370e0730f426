// libFuzzer target for the configuration file: the input is written as Brindlo.ini and read as the
// login reads it. Any crash, sanitizer report or hang is a finding, and so is an outcome other than a
// configuration with its required keys or a ConfigError; an accepted file must read the same again.
#include "session/Config.h"
#include "session/SessionError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace brindlo::session;

namespace {

bool same(const SessionConfig& a, const SessionConfig& b) {
    auto tls = [](const TlsConfig& x, const TlsConfig& y) {
        return x.sslMode == y.sslMode && x.sslRootCert == y.sslRootCert;
    };
    auto live = [](const TcpLiveness& x, const TcpLiveness& y) {
        return x.keepalives == y.keepalives && x.idleSeconds == y.idleSeconds &&
               x.intervalSeconds == y.intervalSeconds && x.count == y.count && x.userTimeoutMs == y.userTimeoutMs;
    };
    return a.directoryHost == b.directoryHost && a.directoryPort == b.directoryPort &&
           a.kivPassword == b.kivPassword && tls(a.directoryTls, b.directoryTls) && tls(a.kivTls, b.kivTls) &&
           live(a.directoryLiveness, b.directoryLiveness) && live(a.kivLiveness, b.kivLiveness) &&
           a.kivIdleCloseSeconds == b.kivIdleCloseSeconds && a.logStatements == b.logStatements;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "brindlo-fuzz-config";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QString folder = QDir::tempPath() + QStringLiteral("/brindlo-fuzz-config-%1").arg(::getpid());
    static const bool made = QDir().mkpath(folder);
    static unsigned long n = 0;
    if (!made)
        std::abort();
    // A name of its own for each input: QSettings keeps what it read of a file.
    const QString path = folder + QStringLiteral("/Brindlo-%1.ini").arg(++n);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        const SessionConfig config = readSessionConfig(path);
        if (config.directoryHost.trimmed().isEmpty() || config.kivPassword.trimmed().isEmpty() ||
            config.directoryPort < 1 ||
            config.directoryPort > 65535)
            __builtin_trap(); // accepted without what it requires
        QFile::copy(path, path + QStringLiteral(".again"));
        if (!same(config, readSessionConfig(path + QStringLiteral(".again"))))
            __builtin_trap(); // read differently a second time
        QFile::remove(path + QStringLiteral(".again"));
    } catch (const ConfigError&) {
    }
    QFile::remove(path);
    return 0;
}

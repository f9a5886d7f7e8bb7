// vitrant-distributor: a simulator of the distributor's server (see --help).

#include "distributor/Options.h"
#include "distributor/ProgramVersion.h"
#include "distributor/Server.h"

#include <QCoreApplication>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    // The JPEG writer of the demo pictures is a Qt plugin, found through the application.
    QCoreApplication application(argc, argv);
    const distributor::ParsedOptions parsed =
        distributor::ParseOptions(QCoreApplication::arguments().mid(1));
    if (parsed.helpRequested) {
        std::fputs(distributor::UsageText().toUtf8().constData(), stdout);
        // Help wins over any option error and exits with 0. A bad option exits with 2, and a
        // failure while building or serving exits with 1.
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "vitrant-distributor: %s\n(--help shows the options)\n",
                     parsed.error.toUtf8().constData());
        return 2;
    }
    try {
        // Errors thrown while building the server or while serving are reported on standard error.
        distributor::Server server(parsed.options);
        // With a signing key file given, its public key is printed in hex for the client's
        // configuration.
        if (!parsed.options.programSigningKey.isEmpty())
            std::fprintf(stderr, "program signing key (the client's ProgramSigningKey): %s\n",
                         distributor::ReadSigningKeyFile(parsed.options.programSigningKey)
                             .publicKey.toHex()
                             .constData());
        // The address is printed and flushed before serve() blocks, so whoever reads standard
        // output learns the port before serving starts.
        std::printf("listening %s\n", server.address().toUtf8().constData());
        std::fflush(stdout);
        server.serve();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vitrant-distributor: %s\n", error.what());
        return 1;
    }
    return 0;
}

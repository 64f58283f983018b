// The program as the user starts it, with a root document that prepares a venue, opens the main
// window and starts a rehearsal measurement: what interface_footprint.sh measures.
#include "startup/Startup.h"

#include <QUrl>

int main(int argc, char** argv)
{
    Startup::Options options;
    options.rootDocument = QUrl(QStringLiteral("qrc:/bench/footprint.qml"));
    return Startup::run(argc, argv, options);
}

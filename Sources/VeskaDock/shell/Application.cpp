#include "VeskaDock/shell/Application.h"

#include "VeskaDock/shell/TerminationSignals.h"

#include "Platform/Bundle.h"
#include "ZavoRovu/localization/Localization.h"

#include <QApplication>

namespace veskadock {

int runApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wharfline"));
    // An accessory application: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (auto bundle = platform::Bundle::ofRunningExecutable()) zavorovu::installLocalizationResources(bundle);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application, &QApplication::quit);
    return QApplication::exec();
}

}  // namespace veskadock

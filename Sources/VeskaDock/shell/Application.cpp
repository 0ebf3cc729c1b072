#include "VeskaDock/shell/Application.h"

#include "VeskaDock/shell/ApplicationEnvironment.h"
#include "VeskaDock/shell/TerminationSignals.h"

#include "Platform/Bundle.h"
#include "Platform/QtScheduler.h"
#include "ZavoRovu/localization/Localization.h"

#include <QApplication>

namespace veskadock {

int runApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wharfline"));
    // An accessory application: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    const auto bundle = platform::Bundle::ofRunningExecutable();
    if (bundle) zavorovu::installLocalizationResources(bundle);
    // The one scheduler of the application; work that fails on it is logged and the
    // rest goes on. With it, the one real environment, handed to each subsystem as it
    // joins (none has yet): nothing else reaches the real file system, UUIDs, volumes
    // or clock. The store, when it joins, is given the data directory the launch chose.
    platform::QtScheduler scheduler(platform::loggingFailureReporter());
    const ApplicationEnvironment environment = ApplicationEnvironment::real(scheduler);
    [[maybe_unused]] const std::string dataDirectory =
        environment.dataDirectory(bundle ? bundle->infoString(ProductIdentity::dataDirectoryNameKey) : std::nullopt);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application, &QApplication::quit);
    return QApplication::exec();
}

}  // namespace veskadock

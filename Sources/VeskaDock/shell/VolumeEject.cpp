#include "VeskaDock/shell/VolumeEject.h"

#include <QProcess>
#include <QStringList>

#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::VolumeEject {

std::optional<std::string> eject(const std::string& volume) {
    QProcess gio;
    gio.setProcessChannelMode(QProcess::SeparateChannels);
    // The volume as its "file:" address: a name that is not UTF-8 reaches gio as its
    // bytes, escaped, where an argument made from text would not.
    gio.start(QStringLiteral("gio"),
              {QStringLiteral("mount"), QStringLiteral("-u"), QString::fromStdString(zavorovu::fileUrl(volume))});
    if (!gio.waitForStarted(5000)) return zavorovu::L("没有可用的卸载工具。");
    if (!gio.waitForFinished(30000)) {
        gio.kill();
        gio.waitForFinished(1000);
        return zavorovu::L("卸载没有在 30 秒内完成。");
    }
    if (gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0) return std::nullopt;
    std::string reason = QString::fromLocal8Bit(gio.readAllStandardError()).trimmed().toStdString();
    if (reason.empty()) reason = zavorovu::L("卷正在使用中。");
    return reason;
}

}  // namespace veskadock::VolumeEject

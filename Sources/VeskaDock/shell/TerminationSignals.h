#pragma once

#include <QObject>

class QSocketNotifier;

namespace veskadock {

// Turns SIGTERM and SIGINT into an ordinary application quit, so shutdown runs in order.
// The handler only writes to a pipe; the event loop does the rest.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace veskadock

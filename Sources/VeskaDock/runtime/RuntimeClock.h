#pragma once

#include <functional>

#include <QObject>

namespace veskadock {

// The shared current date of the running-application model. The runtime model stamps it
// when it refreshes its applications and advances it with its clock timer; views whose
// content depends on the time (live clock and calendar icons) redraw when it changes.
// Dates are seconds since the reference date. Main thread only.
class RuntimeClock final : public QObject {
    Q_OBJECT

public:
    // The wall clock. Not the scheduler's uptime: that stops while the machine sleeps.
    using DateSource = std::function<double()>;

    // Holds the current date from the start.
    explicit RuntimeClock(DateSource currentDate, QObject* parent = nullptr);

    double now() const { return now_; }
    // The date the source reads now; publishes nothing.
    double currentDate() const { return currentDate_(); }

    // Publishes `date` unless it is the date held already.
    void setNow(double date);
    // Publishes the current date.
    void stamp() { setNow(currentDate()); }

signals:
    // Emitted before `now` is assigned, then the new value.
    void objectWillChange();
    void nowChanged(const double& value);

private:
    DateSource currentDate_;
    double now_;
};

}  // namespace veskadock

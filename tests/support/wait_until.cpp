#include "tests/support/wait_until.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace corvane::testing {

namespace {

double waitScale() {
    bool ok = false;
    const double scale = qEnvironmentVariable(kWaitScaleVariable).toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

int limitMs() { return int(waitLimit().count()); }

}  // namespace

std::chrono::milliseconds waitLimit() {
    static const auto limit = std::chrono::milliseconds(qint64(60000 * waitScale()));
    return limit;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    if (condition()) return true;
    const QDeadlineTimer deadline(limit);
    // Blocking for the next event instead of spinning leaves the processor to the work waited for;
    // the tick bounds the block for conditions that no event of this thread announces.
    QTimer tick;
    tick.start(5);
    QEventLoop loop;
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool waitUntilExposed(QWidget* widget) { return QTest::qWaitForWindowExposed(widget, limitMs()); }

bool waitUntilActive(QWidget* widget) { return QTest::qWaitForWindowActive(widget, limitMs()); }

}  // namespace corvane::testing

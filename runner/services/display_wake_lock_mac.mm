#include "runner/services/local_display_wake_lock.h"

#include <IOKit/pwr_mgt/IOPMLib.h>

namespace corvane::runner {

namespace {

// Holds a "prevent display sleep" assertion while enabled.
class MacDisplayWakeLock : public platform::DisplayWakeLock {
public:
    ~MacDisplayWakeLock() override { setEnabled(false); }

    void setEnabled(bool enabled) override {
        if (enabled == isEnabled()) return;
        if (enabled) {
            IOPMAssertionID assertion = kIOPMNullAssertionID;
            if (IOPMAssertionCreateWithName(kIOPMAssertPreventUserIdleDisplaySleep, kIOPMAssertionLevelOn,
                                            CFSTR("Video playback"), &assertion) == kIOReturnSuccess) {
                m_assertion = assertion;
            }
        } else {
            IOPMAssertionRelease(m_assertion);
            m_assertion = kIOPMNullAssertionID;
        }
    }
    bool isEnabled() const override { return m_assertion != kIOPMNullAssertionID; }

private:
    IOPMAssertionID m_assertion = kIOPMNullAssertionID;
};

}  // namespace

std::shared_ptr<platform::DisplayWakeLock> createDisplayWakeLock() { return std::make_shared<MacDisplayWakeLock>(); }

}  // namespace corvane::runner

#include "runner/app_delegate.h"

#import <AppKit/AppKit.h>
#include <objc/runtime.h>

namespace corvane::runner {

namespace {

BOOL supportsSecureRestorableState(id, SEL, NSApplication*) { return YES; }

}  // namespace

// Qt owns the application delegate; the answer is added to its class when it has none.
void installAppDelegateBehaviour() {
    id<NSApplicationDelegate> delegate = [NSApp delegate];
    if (!delegate) return;
    const SEL selector = @selector(applicationSupportsSecureRestorableState:);
    if ([delegate respondsToSelector:selector]) return;
    class_addMethod([delegate class], selector, reinterpret_cast<IMP>(supportsSecureRestorableState), "c@:@");
}

}  // namespace corvane::runner

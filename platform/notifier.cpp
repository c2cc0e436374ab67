/*
 * Defines the notifier base's constructor and destructor; the parent may be null.
 */
#include "platform/notifier.h"

namespace corvane::platform {

NotifierBase::NotifierBase(QObject* parent) : QObject(parent) {}

NotifierBase::~NotifierBase() = default;

}  // namespace corvane::platform

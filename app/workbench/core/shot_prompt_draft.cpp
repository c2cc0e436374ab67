#include "app/workbench/core/shot_prompt_draft.h"

#include "app/core/app_exceptions.h"

namespace corvane {

namespace {

void requireNotNegative(std::int64_t value, const char* name) {
    if (value < 0)
        throw ArgumentError(QString::fromLatin1(name), QStringLiteral("must not be negative"), qlonglong(value));
}

}  // namespace

ShotPromptDraft checkedShotPromptDraft(ShotPromptDraft draft) {
    requireNotNegative(draft.durationMs, "durationMs");
    requireNotNegative(draft.baseStoryboardContentVersion, "baseStoryboardContentVersion");
    requireNotNegative(draft.draftRevision, "draftRevision");
    return draft;
}

}  // namespace corvane

/*
 * Decides from a WorkbenchState, storing nothing, which steps may be shown or entered, and picks
 * the text for a refusal or a failed load. canEnterStep builds on isStepReachable, which in turn
 * asks isScriptStageDone, so a change to a lower rule also moves the guards above it.
 */
#include "app/workbench/core/workbench_step_rules.h"

#include "app/core/app_error.h"

namespace corvane {

bool isScriptStageDone(const WorkbenchState& state) {
    return state.scriptCopyId.has_value() || state.furthestStep > WorkbenchStep::script ||
           (state.currentStep > WorkbenchStep::script && state.completedSteps.contains(WorkbenchStep::script));
}

bool isStepReachable(const WorkbenchState& state, WorkbenchStep target) {
    // Must precede the next test, which lets a page go back: with currentStep at assets and a
    // scriptCopyId set, script would otherwise count as reachable.
    if (target == WorkbenchStep::script && isScriptStageDone(state)) return false;
    if (state.currentStep >= target) return true;
    switch (target) {
        case WorkbenchStep::preview: return !state.storyboardShots.empty();
        case WorkbenchStep::storyboard: return state.storyboardGenerated;
        case WorkbenchStep::assets:
            return !(state.furthestStep == WorkbenchStep::script && state.scriptContent.trimmed().isEmpty());
        case WorkbenchStep::script: return true;
    }
    return false;
}

bool canEnterStep(const WorkbenchState& state, WorkbenchStep target) {
    if (isStepReachable(state, target)) return true;
    if (!state.projectId) return false;
    switch (target) {
        case WorkbenchStep::assets: return true;
        // With a project, preview may be entered while storyboardShots is still empty, as long as
        // storyboardGenerated is set; isStepReachable alone would refuse it.
        case WorkbenchStep::preview: return state.storyboardGenerated;
        case WorkbenchStep::storyboard:
        case WorkbenchStep::script: return false;
    }
    return false;
}

QString blockedStepMessage(WorkbenchStep target) {
    switch (target) {
        case WorkbenchStep::script: return QStringLiteral("剧本已生成，无法返回第一步");
        case WorkbenchStep::assets: return QStringLiteral("请先生成或上传剧本");
        case WorkbenchStep::storyboard: return QStringLiteral("尚未生成分镜，请先在第二步点击生成分镜");
        case WorkbenchStep::preview: return QStringLiteral("请先生成分镜");
    }
    return {};
}

bool isStepLockedInBar(bool scriptStepClosed, WorkbenchStep step) {
    return scriptStepClosed && step == WorkbenchStep::script;
}

QString stepLoadFailureMessage(WorkbenchStep target, const std::exception_ptr& error) {
    if (error) {
        try {
            // Rethrown to learn its type. Only the code storyboard_not_generated with a non-blank
            // message has its own text passed on; other errors, like a null pointer, end in the
            // step's text.
            std::rethrow_exception(error);
        } catch (const BusinessRuleError& failure) {
            if (failure.businessCode() == QStringLiteral("storyboard_not_generated") && !failure.message().trimmed().isEmpty())
                return failure.message();
        } catch (...) {
        }
    }
    switch (target) {
        case WorkbenchStep::script: return QStringLiteral("剧本加载失败，请稍后重试");
        case WorkbenchStep::assets: return QStringLiteral("素材加载失败，请稍后重试");
        case WorkbenchStep::storyboard: return QStringLiteral("分镜加载失败，请稍后重试");
        case WorkbenchStep::preview: return QStringLiteral("视频预览加载失败，请稍后重试");
    }
    return {};
}

}  // namespace corvane

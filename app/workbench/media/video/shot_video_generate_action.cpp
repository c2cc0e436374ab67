/*
 * Turns a shot and its draft into what a generate button needs: whether it can be pressed, the
 * request to send and the function to run. It also writes a shot's prompt as text. of() settles
 * the ids and the submission once; request() and onPressed() then read those stored fields, so an
 * action describes the shot as it was when the action was made.
 */
#include "app/workbench/media/video/shot_video_generate_action.h"

#include <QStringList>

#include <cmath>

namespace corvane {

ShotVideoGenerateAction ShotVideoGenerateAction::of(std::optional<std::int64_t> projectId,
                                                    std::optional<std::int64_t> scriptCopyId, StoryboardItem shot,
                                                    const std::optional<ShotPromptDraft>& draft) {
    ShotVideoGenerateAction action{.storyboard = std::move(shot)};
    // A missing id, 0 and a negative id all count as unknown; the dereferences below rely on this
    // check.
    action.hasIds = projectId.value_or(0) >= 1 && scriptCopyId.value_or(0) >= 1;
    if (action.hasIds)
        action.submission = prepareStoryboardVideoSubmission(draft, action.storyboard, *projectId, *scriptCopyId);
    return action;
}

std::optional<StoryboardVideoRequest> ShotVideoGenerateAction::request() const {
    if (!submission) return std::nullopt;
    return StoryboardVideoRequest{.scriptCopyId = submission->scriptCopyId,
                                  .contentVersion = submission->contentVersion,
                                  .promptVersion = submission->promptVersion,
                                  .resolvedReferenceImagesHash = submission->resolvedReferenceImagesHash,
                                  .draft = submission->draft,
                                  .videoConfigTouched = submission->videoConfigTouched,
                                  .storyboardVideoConfigVersion = submission->storyboardVideoConfigVersion};
}

std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> ShotVideoGenerateAction::onPressed(Callback callback) const {
    if (!isEnabled() || !callback) return {};
    StoryboardItem shot = storyboard;
    if (submission)
        shot = shot.copyWith({.contentVersion = submission->contentVersion,
                              .promptVersion = submission->promptVersion,
                              .resolvedReferenceImagesHash = submission->resolvedReferenceImagesHash});
    // Everything is captured by value and the request is built now, so the function may outlive
    // this action and a later press sends the same request.
    return [callback, shot, request = request()] { return callback(shot, request); };
}

PromptDocument shotPromptText(const StoryboardItem& shot) {
    if (!shot.promptDocument.segments.empty()) return shot.promptDocument;
    if (!shot.finalPrompt.isEmpty()) return promptDocumentOfText(shot.finalPrompt);
    QStringList lines;
    const QString picture = shot.visualDescription;
    // The empty string becomes a blank line between the picture and the numbered block.
    if (!picture.isEmpty()) lines << picture << QString();
    lines << QStringLiteral("【镜头") + QString::number(shot.shotNo) + QStringLiteral("】");
    if (!picture.isEmpty()) lines << QStringLiteral("画面：") + picture;
    if (!shot.camera.isEmpty()) lines << QStringLiteral("运镜：") + shot.camera;
    if (!shot.dialogue.isEmpty()) lines << QStringLiteral("旁白用中文说：") + shot.dialogue;
    // Rounds to whole seconds, halves up: 4499 ms gives 4 and 4500 ms gives 5. A duration of 0 or
    // less falls back to 15.
    const std::int64_t seconds =
        shot.durationMs > 0 ? static_cast<std::int64_t>(std::llround(static_cast<double>(shot.durationMs) / 1000.0)) : 15;
    lines << QStringLiteral("时长：") + QString::number(seconds) + QStringLiteral("s");
    return promptDocumentOfText(lines.join(u'\n'));
}

}  // namespace corvane

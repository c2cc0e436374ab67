/*
 * Binds a plain text area to the prompt of one shot's draft, in both directions. A change of the
 * page leads to follow(), which shows the draft's rendered document, and a change of the text
 * leads to store(), which commits a draft with a document made from that text. Both fetch the
 * draft anew through draft(), so the field keeps no copy that could go stale.
 */
#include "app/workbench/storyboard/screens/shot_detail_prompt_field.h"

#include "app/ui/widgets/app_text_area.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/storyboard/records/storyboard_drafts.h"

#include <algorithm>
#include <memory>

namespace corvane {

namespace {

bool holdsMentions(const PromptDocument& document) {
    return std::any_of(document.segments.begin(), document.segments.end(),
                       [](const PromptSegment& segment) { return std::holds_alternative<PromptMention>(segment); });
}

// Plain text over the draft's document. A document with mentions is shown but not edited here:
// typing over it as text would drop its mentions and their references.
class ShotDetailPromptField final : public AppTextArea {
public:
    ShotDetailPromptField(std::shared_ptr<WorkbenchController> page, QString storyboardId, QWidget* parent)
        : AppTextArea({.hint = QStringLiteral("输入文字，描绘你想创作的画面内容"),
                       .variant = AppInputVariant::embedded,
                       .expands = true},
                      parent),
          m_page(std::move(page)), m_storyboardId(std::move(storyboardId)) {
        setObjectName(QStringLiteral("storyboard-prompt-editor"));
        connect(this, &AppTextField::changed, this, [this](const QString& text) { store(text); });
        connect(m_page.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
        follow();
    }

private:
    // Empty once the page is disposed, tested before its state is read. follow() then shows a
    // blank, read-only field and store() does nothing.
    std::optional<ShotPromptDraft> draft() const {
        if (m_page->isDisposed()) return std::nullopt;
        return storyboardDraftIn(m_page->currentState(), m_storyboardId);
    }

    void follow() {
        const auto held = draft();
        setReadOnly(!held || holdsMentions(held->promptDocument));
        const QString shown = held ? renderPromptDocument(held->promptDocument) : QString();
        // Stops the loop between the two directions: stored typing comes back as a page change,
        // and while the rendered text equals what is in the field, it is not set again under the
        // cursor.
        if (shown != text()) setText(shown);
    }

    void store(const QString& text) {
        const auto held = draft();
        // Repeats the read-only condition of follow(), so a document with mentions is not
        // overwritten whatever raised the change signal.
        if (!held || holdsMentions(held->promptDocument)) return;
        const ShotPromptDraft next = copyShotPromptDraft(*held, {.promptDocument = promptDocumentOfText(text)});
        storeStoryboardDraft(m_page->commitTarget(), m_storyboardId, next);
    }

    std::shared_ptr<WorkbenchController> m_page;
    QString m_storyboardId;
};

}  // namespace

QWidget* createShotDetailPromptField(platform::ProviderRef ref, std::int64_t sessionKey, QString storyboardId,
                                     QWidget* parent) {
    return new ShotDetailPromptField(ref.read(workbenchControllerProvider, sessionKey), std::move(storyboardId), parent);
}

}  // namespace corvane

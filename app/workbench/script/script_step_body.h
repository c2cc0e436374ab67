#pragma once

#include "app/workbench/script/script_step_view.h"
#include "platform/provider_scope.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppButton;
class AppTextArea;
class AppTextController;
class ScriptPickerChip;

// Runs the script import: the picker for one .txt or .md file, then the import handler. A
// cancelled picker, an empty file, or (with requireShown) a composer no longer shown ends it
// silently; the result reaches the screen only through the view state.
QCoro::Task<void> importScriptFileAsProject(QPointer<QWidget> composer, bool requireShown, ScriptStepHandlers handlers);

// The wide composer: the idea input over a row of the upload, style, model and generate controls.
class ScriptComposerCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 980;
    static constexpr int kMinHeight = 228;
    static inline const QString kIdeaHint =
        QStringLiteral("请输入您的创意描述、故事梗概或任意想法，AI 将为您生成完整剧本...");

    ScriptComposerCard(const ScriptStepHandlers* handlers, AppTextController* idea, QWidget* parent = nullptr);

    void setViewState(const ScriptStepViewState& state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ScriptStepHandlers* m_handlers;
    QScrollArea* m_controlsScroll;
};

// The narrow script step: header, entry tabs, model row, the idea card or upload zone, the script
// editor card, and the "next" bar. Its entry mode starts as idea each time it is built.
class ScriptCompactComposer : public QWidget {
    Q_OBJECT

public:
    enum class EntryMode { idea, import };

    static inline const QString kIdeaHint = QStringLiteral("请输入您的创意描述、故事梗概或任意想法…");

    ScriptCompactComposer(const ScriptStepHandlers* handlers, AppTextController* idea, AppTextController* script,
                          QWidget* parent = nullptr);

    void setViewState(const ScriptStepViewState& state);
    EntryMode entryMode() const { return m_mode; }
    void setEntryMode(EntryMode mode);

private:
    void rebuildDynamic();
    QWidget* buildTabs();

    const ScriptStepHandlers* m_handlers;
    AppTextController* m_idea;
    AppTextController* m_script;
    ScriptStepViewState m_state;
    EntryMode m_mode = EntryMode::idea;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_tabs = nullptr;
    QScrollArea* m_modelRow = nullptr;
    QWidget* m_entry = nullptr;  // the idea card or the upload zone
    AppButton* m_polish = nullptr;
    QPointer<AppButton> m_generate;
    std::optional<EntryMode> m_builtEntry;
    std::optional<EntryMode> m_builtTabs;
};

// The full-window script editor: back and "完成" close it; the text is kept live.
class ScriptImmersiveEditor : public QWidget {
    Q_OBJECT

public:
    ScriptImmersiveEditor(const ScriptStepHandlers* handlers, AppTextController* script, QWidget* parent = nullptr);
};

// Opens the immersive editor over context's window.
void openScriptImmersiveEditor(QWidget* context, const ScriptStepHandlers* handlers, AppTextController* script);

// What the idea page shows under the composer and how it tells the page's scrolling. The root
// binds the inspiration square's feed here; without it the page shows the composer alone.
struct ScriptIdeaPageHooks {
    // The section below the composer, made into parent.
    std::function<QWidget*(QWidget* parent)> inspirationSection;
    // The page scrolled within 520 of its end (the feed's next page).
    std::function<void()> scrolledNearEnd;
};

// The idea page's hooks of the scope: empty until the root overrides them.
extern const platform::Provider<const ScriptIdeaPageHooks> scriptIdeaPageHooksProvider;

// Before a project has a script: the call to write an idea, the composer, then the inspiration.
class ScriptIdeaPage : public QWidget {
    Q_OBJECT

public:
    static inline const QString kHeading = QStringLiteral("请输入您的想法！");
    static constexpr int kLoadMoreWithin = 520;

    ScriptIdeaPage(QWidget* composer, ScriptIdeaPageHooks hooks, QWidget* parent = nullptr);

    // The section the hooks put below the composer, if any.
    QWidget* inspirationSection() const { return m_section; }
    QScrollArea* scroll() const { return m_scroll; }

private:
    ScriptIdeaPageHooks m_hooks;
    QScrollArea* m_scroll;
    QWidget* m_section = nullptr;
};

// The first step's body: the idea page with the wide composer from 600 wide, the compact
// composer below. It holds no script state but its layout; the session screen gives the view
// state, the handlers and the two text controllers (which stay the screen's).
class ScriptStepBody : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCompactBelow = 600;

    ScriptStepBody(ScriptStepViewState state, ScriptStepHandlers handlers, AppTextController* idea,
                   AppTextController* script, ScriptIdeaPageHooks hooks = {}, QWidget* parent = nullptr);

    void setViewState(const ScriptStepViewState& state);
    const ScriptStepViewState& viewState() const { return m_state; }
    bool isCompact() const { return m_compact != nullptr; }
    ScriptCompactComposer* compactComposer() const { return m_compact; }
    ScriptIdeaPage* ideaPage() const { return m_page; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout(bool compact);

    ScriptStepViewState m_state;
    ScriptStepHandlers m_handlers;
    AppTextController* m_idea;
    AppTextController* m_script;
    ScriptIdeaPageHooks m_hooks;
    QVBoxLayout* m_layout;
    QPointer<ScriptCompactComposer> m_compact;
    QPointer<ScriptIdeaPage> m_page;
    QPointer<ScriptComposerCard> m_card;
    bool m_built = false;
};

}  // namespace corvane

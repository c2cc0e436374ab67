#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace corvane {

class AppTextController;
class AppTextField;

// The script regeneration input of the second step. Once the storyboard exists the step is
// read-only: the input then shows the notice instead of the prompt and takes no edits, and the
// prompt comes back unchanged when the page is editable again.
class WorkbenchScriptRegenerationInput : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-script-regeneration-input";
    static inline const QString kReadOnlyNotice = QStringLiteral("分镜已生成，第二步内容仅可查看");

    WorkbenchScriptRegenerationInput(const QString& prompt, std::function<void(const QString&)> onPromptChanged,
                                     QWidget* parent = nullptr);
    ~WorkbenchScriptRegenerationInput() override;

    // The WorkbenchState's storyboardGenerated.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    QString promptText() const;
    AppTextField* field() const { return m_field; }

private:
    std::unique_ptr<AppTextController> m_prompt;
    std::unique_ptr<AppTextController> m_notice;
    std::function<void(const QString&)> m_onPromptChanged;
    bool m_readOnly = false;
    AppTextField* m_field;
};

}  // namespace corvane

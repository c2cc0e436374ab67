#pragma once

#include "app/workbench/core/workbench_projection_store.h"
#include "app/workbench/page/workbench_frame_handlers.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>

namespace corvane {

class AppButton;
class AppTextController;
class AppTextField;
class WorkbenchCompactStepStrip;
class WorkbenchWideStepList;

// The title as the headers show it: trimmed, "未命名短剧" when nothing is left.
QString workbenchDisplayedTitle(const QString& title);

inline constexpr char kWorkbenchBackHomeKey[] = "workbench-back-home";
inline constexpr char kWorkbenchTitleInputKey[] = "workbench-project-title-input";

// The header below 600 px: "返回首页", the always editable title and the step strip.
class WorkbenchCompactHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-mobile-header";

    WorkbenchCompactHeader(const WorkbenchPageHeader& header, const WorkbenchFrameHandlers& handlers,
                           QWidget* parent = nullptr);
    ~WorkbenchCompactHeader() override;

    // A new page header: a changed title replaces the input's text unless it already shows it.
    void setHeader(const WorkbenchPageHeader& header);

    AppButton* backButton() const { return m_back; }
    AppTextField* titleInput() const { return m_input; }
    WorkbenchCompactStepStrip* stepStrip() const { return m_strip; }

private:
    const WorkbenchFrameHandlers& m_handlers;
    QString m_lastTitle;
    std::unique_ptr<AppTextController> m_controller;
    AppButton* m_back;
    AppTextField* m_input;
    WorkbenchCompactStepStrip* m_strip;
};

// The wide header's title when not editing: bold, cut with an ellipsis.
class WorkbenchTitleButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-project-title";

    explicit WorkbenchTitleButton(QWidget* parent = nullptr);

    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The header from 600 px: "返回首页", the title area (at most 220 px) that turns into a text box
// when pressed, and the numbered step list in the middle.
class WorkbenchWideHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-desktop-target-chrome";
    static constexpr int kTitleMaxWidth = 220;

    WorkbenchWideHeader(const WorkbenchPageHeader& header, const WorkbenchFrameHandlers& handlers,
                        QWidget* parent = nullptr);
    ~WorkbenchWideHeader() override;

    void setHeader(const WorkbenchPageHeader& header);

    bool isEditing() const { return m_editing; }
    void startEditing();
    void endEditing();

    AppButton* backButton() const { return m_back; }
    WorkbenchTitleButton* titleButton() const { return m_titleButton; }
    AppTextField* titleInput() const { return m_input; }
    WorkbenchWideStepList* stepList() const { return m_steps; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const WorkbenchFrameHandlers& m_handlers;
    QString m_lastTitle;
    QString m_displayed;
    bool m_editing = false;
    std::unique_ptr<AppTextController> m_controller;
    AppButton* m_back;
    WorkbenchTitleButton* m_titleButton;
    AppTextField* m_input;
    WorkbenchWideStepList* m_steps;
};

}  // namespace corvane

/*
 * Declares a dialog frame that adapts to the space it is given, and a bar with a cancel and a
 * confirm button. The frame is set up once from its config; after that layoutIn drives it,
 * choosing the mode that the corner radius, margins and scrolling follow. The bar is independent
 * of the frame and reports through its two callbacks.
 */
#pragma once

#include "app/ui/widgets/app_dialog_route.h"

#include <QMargins>
#include <QPointer>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppButton;
class AppIconButton;

// expanded takes the full height allowed, flexible shrinks to the body's preferred height.
enum class WorkbenchPickerDialogBodyMode { expanded, flexible };

QString toString(WorkbenchPickerDialogBodyMode mode);  // "WorkbenchPickerDialogBodyMode.expanded"

struct WorkbenchPickerDialogConfig {
    QString title;
    QWidget* body = nullptr;  // taken over
    WorkbenchPickerDialogBodyMode bodyMode = WorkbenchPickerDialogBodyMode::expanded;
    // Both limits apply in regular mode alone.
    int maxWidth = 1400;
    int maxHeight = 1000;
    int compactBelowWidth = 600;
    bool showHeader = true;
    // Has no effect in regular mode, where the vertical bar stays off.
    bool scrollBodyWhenCompact = false;
    QMargins compactInset{12, 12, 12, 12};
    // Left, top, right, bottom: 40 at the sides, 24 above and below.
    QMargins regularInset{40, 24, 40, 24};
};

// The frame of the workbench's pickers (voices, visual styles, assets): compact below its
// breakpoint (radius 16, the whole available space), regular above it (radius 8, bounded size).
class WorkbenchPickerDialog : public AppDialogContent {
    Q_OBJECT

public:
    // These keys are set as object names, so the parts can be found with findChild.
    static constexpr char kFrameKey[] = "workbench-picker-dialog-frame";
    static constexpr char kSurfaceKey[] = "workbench-picker-dialog-surface";
    static constexpr char kCloseKey[] = "workbench-picker-dialog-close";
    static constexpr char kBodyScrollKey[] = "workbench-picker-dialog-body-scroll";

    explicit WorkbenchPickerDialog(WorkbenchPickerDialogConfig config, QWidget* parent = nullptr);

    // The body pointer in here is null after construction; use body().
    const WorkbenchPickerDialogConfig& config() const { return m_config; }
    QWidget* body() const { return m_body; }
    bool isCompact() const { return m_compact; }
    int cornerRadius() const { return m_compact ? 16 : 8; }
    QMargins outerMargin() const { return m_compact ? m_config.compactInset : m_config.regularInset; }
    bool bodyScrolls() const;
    // Null when the config hides the header.
    AppIconButton* closeButton() const { return m_close; }

    // More than a query: it may switch the mode, which alters the radius, margins and scroll
    // policy. Repeating it with an area of the same width leaves the mode alone.
    QRect layoutIn(const QRect& area) override;

private:
    void setCompact(bool compact);
    int preferredHeight(int width) const;

    // Members are initialised in this order: m_body reads m_config, and m_column and m_scroll need
    // m_surface, so reordering them would break the constructor.
    WorkbenchPickerDialogConfig m_config;
    QPointer<QWidget> m_body;
    bool m_compact = false;
    // False until the first layoutIn, which therefore applies its mode even if m_compact already
    // matches.
    bool m_placedOnce = false;
    QWidget* m_surface;
    QVBoxLayout* m_column;
    // Stays null without a header; preferredHeight relies on this to leave out the header's 73 px.
    QWidget* m_header = nullptr;
    AppIconButton* m_close = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_bodyHost;
};

struct WorkbenchPickerDialogActionsConfig {
    std::function<void()> onCancel;   // none: "取消" is disabled
    std::function<void()> onConfirm;  // none: "确定" is disabled
};

// The picker's action bar: "取消" and "确定" at the end of a 90 px bar.
class WorkbenchPickerDialogActions : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-picker-dialog-actions";
    static constexpr char kCancelKey[] = "workbench-picker-dialog-cancel";
    static constexpr char kConfirmKey[] = "workbench-picker-dialog-confirm";

    // With the default config both buttons start disabled.
    explicit WorkbenchPickerDialogActions(WorkbenchPickerDialogActionsConfig config = {}, QWidget* parent = nullptr);

    AppButton* cancelButton() const { return m_cancel; }
    AppButton* confirmButton() const { return m_confirm; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The callbacks decide the enabled state once, in the constructor; later changes go through
    // the button accessors.
    WorkbenchPickerDialogActionsConfig m_config;
    AppButton* m_cancel;
    AppButton* m_confirm;
};

}  // namespace corvane

#pragma once

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_dialog_route.h"

#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

namespace corvane {

class AppIconButton;
class AppWrapLayout;

// The four forms of the dialog frame, chosen by the width available to it.
enum class AppDialogForm {
    fullScreen,  // narrow window, fullScreenOnNarrow
    desktop,     // the desktop set's content dialog, inside DesktopStyleScope
    alert,       // the standard alert dialog
    appSurface,  // the app's own surface
};

QString toString(AppDialogForm form);
AppDialogForm appDialogForm(int availableWidth, bool desktopStyle, bool fullScreenOnNarrow, bool useAppSurface);

struct AppDialogConfig {
    QString title;
    QWidget* body = nullptr;       // the dialog takes ownership
    QList<QWidget*> actions;       // usually AppButtons; the dialog takes ownership
    bool scrollable = false;
    AppIconButton* closeButton = nullptr;  // replaces the default close button; taken over
    bool fullScreenOnNarrow = false;
    bool useAppSurface = false;
};

// The shared dialog frame. Its default close button pops the route that shows it with no result.
class AppDialog : public AppDialogContent {
    Q_OBJECT

public:
    static constexpr char kSurfaceKey[] = "app-dialog-tactile-surface";
    static constexpr char kPlainSurfaceKey[] = "app-dialog-surface";
    static constexpr char kCloseKey[] = "app-dialog-close";
    static constexpr char kTitleKey[] = "app-dialog-title";
    static constexpr char kHeaderDividerKey[] = "app-dialog-header-divider";
    static constexpr char kActionsKey[] = "app-dialog-actions";
    static constexpr char kBodyScrollKey[] = "app-dialog-body-scroll";

    static constexpr int kDesktopMaxWidth = 368;
    static constexpr int kDesktopMaxHeight = 756;
    static constexpr int kSurfaceMaxWidth = 588;
    static constexpr int kSurfaceMaxHeight = 672;
    static constexpr QMargins kInset{40, 24, 40, 24};

    explicit AppDialog(AppDialogConfig config, QWidget* parent = nullptr);
    ~AppDialog() override;

    AppDialogForm form() const { return m_form; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QWidget* body() const { return m_body; }
    // Replaces the body; the previous one is deleted.
    void setBody(QWidget* body);
    QList<QWidget*> actions() const;

    // The close button shown in the current form, else null.
    AppIconButton* shownCloseButton() const;
    QWidget* surface() const { return m_surface; }
    bool bodyScrolls() const;
    bool showsHeaderDivider() const;
    bool showsActions() const;
    int cornerRadius() const { return m_radius; }
    // Space left around the dialog in its window.
    QMargins outerMargin() const { return m_outerMargin; }

    QRect layoutIn(const QRect& area) override;
    std::optional<int> transitionMs() const override;

signals:
    // The default close button was used (it also pops the route).
    void closeRequested();

protected:
    bool event(QEvent* event) override;

private:
    void setForm(AppDialogForm form, bool narrow);
    void restyle();
    void onClose();
    int preferredHeight(int width) const;
    int preferredWidth() const;

    QString m_title;
    QPointer<QWidget> m_body;
    bool m_scrollable;
    bool m_fullScreenOnNarrow;
    bool m_useAppSurface;
    AppIconButton* m_customClose = nullptr;
    AppIconButton* m_defaultClose = nullptr;
    AppDialogForm m_form = AppDialogForm::alert;
    bool m_narrow = false;
    bool m_styled = false;
    int m_radius = 0;
    QMargins m_outerMargin;

    QWidget* m_surface;
    QVBoxLayout* m_column;
    QWidget* m_header;
    QHBoxLayout* m_headerRow;
    QLabel* m_titleLabel;
    QWidget* m_headerDivider;
    QScrollArea* m_scroll;
    QWidget* m_bodyHost;
    QVBoxLayout* m_bodyLayout;
    QWidget* m_actionsDivider;
    QWidget* m_actionsBar;
    AppWrapLayout* m_actionsLayout;
};

}  // namespace corvane

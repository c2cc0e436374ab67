#pragma once

#include "app/ui/widgets/app_text_field.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace corvane {

class AppIconButton;
class AppTextController;

enum class AppSearchFieldAppearance { standard, hero };

QString toString(AppSearchFieldAppearance appearance);

struct AppSearchFieldConfig {
    AppTextController* controller = nullptr;  // the caller's; the field makes its own when null
    QString hint;
    AppInputSize size = AppInputSize::medium;
    AppSearchFieldAppearance appearance = AppSearchFieldAppearance::standard;
};

inline const QString kAppSearchClearTooltip = QStringLiteral("清空搜索");
inline const QString kAppSearchAccessibleLabel = QStringLiteral("搜索");

// A one-line search box with a search icon and, while it holds text, a clear button. It emits
// changed(text) after every edit and changed("") after the clear button empties it. It does not
// debounce: a screen that searches as the user types waits on its own timer.
class AppSearchField : public QWidget {
    Q_OBJECT

public:
    explicit AppSearchField(const AppSearchFieldConfig& config = {}, QWidget* parent = nullptr);
    ~AppSearchField() override;

    void setConfig(const AppSearchFieldConfig& config);
    const AppSearchFieldConfig& config() const { return m_config; }

    AppTextController* controller() const;
    QString text() const;
    AppTextField* field() const { return m_field; }
    // The clear button while it is shown, else null.
    AppIconButton* clearButton() const;

signals:
    void changed(const QString& text);

private:
    AppTextFieldConfig fieldConfig() const;
    void adoptController(AppTextController* configured, const QString& carriedText);
    void refreshClear();
    void clear();

    AppSearchFieldConfig m_config;
    std::unique_ptr<AppTextController> m_ownController;
    QPointer<AppTextController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    AppIconButton* m_clear;
    AppTextField* m_field = nullptr;
};

}  // namespace corvane

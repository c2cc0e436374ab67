#include "platform/widget_build_guard.h"

#include "platform/logger.h"

#include <QLabel>

namespace corvane::platform {

namespace {

WidgetErrorBuilder& installedBuilder() {
    static WidgetErrorBuilder builder;
    return builder;
}

// An exception_ptr can only be inspected by rethrowing it, so error must not be null.
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QWidget* defaultErrorWidget(const WidgetBuildFailure& failure) {
    // The label has no parent, so whoever receives it must take ownership.
    auto* label = new QLabel(failure.message);
    label->setObjectName(QStringLiteral("widget-build-error"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: yellow; background: #B00020; padding: 8px;"));
    return label;
}

}  // namespace

void setWidgetErrorBuilder(WidgetErrorBuilder builder) { installedBuilder() = std::move(builder); }

bool hasCustomWidgetErrorBuilder() { return static_cast<bool>(installedBuilder()); }

QWidget* buildWidgetGuarded(const std::function<QWidget*()>& build) {
    try {
        // A null result is passed on as it is; only an exception leads to a replacement.
        return build();
    } catch (...) {
        // The exception_ptr keeps the error alive, so the builder can rethrow it to tell failure
        // types apart.
        WidgetBuildFailure failure{.error = std::current_exception(), .message = {}};
        failure.message = describe(failure.error);
        logError(QStringLiteral("widget.build.error"), failure.message);
        const auto& builder = installedBuilder();
        QWidget* replacement = nullptr;
        if (builder) {
            try {
                replacement = builder(failure);
            } catch (...) {
                // A failing error builder must not fail again where it stands in.
                replacement = nullptr;
            }
        }
        return replacement ? replacement : defaultErrorWidget(failure);
    }
}

}  // namespace corvane::platform
